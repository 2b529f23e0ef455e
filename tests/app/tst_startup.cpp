// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardFixture.h"
#include "ChildLock.h"
#include "OtherKorvale.h"
#include "TestSupport.h"

#include "app/Startup.h"
#include "bbsfiles/BbsHome.h"
#include "bbsfiles/BbsState.h"
#include "bbsfiles/UserBase.h"
#include "bbsfiles/UserIndex.h"
#include "dos/Diagnostics.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/DosPath.h"
#include "dos/FolderClaim.h"
#include "dos/LockRetry.h"
#include "dos/TextHelpers.h"
#include "dos/WriteGate.h"
#include "usereditor/UserBaseCrunch.h"
#include "usereditor/UserMaintenance.h"
#include <QDir>
#include <QFile>
#include <QtTest>

#include <csignal>
#include <cstdlib>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvale;
using namespace korvale::test;

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls these round each test function and each data row, so the counter runs for one
    // test at a time and is stopped even after a failed check.
    void init() { m_waits.start(); }
    void cleanup() { m_waits.stop(); }

    void envDirectory_data();
    void envDirectory();
    void envDirectoryFromProcess();
    void programDir();
    void cleanProgramDir();
    void reloadReadsEverything();
    void reloadOnAnEmptyBoard();
    void reloadWithALockedUserBase();
    void reloadWithoutAUserBase_data();
    void reloadWithoutAUserBase();
    void cancelEndsTheReload();
    void indexWriteErrorAtStartUp();
    void fileSizeLimitDuringAdd();
    void boardPathAsWrittenFirst();
    void userBaseBeyondTheFormat_data();
    void userBaseBeyondTheFormat();
    void boardFolderNames_data();
    void boardFolderNames();
    void longBoardPathsKeepTheirOwnFolder();
    void twoBoardsTwoIndexes();
    void secondKorvaleOnTheBoard_data();
    void secondKorvaleOnTheBoard();
    void leftoversOfACrash();

private:
    WaitCounter m_waits;
};

void TestStartup::envDirectory_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("result");
    // The value is put in upper case, loses its blanks and gets one closing backslash unless it
    // has one, even when the path itself is written with slashes.
    QTest::newRow("blank and lower case") << QStringList {"VELMORA= c:\\bbs"} << "C:\\BBS\\";
    QTest::newRow("already ends in backslash") << QStringList {"VELMORA=C:\\BBS\\"} << "C:\\BBS\\";
    // An empty value gives an empty result, the same as a missing variable, without a lone
    // backslash.
    QTest::newRow("empty value") << QStringList {"VELMORA="} << "";
    QTest::newRow("missing") << QStringList {"PATH=/bin"} << "";
    QTest::newRow("other variable ending in the name")
        << QStringList {"MYVELMORA=D:\\X", "VELMORA=C:\\BBS"} << "C:\\BBS\\";
    QTest::newRow("name in other case") << QStringList {"velmora=/srv/bbs"} << "/SRV/BBS\\";
    QTest::newRow("first match wins") << QStringList {"VELMORA=/a", "VELMORA=/b"} << "/A\\";
    QTest::newRow("value with equals") << QStringList {"VELMORA=/x=y"} << "/X=Y\\";
    QTest::newRow("blanks inside") << QStringList {"VELMORA=/my board /dir"} << "/MYBOARD/DIR\\";
}

void TestStartup::envDirectory()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, result);
    std::vector<std::string> env;
    for (const QString &e : environment) {
        env.push_back(e.toStdString());
    }
    // The name is asked for in lower case, so the upper-case entries also test that case is
    // ignored.
    QCOMPARE(QString::fromStdString(EnvDirectoryIn("velmora", env)), result);
}

void TestStartup::envDirectoryFromProcess()
{
    ::setenv("KORVALE_TEST_DIR", "/tmp/Some Where", 1);
    QCOMPARE(QString::fromStdString(EnvDirectory("KORVALE_TEST_DIR")), QString("/TMP/SOMEWHERE\\"));
    ::unsetenv("KORVALE_TEST_DIR");
    QCOMPARE(QString::fromStdString(EnvDirectory("KORVALE_TEST_DIR")), QString());
}

void TestStartup::programDir()
{
    // The state directory does not exist yet, so DefaultProgramDir has to create both levels.
    const QString state = makeTempDir() + "/state";
    const QByteArray old = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", state.toLocal8Bit());
    const std::string dir = DefaultProgramDir();
    QCOMPARE(QString::fromStdString(dir), state + "/korvale/");
    QVERIFY(QFileInfo(state + "/korvale").isDir());
    qputenv("XDG_STATE_HOME", old);
}

void TestStartup::cleanProgramDir()
{
    const QString prog = makeTempDir();
    writeFile(prog + "/korvale.ini", "[anything]\nkey=value\n");
    writeFile(prog + "/!TMP!.$$$", "");
    writeFile(prog + "/KORVALE.IDX", "kept");
    CleanProgramDir(Board(dosDir(prog), {}, {}));
    QVERIFY(!QFile::exists(prog + "/korvale.ini"));
    QVERIFY(!QFile::exists(prog + "/!TMP!.$$$"));
    QVERIFY(QFile::exists(prog + "/KORVALE.IDX"));
    CleanProgramDir(Board(dosDir(prog), {}, {})); // nothing to delete: nothing happens
}

void TestStartup::reloadReadsEverything()
{
    const QString bbs = makeTempDir();
    const QString prog = makeTempDir();
    writeUsers(bbs, {makePatternUser("Alice", 10, "", false), makePatternUser("Bob")});
    BbsConfig config;
    config.set(BbsConfig::SysopName, "QeVoRiN");
    writeFile(bbs + "/VELMORA.CF0", QByteArray(reinterpret_cast<const char *>(config.data()), BbsConfig::Size));
    ProtocolNames protocols;
    protocols.setName(1, "Zmodem");
    writeFile(bbs + "/protocol.cfg", QByteArray(reinterpret_cast<const char *>(protocols.data()), 380));
    ConferenceRecord conf;
    conf.setConfName("Main");
    writeFile(bbs + "/CONFER.CFG", QByteArray(reinterpret_cast<const char *>(conf.data()), 718));

    BbsState state;
    state.board = Board(dosDir(prog), dosDir(bbs), {});
    const UserRecord editing = makePatternUser("In the form");
    state.currentUser = editing;
    ReloadBbsData(state);
    QCOMPARE(state.userCount, 2);
    QCOMPARE(int(state.newUserCount), 1);
    QCOMPARE(state.sysopName(), std::string("QeVoRiN"));
    QCOMPARE(state.protocols.name(1), std::string("Zmodem"));
    QCOMPARE(state.conferences.name(1), std::string("Main"));
    QCOMPARE(FindUserInIndex(state.board, "bob"), 1);
    QCOMPARE(state.currentUser, editing);
    QCOMPARE(m_waits.count(), 0);
}

void TestStartup::reloadOnAnEmptyBoard()
{
    const QString bbs = makeTempDir();
    const QString prog = makeTempDir();
    writeFile(bbs + "/USERS.DAT", "");
    BbsState state;
    state.board = Board(dosDir(prog), dosDir(bbs), {});
    state.userCount = 5;
    state.setSysopName("previous");
    ReloadBbsData(state);
    QCOMPARE(state.userCount, 0);
    QCOMPARE(state.sysopName(), std::string("previous")); // a missing configuration changes nothing
    QVERIFY(QFile::exists(QString::fromStdString(state.board.userIndex())));
}

void TestStartup::reloadWithALockedUserBase()
{
    const QString bbs = makeTempDir();
    const QString prog = makeTempDir();
    writeUsers(bbs, {makePatternUser("Alice")});
    DosFile node;
    QCOMPARE(node.open(dosDir(bbs) + "USERS.DAT", ShareMode::Exclusive), 0);
    BbsState state;
    state.board = Board(dosDir(prog), dosDir(bbs), {});
    ReloadBbsData(state);
    QCOMPARE(state.userCount, 0);
    // 41 rebuilds of 41 attempts each, then 41 counts of 40 attempts each.
    QCOMPARE(m_waits.count(), 41 * 40 + 41 * 39);
}

void TestStartup::reloadWithoutAUserBase_data()
{
    QTest::addColumn<bool>("folderInItsPlace");
    QTest::newRow("no USERS.DAT") << false;
    QTest::newRow("a folder named USERS.DAT") << true;
}

void TestStartup::reloadWithoutAUserBase()
{
    // Only a node's lock can go away: any other failure to reach USERS.DAT
    // ends the rebuilds after the first, instead of writing the index empty
    // 41 times over.
    QFETCH(bool, folderInItsPlace);
    const QString bbs = makeTempDir();
    const QString prog = makeTempDir();
    if (folderInItsPlace) {
        QVERIFY(QDir(bbs).mkdir("USERS.DAT"));
    }
    int failedRebuilds = 0;
    SetLogSink({ [](LogArea area, LogLevel) { return area == LogArea::Index; },
        [&failedRebuilds](LogArea, LogLevel, const std::string &line) {
            failedRebuilds += line.find("rebuild failed") != std::string::npos;
        } });
    BbsState state;
    state.board = Board(dosDir(prog), dosDir(bbs), {});
    state.userCount = 5;
    ReloadBbsData(state);
    SetLogSink({});
    QCOMPARE(failedRebuilds, 1);
    QCOMPARE(state.userCount, 0);
    QCOMPARE(m_waits.count(), 0);
    QCOMPARE(QFileInfo(QString::fromStdString(state.board.userIndex())).size(), 0);
}

void TestStartup::cancelEndsTheReload()
{
    const QString bbs = makeTempDir();
    const QString prog = makeTempDir();
    writeBoard(bbs, {makePatternUser("Alice"), makePatternUser("Bob")});
    BbsState state;
    state.board = Board(dosDir(prog), dosDir(bbs), {});
    ReloadBbsData(state);
    QCOMPARE(state.userCount, 2);
    state.setSysopName("before");
    // A node holds USERS.DAT; the sysop cancels the fifth wait.
    ChildLock node(bbs + "/USERS.DAT", 60000);
    QVERIFY(node.held());
    int waits = 0;
    SetLockWaitHandler([&waits](const LockWait &) { return ++waits < 5; });
    const ReloadOutcome outcome = ReloadBbsData(state);
    SetLockWaitHandler(nullptr);
    QVERIFY(outcome.cancelled);
    QCOMPARE(waits, 5); // no further rebuild and no count waited
    QCOMPARE(state.userCount, 0);
    QCOMPARE(state.sysopName(), std::string("Mara Quill")); // the configuration is still read
}

void TestStartup::indexWriteErrorAtStartUp()
{
    // A disk that fills up while the index is written: the reload reports it and
    // goes on; no partial index is left behind.
    const QString bbs = makeTempDir();
    const QString prog = makeTempDir();
    std::vector<UserRecord> users;
    for (int i = 0; i < 200; ++i) {
        users.push_back(makePatternUser("User " + std::to_string(i)));
    }
    writeUsers(bbs, users);
    BbsState state;
    state.board = Board(dosDir(prog), dosDir(bbs), {});
    ReloadOutcome outcome;
    {
        const FileSizeLimit full(4096); // the index of 200 users is 9200 bytes
        outcome = ReloadBbsData(state);
    }
    QVERIFY(!outcome.indexError.empty());
    QVERIFY(!outcome.cancelled);
    QCOMPARE(state.userCount, 200);
    const QString folder = QString::fromStdString(state.board.folder());
    const QByteArray index = readFile(folder + "KORVALE.IDX");
    QVERIFY(index.isEmpty()); // the empty index of the wait, never a partial one
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(),
        QFile::exists(folder + "KORVALE.IDX") ? 1 : 0);
    // With room again, the next rebuild writes it whole.
    std::uint16_t fresh = 0;
    QCOMPARE(BuildUserIndex(state.board, fresh), 0);
    QCOMPARE(readFile(folder + "KORVALE.IDX").size(), 200 * 46);
}

void TestStartup::fileSizeLimitDuringAdd()
{
    // Korvale runs under a file size limit (ulimit -f) that USERS.DAT has
    // nearly reached: 534 bytes of a third record fit below it. "Add new User"
    // fails with the write error and its cause, the program lives on, and
    // USERS.DAT keeps its two whole records.
    const QString prog = makeTempDir();
    const QString bbs = makeTempDir();
    writeBoard(bbs, { makePatternUser("Anna"), makePatternUser("Bert") });
    const QByteArray before = readFile(bbs + "/USERS.DAT");
    const QByteArray old = qgetenv("VELMORA");
    qputenv("VELMORA", bbs.toLocal8Bit());
    const int answer = runInChild([&]() {
        std::signal(SIGXFSZ, SIG_DFL); // as a shell starts the program
        struct rlimit limit
        {
        };
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(before.size() + 534);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 2;
        }
        BbsState state;
        StartProgram(state, dosDir(prog));
        UserRecord user = makePatternUser("Carl");
        NewUserDefaults(user);
        std::int32_t number = -1;
        const int code = AppendUserRecord(state.board, user, number);
        return code == DosWriteError && LastDosFailure().cause == DosCause::SizeLimit && number == -1
                && LastFailureCause().find("ulimit -f") != std::string::npos
            ? 0
            : 1;
    });
    qputenv("VELMORA", old);
    QCOMPARE(answer, 0); // -SIGXFSZ when the signal ended the program
    QCOMPARE(readFile(bbs + "/USERS.DAT"), before);
}

void TestStartup::boardPathAsWrittenFirst()
{
    // VELMORA names /x/bbs; a sibling /x/BBS holds another board. The program
    // keeps the directory in upper case, and still works on the one written.
    const QString root = makeTempDir();
    QDir().mkpath(root + "/bbs");
    QDir().mkpath(root + "/BBS");
    writeUsers(root + "/bbs", {makePatternUser("Written")});
    writeUsers(root + "/BBS", {makePatternUser("Sibling")});
    const QByteArray old = qgetenv("VELMORA");
    qputenv("VELMORA", (root + "/bbs").toLocal8Bit());
    const std::string dir = EnvDirectory("VELMORA");
    qputenv("VELMORA", old);
    QCOMPARE(dir, UpperText(root.toStdString() + "/bbs") + "\\");
    UserRecord user;
    QVERIFY(ReadUserRecord(Board::ofBbsDir(dir), 0, user));
    QCOMPARE(user.get(UserRecord::UserName), std::string("Written"));
    DosPath::preferSpelling({}, {});
}

void TestStartup::userBaseBeyondTheFormat_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::newRow("as many records as a user base holds") << qint64(65535) * 1781;
    QTest::newRow("one record more") << qint64(65536) * 1781;
    QTest::newRow("a sparse file of 64 GB") << (qint64(64) << 30);
    QTest::newRow("a sparse file of 1 TB") << (qint64(1) << 40);
}

void TestStartup::userBaseBeyondTheFormat()
{
    // Whatever its size, at most 65,535 records are loaded, a larger file is
    // reported, and no record lands behind the ones loaded.
    QFETCH(qint64, bytes);
    const QString bbs = makeTempDir();
    writeUsers(bbs, { makePatternUser("First") });
    const QString users = bbs + "/USERS.DAT";
    if (::truncate(QFile::encodeName(users).constData(), bytes) != 0) {
        QSKIP("the file system holds no file of that size");
    }
    BbsState state;
    state.board = Board(dosDir(makeTempDir()), dosDir(bbs), {});
    const ReloadOutcome outcome = ReloadBbsData(state);
    const qint64 records = bytes / 1781;
    QCOMPARE(state.userCount, std::int32_t(std::min<qint64>(records, MaxUserRecords)));
    QCOMPARE(qint64(LoadUserIndex(state.board)->entries().size()), qint64(state.userCount));
    QCOMPARE(FindUserInIndex(state.board, "first"), 0);
    QCOMPARE(outcome.userBaseTooLarge.empty(), records <= MaxUserRecords);
    if (records > MaxUserRecords) {
        QVERIFY(QString::fromStdString(outcome.userBaseTooLarge).contains(QString::number(records)));
    }
    // A full base takes no record more, neither added nor written at its end.
    std::int32_t number = -1;
    QCOMPARE(AppendUserRecord(state.board, makePatternUser("New"), number), int(DosWriteError));
    QCOMPARE(int(LastDosFailure().cause), int(DosCause::TooLarge));
    QCOMPARE(WriteUserRecord(state.board, MaxUserRecords, makePatternUser("New")), int(DosWriteError));
    QCOMPARE(QFileInfo(users).size(), bytes);
    UserRecord last;
    QVERIFY(ReadUserRecord(state.board, MaxUserRecords - 1, last));
    QVERIFY(!ReadUserRecord(state.board, MaxUserRecords, last));
}

void TestStartup::boardFolderNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("a board") << "/srv/bbs"
                             << "%2Fsrv%2Fbbs";
    QTest::newRow("a percent sign") << "/srv/100%"
                                    << "%2Fsrv%2F100%25";
    QTest::newRow("the name of another board's folder") << "/srv%2Fbbs"
                                                        << "%2Fsrv%252Fbbs";
    QTest::newRow("a line feed") << "/a\nb"
                                 << "%2Fa%0Ab";
    QTest::newRow("letters beyond ASCII")
        << QString::fromUtf8("/srv/Mäx") << QString::fromUtf8("%2Fsrv%2FMäx");
}

void TestStartup::boardFolderNames()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(BoardFolderName(path.toStdString())), name);
}

void TestStartup::longBoardPathsKeepTheirOwnFolder()
{
    // Two long paths that differ only at their end share no folder, and a
    // folder name never outgrows what a folder name may hold.
    const std::string stem = "/" + std::string(300, 'b');
    const std::string a = BoardFolderName(stem + "/one");
    const std::string b = BoardFolderName(stem + "/two");
    QVERIFY(a != b);
    QVERIFY(a.size() <= 255 && b.size() <= 255);
}

void TestStartup::twoBoardsTwoIndexes()
{
    // Two boards, one program folder: each has its index, and neither finds the
    // other's users.
    const QString prog = makeTempDir();
    const QString one = makeTempDir();
    const QString two = makeTempDir();
    writeUsers(one, { makePatternUser("Anna"), makePatternUser("Bert") });
    writeUsers(two, { makePatternUser("Carl"), makePatternUser("Anna") });
    BbsState a;
    a.board = Board(dosDir(prog), dosDir(one), {});
    BbsState b;
    b.board = Board(dosDir(prog), dosDir(two), {});
    ReloadBbsData(a);
    ReloadBbsData(b);
    QVERIFY(a.board.folder() != b.board.folder());
    QVERIFY(QString::fromStdString(a.board.folder()).startsWith(prog + "/"));
    QCOMPARE(FindUserInIndex(a.board, "anna"), 0);
    QCOMPARE(FindUserInIndex(b.board, "anna"), 1);
    QCOMPARE(FindUserInIndex(a.board, "carl"), -1);
    // The same board under another name (a link) is the same board.
    const QString alias = makeTempDir() + "/alias";
    QVERIFY(QFile::link(one, alias));
    QCOMPARE(BoardFolderFor(a.board.programDir(), dosDir(alias)), a.board.folder());
}

namespace {

// A process id that no process has (one that just ended).
long deadPid()
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

} // namespace

void TestStartup::secondKorvaleOnTheBoard_data()
{
    QTest::addColumn<QString>("where"); // the other Korvale's program folder
    QTest::addColumn<bool>("readOnly"); // the sysop's answer
    QTest::newRow("this program folder, opened read-only") << "same" << true;
    QTest::newRow("this program folder, not opened") << "same" << false;
    QTest::newRow("another program folder, opened read-only") << "another" << true;
    QTest::newRow("another program folder, not opened") << "another" << false;
    QTest::newRow("another user's, opened read-only") << "user" << true;
}

void TestStartup::secondKorvaleOnTheBoard()
{
    // Another Korvale works on the board: one of this program folder, one of
    // another (another XDG_STATE_HOME), or one of another user (or started
    // through sudo), whose program folder is its own. Each is seen, named by
    // its process, and the sysop chooses.
    QFETCH(QString, where);
    QFETCH(bool, readOnly);
    const bool asUser = where == QLatin1String("user");
    if (asUser && ::geteuid() != 0) {
        QSKIP("another user's Korvale needs root to start");
    }
    const QString prog = makeTempDir();
    const QString bbs = asUser ? makeSharedTempDir() : makeTempDir();
    writeBoard(bbs, { makePatternUser("Anna"), makePatternUser("Bert") });
    const QByteArray before = readFile(bbs + "/USERS.DAT");
    std::unique_ptr<OtherKorvale> korvale;
    if (where == QLatin1String("same")) {
        korvale = std::make_unique<OtherKorvale>(BoardFolderFor(dosDir(prog), dosDir(bbs)), dosDir(bbs));
    } else {
        const QString elsewhere = asUser ? makeSharedTempDir() : makeTempDir();
        const std::string folder = BoardFolderFor(dosDir(elsewhere), dosDir(bbs));
        if (asUser) {
            QCOMPARE(::chown(folder.c_str(), 4343, 4343), 0);
            korvale = std::make_unique<OtherKorvale>(folder, dosDir(bbs), 4343, 4343);
        } else {
            korvale = std::make_unique<OtherKorvale>(folder, dosDir(bbs));
        }
    }
    QVERIFY(korvale->held());
    const OtherKorvale &other = *korvale;
    const QByteArray old = qgetenv("VELMORA");
    qputenv("VELMORA", bbs.toLocal8Bit());
    BbsState state;
    long asked = 0;
    BoardAccess access = BoardAccess::Writing;
    const ReloadOutcome outcome = StartProgram(
        state, dosDir(prog),
        [&](long pid) {
            asked = pid;
            return readOnly;
        },
        &access);
    qputenv("VELMORA", old);
    QCOMPARE(asked, long(other.pid()));
    if (!readOnly) {
        QCOMPARE(int(access), int(BoardAccess::Declined));
        QVERIFY(!state.board.hasFolder());
        QCOMPARE(state.userCount, 0); // nothing read
        QVERIFY(!BoardReadOnly());
        return;
    }
    QCOMPARE(int(access), int(BoardAccess::ReadOnly));
    QVERIFY(BoardReadOnly());
    // The board is read, into an index of this process's own.
    QCOMPARE(state.userCount, 2);
    QCOMPARE(FindUserInIndex(state.board, "bert"), 1);
    QVERIFY(
        !QFile::exists(QString::fromStdString(BoardFolderFor(dosDir(prog), dosDir(bbs))) + "KORVALE.IDX"));
    // Nothing that writes the board runs, and each refusal says why.
    QCOMPARE(WriteUserRecord(state.board, 0, makePatternUser("Changed")), int(DosAccessDenied));
    QVERIFY2(LastFailureCause().find("process " + std::to_string(other.pid())) != std::string::npos,
        LastFailureCause().c_str());
    std::int32_t number = 0;
    QCOMPARE(AppendUserRecord(state.board, makePatternUser("New"), number), int(DosAccessDenied));
    QCOMPARE(int(CrunchUserBase(state.board).outcome), int(RewriteOutcome::Aborted));
    QCOMPARE(m_waits.count(), 0);
    QCOMPARE(readFile(bbs + "/USERS.DAT"), before);
    QCOMPARE(QDir(bbs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 4);
    ClearReadOnlyBoard();
}

void TestStartup::leftoversOfACrash()
{
    // Korvale's own temporary files of a process that is gone go at the next
    // start; another program's files, a live process's temporaries and
    // anything that only looks like one stay.
    const QString prog = makeTempDir();
    const QString bbs = makeTempDir();
    writeBoard(bbs, { makePatternUser("Anna") });
    QDir().mkpath(bbs + "/FLAGS");
    const std::string folder = BoardFolderFor(dosDir(prog), dosDir(bbs));
    const QString board = QString::fromStdString(folder);
    const long dead = deadPid();
    const long alive = ::getppid();
    const auto temporary = [](const QString &dir, const char *name, long pid) {
        const QString path = dir + "/" + QString::fromStdString(TemporaryNameFor(name, pid, 0));
        writeFile(path, "left");
        return path;
    };
    const QStringList gone = { temporary(board, "KORVALE.IDX", dead),
        temporary(bbs + "/FLAGS", "1.DAT", dead), temporary(bbs, "USERS.BAK", dead) };
    const QStringList kept
        = { temporary(board, "KORVALE.IDX", alive), temporary(bbs + "/FLAGS", "2.DAT", alive),
              bbs + "/FLAGS/.1.DAT.other-new-1-0", bbs + "/FLAGS/1.DAT" };
    writeFile(kept[2], "other");
    writeFile(kept[3], "database");
    // A folder of that name is nobody's temporary file.
    QDir().mkpath(bbs + "/" + QString::fromStdString(TemporaryNameFor("FOLDER", dead, 0)));
    // The folder of a read-only Korvale that is gone, and of one that runs.
    QDir().mkpath(board + QStringLiteral("viewer-%1").arg(dead));
    writeFile(board + QStringLiteral("viewer-%1/KORVALE.IDX").arg(dead), "index");
    QDir().mkpath(board + QStringLiteral("viewer-%1").arg(alive));

    const QByteArray old = qgetenv("VELMORA");
    qputenv("VELMORA", bbs.toLocal8Bit());
    BbsState state;
    StartProgram(state, dosDir(prog));
    qputenv("VELMORA", old);
    for (const QString &path : gone) {
        QVERIFY2(!QFile::exists(path), qPrintable(path));
    }
    for (const QString &path : kept) {
        QVERIFY2(QFile::exists(path), qPrintable(path));
    }
    QVERIFY(QFileInfo(bbs + "/" + QString::fromStdString(TemporaryNameFor("FOLDER", dead, 0))).isDir());
    QVERIFY(!QFileInfo::exists(board + QStringLiteral("viewer-%1").arg(dead)));
    QVERIFY(QFileInfo(board + QStringLiteral("viewer-%1").arg(alive)).isDir());
    QCOMPARE(RemovedLeftovers().size(), std::size_t(gone.size() + 1));
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
