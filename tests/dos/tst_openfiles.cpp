// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildLock.h"
#include "ChildOpen.h"
#include "TestSupport.h"

#include "dos/Diagnostics.h"
#include "dos/FileUseCheck.h"
#include "dos/OpenFiles.h"
#include "dos/WaitHelpers.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvale;
using namespace korvale::test;

namespace {

QList<long> pidsOf(const std::vector<OpenFileHolder> &holders)
{
    QList<long> pids;
    for (const OpenFileHolder &h : holders) {
        pids << h.pid;
    }
    return pids;
}

// Real waits of the given length: the window of a check must pass in time for
// a node that opens the file now and then.
class RealDelay
{
public:
    RealDelay()
    {
        SetDelayHandler([this](int ms) {
            ++calls;
            ::usleep(static_cast<useconds_t>(ms) * 1000);
        });
    }
    ~RealDelay() { SetDelayHandler(nullptr); }
    int calls = 0;
};

} // namespace

class TestOpenFiles : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_dir = makeTempDir();
        m_file = m_dir + QStringLiteral("/USERS.DAT");
        writeFile(m_file, QByteArray(1781 * 3, 'u'));
    }

    void findsAChildThatKeepsTheFileOpen();
    void findsTheFileByEveryName_data();
    void findsTheFileByEveryName();
    void boardFolder_data();
    void boardFolder();
    void holdersText_data();
    void holdersText();
    void aLookIsRememberedUntilTheFileIsOpened();
    void aDescriptorHandedOnIsFoundOnceItsHolderLetsGo();
    void watchCatchesANodeThatOpensNowAndThen();
    void watchOfAFreeFileTakesItsWindow();
    void recheckSeesNewHoldersAndWrites();
    void oldFileHoldersAfterAReplace();
    void otherUsersProcessesAreNotCalledFree();
    void hiddenProcessesAreToldOnce();
    void logsEachScan();

private:
    std::string path() const { return m_file.toStdString(); }
    QString m_dir;
    QString m_file;
};

void TestOpenFiles::findsAChildThatKeepsTheFileOpen()
{
    // Korvale's own open of the file is no node.
    QFile own(m_file);
    QVERIFY(own.open(QIODevice::ReadOnly));
    QVERIFY(FindFileHolders(path()).holdersOf(0).empty());

    QDir().mkpath(m_dir + "/NODE3");
    ChildOpen::Plan plan;
    plan.path = m_file;
    plan.folder = m_dir + "/NODE3";
    ChildOpen node(plan);
    QVERIFY(node.opened());
    // No lock: the file's locks tell nothing of this node.
    const std::vector<OpenFileHolder> holders = FindFileHolders(path()).holdersOf(0);
    QCOMPARE(holders.size(), std::size_t(1));
    QCOMPARE(holders[0].pid, long(node.pid()));
    QCOMPARE(QString::fromStdString(holders[0].program), QStringLiteral("dosbox"));
    QCOMPARE(QString::fromStdString(holders[0].folder), QFileInfo(m_dir + "/NODE3").canonicalFilePath());
    node.stop();
    QVERIFY(FindFileHolders(path()).holdersOf(0).empty());
}

void TestOpenFiles::findsTheFileByEveryName_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a second name") << "link";
    QTest::newRow("renamed since the node opened it") << "rename";
    QTest::newRow("the name written in another case") << "case";
}

void TestOpenFiles::findsTheFileByEveryName()
{
    QFETCH(QString, how);
    QString opened = m_file;
    QString asked = m_file;
    if (how == "link") {
        opened = m_dir + "/USERS.LNK";
        QVERIFY(::link(QFile::encodeName(m_file), QFile::encodeName(opened)) == 0);
    } else if (how == "case") {
        asked = m_dir + "/users.dat"; // as the BBS may write it
    }
    ChildOpen node(opened);
    QVERIFY(node.opened());
    if (how == "rename") {
        asked = m_dir + "/USERS.OLD";
        QVERIFY(QFile::rename(m_file, asked));
    }
    QCOMPARE(pidsOf(FindFileHolders(asked.toStdString()).holdersOf(0)), QList<long> { node.pid() });
}

void TestOpenFiles::boardFolder_data()
{
    QTest::addColumn<QString>("held"); // relative to the board, "../" for outside
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("counts");
    QTest::newRow("a file below the board") << "FLAGS/7.DAT" << false << true;
    QTest::newRow("a file deleted since") << "NODE1.TXT" << true << true;
    QTest::newRow("a file beside the board") << "../OTHER.DAT" << false << false;
    QTest::newRow("a folder whose name begins like the board's") << "../BOARD2/X.DAT" << false << false;
}

void TestOpenFiles::boardFolder()
{
    QFETCH(QString, held);
    QFETCH(bool, deleted);
    QFETCH(bool, counts);
    const QString board = m_dir + "/BOARD";
    const QString file = QDir::cleanPath(board + "/" + held);
    QDir().mkpath(board);
    QDir().mkpath(QFileInfo(file).path());
    writeFile(file, "x");
    writeFile(board + "/USERS.DAT", QByteArray(1781, 'u'));
    ChildOpen node(file);
    QVERIFY(node.opened());
    if (deleted) {
        QVERIFY(QFile::remove(file));
    }
    OpenFileQuery query;
    query.files.push_back(IdentityOfPath((board + "/USERS.DAT").toStdString()));
    query.folder = QFileInfo(board).canonicalFilePath().toStdString();
    const OpenFileScan scan = ScanOpenFiles(query);
    QCOMPARE(pidsOf(scan.users()), counts ? QList<long> { node.pid() } : QList<long> {});
    QVERIFY(scan.holdersOf(0).empty()); // it holds no USERS.DAT
}

void TestOpenFiles::holdersText_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("one") << 1 << "dosbox (pid 4177)";
    QTest::newRow("two") << 2 << "dosbox (pid 4177) and dosbox (pid 4178)";
    QTest::newRow("three") << 3 << "dosbox (pid 4177), dosbox (pid 4178) and dosbox (pid 4179)";
}

void TestOpenFiles::holdersText()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    std::vector<OpenFileHolder> holders;
    for (int i = 0; i < count; ++i) {
        holders.push_back({ 4177 + i, "dosbox", "/srv/bbs" });
    }
    QCOMPARE(QString::fromStdString(HoldersText(holders)), text);
}

void TestOpenFiles::aLookIsRememberedUntilTheFileIsOpened()
{
    QVERIFY(!FindFileHolders(path()).remembered);
    OpenFileScan scan = FindFileHolders(path());
    QVERIFY(scan.remembered);
    QVERIFY(scan.holdersOf(0).empty());
    {
        ChildOpen node(m_file);
        scan = FindFileHolders(path()); // its open makes the last look stale
        QVERIFY(!scan.remembered);
        QCOMPARE(pidsOf(scan.holdersOf(0)), QList<long> { node.pid() });
        scan = FindFileHolders(path());
        QVERIFY(scan.remembered);
        QCOMPARE(pidsOf(scan.holdersOf(0)), QList<long> { node.pid() });
    }
    scan = FindFileHolders(path()); // the holder let go
    QVERIFY(!scan.remembered);
    QVERIFY(scan.holdersOf(0).empty());
    // Korvale's own open counts as well.
    QFile own(m_file);
    QVERIFY(own.open(QIODevice::ReadOnly));
    QVERIFY(!FindFileHolders(path()).remembered);
}

void TestOpenFiles::aDescriptorHandedOnIsFoundOnceItsHolderLetsGo()
{
    // A node opens the file and hands its descriptor to a process it starts
    // (no open of the file), then ends.
    int toTest[2];
    int toNode[2];
    QVERIFY(::pipe(toTest) == 0 && ::pipe(toNode) == 0);
    const std::string file = path();
    const pid_t node = ::fork();
    if (node == 0) {
        const int fd = ::open(file.c_str(), O_RDWR);
        pid_t heir = -1;
        char go = 0;
        if (fd < 0 || ::write(toTest[1], &heir, sizeof heir) != sizeof heir
            || ::read(toNode[0], &go, 1) != 1) {
            ::_exit(1);
        }
        heir = ::fork();
        if (heir == 0) {
            ::pause(); // keeps the descriptor
            ::_exit(0);
        }
        const ssize_t told = ::write(toTest[1], &heir, sizeof heir);
        ::_exit(told == sizeof heir ? 0 : 1);
    }
    pid_t heir = 0;
    QCOMPARE(::read(toTest[0], &heir, sizeof heir), ssize_t(sizeof heir));
    QCOMPARE(pidsOf(FindFileHolders(path()).holdersOf(0)), QList<long> { node });
    QVERIFY(FindFileHolders(path()).remembered);
    QCOMPARE(::write(toNode[1], "g", 1), ssize_t(1));
    QCOMPARE(::read(toTest[0], &heir, sizeof heir), ssize_t(sizeof heir));
    ::waitpid(node, nullptr, 0);
    const OpenFileScan scan = FindFileHolders(path());
    ::kill(heir, SIGKILL);
    QVERIFY(!scan.remembered);
    QCOMPARE(pidsOf(scan.holdersOf(0)), QList<long> { heir });
    for (const int fd : { toTest[0], toTest[1], toNode[0], toNode[1] }) {
        ::close(fd);
    }
}

void TestOpenFiles::watchCatchesANodeThatOpensNowAndThen()
{
    // Open for a few milliseconds every 400: a single look almost always
    // misses it, the watch over its window does not.
    ChildOpen::Plan plan;
    plan.path = m_file;
    plan.openMs = 5;
    plan.periodMs = 400;
    ChildOpen node(plan);
    QVERIFY(node.opened());
    const RealDelay delay;
    FileUseCheck check(path());
    const FileUse &use = check.watch();
    QVERIFY(use.exists);
    QVERIFY(use.inUse());
    QVERIFY(use.unseenOpens > 0 || pidsOf(use.holders) == QList<long> { node.pid() });
    // It stopped watching once the node was seen.
    QVERIFY(delay.calls < FileUseWindowMs / FileUseStepMs);
}

void TestOpenFiles::watchOfAFreeFileTakesItsWindow()
{
    const RealDelay delay;
    FileUseCheck check(path());
    QVERIFY(!check.watch().inUse());
    QCOMPARE(delay.calls, FileUseWindowMs / FileUseStepMs);
    QVERIFY(check.use().exists);
    QVERIFY(!check.recheck().inUse());

    // A file that is not there has nobody to cut off.
    FileUseCheck missing(m_dir.toStdString() + "/NONE.DAT");
    QVERIFY(!missing.watch().exists);
    QVERIFY(!missing.use().inUse());
}

void TestOpenFiles::recheckSeesNewHoldersAndWrites()
{
    FileUseCheck check(path());
    QVERIFY(!check.watch().inUse());
    {
        ChildOpen node(m_file); // a node that starts after the watch
        QVERIFY(node.opened());
        QCOMPARE(pidsOf(check.recheck().holders), QList<long> { node.pid() });
    }
    FileUseCheck written(path());
    QVERIFY(!written.watch().inUse());
    // A write by a process that cannot be seen: the file changed.
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(5) && file.write("X", 1) == 1);
    file.close();
    QVERIFY(written.recheck().changed);
    QVERIFY(written.use().inUse());
}

void TestOpenFiles::oldFileHoldersAfterAReplace()
{
    FileUseCheck check(path());
    QVERIFY(!check.watch().inUse());
    ChildOpen node(m_file);
    QVERIFY(node.opened());
    // The replace: a complete new file renamed over the old one.
    writeFile(m_dir + "/USERS.$$$", QByteArray(1781, 'n'));
    QVERIFY(::rename(QFile::encodeName(m_dir + "/USERS.$$$"), QFile::encodeName(m_file)) == 0);
    QCOMPARE(pidsOf(check.oldFileHolders()), QList<long> { node.pid() });
    QVERIFY(FindFileHolders(path()).holdersOf(0).empty()); // the new file is nobody's yet
}

void TestOpenFiles::otherUsersProcessesAreNotCalledFree()
{
    if (::geteuid() != 0) {
        // Another user's processes (the system's, at least) cannot be looked at.
        const OpenFileScan scan = FindFileHolders(path());
        if (scan.seesAll()) {
            QSKIP("no process of another user here");
        }
        QVERIFY(scan.hiddenProcesses > 0 || scan.hiddenByMount);
        return;
    }
    // As root: a node of root's is looked for by a process of another user.
    ChildOpen node(m_file);
    QVERIFY(node.opened());
    const FileIdentity identity = IdentityOfPath(path());
    int answer[2];
    QVERIFY(::pipe(answer) == 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(answer[0]);
        int result[2] = { -1, -1 };
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            const OpenFileScan scan = FindFileHolders(identity, "USERS.DAT");
            result[0] = static_cast<int>(scan.holdersOf(0).size());
            result[1] = scan.hiddenProcesses;
        }
        const ssize_t written = ::write(answer[1], result, sizeof result);
        ::_exit(written == sizeof result ? 0 : 1);
    }
    ::close(answer[1]);
    int result[2] = { -1, -1 };
    QCOMPARE(::read(answer[0], result, sizeof result), ssize_t(sizeof result));
    ::close(answer[0]);
    ::waitpid(child, nullptr, 0);
    QCOMPARE(result[0], 0); // not seen...
    QVERIFY(result[1] >= 1); // ...and not taken for free

    FileUse use;
    use.hiddenProcesses = result[1];
    SetProcessesHiddenNoticeGiven(false);
    QVERIFY(FirstTimeProcessesHidden(use)); // said once
    QVERIFY(!FirstTimeProcessesHidden(use));
    SetProcessesHiddenNoticeGiven(false);
    QVERIFY(!FirstTimeProcessesHidden(FileUse())); // nothing hidden: nothing to say
}

void TestOpenFiles::hiddenProcessesAreToldOnce()
{
    // A user that cannot look at every process (as root: nobody, in a child)
    // watches a file of a folder it may pass.
    const QString file = makeSharedTempDir() + QStringLiteral("/USERS.DAT");
    writeFile(file, QByteArray(1781, 'u'));
    const int answer = runUnprivileged([&]() {
        SetDelayHandler([](int) {});
        FileUseCheck check(file.toStdString());
        const FileUse &use = check.watch(0);
        if (!use.exists) {
            return 3;
        }
        if (use.seesAll()) {
            return 100;
        }
        SetProcessesHiddenNoticeGiven(false);
        if (!FirstTimeProcessesHidden(use)) {
            return 1;
        }
        // The next look, whatever number of processes it cannot see, is not told.
        return FirstTimeProcessesHidden(check.recheck()) ? 2 : 0;
    });
    if (answer == 100) {
        QSKIP("every process of this machine can be looked at by its user");
    }
    QCOMPARE(answer, 0);
}

void TestOpenFiles::logsEachScan()
{
    QStringList lines;
    LogSink sink;
    sink.write = [&lines](LogArea area, LogLevel, const std::string &line) {
        if (area == LogArea::Nodes) {
            lines << QString::fromStdString(line);
        }
    };
    SetLogSink(std::move(sink));
    ChildOpen node(m_file);
    FindFileHolders(path());
    FindFileHolders(path());
    SetLogSink({});
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].contains(QStringLiteral("dosbox (pid %1)").arg(node.pid())), qPrintable(lines[0]));
    QVERIFY(lines[0].contains(QStringLiteral("processes looked at in")));
}

QTEST_GUILESS_MAIN(TestOpenFiles)
#include "tst_openfiles.moc"
