// SPDX-License-Identifier: GPL-3.0-or-later
// A node of the BBS in a real DOS emulator beside Korvale: DOSBox as Debian
// ships it, running a small node built with NASM (tests/support/DosNode.asm),
// headless. DOSBox takes no host lock for a DOS share mode or a record lock,
// so Korvale sees the node only by its open file. The test installs nothing:
// without dosbox or nasm it is skipped (scripts/setup.sh installs both).

#include "BoardFixture.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include "bbsfiles/UserRecord.h"
#include "dos/OpenFiles.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace korvale;

namespace {

const QString NodeDir = QStringLiteral(KORVALE_BINARY_DIR "/dosnode");

// A headless emulator: no window, no sound, nothing it would probe for.
QByteArray dosboxConf(const QString &board)
{
    return QStringLiteral("[sdl]\noutput=surface\n"
                          "[dosbox]\nmemsize=16\n"
                          "[cpu]\ncore=normal\ncycles=fixed 5000\n"
                          "[mixer]\nnosound=true\n"
                          "[midi]\nmpu401=none\nmididevice=none\n"
                          "[sblaster]\nsbtype=none\n"
                          "[gus]\ngus=false\n"
                          "[speaker]\npcspeaker=false\ntandy=off\n"
                          "[joystick]\njoysticktype=none\n"
                          "[serial]\nserial1=disabled\nserial2=disabled\nserial3=disabled\nserial4=disabled\n"
                          "[ipx]\nipx=false\n"
                          "[autoexec]\n"
                          "mount c \"%1\"\n"
                          "mount d \"%2\"\n"
                          "c:\n"
                          "d:\\NODE.COM\n"
                          "exit\n")
        .arg(board, NodeDir)
        .toLocal8Bit();
}

bool holds(const QString &path, qint64 pid)
{
    for (const OpenFileHolder &h : FindFileHolders(path.toStdString()).holdersOf(0)) {
        if (h.pid == pid) {
            return true;
        }
    }
    return false;
}

} // namespace

class TestDosboxNode : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void nodeInDosbox();

private:
    QString m_dosbox;
};

void TestDosboxNode::initTestCase()
{
    m_dosbox = QStandardPaths::findExecutable(QStringLiteral("dosbox"));
    const QString nasm = QStandardPaths::findExecutable(QStringLiteral("nasm"));
    if (m_dosbox.isEmpty() || nasm.isEmpty()) {
        QSKIP("needs dosbox and nasm (the Debian packages; scripts/setup.sh installs them)");
    }
    QDir().mkpath(NodeDir);
    QProcess assemble;
    assemble.start(nasm,
        { QStringLiteral("-f"), QStringLiteral("bin"), QStringLiteral("-o"),
            NodeDir + QStringLiteral("/NODE.COM"),
            QStringLiteral(KORVALE_SOURCE_DIR "/tests/support/DosNode.asm") });
    QVERIFY(assemble.waitForFinished(30000));
    QVERIFY2(assemble.exitCode() == 0, assemble.readAllStandardError().constData());
}

void TestDosboxNode::nodeInDosbox()
{
    std::vector<UserRecord> users { test::makeUser("Carl"), test::makeUser("Bert"), test::makeUser("Anna") };
    users[2].set(UserRecord::Deleted, 1);
    test::BoardWindow s(users);
    const QString home = test::makeTempDir();
    test::writeFile(home + QStringLiteral("/dosbox.conf"), dosboxConf(s.board));

    QProcess dosbox;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SDL_VIDEODRIVER"), QStringLiteral("dummy"));
    environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    environment.insert(QStringLiteral("HOME"), home);
    dosbox.setProcessEnvironment(environment);
    dosbox.setWorkingDirectory(home);
    dosbox.setProcessChannelMode(QProcess::MergedChannels);
    dosbox.setStandardOutputFile(home + QStringLiteral("/dosbox.log"));
    dosbox.start(m_dosbox,
        { QStringLiteral("-conf"), home + QStringLiteral("/dosbox.conf"), QStringLiteral("-exit") });
    QVERIFY(dosbox.waitForStarted(10000));
    const qint64 pid = dosbox.processId();
    // The node's session: USERS.DAT stays open, and its first update arrives.
    QTRY_VERIFY_WITH_TIMEOUT(holds(s.usersPath(), pid), 15000);
    const std::uint16_t callsAtStart = test::makeUser("Bert").get(UserRecord::Calls);
    QTRY_VERIFY_WITH_TIMEOUT(test::readUser(s.board, 1).get(UserRecord::Calls) > callsAtStart, 5000);
    const QByteArray nodeFree = QStringLiteral(": end the nodes first, then ").toLatin1();
    const QString holder = QStringLiteral("dosbox (pid %1) has USERS.DAT open").arg(pid);

    // The system information counts it and names it.
    s.window->jumpToPage(3);
    QTRY_VERIFY(s.find<QLabel>("TSBoardOpen")->text().startsWith(QLatin1Char('1')));
    QCOMPARE(s.find<QLabel>("TSUsersOpen")->text(), QStringLiteral("dosbox (pid %1)").arg(pid));

    // Crunch and sort refuse, although NODE.CFG shows nobody online.
    s.window->jumpToPage(4);
    s.click("TUButtonCrunchUserbase");
    s.click("TUButtonSortUser");
    QCOMPARE(s.messages, (QStringList { holder + nodeFree + "crunch", holder + nodeFree + "sort" }));
    QCOMPARE(test::readUser(s.board, 2).get(UserRecord::UserName), std::string("Anna"));
    QVERIFY(!QFile::exists(s.board + QStringLiteral("/USERS.BAK")));
    s.messages.clear();

    // A save of the node's user is undone by the node's next update.
    s.window->openUser(1);
    s.window->jumpToPage(5);
    s.retype("TULocation", QStringLiteral("Moved Away"));
    s.click("ButtonUserSave");
    QTRY_VERIFY_WITH_TIMEOUT(test::readUser(s.board, 1).get(UserRecord::Location) != "Moved Away", 5000);
    QTest::qWait(1100);
    s.window->runTimerTick();
    s.window->runTimerTick();
    QTRY_VERIFY(
        s.messages.contains(QStringLiteral("A node wrote an older copy of Bert over your save (LOCATION): "
                                           "that node keeps the user base open; edit this user when "
                                           "they are not online.")));
    s.messages.clear();

    // The node ends its session; the crunch goes ahead.
    test::writeFile(s.board + QStringLiteral("/STOP.NOW"), QByteArray());
    QVERIFY(dosbox.waitForFinished(15000));
    QCOMPARE(dosbox.exitCode(), 0);
    QVERIFY(!holds(s.usersPath(), pid));
    s.window->jumpToPage(4);
    s.click("TUButtonCrunchUserbase");
    QCOMPARE(s.messages.size(), 1);
    QVERIFY2(
        s.messages[0].startsWith(QStringLiteral("<<< Userbase Crunched! OK >>>")), qPrintable(s.messages[0]));
    QCOMPARE(test::fileBytes(s.usersPath()).size(), qsizetype(2 * UserRecord::Size));
}

QTEST_MAIN(TestDosboxNode)
#include "tst_dosboxnode.moc"
