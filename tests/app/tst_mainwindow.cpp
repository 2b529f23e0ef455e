// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardFixture.h"
#include "WindowFixture.h"
#include "TestSupport.h"

#include "app/TTabbedNotebookDlg.h"
#include "bbsfiles/Board.h"
#include "bbsfiles/UserIndex.h"
#include "bbsfiles/UserRecord.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "monitor/SystemInfoPage.h"
#include "usereditor/TTPresetsDialog.h"
#include "usereditor/UserEditorWidget.h"
#include "usereditor/UserListModel.h"
#include "usereditor/UserListPage.h"
#include "widgets/MessageBoxGui.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace korvale;

namespace {

// One running window over a small board, with message boxes answered and
// recorded, and waits that do not sleep.
struct Session : test::RunningWindow
{
    // Being a member with an initialiser, the folder exists before the constructor body writes the
    // board into it.
    QString board = test::makeTempDir();

    explicit Session(const std::vector<UserRecord> &users, const BbsConfig &config = test::sampleConfig())
    {
        // The board has to be on disk before start() opens it. Calling start() from this body, and
        // not from a base constructor, also means that a virtual call to prepare() reaches the
        // override below.
        test::writeBoard(board, users, config);
        start(board);
    }

protected:
    void prepare() override
    {
        // Preset.Tmp lives in the current folder; keep each test's apart.
        window->userEditor()->presetsDialog()->setPresetFilePath(
            (test::makeTempDir() + QStringLiteral("/Preset.Tmp")).toStdString());
    }

public:

    QString outer() const
    {
        auto *n = find<QTabWidget>("TabbedNotebook1");
        return n->tabText(n->currentIndex());
    }
    QString inner() const
    {
        // The two outer tabs hold a notebook each, and both keep a current page while hidden. The
        // outer caption therefore decides which one is asked; otherwise the answer could come from
        // the page behind.
        auto *n = outer() == QLatin1String("Tools") ? find<QTabWidget>("TabbedNotebook3")
                                                    : find<QTabWidget>("TabbedNotebook2");
        return n->tabText(n->currentIndex());
    }
    QString focusName() const
    {
        // With no focused widget the result is an empty string, so a comparison fails with a
        // readable message instead of a crash.
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }
    // The event goes straight to the named control, whether or not it has the focus. The choice of
    // control matters, because the tests use it to prove that a key works from different places in
    // the window.
    void key(Qt::Key key, const char *control = "CancelBtn") { QTest::keyClick(find(control), key); }
    int selectedRow() const { return window->userEditor()->listPage()->selectedRow(); }
    // Reads the file anew on each call, so a copy taken before an action can be compared with the
    // state after it.
    QByteArray usersFile() const { return test::fileBytes(board + QStringLiteral("/USERS.DAT")); }
    QString indexPath() const { return environment->boardFolder() + QStringLiteral("KORVALE.IDX"); }
    void clickTab(const char *notebook, int index)
    {
        QTabBar *bar = find<QTabWidget>(notebook)->tabBar();
        // Sends a real click to the middle of the tab instead of setting the current index, so
        // that whatever the window does on a click runs as well. The index counts from 0.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
};

std::vector<UserRecord> namedUsers(const QStringList &names)
{
    // The order of the names becomes the order of the records, so a name's position in the list is
    // the row number and user number that the tests expect.
    std::vector<UserRecord> users;
    for (const QString &name : names) {
        users.push_back(test::makeUser(name.toStdString()));
    }
    return users;
}

} // namespace

// Drives the whole window with key and mouse events and compares captions, focus, timer interval,
// recorded messages and the bytes of USERS.DAT. Apart from startBuildsTheFirstState(), which sets
// its board up by hand, the tests work on a Session with its own temporary board. User numbers are
// counted from 0 in the window's state but from 1 in the "User # n / m" label.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void startBuildsTheFirstState();
    void keysLandOnPages_data();
    void keysLandOnPages();
    void popupMenuJumps();
    void popupMenuShowsEachKeyOnce();
    void tabClicks();
    void editorTabFocus_data();
    void editorTabFocus();
    void pageKeys();
    void generalHandlersOfTheEditor_data();
    void generalHandlersOfTheEditor();
    void escEndsWithoutSaving();
    void quickSearch();
    void emptyUserBase();
    void saveUnchangedIsByteIdentical();
    void numbersAreLimited();
    void failedSaveKeepsTheEdits();
    void failedReadKeepsTheShownRecord();
    void steppingWraps();
    void conferenceGrantSavedAndRestoreDrops();
    void presetKeepsEdits();
    void presetAbortChangesNothing();
    void installSwitch();
    void timerRebuildsMissingIndex();
};

void TestMainWindow::startBuildsTheFirstState()
{
    const QString board = test::makeTempDir();
    test::writeBoard(board, test::sampleUsers(7));
    test::BoardEnvironment environment(board);
    QDir().mkpath(environment.programDir());
    // An empty KORVALE.INI is put in place before the window exists. Start-up is expected to
    // remove it, which is checked once started() is true.
    QFile ini(environment.programDir() + QStringLiteral("KORVALE.INI"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.close();

    TTabbedNotebookDlg window;
    QCOMPARE(window.size(), QSize(659, 521));
    window.show();
    // Start-up is not finished when show() returns, so the test lets the event loop run until it
    // is. The checks that follow depend on that.
    QTRY_VERIFY(window.started());
    QCOMPARE(window.windowTitle(), QStringLiteral("  Velmora Korvale v.1.14"));
    QVERIFY(!QFile::exists(ini.fileName()));
    QVERIFY(QFile::exists(environment.boardFolder() + QStringLiteral("KORVALE.IDX")));
    auto *outer = window.findChild<QTabWidget *>(QStringLiteral("TabbedNotebook1"));
    QVERIFY(outer->isVisible());
    QCOMPARE(outer->tabText(outer->currentIndex()), QStringLiteral("Tools"));
    auto *editor = window.userEditor();
    QCOMPARE(editor->activeCaption(), QStringLiteral("Page 1   F4"));
    QCOMPARE(window.timer().interval(), 1500);
    QVERIFY(window.timer().isActive());
    QCOMPARE(window.state().userCount, 7);
    QCOMPARE(editor->listPage()->model()->rowCount(), 7);
    // The label counts from 1, so the first of seven users is "1 / 7" while the state holds number
    // 0.
    QCOMPARE(
        window.findChild<QLabel *>(QStringLiteral("TUUserNumber"))->text(), QStringLiteral("User # 1 / 7"));
    auto *name = window.findChild<QLineEdit *>(QStringLiteral("TUName"));
    QCOMPARE(name->text(), QString::fromStdString(test::sampleUsers(1)[0].get(UserRecord::UserName)));
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("CancelBtn"))->text(),
        QStringLiteral("    E&xit      "));
    QVERIFY(window.findChild<QPushButton *>(QStringLiteral("InstallSwitch"))->isHidden());

    // A later activation does not run the start-up again.
    name->setText(QStringLiteral("typed"));
    window.hide();
    window.show();
    // Gives anything queued by the second show() the time to run. A repeated start-up would read
    // the first user again and replace the typed text.
    QTest::qWait(20);
    QCOMPARE(name->text(), QStringLiteral("typed"));
}

void TestMainWindow::keysLandOnPages_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("outer");
    QTest::addColumn<QString>("inner");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("interval");
    QTest::newRow("F1") << int(Qt::Key_F1) << "Tools"
                        << "Nodewatcher   F1"
                        << "ListBox1" << 1500;
    QTest::newRow("F2") << int(Qt::Key_F2) << "Tools"
                        << "Lastcaller   F2"
                        << "ListBox2" << 1500;
    // The focus is expected on CancelBtn even when the jump starts from page 3 of the editor,
    // where TUConfAll had it before.
    QTest::newRow("F3 finds SystemInfo") << int(Qt::Key_F3) << "Tools"
                                         << "SystemInfo   F3"
                                         << "CancelBtn" << 1500;
    // On the editor's pages the timer runs at 8000 ms, against 1500 ms on the Tools pages reached
    // by key.
    QTest::newRow("F4") << int(Qt::Key_F4) << "Usereditor"
                        << "Page 1   F4"
                        << "TUSearchUser" << 8000;
    QTest::newRow("F5") << int(Qt::Key_F5) << "Usereditor"
                        << "Page 2   F5"
                        << "TUName" << 8000;
    QTest::newRow("F6") << int(Qt::Key_F6) << "Usereditor"
                        << "Page 3   F6"
                        << "TUConfAll" << 8000;
    QTest::newRow("F7") << int(Qt::Key_F7) << "Usereditor"
                        << "Page 4   F7"
                        << "TUTimesPosted" << 8000;
    QTest::newRow("F8") << int(Qt::Key_F8) << "Usereditor"
                        << "Page 5   F8"
                        << "TUUsersFlags" << 8000;
    QTest::newRow("F9") << int(Qt::Key_F9) << "Tools"
                        << "Board check   F9"
                        << "BoardCheckRun" << 1500;
}

void TestMainWindow::keysLandOnPages()
{
    QFETCH(int, key);
    QFETCH(QString, outer);
    QFETCH(QString, inner);
    QFETCH(QString, focus);
    QFETCH(int, interval);
    Session s(test::sampleUsers(3));
    // From the Tools side and from the editor side.
    for (Qt::Key start : { Qt::Key_F2, Qt::Key_F6 }) {
        s.key(start);
        // From page 3 the key is sent to a button inside the editor and not to CancelBtn, so it
        // must be handled there too.
        s.key(Qt::Key(key), start == Qt::Key_F2 ? "CancelBtn" : "TUConfAdd");
        QCOMPARE(s.outer(), outer);
        QCOMPARE(s.inner(), inner);
        QCOMPARE(s.focusName(), focus);
        QCOMPARE(s.window->timer().interval(), interval);
        QVERIFY(s.window->timer().isActive());
    }
}

void TestMainWindow::popupMenuJumps()
{
    Session s(test::sampleUsers(3));
    s.key(Qt::Key_F4);
    auto *popup = s.find("PopupMenu1");
    // The left click comes first to show that it opens no menu. It also turns to page 2, and this
    // is why the page is checked again after the right click.
    QTest::mouseClick(s.find("TUButtonEditUser"), Qt::LeftButton);
    QVERIFY(!popup->isVisible());
    // A right click opens the menu and does not click the button.
    QTest::mouseClick(s.find("TUButtonEditUser"), Qt::RightButton);
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(s.inner(), QStringLiteral("Page 2   F5")); // the left click before opened the user
    const auto items = popup->findChildren<QToolButton *>();
    QToolButton *page3 = nullptr;
    for (QToolButton *item : items) {
        // The menu text pads with five spaces where the tab caption "Page 3   F6" has three, so
        // the two strings cannot stand in for each other.
        if (item->text().startsWith(QStringLiteral("Page 3     F6"))) {
            page3 = item;
        }
    }
    QVERIFY(page3);
    QTest::mouseClick(page3, Qt::LeftButton);
    QVERIFY(!popup->isVisible());
    QCOMPARE(s.inner(), QStringLiteral("Page 3   F6"));
    QCOMPARE(s.focusName(), QStringLiteral("TUConfAll"));
    QCOMPARE(s.window->timer().interval(), 8000);

    // The grid's right button opens the menu too; the headings are disabled.
    QTest::mouseClick(s.find<QListWidget>("TUConfSel")->viewport(), Qt::RightButton);
    QTRY_VERIFY(popup->isVisible());
    int headings = 0;
    // Only disabled labels are counted, which leaves other labels in the menu out of the number.
    for (QLabel *label : popup->findChildren<QLabel *>()) {
        headings += label->isEnabled() ? 0 : 1;
    }
    QCOMPARE(headings, 2);
    // Triggers the action directly, so this jump is checked without a click on its button. It has
    // to leave the editor, put Nodewatcher up and set the short interval again.
    popup->findChild<QAction *>(QStringLiteral("PopupNodewatcher"))->trigger();
    QCOMPARE(s.inner(), QStringLiteral("Nodewatcher   F1"));
    QCOMPARE(s.window->timer().interval(), 1500);
}

void TestMainWindow::popupMenuShowsEachKeyOnce()
{
    Session s(test::sampleUsers(1));
    QStringList shown;
    for (const QToolButton *item : s.find("PopupMenu1")->findChildren<QToolButton *>()) {
        shown << item->text();
    }
    // The editor's items name their keys in their texts; no second key column.
    const QStringList expected = { QStringLiteral("Nodewatcher    F1"), QStringLiteral("Lastcaller     F2"),
        QStringLiteral("Systeminfo     F3"), QStringLiteral("Board check    F9"),
        QStringLiteral("Page 1     F4"), QStringLiteral("Page 2     F5"), QStringLiteral("Page 3     F6"),
        QStringLiteral("Page 4     F7"), QStringLiteral("Page 5     F8") };
    // Comparing the whole list also fixes the order of the items, their number and the exact
    // spacing inside each text.
    QCOMPARE(shown, expected);
}

void TestMainWindow::tabClicks()
{
    Session s(test::sampleUsers(6));
    s.key(Qt::Key_F5);
    // PageUp goes to the next higher number: from user 1 to user 2, which the state holds as 1.
    s.key(Qt::Key_PageUp, "TUName"); // user 2
    s.key(Qt::Key_F6);
    QCOMPARE(s.window->state().currentUserNumber, 1);
    s.clickTab("TabbedNotebook1", 0);
    QCOMPARE(s.inner(), QStringLiteral("Nodewatcher   F1"));
    QCOMPARE(s.window->timer().interval(), 1500);
    s.clickTab("TabbedNotebook3", 2);
    QCOMPARE(s.inner(), QStringLiteral("SystemInfo   F3"));
    // A click on the SystemInfo tab sets 8000 ms, while the F3 key gives 1500 ms for the same page
    // in keysLandOnPages(). The two ways in are not interchangeable as far as the timer goes.
    QCOMPARE(s.window->timer().interval(), 8000);
    // A click on "Usereditor" lands on page 1 with the current user's row selected.
    s.clickTab("TabbedNotebook1", 1);
    QCOMPARE(s.inner(), QStringLiteral("Page 1   F4"));
    // Row and user number both count from 0, so user 2, chosen before the trip to the Tools side,
    // is row 1.
    QCOMPARE(s.selectedRow(), 1);
    QCOMPARE(s.focusName(), QStringLiteral("TUSearchUser"));
    QCOMPARE(s.window->timer().interval(), 8000);
    // The user editor's own tabs focus the page's first control.
    s.clickTab("TabbedNotebook2", 3);
    QCOMPARE(s.focusName(), QStringLiteral("TUTimesPosted"));
}

void TestMainWindow::editorTabFocus_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("focus");
    // Tab indexes count from 0, so page 2 is tab 1. Pages 2 to 4 focus the same control as F5 to
    // F7 do.
    QTest::newRow("page 2") << 1 << QStringLiteral("TUName");
    QTest::newRow("page 3") << 2 << QStringLiteral("TUConfAll");
    QTest::newRow("page 4") << 3 << QStringLiteral("TUTimesPosted");
    // Here a click differs from the key: F8 focuses the grid TUUsersFlags, a click on the tab the
    // button for adding a file.
    QTest::newRow("page 5") << 4 << QStringLiteral("TUButtonAddFlaggedFile");
}

// A click on one of the user editor's own tabs puts the keyboard where the sysop
// goes on typing on that page.
void TestMainWindow::editorTabFocus()
{
    QFETCH(int, tab);
    QFETCH(QString, focus);
    Session s(test::sampleUsers(3));
    // Starting on page 1 makes each row a real change of tab.
    s.key(Qt::Key_F4);
    s.clickTab("TabbedNotebook2", tab);
    QCOMPARE(s.focusName(), focus);
}

void TestMainWindow::pageKeys()
{
    Session s(test::sampleUsers(5));
    s.key(Qt::Key_F5);
    // PageUp raises the user number and PageDown lowers it; End and Home go to the last and first
    // user. The keys are sent to different fields and pages to show that this does not hang on one
    // control.
    s.key(Qt::Key_PageUp, "TUName");
    QCOMPARE(s.userNumber(), QStringLiteral("User # 2 / 5"));
    s.key(Qt::Key_PageDown, "TUSeclvl");
    QCOMPARE(s.userNumber(), QStringLiteral("User # 1 / 5"));
    s.key(Qt::Key_End, "TUName");
    QCOMPARE(s.userNumber(), QStringLiteral("User # 5 / 5"));
    s.key(Qt::Key_F7);
    s.key(Qt::Key_Home, "TUTimesPosted");
    QCOMPARE(s.userNumber(), QStringLiteral("User # 1 / 5"));
    // Page 1: the key only moves the focus to the list, which then scrolls.
    s.key(Qt::Key_F4);
    s.key(Qt::Key_PageUp, "TUSearchUser");
    QCOMPARE(s.focusName(), QStringLiteral("TUUsersListe"));
    QCOMPARE(s.userNumber(), QStringLiteral("User # 1 / 5"));
    // Down pressed on a button is handed on to the list, which moves from row 0 to row 1.
    s.key(Qt::Key_Down, "TUButtonEditUser");
    QCOMPARE(s.focusName(), QStringLiteral("TUUsersListe"));
    QCOMPARE(s.selectedRow(), 1);
    // Page 5 does not step.
    s.key(Qt::Key_F8);
    s.key(Qt::Key_PageUp, "ButtonUserRight4");
    // The number is still 1 although row 1 was selected above: selecting a row does not load its
    // user, and PageUp on this page does not step either.
    QCOMPARE(s.userNumber(), QStringLiteral("User # 1 / 5"));
    // F4 from the answer view and back: page 5 shows its normal view again.
    s.find("ListBox4")->show();
    s.find("TUFlaggedFiles")->hide();
    s.key(Qt::Key_F4);
    s.key(Qt::Key_F8);
    QVERIFY(s.find("ListBox4")->isHidden());
    QVERIFY(!s.find("TUFlaggedFiles")->isHidden());
}

void TestMainWindow::generalHandlersOfTheEditor_data()
{
    // Each row names a control, the key of its page, and which of the two shared behaviours it
    // has: the right-click menu and stepping by PageUp. Rows with false keep the exceptions from
    // being wired up by accident.
    QTest::addColumn<int>("pageKey");
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("rightClickOpensMenu");
    QTest::addColumn<bool>("pageUpSteps");
    QTest::newRow("a flag") << int(Qt::Key_F5) << "TUhidden" << true << true;
    QTest::newRow("Reset Bytes has no mouse handler")
        << int(Qt::Key_F5) << "TUReset_downdbytes" << false << true;
    QTest::newRow("a field") << int(Qt::Key_F7) << "TUTimesPosted" << true << true;
    QTest::newRow("the user list") << int(Qt::Key_F4) << "TUUsersListe" << true << false;
    QTest::newRow("the answer list has neither") << int(Qt::Key_F8) << "ListBox4" << false << false;
}

void TestMainWindow::generalHandlersOfTheEditor()
{
    QFETCH(int, pageKey);
    QFETCH(QString, control);
    QFETCH(bool, rightClickOpensMenu);
    QFETCH(bool, pageUpSteps);
    Session s(test::sampleUsers(3));
    s.key(Qt::Key(pageKey));
    QWidget *widget = s.find(control.toLatin1().constData());
    widget->show(); // the answer list shows only in the answer view
    auto *view = qobject_cast<QAbstractScrollArea *>(widget);
    // For lists and grids the click has to go to the viewport, which is the widget that receives
    // the mouse; plain controls take it themselves.
    QWidget *target = view ? view->viewport() : widget;
    auto *popup = s.find("PopupMenu1");
    QTest::mouseClick(target, Qt::RightButton, {}, QPoint(4, 4));
    // A menu that must not open gives nothing to wait for, so both cases get a fixed 20 ms before
    // the check.
    QTest::qWait(20);
    QCOMPARE(popup->isVisible(), rightClickOpensMenu);
    popup->hide();
    // Page 1 is left out because PageUp there moves the focus to the list and does not step
    // through users; pageKeys() covers it.
    if (pageKey != Qt::Key_F4) {
        s.key(Qt::Key_PageUp, control.toLatin1().constData());
        QCOMPARE(
            s.userNumber(), pageUpSteps ? QStringLiteral("User # 2 / 3") : QStringLiteral("User # 1 / 3"));
    }
}

void TestMainWindow::escEndsWithoutSaving()
{
    Session s(test::sampleUsers(3));
    const QByteArray before = s.usersFile();
    // The index has to exist at this point, or its absence after the exit would show nothing.
    QVERIFY(QFile::exists(s.indexPath()));
    // The spy is connected before the edits. It must record exactly one exit request, whose first
    // argument is 0.
    QSignalSpy exits(s.window.get(), &TTabbedNotebookDlg::exitRequested);
    s.key(Qt::Key_F5);
    s.retype("TUName", QStringLiteral("Not Saved"));
    // The typed name is still unsaved when the page is turned. Neither F4 nor Esc may write it,
    // which the byte comparison at the end proves.
    s.key(Qt::Key_F4);
    s.key(Qt::Key_Escape, "TUSearchUser");
    QCOMPARE(exits.count(), 1);
    QCOMPARE(exits.first().first().toInt(), 0);
    QVERIFY(!s.window->isVisible());
    QVERIFY(!QFile::exists(s.indexPath()));
    QCOMPARE(s.usersFile(), before);
}

void TestMainWindow::quickSearch()
{
    // The rows, counted from 0, are Mara Quill 0, John Doe 1, Jane Roe 2, Joan Arc 3, JOHN DOE 4
    // and Bill Jones 5. Two names differ only in letter case, so the test can tell which of two
    // equal entries a search picks.
    Session s(namedUsers({ "Mara Quill", "John Doe", "Jane Roe", "Joan Arc", "JOHN DOE", "Bill Jones" }));
    s.key(Qt::Key_F4);
    auto *search = s.find<QLineEdit>("TUSearchUser");
    QCOMPARE(s.selectedRow(), 0);
    QTest::keyClicks(search, QStringLiteral("x"));
    QCOMPARE(s.selectedRow(), 0); // no match: the selection stays
    QTest::keyClick(search, Qt::Key_Backspace);
    QTest::keyClicks(search, QStringLiteral("j"));
    // A lower-case "j" matches without regard to case. Four names begin with it, rows 1 to 4, and
    // the expected hit is row 4.
    QCOMPARE(s.selectedRow(), 4); // the last name beginning with J
    QTest::keyClicks(search, QStringLiteral("oa"));
    QCOMPARE(s.selectedRow(), 3);
    // The field becomes "jo" but the selection stays on Joan Arc, because the search still ran
    // with "joa". A search for the shortened text would show only at the next key.
    QTest::keyClick(search, Qt::Key_Backspace); // searches "joa" before it is shortened
    QCOMPARE(s.selectedRow(), 3);
    QCOMPARE(search->text(), QStringLiteral("jo"));
    QTest::keyClicks(search, QStringLiteral("hn doe"));
    // With the whole name typed the hit is row 1, although row 4 holds the same name in capitals.
    QCOMPARE(s.selectedRow(), 1); // the first of two equal names
    // The character travels as the event's text with no known key code, so the refusal has to rest
    // on the text.
    QTest::sendKeyEvent(QTest::Click, search, Qt::Key_unknown, QStringLiteral("\u20ac"),
        Qt::NoModifier); // no code page 437 character: refused
    QCOMPARE(search->text(), QStringLiteral("john doe"));
    QCOMPARE(s.selectedRow(), 1);
    // Typing on the grid searches the field's text plus the key.
    QTest::keyClicks(s.find("TUUsersListe"), QStringLiteral("x"));
    QCOMPARE(search->text(), QStringLiteral("john doe"));
    QCOMPARE(s.selectedRow(), 1);
    // Return opens the selected row's user, here row 1, on page 2.
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(s.outer(), QStringLiteral("Usereditor"));
    QCOMPARE(s.inner(), QStringLiteral("Page 2   F5"));
    QCOMPARE(s.text("TUName"), QStringLiteral("John Doe"));
    QCOMPARE(s.window->state().currentUserNumber, 1);
    // A double click opens the row's user and focuses the name.
    s.key(Qt::Key_F4);
    auto *grid = s.find<QTableView>("TUUsersListe");
    // Column 1 holds the name. visualRect() answers in viewport coordinates, so the clicks below
    // have to be sent to the viewport as well.
    const QRect row5 = grid->visualRect(grid->model()->index(5, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row5.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, row5.center());
    QCOMPARE(s.text("TUName"), QStringLiteral("Bill Jones"));
    QCOMPARE(s.focusName(), QStringLiteral("TUName"));
}

void TestMainWindow::emptyUserBase()
{
    Session s({});
    QCOMPARE(s.window->state().userCount, 0);
    s.key(Qt::Key_F4);
    // The model keeps one row even with no users, so there is something to select. The next steps
    // make sure that this row is not taken for a user and opened.
    QCOMPARE(s.window->userEditor()->listPage()->model()->rowCount(), 1);
    QTest::keyClicks(s.find("TUSearchUser"), QStringLiteral("a"));
    QTest::keyClick(s.find("TUSearchUser"), Qt::Key_Return);
    s.click("TUButtonEditUser");
    QCOMPARE(s.inner(), QStringLiteral("Page 1   F4"));
    QCOMPARE(s.window->state().currentUserNumber, 0);
    // Stepping over no users rereads nothing and changes nothing.
    s.key(Qt::Key_F5);
    // With a count of 0 there is no valid number to wrap to, so both directions have to leave the
    // number at 0.
    s.click("ButtonUserRight");
    s.click("ButtonUserLeft");
    QCOMPARE(s.window->state().currentUserNumber, 0);
    s.key(Qt::Key_End, "TUName");
    QCOMPARE(s.window->state().currentUserNumber, 0);
    // Checked before the save, so that the one message expected afterwards can only come from the
    // save.
    QVERIFY(s.messages.isEmpty());
    // No user was read into the form: a save writes nothing.
    s.retype("TUName", QStringLiteral("Nobody"));
    s.click("ButtonUserSave");
    QCOMPARE(s.messages, QStringList { QStringLiteral("Error during writing!") });
    // The file must stay empty: a write at number 0 would otherwise create a first user out of
    // form text that never belonged to a record.
    QVERIFY(s.usersFile().isEmpty());
}

void TestMainWindow::saveUnchangedIsByteIdentical()
{
    // The values set here are ones that the form cannot show faithfully or would not accept as
    // input. A save may therefore not rebuild the record from the form; fields that were not
    // touched have to keep their stored value.
    std::vector<UserRecord> users = test::sampleUsers(4);
    users[1].set(UserRecord::TimeLimit, 1440); // wider than its three digits
    users[1].set(UserRecord::LastConference, -1); // negative rejoin
    users[1].set(UserRecord::SecurityLevel, 300); // above the typing limit
    users[2].set(UserRecord::Language, 9); // beyond the configured languages
    users[2].set(UserRecord::ComputerType, 40); // beyond the listed computer types
    users[1].set(UserRecord::RatioType, 2);
    users[2].set(UserRecord::RatioType, 7); // no button stands for it
    // Byte 0x82 is e acute, 0x9a is U umlaut and 0xe1 is sharp s, as the displayed text checked in
    // the loop confirms.
    users[3].set(UserRecord::UserName, "Ren\x82 \x9a\xe1"); // code page 437 letters
    users[0].set(UserRecord::FirstDate, "12/05/95");
    users[0].set(UserRecord::BirthDate, "1-5-95");
    users[0].set(UserRecord::SubscriptionDate, "");
    Session s(users);
    const QByteArray before = s.usersFile();
    s.key(Qt::Key_F5);
    QCOMPARE(s.text("TUFirstDate"), QStringLiteral("12-05-95"));
    // The stored "1-5-95" does not fit the two-digit mask and shows as an empty date, yet the save
    // must leave the six characters on disk as they were.
    QCOMPARE(s.text("TUBirthdate"), QStringLiteral("__-__-__"));
    QCOMPARE(s.text("TUName"), QString::fromStdString(users[0].get(UserRecord::UserName)));
    // Each user is checked, saved and only then left, so the form always holds user n at the top
    // of the loop. The last step wraps round to user 1.
    for (int n = 0; n < 4; ++n) {
        if (n == 3) {
            QCOMPARE(s.text("TUName"), QStringLiteral("Ren\u00e9 \u00dc\u00df"));
        }
        if (n == 1) {
            // 1440 has four digits and the field three, so 440 is shown. Saving the shown text
            // would cut the limit by 1000.
            QCOMPARE(s.text("TUTimeDay"), QStringLiteral("440")); // its last digits
            QCOMPARE(s.text("TULastConf"), QStringLiteral("_-1"));
        }
        if (n == 2) {
            // Not the "Only Bytes" of the user shown before.
            for (const char *button : { "TURatioType0", "TURatioType1", "TURatioType2", "TURatioType3" }) {
                // User 3 has ratio type 7, for which no button stands. All four must be off,
                // including the one that user 2 with type 2 had switched on.
                QVERIFY(!s.find<QRadioButton>(button)->isChecked());
            }
        }
        s.click("ButtonUserSave");
        QCOMPARE(s.usersFile(), before);
        s.click("ButtonUserRight");
    }
    QVERIFY(s.messages.isEmpty());
}

void TestMainWindow::numbersAreLimited()
{
    Session s(test::sampleUsers(2));
    s.key(Qt::Key_F5);
    // Values too large are treated in two ways. 999 is held at 255 and 99999 at 65535, the largest
    // that their fields take, while 9999999999 does not fit 32 bits and becomes 0.
    s.retype("TUSeclvl", QStringLiteral("999"));
    s.retype("TUdowns", QStringLiteral("99999"));
    s.retype("TUupk", QStringLiteral("9999999999"));
    s.retype("TUBirthdate", QStringLiteral("010270"));
    s.key(Qt::Key_F7);
    s.retype("TUSubDate", QStringLiteral("1"));
    // A field that was typed in and emptied again counts as touched, so the mask's text is stored.
    // An untouched empty date stays empty, as saveUnchangedIsByteIdentical() shows.
    QTest::keyClick(s.find("TUSubDate"), Qt::Key_Backspace);
    // The button is on page 4 while most of the typing was on page 2: a save writes the whole
    // record, whichever page it is started from.
    s.click("ButtonUserSave3");
    const UserRecord stored = test::readUser(s.board, 0);
    QCOMPARE(stored.get(UserRecord::SecurityLevel), std::uint16_t(255));
    QCOMPARE(stored.get(UserRecord::FilesDown), std::uint16_t(65535));
    QCOMPARE(stored.get(UserRecord::BytesUp), 0); // too large for 32 bits
    QCOMPARE(stored.get(UserRecord::BirthDate), std::string("01-02-70"));
    QCOMPARE(stored.get(UserRecord::SubscriptionDate), std::string("__-__-__")); // cleared: the mask's text
    QCOMPARE(s.text("TUSeclvl"), QStringLiteral("255"));
    QCOMPARE(s.text("TUupk"), QStringLiteral("_.___.___.__0"));
    // The list row shows the stored record right away.
    QCOMPARE(s.window->userEditor()->listPage()->model()->cellText(0, 3), QStringLiteral(" 255"));
}

void TestMainWindow::failedSaveKeepsTheEdits()
{
    Session s(test::sampleUsers(2));
    s.key(Qt::Key_F5);
    s.retype("TULocation", QStringLiteral("Elsewhere"));
    const QByteArray before = s.usersFile();
    {
        // A node holds the user base locked for the whole save.
        DosFile lock;
        // The lock lasts as long as this object, so the inner block decides when it ends. The
        // second save below needs it gone.
        QCOMPARE(lock.open((s.board + QStringLiteral("/USERS.DAT")).toStdString(), ShareMode::Exclusive), 0);
        s.click("ButtonUserSave");
    }
    QCOMPARE(s.messages, QStringList { QStringLiteral("Error during writing!") });
    // The save tries again many times before it gives up: at least 40 waits are counted, and none
    // of them really sleeps here.
    QVERIFY(s.delays >= 40);
    QCOMPARE(s.text("TULocation"), QStringLiteral("Elsewhere"));
    QCOMPARE(s.usersFile(), before);
    s.click("ButtonUserSave");
    // The edit survived the failure in the form, so pressing Save again is enough to store it.
    QCOMPARE(test::readUser(s.board, 0).get(UserRecord::Location), std::string("Elsewhere"));
}

void TestMainWindow::failedReadKeepsTheShownRecord()
{
    Session s(test::sampleUsers(4));
    // The records that the failed reads aim at are kept for comparison, because a wrong user
    // number would make the later save overwrite one of them.
    const UserRecord third = test::readUser(s.board, 2);
    const UserRecord last = test::readUser(s.board, 3);
    // Runs one action while the user base is held exclusively, and frees it on return. The lambda
    // has to return void, since a failing QCOMPARE leaves it with a plain return.
    const auto locked = [&s](const std::function<void()> &action) {
        DosFile lock;
        QCOMPARE(lock.open((s.board + QStringLiteral("/USERS.DAT")).toStdString(), ShareMode::Exclusive), 0);
        action();
    };
    // "Edit User" on a row that cannot be read says so and stays on page 1:
    // the form keeps user 1, and so does the number a save writes to.
    s.key(Qt::Key_F4);
    s.window->userEditor()->listPage()->selectRow(2);
    locked([&s]() { s.click("TUButtonEditUser"); });
    QCOMPARE(s.messages, QStringList { QStringLiteral("Error during reading!") });
    // Cleared so that the check at the end covers only what comes after it: End under the lock and
    // the successful save record no message.
    s.messages.clear();
    QCOMPARE(s.inner(), QStringLiteral("Page 1   F4"));
    QCOMPARE(s.window->state().currentUserNumber, 0);
    s.key(Qt::Key_F5);
    // End on page 2 likewise.
    locked([&s]() { s.key(Qt::Key_End, "TUName"); });
    QCOMPARE(s.window->state().currentUserNumber, 0);
    QCOMPARE(s.userNumber(), QStringLiteral("User # 1 / 4"));
    // If the number had moved to 2 or 3 while the form kept user 1, this save would put user 1's
    // data into another user's record.
    s.retype("TULocation", QStringLiteral("Edited"));
    s.click("ButtonUserSave");
    QCOMPARE(test::readUser(s.board, 0).get(UserRecord::Location), std::string("Edited"));
    QVERIFY(test::readUser(s.board, 2) == third);
    QVERIFY(test::readUser(s.board, 3) == last);
    QVERIFY(s.messages.isEmpty());
}

void TestMainWindow::steppingWraps()
{
    Session s(test::sampleUsers(5));
    s.key(Qt::Key_F5);
    QCOMPARE(s.userNumber(), QStringLiteral("User # 1 / 5"));
    s.retype("TUName", QStringLiteral("Dropped"));
    // The typed name is asked about; the sysop drops it.
    QStringList asked;
    // The answer 1 stands for dropping the edits, as the unchanged name on disk shows. The handler
    // also records the question, which must name the stored user and not the typed text.
    MessageBoxGui::setChoiceHandler([&asked](const MessageBoxGui::Choice &choice) {
        asked << choice.text;
        return MessageBoxGui::ChoiceAnswer { 1, false };
    });
    s.click("ButtonUserLeft");
    QCOMPARE(asked, QStringList { QStringLiteral("Save the changes to Alice Moreau?") });
    QCOMPARE(test::readUser(s.board, 0).get(UserRecord::UserName), std::string("Alice Moreau"));
    // One step left from number 0 goes to the last user, 4, shown as 5 of 5; one step right from
    // there returns to 1.
    QCOMPARE(s.userNumber(), QStringLiteral("User # 5 / 5"));
    QCOMPARE(s.text("TUName"), QString::fromStdString(test::sampleUsers(5)[4].get(UserRecord::UserName)));
    s.click("ButtonUserRight");
    QCOMPARE(s.userNumber(), QStringLiteral("User # 1 / 5"));
    // The user is read again on return, so the stored name appears and the dropped text is gone.
    QCOMPARE(s.text("TUName"), QString::fromStdString(test::sampleUsers(1)[0].get(UserRecord::UserName)));
    s.key(Qt::Key_F6);
    s.click("ButtonUserRight2");
    QCOMPARE(s.userNumber(), QStringLiteral("User # 2 / 5"));
    s.key(Qt::Key_F8);
    s.click("ButtonUserLeft4");
    // From user 2 the first click leads to 1 and the second wraps to 5. The buttons on pages 3 and
    // 5 work on the same number as those on page 2.
    s.click("ButtonUserLeft4");
    QCOMPARE(s.userNumber(), QStringLiteral("User # 5 / 5"));
}

void TestMainWindow::conferenceGrantSavedAndRestoreDrops()
{
    Session s(test::sampleUsers(2)); // conferences 1 and 2 granted, 1..12 named
    s.key(Qt::Key_F6);
    auto *all = s.find<QListWidget>("TUConfAll");
    auto *sel = s.find<QListWidget>("TUConfSel");
    // Both lists have a fixed row per conference: conference k is item k - 1, so item 6 is number
    // 7 and item 199 is number 200.
    QCOMPARE(all->count(), 200);
    QCOMPARE(sel->item(0)->text(), QStringLiteral("001 : General"));
    QCOMPARE(all->item(6)->text(), QStringLiteral("007 : Trading"));
    all->item(6)->setSelected(true);
    all->item(199)->setSelected(true); // no name: never granted
    s.click("TUConfAdd");
    QCOMPARE(sel->item(6)->text(), QStringLiteral("007 : Trading"));
    // Granting moves the name from one list to the other but leaves the row, now with the number
    // alone, so the positions never shift.
    QCOMPARE(all->item(6)->text(), QStringLiteral("007 : "));
    QVERIFY(!all->item(6)->isSelected());
    s.click("ButtonUserSave2");
    UserRecord stored = test::readUser(s.board, 0);
    QVERIFY(stored.conferenceAccess(7));
    // Conference 200 was selected too, but has no name in the configuration. The grant has to skip
    // it without stopping the one for conference 7.
    QVERIFY(!stored.conferenceAccess(200));

    all->item(8)->setSelected(true);
    s.click("TUConfAdd");
    // Until a save the grant lives only in the record in memory. Restore goes back to the stored
    // record: 9 disappears, while 7, already saved, stays.
    QVERIFY(s.window->state().currentUser.conferenceAccess(9));
    s.click("ButtonUserRestore2");
    QVERIFY(!s.window->state().currentUser.conferenceAccess(9));
    QCOMPARE(all->item(8)->text(), QStringLiteral("009 : Net News"));
    QVERIFY(s.window->state().currentUser.conferenceAccess(7));

    s.click("TUConfDelAll");
    s.click("ButtonUserSave2");
    stored = test::readUser(s.board, 0);
    // Checks all 200 and not only the granted ones, so a leftover bit anywhere in the access table
    // fails the test.
    for (int k = 1; k <= 200; ++k) {
        QVERIFY(!stored.conferenceAccess(k));
    }
}

void TestMainWindow::presetKeepsEdits()
{
    Session s(test::sampleUsers(2));
    s.key(Qt::Key_F5);
    // Cleared first, so that the check mark found afterwards can only have come from the preset.
    s.find<QCheckBox>("TUcleared")->setChecked(false);
    s.retype("TULocation", QStringLiteral("Typed Town"));
    // The click on TUPresets does not return until the dialog is closed. The clicks that answer it
    // therefore have to be queued beforehand and run inside the dialog.
    QTimer::singleShot(0, [&s]() {
        auto *dialog = s.window->userEditor()->presetsDialog();
        QTRY_VERIFY(dialog->isVisible());
        QTest::mouseClick(dialog->findChild<QRadioButton *>(QStringLiteral("TUPreset3")), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("OKBtn")), Qt::LeftButton);
    });
    s.click("TUPresets");
    // The preset fills its own fields and leaves the others alone, so the location typed before it
    // is still in the form.
    QCOMPARE(s.text("TULocation"), QStringLiteral("Typed Town"));
    QCOMPARE(s.text("TUSeclvl"), QStringLiteral("_60"));
    QCOMPARE(s.text("TUTimeDay"), QStringLiteral("_90"));
    QCOMPARE(s.text("TUTime"), QStringLiteral("_90"));
    QCOMPARE(s.text("TURatio"), QStringLiteral("____4"));
    QVERIFY(s.find<QRadioButton>("TURatioType3")->isChecked());
    QVERIFY(s.find<QCheckBox>("TUcleared")->isChecked());
    const UserRecord &user = s.window->state().currentUser;
    for (int k = 1; k <= 200; ++k) {
        // The comparison works both ways: conferences 1 to 6 must be open and 7 to 200 closed.
        // Before the preset only 1 and 2 were granted.
        QCOMPARE(user.conferenceAccess(k), k <= 6);
    }
    QCOMPARE(s.find<QListWidget>("TUConfSel")->item(5)->text(), QStringLiteral("006 : Music"));
    QVERIFY(
        !QFile::exists(QString::fromStdString(s.window->userEditor()->presetsDialog()->presetFilePath())));
    // Nothing is on disk until the save; Restore brings back the stored user.
    QCOMPARE(test::readUser(s.board, 0).get(UserRecord::SecurityLevel), std::uint16_t(10));
    // Restore takes back the preset and the typed location together, since neither has been
    // written: the level returns from 60 to 10.
    s.click("ButtonUserRestore");
    QCOMPARE(s.text("TUSeclvl"), QStringLiteral("_10"));
    QCOMPARE(s.text("TULocation"), QStringLiteral("Harbour Town"));
}

void TestMainWindow::presetAbortChangesNothing()
{
    Session s(test::sampleUsers(2));
    s.key(Qt::Key_F7);
    TTPresets *dialog = s.window->userEditor()->presetsDialog();
    const auto answer = [dialog](const char *button, const char *preset) {
        // The inner lambda runs after answer() has returned, so it copies the pointers; a
        // reference to the parameters would be dangling by then. A null preset leaves the dialog's
        // choice as it is.
        QTimer::singleShot(0, [=]() {
            QTRY_VERIFY(dialog->isVisible());
            if (preset) {
                QTest::mouseClick(
                    dialog->findChild<QRadioButton *>(QString::fromLatin1(preset)), Qt::LeftButton);
            }
            QTest::mouseClick(dialog->findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton);
        });
    };
    answer("OKBtn", "TUPreset2");
    s.click("TUPreset3");
    QCOMPARE(s.text("TUSeclvl"), QStringLiteral("_40"));
    // A copy, not a reference: compared with the live record later, a reference would always be
    // equal to itself.
    const UserRecord applied = s.window->state().currentUser;
    answer("CancelBtn", nullptr);
    s.click("TUPresets2");
    QVERIFY(s.window->state().currentUser == applied);
    QVERIFY(!QFile::exists(QString::fromStdString(dialog->presetFilePath())));
    // The dialog keeps the last choice.
    QVERIFY(dialog->findChild<QRadioButton *>(QStringLiteral("TUPreset2"))->isChecked());

    // The dialog's keys are its own: F2 does not turn the window's pages, Esc
    // closes the dialog and does not end the program.
    QSignalSpy exits(s.window.get(), &TTabbedNotebookDlg::exitRequested);
    QTimer::singleShot(0, [dialog]() {
        QTRY_VERIFY(dialog->isVisible());
        auto *choice = dialog->findChild<QRadioButton *>(QStringLiteral("TUPreset4"));
        QTest::keyClick(choice, Qt::Key_F2);
        QTest::keyClick(choice, Qt::Key_Escape);
        // Closes the dialog if Esc did not. Without this the click that opened it would never
        // return, and the test would hang instead of failing.
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
    s.click("TUPreset3");
    QCOMPARE(exits.count(), 0);
    QVERIFY(s.window->isVisible());
    // F2 would have turned to the Lastcaller page. Page 4 still showing proves that the key stayed
    // in the dialog.
    QCOMPARE(s.inner(), QStringLiteral("Page 4   F7"));
    QVERIFY(s.window->state().currentUser == applied);
    // Ending the program deletes the index, as escEndsWithoutSaving() checks, so its presence is a
    // second sign that Esc did not get through.
    QVERIFY(QFile::exists(s.indexPath()));
}

void TestMainWindow::installSwitch()
{
    // Drive N: holds the second installation in its folder BBS2 (matched
    // without regard to letter case).
    const QString drive = test::makeTempDir();
    const QString second = drive + QStringLiteral("/bbs2");
    // The second board differs in user count, names and sysop, so each check after the switch can
    // tell which board an answer came from.
    test::writeBoard(
        second, namedUsers({ "Second Board Sysop", "Guest" }), test::sampleConfig("Other Sysop"));
    Session s(test::sampleUsers(3), test::sampleConfig("QeVoRiN"));
    QDir().mkpath(s.environment->programDir() + QStringLiteral("dosdevices"));
    // The drive letter is a link named "n:" in the dosdevices folder; it has to be there before
    // the button is clicked.
    QVERIFY(QFile::link(
        QDir(drive).absolutePath(), s.environment->programDir() + QStringLiteral("dosdevices/n:")));
    auto *button = s.find<QPushButton>("InstallSwitch");
    QVERIFY(!button->isHidden());
    QCOMPARE(button->text(), QStringLiteral("Tarnhold"));
    s.key(Qt::Key_F5);
    // Moves to user 2 before switching, so that number 0 at the end shows a fresh start and not a
    // value that never changed.
    s.key(Qt::Key_PageUp, "TUName");
    // Copied, because the switch replaces the board in the state. The reference taken after the
    // click follows the current one instead.
    const Board first = s.window->state().board;
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(button->text(), QStringLiteral("Orvo-BBs"));
    // The switch resolves the other board whole: its own folder and index.
    const Board &board = s.window->state().board;
    QCOMPARE(QString::fromStdString(board.bbsDir()), QStringLiteral("N:\\BBS2\\"));
    QCOMPARE(board.programDir(), first.programDir());
    QCOMPARE(board.folder(), BoardFolderFor(first.programDir(), "N:\\BBS2\\"));
    QVERIFY(board.folder() != first.folder());
    // The search ignores case, so "guest" finds "Guest" at number 1. The same name gives -1 on the
    // first board, which proves that each board is searched in its own index.
    QCOMPARE(FindUserInIndex(board, "guest"), 1);
    QCOMPARE(FindUserInIndex(first, "guest"), -1);
    // This file is there while the second board is active and gone once the switch is turned back.
    QVERIFY(QFile::exists(s.environment->programDir() + QStringLiteral("!TMP!.$$$")));
    QCOMPARE(s.window->state().userCount, 2);
    QCOMPARE(s.text("TUName"), QStringLiteral("Second Board Sysop"));
    QCOMPARE(s.window->state().sysopName(), std::string("Other Sysop"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(button->text(), QStringLiteral("Tarnhold"));
    QVERIFY(!QFile::exists(s.environment->programDir() + QStringLiteral("!TMP!.$$$")));
    QCOMPARE(s.window->state().userCount, 3);
    QCOMPARE(s.window->state().currentUserNumber, 0);
    // Switching back must restore the first board completely, not just its folder: it has to equal
    // the copy taken before.
    QCOMPARE(s.window->state().board, first);

    // Only the exact name sees the switch.
    for (const char *name : { "qevorin", "QeVoRiN " }) {
        Session other(test::sampleUsers(1), test::sampleConfig(name));
        QVERIFY(other.find("InstallSwitch")->isHidden());
    }
}

void TestMainWindow::timerRebuildsMissingIndex()
{
    Session s(test::sampleUsers(3));
    QVERIFY(QFile::remove(s.indexPath()));
    // Runs the timer's work directly, so the test need not wait for the interval to pass.
    s.window->runTimerTick();
    QVERIFY(QFile::exists(s.indexPath()));
    // The index holds 46 bytes for each user, so three users make 138.
    QCOMPARE(QFile(s.indexPath()).size(), 3 * 46);
    QVERIFY(s.window->systemInfoPage()->warningsArmed());

    // Without an index the list cannot be filled: an I/O error for the error
    // box, and the rows keep their text.
    s.key(Qt::Key_F4);
    const QString name = s.window->userEditor()->listPage()->model()->cellText(2, 1);
    // No event loop runs between this line and the jump, so the timer cannot rebuild the index
    // first.
    QVERIFY(QFile::remove(s.indexPath()));
    // Called directly and not by a key press, so the exception reaches the check without passing
    // through Qt's event handling.
    QVERIFY_THROWS_EXCEPTION(IoError, s.window->jumpToPage(4));
    QCOMPARE(s.window->userEditor()->listPage()->model()->cellText(2, 1), name);
    // The name still stands in the rows, yet the search gives -1: it relies on the index and not
    // on what the list shows.
    QCOMPARE(s.window->userEditor()->listPage()->SearchUser(name), -1);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
