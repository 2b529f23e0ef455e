// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardFixture.h"
#include "ChildLock.h"
#include "ChildOpen.h"
#include "ForkedChild.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include "app/TTabbedNotebookDlg.h"
#include "bbsfiles/BbsState.h"
#include "bbsfiles/ChangeHistory.h"
#include "bbsfiles/NodeRecord.h"
#include "bbsfiles/UserBase.h"
#include "bbsfiles/UserIndex.h"
#include "bbsfiles/UserRecord.h"
#include "monitor/SystemInfoPage.h"
#include "usereditor/UserEditorWidget.h"
#include "usereditor/UserListModel.h"
#include "usereditor/UserListPage.h"
#include "widgets/MessageBoxGui.h"

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvale;

namespace {

using R = UserRecord;
// Index of the NODE.CFG record that ScriptedNode fills. The expected texts spell it out as "node
// 3", and some tests write state().nodeUsers[3] directly, so a change here means changing those as
// well.
constexpr int BertNode = 3;

// Builds a whole NODE.CFG image of NodeCount records, in which only the record at index node shows
// a caller. A node of -1 equals no index, so the image then has each record waiting and without a
// connection; ScriptedNode uses that for its logoff.
QByteArray nodeFile(const std::string &user, int node)
{
    QByteArray bytes;
    for (int r = 0; r < NodeCount; ++r) {
        NodeRecord record;
        record.set(NodeRecord::NodeNumber, static_cast<std::uint8_t>(r));
        record.set(NodeRecord::NodeBps, r == node ? std::uint16_t(28800) : NodeRecord::NoConnectionBps);
        record.setAction(r == node ? 1 : NodeRecord::ActionWaiting);
        if (r == node) {
            record.set(NodeRecord::NodeUserName, user);
        }
        // The raw records follow one another without gaps, so record r lies at r *
        // NodeRecord::Size.
        bytes.append(reinterpret_cast<const char *>(record.data()), NodeRecord::Size);
    }
    return bytes;
}

// Writes over the file in place from offset 0, without truncating it, so an existing file is not
// emptied first for a window that may be reading it. A longer file would keep its old tail; the
// NODE.CFG images all have the same length, so nothing is left over there. A short write counts as
// a failure.
bool writeWhole(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::pwrite(fd, bytes.constData(), static_cast<size_t>(bytes.size()), 0) == bytes.size();
    ::close(fd);
    return ok;
}

// A forked child shares the window's claim of the board (the lock on the BBS
// directory and on KORVALE.PID) until it closes its copies; a node of its own
// has none.
void dropInheritedClaims()
{
    // Descriptors 0 to 2 are the standard streams and stay open. The loop tries numbers up to 1023
    // rather than listing the open ones; a number above that would be missed.
    for (int fd = 3; fd < 1024; ++fd) {
        char link[64];
        char target[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        // readlink() adds no terminating zero, so one byte of the buffer is kept back for the one
        // set below. A result of 0 or less means that this number is not an open descriptor, and
        // it is skipped.
        const ssize_t n = ::readlink(link, target, sizeof target - 1);
        if (n <= 0) {
            continue;
        }
        target[n] = 0;
        struct stat st;
        // The lock on the BBS directory is found by the kind of the descriptor and the pid file by
        // its name in the path. The substring search takes the pid file in whatever folder the
        // test board lies.
        const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
        if (folder || std::strstr(target, "KORVALE.PID")) {
            ::close(fd);
        }
    }
}

// A DOS node in an emulator that takes no locks, in a process of its own:
// at the logon it shows the caller in NODE.CFG and reads their record into
// its buffer, keeping USERS.DAT open; at the logoff it writes its copy back
// with one call more and clears its NODE.CFG record.
class ScriptedNode
{
public:
    // Splits the node's life into two functions for the child. The first does the logon and
    // returns whether the open, the read and the NODE.CFG write all worked; the second waits for
    // the signal file and does the logoff. The signal name holds only the board and the test's
    // process id, so two nodes of one board share it: log the first off before making the next.
    ScriptedNode(const QString &board, int record, const std::string &name)
        : m_signal((board + QStringLiteral("/LOGOFF.%1").arg(::getpid())).toLocal8Bit())
    {
        const QByteArray users = (board + QStringLiteral("/USERS.DAT")).toLocal8Bit();
        const QByteArray nodes = (board + QStringLiteral("/NODE.CFG")).toLocal8Bit();
        const QByteArray online = nodeFile(name, BertNode);
        const QByteArray idle = nodeFile({}, -1);
        const QByteArray signal = m_signal;
        ::unlink(signal.constData());
        // Both lambdas capture by value, so a plain int or record set in the first would not reach
        // the second. The shared pointers give them the same descriptor and the same copy of the
        // user.
        auto fd = std::make_shared<int>(-1);
        auto copy = std::make_shared<UserRecord>();
        // Byte offset of the user in USERS.DAT: record 1, Bert, starts at 1 * R::Size, just behind
        // Carl.
        const off_t offset = static_cast<off_t>(record) * static_cast<off_t>(R::Size);
        m_child.start(
            [=]() {
                // Comes before anything else, so that the child no longer shares the window's
                // claim once it acts as a node.
                dropInheritedClaims();
                *fd = ::open(users.constData(), O_RDWR);
                // The record is read before NODE.CFG shows the caller. Once the window sees Bert
                // online, the node's copy is therefore already taken, and whatever the window
                // saves from then on is missing from it.
                return *fd >= 0 && ::pread(*fd, copy->data(), R::Size, offset) == R::Size
                    && writeWhole(nodes, online);
            },
            [=]() {
                // Polls every 10 ms with no time limit, so the child goes on until logOff()
                // creates the file.
                while (::access(signal.constData(), F_OK) != 0) {
                    ::usleep(10 * 1000);
                }
                // The raised counter marks the node's write. A test can tell that the write-back
                // happened, and that a pending edit applied later kept it, by finding Calls one
                // higher for each logoff.
                copy->set(R::Calls, static_cast<std::uint16_t>(copy->get(R::Calls) + 1));
                // Writes the whole record, not just the counter, so each field goes back to its
                // value at the logon. _exit() ends the child without running the exit handlers it
                // inherited from the test process.
                if (::pwrite(*fd, copy->data(), R::Size, offset) != R::Size) {
                    ::_exit(3);
                }
                ::close(*fd);
                // Cleared only after the record is written. When the window sees the node idle,
                // the old copy is already in USERS.DAT, and an edit applied from then on is not
                // overwritten by this node.
                writeWhole(nodes, idle);
            });
    }
    bool loggedOn() const { return m_child.ready(); }
    // The caller hangs up: the node writes its copy and NODE.CFG.
    void logOff()
    {
        // Only the existence of the file counts, not its content. It is removed after the wait,
        // because a child that had not yet seen it would go on polling for good.
        test::writeFile(QString::fromLocal8Bit(m_signal), "x");
        m_child.wait();
        ::unlink(m_signal.constData());
    }

private:
    QByteArray m_signal;
    test::ForkedChild m_child;
};

// A click as the window system delivers one: posted to the event queue, so
// that it passes the window's guard of one operation at a time.
void postClick(QWidget *widget)
{
    // Press and release are allocated with new because postEvent() takes ownership of them. The
    // release carries NoButton as its button state, since no button is held down any more by then.
    const QPointF at = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(at);
    QCoreApplication::postEvent(widget,
        new QMouseEvent(
            QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(widget,
        new QMouseEvent(
            QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    // Delivers both events before returning, so the caller can check what a directly connected
    // slot did right after the click.
    QCoreApplication::processEvents();
}

// A running window on a board of three users. The tests address them by record: Carl is 0, Bert is
// 1 and Anna is 2, an order that holds until a crunch moves them.
struct Session : test::BoardWindow
{
    Session()
        : BoardWindow({ test::makeUser("Carl"), test::makeUser("Bert", 20), test::makeUser("Anna") })
    {
        // Index 0 is the first button, "Apply after logoff" or "Delete after logoff", so a test
        // that sets nothing else gets a change that waits.
        answerChoices(0);
    }
    // The handler is set for the whole program and captures this, so it has to go before the
    // session does.
    ~Session() { MessageBoxGui::setChoiceHandler({}); }

    // Answers every choice with the button, recording what was asked.
    void answerChoices(int button)
    {
        // Records the question and its buttons as one string, such as "text|Apply after
        // logoff|Save now|Cancel", so that one comparison covers the wording and the button order.
        // A later call replaces the button but keeps what asked has gathered.
        MessageBoxGui::setChoiceHandler([this, button](const MessageBoxGui::Choice &choice) {
            asked << choice.text + QLatin1Char('|') + choice.buttons.join(QLatin1Char('|'));
            return MessageBoxGui::ChoiceAnswer { button, false };
        });
    }
    // The sysop types a new location for Bert and saves.
    void editBert()
    {
        window->openUser(1);
        window->jumpToPage(5);
        retype("TULocation", QStringLiteral("Moved Away"));
        postClick(find<QPushButton>("ButtonUserSave"));
    }
    void restart()
    {
        // The old window is destroyed before the new one is built. Assigning alone would construct
        // the new window while the old one still held its claim of the board. References into the
        // old state() and connections to the old window do not survive this call.
        window.reset();
        window = std::make_unique<TTabbedNotebookDlg>();
        window->show();
        // A failure here returns from restart() only; the calling test runs on to its own checks.
        QTRY_VERIFY(window->started());
    }
    void ticks(int n) const
    {
        // Runs the window's periodic work by hand, so a test decides how many rounds pass between
        // two events instead of waiting for the timer.
        for (int i = 0; i < n; ++i) {
            window->runTimerTick();
        }
    }
    QTableWidget *pendingList() const { return find<QTableWidget>("TSPendingEdits"); }
    QString pendingCell(int row, int column) const
    {
        // A cell without an item yields an empty text, so a comparison fails with a message
        // instead of following a null pointer.
        const QTableWidgetItem *item = pendingList()->item(row, column);
        return item ? item->text() : QString();
    }
    QStringList folderFiles(const QString &filter) const
    {
        // The filter decides what is proved: "PENDING-*.JSON" finds only waiting edits, while
        // "PENDING-*" also finds files set aside with the ending .BAD.
        return QDir(environment->boardFolder()).entryList({ filter }, QDir::Files);
    }
    // Reads record 1 from the file, not from the window. After a crunch that removes Carl, record
    // 1 is no longer Bert, so theCrunchCarriesTheEdits reads record 0 itself.
    UserRecord bert() const { return test::readUser(board, 1); }

    QStringList asked;
};

// The complete notice for Bert, node 3 and LOCATION as the only field. It is compared whole, so a
// test with other fields, another user or no known node needs a text of its own.
const QString Landed
    = QStringLiteral("Applied the pending changes to Bert after the logoff from node 3: LOCATION");

} // namespace

// Covers what the window does when the sysop saves or deletes a user who is online. Most scenarios
// take one path: a caller is shown online, the save or delete asks a choice, the change waits in a
// PENDING file and in the list, the caller leaves, and timer ticks write it and report it. Callers
// come either from a ScriptedNode, which really writes its old copy back, or from
// state().nodeUsers set by hand, where nobody does.
class TestPendingEditWindow : public QObject
{
    Q_OBJECT
private slots:
    void theEditLandsAfterTheLogoff_data();
    void theEditLandsAfterTheLogoff();
    void saveNowAndCancel_data();
    void saveNowAndCancel();
    void aTornFileIsSetAside();
    void applyNowAndDiscardFromTheList();
    void deletingTheUserAsksAboutTheEdit();
    void deletingAnOnlineUser_data();
    void deletingAnOnlineUser();
    void theCrunchCarriesTheEdits();
    void aSaveANodeWroteOverAsksTheNextTime();
    void aNewNameAndLevelReachTheList();
    void applyNowWaitsForANodesLock();
    void theListHasRoomInTheWindow();
    void aLaterNoticeIsAddedToTheOpenOne();
    void aLaterSaveNowIsWhatLands();
    void anEditBeingCheckedSurvivesASwitchOfInstallation();
};

void TestPendingEditWindow::theEditLandsAfterTheLogoff_data()
{
    QTest::addColumn<bool>("restart"); // Korvale ends and starts again while it waits
    QTest::addColumn<bool>("logsOnAgain"); // the user calls again before it was applied
    QTest::newRow("straight") << false << false;
    QTest::newRow("across a restart") << true << false;
    QTest::newRow("the user logs on again") << false << true;
}

void TestPendingEditWindow::theEditLandsAfterTheLogoff()
{
    QFETCH(bool, restart);
    QFETCH(bool, logsOnAgain);
    Session s;
    const UserRecord before = s.bert();
    // NODE.CFG holds the name in capitals while the user record says "Bert". The question expected
    // below still comes, so the match must not depend on case.
    auto node = std::make_unique<ScriptedNode>(s.board, 1, "BERT");
    QVERIFY(node->loggedOn());
    // The window learns of the caller only in a tick. Saving before it would find nobody online
    // and ask nothing.
    s.ticks(1);
    QCOMPARE(s.window->state().nodeUsers[BertNode], std::string("BERT"));

    s.editBert();
    QCOMPARE(s.asked,
        QStringList {
            QStringLiteral("Bert is online on node 3. A node writes its own copy of the user back at "
                           "logoff.|Apply after logoff|Save now|Cancel") });
    // Nothing written yet; the form shows the user as stored, and what waits.
    QCOMPARE(s.bert(), before);
    QCOMPARE(s.text("TULocation"), QString::fromStdString(before.get(R::Location)));
    QCOMPARE(s.find<QLabel>("TUPending")->text(), QStringLiteral("Pending after logoff: LOCATION"));
    QCOMPARE(s.folderFiles("PENDING-*.JSON").size(), 1);
    QCOMPARE(s.pendingList()->rowCount(), 1);
    QCOMPARE(s.pendingCell(0, 0), QStringLiteral("Bert"));
    QCOMPARE(s.pendingCell(0, 1), QStringLiteral("3"));
    QCOMPARE(s.pendingCell(0, 2), QStringLiteral("LOCATION"));
    QCOMPARE(s.pendingCell(0, 3), QStringLiteral("just now"));

    // The new window has a fresh state, so the label, the row and the entry can only come back
    // from what the old one left on disk.
    if (restart) {
        s.restart();
        s.window->openUser(1);
        QCOMPARE(s.find<QLabel>("TUPending")->text(), QStringLiteral("Pending after logoff: LOCATION"));
        QCOMPARE(s.pendingList()->rowCount(), 1);
        QCOMPARE(s.window->state().pendingEdits.edits().size(), std::size_t(1));
    }
    s.ticks(2); // still online
    QCOMPARE(s.bert(), before);

    QList<QStringList> told;
    // Connected after the possible restart, since a connection to the replaced window would be
    // gone with it.
    connect(s.window.get(), &TTabbedNotebookDlg::pendingEditApplied,
        [&told](const QString &user, int n, const QStringList &fields) {
            told << (QStringList { user, QString::number(n) } + fields);
        });
    node->logOff();
    if (logsOnAgain) {
        // Bert is away for a single tick and then on again. The edit must not have been written in
        // that gap, because the second node would overwrite it at its own logoff; the location is
        // therefore still the old one four ticks later.
        s.ticks(1);
        node = std::make_unique<ScriptedNode>(s.board, 1, "BERT");
        QVERIFY(node->loggedOn());
        s.ticks(4);
        QCOMPARE(s.bert().get(R::Location), before.get(R::Location));
        QCOMPARE(s.pendingList()->rowCount(), 1);
        QVERIFY(!s.messages.contains(Landed));
        node->logOff();
    }
    // Landing takes more than one tick: the record is written first, then read again on later
    // ticks while the edit is in the state Checking, and only after that comes the notice.
    s.ticks(4);
    QTRY_VERIFY(s.messages.contains(Landed));
    const UserRecord after = s.bert();
    QCOMPARE(after.get(R::Location), std::string("Moved Away"));
    // The edit must change its field inside the node's record, not put an older record back. With
    // Calls at c, the first node writes c + 1; a second one reads that and writes c + 2, and both
    // steps must still be there.
    QCOMPARE(after.get(R::Calls), static_cast<std::uint16_t>(before.get(R::Calls) + (logsOnAgain ? 2 : 1)));
    QCOMPARE(s.messages.count(Landed), 1);
    QCOMPARE(told, (QList<QStringList> { { "Bert", "3", "LOCATION" } }));
    QCOMPARE(s.pendingList()->rowCount(), 0);
    QVERIFY(s.folderFiles("PENDING-*").isEmpty());
    QVERIFY(s.find<QLabel>("TUPending")->isHidden());
    // The form shows the user as the file holds them now.
    QCOMPARE(s.text("TULocation"), QStringLiteral("Moved Away"));
    // More ticks after the landing show that the edit is neither written nor reported a second
    // time.
    s.ticks(3);
    QCOMPARE(s.messages.count(Landed), 1);
    QCOMPARE(s.bert(), after);
}

void TestPendingEditWindow::saveNowAndCancel_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("stored");
    // The numbers are button indexes in the choice: 1 is "Save now" and 2 is "Cancel". Index 0 is
    // the subject of theEditLandsAfterTheLogoff.
    QTest::newRow("Save now") << 1 << "Moved Away";
    QTest::newRow("Cancel") << 2 << "";
}

void TestPendingEditWindow::saveNowAndCancel()
{
    QFETCH(int, button);
    QFETCH(QString, stored);
    Session s;
    const UserRecord before = s.bert();
    ScriptedNode node(s.board, 1, "Bert");
    QVERIFY(node.loggedOn());
    s.ticks(1);
    s.answerChoices(button);
    s.editBert();
    QCOMPARE(s.asked.size(), 1);
    // An empty expectation stands for the location from before the edit, which the row cannot name
    // itself.
    QCOMPARE(QString::fromStdString(s.bert().get(R::Location)),
        stored.isEmpty() ? QString::fromStdString(before.get(R::Location)) : stored);
    QVERIFY(s.folderFiles("PENDING-*").isEmpty());
    QCOMPARE(s.pendingList()->rowCount(), 0);
    // Cancel keeps what was typed.
    QCOMPARE(s.text("TULocation"), QStringLiteral("Moved Away"));
    node.logOff();
}

void TestPendingEditWindow::aTornFileIsSetAside()
{
    Session s;
    // The window is closed while the file is planted, so that it is met by the scan at the start,
    // as after an interrupted write.
    s.window.reset();
    const QString torn = s.environment->boardFolder() + QStringLiteral("/PENDING-1-1.JSON");
    // Breaks off inside a key, so the text is not valid JSON although its format and version lines
    // are whole.
    const QByteArray bytes = "{\n  \"format\": \"korvale-pending-edit\",\n  \"version\": 1,\n  \"boa";
    test::writeFile(torn, bytes);
    const UserRecord before = s.bert();
    s.restart();
    const QString told = QStringLiteral("set aside as PENDING-1-1.JSON.BAD: it is torn or no pending edit.");
    // Only the end of the notice is compared, which leaves open how it names what comes before
    // "set aside".
    QTRY_VERIFY(std::any_of(
        s.messages.begin(), s.messages.end(), [&](const QString &m) { return m.endsWith(told); }));
    QVERIFY(!QFile::exists(torn));
    // The file is renamed with its content untouched, so nothing of the sysop's edit is lost even
    // though it cannot be applied.
    QCOMPARE(test::readFile(torn + QStringLiteral(".BAD")), bytes);
    QCOMPARE(s.pendingList()->rowCount(), 0);
    s.ticks(3);
    QCOMPARE(s.bert(), before);
}

void TestPendingEditWindow::applyNowAndDiscardFromTheList()
{
    Session s;
    auto node = std::make_unique<ScriptedNode>(s.board, 1, "Bert");
    QVERIFY(node->loggedOn());
    s.ticks(1);
    s.editBert();
    s.window->jumpToPage(3);
    QCOMPARE(s.pendingList()->rowCount(), 1);
    // Discard asks first; No keeps the edit.
    QStringList questions;
    bool discard = false;
    // Replaces the handler that filled messages until now, so it has to record them itself. The
    // flag discard is captured by reference: setting it to true further down changes the answer
    // without a new handler.
    MessageBoxGui::setHandler([&](MessageBoxGui::Kind kind, const QString &, const QString &text) {
        s.messages << text;
        if (kind == MessageBoxGui::Kind::Question) {
            questions << text;
            return discard;
        }
        return true;
    });
    // Column 6 of a row holds its Discard button and column 5 its "Apply now" button.
    postClick(s.pendingList()->cellWidget(0, 6));
    QCOMPARE(questions, QStringList { QStringLiteral("Discard the pending changes to Bert (LOCATION)?") });
    QCOMPARE(s.pendingList()->rowCount(), 1);
    // Apply now writes it while Bert is still online, and keeps it for the
    // logoff, where the node writes its older copy back.
    postClick(s.pendingList()->cellWidget(0, 5));
    QCOMPARE(s.bert().get(R::Location), std::string("Moved Away"));
    QCOMPARE(s.pendingList()->rowCount(), 1);
    QCOMPARE(s.pendingCell(0, 4), QStringLiteral("waits: applied now, and again after the logoff"));
    // The node's copy still has the old location, so this write undoes what "Apply now" stored.
    // The check after the ticks passes only if the edit was kept and applied once more.
    node->logOff();
    s.ticks(4);
    QTRY_VERIFY(s.messages.contains(Landed));
    QCOMPARE(s.bert().get(R::Location), std::string("Moved Away"));
    QCOMPARE(s.pendingList()->rowCount(), 0);

    // A second edit while Bert is on again, discarded.
    node = std::make_unique<ScriptedNode>(s.board, 1, "Bert");
    QVERIFY(node->loggedOn());
    s.ticks(1);
    s.window->jumpToPage(5);
    s.retype("TULocation", QStringLiteral("Never There"));
    s.click("ButtonUserSave");
    s.window->jumpToPage(3);
    QCOMPARE(s.pendingList()->rowCount(), 1);
    discard = true;
    postClick(s.pendingList()->cellWidget(0, 6));
    QCOMPARE(s.pendingList()->rowCount(), 0);
    QVERIFY(s.folderFiles("PENDING-*").isEmpty());
    node->logOff();
    s.ticks(3);
    // The second node read "Moved Away" at its logon and writes just that back. "Never There"
    // would show up here only if the discarded edit had been applied after all.
    QCOMPARE(s.bert().get(R::Location), std::string("Moved Away"));
}

void TestPendingEditWindow::deletingTheUserAsksAboutTheEdit()
{
    Session s;
    ScriptedNode node(s.board, 1, "Bert");
    QVERIFY(node.loggedOn());
    s.ticks(1);
    s.editBert();
    QCOMPARE(s.folderFiles("PENDING-*.JSON").size(), 1);
    s.window->jumpToPage(4);
    s.window->userEditor()->listPage()->selectRow(1);
    // Cleared so that the question found below can only come from the delete, not from the save
    // before it.
    s.messages.clear();
    s.answerChoices(1); // "Delete now"
    s.click("Button2");
    QVERIFY(s.messages.contains(
        QStringLiteral("Bert has changes that wait for the logoff (LOCATION). Discard them?")));
    QVERIFY(s.folderFiles("PENDING-*").isEmpty());
    QVERIFY(s.bert().get(R::Deleted) != 0);
    node.logOff();
}

void TestPendingEditWindow::deletingAnOnlineUser_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("Delete after logoff") << 0;
    // The button indexes are those of the delete choice; each one takes its own branch in the
    // test, and the rows for 0 and 2 return early.
    QTest::newRow("Delete now: the node's copy is told") << 1;
    QTest::newRow("Cancel") << 2;
}

void TestPendingEditWindow::deletingAnOnlineUser()
{
    QFETCH(int, button);
    // Declared before the session and so destroyed after it, because a message handler set below
    // keeps a reference to it.
    QStringList questions;
    Session s;
    const UserRecord before = s.bert();
    ScriptedNode node(s.board, 1, "Bert");
    QVERIFY(node.loggedOn());
    s.ticks(1);
    s.window->jumpToPage(4);
    s.window->userEditor()->listPage()->selectRow(1);
    s.answerChoices(button);
    s.click("Button2");
    QCOMPARE(s.asked,
        QStringList {
            QStringLiteral("Bert is online on node 3. A node writes its own copy of the user back at "
                           "logoff.|Delete after logoff|Delete now|Cancel") });
    if (button == 2) {
        QCOMPARE(s.bert(), before);
        QVERIFY(s.folderFiles("PENDING-*").isEmpty());
        node.logOff();
        return;
    }
    if (button == 0) {
        // Nothing written yet: the delete waits in the list.
        QCOMPARE(s.bert(), before);
        s.window->jumpToPage(3);
        QCOMPARE(s.pendingList()->rowCount(), 1);
        QCOMPARE(s.pendingCell(0, 2), QStringLiteral("DELETE USER"));
        // An edit of Bert meanwhile is not taken in silence.
        s.editBert();
        QVERIFY(s.messages.contains(QStringLiteral(
            "The delete of Bert waits for the logoff: changes to them are not kept. Discard the pending delete "
            "on the system information page to keep them.")));
        // The edit is refused, but what was typed stays in the form, and the list still holds the
        // one delete instead of a second row or a merged one.
        QCOMPARE(s.text("TULocation"), QStringLiteral("Moved Away")); // the form keeps them
        s.window->jumpToPage(3);
        QCOMPARE(s.pendingList()->rowCount(), 1);
        QCOMPARE(s.pendingCell(0, 2), QStringLiteral("DELETE USER"));
        // Discard asks in its own words; No keeps the delete.
        MessageBoxGui::setHandler([&](MessageBoxGui::Kind kind, const QString &, const QString &text) {
            s.messages << text;
            if (kind == MessageBoxGui::Kind::Question) {
                questions << text;
                return false;
            }
            return true;
        });
        postClick(s.pendingList()->cellWidget(0, 6));
        QCOMPARE(questions, QStringList { QStringLiteral("Discard the pending delete of Bert?") });
        QCOMPARE(s.pendingList()->rowCount(), 1);
        s.ticks(2);
        QCOMPARE(s.bert(), before);
        node.logOff(); // the node writes its copy back
        s.ticks(4);
        const QString deleted = QStringLiteral("Deleted Bert after the logoff from node 3.");
        QTRY_VERIFY(s.messages.contains(deleted));
        QCOMPARE(s.messages.count(deleted), 1);
        // The node has just written a live Bert over the record, so this name and the Deleted flag
        // can only come from the waiting delete, applied after that write.
        QCOMPARE(s.bert().get(R::UserName), std::string("<<Deleted User>>"));
        QVERIFY(s.bert().get(R::Deleted) != 0);
        QCOMPARE(s.pendingList()->rowCount(), 0);
        QVERIFY(s.folderFiles("PENDING-*").isEmpty());
        const HistoryRead history = ReadHistory(s.window->state().board);
        // One entry in all: waiting, the refused edit and the kept question leave no line in the
        // history. The entry carries the name from before the delete, not the placeholder that the
        // record now holds.
        QCOMPARE(history.entries.size(), std::size_t(1));
        QCOMPARE(history.entries[0].operation, std::string(HistoryOperation::Delete));
        QCOMPARE(history.entries[0].name, std::string("Bert"));
        return;
    }
    // Deleted at once; the node's logoff brings Bert back, and the sysop is
    // told so.
    QVERIFY(s.bert().get(R::Deleted) != 0);
    QVERIFY(s.folderFiles("PENDING-*").isEmpty());
    QTest::qWait(1100);
    s.ticks(3); // still online: the reads go on
    const QString undone = QStringLiteral("A node wrote its copy of Bert back over your delete: Bert is a "
                                          "user again. Delete them when they are "
                                          "not online.");
    QVERIFY(!s.messages.contains(undone));
    // The node's copy dates from before the delete, so its write clears the Deleted flag again.
    // Nothing waits in this case: the window reports the undone delete but does not repeat it, and
    // the name is "Bert" again at the end.
    node.logOff();
    s.ticks(2);
    QTRY_VERIFY(s.messages.contains(undone));
    QCOMPARE(s.bert().get(R::UserName), std::string("Bert"));
}

void TestPendingEditWindow::theCrunchCarriesTheEdits()
{
    Session s;
    UserRecord carl = test::readUser(s.board, 0);
    // Marks Carl as deleted straight in the file, which makes him the record that the crunch
    // drops.
    carl.set(R::Deleted, 1);
    QCOMPARE(WriteUserRecord(Board::ofBbsDir(test::dosDir(s.board)), 0, carl), 0);
    // Both were online when the sysop saved them (as the watcher last saw).
    BbsState &state = s.window->state();
    // Setting the state by hand stands in for a node. No tick runs before the saves, and no
    // process will write an old copy back.
    state.nodeUsers[2] = "Carl";
    s.window->openUser(0);
    s.window->jumpToPage(5);
    s.retype("TULocation", QStringLiteral("Nowhere"));
    s.click("ButtonUserSave");
    state.nodeUsers[3] = "Bert";
    s.editBert();
    QCOMPARE(state.pendingEdits.edits().size(), std::size_t(2));
    // Both callers are gone before the crunch, yet no tick has run, so both edits still wait when
    // it starts.
    state.nodeUsers.fill("");
    s.window->jumpToPage(4);
    s.messages.clear();
    s.click("TUButtonCrunchUserbase");
    // Carl is gone, and so is his edit, set aside; Bert's follows him to 0.
    QVERIFY(std::any_of(s.messages.begin(), s.messages.end(),
        [](const QString &m) { return m.endsWith(QStringLiteral(": the crunch removed Carl.")); }));
    QCOMPARE(state.pendingEdits.edits().size(), std::size_t(1));
    // The crunch moves Bert from record 1 to 0 and Anna from 2 to 1. An edit that kept number 1
    // would be aimed at Anna's record, so its number has to move with the user.
    QCOMPARE(state.pendingEdits.edits().at(0).number, 0);
    QCOMPARE(s.folderFiles("PENDING-*.BAD").size(), 1);
    s.ticks(4);
    QTRY_VERIFY(s.messages.contains(Landed));
    QCOMPARE(test::readUser(s.board, 0).get(R::UserName), std::string("Bert"));
    QCOMPARE(test::readUser(s.board, 0).get(R::Location), std::string("Moved Away"));
}

void TestPendingEditWindow::aSaveANodeWroteOverAsksTheNextTime()
{
    Session s;
    // A node that keeps USERS.DAT open with its copy of Bert and writes it
    // back at each update, and that NODE.CFG does not show.
    test::ChildOpen::Plan plan;
    plan.path = s.usersPath();
    // One record into the file, which is Bert's. The node writes its copy there again and again,
    // at the interval of 200 ms given below.
    plan.offset = R::Size;
    plan.length = int(R::Size);
    plan.writeMs = 200;
    test::ChildOpen node(plan);
    QVERIFY(node.opened());
    s.editBert();
    QVERIFY(s.asked.isEmpty()); // nobody online as far as NODE.CFG tells
    // Waits until the node has really overwritten the save; only then is there something for the
    // window to notice.
    QTRY_VERIFY(s.bert().get(R::Location) != "Moved Away");
    QTest::qWait(1100);
    s.ticks(2);
    QTRY_VERIFY(std::any_of(s.messages.begin(), s.messages.end(),
        [](const QString &m) { return m.startsWith(QStringLiteral("A node wrote an older copy of Bert")); }));
    // Saves again without retyping. The record went back to the old location, so the form differs
    // from it once more, and this time the window asks although NODE.CFG shows nobody.
    s.click("ButtonUserSave");
    QCOMPARE(s.asked,
        QStringList {
            QStringLiteral("Bert may be online: a node wrote an older copy over your last save. A node "
                           "writes its own copy of the user back at logoff.|Apply after logoff|Save "
                           "now|Cancel") });
    const std::vector<PendingEdit> &edits = s.window->state().pendingEdits.edits();
    QCOMPARE(edits.size(), std::size_t(1));
    // No node number is known here, so -1 is stored, and the notice below says "after the logoff"
    // without "from node".
    QCOMPARE(edits[0].node, -1);
    QCOMPARE(edits[0].fieldNames(), std::vector<std::string> { "Location" });
    // The node has to stop before the ticks, otherwise its next write would undo the edit again
    // while it is being checked.
    node.stop();
    s.ticks(4);
    QTRY_VERIFY(std::any_of(s.messages.begin(), s.messages.end(), [](const QString &m) {
        return m.startsWith(QStringLiteral("Applied the pending changes to Bert after the logoff: LOCATION"));
    }));
    // The edit took the undone save over: the next save of Bert, with no
    // node at work, is written at once and asks nothing.
    s.window->jumpToPage(5);
    s.retype("TULocation", QStringLiteral("Back Home"));
    s.click("ButtonUserSave");
    // Still the one question from before: the new save has added none.
    QCOMPARE(s.asked.size(), 1);
    QCOMPARE(s.bert().get(R::Location), std::string("Back Home"));
    QVERIFY(s.window->state().pendingEdits.edits().empty());
}

void TestPendingEditWindow::aNewNameAndLevelReachTheList()
{
    Session s;
    BbsState &state = s.window->state();
    state.nodeUsers[3] = "Bert";
    s.window->openUser(1);
    s.window->jumpToPage(5);
    s.retype("TUName", QStringLiteral("Bertram"));
    s.retype("TUSeclvl", QStringLiteral("77"));
    s.click("ButtonUserSave");
    QCOMPARE(s.window->state().pendingEdits.edits().size(), std::size_t(1));
    // The sysop has moved on to another user meanwhile.
    s.window->openUser(2);
    // With Anna in the form, the landing edit has to update Bert's list row and his index entry
    // while leaving the form alone; the checks below cover all three. The notice still uses the
    // name Bert had when the edit was made.
    state.nodeUsers.fill("");
    s.ticks(4);
    QTRY_VERIFY(s.messages.contains(QStringLiteral(
        "Applied the pending changes to Bert after the logoff from node 3: USERNAME, SECURITY LEVEL")));
    UserListModel *list = s.window->userEditor()->listPage()->model();
    QCOMPARE(list->cellText(1, 1).trimmed(), QStringLiteral("Bertram"));
    QCOMPARE(list->cellText(1, 3).trimmed(), QStringLiteral("77"));
    // The lookup by the new name must give record 1, so the index was brought up to date along
    // with the record.
    QCOMPARE(FindUserInIndex(state.board, "Bertram"), 1);
    QCOMPARE(s.text("TUName"), QStringLiteral("Anna"));
}

void TestPendingEditWindow::applyNowWaitsForANodesLock()
{
    Session s;
    BbsState &state = s.window->state();
    state.nodeUsers[3] = "Bert";
    const UserRecord before = s.bert();
    s.editBert();
    s.window->jumpToPage(3);
    QCOMPARE(s.pendingList()->rowCount(), 1);
    {
        // A node holds the user base through every attempt of "Apply now".
        test::ChildLock lock(s.usersPath());
        QVERIFY(lock.held());
        // Reset so that only the waits during this click count. A value above 0 afterwards shows
        // that the window paused between attempts instead of giving up at the first refusal.
        s.delays = 0;
        postClick(s.pendingList()->cellWidget(0, 5));
        QTRY_VERIFY(s.messages.contains(QStringLiteral(
            "The pending changes to Bert could not be written: a node holds the user base; they are applied "
            "after the logoff from node 3.")));
        QVERIFY(s.delays > 0);
        QCOMPARE(s.bert(), before);
        QCOMPARE(s.pendingList()->rowCount(), 1);
    }
    // Nothing lost: the logoff lands it.
    state.nodeUsers.fill("");
    s.ticks(4);
    QTRY_VERIFY(s.messages.contains(Landed));
    QCOMPARE(s.bert().get(R::Location), std::string("Moved Away"));
}

void TestPendingEditWindow::theListHasRoomInTheWindow()
{
    Session s;
    s.window->state().nodeUsers[3] = "Bert";
    s.editBert();
    s.window->jumpToPage(3);
    QTableWidget *list = s.pendingList();
    QCOMPARE(list->rowCount(), 1);
    // The window keeps its fixed size: no panel of the page is squeezed
    // below its own height, and the list shows its header and two rows.
    const QList<QFrame *> panels
        = s.window->findChildren<QFrame *>(QRegularExpression(QStringLiteral("^Panel")));
    // Guards the loop below: if the name pattern found no panels, the loop would pass without
    // checking anything.
    QVERIFY(panels.size() >= 11);
    for (const QFrame *panel : panels) {
        QVERIFY2(panel->height() >= panel->minimumSizeHint().height(), qPrintable(panel->objectName()));
    }
    // The viewport does not include the header, so it has to hold two rows by itself. Row 0 is the
    // only one there is and serves as the measure.
    QVERIFY(list->viewport()->height() >= 2 * list->rowHeight(0));
    // At the end of the page it is in view, and so are its buttons.
    auto *scroll = s.window->findChild<QScrollArea *>(QStringLiteral("SystemInfoScroll"));
    QVERIFY(scroll);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // Mapped after scrolling to the end, so the rectangle is where the list appears in the visible
    // part of the page.
    const QRect shown(list->mapTo(scroll->viewport(), QPoint(0, 0)), list->size());
    QVERIFY(scroll->viewport()->rect().contains(shown));
    // Both buttons of the row, with no scrolling sideways.
    for (const int column : { 5, 6 }) {
        const QWidget *button = list->cellWidget(0, column);
        // Cell widgets are children of the list's viewport, so their position can be compared with
        // its rectangle without mapping.
        QVERIFY(list->viewport()->rect().contains(QRect(button->pos(), button->size())));
    }
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
}

void TestPendingEditWindow::aLaterNoticeIsAddedToTheOpenOne()
{
    Session s;
    BbsState &state = s.window->state();
    state.nodeUsers[3] = "Bert";
    state.nodeUsers[5] = "Anna";
    s.editBert();
    s.window->openUser(2);
    s.retype("TULocation", QStringLiteral("Upstairs"));
    s.click("ButtonUserSave");
    QCOMPARE(state.pendingEdits.edits().size(), std::size_t(2));
    // The real notice box: Bert's edit lands first, Anna's some ticks later,
    // while the sysop has not yet read the first.
    MessageBoxGui::setHandler({});
    // With the recording handler gone, the notices are read from the boxes themselves. They are
    // looked up afresh on each call, so the checks also hold if a box is replaced.
    const auto notices
        = [&s]() { return s.window->findChildren<QMessageBox *>(QStringLiteral("NoticeBox")); };
    // Only Bert leaves; Anna stays online on node 5, so her edit goes on waiting while his lands.
    state.nodeUsers[3].clear();
    s.ticks(4);
    QTRY_COMPARE(notices().size(), 1);
    QCOMPARE(notices().first()->text(), Landed);
    // Another notice of the window (a statistics warning, say) leaves it.
    MessageBoxGui::notice(s.window.get(), QStringLiteral("<<< 2 Msg's for Mara >>>"));
    state.nodeUsers[5].clear();
    s.ticks(4);
    const QString anna
        = QStringLiteral("Applied the pending changes to Anna after the logoff from node 5: LOCATION");
    const auto shows = [&](const QString &text) {
        const QList<QMessageBox *> boxes = notices();
        return std::any_of(
            boxes.begin(), boxes.end(), [&](const QMessageBox *box) { return box->text() == text; });
    };
    // The expected box holds both lines in one text, Bert's first, so the later notice must have
    // been added to his and not to the unrelated one.
    QTRY_VERIFY(shows(Landed + QLatin1Char('\n') + anna));
    for (QMessageBox *box : notices()) {
        box->close();
    }
}

void TestPendingEditWindow::aLaterSaveNowIsWhatLands()
{
    Session s;
    const UserRecord before = s.bert();
    ScriptedNode node(s.board, 1, "Bert");
    QVERIFY(node.loggedOn());
    s.ticks(1);
    s.editBert();
    QCOMPARE(s.window->state().pendingEdits.edits().size(), std::size_t(1));
    // The sysop changes their mind and saves at once, the level too.
    s.answerChoices(1);
    // The first save left "Moved Away" waiting for LOCATION. This one writes "Rome" and the level
    // 55 at once, and must also replace the waiting value, or the older text would land after the
    // logoff.
    s.retype("TULocation", QStringLiteral("Rome"));
    s.retype("TUSeclvl", QStringLiteral("55"));
    s.click("ButtonUserSave");
    QCOMPARE(s.bert().get(R::Location), std::string("Rome"));
    // The node's logoff writes its older copy; what lands is the latest
    // value of the field that waited, and only that field.
    node.logOff();
    s.ticks(4);
    QTRY_VERIFY(s.messages.contains(Landed));
    const UserRecord after = s.bert();
    QCOMPARE(after.get(R::Location), std::string("Rome"));
    // The level was saved at once and did not wait, so the node's copy put the old value back and
    // nothing restores 55. The edit carries LOCATION alone, and Calls is one higher from the
    // node's logoff.
    QCOMPARE(after.get(R::SecurityLevel), before.get(R::SecurityLevel));
    QCOMPARE(after.get(R::Calls), static_cast<std::uint16_t>(before.get(R::Calls) + 1));
    QVERIFY(s.window->state().pendingEdits.edits().empty());
}

QTEST_MAIN(TestPendingEditWindow)
void TestPendingEditWindow::anEditBeingCheckedSurvivesASwitchOfInstallation()
{
    // The sysop who sees the switch, and drive N: with the second board.
    const QString drive = test::makeTempDir();
    test::writeBoard(drive + QStringLiteral("/bbs2"), { test::makeUser("Other Sysop") },
        test::sampleConfig("Other Sysop"));
    const QString dir = test::makeTempDir();
    test::writeBoard(dir, { test::makeUser("Carl"), test::makeUser("Bert", 20), test::makeUser("Anna") },
        test::sampleConfig("QeVoRiN"));
    test::RunningWindow s;
    s.start(dir);
    // The link named n: in dosdevices is how Wine maps a drive letter to a folder; through it the
    // second board can be reached as N:\BBS2.
    QDir().mkpath(s.environment->programDir() + QStringLiteral("dosdevices"));
    QVERIFY(QFile::link(
        QDir(drive).absolutePath(), s.environment->programDir() + QStringLiteral("dosdevices/n:")));
    MessageBoxGui::setChoiceHandler(
        [](const MessageBoxGui::Choice &) { return MessageBoxGui::ChoiceAnswer { 0, false }; });
    BbsState &state = s.window->state();
    state.nodeUsers[3] = "Bert";
    s.window->openUser(1);
    s.window->jumpToPage(5);
    s.retype("TULocation", QStringLiteral("Moved Away"));
    s.click("ButtonUserSave"); // "Apply after logoff"
    // This test has no Session to clear the handler at its end, so it does so as soon as the one
    // question is answered.
    MessageBoxGui::setChoiceHandler({});
    QCOMPARE(state.pendingEdits.edits().size(), std::size_t(1));
    state.nodeUsers.fill("");
    // Nobody is online any more, and two ticks are enough to write the edit but not to finish
    // checking it. The switch below has to fall into exactly this state.
    s.window->runTimerTick();
    s.window->runTimerTick();
    QCOMPARE(test::readUser(dir, 1).get(R::Location), std::string("Moved Away"));
    QCOMPARE(state.pendingEdits.stateOf(state.pendingEdits.edits().at(0).id), PendingEdits::State::Checking);
    // To the other board and back, while its reads are due.
    auto *button = s.find<QPushButton>("InstallSwitch");
    QTest::mouseClick(button, Qt::LeftButton);
    // Makes sure that the first click really changed the board; otherwise the second would not be
    // a return, and the test would prove nothing.
    QCOMPARE(QString::fromStdString(state.board.bbsDir()), QStringLiteral("N:\\BBS2\\"));
    QTest::mouseClick(button, Qt::LeftButton);
    // Back on the first board, these ticks must finish the check that was under way, without
    // writing the edit again or taking its own write for a node's.
    for (int i = 0; i < 4; ++i) {
        s.window->runTimerTick();
    }
    // Landed once, told truly: no node changed LOCATION, one line of history.
    QTRY_VERIFY(s.messages.contains(Landed));
    QCOMPARE(s.messages.filter(QStringLiteral("Applied the pending changes")).size(), 1);
    QVERIFY(s.messages.filter(QStringLiteral("a node had changed")).isEmpty());
    QVERIFY(state.pendingEdits.edits().empty());
    // A second application after the return would have left a second entry.
    QCOMPARE(ReadHistory(state.board).entries.size(), std::size_t(1));
}

#include "tst_pendingeditwindow.moc"
