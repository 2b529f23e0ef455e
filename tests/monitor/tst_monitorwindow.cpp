// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor pages inside the real main window, over a small board.

#include "BoardFixture.h"
#include "MonitorFixture.h"
#include "WindowFixture.h"

#include "app/TTabbedNotebookDlg.h"
#include "monitor/LastCalls.h"
#include "usereditor/UserEditorWidget.h"
#include "usereditor/UserListModel.h"
#include "usereditor/UserListPage.h"
#include "widgets/Cp437Gui.h"
#include "widgets/MessageBoxGui.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>

#include <memory>

using namespace korvale;
using namespace korvale::test;

namespace {

// The window started over a board with a few users, ten idle nodes and some
// calls. The timer is stopped after start-up so that each test drives the ticks.
struct WindowSession : RunningWindow
{
    MonitorBoard board;
    // Calls stand oldest first, as in the file; the window lists them newest first, so calls[1] is
    // its top row.
    std::vector<LastCallRecord> calls = { call(1, "Ann Berg"), call(2, "Bob Cole") };

    // All board files are written before start(), so the window finds a complete board when it
    // comes up. A test that needs other statistics from the first tick must pass them here.
    explicit WindowSession(const BbsStatsRecord &stats = BbsStatsRecord())
    {
        std::vector<UserRecord> users;
        for (const char *name : { "Ann Berg", "Bob Cole", "Cy Dunn", "Dee Eck", "Eve Fox" }) {
            users.push_back(makeUser(name));
        }
        writeBoard(board.dir, users, sampleConfig("Mara Quill"));
        board.writeNodes(idleNodes());
        board.writeCalls(calls);
        board.writeStats(stats);
        start(board.dir);
        window->timer().stop();
    }

    // Reads column 4 of the user list, which holds a mark such as "N:3" for a user on node 3 and
    // is empty for one who is offline. Rows follow the name list in the constructor, so Bob Cole
    // is row 1 and Eve Fox row 4.
    QString onlineMark(int row) const { return window->userEditor()->listPage()->model()->cellText(row, 4); }
    QString tabText(const char *notebook) const
    {
        auto *n = find<QTabWidget>(notebook);
        return n->tabText(n->currentIndex());
    }
    // Replaces one node record and writes the whole file again. The other nine are first read back
    // from disk, so nodes set earlier in the test keep their state. NODE.CFG must already hold ten
    // records of 346 bytes, and r must lie in 0 to 9.
    void setNode(int r, const NodeRecord &rec)
    {
        // This only provides a vector of ten records; the loop overwrites each one with the stored
        // bytes.
        std::vector<NodeRecord> nodes = idleNodes();
        const QByteArray all = board.readBytes(QStringLiteral("NODE.CFG"));
        for (int i = 0; i < 10; ++i) {
            std::memcpy(nodes[i].data(), all.constData() + i * 346, 346);
        }
        nodes[r] = rec;
        board.writeNodes(nodes);
    }
};

} // namespace

class TestMonitorWindow : public QObject
{
    Q_OBJECT

private slots:
    void startShowsTheBoard();
    void userLogsOnAndOff();
    void deleteOnNodeFourWritesTheClearedRecord();
    void pickUpUserOpensPageTwo();
    void warningBoxAtFirstTickAndAfterAChange();
    void pageNotShownFirstIsBuiltWhenNeeded_data();
    void pageNotShownFirstIsBuiltWhenNeeded();
};

void TestMonitorWindow::startShowsTheBoard()
{
    WindowSession s;
    auto *nodes = s.find<QListWidget>("ListBox1");
    QCOMPARE(nodes->count(), 10);
    // The ten characters of " 0 Waiting" and 70 blanks make a line of 80.
    QCOMPARE(nodes->item(0)->text(), QStringLiteral(" 0 Waiting") + QString(70, ' '));
    auto *callers = s.find<QListWidget>("ListBox2");
    QCOMPARE(callers->count(), 2);
    QCOMPARE(callers->item(0)->text(), fromCp437(LastCallerLine(s.calls[1])));
    QCOMPARE(
        s.find<QLabel>("TListBox3Label")->text(), QStringLiteral(" DSZ-Logfile Viewer") + QString(56, ' '));
    QVERIFY(!s.find("TOlmMemo")->isVisible());
    QVERIFY(s.find("TButtonOlm")->isVisible());
    QVERIFY(!s.find("InstallSwitch")->isVisible()); // only one sysop sees it
}

void TestMonitorWindow::userLogsOnAndOff()
{
    WindowSession s;
    s.window->runTimerTick();
    QCOMPARE(s.find<QLabel>("TSOnline")->text(), QStringLiteral("0"));
    auto *callers = s.find<QListWidget>("ListBox2");

    // Bob logs on at node 3 while a call has finished.
    s.calls.push_back(call(5, "Eve Fox"));
    // Calls and node are both changed before the tick, so a single tick has to pick up both.
    s.board.writeCalls(s.calls);
    // The node holds the name in capitals, yet the mark must appear on the row of "Bob Cole": the
    // match ignores case.
    s.setNode(3, busyNode("BOB COLE", 0));
    s.window->runTimerTick();
    QCOMPARE(s.onlineMark(1), QStringLiteral("N:3"));
    QCOMPARE(s.window->state().usersOnline, 1);
    QCOMPARE(s.find<QLabel>("TSOnline")->text(), QStringLiteral("1"));
    QCOMPARE(callers->count(), 3);
    QCOMPARE(callers->item(0)->text(), fromCp437(LastCallerLine(s.calls.back())));

    // Further ticks with the same users change nothing that depends on the count.
    s.calls.push_back(call(6, "Cy Dunn"));
    // The file now has four calls, but the online count stays at 1. The caller list is reloaded
    // when that count changes, so it must still show three rows.
    s.board.writeCalls(s.calls);
    s.window->runTimerTick();
    s.window->runTimerTick();
    QCOMPARE(callers->count(), 3);
    QCOMPARE(s.onlineMark(1), QStringLiteral("N:3"));

    // He logs off: the mark goes and the newest call comes on top.
    s.setNode(3, idleNodes()[3]);
    // The count falls from 1 to 0, which reloads the callers and brings in the call that was held
    // back above.
    s.window->runTimerTick();
    QCOMPARE(s.onlineMark(1), QString());
    QCOMPARE(s.window->state().usersOnline, 0);
    QCOMPARE(s.find<QLabel>("TSOnline")->text(), QStringLiteral("0"));
    QCOMPARE(callers->count(), 4);
    QCOMPARE(callers->item(0)->text(), fromCp437(LastCallerLine(s.calls.back())));
}

void TestMonitorWindow::deleteOnNodeFourWritesTheClearedRecord()
{
    WindowSession s;
    s.setNode(4, busyNode("Dee Eck", 2, "BIG.ZIP"));
    s.window->runTimerTick();
    QCOMPARE(s.onlineMark(3), QStringLiteral("N:4"));
    auto *nodes = s.find<QListWidget>("ListBox1");
    nodes->setFocus();
    // The key acts on the current row, and row 4 is node 4 because nodes count from 0.
    nodes->setCurrentRow(4);
    QTest::keyClick(nodes, Qt::Key_Delete);

    NodeRecord rec;
    // Records have no header before them, so node 4 starts at byte 4 * 346 = 1384.
    std::memcpy(rec.data(), s.board.readBytes(QStringLiteral("NODE.CFG")).constData() + 4 * 346, 346);
    // Fields not set here keep the values of a fresh NodeRecord. As the whole record is compared,
    // a leftover user name or "BIG.ZIP" would fail the test.
    NodeRecord expected;
    expected.set(NodeRecord::NodeBps, 255);
    expected.setAction(-1);
    expected.set(NodeRecord::NodeNumber, 4);
    QVERIFY(rec == expected);
    // The refresh that follows at once shows the node waiting and drops the mark.
    QCOMPARE(nodes->item(4)->text(), QStringLiteral(" 4 Waiting") + QString(70, ' '));
    QCOMPARE(s.onlineMark(3), QString());
    QCOMPARE(s.tabText("TabbedNotebook1"), QStringLiteral("Tools"));
}

void TestMonitorWindow::pickUpUserOpensPageTwo()
{
    WindowSession s;
    s.setNode(6, busyNode("eve fox", 0));
    s.window->runTimerTick();
    auto *nodes = s.find<QListWidget>("ListBox1");
    nodes->setFocus();
    nodes->setCurrentRow(6);
    QTest::keyClick(nodes, Qt::Key_Return);
    // User numbers count from 0, so the fifth user, Eve Fox, is 4.
    QCOMPARE(s.window->state().currentUserNumber, 4);
    QCOMPARE(s.tabText("TabbedNotebook1"), QStringLiteral("Usereditor"));
    QCOMPARE(s.tabText("TabbedNotebook2"), QStringLiteral("Page 2   F5"));
    // The editor shows the name as the user file spells it, not the node's "eve fox".
    QCOMPARE(s.find<QLineEdit>("TUName")->text(), QStringLiteral("Eve Fox"));

    // The last callers open the caller of a line the same way.
    s.window->jumpToPage(2);
    auto *callers = s.find<QListWidget>("ListBox2");
    // Row 1 is the older of the two calls, Ann Berg's, since the newest is on top.
    callers->setCurrentRow(1);
    QTest::keyClick(callers, Qt::Key_Return);
    QCOMPARE(s.window->state().currentUserNumber, 0);
    QCOMPARE(s.tabText("TabbedNotebook2"), QStringLiteral("Page 2   F5"));
    QCOMPARE(s.find<QLineEdit>("TUName")->text(), QStringLiteral("Ann Berg"));
}

void TestMonitorWindow::warningBoxAtFirstTickAndAfterAChange()
{
    BbsStatsRecord stats;
    stats.set(BbsStatsRecord::SecondSysopMessages, 2);
    // The count of 2 is on disk before the window starts, so the empty message list below proves
    // that start-up itself does not warn.
    WindowSession s(stats);
    QVERIFY(s.messages.isEmpty()); // start-up fills nothing that warns

    s.window->runTimerTick();
    QCOMPARE(s.messages, QStringList { QStringLiteral("<<< 2 Msg's for Mara Quill  >>>    \r\n") });
    // Neither another tick nor a direct refresh may repeat the box while the count is still 2.
    s.window->runTimerTick();
    s.window->refreshStatistics();
    QCOMPARE(s.messages.size(), 1);

    stats.set(BbsStatsRecord::SecondSysopMessages, 3);
    s.board.writeStats(stats);
    // Only the changed count, 2 to 3, brings a second box; no tick is needed for it.
    s.window->refreshStatistics();
    QCOMPARE(s.messages.size(), 2);
    QCOMPARE(s.messages.last(), QStringLiteral("<<< 3 Msg's for Mara Quill  >>>    \r\n"));
}

QTEST_MAIN(TestMonitorWindow)
void TestMonitorWindow::pageNotShownFirstIsBuiltWhenNeeded_data()
{
    QTest::addColumn<int>("key"); // with its modifiers; 0: a tick of the timer
    QTest::addColumn<QString>("page"); // the tab shown after, of the notebook it is in
    QTest::addRow("F2") << int(Qt::Key_F2) << QStringLiteral("Lastcaller   F2");
    QTest::addRow("F3") << int(Qt::Key_F3) << QStringLiteral("SystemInfo   F3");
    QTest::addRow("F4") << int(Qt::Key_F4) << QStringLiteral("Page 1   F4");
    QTest::addRow("F5") << int(Qt::Key_F5) << QStringLiteral("Page 2   F5");
    QTest::addRow("F8") << int(Qt::Key_F8) << QStringLiteral("Page 5   F8");
    QTest::addRow("F9") << int(Qt::Key_F9) << QStringLiteral("Board check   F9");
    QTest::addRow("tick") << 0 << QStringLiteral("Nodewatcher   F1");
    // The notebook's own key brings up a placeholder: its page follows at once.
    QTest::addRow("Ctrl+Tab") << (Qt::ControlModifier | Qt::Key_Tab).toCombined()
                              << QStringLiteral("Lastcaller   F2");
}

void TestMonitorWindow::pageNotShownFirstIsBuiltWhenNeeded()
{
    // Start-up runs in a window that is never painted, so that the pages not
    // shown first are still to be built; what needs one builds it, with what
    // start-up had for it: the list's online mark of the first node pass, the
    // last callers, the statistics.
    QFETCH(int, key);
    QFETCH(QString, page);
    MonitorBoard board;
    std::vector<UserRecord> users;
    for (const char *name : { "Ann Berg", "Bob Cole", "Cy Dunn" }) {
        users.push_back(makeUser(name));
    }
    writeBoard(board.dir, users, sampleConfig("Mara Quill"));
    std::vector<NodeRecord> nodes = idleNodes();
    nodes[3] = busyNode("BOB COLE", 0);
    board.writeNodes(nodes);
    board.writeCalls({ call(1, "Ann Berg"), call(2, "Cy Dunn") });
    board.writeStats(BbsStatsRecord());
    BoardEnvironment environment(board.dir);
    QStringList messages;
    MessageBoxGui::setHandler([&messages](MessageBoxGui::Kind, const QString &, const QString &text) {
        messages << text;
        return true;
    });
    const auto reset = qScopeGuard([]() { MessageBoxGui::resetHandler(); });

    TTabbedNotebookDlg window;
    window.Start();
    window.timer().stop();
    QVERIFY(window.firstPageShown());
    QVERIFY(!window.started());
    QVERIFY(!window.findChild<QListWidget *>(QStringLiteral("ListBox2")));
    auto *nodeList = window.findChild<QListWidget *>(QStringLiteral("ListBox1"));
    QCOMPARE(nodeList->count(), 10);

    if (key == 0) {
        window.runTimerTick();
    } else {
        QTest::keyClick(nodeList, static_cast<Qt::Key>(key & ~Qt::KeyboardModifierMask),
            Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
    }
    QTRY_VERIFY(window.started());
    auto *outer = window.findChild<QTabWidget *>(QStringLiteral("TabbedNotebook1"));
    auto *shown = qobject_cast<QTabWidget *>(outer->currentWidget());
    QVERIFY(shown);
    QCOMPARE(shown->tabText(shown->currentIndex()), page);
    QCOMPARE(window.userEditor()->listPage()->model()->cellText(1, 4), QStringLiteral("N:3"));
    QCOMPARE(window.findChild<QListWidget *>(QStringLiteral("ListBox2"))->count(), 2);
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("TSOnline"))->text(), QStringLiteral("1"));
    QVERIFY(window.findChild<QWidget *>(QStringLiteral("PopupMenu1")));
    QCOMPARE(messages, QStringList());
}

#include "tst_monitorwindow.moc"
