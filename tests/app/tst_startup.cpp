#include "BoardFixture.h"
#include "ChildLock.h"
#include "TestSupport.h"

#include "app/Startup.h"
#include "bbsfiles/BbsHome.h"
#include "bbsfiles/BbsState.h"
#include "bbsfiles/UserBase.h"
#include "bbsfiles/UserIndex.h"
#include "dos/DosFile.h"
#include "dos/DosPath.h"
#include "dos/Helpers.h"
#include "dos/LockRetry.h"


#include <QDir>
#include <QFile>
#include <QtTest>

#include <cstdlib>

using namespace korvale;
using namespace korvale::test;

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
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
    void cancelEndsTheReload();
    void indexWriteErrorAtStartUp();
    void boardPathAsWrittenFirst();

private:
    WaitCounter m_waits;
};

void TestStartup::envDirectory_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("result");
    QTest::newRow("blank and lower case") << QStringList {"VELMORA= c:\\bbs"} << "C:\\BBS\\";
    QTest::newRow("already ends in backslash") << QStringList {"VELMORA=C:\\BBS\\"} << "C:\\BBS\\";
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
    CleanProgramDir(dosDir(prog));
    QVERIFY(!QFile::exists(prog + "/korvale.ini"));
    QVERIFY(!QFile::exists(prog + "/!TMP!.$$$"));
    QVERIFY(QFile::exists(prog + "/KORVALE.IDX"));
    CleanProgramDir(dosDir(prog)); // nothing to delete: nothing happens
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
    state.programDir = dosDir(prog);
    state.bbsDir = dosDir(bbs);
    const UserRecord editing = makePatternUser("In the form");
    state.currentUser = editing;
    ReloadBbsData(state);
    QCOMPARE(state.userCount, 2);
    QCOMPARE(int(state.newUserCount), 1);
    QCOMPARE(state.sysopName(), std::string("QeVoRiN"));
    QCOMPARE(state.protocols.name(1), std::string("Zmodem"));
    QCOMPARE(state.conferences.name(1), std::string("Main"));
    QCOMPARE(FindUserInIndex(state.boardFolder, "bob"), 1);
    QCOMPARE(state.currentUser, editing);
    QCOMPARE(m_waits.count(), 0);
}

void TestStartup::reloadOnAnEmptyBoard()
{
    const QString bbs = makeTempDir();
    const QString prog = makeTempDir();
    writeFile(bbs + "/USERS.DAT", "");
    BbsState state;
    state.programDir = dosDir(prog);
    state.bbsDir = dosDir(bbs);
    state.userCount = 5;
    state.setSysopName("previous");
    ReloadBbsData(state);
    QCOMPARE(state.userCount, 0);
    QCOMPARE(state.sysopName(), std::string("previous")); // a missing configuration changes nothing
    QVERIFY(QFile::exists(QString::fromStdString(state.boardFolder) + "KORVALE.IDX"));
}

void TestStartup::reloadWithALockedUserBase()
{
    const QString bbs = makeTempDir();
    const QString prog = makeTempDir();
    writeUsers(bbs, {makePatternUser("Alice")});
    DosFile node;
    QCOMPARE(node.open(dosDir(bbs) + "USERS.DAT", ShareMode::Exclusive), 0);
    BbsState state;
    state.programDir = dosDir(prog);
    state.bbsDir = dosDir(bbs);
    ReloadBbsData(state);
    QCOMPARE(state.userCount, 0);
    // 41 rebuilds of 41 attempts each, then 41 counts of 40 attempts each.
    QCOMPARE(m_waits.count(), 41 * 40 + 41 * 39);
}

void TestStartup::cancelEndsTheReload()
{
    const QString bbs = makeTempDir();
    const QString prog = makeTempDir();
    writeBoard(bbs, {makePatternUser("Alice"), makePatternUser("Bob")});
    BbsState state;
    state.programDir = dosDir(prog);
    state.bbsDir = dosDir(bbs);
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
    state.programDir = dosDir(prog);
    state.bbsDir = dosDir(bbs);
    ReloadOutcome outcome;
    {
        const FileSizeLimit full(4096); // the index of 200 users is 9200 bytes
        outcome = ReloadBbsData(state);
    }
    QVERIFY(!outcome.indexError.empty());
    QVERIFY(!outcome.cancelled);
    QCOMPARE(state.userCount, 200);
    const QString folder = QString::fromStdString(state.boardFolder);
    const QByteArray index = readFile(folder + "KORVALE.IDX");
    QVERIFY(index.isEmpty()); // the empty index of the wait, never a partial one
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), QFile::exists(folder + "KORVALE.IDX") ? 1 : 0);
    // With room again, the next rebuild writes it whole.
    std::uint16_t fresh = 0;
    QCOMPARE(BuildUserIndex(state.boardFolder, state.bbsDir, fresh), 0);
    QCOMPARE(readFile(folder + "KORVALE.IDX").size(), 200 * 46);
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
    QVERIFY(ReadUserRecord(dir, 0, user));
    QCOMPARE(user.get(UserRecord::UserName), std::string("Written"));
    DosPath::preferSpelling({}, {});
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
