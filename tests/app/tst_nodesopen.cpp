// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardFixture.h"
#include "ChildOpen.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include "app/TTabbedNotebookDlg.h"
#include "bbsfiles/FlaggedFileRecord.h"
#include "bbsfiles/UserRecord.h"
#include "dos/FileUseCheck.h"
#include "dos/OpenFiles.h"
#include "usereditor/NodeUseText.h"
#include "usereditor/TTUserSortDlg.h"
#include "usereditor/UserBaseReplace.h"
#include "usereditor/UserEditorWidget.h"
#include "usereditor/UserListPage.h"
#include "widgets/DelayGui.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace korvale;

namespace {

// Checks what the user editor window does when another process has USERS.DAT or a FLAGS file open:
// rewriting actions must refuse, name the process and leave the files as they were. A Session
// supplies the window over a small board, a test::ChildOpen plays the node, and the tests click
// real buttons and compare the collected messages and file bytes. What varies is the moment the
// node opens the file: before the click, now and then, while the sort dialog waits, or from the
// maintenance step hook in the middle of a rewrite.
constexpr qint64 Record = UserRecord::Size;

// The names stand in reverse alphabetical order and record 1, Bert, is flagged deleted, so the
// base starts out neither in name order nor free of deleted users. Tests rely on Bert being record
// 1.
std::vector<UserRecord> someUsers()
{
    std::vector<UserRecord> users { test::makeUser("Carl"), test::makeUser("Bert"), test::makeUser("Anna") };
    users[1].set(UserRecord::Deleted, 1);
    return users;
}

struct Session : test::BoardWindow
{
    Session()
        : BoardWindow(someUsers())
    {
    }
    // The hook is set through a free function and its lambdas hold references to a test's locals.
    // Clearing it here also covers a test that a failed QCOMPARE leaves early, and it happens
    // before the base class is torn down.
    ~Session() { SetMaintenanceStepHook({}); }

    QByteArray usersFile() const { return test::fileBytes(usersPath()); }
    QString flags(int n) const { return board + QStringLiteral("/FLAGS/%1.DAT").arg(n); }
    // Tests ask this dialog for isVisible() without having opened it, so it must exist as a named
    // child of the window even while hidden.
    TTUserSortDlg *sortDialog() const { return window->findChild<TTUserSortDlg *>("TUserSortDlg"); }
    QString label(const char *name) const { return find<QLabel>(name)->text(); }
    // Clicks "Sort" once the dialog shows, first running before().
    void sortWhenShown(const std::function<void()> &before = {})
    {
        // A zero timer runs at the next turn of an event loop, which is the dialog's own once the
        // sort button has opened it. So call this before that click, with nothing in between that
        // processes events. The function is captured by copy because the default argument is gone
        // by then; what it refers to must still be alive.
        QTimer::singleShot(0, [this, before]() {
            if (before) {
                before();
            }
            QTest::mouseClick(sortDialog()->findChild<QPushButton *>("OKBtn"), Qt::LeftButton);
        });
    }
};

// The refusal text in full: inUse(412, "USERS.DAT", "crunch") gives "dosbox (pid 412) has
// USERS.DAT open: end the nodes first, then crunch".
QString inUse(pid_t pid, const QString &file, const QString &then)
{
    return QStringLiteral("dosbox (pid %1) has %2 open: end the nodes first, then %3")
        .arg(pid)
        .arg(file, then);
}

} // namespace

// There are no init or cleanup slots: each test builds its own Session, so no board or window
// carries over to the next one.
class TestNodesOpen : public QObject
{
    Q_OBJECT
private slots:
    void crunchAndSortRefuseWhileANodeHasTheBaseOpen_data();
    void crunchAndSortRefuseWhileANodeHasTheBaseOpen();
    void watchCatchesANodeThatOpensNowAndThen();
    void sortLooksAgainAtItsStart();
    void flaggedFileRewritesRefuse_data();
    void flaggedFileRewritesRefuse();
    void crunchStopsWhenANodeStartsDuringIt();
    void nodeThatOpensTheOldBaseDuringTheReplace_data();
    void nodeThatOpensTheOldBaseDuringTheReplace();
    void undoneSaveIsTold();
    void systemInformationShowsWhoHasTheBoardOpen();
    void processesThatCannotBeSeenAreToldOnce();
};

void TestNodesOpen::crunchAndSortRefuseWhileANodeHasTheBaseOpen_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("then");
    QTest::newRow("crunch") << "TUButtonCrunchUserbase"
                            << "crunch";
    QTest::newRow("sort") << "TUButtonSortUser"
                          << "sort";
}

void TestNodesOpen::crunchAndSortRefuseWhileANodeHasTheBaseOpen()
{
    QFETCH(QString, button);
    QFETCH(QString, then);
    Session s;
    const QByteArray before = s.usersFile();
    // NODE.CFG says nobody is online; the node has the base open without a lock.
    test::ChildOpen node(s.usersPath());
    QVERIFY(node.opened());
    s.window->jumpToPage(4);
    s.click(button.toLatin1().constData());
    QCOMPARE(s.messages, QStringList { inUse(node.pid(), "USERS.DAT", then) });
    QCOMPARE(s.delays, 0); // seen at the first look
    QVERIFY(!s.sortDialog()->isVisible());
    QCOMPARE(s.usersFile(), before);
    QVERIFY(!QFile::exists(s.board + "/USERS.BAK"));
    QVERIFY(!QFile::exists(s.board + "/USERS.$$$"));
    // With the node stopped the crunch goes ahead.
    node.stop();
    // The list keeps growing, so the refusal is removed before the next message is counted.
    s.messages.clear();
    // The sort row uses the crunch here too, since the sort button would open its dialog and wait
    // for an answer.
    s.click("TUButtonCrunchUserbase");
    QCOMPARE(s.messages.size(), 1);
    QVERIFY(s.messages[0].startsWith("<<< Userbase Crunched! OK >>>"));
}

void TestNodesOpen::watchCatchesANodeThatOpensNowAndThen()
{
    Session s;
    const QByteArray before = s.usersFile();
    test::ChildOpen::Plan plan;
    plan.path = s.usersPath();
    // The file is open for about 5 ms in every 600, so a single look will nearly always miss the
    // node.
    plan.openMs = 5;
    plan.periodMs = 600;
    test::ChildOpen node(plan);
    QVERIFY(node.opened());
    InstallGuiDelay(); // the window's real waits
    s.window->jumpToPage(4);
    // The click comes while the node has the file closed, so only the watch
    // can see it.
    const std::string usersPath = s.usersPath().toStdString();
    QTRY_VERIFY_WITH_TIMEOUT(FindFileHolders(usersPath).processes.empty(), 2000);
    // A click during the watch starts nothing. The timer is bound to this
    // test's own object, so it cannot fire into the next test.
    bool clicked = false;
    QObject during;
    QTimer::singleShot(100, &during, [&]() {
        clicked = true;
        s.click("TUButtonSortUser");
    });
    // This call returns only after the watch has ended; the timer's click at 100 ms arrives inside
    // it.
    s.click("TUButtonCrunchUserbase");
    QVERIFY(clicked);
    // One message for two clicks: the sort click added none of its own.
    QCOMPARE(s.messages.size(), 1);
    QVERIFY2(s.messages[0].endsWith(": end the nodes first, then crunch"), qPrintable(s.messages[0]));
    QVERIFY(!s.sortDialog()->isVisible());
    QCOMPARE(s.usersFile(), before);
}

void TestNodesOpen::sortLooksAgainAtItsStart()
{
    Session s;
    const QByteArray before = s.usersFile();
    // The node starts while the dialog is open.
    std::unique_ptr<test::ChildOpen> node;
    // The look made by the sort button finds nobody and lets the dialog open. The node then starts
    // before "Sort" is clicked, so only a second look can refuse.
    s.sortWhenShown([&]() { node = std::make_unique<test::ChildOpen>(s.usersPath()); });
    s.window->jumpToPage(4);
    s.click("TUButtonSortUser");
    QVERIFY(node && node->opened());
    QCOMPARE(s.messages, QStringList { inUse(node->pid(), "USERS.DAT", "sort") });
    QVERIFY(!s.sortDialog()->isVisible());
    QVERIFY(!s.sortDialog()->sorted());
    QCOMPARE(s.usersFile(), before);
}

void TestNodesOpen::flaggedFileRewritesRefuse_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("then");
    QTest::newRow("delete the entry") << "TUButtonDelSelectedFile"
                                      << "delete the entry";
    QTest::newRow("delete all") << "TUButtonDelFlagBase"
                                << "delete the flagged files";
}

void TestNodesOpen::flaggedFileRewritesRefuse()
{
    QFETCH(QString, button);
    QFETCH(QString, then);
    Session s;
    QDir(s.board).mkpath("FLAGS");
    FlaggedFileRecord entry;
    entry.set(FlaggedFileRecord::FlaggedName, std::string("A.ZIP"));
    const QByteArray bytes(reinterpret_cast<const char *>(entry.data()), FlaggedFileRecord::Size);
    // Two equal entries, so that deleting one and deleting all would both change the bytes
    // compared at the end.
    test::writeFile(s.flags(1), bytes + bytes);
    s.window->jumpToPage(8);
    // The page has to show the entry before the node starts; otherwise there might be nothing for
    // the buttons to delete.
    QCOMPARE(s.find<QTableWidget>("TUUsersFlags")->item(1, 1)->text().trimmed(), QStringLiteral("A.ZIP"));
    test::ChildOpen node(s.flags(1));
    QVERIFY(node.opened());
    s.click(button.toLatin1().constData());
    QCOMPARE(s.messages, QStringList { inUse(node.pid(), "FLAGS\\1.DAT", then) });
    QCOMPARE(test::fileBytes(s.flags(1)), bytes + bytes);
}

void TestNodesOpen::crunchStopsWhenANodeStartsDuringIt()
{
    Session s;
    const QByteArray before = s.usersFile();
    std::unique_ptr<test::ChildOpen> node;
    // While the new base is written.
    SetMaintenanceStepHook([&]() {
        // The hook can run at several steps. Without this test a later step would replace the
        // child, and with it the pid the message is compared to.
        if (!node) {
            node = std::make_unique<test::ChildOpen>(s.usersPath());
        }
    });
    s.window->jumpToPage(4);
    s.window->userEditor()->listPage()->selectRow(1);
    s.click("TUButtonCrunchUserbase");
    QVERIFY(node && node->opened());
    QCOMPARE(s.messages, QStringList { inUse(node->pid(), "USERS.DAT", "crunch") });
    QCOMPARE(s.usersFile(), before);
    QVERIFY(!QFile::exists(s.board + "/USERS.$$$"));
    QVERIFY(!QFile::exists(s.board + "/USERS.BAK"));
    // A crunch that is given up must also leave the list's selection on the row chosen above.
    QCOMPARE(s.window->userEditor()->listPage()->selectedRow(), 1);
}

void TestNodesOpen::nodeThatOpensTheOldBaseDuringTheReplace_data()
{
    QTest::addColumn<bool>("sort");
    QTest::addColumn<QString>("afterwards");
    QTest::newRow("crunch") << false
                            << "its writes go into the old base, kept as USERS.BAK (untouched until the next "
                               "crunch or sort), not into the new one. End that node now.";
    QTest::newRow("sort") << true
                          << "its writes go into the old base, which is no longer on disk, not into the "
                             "new one. End that node now.";
}

void TestNodesOpen::nodeThatOpensTheOldBaseDuringTheReplace()
{
    QFETCH(bool, sort);
    QFETCH(QString, afterwards);
    Session s;
    // The node opens USERS.DAT in the moment between the last look and the
    // replace: the step right before the new base takes the name.
    std::unique_ptr<test::ChildOpen> node;
    int steps = 0;
    SetMaintenanceStepHook([&]() {
        // The count ties this test to the steps of the two rewrites: for a sort, step 1 passes and
        // the node starts at step 2; for a crunch it starts at step 3. If a rewrite gains or loses
        // a step before its replace, adjust the number.
        if (++steps == (sort ? 2 : 3)) {
            node = std::make_unique<test::ChildOpen>(s.usersPath());
        }
    });
    if (sort) {
        s.sortWhenShown();
    }
    s.window->jumpToPage(4);
    s.click(sort ? "TUButtonSortUser" : "TUButtonCrunchUserbase");
    QVERIFY(node && node->opened());
    const QString warning
        = QStringLiteral("dosbox (pid %1) still has the old USERS.DAT open: ").arg(node->pid()) + afterwards;
    QCOMPARE(s.messages.last(), warning);
    QCOMPARE(s.messages.size(), sort ? 1 : 2); // the crunch's report comes first
}

void TestNodesOpen::undoneSaveIsTold()
{
    Session s;
    // A node keeps USERS.DAT open with its copy of Bert and writes it back
    // at each update, as DOSBox writes its buffer back.
    test::ChildOpen::Plan plan;
    plan.path = s.usersPath();
    // One record's length into the file is where record 1 begins, so the child holds and rewrites
    // Bert alone.
    plan.offset = Record;
    plan.length = int(Record);
    plan.writeMs = 200;
    test::ChildOpen node(plan);
    QVERIFY(node.opened());
    s.window->openUser(1);
    s.window->jumpToPage(5);
    s.retype("TULocation", QStringLiteral("Moved Away"));
    s.click("ButtonUserSave");
    QVERIFY(s.messages.isEmpty());
    // Waits until the node has really overwritten the save; before that there is nothing for the
    // window to notice.
    QTRY_VERIFY(test::readUser(s.board, 1).get(UserRecord::Location) != "Moved Away");
    QTest::qWait(1100); // a tick later
    s.window->runTimerTick();
    s.window->runTimerTick();
    const QString told
        = QStringLiteral("A node wrote an older copy of Bert over your save (LOCATION): that node "
                         "keeps the user base open; edit this user when they are not online.");
    QTRY_VERIFY(s.messages.contains(told));
    // The node goes on writing and the timer ran twice, yet the sysop is told once.
    QCOMPARE(s.messages.count(told), 1);
    // The form still shows what the sysop typed.
    QCOMPARE(s.text("TULocation"), QStringLiteral("Moved Away"));
}

void TestNodesOpen::systemInformationShowsWhoHasTheBoardOpen()
{
    Session s;
    QDir(s.board).mkpath("FLAGS");
    test::writeFile(s.flags(2), "x");
    test::ChildOpen users(s.usersPath());
    test::ChildOpen::Plan plan;
    plan.path = s.flags(2);
    // A second program name: both processes count towards the board's total, but only the holder
    // of USERS.DAT is named in TSUsersOpen.
    plan.program = "dosemu";
    test::ChildOpen flags(plan);
    QVERIFY(users.opened() && flags.opened());
    s.window->jumpToPage(3);
    QTRY_VERIFY(s.label("TSBoardOpen").startsWith(QStringLiteral("2")));
    QCOMPARE(s.label("TSUsersOpen"), QStringLiteral("dosbox (pid %1)").arg(users.pid()));
    users.stop();
    flags.stop();
    // Looked at again while the page is shown.
    QTRY_VERIFY_WITH_TIMEOUT(s.label("TSBoardOpen").startsWith(QStringLiteral("0")), 8000);
    QVERIFY(s.label("TSUsersOpen").startsWith(QStringLiteral("none")));
}

void TestNodesOpen::processesThatCannotBeSeenAreToldOnce()
{
    Session s;
    FileUseCheck probe(s.usersPath().toStdString());
    // The notice exists only for processes that cannot be inspected, so where one look sees them
    // all there is nothing to test.
    if (probe.watch(0).seesAll()) {
        QSKIP("every process can be looked at here (run as root)");
    }
    // The flag is set by a free function and not kept in the Session, so it is reset here in case
    // the notice was already given in this run.
    SetProcessesHiddenNoticeGiven(false);
    s.window->jumpToPage(4);
    s.click("TUButtonCrunchUserbase");
    s.click("TUButtonCrunchUserbase");
    // The count of processes changes from look to look; the notice is given once.
    const QString notice = QString::fromStdString(ProcessesHiddenText(probe.use()));
    // Drops the part in front of ": a node", where the changing count stands, so a notice with
    // another count still matches. The crunch's own reports do not end this way and are not
    // counted.
    const QString tail = notice.mid(notice.indexOf(QStringLiteral(": a node")));
    int told = 0;
    for (const QString &message : s.messages) {
        told += message.endsWith(tail) ? 1 : 0;
    }
    QCOMPARE(told, 1);
}

QTEST_MAIN(TestNodesOpen)
#include "tst_nodesopen.moc"
