// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardFixture.h"
#include "ChildLock.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include "app/TTabbedNotebookDlg.h"
#include "bbsfiles/BbsHome.h"
#include "bbsfiles/UserRecord.h"
#include "dos/FileUseCheck.h"
#include "dos/TextHelpers.h"
#include "dos/WaitHelpers.h"
#include "usereditor/TTPresetsDialog.h"
#include "usereditor/TTUserSortDlg.h"
#include "usereditor/UserBaseCrunch.h"
#include "usereditor/UserBaseReplace.h"
#include "usereditor/UserEditorWidget.h"
#include "usereditor/UserListModel.h"
#include "usereditor/UserListPage.h"
#include "widgets/MessageBoxGui.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvale;

namespace {

// The waits of the watch for nodes before a crunch or a sort.
constexpr int WatchSteps = FileUseWindowMs / FileUseStepMs;

// Operation takes a Session only by reference, so this declaration is enough; the struct itself
// follows.
struct Session;
using Operation = std::function<void(Session &s)>;

// One test window over a temporary board, with shortcuts for both sides of each check. user(),
// count() and usersFile() read USERS.DAT from disk anew at each call, while state(), list() and
// cell() give what the window believes. The tests compare the two sides, so a helper must not
// answer a disk question from window state.
struct Session : test::BoardWindow
{
    explicit Session(const std::vector<UserRecord> &users)
        : BoardWindow(users)
    {
    }

    BbsState &state() { return window->state(); }
    UserListPage *list() const { return window->userEditor()->listPage(); }
    // Gives the tab's text, key name included, such as "Page 2   F5", so a check must match its
    // spacing too.
    QString innerPage() const
    {
        auto *n = find<QTabWidget>("TabbedNotebook2");
        return n->tabText(n->currentIndex());
    }
    void onPage1() { window->jumpToPage(4); }
    // Marks a row in the list without opening that user in the form. The marked user and the user
    // in the form can therefore differ, and many tests here rely on that. Rows count from 0, so
    // row 3 is the user shown as "User # 4".
    void mark(int row)
    {
        onPage1();
        list()->selectRow(row);
    }
    UserRecord user(int n) const { return test::readUser(board, n); }
    // The number of whole records on disk. The division rounds down, so a partial record at the
    // end would not be counted.
    int count() const { return int(usersFile().size() / qsizetype(UserRecord::Size)); }
    QByteArray usersFile() const { return test::fileBytes(board + QStringLiteral("/USERS.DAT")); }
    QString cell(int row, int column) const { return list()->model()->cellText(row, column); }
};

// Builds one record per name. A leading '-' sets the Deleted flag and also stays in the stored
// name: "-Bert" becomes a deleted user called "-Bert".
std::vector<UserRecord> namedUsers(const QStringList &names)
{
    std::vector<UserRecord> users;
    for (const QString &name : names) {
        UserRecord u = test::makeUser(name.toStdString());
        u.set(UserRecord::Deleted, name.startsWith('-'));
        users.push_back(u);
    }
    return users;
}

// The sysop types "b" into the quick search; the key waits in the queue.
void postSearchKey(QLineEdit *search)
{
    // postEvent takes ownership of the event, so it must come from the heap. The key reaches the
    // field only when the event queue is next worked off, not at this call.
    QCoreApplication::postEvent(search, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b"));
}

// Compares two records only in the fields whose names start with "Reserved", byte by byte.
// Differences in other fields do not count, which lets the tests check that an operation which
// rewrites the known fields carried the rest over.
bool sameReserved(const UserRecord &a, const UserRecord &b)
{
    for (const auto &row : UserRecord::Layout) {
        if (QByteArray(row.name).startsWith("Reserved")
            && !std::equal(a.bytes.begin() + row.offset, a.bytes.begin() + row.offset + row.size,
                b.bytes.begin() + row.offset)) {
            return false;
        }
    }
    return true;
}

} // namespace

// Lets Qt Test keep an Operation in a data column and hand it back through QFETCH. The macro
// specializes a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Operation)

class TestUserMaintenance : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs these slots in the order declared. A slot ending in _data is not a test itself:
    // it fills the table for the slot of the same name, which then runs once per row.
    void addNewUser();
    void addGoesBehindARecordANodeAppended();
    void failedWriteKeepsTheForm_data();
    void failedWriteKeepsTheForm();
    void deleteMarkedUser();
    void deleteOnEmptyBaseDoesNothing();
    void copyMarkedUser_data();
    void copyMarkedUser();
    void refusedWhileOnline_data();
    void refusedWhileOnline();
    void waitsForANode_data();
    void waitsForANode();
    void crunchReportsAndReopens();
    void crunchToAnEmptyBase();
    void abortedCrunchKeepsNoStaleForm();
    void sortDialog();
    void sortFollowsTheUser();
    void sortWhileRunning();
    void sortDialogUsesTheMarker();
    void startBringsACutShortCrunchToAnEnd();
    void typedValuesLandAfterABaseChange_data();
    void typedValuesLandAfterABaseChange();
};

// The add appends a record with fixed starting values, then opens it in the form on the second
// inner page. The file, the form, the user number and the list are each checked, since each could
// lag behind the others.
void TestUserMaintenance::addNewUser()
{
    Session s(namedUsers({ "Anna", "Bert", "Carl" }));
    // User 0 is the one in the form when the window opens; the reserved bytes of the new record
    // are later compared with this one.
    const UserRecord shown = s.user(0);
    s.onPage1();
    s.click("Button1");
    QCOMPARE(s.count(), 4);
    const UserRecord added = s.user(3);
    using R = UserRecord;
    QCOMPARE(added.get(R::UserName), std::string("NewUser"));
    QCOMPARE(added.get(R::FirstDate), TodayText());
    QCOMPARE(added.get(R::Location), std::string());
    QCOMPARE(int(added.get(R::SecurityLevel)), 1);
    QCOMPARE(int(added.get(R::Ratio)), 3);
    QCOMPARE(int(added.get(R::RatioType)), 2);
    QCOMPARE(int(added.get(R::ScreenLength)), 24);
    QCOMPARE(int(added.get(R::LastConference)), 1);
    QCOMPARE(int(added.get(R::Language)), 1);
    QCOMPARE(int(added.get(R::Protocol)), 1);
    QCOMPARE(int(added.get(R::MailScanType)), 1);
    QVERIFY(!added.conferenceAccess(1) && !added.get(R::Cleared));
    QCOMPARE(added.get(R::Comment), std::string("User created by Korvale"));
    QVERIFY(sameReserved(added, shown));
    QCOMPARE(s.innerPage(), QStringLiteral("Page 2   F5"));
    QCOMPARE(s.text("TUName"), QStringLiteral("NewUser"));
    // The label counts from 1 while records count from 0, so the record at index 3 reads "User # 4
    // / 4".
    QCOMPARE(s.userNumber(), QStringLiteral("User # 4 / 4"));
    QCOMPARE(s.cell(3, 1), QStringLiteral("NewUser"));
}

void TestUserMaintenance::addGoesBehindARecordANodeAppended()
{
    Session s(namedUsers({ "Anna", "Bert" }));
    // A new caller registers on a node after the last reload.
    QFile file(s.board + "/USERS.DAT");
    QVERIFY(file.open(QIODevice::Append));
    const UserRecord caller = test::makeUser("New Caller");
    file.write(reinterpret_cast<const char *>(caller.data()), UserRecord::Size);
    // Closing writes out what QFile still buffers, so the whole record is in the file before the
    // add looks at it.
    file.close();
    s.onPage1();
    // The window loaded two users, but the file now holds three. An add that trusted the loaded
    // count would write at index 2, over the caller; it has to go by the file and land at index 3.
    s.click("Button1");
    QCOMPARE(s.count(), 4);
    QCOMPARE(s.user(2), caller);
    QCOMPARE(s.user(3).get(UserRecord::UserName), std::string("NewUser"));
    QCOMPARE(s.state().currentUserNumber, 3);
    QCOMPARE(s.userNumber(), QStringLiteral("User # 4 / 4"));
    // The list shows the caller's row too, not a blank one before the new user.
    QCOMPARE(s.cell(2, 1), QStringLiteral("New Caller"));
    QCOMPARE(s.cell(3, 1), QStringLiteral("NewUser"));
}

void TestUserMaintenance::failedWriteKeepsTheForm_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("waits");
    QTest::addColumn<QString>("message");
    // A locked base is tried 40 times with one wait between two tries, which makes 39 waits before
    // the operation gives up.
    QTest::newRow("add") << "Button1" << 39 << "Error during writing!";
    // The delete and the copy first read the marked user: what they would
    // write is never made of another user's record.
    QTest::newRow("delete") << "Button2" << 39 << "Error during reading!";
    QTest::newRow("copy") << "TUCopyUser" << 39 << "Error during reading!";
}

// Runs each operation against a base that another process has locked, with an unsaved name in the
// form. The failure must leave the file, the typed text and the current user as they were, and
// give exactly one message.
void TestUserMaintenance::failedWriteKeepsTheForm()
{
    QFETCH(QString, button);
    QFETCH(int, waits);
    QFETCH(QString, message);
    Session s(namedUsers({ "Anna", "Bert" }));
    auto *name = s.find<QLineEdit>("TUName");
    // With the old name selected, the typed text replaces "Anna" and is not added to it.
    name->selectAll();
    QTest::keyClicks(name, "Typed");
    // Asked about the typed name, the sysop goes on without saving it.
    QStringList asked;
    // Answer 1 is the choice that goes on without saving. The texts are collected so that the test
    // can check that the question came once and about the right user.
    MessageBoxGui::setChoiceHandler([&asked](const MessageBoxGui::Choice &choice) {
        asked << choice.text;
        return MessageBoxGui::ChoiceAnswer { 1, false };
    });
    const QByteArray before = s.usersFile();
    s.mark(1);
    // The lock is held until the end of the test, so the checks below run while the base is still
    // locked.
    test::ChildLock node(s.board + "/USERS.DAT");
    QVERIFY(node.held());
    int waited = 0;
    auto *search = s.find<QLineEdit>("TUSearchUser");
    // The handler is called for each delay, so the test can count the waits. Only the first one
    // posts the key; otherwise the search field would end up with more than one "b".
    SetDelayHandler([&](int) {
        if (++waited == 1) {
            postSearchKey(search);
        }
    });
    s.click(button.toLatin1().constData());
    // The question names Anna, whose form holds the typed text, and not Bert, whose row is marked.
    QCOMPARE(asked, QStringList { "Save the changes to Anna?" });
    QCOMPARE(s.messages, QStringList { message });
    QCOMPARE(waited, waits);
    QCOMPARE(s.usersFile(), before);
    QCOMPARE(name->text(), QStringLiteral("Typed"));
    QCOMPARE(s.state().currentUserNumber, 0);
    QCOMPARE(s.state().currentUser.get(UserRecord::UserName), std::string("Anna"));
    QTRY_COMPARE(search->text(), QStringLiteral("b")); // the key is taken after the handler
}

// The form is on Carl (index 2) and the marker on Dora (index 3). The delete must take the marked
// record, and afterwards both the form and the selection are on it.
void TestUserMaintenance::deleteMarkedUser()
{
    std::vector<UserRecord> users = namedUsers({ "Anna", "Bert", "Carl", "Dora", "Emil" });
    // Reserved bytes that tell the marked user from the one the form shows.
    for (const auto &row : UserRecord::Layout) {
        if (row.kind == FieldKind::Reserved) {
            // Only the record at index 3 gets this pattern. Had the delete built its record from
            // the one in the form, sameReserved would find other bytes.
            std::fill_n(users[3].bytes.begin() + row.offset, row.size, std::uint8_t(0xA5));
        }
    }
    Session s(users);
    s.window->openUser(2);
    const UserRecord marked = s.user(3);
    s.mark(3);
    s.click("Button2");
    // A delete overwrites the record in place and flags it, so the count stays 5 and Emil keeps
    // index 4. It is the crunch that takes flagged records out.
    QCOMPARE(s.count(), 5);
    const UserRecord deleted = s.user(3);
    QCOMPARE(deleted.get(UserRecord::UserName), std::string("<<Deleted User>>"));
    QCOMPARE(deleted.get(UserRecord::Comment), std::string("User deleted by Korvale"));
    QVERIFY(deleted.get(UserRecord::Deleted));
    QVERIFY(sameReserved(deleted, marked));
    QCOMPARE(s.user(4).get(UserRecord::UserName), std::string("Emil"));
    QCOMPARE(s.cell(3, 1), QStringLiteral("<<Deleted User>>"));
    QCOMPARE(s.list()->selectedRow(), 3);
    QCOMPARE(s.text("TUName"), QStringLiteral("<<Deleted User>>"));
    QCOMPARE(s.userNumber(), QStringLiteral("User # 4 / 5"));
    QVERIFY(s.messages.isEmpty());
}

// With no record to mark, the click must neither write one nor report an error.
void TestUserMaintenance::deleteOnEmptyBaseDoesNothing()
{
    Session s({});
    s.onPage1();
    s.click("Button2");
    QCOMPARE(s.usersFile(), QByteArray());
    QVERIFY(s.messages.isEmpty());
}

// The copy gets the suffix "_2". A name of up to 28 characters keeps its full length, and 28 + 2
// gives 30; names of 29 and 30 characters are both cut to 27 first, so their copies have 29.
void TestUserMaintenance::copyMarkedUser_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("copy");
    QTest::newRow("short") << "Alice"
                           << "Alice_2";
    QTest::newRow("28 characters") << QString(28, 'n') << QString(28, 'n') + "_2";
    QTest::newRow("29 characters") << QString(29, 'n') << QString(27, 'n') + "_2";
    QTest::newRow("30 characters") << QString(30, 'n') << QString(27, 'n') + "_2";
}

void TestUserMaintenance::copyMarkedUser()
{
    QFETCH(QString, name);
    QFETCH(QString, copy);
    Session s(namedUsers({ "Anna", name, "Carl" }));
    s.mark(1);
    s.click("TUCopyUser");
    QCOMPARE(s.count(), 4);
    // The copy must equal the marked record in the whole record except the name, so the expected
    // value is made from the original and compared as a whole.
    UserRecord expected = s.user(1);
    expected.set(UserRecord::UserName, copy.toStdString());
    QCOMPARE(s.user(3), expected);
    QCOMPARE(s.list()->selectedRow(), 3);
    // The copy leaves the sysop on the first inner page, unlike the add, which moves to the
    // second.
    QCOMPARE(s.innerPage(), QStringLiteral("Page 1   F4"));
    QCOMPARE(s.text("TUName"), copy);
    QCOMPARE(s.state().currentUserNumber, 3);
}

void TestUserMaintenance::refusedWhileOnline_data()
{
    // What each operation looks at: the crunch the users at the nodes, the
    // sort the count of users online.
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("atANode");
    QTest::newRow("crunch, a user at node 7 the base does not know") << "TUButtonCrunchUserbase" << true;
    QTest::newRow("sort, one user online") << "TUButtonSortUser" << false;
}

// The base is out of order and holds a deleted user, so a sort or a crunch that ran after all
// would change the file.
void TestUserMaintenance::refusedWhileOnline()
{
    QFETCH(QString, button);
    QFETCH(bool, atANode);
    Session s(namedUsers({ "Bert", "-Anna" }));
    const QByteArray before = s.usersFile();
    if (atANode) {
        // The array counts from 0, so entry 6 is node 7. The name matches no record: being at a
        // node is enough for the crunch to refuse.
        s.state().nodeUsers[6] = "Not In The Base";
    } else {
        s.state().usersOnline = 1;
    }
    s.onPage1();
    s.click(button.toLatin1().constData());
    QCOMPARE(s.messages, QStringList { "<<< Sorry, but one or more user online! >>>" });
    QVERIFY(!s.window->findChild<TTUserSortDlg *>("TUserSortDlg")->isVisible());
    QCOMPARE(s.usersFile(), before);
    // The sort dialog makes USERS.BAK when it is shown. No backup here means the refusal came
    // before that step.
    QVERIFY(!QFile::exists(s.board + "/USERS.BAK"));
}

void TestUserMaintenance::waitsForANode_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("aborted");
    QTest::newRow("crunch") << "TUButtonCrunchUserbase"
                            << "<<< Error Crunching ABORTED! >>>";
    QTest::newRow("sort") << "TUButtonSortUser"
                          << "<<< Error Sorting ABORTED! >>>";
}

// A node takes the base just as a crunch or a sort wants to change it. The operation has to wait,
// give up with its own message, leave the base as it was, and then still manage its reload once
// the node lets go.
void TestUserMaintenance::waitsForANode()
{
    QFETCH(QString, button);
    QFETCH(QString, aborted);
    const bool sort = button == QLatin1String("TUButtonSortUser");
    Session s(namedUsers({ "Bert", "-Anna" }));
    const QByteArray before = s.usersFile();
    auto *dialog = s.window->findChild<TTUserSortDlg *>("TUserSortDlg");
    // Held by pointer because the lock is taken at a different moment in each row, and it must
    // outlive the lambda that takes it.
    std::unique_ptr<test::ChildLock> node;
    int waits = 0;
    auto *search = s.find<QLineEdit>("TUSearchUser");
    const auto nodeLocks = [&]() {
        // A node on another machine: its lock is seen, its process is not.
        node = std::make_unique<test::ChildLock>(s.board + "/USERS.DAT", test::ChildLock::Kind::Unseen);
        QVERIFY(node->held());
        SetDelayHandler([&](int ms) {
            if (ms <= 0) {
                return; // a pass that repaints the progress
            }
            if (++waits == 1) {
                // The sysop types while the operation waits.
                postSearchKey(search);
            }
            // The watch takes WatchSteps waits and the failed attempts 39 more, so wait number
            // WatchSteps + 40 is the first of the reload. Releasing there lets the reload succeed;
            // releasing earlier would let the operation itself go through.
            if (waits == WatchSteps + 40) {
                node->release(); // the node lets go once the operation gave up
            }
        });
    };
    if (sort) {
        // The click on the sort button returns only when the dialog has closed. The timer is
        // therefore set beforehand and fires inside the dialog's event loop.
        QTimer::singleShot(0, [&]() {
            // The dialog has made its backup; then a node locks the base.
            QVERIFY(QFile::exists(s.board + "/USERS.BAK"));
            nodeLocks();
            QTest::mouseClick(dialog->findChild<QPushButton *>("OKBtn"), Qt::LeftButton);
        });
    } else {
        // The crunch shows no dialog, so the base has to be locked before the button is clicked.
        nodeLocks();
    }
    s.onPage1();
    s.click(button.toLatin1().constData());
    // The watch for nodes, 39 waits between the 40 attempts, then one of the
    // reload (the index rebuild after a sort).
    QCOMPARE(waits, WatchSteps + 40);
    QCOMPARE(s.messages, QStringList { aborted });
    QCOMPARE(s.usersFile(), before);
    // The temporary file must not stay behind after an abort.
    QVERIFY(!QFile::exists(s.board + "/USERS.$$$"));
    QVERIFY(!dialog->isVisible());
    // Cancel is disabled while a sort runs. After an abort it must work again, as the same dialog
    // is shown for the next sort.
    QVERIFY(dialog->findChild<QPushButton *>("CancelBtn")->isEnabled());
    QTRY_COMPARE(search->text(), QStringLiteral("b"));
}

// Taking out Bert and Carl turns the order into Anna 0, Dora 1, Emil 2. The marked row 4 therefore
// becomes row 2, while the form's old number 3 no longer exists.
void TestUserMaintenance::crunchReportsAndReopens()
{
    Session s(namedUsers({ "Anna", "-Bert", "-Carl", "Dora", "Emil" }));
    // The form shows user 3 (Dora); the sysop marked row 4.
    s.window->openUser(3);
    s.mark(4);
    s.click("TUButtonCrunchUserbase");
    QCOMPARE(s.messages,
        QStringList { "<<< Userbase Crunched! OK >>>            \r\n       <<< 2 User deleted >>>" });
    QCOMPARE(s.count(), 3);
    QCOMPARE(s.state().userCount, 3);
    QCOMPARE(s.list()->selectedRow(), 2);
    // Number 3 is past the end: the form goes to the saved row, re-read.
    QCOMPARE(s.state().currentUserNumber, 2);
    QCOMPARE(s.text("TUName"), QStringLiteral("Emil"));
    QCOMPARE(s.cell(1, 1), QStringLiteral("Dora"));
    // A save writes Emil to Emil's own record.
    const QByteArray before = s.usersFile();
    s.window->jumpToPage(5);
    s.click("ButtonUserSave");
    // Emil was read anew from index 2, so saving him unchanged leaves the file the same byte for
    // byte. A form still holding Dora, or a stale number, would show here.
    QCOMPARE(s.usersFile(), before);
}

void TestUserMaintenance::crunchToAnEmptyBase()
{
    Session s(namedUsers({ "-Anna", "-Bert" }));
    s.mark(1);
    s.click("TUButtonCrunchUserbase");
    QCOMPARE(s.messages.size(), 1);
    QVERIFY(s.messages[0].endsWith("<<< 2 User deleted >>>"));
    QCOMPARE(s.usersFile(), QByteArray());
    QCOMPARE(s.state().userCount, 0);
    // The model keeps one row even when the base has no users, so the row count must not be taken
    // for the user count.
    QCOMPARE(s.list()->model()->rowCount(), 1);
    // The form shows no user of the new base: nothing is written back.
    s.window->jumpToPage(5);
    s.click("ButtonUserSave");
    QCOMPARE(s.messages.last(), QStringLiteral("Error during writing!"));
    QCOMPARE(s.usersFile(), QByteArray());
}

// After the aborted crunch the current number is 0, which is Anna, while the form was last filled
// with Carl. A save must fail here and not join the two.
void TestUserMaintenance::abortedCrunchKeepsNoStaleForm()
{
    Session s(namedUsers({ "Anna", "-Bert", "Carl" }));
    s.window->openUser(2); // Carl
    s.mark(2);
    const QByteArray before = s.usersFile();
    {
        // The node holds the base through the crunch and the reload after it:
        // no user can be counted, and the number falls back to row 0.
        test::ChildLock node(s.board + "/USERS.DAT", test::ChildLock::Kind::Unseen);
        QVERIFY(node.held());
        s.click("TUButtonCrunchUserbase");
    }
    QCOMPARE(s.messages, QStringList { "<<< Error Crunching ABORTED! >>>" });
    QCOMPARE(s.state().currentUserNumber, 0);
    // Carl's form is not written over Anna's record.
    s.window->jumpToPage(5);
    // The lock ended with the block above, so this write error comes from the form having no valid
    // user and not from a busy file.
    s.click("ButtonUserSave");
    QCOMPARE(s.messages.last(), QStringLiteral("Error during writing!"));
    QCOMPARE(s.usersFile(), before);
}

void TestUserMaintenance::sortDialog()
{
    Session s(namedUsers({ "Carl", "Anna", "Bert" }));
    auto *dialog = s.window->findChild<TTUserSortDlg *>("TUserSortDlg");
    QVERIFY(dialog);
    // Set at the end of the checks in the dialog. Without it the test would also pass if the
    // dialog had never opened and the checks had never run.
    bool checked = false;
    QTimer::singleShot(0, [&]() {
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("User Sort Dialog"));
        QCOMPARE(dialog->findChild<QGroupBox *>("GroupBox1")->title(), QStringLiteral("Sort order"));
        auto *combo = dialog->findChild<QComboBox *>("ComboBox1");
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) {
            items << combo->itemText(i);
        }
        QCOMPARE(items,
            (QStringList { "[A - Z]  Username", "[TIME]   First Date", "[TIME]   Last Date",
                "[BYTES]  Uploaded bytes", "[BYTES]  Downloaded bytes", "[UPS]    Uploads ",
                "[DOWNS]  Downloads" }));
        QCOMPARE(combo->currentText(), QStringLiteral("[A - Z]  Username"));
        QCOMPARE(dialog->findChild<QPushButton *>("OKBtn")->text(), QStringLiteral("Sort"));
        QCOMPARE(dialog->findChild<QProgressBar *>("Gauge1")->value(), 0);
        QCOMPARE(dialog->findChild<QLabel *>("Label1")->text(), QString());
        // The backup is made each time the dialog is shown.
        QCOMPARE(test::fileBytes(s.board + "/USERS.BAK"), s.usersFile());
        checked = true;
        // Cancel ends the dialog's event loop; until then the click on the sort button below does
        // not return.
        QTest::mouseClick(dialog->findChild<QPushButton *>("CancelBtn"), Qt::LeftButton);
    });
    const QByteArray before = s.usersFile();
    s.onPage1();
    s.click("TUButtonSortUser");
    QVERIFY(checked);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(s.usersFile(), before);
}

// Sorting Carl, Anna, Bert by name moves Carl from index 0 to 2. The current number, the form and
// the selection must all follow the person and not stay at the old number.
void TestUserMaintenance::sortFollowsTheUser()
{
    Session s(namedUsers({ "Carl", "Anna", "Bert" }));
    s.window->openUser(0); // Carl
    auto *dialog = s.window->findChild<TTUserSortDlg *>("TUserSortDlg");
    QTimer::singleShot(
        0, [&]() { QTest::mouseClick(dialog->findChild<QPushButton *>("OKBtn"), Qt::LeftButton); });
    s.onPage1();
    s.click("TUButtonSortUser");
    QVERIFY(!dialog->isVisible());
    QCOMPARE(s.user(0).get(UserRecord::UserName), std::string("Anna"));
    QCOMPARE(s.user(2).get(UserRecord::UserName), std::string("Carl"));
    QCOMPARE(s.state().currentUserNumber, 2);
    QCOMPARE(s.text("TUName"), QStringLiteral("Carl"));
    QCOMPARE(s.cell(0, 1), QStringLiteral("Anna"));
    QCOMPARE(s.list()->selectedRow(), 2);
    QVERIFY(s.messages.isEmpty());
}

void TestUserMaintenance::sortWhileRunning()
{
    std::vector<UserRecord> users;
    for (int i = 0; i < 2000; ++i) {
        // The names run from "User 5000" down to "User 3001", the exact reverse of the wanted
        // order. All numbers have four digits, so order by text and order by number agree.
        users.push_back(test::makeUser("User " + std::to_string(5000 - i)));
    }
    Session s(users);
    auto *dialog = s.window->findChild<TTUserSortDlg *>("TUserSortDlg");
    auto *cancel = dialog->findChild<QPushButton *>("CancelBtn");
    auto *gauge = dialog->findChild<QProgressBar *>("Gauge1");
    int passes = 0;
    int lastGauge = -1;
    bool moved = true;
    SetDelayHandler([&](int ms) {
        // Real waits come with a positive time; a pass of the running sort comes with 0 or less.
        // Only those passes, and only while the dialog is sorting, are looked at.
        if (ms > 0 || !dialog->sorting()) {
            return;
        }
        ++passes;
        QVERIFY(!cancel->isEnabled());
        // The gauge must grow at every pass, and one failure keeps the flag false. Starting from
        // -1 lets a first value of 0 count as growth.
        moved &= gauge->value() > lastGauge;
        lastGauge = gauge->value();
        // A second Sort, a Cancel and Esc change nothing while it runs.
        const QByteArray backup = test::fileBytes(s.board + "/USERS.BAK");
        QTest::mouseClick(dialog->findChild<QPushButton *>("OKBtn"), Qt::LeftButton);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        QCOMPARE(test::fileBytes(s.board + "/USERS.BAK"), backup);
    });
    QTimer::singleShot(
        0, [&]() { QTest::mouseClick(dialog->findChild<QPushButton *>("OKBtn"), Qt::LeftButton); });
    s.onPage1();
    s.click("TUButtonSortUser");
    // Without this the check of the gauge would pass on its starting value if the handler had
    // never seen a sorting pass.
    QVERIFY(passes >= 3);
    QVERIFY(moved);
    // With 2000 records the gauge ends at 1999, the index of the last one.
    QCOMPARE(gauge->maximum(), 1999);
    QCOMPARE(gauge->value(), 1999);
    QVERIFY(cancel->isEnabled());
    QCOMPARE(s.user(0).get(UserRecord::UserName), std::string("User 3001"));
    QCOMPARE(s.count(), 2000);
}

void TestUserMaintenance::sortDialogUsesTheMarker()
{
    Session s(namedUsers({ "Bert", "Anna" }));
    test::writeFile(QString::fromStdString(s.state().board.installMarker()), QByteArray());
    auto *dialog = s.window->findChild<TTUserSortDlg *>("TUserSortDlg");
    QString dir;
    QTimer::singleShot(0, [&]() {
        dir = QString::fromStdString(dialog->sortedBoard().bbsDir());
        dialog->reject();
    });
    s.onPage1();
    s.click("TUButtonSortUser");
    QCOMPARE(dir, QStringLiteral("N:\\BBS2\\"));
    // No drive N: here: the backup names the file it could not copy.
    QCOMPARE(s.messages.size(), 1);
    QVERIFY(s.messages[0].contains(QStringLiteral("N:\\BBS2\\USERS.DAT")));
    QVERIFY(!QFile::exists(s.board + "/USERS.BAK"));
}

// Flag files carry the user's number counted from 1: Anna is 2, Bert is 3. Removing Xena would
// rename 2.DAT to 1.DAT and 3.DAT to 2.DAT. The crunch is killed in between, and the next start
// must use the journal to put everything back.
void TestUserMaintenance::startBringsACutShortCrunchToAnEnd()
{
    const QString board = test::makeTempDir();
    test::writeBoard(board, namedUsers({ "-Xena", "Anna", "Bert" }));
    QDir().mkpath(board + "/FLAGS");
    test::writeFile(board + "/FLAGS/2.DAT", "Anna");
    test::writeFile(board + "/FLAGS/3.DAT", "Bert");
    const QByteArray before = test::fileBytes(board + "/USERS.DAT");
    test::BoardEnvironment environment(board);
    const QString journalFolder = environment.boardFolder();

    // A crunch dies after its first rename.
    const QByteArray moved = QFile::encodeName(board + "/FLAGS/1.DAT");
    // The crunch runs in a child process so that it can really die halfway while the test lives
    // on.
    const pid_t child = ::fork();
    if (child == 0) {
        // The hook runs between the steps of the crunch. 1.DAT exists only once the first rename
        // is done, and SIGKILL then ends the child with no cleanup at all, much like a power cut.
        SetMaintenanceStepHook([&]() {
            if (::access(moved.constData(), F_OK) == 0) {
                ::kill(::getpid(), SIGKILL);
            }
        });
        // If the hook never fires, the child leaves with _exit, which skips the exit handlers it
        // inherited from the test, and the WIFSIGNALED check below fails.
        CrunchUserBase(
            Board(environment.programDir().toStdString(), test::dosDir(board), journalFolder.toStdString()));
        ::_exit(0);
    }
    int status = 0;
    // Waiting for the child makes sure it is gone before the window below opens the same board.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    QVERIFY(QFile::exists(journalFolder + "KORVALE.JNL"));

    QStringList messages;
    // This test has no Session, as the window may only be made after the crash. It sets the
    // handlers itself and resets them once the window is destroyed.
    MessageBoxGui::setHandler([&](MessageBoxGui::Kind, const QString &, const QString &text) {
        messages << text;
        return true;
    });
    SetDelayHandler([](int) {});
    {
        TTabbedNotebookDlg window;
        window.show();
        // The journal is worked off during the start, so the files are judged only after the
        // window reports that it has started.
        QTRY_VERIFY(window.started());
        QCOMPARE(window.state().userCount, 3);
    }
    MessageBoxGui::resetHandler();
    SetDelayHandler(nullptr);
    // The interrupted crunch is undone, not finished: Xena is still in the base and the flag files
    // have their old numbers again.
    QCOMPARE(test::fileBytes(board + "/USERS.DAT"), before);
    QCOMPARE(QDir(board + "/FLAGS").entryList(QDir::Files), (QStringList { "2.DAT", "3.DAT" }));
    QCOMPARE(test::fileBytes(board + "/FLAGS/2.DAT"), QByteArray("Anna"));
    QVERIFY(!QFile::exists(journalFolder + "KORVALE.JNL"));
    QVERIFY(messages.isEmpty());
}

void TestUserMaintenance::typedValuesLandAfterABaseChange_data()
{
    // After each change of the user base the form shows another user (or the
    // same one anew); the sysop types the values of the user shown before and
    // saves. A save whose merge base was still the user shown before took
    // those values for unchanged and dropped them, and named USERNAME as
    // changed by a node.
    QTest::addColumn<Operation>("operation");
    QTest::newRow("add") << Operation([](Session &s) {
        s.onPage1();
        s.click("Button1");
    });
    QTest::newRow("delete") << Operation([](Session &s) {
        s.mark(2);
        s.click("Button2");
    });
    QTest::newRow("copy") << Operation([](Session &s) {
        s.mark(3);
        s.click("TUCopyUser");
    });
    QTest::newRow("crunch") << Operation([](Session &s) {
        // Zora at row 0 stands before the deleted user, so she keeps her number and the form shows
        // her anew.
        s.mark(0);
        s.click("TUButtonCrunchUserbase");
        // The test demands an empty message list after each operation, and the crunch reports even
        // its success.
        s.messages.clear(); // the crunch's report
    });
    QTest::newRow("sort") << Operation([](Session &s) {
        auto *dialog = s.window->findChild<TTUserSortDlg *>("TUserSortDlg");
        QTimer::singleShot(
            0, [dialog]() { QTest::mouseClick(dialog->findChild<QPushButton *>("OKBtn"), Qt::LeftButton); });
        s.onPage1();
        s.click("TUButtonSortUser");
    });
    QTest::newRow("preset") << Operation([](Session &s) {
        // A preset file in a temporary folder keeps the test away from the presets in the normal
        // place.
        s.window->userEditor()->presetsDialog()->setPresetFilePath(
            (test::makeTempDir() + QStringLiteral("/Preset.Tmp")).toStdString());
        s.window->jumpToPage(5);
        QTimer::singleShot(0, [&s]() {
            auto *dialog = s.window->userEditor()->presetsDialog();
            // The timer can fire before the dialog is up, so the lambda waits until it is visible
            // and only then clicks.
            QTRY_VERIFY(dialog->isVisible());
            QTest::mouseClick(dialog->findChild<QRadioButton *>(QStringLiteral("TUPreset3")), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("OKBtn")), Qt::LeftButton);
        });
        s.click("TUPresets");
    });
}

// The values typed are those of Zora, the user shown first. They must end up in the record the
// form shows after the operation, whoever that is, with no message about a change by a node.
void TestUserMaintenance::typedValuesLandAfterABaseChange()
{
    QFETCH(Operation, operation);
    std::vector<UserRecord> users = namedUsers({ "Zora", "-Gone", "Carl", "Dora" });
    for (std::size_t i = 0; i < users.size(); ++i) {
        // The other users get a different town and time limit, such as "Town 2" and 42 for Carl. A
        // typed value that was dropped would leave these in the record.
        users[i].set(UserRecord::Location, "Town " + std::to_string(i));
        users[i].set(UserRecord::TimeLimit, static_cast<std::uint16_t>(40 + i));
    }
    users[0].set(UserRecord::Location, "Oslo");
    users[0].set(UserRecord::SecurityLevel, 30);
    users[0].set(UserRecord::TimeLimit, 60);
    Session s(users);
    QCOMPARE(s.text("TUName"), QStringLiteral("Zora"));
    operation(s);
    QVERIFY2(s.messages.isEmpty(), qPrintable(s.messages.join(QLatin1Char('|'))));

    s.window->jumpToPage(5);
    s.retype("TULocation", QStringLiteral("Oslo"));
    s.retype("TUSeclvl", QStringLiteral("30"));
    s.retype("TUTimeDay", QStringLiteral("60"));
    // Read before the save, so that the check below can tell whether the save kept the name
    // belonging to the shown user.
    const std::string name = s.text("TUName").toStdString();
    s.click("ButtonUserSave");
    QVERIFY2(s.messages.isEmpty(), qPrintable(s.messages.join(QLatin1Char('|'))));
    const UserRecord saved = s.user(s.state().currentUserNumber);
    QCOMPARE(saved.get(UserRecord::UserName), name);
    QCOMPARE(saved.get(UserRecord::Location), std::string("Oslo"));
    QCOMPARE(int(saved.get(UserRecord::SecurityLevel)), 30);
    QCOMPARE(int(saved.get(UserRecord::TimeLimit)), 60);
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestUserMaintenance)

#include "tst_usermaintenance.moc"
