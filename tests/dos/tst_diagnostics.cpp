// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildLock.h"
#include "TestSupport.h"

#include "bbsfiles/UserBase.h"
#include "bbsfiles/UserIndex.h"
#include "dos/Diagnostics.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/LockRetry.h"

#include <QtTest>

#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace korvale;
using namespace korvale::test;

namespace {

// Runs the file layer and the user index with a capturing log sink and checks the lines they
// write: which are formatted at all, whom a refused open names as lock holder, how a wait ends,
// and that no password shows up. LogCapture installs itself as the sink and stores what arrives as
// Line values, which the tests search by area and text. Sink, lock wait handler and quiet time are
// set through free functions and outlast a single call, so they have to be put back after use.
// Most tests create their capture after preparing files and locks, which keeps the counts to the
// calls under test.
struct Line
{
    LogArea area;
    LogLevel level;
    QString text;
};

// Takes every line the core writes while it lives.
class LogCapture
{
public:
    // The sink's write function holds a pointer to this object, so a capture has to stay where it
    // was built until its destructor takes the sink away.
    explicit LogCapture(bool debug = true)
    {
        LogSink sink;
        // With debug off this answers true for Info alone, so Debug lines are turned down before
        // their text is made.
        sink.enabled = [debug](LogArea, LogLevel level) { return debug || level == LogLevel::Info; };
        sink.write = [this](LogArea area, LogLevel level, const std::string &line) {
            lines.push_back({ area, level, QString::fromStdString(line) });
        };
        SetLogSink(std::move(sink));
    }
    // The sink is emptied before the members go; otherwise a later log line would be pushed into a
    // destroyed vector.
    ~LogCapture() { SetLogSink({}); }

    // The lines of the area that hold text.
    QStringList find(LogArea area, const QString &text) const
    {
        QStringList found;
        for (const Line &line : lines) {
            // The match is case-sensitive and stays within one area, so the size of the result
            // counts lines, not occurrences.
            if (line.area == area && line.text.contains(text)) {
                found << line.text;
            }
        }
        return found;
    }
    QString all() const
    {
        QStringList texts;
        for (const Line &line : lines) {
            texts << line.text;
        }
        return texts.join(QLatin1Char('\n'));
    }

    std::vector<Line> lines;
};

} // namespace

// Qt Test runs init and cleanup around each test function and each data row, so a row starts
// without a handler left by the one before.
class TestDiagnostics : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_waits.start(); }
    // Runs after a failed check too, which matters because the wait handler of waitsAndTheirEnd
    // refers to local variables of that test.
    void cleanup()
    {
        m_waits.stop();
        SetLockWaitHandler({});
    }

    void silentWithoutSink();
    void sinkChoosesWhatIsFormatted();
    void refusalNamesFileAndHolder_data();
    void refusalNamesFileAndHolder();
    void holderNamedAfterAMiss();
    void waitsAndTheirEnd_data();
    void waitsAndTheirEnd();
    void renames();
    void indexRebuildAndSkip();
    void noPasswordInAnyLine();

private:
    WaitCounter m_waits;
};

void TestDiagnostics::silentWithoutSink()
{
    SetLogSink({});
    int made = 0;
    // Log takes a function instead of a finished string; the counter shows whether that function
    // was called.
    Log(LogArea::Files, LogLevel::Info, [&] {
        ++made;
        return std::string("x");
    });
    QCOMPARE(made, 0);
    QVERIFY(!LogEnabled(LogArea::Index, LogLevel::Info));
}

void TestDiagnostics::sinkChoosesWhatIsFormatted()
{
    LogCapture capture(false);
    int made = 0;
    const auto text = [&] {
        ++made;
        return std::string("line");
    };
    Log(LogArea::Files, LogLevel::Debug, text);
    QCOMPARE(made, 0);
    Log(LogArea::Index, LogLevel::Info, text);
    QCOMPARE(made, 1);
    // One line in total also proves that the Debug text was not delivered, beyond not being
    // formatted.
    QCOMPARE(capture.lines.size(), std::size_t(1));
    QCOMPARE(capture.lines[0].area, LogArea::Index);
}

// The kernel reports the two kinds differently: a query for a conflicting record lock gives the
// owner's process id, while one for an open file description lock gives -1, so the holder must be
// found some other way.
void TestDiagnostics::refusalNamesFileAndHolder_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("a node's open file lock") << int(ChildLock::Kind::OpenFileDescription);
    QTest::newRow("a classic record lock") << int(ChildLock::Kind::Record);
}

void TestDiagnostics::refusalNamesFileAndHolder()
{
    QFETCH(int, kind);
    const QString dir = makeTempDir();
    writeFile(dir + "/NODE.CFG", QByteArray(346, 0));
    ChildLock node(dir + "/NODE.CFG", ChildLock::Kind(kind));
    QVERIFY(node.held());
    // The text runs on to the opening bracket so that the whole number is compared: without it,
    // process 12 would also be found in a line about process 123.
    const QString holder = QStringLiteral("a write lock held by process %1 (").arg(node.pid());

    LogCapture capture;
    DosFile file;
    QCOMPARE(file.open(dosDir(dir) + "node.cfg", ShareMode::ReadShared), int(DosAccessDenied));
    // The file is NODE.CFG on disk but the line is expected with node.cfg, the spelling the caller
    // asked for.
    const QStringList refused = capture.find(LogArea::Files, QStringLiteral("node.cfg: open refused: "));
    QCOMPARE(refused.size(), 1);
    QVERIFY2(refused[0].contains(holder), qPrintable(refused[0]));
    // The holder's folder tells which node it is; the child runs where the test does.
    QVERIFY2(
        refused[0].endsWith(QStringLiteral(", in %1)").arg(QDir::currentPath())), qPrintable(refused[0]));
    // Asked again (a node keeps its lock for a while), the same holder is named.
    QCOMPARE(file.open(dosDir(dir) + "node.cfg", ShareMode::ReadShared), int(DosAccessDenied));
    // The capture still holds the first refusal, so 2 means one more line with the same holder.
    QCOMPARE(capture.find(LogArea::Files, holder).size(), 2);

    node.release();
    QCOMPARE(file.open(dosDir(dir) + "node.cfg", ShareMode::ReadShared), int(DosOk));
    // The two refused opens must not have produced such a line, so the single successful open
    // accounts for the count.
    QCOMPARE(capture.find(LogArea::Files, QStringLiteral("opened ")).size(), 1);
    QVERIFY(capture.find(LogArea::Files, QStringLiteral("read-shared")).size() == 1);
}

void TestDiagnostics::holderNamedAfterAMiss()
{
    // A lock that no process shows: its open file is on its way through a
    // socket, as a node's short lock is gone or changes hands while the
    // processes are looked through. It cannot be named; but the next holder
    // must be, at once: a search that found nobody is never remembered.
    const QString dir = makeTempDir();
    writeFile(dir + "/NODE.CFG", QByteArray(346, 0));
    int sockets[2];
    QCOMPARE(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, sockets), 0);
    {
        const int fd = ::open(QFile::encodeName(dir + "/NODE.CFG").constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(fd >= 0);
        // The empty braces zero the remaining fields: start and length 0 cover the file to its end
        // however long it is, and F_OFD_SETLK requires a process id of 0.
        struct flock lock
        {
        };
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        // This lock belongs to the open file, not to the process. It therefore survives closing
        // the descriptor as long as something still refers to the open file; a classic record lock
        // would be dropped by the close.
        QCOMPARE(::fcntl(fd, F_OFD_SETLK, &lock), 0);
        char byte = 'x';
        iovec data { &byte, 1 };
        // The buffer is read through cmsghdr pointers, hence its alignment. CMSG_SPACE counts the
        // padding after the data, while the cmsg_len set below takes CMSG_LEN, which leaves it
        // out.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr message {};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr *rights = CMSG_FIRSTHDR(&message);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(rights), &fd, sizeof(int));
        // The return value 1 counts the payload byte; the descriptor travels beside it. From here
        // the queued message keeps its own reference to the open file, and after the close it is
        // the last one.
        QCOMPARE(::sendmsg(sockets[0], &message, 0), ssize_t(1));
        ::close(fd);
    }
    LogCapture capture;
    DosFile file;
    QCOMPARE(file.open(dosDir(dir) + "NODE.CFG", ShareMode::ReadShared), int(DosAccessDenied));
    QCOMPARE(capture.find(LogArea::Files, QStringLiteral("not visible here")).size(), 1);

    // The file on its way is dropped, and a node takes the lock.
    ::close(sockets[0]);
    ::close(sockets[1]);
    // This has to follow the closing of both sockets: that discards the unread message, and with
    // it the open file and its lock, so the child can get its own.
    ChildLock node(dir + "/NODE.CFG");
    QVERIFY(node.held());
    QCOMPARE(file.open(dosDir(dir) + "NODE.CFG", ShareMode::ReadShared), int(DosAccessDenied));
    const QStringList named
        = capture.find(LogArea::Files, QStringLiteral("a write lock held by process %1 (").arg(node.pid()));
    QCOMPARE(named.size(), 1);
}

// With 3 attempts there are 2 waits, and the second decides the row. Released there, attempt 3
// opens the file; cancelled there, attempt 3 is not made; "wait" matches neither branch of the
// handler, so attempt 3 is refused as well.
void TestDiagnostics::waitsAndTheirEnd_data()
{
    QTest::addColumn<QString>("end"); // what happens at the second wait
    QTest::addColumn<int>("code"); // the outcome of the attempts
    QTest::addColumn<QString>("last"); // the line the run ends with
    QTest::newRow("the node lets go") << "release" << int(DosOk) << "opened ";
    QTest::newRow("the sysop cancels")
        << "cancel" << int(DosAccessDenied) << "still locked, the wait was cancelled";
    QTest::newRow("the attempts run out")
        << "wait" << int(DosAccessDenied) << "still locked, gave up after the last attempt";
}

void TestDiagnostics::waitsAndTheirEnd()
{
    QFETCH(QString, end);
    QFETCH(int, code);
    QFETCH(QString, last);
    const QString dir = makeTempDir();
    writeFile(dir + "/USERS.DAT", QByteArray(1781, 0));
    ChildLock node(dir + "/USERS.DAT");
    QVERIFY(node.held());
    int waits = 0;
    // Returning false ends the waiting, true lets the next attempt go ahead.
    SetLockWaitHandler([&](const LockWait &) {
        if (++waits == 2) {
            if (end == QLatin1String("release")) {
                node.release();
            } else if (end == QLatin1String("cancel")) {
                return false;
            }
        }
        return true;
    });

    LogCapture capture;
    DosFile file;
    const std::string path = dosDir(dir) + "USERS.DAT";
    QCOMPARE(OpenWithRetries(file, path, ShareMode::ReadShared, CreateMode::OpenExisting, 3), code);
    const QString name = QString::fromStdString(path);
    QCOMPARE(capture.find(LogArea::Files, name + ": attempt 1 of 3 refused, retrying in 100 ms").size(), 1);
    QCOMPARE(capture.find(LogArea::Files, name + ": attempt 2 of 3 refused").size(), 1);
    QVERIFY(!capture.lines.empty());
    // The outcome has to be the very last line, so nothing may be logged between the end of the
    // attempts and this check.
    QVERIFY2(capture.lines.back().text.contains(last), qPrintable(capture.all()));
}

void TestDiagnostics::renames()
{
    const QString dir = makeTempDir();
    writeFile(dir + "/USERS.$$$", "new");
    writeFile(dir + "/USERS.DAT", "old");
    LogCapture capture;
    // USERS.DAT exists, so the rename is refused, not carried out over it; the same source then
    // goes to the free name USERS.BAK.
    QCOMPARE(DosRename(dosDir(dir) + "USERS.$$$", dosDir(dir) + "USERS.DAT"), int(DosAccessDenied));
    QCOMPARE(capture.find(LogArea::Files, QStringLiteral("rename refused (DOS error 5): ")).size(), 1);
    QCOMPARE(DosRename(dosDir(dir) + "USERS.$$$", dosDir(dir) + "USERS.BAK"), int(DosOk));
    const QStringList done = capture.find(LogArea::Files, QStringLiteral("renamed "));
    QCOMPARE(done.size(), 1);
    QVERIFY2(done[0].endsWith(dir + "/USERS.$$$ to " + dir + "/USERS.BAK"), qPrintable(done[0]));

    AtomicFileWriter writer;
    QCOMPARE(writer.open(dosDir(dir) + "USERS.DAT"), int(DosOk));
    writer.write("newer", 5);
    QCOMPARE(writer.commit(), int(DosOk));
    // Unlike DosRename, the writer takes the place of an existing file, and the commit reports
    // that with a single line.
    QCOMPARE(capture.find(LogArea::Files, QStringLiteral("replaced ") + dir + "/USERS.DAT").size(), 1);
}

void TestDiagnostics::indexRebuildAndSkip()
{
    const QString board = makeTempDir();
    const QString program = makeTempDir();
    writeUsers(board, { makePatternUser("ANNA"), makePatternUser("BERT", 10, "01-02-95", false) });
    // The base was written a moment ago and the second build follows at once, so the quiet time is
    // set to zero for this test and to three seconds again at its end.
    SetUserBaseQuietTime(std::chrono::milliseconds(0));
    LogCapture capture;
    std::uint16_t fresh = 0;
    QCOMPARE(BuildUserIndex(boardAt(program, board), fresh), int(DosOk));
    QCOMPARE(capture.find(LogArea::Index, QStringLiteral(": 2 entries, 1 new users")).size(), 1);
    // Nothing was written between the two builds, so this one succeeds without making the index
    // again.
    QCOMPARE(BuildUserIndex(boardAt(program, board), fresh), int(DosOk));
    QCOMPARE(
        capture.find(LogArea::Index, QStringLiteral("KORVALE.IDX is current, rebuild skipped")).size(), 1);

    // A user base that cannot be read ends the rebuild with its code.
    QCOMPARE(BuildUserIndex(boardAt(program, makeTempDir()), fresh), int(DosFileNotFound));
    // The 2 in the text is the code DosFileNotFound that the call returned for the empty folder.
    QCOMPARE(
        capture.find(LogArea::Index, QStringLiteral("USERS.DAT: rebuild failed, DOS error 2")).size(), 1);
    SetUserBaseQuietTime(std::chrono::seconds(3));
}

void TestDiagnostics::noPasswordInAnyLine()
{
    const QString board = makeTempDir();
    const QString program = makeTempDir();
    UserRecord user = makePatternUser("CAROL");
    // The password is a distinctive text, so finding it in a line could hardly be a coincidence.
    user.set(UserRecord::Password, "ZQ7SECRET");
    writeUsers(board, { makePatternUser("ANNA"), user });
    LogCapture capture;
    std::uint16_t fresh = 0;
    QCOMPARE(BuildUserIndex(boardAt(program, board), fresh), int(DosOk));
    UserRecord read;
    QVERIFY(ReadUserRecord(bbsBoard(board), 1, read));
    QCOMPARE(WriteUserRecord(bbsBoard(board), 1, read), int(DosOk));
    QCOMPARE(UpdateIndexEntry(boardAt(program, board), 1, read, nullptr), int(DosOk));
    // Without a minimum number of lines the next check would also pass on an empty capture.
    QVERIFY(capture.lines.size() >= 4);
    QVERIFY(!capture.all().contains(QLatin1String("ZQ7SECRET"), Qt::CaseInsensitive));
}

QTEST_GUILESS_MAIN(TestDiagnostics)
#include "tst_diagnostics.moc"
