// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor pages on a small board, driven through their controls, with a
// stand-in for the main window.

#include "FakeFrame.h"
#include "MonitorFixture.h"

#include "dos/DosError.h"
#include "dos/FileHelpers.h"
#include "monitor/LastCalls.h"
#include "monitor/NodeLines.h"
#include "monitor/OnlineMessage.h"
#include "widgets/Cp437Gui.h"
#include "widgets/MessageBoxGui.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace korvale;
using namespace korvale::test;

namespace {

// One board with the three monitor pages on it, in their start-up state.
struct Monitor
{
    // The order of these members matters. The frame refers to the state and the pages refer to
    // both, so they are declared later and are destroyed first. The board outlives them all, as
    // the pages read its files.
    MonitorBoard board;
    BbsState state;
    FakeFrame frame { state };
    std::unique_ptr<NodeWatcherPage> watcher;
    std::unique_ptr<LastCallerPage> callers;
    std::unique_ptr<SystemInfoPage> info;
    QStringList boxes;

    // User base and node file are written before the pages are made, so the first refresh finds
    // ten idle nodes. The default users have the numbers 0 to 3 in the order given, and the tests
    // rely on that for marks and user numbers.
    explicit Monitor(const std::vector<std::string> &users = { "Zed", "Ann", "Bob", "Cy" })
    {
        state.board = board.files(); // the index the fixture builds
        state.setSysopName("Sysop");
        state.config.set(BbsConfig::BbsName, "Test Board");
        board.writeUsers(users);
        state.userCount = static_cast<std::int32_t>(users.size());
        board.writeNodes(idleNodes());
        watcher = std::make_unique<NodeWatcherPage>(state, frame);
        // The page complete, as the window makes it after its first paint.
        watcher->buildMessageEditor();
        callers = std::make_unique<LastCallerPage>(state, frame);
        info = std::make_unique<SystemInfoPage>(state, frame);
        frame.watcher = watcher.get();
        frame.callers = callers.get();
        frame.info = info.get();
        // Message boxes are collected instead of shown, since a real one would wait for a click
        // and stop the test. The handler is shared by the whole program: with two Monitors alive,
        // the texts go to the one built last.
        MessageBoxGui::setHandler([this](MessageBoxGui::Kind, const QString &, const QString &text) {
            boxes.append(text);
            return true;
        });
    }
    // The handler holds a pointer to this object. It is taken back before the members go, or a
    // later box would write into a destroyed list.
    ~Monitor() { MessageBoxGui::resetHandler(); }

    // Finds a control by its object name and type anywhere below the page. A missing one ends the
    // program through qFatal, so callers can use the result without a null check.
    template <typename T = QWidget> T *control(QWidget *page, const char *name) const
    {
        T *w = page->findChild<T *>(QString::fromLatin1(name));
        if (!w) {
            qFatal("no control %s", name);
        }
        return w;
    }
    QListWidget *nodeList() const { return control<QListWidget>(watcher.get(), "ListBox1"); }
    QString nodeLine(int r) const { return nodeList()->item(r)->text(); }

    // Changes one node the way another program would, through the file. All ten records of 346
    // bytes are read, one is replaced and everything is written back, so the other nodes keep
    // their bytes. NODE.CFG must be complete and r between 0 and 9.
    void setNode(int r, const NodeRecord &rec)
    {
        std::vector<NodeRecord> nodes(10);
        const QByteArray all = board.readBytes(QStringLiteral("NODE.CFG"));
        for (int i = 0; i < 10; ++i) {
            std::memcpy(nodes[i].data(), all.constData() + i * 346, 346);
        }
        nodes[r] = rec;
        board.writeNodes(nodes);
    }
    NodeRecord nodeRecord(int r) const
    {
        NodeRecord rec;
        // The temporary byte array lives until the end of this statement, so the pointer into it
        // is valid for the copy. The file must hold at least r + 1 records.
        std::memcpy(rec.data(), board.readBytes(QStringLiteral("NODE.CFG")).constData() + r * 346, 346);
        return rec;
    }
};

// Types text the way a keyboard does, one key event per character (also for
// characters without a key of their own).
void typeText(QWidget *widget, const QString &text)
{
    for (QChar ch : text) {
        // Key code 0 leaves the text of the event as the only information, so the editor has to
        // judge the character itself. sendEvent() returns after the widget has handled the event,
        // and no waiting is needed.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

// A double click on a list line, as the mouse gives it: a click, then the
// second press that the view reports as a double click.
void doubleClickLine(QListWidget *list, int row)
{
    // The rectangle is in coordinates of the viewport, so the events go there and not to the list
    // widget around it. The row must exist and be in view.
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Gives the idle record for node r, 0 to 9, to put back when a user logs off. It is the same
// record that the board started with.
NodeRecord waiting(int r)
{
    return idleNodes()[static_cast<std::size_t>(r)];
}

} // namespace

// Every test builds its own Monitor, changes the board's files, triggers a refresh, a timer tick
// or a key, and then looks at three places: the controls, the shared BbsState and the counters in
// FakeFrame. The pages reach each other only through that frame, so its counters show which of
// them was told about a change.
class TestMonitorPages : public QObject
{
    Q_OBJECT

private slots:
    void firstRefreshWritesEveryLine();
    void userLogsOnAndOff();
    void linesChangeOnlyWithTheAction();
    void shortNodeFileKeepsTheRest();
    void clearingNodeFour_data();
    void clearingNodeFour();
    void keysAndHandlers();
    void pickUpUser();

    void onlineMessageEditor();
    void twoSendsBeforePickup();
    void sendToAll();

    void transferLogFollowsTheSelection();

    void lastCallersLoadAndUpdate();
    void pickUpCaller();

    void systemInfoLabels();
    void warningBoxAtFirstTickAndOnChange();
};

// The first refresh has to fill all ten lines although every node is idle. The online count was 0
// and stays 0, so neither the statistics nor the caller list is asked to update.
void TestMonitorPages::firstRefreshWritesEveryLine()
{
    Monitor m;
    m.watcher->refreshNodes();
    QCOMPARE(m.nodeList()->count(), 10);
    for (int r = 0; r < 10; ++r) {
        QCOMPARE(m.nodeLine(r), QStringLiteral(" %1 Waiting").arg(r) + QString(70, QLatin1Char(' ')));
    }
    QCOMPARE(m.state.usersOnline, 0);
    QCOMPARE(m.frame.setStatiCalls, 0);
    QCOMPARE(m.frame.lastCallerCalls, 0);
    QCOMPARE(m.control<QLabel>(m.watcher.get(), "Label2")->text(),
        QStringLiteral(" # Username          Location/Group   Bps  Conf Action                    "));
}

// Follows users through several refreshes. The user number finds the mark and the node goes into
// its text: bob is user 2 on node 3, so mark 2 reads N:3. The two dependent updates run once for
// each refresh that changes the online count.
void TestMonitorPages::userLogsOnAndOff()
{
    Monitor m;
    m.watcher->refreshNodes();
    m.board.writeCalls({ call(1, "Ann") });
    m.callers->refreshCallers(); // the list is loaded

    m.setNode(3, busyNode("bob", 0, "", 28800, 12));
    m.watcher->refreshNodes();
    QCOMPARE(m.frame.marks.value(2), QStringLiteral("N:3"));
    QCOMPARE(m.state.usersOnline, 1);
    QCOMPARE(m.watcher->shownUsersOnline(), 1);
    // The name is kept as the node record spells it, although the user base has "Bob"; only the
    // search ignores case.
    QCOMPARE(m.state.nodeUsers[3], std::string("bob"));
    QCOMPARE(m.frame.setStatiCalls, 1);
    QCOMPARE(m.frame.lastCallerCalls, 1);
    QVERIFY(
        m.nodeLine(3).startsWith(QStringLiteral(" 3 bob               Springfield      28800  12 Browsing")));

    // The same users at the next refresh: the dependent pages stay as they are.
    const int writes = m.frame.markWrites;
    // A refresh without changes may write one mark at most. Rewriting them all each time would
    // pass the text checks and is caught only here.
    m.watcher->refreshNodes();
    QCOMPARE(m.frame.setStatiCalls, 1);
    QCOMPARE(m.frame.lastCallerCalls, 1);
    QCOMPARE(m.frame.marks.value(2), QStringLiteral("N:3"));
    QVERIFY(m.frame.markWrites - writes <= 1);

    // A second user, then both log off: the marks go, whatever the rows.
    m.setNode(7, busyNode("Zed", 5));
    m.watcher->refreshNodes();
    QCOMPARE(m.frame.marks.value(0), QStringLiteral("N:7"));
    QCOMPARE(m.state.usersOnline, 2);
    QCOMPARE(m.frame.setStatiCalls, 2);
    m.setNode(3, waiting(3));
    m.setNode(7, waiting(7));
    // Both users leave between two refreshes. The count falls from 2 to 0 in one step, so the
    // counters below rise by one and not by two.
    m.watcher->refreshNodes();
    QCOMPARE(m.state.usersOnline, 0);
    QCOMPARE(m.frame.marks.value(2), QString());
    QCOMPARE(m.frame.marks.value(0), QString());
    QCOMPARE(m.frame.setStatiCalls, 3);
    QCOMPARE(m.frame.lastCallerCalls, 3);
    QVERIFY(m.state.nodeUsers[3].empty());

    // A user who is not in the user base is no one online.
    m.setNode(5, busyNode("Stranger", 0));
    m.watcher->refreshNodes();
    // The name is remembered for node 5, but with no user number there is nobody to mark or count.
    // The online count stays at 0 and the update counter at 3.
    QCOMPARE(m.state.usersOnline, 0);
    QCOMPARE(m.state.nodeUsers[5], std::string("Stranger"));
    QCOMPARE(m.frame.setStatiCalls, 3);
}

// A node line is rewritten when the action code or its detail differs from the last refresh.
// Speed, location and name alone do not cause it, which keeps the list from being redrawn for
// nothing.
void TestMonitorPages::linesChangeOnlyWithTheAction()
{
    Monitor m;
    m.setNode(5, busyNode("Ann", 0));
    m.watcher->refreshNodes();
    const QString browsing = m.nodeLine(5);
    m.nodeList()->setCurrentRow(5);

    // Another location or speed alone leaves the line.
    NodeRecord moved = busyNode("Ann", 0, "", 2400);
    moved.set(NodeRecord::NodeLocation, "Elsewhere");
    m.setNode(5, moved);
    m.watcher->refreshNodes();
    QCOMPARE(m.nodeLine(5), browsing);

    // A new detail rewrites it, and the selection stays.
    m.setNode(5, busyNode("Ann", 7, "Playing chess", 2400));
    m.watcher->refreshNodes();
    QVERIFY(m.nodeLine(5).contains(QStringLiteral("Playing chess")));
    // The new record replaces the old one completely and has the fixture's usual location again,
    // so the rewritten line shows that and nothing of the earlier "Elsewhere".
    QVERIFY(m.nodeLine(5).contains(QStringLiteral("Elsewhere")) == false);
    QCOMPARE(m.nodeList()->currentRow(), 5);

    // The user logs off and the record keeps code and detail: the old line stays.
    NodeRecord gone = busyNode("", 7, "Playing chess");
    m.setNode(5, gone);
    m.watcher->refreshNodes();
    QVERIFY(m.nodeLine(5).contains(QStringLiteral("Playing chess")));
    // The displayed line and the state part ways here: the text is still the old one, but node 5
    // has no user any more.
    QCOMPARE(m.state.nodeUsers[5], std::string());
}

// Reads a node file with 4 records instead of 10. Nodes 0 to 3 are taken from it; for the others
// the user name is cleared while the displayed line stays.
void TestMonitorPages::shortNodeFileKeepsTheRest()
{
    Monitor m;
    m.setNode(8, busyNode("Cy", 0));
    m.watcher->refreshNodes();
    QCOMPARE(m.state.usersOnline, 1);
    const QString line8 = m.nodeLine(8);

    std::vector<NodeRecord> nodes = idleNodes();
    nodes[1] = busyNode("Ann", 3);
    nodes.resize(4);
    m.board.writeNodes(nodes);
    m.watcher->refreshNodes();
    QVERIFY(m.nodeLine(1).contains(QStringLiteral("Chatting")));
    QCOMPARE(m.nodeLine(8), line8);
    QVERIFY(m.state.nodeUsers[8].empty());
    // The count is again 1, but of a different person: Ann on node 1 has come and Cy on node 8 has
    // gone. The marks below show the swap, N:1 at user 1 and nothing at user 3.
    QCOMPARE(m.state.usersOnline, 1);
    QCOMPARE(m.watcher->shownUsersOnline(), 1); // not compared on a short file
    QCOMPARE(m.frame.marks.value(1), QStringLiteral("N:1"));
    QCOMPARE(m.frame.marks.value(3), QString());

    // Missing NODE.CFG: nothing changes.
    QVERIFY(EraseFile(m.board.path + "NODE.CFG"));
    m.watcher->refreshNodes();
    // Without the file the last known users stay in the state. An unreadable file must not look
    // like everybody logging off.
    QCOMPARE(m.state.nodeUsers[1], std::string("Ann"));
    QCOMPARE(m.state.usersOnline, 1);
}

// The two keys differ in the name they leave behind. Delete stores an empty one, which gives the
// 80-character waiting line. Insert stores a dash for user and location, which gives a
// 77-character line with the action text.
void TestMonitorPages::clearingNodeFour_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QString>("line");
    QTest::newRow("Delete") << int(Qt::Key_Delete) << QByteArray()
                            << QStringLiteral(" 4 Waiting") + QString(70, ' ');
    QTest::newRow("Insert") << int(Qt::Key_Insert) << QByteArray("-")
                            << QStringLiteral(" 4 -") + QString(17, ' ') + QStringLiteral("-")
            + QString(15, ' ') + QStringLiteral(" -         Waiting for call") + QString(13, ' ');
}

// The key press does its work through the file: it writes an idle record for node 4 and then runs
// one timer tick, whose refresh brings the line and the online count up to date. The selection
// must survive this.
void TestMonitorPages::clearingNodeFour()
{
    QFETCH(int, key);
    QFETCH(QByteArray, user);
    QFETCH(QString, line);
    Monitor m;
    m.info->setWarningsArmed(true);
    m.board.writeCalls({ call(1, "Ann") });
    m.callers->refreshCallers(); // the list is loaded
    m.setNode(4, busyNode("Ann", 2, "FILE.ZIP"));
    m.watcher->refreshNodes();
    QCOMPARE(m.state.usersOnline, 1);

    QListWidget *list = m.nodeList();
    list->setCurrentRow(4);
    QTest::keyClick(list, Qt::Key(key));
    const NodeRecord rec = m.nodeRecord(4);
    QCOMPARE(QByteArray::fromStdString(rec.get(NodeRecord::NodeUserName)), user);
    // Speed 255 and action -1 are the values of a node without a connection, shown as a dash and
    // "Waiting for call". The node number has to stay 4, so the record cannot simply be zeroed.
    QCOMPARE(rec.get(NodeRecord::NodeBps), std::uint16_t(255));
    QCOMPARE(rec.action(), -1);
    QCOMPARE(rec.get(NodeRecord::NodeNumber), std::uint8_t(4));
    QCOMPARE(m.frame.timerTicks, 1);
    QCOMPARE(m.nodeLine(4), line);
    QCOMPARE(m.state.usersOnline, 0);
    QCOMPARE(list->currentRow(), 4);
    // The list used the key itself, so the window's handler must not see it a second time.
    QVERIFY(m.frame.keys.isEmpty());

    // With no NODE.CFG to write, the refresh still follows and nothing breaks.
    QVERIFY(EraseFile(m.board.path + "NODE.CFG"));
    QTest::keyClick(list, Qt::Key(key));
    QCOMPARE(m.frame.timerTicks, 2);
    // Clearing changes an existing file only. A file created here would hold a single record or
    // nine empty ones and would pass for a node list.
    QVERIFY(!FileExists(m.board.path + "NODE.CFG"));
}

// Keys that a list has no use for, such as F2 and Escape, are passed on to the window's handler.
// The second half checks which controls were registered with the window for keys and for the
// mouse.
void TestMonitorPages::keysAndHandlers()
{
    Monitor m;
    m.watcher->refreshNodes();
    QListWidget *list = m.nodeList();
    QTest::keyClick(list, Qt::Key_F2);
    QTest::keyClick(list, Qt::Key_Escape);
    QCOMPARE(m.frame.keys, (QList<int> { Qt::Key_F2, Qt::Key_Escape }));

    QListWidget *callers = m.control<QListWidget>(m.callers.get(), "ListBox2");
    QTest::keyClick(callers, Qt::Key_F4);
    QCOMPARE(m.frame.keys.last(), int(Qt::Key_F4));

    // Both lists keep their own key handlers and use the window's popup menu;
    // the message button uses neither of the window's handlers.
    QVERIFY(!m.frame.keyControls.contains(list));
    QVERIFY(m.frame.mouseControls.contains(list));
    QVERIFY(!m.frame.keyControls.contains(callers));
    QVERIFY(m.frame.mouseControls.contains(callers));
    QWidget *olm = m.control(m.watcher.get(), "TButtonOlm");
    QVERIFY(!m.frame.keyControls.contains(olm) && !m.frame.mouseControls.contains(olm));
    // These controls leave both keys and mouse to the window. The name is passed to QVERIFY2 so
    // that a failure tells which control in the loop is missing.
    for (const char *name : { "TOlmMemo", "TButtonOlmSend", "TButtonOlmSendAll", "TButtonOlmAbort",
             "ListBox3", "InstallSwitch" }) {
        QWidget *w = m.control(m.watcher.get(), name);
        QVERIFY2(m.frame.keyControls.contains(w) && m.frame.mouseControls.contains(w), name);
    }
    QCOMPARE(m.watcher->installSwitch()->objectName(), QStringLiteral("InstallSwitch"));
}

// Return or a double click on a node opens its user. The name is looked up without regard to case,
// so "COY" leads to user 3, and the window is then asked to open that user and jump to page 2.
void TestMonitorPages::pickUpUser()
{
    Monitor m;
    m.setNode(2, busyNode("COY", 0));
    m.setNode(6, busyNode("Stranger", 0));
    // The user base is replaced before the first refresh, so the index is built from the new names
    // and no earlier one gets in the way.
    m.board.writeUsers({ "Zed", "Ann", "Bob", "Coy" });
    m.watcher->refreshNodes();
    QListWidget *list = m.nodeList();

    // Neither row leads to a user number, so neither may open anything. Opening a user here would
    // act on whichever number was current before.
    for (int row : { 0, 6 }) { // nobody, and somebody the user base does not know
        list->setCurrentRow(row);
        QTest::keyClick(list, Qt::Key_Return);
    }
    QCOMPARE(m.frame.openUserCalls, 0);
    QCOMPARE(m.frame.page2Jumps, 0);

    list->setCurrentRow(2);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(m.state.currentUserNumber, 3);
    QCOMPARE(m.frame.openUserCalls, 1);
    QCOMPARE(m.frame.page2Jumps, 1);

    // Set back to 0 so that the check after the double click cannot pass on the number left by the
    // Return key.
    m.state.currentUserNumber = 0;
    doubleClickLine(list, 2);
    QCOMPARE(m.state.currentUserNumber, 3);
    QCOMPARE(m.frame.openUserCalls, 2);
}

// The editor and the log viewer share one place on the page: opening one hides the other and
// changes the common label. Abort and resetForStart() both lead back to the log viewer.
void TestMonitorPages::onlineMessageEditor()
{
    Monitor m;
    QWidget *page = m.watcher.get();
    // isVisible() is false for every child of a page that is not shown, so the checks below would
    // mean nothing without this.
    page->show();
    auto *label = m.control<QLabel>(page, "TListBox3Label");
    auto *memo = m.control<QPlainTextEdit>(page, "TOlmMemo");
    QCOMPARE(label->text(), QStringLiteral(" DSZ-Logfile Viewer") + QString(56, ' '));
    QVERIFY(!memo->isVisible());
    QVERIFY(m.control(page, "ListBox3")->isVisible());
    for (const char *hidden : { "TButtonOlmSend", "TButtonOlmSendAll", "TButtonOlmAbort" }) {
        QVERIFY2(!m.control(page, hidden)->isVisible(), hidden);
    }

    QTest::mouseClick(m.control<QPushButton>(page, "TButtonOlm"), Qt::LeftButton);
    QCOMPARE(label->text(), QStringLiteral(" Online Message Editor") + QString(51, ' '));
    QVERIFY(memo->isVisible());
    QVERIFY(!m.control(page, "ListBox3")->isVisible());
    QVERIFY(!m.control(page, "TButtonOlm")->isVisible());
    QVERIFY(m.control(page, "TButtonOlmSend")->isVisible());

    // A character code page 437 cannot hold is refused; box characters are fine.
    typeText(memo, QStringLiteral("a\u20ACb\u2500"));
    QCOMPARE(memo->toPlainText(), QStringLiteral("ab\u2500"));

    QTest::mouseClick(m.control<QPushButton>(page, "TButtonOlmAbort"), Qt::LeftButton);
    // Abort also empties the memo, so an abandoned text cannot turn up in the next message.
    QVERIFY(memo->toPlainText().isEmpty());
    QVERIFY(!memo->isVisible());
    QVERIFY(m.control(page, "ListBox3")->isVisible());
    QVERIFY(m.control(page, "TButtonOlm")->isVisible());
    QCOMPARE(label->text(), QStringLiteral(" DSZ-Logfile Viewer") + QString(56, ' '));

    // Opened by a direct call this time, to show that a restart closes the editor even if nobody
    // pressed Abort.
    m.watcher->openMessageEditor();
    m.watcher->resetForStart();
    QVERIFY(!memo->isVisible());
    QVERIFY(m.control(page, "TButtonOlm")->isVisible());
}

// A message file may still be waiting when the next message is sent. The second text has to be
// added behind the first, not written over it.
void TestMonitorPages::twoSendsBeforePickup()
{
    Monitor m;
    QWidget *page = m.watcher.get();
    page->show();
    m.setNode(1, busyNode("Ann", 0));
    m.watcher->refreshNodes();
    QTest::mouseClick(m.control<QPushButton>(page, "TButtonOlm"), Qt::LeftButton);
    auto *memo = m.control<QPlainTextEdit>(page, "TOlmMemo");
    QTest::keyClicks(memo, QStringLiteral("Hi Ann,"));
    QTest::keyClick(memo, Qt::Key_Return);
    // The accented letter is stored as one byte, \x82, its place in code page 437. In UTF-8 it
    // would take two bytes and the comparison with the file would fail.
    typeText(memo, QStringLiteral("dinner is ready \u00E9"));

    m.nodeList()->setCurrentRow(1);
    auto *send = m.control<QPushButton>(page, "TButtonOlmSend");
    QTest::mouseClick(send, Qt::LeftButton);
    QTest::mouseClick(send, Qt::LeftButton);
    QCOMPARE(m.boxes,
        (QStringList { QStringLiteral("<<< Message for Ann saved! >>>"),
            QStringLiteral("<<< Message for Ann saved! >>>") }));
    const QByteArray one
        = QByteArray::fromStdString(OnlineMessageText("Sysop", { "Hi Ann,", "dinner is ready \x82" }));
    QCOMPARE(m.board.readBytes(QStringLiteral("VLMNODE1.TXT")), one + one);
    // The memo keeps its text after sending, and the editor stays open, so the same message can go
    // to another node.
    QCOMPARE(memo->toPlainText(), QStringLiteral("Hi Ann,\ndinner is ready \u00E9"));
    QVERIFY(memo->isVisible());

    // No user on the selected node, or no node selected.
    m.boxes.clear();
    m.nodeList()->setCurrentRow(0);
    QTest::mouseClick(send, Qt::LeftButton);
    m.nodeList()->setCurrentRow(-1);
    QTest::mouseClick(send, Qt::LeftButton);
    // Row -1, no selection, is turned into an unsigned 8-bit node number and therefore appears as
    // 255 in the box text.
    QCOMPARE(m.boxes,
        (QStringList { QStringLiteral("<<< No User on Node# 0 online! >>>"),
            QStringLiteral("<<< No User on Node# 255 online! >>>") }));
    QVERIFY(!FileExists(m.board.path + "VLMNODE0.TXT"));
}

// Writes one message file for each node that has a user, and the box gives their number. What
// counts is the name on the node, not the user base: Ann and Somebody make 2, and the dash on node
// 6 stands for nobody.
void TestMonitorPages::sendToAll()
{
    Monitor m;
    QWidget *page = m.watcher.get();
    auto *sendAll = m.control<QPushButton>(page, "TButtonOlmSendAll");
    m.watcher->refreshNodes();
    QTest::mouseClick(sendAll, Qt::LeftButton);
    QCOMPARE(m.boxes, QStringList { QStringLiteral("<<< No User online on system! >>>") });

    m.setNode(1, busyNode("Ann", 0));
    m.setNode(4, busyNode("Somebody", 0)); // not in the user base, still a user on the node
    m.setNode(6, busyNode("-", -1));
    m.watcher->refreshNodes();
    m.boxes.clear();
    QTest::mouseClick(sendAll, Qt::LeftButton);
    QCOMPARE(m.boxes, QStringList { QStringLiteral("<<< Message for 2 User saved! >>>") });
    // Nothing was typed, and the message is sent all the same, as header and footer alone. Both
    // nodes get identical bytes.
    const QByteArray empty = QByteArray::fromStdString(OnlineMessageText("Sysop", {}));
    QCOMPARE(m.board.readBytes(QStringLiteral("VLMNODE1.TXT")), empty);
    QCOMPARE(m.board.readBytes(QStringLiteral("VLMNODE4.TXT")), empty);
    QVERIFY(!FileExists(m.board.path + "VLMNODE6.TXT"));
}

// The log list belongs to the selected node, whose number is the ending of the DSZLOG file.
// Selecting a node loads its log; after that a refresh only adds new lines while the node is
// transferring.
void TestMonitorPages::transferLogFollowsTheSelection()
{
    Monitor m;
    QWidget *page = m.watcher.get();
    page->show();
    const QByteArray line = "Z  46532 2400 bps 231 cps   0 errors  1024 C:\\FILES\\DEMO.ZIP 1234\r\n";
    m.board.writeBytes(QStringLiteral("DSZLOG.5"), line + line);
    m.board.writeBytes(QStringLiteral("DSZLOG.2"), "L\r\n");
    // Action 1 is an upload, the state in which a refresh looks for new log lines further down.
    m.setNode(5, busyNode("Ann", 1, "DEMO.ZIP"));
    m.watcher->refreshNodes();
    m.watcher->refreshNodes();
    QListWidget *list = m.nodeList();
    auto *log = m.control<QListWidget>(page, "ListBox3");
    auto *label = m.control<QLabel>(page, "TListBox3Label");

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(5)).center());
    QCOMPARE(list->currentRow(), 5);
    QCOMPARE(log->count(), 2);
    QCOMPARE(log->item(0)->text(),
        QStringLiteral("00001: ....DEMO.ZIP ......46.532 Bytes ...231 Cps U/Load w/ Z-Modem"));
    // The last line is made current so that the newest transfer is in view. The five-digit number
    // in front counts the lines from 1.
    QCOMPARE(log->currentRow(), 1);
    QCOMPARE(label->text(), QStringLiteral(" DSZ-Logfile Viewer for Node # 5") + QString(43, ' '));

    // While the selected node uploads, every refresh brings the new lines.
    m.board.appendBytes(QStringLiteral("DSZLOG.5"), line);
    // One line was appended and exactly one may be added. Reading the file from its start again
    // would give five lines instead of three.
    m.watcher->refreshNodes();
    QCOMPARE(log->count(), 3);
    QVERIFY(log->item(2)->text().startsWith(QStringLiteral("00003: ")));

    // Moving to node 2 with the keys starts its log from the first line.
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Up);
    // The way from 5 to 2 passes nodes 4 and 3, which have no log and leave list and label alone.
    // At node 2 the old lines go and the numbering starts again at 00001.
    QCOMPARE(list->currentRow(), 2);
    QCOMPARE(log->count(), 1);
    QCOMPARE(log->item(0)->text(), QStringLiteral("00001: Error "));
    QCOMPARE(label->text(), QStringLiteral(" DSZ-Logfile Viewer for Node # 2") + QString(43, ' '));

    // A node without a log leaves the list as it was.
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(log->count(), 1);
    QCOMPARE(label->text(), QStringLiteral(" DSZ-Logfile Viewer for Node # 2") + QString(43, ' '));
}

// The file has the oldest call first and the list shows the newest first. After one full load only
// new calls are put on top, and only when the online count has changed.
void TestMonitorPages::lastCallersLoadAndUpdate()
{
    Monitor m;
    std::vector<LastCallRecord> calls = { call(1, "Ann"), call(2, "Bob"), call(3, "Cy") };
    m.board.writeCalls(calls);
    auto *list = m.control<QListWidget>(m.callers.get(), "ListBox2");
    QCOMPARE(m.control<QLabel>(m.callers.get(), "Label1")->text(),
        QStringLiteral(" # Username           Bps   Date  Time        Action      Up-Kb   Do-Kb   "));

    m.callers->refreshCallers();
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(0)->text(), fromCp437(LastCallerLine(calls[2])));
    QVERIFY(m.callers->loaded());
    // loaded() tells that a full load has succeeded, due() that one is still wanted. While both
    // say there is nothing to do, a direct call to refreshCallers() leaves the list as it is.
    QVERIFY(!m.callers->due());

    // Nothing happens until the node watcher says the online count changed.
    calls.push_back(call(4, "Dee"));
    m.board.writeCalls(calls);
    m.callers->refreshCallers();
    QCOMPARE(list->count(), 3);
    m.setNode(0, busyNode("Bob", 0));
    // This refresh takes the online count from 0 to 1, and the frame passes that on to the caller
    // list, which then picks up the fourth call.
    m.watcher->refreshNodes();
    QCOMPARE(list->count(), 4);
    QCOMPARE(list->item(0)->text(), fromCp437(LastCallerLine(calls[3])));
    m.setNode(0, waiting(0));
    m.watcher->refreshNodes();
    // The count changes again when Bob leaves, but the file has no new call. The list must not
    // show the last one twice.
    QCOMPARE(list->count(), 4);

    // The installation switch empties the list for a new full load.
    m.callers->startAfresh();
    QCOMPARE(list->count(), 0);
    m.callers->refreshCallers();
    // All four calls come back, so startAfresh() also forgets how far the file had been read.
    // Clearing only the list would leave it empty here.
    QCOMPARE(list->count(), 4);
    QCOMPARE(list->item(0)->text(), fromCp437(LastCallerLine(calls[3])));

    // Without LASTCALL.DAT the timer keeps asking for a full load.
    Monitor empty;
    // A load that finds no file does not count as done: due() stays true, and the next tick after
    // the file appears fills the list.
    empty.frame.runTimerTick();
    QVERIFY(!empty.callers->loaded());
    QVERIFY(empty.callers->due());
    empty.board.writeCalls({ call(1, "Ann") });
    empty.frame.runTimerTick();
    QVERIFY(empty.callers->loaded());
    QCOMPARE(empty.control<QListWidget>(empty.callers.get(), "ListBox2")->count(), 1);
}

// Rows and records do not run in parallel, because calls without a name give no line. The user has
// to be found by the name belonging to the row: row 0 is "bob", user 2, and row 1 is Ann, user 1.
void TestMonitorPages::pickUpCaller()
{
    Monitor m;
    // The newest call has no name and gives no line: line 0 is Bob's call.
    m.board.writeCalls({ call(1, "Ann"), call(2, "bob"), call(3, "") });
    m.callers->refreshCallers();
    auto *list = m.control<QListWidget>(m.callers.get(), "ListBox2");
    QCOMPARE(list->count(), 2);

    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Enter);
    QCOMPARE(m.state.currentUserNumber, 2);
    QCOMPARE(m.frame.openUserCalls, 1);
    QCOMPARE(m.frame.page2Jumps, 1);

    doubleClickLine(list, 1);
    QCOMPARE(m.state.currentUserNumber, 1);
    QCOMPARE(m.frame.openUserCalls, 2);

    // A caller who is no longer in the user base: nothing happens.
    m.board.writeUsers({ "Zed", "Ann" });
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(m.frame.openUserCalls, 2);
    // The list takes Return as its own key even when it leads nowhere, so nothing is passed on to
    // the window.
    QVERIFY(m.frame.keys.isEmpty());
}

// The labels start with fixed placeholder texts and get their values from refreshStatistics(). The
// number of users comes from the state, 4 from the constructor, and the call and upload figures
// from BBS.DAT.
void TestMonitorPages::systemInfoLabels()
{
    Monitor m;
    QWidget *page = m.info.get();
    QCOMPARE(m.control<QLabel>(page, "TSBBSName")->text(), QStringLiteral("My BBS"));
    QCOMPARE(m.control<QLabel>(page, "TSBBSSysOp")->text(), QStringLiteral("My Name"));

    BbsStatsRecord stats;
    stats.set(BbsStatsRecord::TotalCalls, 4711);
    stats.set(BbsStatsRecord::TodayCalls, 5);
    stats.set(BbsStatsRecord::SecondCalls, 12);
    stats.set(BbsStatsRecord::TodayFilesUp, 3);
    stats.set(BbsStatsRecord::TodayBytesUp, 1048576);
    m.board.writeStats(stats);
    m.state.newUserCount = 0;
    // Set by hand because no node refresh runs in this test; the page only displays what the state
    // holds.
    m.state.usersOnline = 2;
    m.info->refreshStatistics();
    const QList<QPair<const char *, QString>> expected = {
        { "TSBBSName", QStringLiteral("Test Board") },
        { "TSBBSSysOp", QStringLiteral("Sysop") },
        { "TSMaxUser", QStringLiteral("____4") },
        { "TSUserNew", QStringLiteral("____0") },
        { "TSOnline", QStringLiteral("2") },
        { "TSTotalCalls", QStringLiteral("_4711") },
        { "TSTodayCalls", QStringLiteral("005/012") },
        { "TSTodayUL", QStringLiteral("____3 files / __1024 kb") },
        { "TSTodayDL", QStringLiteral("____0 files / _____0 kb") },
        { "TSmsgTotal", QStringLiteral("000/000") },
        { "TSMsgSysOp", QStringLiteral("000/000") },
        { "TSPrivateUL", QStringLiteral("000/000") },
        { "TSSysOpPaging", QStringLiteral("000/000") },
    };
    for (const auto &[name, text] : expected) {
        QCOMPARE(m.control<QLabel>(page, name)->text(), text);
    }

    // BBS.DAT gone: the page keeps the values of the last read.
    QVERIFY(EraseFile(m.board.path + "BBS.DAT"));
    m.info->refreshStatistics();
    // The file is gone but the label still shows the earlier 4711. Falling back to zeros would
    // look like real statistics.
    QCOMPARE(m.control<QLabel>(page, "TSTotalCalls")->text(), QStringLiteral("_4711"));
    QVERIFY(m.boxes.isEmpty());
}

// The page shows a warning box once the first timer tick has armed it, and afterwards only when a
// count differs from the last one reported. Each step therefore checks the total number of boxes
// and not just the newest text.
void TestMonitorPages::warningBoxAtFirstTickAndOnChange()
{
    Monitor m;
    BbsStatsRecord stats;
    stats.set(BbsStatsRecord::SecondSysopMessages, 2);
    m.board.writeStats(stats);

    // Before the first tick the page is filled, but no box is shown.
    m.info->refreshStatistics();
    QVERIFY(m.boxes.isEmpty());
    QCOMPARE(m.control<QLabel>(m.info.get(), "TSMsgSysOp")->text(), QStringLiteral("000/002"));

    // The same counts that were filled in silently above are reported now, so the earlier refresh
    // must not have marked them as seen.
    m.frame.runTimerTick();
    QCOMPARE(m.boxes, QStringList { QStringLiteral("<<< 2 Msg's for Sysop  >>>    \r\n") });
    m.frame.runTimerTick();
    m.info->refreshStatistics();
    // One more tick and one direct refresh with unchanged counts add no box.
    QCOMPARE(m.boxes.size(), 1);

    // A change lists every count that is not 0.
    stats.set(BbsStatsRecord::SecondPrivateUploads, 1);
    m.board.writeStats(stats);
    m.info->refreshStatistics();
    QCOMPARE(m.boxes.size(), 2);
    QCOMPARE(m.boxes.last(),
        QStringLiteral("<<< 2 Msg's for Sysop  >>>    \r\n\r\n    <<< 1 privat-uploads >>>    \r\n"));

    // A new user counted by the index rebuild when somebody logs on.
    UserRecord fresh;
    fresh.set(UserRecord::UserName, "Newbie");
    // The record is appended as raw bytes with its size given, since it contains NULs. USERS.DAT
    // then has five users while the state still counts four, and the difference is the one new
    // user.
    m.board.appendBytes(QStringLiteral("USERS.DAT"),
        QByteArray(reinterpret_cast<const char *>(fresh.data()), UserRecord::Size));
    m.setNode(0, busyNode("Ann", 0));
    m.frame.runTimerTick();
    QCOMPARE(m.state.newUserCount, std::uint16_t(1));
    m.info->refreshStatistics();
    // The tick and the refresh after it together may show only one box for the new user, which
    // makes three in all.
    QCOMPARE(m.boxes.size(), 3);
    QVERIFY(m.boxes.last().endsWith(QStringLiteral("\r\n<<< 1 Newuser on system >>>    \r\n")));

    // Nothing waiting at the first tick: no box at all.
    Monitor quiet;
    quiet.board.writeStats(BbsStatsRecord());
    quiet.frame.runTimerTick();
    quiet.frame.runTimerTick();
    QVERIFY(quiet.boxes.isEmpty());
    // The first tick arms the warnings even when there is nothing to report, so a later change
    // would still be shown.
    QVERIFY(quiet.info->warningsArmed());
}

// Real widgets, key events and mouse clicks need a full QApplication, unlike the tests of the line
// builders.
QTEST_MAIN(TestMonitorPages)
#include "tst_monitorpages.moc"
