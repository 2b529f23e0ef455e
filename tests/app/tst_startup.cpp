#include "TestSupport.h"

#include "bbsfiles/UserIndex.h"
#include "bbsfiles/BbsState.h"
#include "dos/DosFile.h"
#include "dos/Helpers.h"
#include "app/Startup.h"
#include "bbsfiles/BbsHome.h"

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
    QCOMPARE(FindUserInIndex(state.programDir, "bob"), 1);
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
    QVERIFY(QFile::exists(prog + "/KORVALE.IDX"));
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

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
