// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardFixture.h"
#include "ChildLock.h"
#include "ForkedChild.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include "app/TTabbedNotebookDlg.h"
#include "bbsfiles/BbsState.h"
#include "bbsfiles/ChangeHistory.h"
#include "bbsfiles/UserBase.h"
#include "dos/WaitHelpers.h"
#include "usereditor/HistoryDialog.h"
#include "usereditor/TTPresetsDialog.h"
#include "usereditor/TTUserSortDlg.h"
#include "usereditor/UserEditorWidget.h"
#include "usereditor/UserListPage.h"
#include "widgets/MessageBoxGui.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace korvale;

namespace {

using R = UserRecord;
// init() sets the history clock to this value, so the expected lines can be written out as
// literals. A line shows it as 2027-01-02 23:13:43, without the milliseconds and the offset.
const std::string Now = "2027-01-02T23:13:43.123+01:00";

// Makes one record per name and keeps the order of the list, so a name's index is also its user
// index on the board. A leading '-' marks the user as deleted; the dash stays part of the name
// handed to makeUser.
std::vector<UserRecord> namedUsers(const QStringList &names)
{
    std::vector<UserRecord> users;
    for (const QString &name : names) {
        UserRecord u = test::makeUser(name.toStdString());
        u.set(R::Deleted, name.startsWith('-'));
        users.push_back(u);
    }
    return users;
}

// A board window over the given users, with shortcuts for what the tests do in the editor. The
// indexes passed to mark() and edit() count from 0, while history lines count from 1: with the
// default names, index 1 is "#2 Bert".
struct Session : test::BoardWindow
{
    explicit Session(const QStringList &names = { "Anna", "Bert", "-Carl", "Dora" })
        : BoardWindow(namedUsers(names))
    {
    }
    BbsState &state() { return window->state(); }
    // Selects the row that the next list button acts on. Rows follow the user order here: with
    // four users, mark(3) and a copy give "copy of #4".
    void mark(int row)
    {
        window->jumpToPage(4);
        window->userEditor()->listPage()->selectRow(row);
    }
    // Opens user n on page 2.
    void edit(int n)
    {
        window->openUser(n);
        window->jumpToPage(5);
    }
    // Reads the history from the board again on each call, so a test sees what was recorded and
    // not what a dialog shows.
    std::vector<HistoryEntry> lines() { return ReadHistory(state().board).entries; }
    QString last()
    {
        const std::vector<HistoryEntry> all = lines();
        // back() on an empty vector is undefined, so an empty history gives an empty string, which
        // then fails the comparison in the test.
        return all.empty() ? QString() : QString::fromStdString(DescribeHistoryEntry(all.back()));
    }
    // Clicks "History" and runs `inside` on the dialog once it shows.
    void withHistory(const std::function<void(HistoryDialog *)> &inside)
    {
        // Tells whether the lambda ran to its end. A failed QTRY_VERIFY leaves just the lambda and
        // keeps this false, while a failed check within `inside` leaves `inside` alone, so the
        // dialog still gets closed.
        bool ran = false;
        // The timer is armed before the click because the click on "TUHistory" has to run the
        // event loop while the dialog is open. Armed after it, the lambda would come too late to
        // work on the dialog. The captured locals stay valid, as the click returns within this
        // method.
        QTimer::singleShot(0, [&]() {
            auto *dialog = window->findChild<HistoryDialog *>("HistoryDialog");
            QTRY_VERIFY(dialog && dialog->isVisible());
            inside(dialog);
            ran = true;
            // An action in `inside` may have closed the dialog already. Otherwise it is closed
            // here, so that the click which opened it can return.
            if (dialog->isVisible()) {
                QTest::mouseClick(dialog->findChild<QPushButton *>("HistoryClose"), Qt::LeftButton);
            }
        });
        click("TUHistory");
        QVERIFY(ran);
    }
    // Takes the texts from the list's model, top row first, so rows scrolled out of view count as
    // well.
    static QStringList shown(HistoryDialog *dialog)
    {
        QStringList rows;
        QAbstractItemModel *model = dialog->findChild<QListView *>("HistoryList")->model();
        for (int i = 0; i < model->rowCount(); ++i) {
            rows << model->index(i, 0).data().toString();
        }
        return rows;
    }
    void undoFromHistory()
    {
        withHistory([](HistoryDialog *dialog) {
            auto *undo = dialog->findChild<QPushButton *>("HistoryUndo");
            // A disabled button ignores the click, and the test would then fail later for a reason
            // that is hard to see.
            QVERIFY(undo->isEnabled());
            QTest::mouseClick(undo, Qt::LeftButton);
        });
    }
};

using Operation = std::function<void(Session &)>;

} // namespace

// Lets a std::function travel as a column of a QTest data table, from addColumn to QFETCH.
Q_DECLARE_METATYPE(Operation)

class TestHistory : public QObject
{
    Q_OBJECT
private slots:
    void init() { SetHistoryClockForTests(Now); }
    // QTest runs init() and cleanup() around each test function and each data row, also when a
    // check failed. The history is closed here so that the next Session does not go on with this
    // one's.
    void cleanup()
    {
        SetHistoryClockForTests({});
        CloseHistory();
    }
    void eachWriteIsALine_data();
    void eachWriteIsALine();
    void failedWriteIsNoLine();
    void failedLineKeepsTheWrite();
    void historyOfTheShownUser();
    void undoLastSave();
    void undoKeepsANodesChange();
    void undoWithNothingLeft_data();
    void undoWithNothingLeft();
    void undoWaitsForANode();
    void printedWithoutADisplay();
};

// Each row pairs an operation with the exact text of the one line it must leave. The numbers refer
// to the users of eachWriteIsALine(): #1 Dora, #2 Bert, #3 -Carl (deleted) and #4 Anna.
void TestHistory::eachWriteIsALine_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("line");
    const QString at = QStringLiteral("2027-01-02 23:13:43  ");

    // Two changed fields in one save make one line. Text values stand in quotes and numbers
    // without them.
    QTest::newRow("save") << Operation([](Session &s) {
        s.edit(1);
        s.retype("TULocation", "Lyon");
        s.retype("TUSeclvl", "77");
        s.click("ButtonUserSave");
    }) << at + "save  #2 Bert (Location \"Harbour Town\" -> \"Lyon\", SecurityLevel 10 -> 77)";
    // The preset fills the form and the save writes it. As eachWriteIsALine() wants exactly one
    // line, applying the preset must not record one of its own; the save names the preset and the
    // values it changed.
    QTest::newRow("save of a preset") << Operation([](Session &s) {
        s.edit(0);
        QTimer::singleShot(0, [&s]() {
            auto *dialog = s.window->userEditor()->presetsDialog();
            QTRY_VERIFY(dialog->isVisible());
            QTest::mouseClick(dialog->findChild<QRadioButton *>("TUPreset2"), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton *>("OKBtn"), Qt::LeftButton);
        });
        s.click("TUPresets");
        s.click("ButtonUserSave");
    })
                                      << at
            + "save  #1 Dora (preset 2: SecurityLevel 10 -> 40, Ratio 5 -> 3, RatioType 1 -> 2, TimeLeft 45 "
              "-> 60, conference 3 on, conference 4 on, DayLimit 512000 -> 200000)";
    // The board holds four users, so the new one becomes #5 whichever row is marked.
    QTest::newRow("add") << Operation([](Session &s) {
        s.mark(0);
        s.click("Button1");
    }) << at + "add  #5 NewUser";
    QTest::newRow("delete") << Operation([](Session &s) {
        s.mark(1);
        s.click("Button2");
    }) << at + "delete  #2 Bert";
    // Row 3 is Anna, user #4. The copy goes to the end as #5 and gets a name of its own, Anna_2.
    QTest::newRow("copy") << Operation([](Session &s) {
        s.mark(3);
        s.click("TUCopyUser");
    }) << at + "copy  #5 Anna_2 (copy of #4)";
    // The deleted #3 drops out and leaves three users. Anna moves from #4 to #3, the one
    // renumbering; Dora and Bert keep their numbers.
    QTest::newRow("crunch") << Operation([](Session &s) {
        s.mark(0);
        s.click("TUButtonCrunchUserbase");
    }) << at + "crunch  4 -> 3 users, 1 renumbered, 1 removed";
    // OK accepts the dialog's settings as they stand. All four users must move, as they do when
    // sorted by name with '-' ahead of the letters: -Carl goes from 3 to 1, Anna from 4 to 2, Bert
    // from 2 to 3 and Dora from 1 to 4.
    QTest::newRow("sort") << Operation([](Session &s) {
        auto *dialog = s.window->findChild<TTUserSortDlg *>("TUserSortDlg");
        QTimer::singleShot(0, [dialog]() {
            QTRY_VERIFY(dialog->isVisible());
            QTest::mouseClick(dialog->findChild<QPushButton *>("OKBtn"), Qt::LeftButton);
        });
        s.mark(0);
        s.click("TUButtonSortUser");
    }) << at + "sort  4 -> 4 users, 4 renumbered";
}

void TestHistory::eachWriteIsALine()
{
    QFETCH(Operation, operation);
    QFETCH(QString, line);
    // The names are out of order so that the sort has work to do, and one user is deleted so that
    // the crunch has a record to remove.
    Session s({ "Dora", "Bert", "-Carl", "Anna" });
    operation(s);
    // The count comes first: an operation that recorded its step twice would otherwise pass on the
    // text of its last line.
    QCOMPARE(s.lines().size(), std::size_t(1));
    QCOMPARE(s.last(), line);
}

void TestHistory::failedWriteIsNoLine()
{
    Session s;
    s.edit(1);
    s.retype("TULocation", "Lyon");
    {
        // Another process holds the users file for the length of this block, so the save cannot
        // get at it. held() is checked first, since without the lock the save would go through.
        test::ChildLock node(s.usersPath());
        QVERIFY(node.held());
        s.click("ButtonUserSave");
    }
    QVERIFY(s.messages.contains("Error during writing!"));
    // A line stands for a write that took place, so a save that failed must leave none.
    QVERIFY(s.lines().empty());
}

void TestHistory::failedLineKeepsTheWrite()
{
    // A link planted at the history's name: the save stands, and says that
    // the history could not note it.
    Session s;
    // The link's target lies outside the board and has known content. The last comparison of the
    // test thus shows whether anything was written through the link.
    const QString elsewhere = test::makeTempDir() + "/planted";
    test::writeFile(elsewhere, "untouched");
    // QFile::link does not replace an existing file, so this has to come before the first recorded
    // change creates the history.
    QVERIFY(QFile::link(elsewhere, QString::fromStdString(HistoryFile(s.state().board))));
    s.edit(1);
    s.retype("TULocation", "Lyon");
    s.click("ButtonUserSave");
    QCOMPARE(test::readUser(s.board, 1).get(R::Location), std::string("Lyon"));
    QCOMPARE(s.text("TULocation"), QStringLiteral("Lyon"));
    // The count is compared before messages[0] is read, which also makes sure that the index is
    // valid.
    QCOMPARE(s.messages.size(), 1);
    QVERIFY2(s.messages[0].startsWith("The change was written, but the history could not note it"),
        qPrintable(s.messages[0]));
    QCOMPARE(test::fileBytes(elsewhere), QByteArray("untouched"));
}

// The dialog lists the changes of the user in the form: Anna's save, made between Bert's two, must
// not show up. The newest line comes first, and since the fixed clock gives all lines the same
// time, the order has to come from their sequence.
void TestHistory::historyOfTheShownUser()
{
    Session s;
    s.edit(1);
    s.retype("TULocation", "Lyon");
    s.click("ButtonUserSave");
    s.edit(0);
    s.retype("TULocation", "Oslo");
    s.click("ButtonUserSave");
    s.edit(1);
    s.retype("TUSeclvl", "55");
    s.click("ButtonUserSave");
    s.withHistory([](HistoryDialog *dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("History of Bert"));
        QCOMPARE(Session::shown(dialog),
            (QStringList { "2027-01-02 23:13:43  save  #2 Bert (SecurityLevel 10 -> 55)",
                "2027-01-02 23:13:43  save  #2 Bert (Location \"Harbour Town\" -> \"Lyon\")" }));
        QVERIFY(dialog->findChild<QPushButton *>("HistoryUndo")->isEnabled());
    });
    // A user without a change, and a garbled line in the file.
    QFile file(QString::fromStdString(HistoryFile(s.state().board)));
    // Append keeps the three good lines, so the file holds these and one that cannot be parsed.
    QVERIFY(file.open(QIODevice::Append));
    file.write("{\"garbage\n");
    file.close();
    // User 3 is Dora, who has no change. The unreadable line is reported all the same, and with
    // nothing to undo the button is disabled.
    s.edit(3);
    s.withHistory([](HistoryDialog *dialog) {
        QVERIFY(Session::shown(dialog).isEmpty());
        QCOMPARE(dialog->findChild<QLabel *>("HistoryStatus")->text(),
            QStringLiteral("No change of Dora is recorded.\n1 line of the history could not be read and "
                           "was left out."));
        QVERIFY(!dialog->findChild<QPushButton *>("HistoryUndo")->isEnabled());
    });
}

void TestHistory::undoLastSave()
{
    Session s;
    bool answer = false;
    // Replaces the message handler so that the test chooses the reply to a question; other
    // messages are accepted. `answer` is captured by reference, so a later assignment changes the
    // next reply.
    MessageBoxGui::setHandler([&](MessageBoxGui::Kind kind, const QString &, const QString &text) {
        s.messages << text;
        return kind == MessageBoxGui::Kind::Question ? answer : true;
    });
    // Read before the edit, to have the original values at hand when the undo is checked.
    const UserRecord before = test::readUser(s.board, 1);
    s.edit(1);
    s.retype("TULocation", "Lyon");
    s.click("ButtonUserSave");
    QCOMPARE(test::readUser(s.board, 1).get(R::Location), std::string("Lyon"));
    // Typed and not saved: the undo asks first, and No keeps everything.
    s.retype("TUphone", "555-0199");
    answer = false;
    // Answering No must keep the typed phone number in the form and add no line to the history.
    s.undoFromHistory();
    QCOMPARE(s.text("TUphone"), QStringLiteral("555-0199"));
    QCOMPARE(s.lines().size(), std::size_t(1));
    answer = true;
    s.undoFromHistory();
    // After Yes the old location is on disk and in the form, and the typed phone number is gone
    // because the form shows the stored record again.
    QCOMPARE(test::readUser(s.board, 1).get(R::Location), before.get(R::Location));
    QCOMPARE(s.text("TULocation"), QString::fromStdString(before.get(R::Location)));
    QCOMPARE(s.text("TUphone"), QString::fromStdString(before.get(R::Phone)));
    // The undo is itself a recorded change. It names the save it puts back and gives the values in
    // reverse, from "Lyon" to "Harbour Town".
    QCOMPARE(s.last(),
        QStringLiteral(
            "2027-01-02 23:13:43  undo  #2 Bert (puts back the save of 2027-01-02 23:13:43: Location "
            "\"Lyon\" -> \"Harbour Town\")"));
    // The two questions, and nothing else.
    const QString question = QStringLiteral(
        "The form holds changes to Bert that are not saved: the undo discards them. Undo the last save?");
    QCOMPARE(s.messages, (QStringList { question, question }));
}

// An undo works field by field. Location still holds what the save wrote and goes back; TimeLeft
// was saved as 90 but is now 12, so the node's value stays; Calls was not part of the save and
// keeps its 7.
void TestHistory::undoKeepsANodesChange()
{
    Session s;
    s.edit(1);
    s.retype("TULocation", "Lyon");
    s.retype("TUTime", "90");
    s.click("ButtonUserSave");
    // A node's logoff writes the time left and a call, after the save.
    const Board board = s.state().board;
    test::ForkedChild node;
    node.start([] { return true; },
        [board] {
            UserRecord user;
            ReadUserRecord(board, 1, user);
            user.set(R::TimeLeft, 12);
            user.set(R::Calls, 7);
            WriteUserRecord(board, 1, user);
        });
    // The child must have finished writing before the undo reads the record, or the result would
    // depend on timing.
    node.wait();
    s.undoFromHistory();
    const UserRecord now = test::readUser(s.board, 1);
    QCOMPARE(now.get(R::Location), std::string("Harbour Town"));
    QCOMPARE(now.get(R::TimeLeft), std::uint16_t(12));
    QCOMPARE(now.get(R::Calls), std::uint16_t(7));
    // The form was loaded again after the undo: it shows the node's 12, filled up to three places,
    // and no longer the typed 90.
    QCOMPARE(s.text("TUTime"), QStringLiteral("_12"));
    // Calls is not mentioned, since the save being undone never touched it.
    QCOMPARE(s.messages,
        QStringList { "A node changed TimeLeft of Bert since that save: the node's values were kept." });
}

// In the first row both fields hold new values, Paris and 12. In the second the node has already
// restored "Harbour Town", so that field needs no undo; it is named after TimeLeft, hence the
// other order.
void TestHistory::undoWithNothingLeft_data()
{
    QTest::addColumn<QString>("nodeLocation");
    QTest::addColumn<QString>("fields");
    QTest::newRow("a node changed both") << "Paris"
                                         << "Location, TimeLeft";
    QTest::newRow("a node put one back") << "Harbour Town"
                                         << "TimeLeft, Location";
}

void TestHistory::undoWithNothingLeft()
{
    QFETCH(QString, nodeLocation);
    QFETCH(QString, fields);
    Session s;
    s.edit(1);
    s.retype("TULocation", "Lyon");
    s.retype("TUTime", "90");
    s.click("ButtonUserSave");
    // A node writes every field of that save after it.
    const Board board = s.state().board;
    const std::string location = nodeLocation.toStdString();
    test::ForkedChild node;
    node.start([] { return true; },
        [board, location] {
            UserRecord user;
            ReadUserRecord(board, 1, user);
            user.set(R::TimeLeft, 12);
            user.set(R::Location, location);
            WriteUserRecord(board, 1, user);
        });
    node.wait();
    // Taken after the node's write, so the comparison of the whole record below shows a change to
    // any field, not just the two that were saved.
    const UserRecord written = test::readUser(s.board, 1);
    s.undoFromHistory();
    // Nothing written, no line, and the save can still be undone.
    QVERIFY(test::readUser(s.board, 1).bytes == written.bytes);
    QCOMPARE(s.lines().size(), std::size_t(1));
    QCOMPARE(s.messages,
        QStringList { "There is nothing left to undo in the last save of Bert: a node changed every field of "
                      "it since ("
            + fields + ")." });
    // The refused undo must not use up the save: when the dialog opens again, the button is still
    // enabled.
    s.withHistory(
        [](HistoryDialog *dialog) { QVERIFY(dialog->findChild<QPushButton *>("HistoryUndo")->isEnabled()); });
}

void TestHistory::undoWaitsForANode()
{
    Session s;
    s.edit(1);
    s.retype("TULocation", "Lyon");
    s.click("ButtonUserSave");
    {
        // Held longer than every attempt: the undo fails and writes nothing.
        test::ChildLock node(s.usersPath());
        QVERIFY(node.held());
        // Set to zero so that just the waits of this undo are counted. A count above zero shows
        // that it tried again before it gave up.
        s.delays = 0;
        s.undoFromHistory();
        QVERIFY(s.delays > 0);
    }
    QCOMPARE(s.messages.size(), 1);
    QVERIFY(s.messages[0].startsWith("Error during"));
    QCOMPARE(test::readUser(s.board, 1).get(R::Location), std::string("Lyon"));
    QCOMPARE(s.lines().size(), std::size_t(1));
    {
        // Held for a moment: the undo waits and then writes.
        test::ChildLock node(s.usersPath(), 300);
        QVERIFY(node.held());
        // Without a handler the waits take real time, which the undo needs to outlast the lock.
        SetDelayHandler(nullptr);
        s.undoFromHistory();
    }
    QCOMPARE(test::readUser(s.board, 1).get(R::Location), std::string("Harbour Town"));
    // The save and the second undo. The attempt that failed left no line.
    QCOMPARE(s.lines().size(), std::size_t(2));
}

// Records three changes and one broken line through the window, then runs the built program as a
// separate process on the same board and compares what it prints.
void TestHistory::printedWithoutADisplay()
{
    Session s;
    s.edit(1);
    s.retype("TULocation", "Lyon");
    s.click("ButtonUserSave");
    s.mark(3);
    s.click("TUCopyUser");
    s.edit(1);
    s.retype("TUSeclvl", "55");
    s.click("ButtonUserSave");
    QFile file(QString::fromStdString(HistoryFile(s.state().board)));
    QVERIFY(file.open(QIODevice::Append));
    file.write("torn{\n");
    file.close();

    // Gives standard output and standard error joined by "|", so one comparison can cover both;
    // section('|', 0, 0) picks standard output alone.
    const auto run = [&](const QStringList &arguments, int exitCode) {
        QProcess korvale;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the program at the state folder of this test. The "korvale/" at the end of
        // programDir() is cut off, so "/tmp/x/korvale/" is passed as "/tmp/x/".
        env.insert("XDG_STATE_HOME", s.environment->programDir().chopped(QStringLiteral("korvale/").size()));
        // No display at all and no platform named, as cron runs it.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        korvale.setProcessEnvironment(env);
        korvale.start(QStringLiteral(KORVALE_BINARY_DIR "/korvale"), arguments);
        // QVERIFY and QCOMPARE contain a bare return, which does not compile in a lambda that
        // returns a QString. Each gets a small lambda of its own; a failure is recorded and the
        // run goes on.
        [&] { QVERIFY(korvale.waitForFinished(20000)); }();
        [&] { QCOMPARE(korvale.exitCode(), exitCode); }();
        return QString::fromUtf8(korvale.readAllStandardOutput()) + QStringLiteral("|")
            + QString::fromUtf8(korvale.readAllStandardError());
    };
    const QString at = QStringLiteral("2027-01-02 23:13:43  ");
    // Printed lines run from oldest to newest, the reverse of the dialog. The note on the
    // unreadable line goes to standard error, so output that is piped on holds history lines
    // alone.
    QCOMPARE(run({ "--history", "--board", s.board }, 0),
        at + "save  #2 Bert (Location \"Harbour Town\" -> \"Lyon\")\n" + at + "copy  #5 Dora_2 (copy of #4)\n"
            + at
            + "save  #2 Bert (SecurityLevel 10 -> 55)\n|korvale: 1 line of the history could not be read "
              "and was left out.\n");
    // "bert" finds Bert, so case does not matter, and the copy of Dora is left out.
    QCOMPARE(run({ "--history", "--board", s.board, "--user", "bert" }, 0).section('|', 0, 0),
        at + "save  #2 Bert (Location \"Harbour Town\" -> \"Lyon\")\n" + at
            + "save  #2 Bert (SecurityLevel 10 -> 55)\n");
    QCOMPARE(run({ "--history", "--board", s.board, "--user", "Anna" }, 0).section('|', 0, 0),
        QStringLiteral("No change of Anna is recorded.\n"));
    // A known user without changes is an answer and exits with 0; an unknown name exits with 1,
    // and a wrong use of the options with 2.
    QVERIFY(run({ "--history", "--board", s.board, "--user", "Nobody" }, 1)
                .contains("no user named 'Nobody' is on this board or in its history"));
    QVERIFY(run({ "--user", "Anna" }, 2).contains("--user goes with --history"));
}

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
