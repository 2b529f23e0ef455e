// SPDX-License-Identifier: GPL-3.0-or-later
// The board check from the command line (korvale --check) and on its page of
// the Tools notebook.

#include "BoardFixture.h"
#include "ChildLock.h"
#include "OtherKorvale.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include "app/BoardCheckPage.h"
#include "app/TTabbedNotebookDlg.h"
#include "bbsfiles/Board.h"
#include "bbsfiles/UserRecord.h"
#include "widgets/DelayGui.h"
#include "widgets/MessageBoxGui.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace korvale;

namespace {

// The output and exit code of korvale with these arguments, run as from cron:
// no display, no VELMORA unless given.
struct Run
{
    // Stays -1 when the program did not start, ran too long or crashed. The tests expect 0, 1 or
    // 2, so such a run cannot pass for a real answer.
    int exitCode = -1;
    QString output;
};

Run runKorvale(const QStringList &arguments, const QString &stateHome, const QString &velmora = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // As cron runs it: no display and no platform named.
    for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "VELMORA" }) {
        env.remove(QString::fromLatin1(name));
    }
    env.insert(QStringLiteral("XDG_STATE_HOME"), stateHome);
    if (!velmora.isEmpty()) {
        env.insert(QStringLiteral("VELMORA"), velmora);
    }
    process.setProcessEnvironment(env);
    // A run without --board and VELMORA takes the current folder as its board, so this folder must
    // hold no USERS.DAT for the "no board named" row to get its answer.
    process.setWorkingDirectory(stateHome);
    process.start(QStringLiteral(KORVALE_BINARY_DIR "/korvale"), arguments);
    Run run;
    // Also false when the program could not be started. Either way the default Run goes back, with
    // exit code -1 and no output.
    if (!process.waitForFinished(60000)) {
        process.kill();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Standard output comes first and standard error after it, so a test finds a line in whichever
    // stream it was written to, but cannot tell the order between the two.
    run.output = QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
    return run;
}

void appendTo(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    file.open(QIODevice::Append);
    file.write(bytes);
}

// The window over a board, waiting as the program does (a nested event loop).
struct Session : test::BoardWindow
{
    explicit Session(const std::vector<UserRecord> &users)
        : BoardWindow(users)
    {
    }
    QString shownPage() const
    {
        auto *tools = find<QTabWidget>("TabbedNotebook3");
        return tools->tabText(tools->currentIndex());
    }
    QListWidget *list() const { return find<QListWidget>("BoardCheckList"); }
    QStringList lines() const
    {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i) {
            out << list()->item(i)->text();
        }
        return out;
    }
    // The key goes to the widget that has the focus at the moment of the call, so some widget must
    // have it.
    void key(Qt::Key key) const { QTest::keyClick(QApplication::focusWidget(), key); }
};

} // namespace

// Tests the check from two sides. The first two tests start the program as a process of its own
// and read its exit code, output and the files it leaves; the others drive the page inside this
// process through a Session, with s.messages collecting the message box texts. The last two let a
// child process lock USERS.DAT and send keys while the page's own click handler is still waiting.
class TestBoardCheckPage : public QObject
{
    Q_OBJECT
private slots:
    void exitCodes_data();
    void exitCodes();
    void repairLeavesABoardAnotherKorvaleHolds();
    void pageListsAndRepairs();
    void declinedRepairChangesNothing();
    void pageSaysWhyItCouldNotCheck();
    void checkWaitingForANodeIsNoDoor();
    void repairWaitingForANodeIsNoDoor();
};

void TestBoardCheckPage::exitCodes_data()
{
    // The values of each row below follow the order of these columns, and exitCodes fetches them
    // by these names.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("fault"); // "torn", "no base" or none
    QTest::addColumn<bool>("byVelmora");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("output");

    // The board's folder exists only once a row runs, so %BOARD% stands in for it until exitCodes
    // puts the path in.
    const QStringList check = { "--check", "--board", "%BOARD%" };
    QTest::newRow("clean") << check << QString() << false << 0 << QStringList { "No problems found." };
    QTest::newRow("clean by VELMORA")
        << QStringList { "--check" } << QString() << true << 0 << QStringList { "No problems found." };
    // The 10 bytes are the length of "torn bytes", which exitCodes appends after the 4 whole
    // records. The finding alone, without --repair, makes the exit code 1.
    QTest::newRow("problems") << check << "torn" << false << 1
                              << QStringList {
                                     "USERS.DAT: 10 bytes after the last whole record (user 4): a torn "
                                     "tail, neither counted nor read [repairable]",
                                     "1 problem found, 1 of them repairable (--repair)."
                                 };
    // The code is 0 although the board was torn at the start: the result is that of the check made
    // after the repairs.
    QTest::newRow("problems repaired")
        << (QStringList(check) << "--repair") << "torn" << false << 0
        << QStringList { "Repairs:",
               "  Cut 10 bytes after the last whole record of USERS.DAT; they are "
               "kept in USERS.TORN",
               "After the repairs:", "No problems found." };
    QTest::newRow("no user base") << check << "no base" << false << 2
                                  << QStringList { "Could not check the board: there is no USERS.DAT in " };
    // Without --board and VELMORA the board is the current folder, as for the window.
    QTest::newRow("no board named") << QStringList { "--check" } << QString() << false << 2
                                    << QStringList { "Board check of the current folder",
                                           "Could not check the board: there is no USERS.DAT in the current "
                                           "folder" };
    QTest::newRow("repair alone") << QStringList { "--repair" } << QString() << false << 2
                                  << QStringList { "korvale: --repair goes with --check." };
}

void TestBoardCheckPage::exitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, fault);
    QFETCH(bool, byVelmora);
    QFETCH(int, exitCode);
    QFETCH(QStringList, output);
    // Each row gets a new board, so the fault or the repair of one row never shows in another.
    const QString board = test::makeTempDir();
    test::writeBoard(board, test::sampleUsers(4));
    if (fault == QLatin1String("torn")) {
        appendTo(board + QStringLiteral("/USERS.DAT"), "torn bytes");
    } else if (fault == QLatin1String("no base")) {
        QFile::remove(board + QStringLiteral("/USERS.DAT"));
    }
    arguments.replaceInStrings(QStringLiteral("%BOARD%"), board);
    // The state home is a folder apart from the board. VELMORA is set only for the rows that ask
    // for it; for the others runKorvale removes it from the environment.
    const Run run = runKorvale(arguments, test::makeTempDir(), byVelmora ? board : QString());
    QVERIFY2(
        run.exitCode == exitCode, qPrintable(QStringLiteral("%1\n%2").arg(run.exitCode).arg(run.output)));
    for (const QString &line : output) {
        QVERIFY2(run.output.contains(line), qPrintable(run.output));
    }
    // Of the torn rows only the repaired one expects 0. Its tail must have moved to USERS.TORN,
    // leaving 4 records of 1781 bytes, 7124 in all.
    if (fault == QLatin1String("torn") && exitCode == 0) {
        QCOMPARE(test::fileBytes(board + QStringLiteral("/USERS.TORN")), QByteArray("torn bytes"));
        QCOMPARE(QFileInfo(board + QStringLiteral("/USERS.DAT")).size(), 4 * 1781);
    }
}

void TestBoardCheckPage::repairLeavesABoardAnotherKorvaleHolds()
{
    const QString board = test::makeTempDir();
    test::writeBoard(board, test::sampleUsers(4));
    appendTo(board + QStringLiteral("/USERS.DAT"), "torn bytes");
    const QByteArray before = test::fileBytes(board + QStringLiteral("/USERS.DAT"));
    const QString state = test::makeTempDir();
    // This is the korvale folder inside the state home that the run below receives. Both sides
    // must work out the same board folder from it, or the run would not notice the other holder.
    const std::string programDir = (state + QStringLiteral("/korvale/")).toStdString();
    QDir().mkpath(QString::fromStdString(programDir));
    const std::string bbsDir = test::dosDir(board);
    test::OtherKorvale other(BoardFolderFor(programDir, bbsDir), bbsDir);
    QVERIFY(other.held());
    const Run run = runKorvale({ "--check", "--repair", "--board", board }, state);
    // The code is 1, as for a plain check that finds problems: the torn tail is still there
    // because the repair was refused.
    QVERIFY2(run.exitCode == 1, qPrintable(run.output));
    QVERIFY2(
        run.output.contains(QStringLiteral("No repair made: Another Korvale (process %1) works on this board")
                                .arg(other.pid())),
        qPrintable(run.output));
    // A refused repair must leave no trace: the base is the same byte for byte, torn tail
    // included, and no USERS.TORN was begun.
    QCOMPARE(test::fileBytes(board + QStringLiteral("/USERS.DAT")), before);
    QVERIFY(!QFile::exists(board + QStringLiteral("/USERS.TORN")));
}

void TestBoardCheckPage::pageListsAndRepairs()
{
    std::vector<UserRecord> users = test::sampleUsers(4);
    // Index 1 is user 2 in the list. 300 fits the 16-bit field but is above 255, which gives a
    // finding without a repair next to the repairable torn tail.
    users[1].set(UserRecord::SecurityLevel, std::uint16_t(300));
    Session s(users);
    appendTo(s.usersPath(), "torn bytes");
    s.key(Qt::Key_F9);
    QCOMPARE(s.shownPage(), QStringLiteral("Board check   F9"));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("BoardCheckRun"));
    // Opening the page only puts the focus on the button; nothing is checked until it is pressed.
    QVERIFY(s.lines().isEmpty());
    s.click("BoardCheckRun");
    QCOMPARE(s.lines(),
        (QStringList {
            "USERS.DAT user 2 \"Bert Olsen\": SECURITY LEVEL 300 is above 255, the most the form stores",
            "USERS.DAT: 10 bytes after the last whole record (user 4): a torn tail, neither counted nor read "
            "[repairable]" }));
    QCOMPARE(s.find<QLabel>("BoardCheckSummary")->text(),
        QStringLiteral("2 problems found, 1 of them repairable (choose one and press Repair)."));
    // Only a finding with a safe repair can be repaired.
    s.list()->setCurrentRow(0);
    QVERIFY(!s.find<QPushButton>("BoardCheckRepair")->isEnabled());
    s.list()->setCurrentRow(1);
    QVERIFY(s.find<QPushButton>("BoardCheckRepair")->isEnabled());
    s.click("BoardCheckRepair");
    // One message is the question before the repair, the other the report after it.
    QCOMPARE(s.messages.size(), 2);
    QCOMPARE(s.messages[0],
        QStringLiteral(
            "Cut the 10 bytes after the last whole record of USERS.DAT? They are kept in USERS.TORN."));
    // (A machine that hides other users' processes adds that to the answer.)
    QVERIFY2(s.messages[1].startsWith(
                 "<<< Cut 10 bytes after the last whole record of USERS.DAT; they are kept in USERS.TORN"),
        qPrintable(s.messages[1]));
    // The list was renewed after the repair: of the two findings only the security level is left,
    // since cutting the tail does not touch the records.
    QCOMPARE(s.lines().size(), 1);
    QCOMPARE(QFileInfo(s.usersPath()).size(), 4 * 1781);
    QCOMPARE(test::fileBytes(s.board + QStringLiteral("/USERS.TORN")), QByteArray("torn bytes"));
}

void TestBoardCheckPage::declinedRepairChangesNothing()
{
    Session s(test::sampleUsers(3));
    // A left over USERS.$$$ is the only finding on this board, so every count below is 1.
    test::writeFile(s.board + QStringLiteral("/USERS.$$$"), "left over");
    // Takes the place of the handler in use so far and answers no to every question, while still
    // recording the text.
    MessageBoxGui::setHandler([&s](MessageBoxGui::Kind, const QString &, const QString &text) {
        s.messages << text;
        return false;
    });
    s.key(Qt::Key_F9);
    s.click("BoardCheckRun");
    QCOMPARE(s.lines().size(), 1);
    // No row is chosen first, unlike in pageListsAndRepairs; the one message below shows that the
    // button asked its question all the same.
    s.click("BoardCheckRepair");
    // Only the question was shown. A second message would mean that a repair had been reported in
    // spite of the no.
    QCOMPARE(s.messages.size(), 1);
    QVERIFY(QFile::exists(s.board + QStringLiteral("/USERS.$$$")));
    QCOMPARE(s.lines().size(), 1);
}

void TestBoardCheckPage::pageSaysWhyItCouldNotCheck()
{
    Session s(test::sampleUsers(3));
    s.key(Qt::Key_F9);
    s.click("BoardCheckRun");
    QCOMPARE(s.find<QLabel>("BoardCheckSummary")->text(), QStringLiteral("No problems found."));
    // The base goes away after a successful check, so the second run has to replace "No problems
    // found." instead of leaving the old summary standing.
    QFile::remove(s.usersPath());
    s.click("BoardCheckRun");
    QCOMPARE(s.find<QLabel>("BoardCheckSummary")->text(),
        QStringLiteral("Could not check the board: there is no USERS.DAT in ")
            + QString::fromStdString(s.window->state().board.bbsDir()));
    QVERIFY(s.lines().isEmpty());
    QVERIFY(!s.find<QPushButton>("BoardCheckRepair")->isEnabled());
    // The reason appears in the summary label alone, not in a message box as well.
    QVERIFY(s.messages.isEmpty());
}

void TestBoardCheckPage::checkWaitingForANodeIsNoDoor()
{
    Session s(test::sampleUsers(3));
    // The timers below can fire during the click only if the wait for the lock processes events,
    // which is what this delay is installed for.
    InstallGuiDelay();
    appendTo(s.usersPath(), "torn bytes");
    s.key(Qt::Key_F9);
    // A node holds USERS.DAT for a moment; while the check waits for it the
    // sysop presses F1 and F4, as the window system delivers keys.
    test::ChildLock node(s.usersPath(), 1200);
    QVERIFY(node.held());
    QString pageDuringWait;
    // The timers have to be set before the click, because mouseClick returns only when the check
    // is over. At 300 and 500 ms both keys fall inside the 1200 ms lock.
    QTimer::singleShot(300, qApp, [&]() { QTest::keyClick(s.window->windowHandle(), Qt::Key_F1); });
    QTimer::singleShot(500, qApp, [&]() {
        QTest::keyClick(s.window->windowHandle(), Qt::Key_F4);
        // Read inside the wait, right after F4 was sent. A page change that was undone before the
        // check ended would escape the comparisons made after the click.
        pageDuringWait = s.shownPage();
    });
    auto *run = s.find<QPushButton>("BoardCheckRun");
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(
        s.window->windowHandle(), Qt::LeftButton, {}, run->mapTo(s.window.get(), run->rect().center()));
    // Shows that the check really waited. The lock was taken before the clock started, so somewhat
    // less than 1200 ms was left of it, and 900 allows for that.
    QVERIFY(clock.elapsed() >= 900);
    QCOMPARE(pageDuringWait, QStringLiteral("Board check   F9"));
    QCOMPARE(s.shownPage(), QStringLiteral("Board check   F9"));
    QCOMPARE(s.find<QTabWidget>("TabbedNotebook1")->currentIndex(), 0);
    // The check read the base once the node let go; nothing was repaired meanwhile.
    QCOMPARE(s.lines().size(), 1);
    QVERIFY(s.messages.isEmpty());
    QVERIFY(!QFile::exists(s.board + QStringLiteral("/USERS.TORN")));
    // Once the check is over, the keys work again.
    QTest::keyClick(s.window->windowHandle(), Qt::Key_F1);
    QCOMPARE(s.shownPage(), QStringLiteral("Nodewatcher   F1"));
}

void TestBoardCheckPage::repairWaitingForANodeIsNoDoor()
{
    Session s(test::sampleUsers(3));
    InstallGuiDelay();
    appendTo(s.usersPath(), "torn bytes");
    s.key(Qt::Key_F9);
    // The check runs before the node takes the lock, so the finding is already listed and the only
    // wait to come is that of the repair.
    s.click("BoardCheckRun");
    QCOMPARE(s.lines().size(), 1);
    // The repair reads the tail while a node holds USERS.DAT, then watches it
    // for other programs: F1 and F4 arrive meanwhile.
    test::ChildLock node(s.usersPath(), 1200);
    QVERIFY(node.held());
    QString pageDuringWait;
    QTimer::singleShot(300, qApp, [&]() { QTest::keyClick(s.window->windowHandle(), Qt::Key_F1); });
    // At 1800 ms the 1200 ms lock is over, so F4 arrives in the second part of the repair, while
    // F1 at 300 ms arrives during the lock.
    QTimer::singleShot(1800, qApp, [&]() {
        QTest::keyClick(s.window->windowHandle(), Qt::Key_F4);
        pageDuringWait = s.shownPage();
    });
    auto *repair = s.find<QPushButton>("BoardCheckRepair");
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(
        s.window->windowHandle(), Qt::LeftButton, {}, repair->mapTo(s.window.get(), repair->rect().center()));
    // More than the lock alone can account for, so the repair was still busy after the node let
    // go. It also lies past 1800 ms, when the second timer has set pageDuringWait.
    QVERIFY(clock.elapsed() >= 2000);
    QCOMPARE(pageDuringWait, QStringLiteral("Board check   F9"));
    QCOMPARE(s.shownPage(), QStringLiteral("Board check   F9"));
    QCOMPARE(s.find<QTabWidget>("TabbedNotebook1")->currentIndex(), 0);
    // The question and the report, once each: the keys sent meanwhile neither started a second
    // repair nor brought up another message.
    QCOMPARE(s.messages.size(), 2);
    QVERIFY2(s.messages[1].startsWith(QStringLiteral("<<< Cut 10 bytes")), qPrintable(s.messages[1]));
    QCOMPARE(test::fileBytes(s.board + QStringLiteral("/USERS.TORN")), QByteArray("torn bytes"));
    // The torn tail was the only fault of this board, so the list is empty after the repair, where
    // pageListsAndRepairs keeps one line.
    QVERIFY(s.lines().isEmpty());
}

QTEST_MAIN(TestBoardCheckPage)
#include "tst_boardcheckpage.moc"
