// SPDX-License-Identifier: GPL-3.0-or-later
// One operation at a time: the real window while another process holds a file
// locked as a node does, with input arriving through the window system during
// the wait.

#include "../monitor/MonitorFixture.h"
#include "BoardFixture.h"
#include "ChildLock.h"
#include "OtherKorvale.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include "app/KorvaleApplication.h"
#include "app/TTabbedNotebookDlg.h"
#include "bbsfiles/UserRecord.h"
#include "dos/WriteGate.h"
#include "monitor/LastCallerPage.h"
#include "usereditor/TTPresetsDialog.h"
#include "usereditor/TTUserSortDlg.h"
#include "usereditor/UserBaseReplace.h"
#include "usereditor/UserEditorWidget.h"
#include "usereditor/UserListModel.h"
#include "usereditor/UserListPage.h"
#include "widgets/DelayGui.h"
#include "widgets/LockWaitDialog.h"
#include "widgets/MainPagesGui.h"
#include "widgets/MessageBoxGui.h"
#include "widgets/OperationGuardGui.h"

#include "dos/WaitHelpers.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <cstring>
#include <functional>

using namespace korvale;

namespace {

// The window over a small board, waiting as the program does (a nested event
// loop), with message boxes recorded.
struct Session : test::BoardWindow
{
    // Input goes to the focus window, so the constructor waits until the main window is active.
    // Otherwise the first key of a test could arrive before the window has the keyboard.
    explicit Session(const std::vector<UserRecord> &users)
        : BoardWindow(users)
    {
        // Needed before a test locks a file: the steps queued with later() run during a wait only
        // because this delay handler keeps the event loop turning.
        InstallGuiDelay();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    // The tests compare this with PageCaptions, where index 0 is the page F4 opens, 1 that of F5,
    // 2 that of F6 and 3 that of F7.
    QString inner() const { return window->userEditor()->activeCaption(); }

    // Where a person would click on control, in the coordinates of its window.
    static QPoint spot(QWidget *control, QPoint inControl = QPoint(-1, -1))
    {
        // A negative x stands for "no point given", so only x is tested. A real point such as (2,
        // 2) is used as it is.
        if (inControl.x() < 0) {
            inControl = control->rect().center();
        }
        // Window coordinates, because clickAt() hands the point to the window and not to the
        // control. A spot taken while a page is shown can thus be clicked later, when another page
        // may lie there.
        return control->mapTo(control->window(), inControl);
    }
    // A click or a key as the window system delivers one.
    static void clickAt(QWidget *window, QPoint point)
    {
        // The event enters at the QWindow, so Qt looks up the widget under the point and applies
        // modality itself. The test does not choose the receiver, which is what lets it show that
        // input was held back.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, point);
    }
    // The receiver is looked up at the moment of the call. The same press(Qt::Key_Escape)
    // therefore reaches the main window early in a wait and the wait window once that has taken
    // the keyboard. Without a focus window the main window gets the key.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) const
    {
        QWindow *target = QGuiApplication::focusWindow();
        QTest::keyClick(target ? target : window->windowHandle(), key, modifiers);
    }
};

// The order of the names is the order of the records: names[2] becomes user 2, counted from 0. The
// tests rely on this when they compare grid rows and user numbers with names.
std::vector<UserRecord> namedUsers(const QStringList &names)
{
    std::vector<UserRecord> users;
    for (const QString &name : names) {
        users.push_back(test::makeUser(name.toStdString()));
    }
    return users;
}

// Runs step once the event loop runs again (inside a wait, or inside a modal
// dialog's loop).
void later(int ms, const std::function<void()> &step)
{
    // Steps mostly capture locals of the test by reference, so the call that waits must still be
    // running, or the test must still be in its function, when the step falls due. Times count
    // from this call, not from the start of the wait.
    QTimer::singleShot(ms, qApp, step);
}

// Counts the window's waits (the passes of Delay that really wait) while it
// lives; each is still the window's own wait, so that input arrives during it.
class CountedWaits
{
public:
    // Takes over the handler in force at this moment, so it has to be constructed after Session,
    // which installs the one that really waits.
    CountedWaits()
        : m_window(CurrentDelayHandler())
    {
        // The handler captures this. That is why the class cannot be copied and why the destructor
        // must put the former handler back before the object is gone.
        SetDelayHandler([this](int ms) {
            // Counted before the wait begins, so a step that runs inside the third wait already
            // reads 3. If that wait is the last, the count at the end is still 3, and one further
            // pass would make it 4.
            ++m_count;
            m_window(ms);
        });
    }
    ~CountedWaits() { SetDelayHandler(m_window); }
    CountedWaits(const CountedWaits &) = delete;
    CountedWaits &operator=(const CountedWaits &) = delete;
    int count() const { return m_count; }

private:
    // The handler found at construction: the lambda passes each wait on to it, and the destructor
    // reinstalls it.
    DelayHandler m_window;
    int m_count = 0;
};

using Steps = std::function<void(Session &s)>;
using BoardSteps = std::function<void(const test::MonitorBoard &board)>;
using WindowCheck = std::function<bool(test::RunningWindow &s)>;

} // namespace

// QTest stores the columns of a data table as QVariant, which needs these types declared. The
// macro must stand at global scope, hence the unnamed namespace is closed before it.
Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(BoardSteps)
Q_DECLARE_METATYPE(WindowCheck)

class TestOperationGuard : public QObject
{
    Q_OBJECT
private slots:
    // QTest runs these slots one after the other. A slot with a twin ending in _data runs once for
    // each row the twin adds.
    void inputDuringASaveWaitChangesNoOtherUser_data();
    void inputDuringASaveWaitChangesNoOtherUser();
    void cancelEndsTheWaitAsIfTheAttemptsRanOut();
    void escDuringALongStartUpWaitEndsTheProcess();
    void exitDuringAWait_data();
    void exitDuringAWait();
    void delayPassesKeepTheOperationsDialogWorking();
    void indexWriteErrorAtStartUpIsReported();
    void ticksWaitForTheOperation();
    void warningBoxDoesNotStopTheMonitor();
    void saveKeepsWhatANodeWrote();
    void smallFixes_data();
    void smallFixes();
    void backgroundRefreshesTryOnce_data();
    void backgroundRefreshesTryOnce();
    void movingWithUnsavedChangesAsks_data();
    void movingWithUnsavedChangesAsks();
    void valuesTheFormShowsItsOwnWayAreNoChange_data();
    void valuesTheFormShowsItsOwnWayAreNoChange();
    void noTickBeforeTheBoardIsResolved_data();
    void noTickBeforeTheBoardIsResolved();
    void noticeNeverTakesTheKeyboard_data();
    void noticeNeverTakesTheKeyboard();
    void exitDuringASort_data();
    void exitDuringASort();
};

void TestOperationGuard::inputDuringASaveWaitChangesNoOtherUser_data()
{
    // The save waits for the user base itself, or for BBS.DAT while the form
    // is read back (the statistics are refreshed).
    QTest::addColumn<QString>("lockedFile");
    QTest::newRow("USERS.DAT") << QStringLiteral("USERS.DAT");
    QTest::newRow("BBS.DAT") << QStringLiteral("BBS.DAT");
}

// The save runs inside the click on its button and waits there with the event loop turning, so the
// steps queued beforehand arrive in the middle of it. If one of them got through, the form would
// show user 3 by the time the save reads it back.
void TestOperationGuard::inputDuringASaveWaitChangesNoOtherUser()
{
    QFETCH(QString, lockedFile);
    Session s(namedUsers({ "Alice Able", "Bob Baker", "Carol Cole", "Dan Dover" }));
    const QByteArray before = test::fileBytes(s.usersPath());
    QWidget *w = s.window.get();
    // Where user 3's row and "Edit User" are on page 1.
    s.press(Qt::Key_F4);
    QCOMPARE(s.inner(), UserEditorWidget::PageCaptions[0]);
    QTableView *grid = s.window->userEditor()->listPage()->grid();
    // Taken while page 1 is shown, because visualRect() needs the laid-out grid. Row 2 is the
    // third user. During the wait the same points are clicked blindly, so if F4 did switch the
    // page they would hit exactly the row and the button.
    const QPoint carolRow
        = Session::spot(grid->viewport(), grid->visualRect(grid->model()->index(2, 1)).center());
    const QPoint editUser = Session::spot(s.find("TUButtonEditUser"));
    s.press(Qt::Key_F5);
    QCOMPARE(s.text("TUName"), QStringLiteral("Alice Able"));
    s.retype("TULocation", QStringLiteral("Moonbase"));

    // A node holds the file for 1.5 s; during the save's wait the sysop
    // presses F4, clicks user 3 and clicks "Edit User".
    if (!QFile::exists(s.board + QStringLiteral("/BBS.DAT"))) {
        // There must be a file for the other process to lock, so a board without BBS.DAT gets one
        // filled with zero bytes.
        test::writeFile(s.board + QStringLiteral("/BBS.DAT"), QByteArray(139, '\0'));
    }
    test::ChildLock node(s.board + QLatin1Char('/') + lockedFile, 1500);
    // Without a lock really held the save would go through at once, and the queued steps would
    // prove nothing.
    QVERIFY(node.held());
    bool waitShown = false;
    QString waitText;
    // The order matters: F4, then the row, then the button is the path that would change the
    // current user. All three fall due well before the 1500 ms of the lock are over.
    later(100, [&]() { s.press(Qt::Key_F4); });
    later(250, [&]() { Session::clickAt(w, carolRow); });
    later(400, [&]() { Session::clickAt(w, editUser); });
    // Late enough for the wait window to have come up and early enough for the lock still to be
    // held. The text is copied now, because the window is hidden again after the save.
    later(900, [&]() {
        LockWaitDialog *dialog = s.window->operationGuard()->waitDialog();
        waitShown = dialog->isVisible();
        waitText = dialog->text();
    });
    QElapsedTimer clock;
    clock.start();
    // Returns only when the save is finished, so the checks below see the state after the wait and
    // after all four steps.
    Session::clickAt(w, Session::spot(s.find("ButtonUserSave")));
    // The lock began shortly before the clock did, so slightly less than 1500 ms of it are left
    // here. A bound of 1000 ms allows for that and still shows that the save waited for the node
    // and did not give up early.
    QVERIFY(clock.elapsed() >= 1000);

    // The wait showed which file a node held, and the attempt.
    QVERIFY(waitShown);
    // Named by its path on this machine, not as the BBS spells it.
    QVERIFY2(waitText.contains(s.board + QLatin1Char('/') + lockedFile), qPrintable(waitText));
    QVERIFY2(waitText.contains(QStringLiteral("Attempt ")), qPrintable(waitText));
    // Only the edited user changed; the form still shows it.
    QCOMPARE(test::readUser(s.board, 0).get(UserRecord::Location), std::string("Moonbase"));
    QCOMPARE(test::readUser(s.board, 0).get(UserRecord::UserName), std::string("Alice Able"));
    // User 0's record fills bytes 0 to 1780, so mid(1781) starts at the first byte of user 1. From
    // there on the file must be the same byte for byte, and its size must not have changed either.
    const QByteArray after = test::fileBytes(s.usersPath());
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.mid(1781), before.mid(1781));
    QCOMPARE(s.window->state().currentUserNumber, 0);
    QCOMPARE(s.inner(), UserEditorWidget::PageCaptions[1]);
    QCOMPARE(s.text("TUName"), QStringLiteral("Alice Able"));
    QVERIFY(s.messages.isEmpty());
    // Once the operation is over, input works again.
    QTRY_VERIFY(!s.window->operationGuard()->waitDialog()->isVisible());
    s.press(Qt::Key_F4);
    QCOMPARE(s.inner(), UserEditorWidget::PageCaptions[0]);
}

// The opposite case to a lock that ends in time: the save must fail with its usual error, leave
// the file alone and keep the typed text, so that a second try can succeed.
void TestOperationGuard::cancelEndsTheWaitAsIfTheAttemptsRanOut()
{
    Session s(namedUsers({ "Alice Able", "Bob Baker" }));
    s.press(Qt::Key_F5);
    s.retype("TULocation", QStringLiteral("Moonbase"));
    const QByteArray before = test::fileBytes(s.usersPath());
    // 20 s is far longer than the test needs. The save can therefore end only by the Cancel or by
    // running out of attempts, never because the node let go.
    test::ChildLock node(s.usersPath(), 20000);
    QString shownText;
    CountedWaits waits;
    // Stays -1 if the step below does not run, so the check for a value above 0 covers both a step
    // that was missed and a save that did not wait.
    int waitsAtCancel = -1;
    // By 800 ms the wait window has to be up with the keyboard in it. In exitDuringAWait() the
    // same key comes at 300 ms, still reaches the main window and ends the program instead.
    later(800, [&]() {
        shownText = s.window->operationGuard()->waitDialog()->text();
        waitsAtCancel = waits.count();
        // The wait window holds the keyboard: Esc is its Cancel.
        s.press(Qt::Key_Escape);
    });
    Session::clickAt(s.window.get(), Session::spot(s.find("ButtonUserSave")));
    // The save waited, and not once more after the Cancel.
    QVERIFY(waitsAtCancel > 0);
    // The pass in which Esc came is already in the count, so equality means that no new pass was
    // started after it.
    QCOMPARE(waits.count(), waitsAtCancel);
    QVERIFY2(shownText.contains(QStringLiteral("USERS.DAT")), qPrintable(shownText));
    QCOMPARE(s.messages, QStringList { QStringLiteral("Error during writing!") });
    QCOMPARE(test::fileBytes(s.usersPath()), before);
    // The form must not be reloaded after a failed save. The second click on Save below types
    // nothing anew and still has to write "Moonbase".
    QCOMPARE(s.text("TULocation"), QStringLiteral("Moonbase"));
    QVERIFY(s.window->isVisible()); // one Esc cancels; it does not end the program
    node.release();
    Session::clickAt(s.window.get(), Session::spot(s.find("ButtonUserSave")));
    QCOMPARE(test::readUser(s.board, 0).get(UserRecord::Location), std::string("Moonbase"));
}

void TestOperationGuard::escDuringALongStartUpWaitEndsTheProcess()
{
    // The program in a process of its own, over a board whose user base a node
    // holds for the whole start-up (minutes of waits without Cancel).
    const QString board = test::makeTempDir();
    // Written before the lock is taken, since the other process holds USERS.DAT from then on.
    test::writeBoard(board, test::sampleUsers(3));
    const QString state = test::makeTempDir();
    test::ChildLock node(board + QStringLiteral("/USERS.DAT"), 60000);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child finds the board through VELMORA and keeps its files under the temporary state
    // folder. The search for an index at the end thus sees only what this one run has written.
    env.insert(QStringLiteral("VELMORA"), board);
    env.insert(QStringLiteral("XDG_STATE_HOME"), state);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    // The program started is this test itself: main() recognises the argument and runs
    // escDuringStartUp() in place of the tests.
    program.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--esc-during-start-up") });
    QVERIFY(program.waitForStarted());
    // Esc comes at 1 s (and at 1.4 s, should a wait window have taken the
    // first); without it the start-up would wait for as long as the node holds
    // the base.
    QVERIFY(program.waitForFinished(20000));
    // Both are checked: NormalExit says that the process ended by itself and did not crash, the
    // code 0 that it regards the Esc as an ordinary end.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // Searched through all subfolders, so the test need not know the name of the folder the board
    // gets. An index here would mean that start-up had gone on to write one although the user base
    // could not be read.
    QDirIterator indexes(state + QStringLiteral("/korvale"), { QStringLiteral("KORVALE.IDX") }, QDir::Files,
        QDirIterator::Subdirectories);
    QVERIFY(!indexes.hasNext());
}

void TestOperationGuard::exitDuringAWait_data()
{
    // The word picks the branch in exitDuringAWait(). Whatever is not "exit", "esc" or "alt+x"
    // closes the window, so a new row needs a branch of its own there.
    QTest::addColumn<QString>("how");
    QTest::newRow("Exit") << QStringLiteral("exit");
    QTest::newRow("Esc") << QStringLiteral("esc");
    QTest::newRow("Alt+X") << QStringLiteral("alt+x");
    QTest::newRow("closing the window") << QStringLiteral("close");
}

void TestOperationGuard::exitDuringAWait()
{
    QFETCH(QString, how);
    Session s(namedUsers({ "Alice Able", "Bob Baker" }));
    s.press(Qt::Key_F5);
    s.retype("TULocation", QStringLiteral("Moonbase"));
    const QByteArray before = test::fileBytes(s.usersPath());
    const QString index = s.environment->boardFolder() + QStringLiteral("KORVALE.IDX");
    // Checked at the start so that a missing index at the end can only mean that the exit removed
    // it.
    QVERIFY(QFile::exists(index));
    QSignalSpy exits(s.window.get(), &TTabbedNotebookDlg::exitRequested);
    test::ChildLock node(s.usersPath(), 20000);
    CountedWaits waits;
    int waitsAtInput = -1;
    // 300 ms is inside the save's wait but early enough for the main window still to have the
    // keyboard. Later on Esc would go to the wait window and merely cancel the wait, as in
    // cancelEndsTheWaitAsIfTheAttemptsRanOut().
    later(300, [&]() {
        waitsAtInput = waits.count();
        if (how == QLatin1String("exit")) {
            // The Exit button is the control named CancelBtn.
            Session::clickAt(s.window.get(), Session::spot(s.find("CancelBtn")));
        } else if (how == QLatin1String("esc")) {
            s.press(Qt::Key_Escape);
        } else if (how == QLatin1String("alt+x")) {
            s.press(Qt::Key_X, Qt::AltModifier);
        } else {
            s.window->close();
        }
    });
    // The chosen input arrives inside this click. The click has to return although the node still
    // holds the file for many seconds.
    Session::clickAt(s.window.get(), Session::spot(s.find("ButtonUserSave")));
    // The save's wait ended at once, and nothing after it waited or asked.
    QVERIFY(waitsAtInput > 0);
    QCOMPARE(waits.count(), waitsAtInput);
    QVERIFY(!s.window->isVisible());
    QCOMPARE(test::fileBytes(s.usersPath()), before);
    // A cancelled wait reports "Error during writing!", but a save given up because the program
    // ends must stay silent: a box now would keep the program open.
    QVERIFY(s.messages.isEmpty());
    if (how == QLatin1String("close")) {
        QCOMPARE(exits.size(), 0); // closing keeps the index, as it always did
    } else {
        QCOMPARE(exits.size(), 1);
        // The signal's first argument is the exit code.
        QCOMPARE(exits.first().first().toInt(), 0);
        QVERIFY(!QFile::exists(index));
    }
}

// Delay(0) must let events through for the modal dialog on top and hold them back for the window
// below. The test sends both kinds during the same loop and counts what arrives.
void TestOperationGuard::delayPassesKeepTheOperationsDialogWorking()
{
    // A long loop of an operation shows a modal progress dialog and calls
    // Delay(0) to repaint: the dialog's Cancel and timers work, the main
    // window's keys and ticks wait.
    Session s(namedUsers({ "Alice Able" }));
    QDialog progress(s.window.get());
    progress.setModal(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), &progress);
    bool cancelled = false;
    QObject::connect(cancel, &QPushButton::clicked, &progress, [&cancelled]() { cancelled = true; });
    progress.show();
    QVERIFY(QTest::qWaitForWindowExposed(&progress));
    int dialogTicks = 0;
    auto *dialogTimer = new QTimer(&progress);
    QObject::connect(dialogTimer, &QTimer::timeout, &progress, [&dialogTicks]() { ++dialogTicks; });
    dialogTimer->start(20);
    int ticks = 0;
    // Nothing processes events between this line and the loop below, so the timer cannot fire
    // before the first Delay(0). With a period of 20 ms it is then due again and again.
    s.window->timer().start(20);
    // Connected to the timeout signal itself, so a count of 0 means that the timer did not fire at
    // all, not merely that the window's own handler returned early.
    QObject::connect(&s.window->timer(), &QTimer::timeout, s.window.get(), [&ticks]() { ++ticks; });
    // Addressed to the main window on purpose. Session::press() would send the key to the window
    // with the focus, which may be the dialog.
    later(100, [&]() { QTest::keyClick(s.window->windowHandle(), Qt::Key_F5); });
    later(300, [&]() { Session::clickAt(&progress, Session::spot(cancel)); });
    QElapsedTimer clock;
    clock.start();
    // The click on Cancel comes at 300 ms. The limit of 3000 ms only keeps a failing test from
    // looping for ever.
    while (!cancelled && clock.elapsed() < 3000) {
        Delay(0);
        // Sleeps without processing events, so whatever arrives does so through Delay(0) alone.
        QThread::msleep(5);
    }
    QVERIFY(cancelled);
    QCOMPARE(ticks, 0);
    QVERIFY(dialogTicks > 0);
    // Had F5 got through, PageCaptions[1] would be active here.
    QCOMPARE(s.window->userEditor()->activeCaption(), UserEditorWidget::PageCaptions[0]);
    QVERIFY(s.window->isVisible());
}

void TestOperationGuard::indexWriteErrorAtStartUpIsReported()
{
    // The disk fills while the index is written at start-up: an error box, and
    // start-up finishes with a usable window.
    const QString board = test::makeTempDir();
    // Enough users for the index to outgrow the limit below: 4096 / 200 is 20.48, so more than 20
    // bytes a user are too many. The board itself is written before the limit applies, since 200
    // records of 1781 bytes are far beyond it.
    test::writeBoard(board, test::sampleUsers(200));
    test::RunningWindow s;
    {
        // The limit lasts as long as this object, so the inner block confines it to start-up.
        // Everything after the block can write files again.
        const test::FileSizeLimit full(4096);
        s.start(board);
    }
    QCOMPARE(s.messages.size(), 1);
    QVERIFY2(s.messages.first().contains(QStringLiteral("KORVALE.IDX")), qPrintable(s.messages.first()));
    // The users were read although their index could not be written: the failed write must not
    // cost the window its user list.
    QCOMPARE(s.window->state().userCount, 200);
    QVERIFY(s.find("TabbedNotebook1")->isVisible());
    QTest::keyClick(s.find("ListBox1"), Qt::Key_F5);
    QCOMPARE(s.window->userEditor()->activeCaption(), UserEditorWidget::PageCaptions[1]);
    // Relies on sampleUsers() giving the same first user whatever number is asked for.
    QCOMPARE(s.find<QLineEdit>("TUName")->text(),
        QString::fromStdString(test::sampleUsers(1)[0].get(UserRecord::UserName)));
}

void TestOperationGuard::ticksWaitForTheOperation()
{
    Session s(namedUsers({ "Alice Able", "Bob Baker" }));
    s.press(Qt::Key_F5);
    // A short period, so that the 200 ms of qWait() below are enough to see ticks when no
    // operation is running. Only then does a count of 0 during the wait mean anything.
    s.window->timer().start(50);
    int ticks = 0;
    QObject::connect(&s.window->timer(), &QTimer::timeout, s.window.get(), [&ticks]() { ++ticks; });
    QTest::qWait(200);
    QVERIFY(ticks > 0);
    test::ChildLock node(s.usersPath(), 800);
    int ticksDuringWait = -1;
    // The count restarts inside the wait and is read at 700 ms, before the lock ends at 800 ms. A
    // timer of 50 ms that was not held back would have fired about 12 times in these 600 ms.
    later(100, [&]() { ticks = 0; });
    later(700, [&]() { ticksDuringWait = ticks; });
    Session::clickAt(s.window.get(), Session::spot(s.find("ButtonUserSave")));
    QCOMPARE(ticksDuringWait, 0);
    // The ticks are held back, not switched off: after the save the timer must go on without being
    // started again.
    QTRY_VERIFY(ticks > 0);
}

void TestOperationGuard::warningBoxDoesNotStopTheMonitor()
{
    test::MonitorBoard board;
    test::writeBoard(board.dir, namedUsers({ "Ann Berg", "Bob Cole" }));
    board.writeNodes(test::idleNodes());
    BbsStatsRecord stats;
    // Messages waiting for the sysop are what makes the window put up its warning.
    stats.set(BbsStatsRecord::SecondSysopMessages, 2);
    board.writeStats(stats);
    test::RunningWindow s;
    s.start(board.dir);
    // The real boxes, as the sysop sees them.
    MessageBoxGui::resetHandler();
    s.window->timer().start(100);
    // Looks up the children anew at each call. The size is therefore the number of notice boxes
    // that exist now, which shows below that a second warning opens no second box.
    const auto notices
        = [&s]() { return s.window->findChildren<QMessageBox *>(QStringLiteral("NoticeBox")); };
    QTRY_COMPARE(notices().size(), 1);
    QMessageBox *box = notices().first();
    QVERIFY(box->isVisible());
    QVERIFY(box->text().contains(QStringLiteral("2 Msg's for")));

    // A caller logs on while the box waits for OK: the node list shows it.
    std::vector<NodeRecord> nodes = test::idleNodes();
    // nodes[3] is shown in row 3 of the node list, the row that is polled next.
    nodes[3] = test::busyNode("Bob Cole", 1);
    board.writeNodes(nodes);
    auto *list = s.find<QListWidget>("ListBox1");
    // The row may not be there yet while the list is being filled, so the pointer is tested before
    // its text is read.
    QTRY_VERIFY(list->item(3) && list->item(3)->text().contains(QStringLiteral("Bob Cole")));
    QVERIFY(box->isVisible());

    // A newer warning replaces the text of the open box.
    stats.set(BbsStatsRecord::SecondSysopMessages, 5);
    board.writeStats(stats);
    // Called directly, so the check that follows need not wait for a tick to notice the new
    // number.
    s.window->refreshStatistics();
    QCOMPARE(notices().size(), 1);
    QVERIFY(notices().first()->text().contains(QStringLiteral("5 Msg's for")));
    notices().first()->close();
}

// Three rules are tested. A field only the node changed keeps the node's value, a field only the
// sysop changed takes the form's value, and a field both changed takes the form's value with a
// message that names it.
void TestOperationGuard::saveKeepsWhatANodeWrote()
{
    Session s(namedUsers({ "Alice Able", "Bob Baker" }));
    s.press(Qt::Key_F5);
    s.retype("TULocation", QStringLiteral("Moonbase"));
    // Meanwhile a node updates the online user: calls, bytes, last date.
    UserRecord online = test::readUser(s.board, 0);
    online.set(UserRecord::Calls, 43);
    online.set(UserRecord::BytesDown, 3000000);
    online.set(UserRecord::LastDate, "12-24-26");
    QByteArray file = test::fileBytes(s.usersPath());
    // Replaces the whole first record, bytes 0 to 1780, behind the window's back. The record was
    // read from the file before, so it still has the old location: only the form knows "Moonbase".
    file.replace(0, 1781, QByteArray(reinterpret_cast<const char *>(online.data()), 1781));
    test::writeFile(s.usersPath(), file);

    s.find<QPushButton>("ButtonUserSave")->click();
    UserRecord saved = test::readUser(s.board, 0);
    QCOMPARE(saved.get(UserRecord::Location), std::string("Moonbase"));
    QCOMPARE(saved.get(UserRecord::Calls), std::uint16_t(43));
    QCOMPARE(saved.get(UserRecord::BytesDown), 3000000);
    QCOMPARE(saved.get(UserRecord::LastDate), std::string("12-24-26"));
    QVERIFY(s.messages.isEmpty()); // nothing of the node's was lost
    // The save has also brought the node's calls into the form: 43, filled up with underscores to
    // five characters. This is the value the sysop starts from in the second half.
    QCOMPARE(s.text("TUTimes"), QStringLiteral("___43"));

    // Both changed the calls: the sysop's value is written, and the sysop is
    // told which field a node had changed.
    s.retype("TUTimes", QStringLiteral("99"));
    online = test::readUser(s.board, 0);
    // The form was last filled with 43. The node now makes it 44 and the sysop has typed 99, so
    // this field was changed on both sides, while TodayBytes is changed by the node alone.
    online.set(UserRecord::Calls, 44);
    online.set(UserRecord::TodayBytes, 777);
    file = test::fileBytes(s.usersPath());
    file.replace(0, 1781, QByteArray(reinterpret_cast<const char *>(online.data()), 1781));
    test::writeFile(s.usersPath(), file);
    s.find<QPushButton>("ButtonUserSave")->click();
    saved = test::readUser(s.board, 0);
    QCOMPARE(saved.get(UserRecord::Calls), std::uint16_t(99));
    QCOMPARE(saved.get(UserRecord::TodayBytes), 777);
    QCOMPARE(s.messages.size(), 1);
    // Only the calls are named. TodayBytes was changed too, but the form had no other value for
    // it, so nothing of the node's was overwritten there.
    QCOMPARE(s.messages.first(),
        QStringLiteral("<<< A node changed this user while it was open; your values "
                       "were saved over the node's in: CALLS TO BBS >>>"));
}

void TestOperationGuard::smallFixes_data()
{
    // A row brings its own users and its own script, and smallFixes() gives it a new Session. No
    // row depends on what another one left behind.
    QTest::addColumn<QStringList>("users");
    QTest::addColumn<Steps>("steps");

    QTest::newRow("Enter in the quick search opens the user the grid has selected")
        << QStringList { "John Doe", "Jack Hill", "Carl Moss" } << Steps([](Session &s) {
               s.press(Qt::Key_F4);
               QTest::keyClicks(s.find("TUSearchUser"), QStringLiteral("john do"));
               QCOMPARE(s.window->userEditor()->listPage()->selectedRow(), 0);
               QTableView *grid = s.window->userEditor()->listPage()->grid();
               // The search has selected row 0, and this click moves the selection to row 1 while
               // "john do" is still in the search field. Enter must follow the grid and open Jack
               // Hill, not search again.
               QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                   grid->visualRect(grid->model()->index(1, 1)).center());
               s.find("TUSearchUser")->setFocus();
               s.press(Qt::Key_Return);
               QCOMPARE(s.inner(), UserEditorWidget::PageCaptions[1]);
               QCOMPARE(s.text("TUName"), QStringLiteral("Jack Hill"));
           });
    QTest::newRow("F keys after a click on a statistics value")
        << QStringList { "John Doe" } << Steps([](Session &s) {
               s.press(Qt::Key_F3);
               QWidget *label = s.find("TSTotalCalls");
               // A value that takes the focus when it is clicked must not swallow the F key that
               // comes next.
               Session::clickAt(s.window.get(), Session::spot(label, QPoint(2, 2)));
               s.press(Qt::Key_F5);
               QCOMPARE(s.inner(), UserEditorWidget::PageCaptions[1]);
           });
    QTest::newRow("F keys after a click on a tab") << QStringList { "John Doe" } << Steps([](Session &s) {
        QTabBar *bar = s.find<QTabWidget>("TabbedNotebook3")->tabBar();
        // The click leaves the keyboard with the tab bar, from where the F keys must still reach
        // the window. tabRect() is in the coordinates of the bar, which spot() converts.
        Session::clickAt(s.window.get(), Session::spot(bar, bar->tabRect(2).center()));
        s.press(Qt::Key_F4);
        QCOMPARE(s.inner(), UserEditorWidget::PageCaptions[0]);
        QTabBar *outer = s.find<QTabWidget>("TabbedNotebook1")->tabBar();
        Session::clickAt(s.window.get(), Session::spot(outer, outer->tabRect(0).center()));
        s.press(Qt::Key_F6);
        QCOMPARE(s.inner(), UserEditorWidget::PageCaptions[2]);
    });
    QTest::newRow("Home and End go to the first and the last user")
        << QStringList { "Ann", "Bob", "Cy", "Dee" } << Steps([](Session &s) {
               s.press(Qt::Key_F4);
               s.press(Qt::Key_End);
               QCOMPARE(s.window->userEditor()->listPage()->selectedRow(), 3);
               s.press(Qt::Key_Home);
               QCOMPARE(s.window->userEditor()->listPage()->selectedRow(), 0);
               // Repeated with the focus in the grid, because a table view has a meaning of its
               // own for Home and End, namely the first and last column.
               s.window->userEditor()->listPage()->grid()->setFocus();
               s.press(Qt::Key_End);
               QCOMPARE(s.window->userEditor()->listPage()->selectedRow(), 3);
           });
    QTest::newRow("Abort in the presets dialog applies nothing, also with a stale Preset.Tmp")
        << QStringList { "Ann", "Bob" } << Steps([](Session &s) {
               s.press(Qt::Key_F5);
               const std::string presetFile = s.window->userEditor()->presetsDialog()->presetFilePath();
               // Stands for a file left by an earlier run. If the dialog took its mere presence
               // for a choice, Abort would apply this preset.
               test::writeFile(QString::fromStdString(presetFile), "3\r\n");
               const QString level = s.text("TUSeclvl");
               TTPresets *dialog = s.window->userEditor()->presetsDialog();
               // Queued before the button is clicked, since click() returns only when the modal
               // dialog has closed. The step runs in the dialog's own event loop.
               later(0, [dialog]() {
                   QTRY_VERIFY(dialog->isVisible());
                   QTest::keyClick(dialog, Qt::Key_Escape);
               });
               s.find<QPushButton>("TUPresets")->click();
               QCOMPARE(s.text("TUSeclvl"), level);
               // The stale file must be gone as well, or it could be taken for a choice the next
               // time.
               QVERIFY(!QFile::exists(QString::fromStdString(presetFile)));
           });
    QTest::newRow("Alt+X in the presets dialog ends the program")
        << QStringList { "Ann" } << Steps([](Session &s) {
               s.press(Qt::Key_F5);
               QSignalSpy exits(s.window.get(), &TTabbedNotebookDlg::exitRequested);
               TTPresets *dialog = s.window->userEditor()->presetsDialog();
               later(0, [dialog]() {
                   QTRY_VERIFY(dialog->isVisible());
                   QTest::keyClick(dialog->windowHandle(), Qt::Key_X, Qt::AltModifier);
               });
               s.find<QPushButton>("TUPresets")->click();
               // One key ends both: the dialog closes, then the main window, with a single request
               // to exit.
               QVERIFY(!dialog->isVisible());
               QCOMPARE(exits.size(), 1);
               QVERIFY(!s.window->isVisible());
           });
    QTest::newRow("Edit User whose read fails says so")
        << QStringList { "Ann", "Bob", "Cy" } << Steps([](Session &s) {
               s.press(Qt::Key_F4);
               s.window->userEditor()->listPage()->selectRow(2);
               // A node holds USERS.DAT; the sysop cancels the wait, as if the
               // attempts had run out.
               test::ChildLock node(s.usersPath(), 20000);
               // Must come after the wait window has taken the keyboard. Reaching the main window,
               // Esc would end the program instead of cancelling the read.
               later(700, [&s]() { s.press(Qt::Key_Escape); });
               s.find<QPushButton>("TUButtonEditUser")->click();
               QCOMPARE(s.messages, QStringList { QStringLiteral("Error during reading!") });
               // The keyboard is back with the main window: the next Esc reaches it.
               QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(s.window.get()));
               // A failed read leaves everything as it was: page 1 stays open and the form still
               // holds user 0, not the row that was selected.
               QCOMPARE(s.inner(), UserEditorWidget::PageCaptions[0]);
               QCOMPARE(s.window->state().currentUserNumber, 0);
               QCOMPARE(s.text("TUName"), QStringLiteral("Ann"));
           });
    QTest::newRow("An Add that waited leaves the keyboard in USERNAME")
        << QStringList { "Ann", "Bob" } << Steps([](Session &s) {
               s.press(Qt::Key_F4);
               // The lock lasts longer than the 700 ms after which the wait window is looked for,
               // and ends by itself so that the Add succeeds.
               test::ChildLock node(s.usersPath(), 900);
               bool waitShown = false;
               later(700, [&]() { waitShown = s.window->operationGuard()->waitDialog()->isVisible(); });
               Session::clickAt(s.window.get(), Session::spot(s.find("Button1")));
               QVERIFY(waitShown);
               QTRY_VERIFY(!s.window->operationGuard()->waitDialog()->isVisible());
               // Hiding the wait window must hand the activation back. Without that, the focus
               // widget checked next would not be USERNAME.
               QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(s.window.get()));
               QCOMPARE(QApplication::focusWidget(), s.find("TUName"));
               // The name is selected: what is typed replaces "NewUser".
               s.press(Qt::Key_Z);
               // The key has no Shift, so it types a small z. A lone "z" shows that the selection
               // survived the wait; otherwise the letter would have been added to "NewUser".
               QCOMPARE(s.text("TUName"), QStringLiteral("z"));
           });
    QTest::newRow("An Add selects the new name, so that typing replaces it")
        << QStringList { "Ann", "Bob" } << Steps([](Session &s) {
               s.press(Qt::Key_F4);
               Session::clickAt(s.window.get(), Session::spot(s.find("Button1")));
               QCOMPARE(s.text("TUName"), QStringLiteral("NewUser"));
               QCOMPARE(QApplication::focusWidget(), s.find("TUName"));
               QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Zed"));
               QCOMPARE(s.text("TUName"), QStringLiteral("Zed"));
           });
    QTest::newRow("The statistics notice leaves the keyboard with the window")
        << QStringList { "Ann" } << Steps([](Session &s) {
               // Session records the boxes instead of showing them. This row needs the real one,
               // whose position and focus are under test.
               MessageBoxGui::resetHandler();
               MessageBoxGui::notice(s.window.get(), QStringLiteral("<<< 2 Msg's for Mara >>>"));
               auto *box = s.window->findChild<QMessageBox *>(QStringLiteral("NoticeBox"));
               QVERIFY(box && box->isVisible());
               // Beside the window, not over it, so that the notice covers nothing the sysop is
               // working on.
               QVERIFY(!box->geometry().intersects(s.window->frameGeometry()));
               QCOMPARE(QApplication::activeWindow(), static_cast<QWidget *>(s.window.get()));
               s.press(Qt::Key_F5);
               QCOMPARE(s.inner(), UserEditorWidget::PageCaptions[1]);
               box->close();
           });
    QTest::newRow("A language deselected on purpose stores 0")
        << QStringList { "Ann", "Bob" } << Steps([](Session &s) {
               s.press(Qt::Key_F7);
               auto *languages = s.find<QListWidget>("TULanguage");
               QCOMPARE(languages->selectedItems().size(), 1);
               languages->setFocus();
               // Ctrl+Space toggles the current item, which here takes away the only selection.
               QTest::keyClick(languages, Qt::Key_Space, Qt::ControlModifier);
               QVERIFY(languages->selectedItems().isEmpty());
               s.find<QPushButton>("ButtonUserSave3")->click();
               QCOMPARE(test::readUser(s.board, 0).get(UserRecord::Language), std::uint8_t(0));
               // Untouched, a language beyond the list is kept.
               QByteArray file = test::fileBytes(s.usersPath());
               // User 1's record starts at 1781, so this is the language byte of the second user.
               // It is written before the step to that user, because the form reads the record
               // when it moves there.
               file[1781 + static_cast<qsizetype>(UserRecord::Language.offset)] = 9;
               test::writeFile(s.usersPath(), file);
               s.find<QPushButton>("ButtonUserRight3")->click();
               s.find<QPushButton>("ButtonUserSave3")->click();
               // An empty selection thus has two meanings: 0 when the sysop cleared it, and "keep
               // the stored value" when the list never had an entry for it.
               QCOMPARE(test::readUser(s.board, 1).get(UserRecord::Language), std::uint8_t(9));
           });
}

void TestOperationGuard::smallFixes()
{
    QFETCH(QStringList, users);
    QFETCH(Steps, steps);
    Session s(namedUsers(users));
    // A temporary folder for each row, so that rows do not share a preset file and the program's
    // usual one is left alone.
    s.window->userEditor()->presetsDialog()->setPresetFilePath(
        (test::makeTempDir() + QStringLiteral("/Preset.Tmp")).toStdString());
    steps(s);
}

void TestOperationGuard::backgroundRefreshesTryOnce_data()
{
    // A node holds the file a tick reads; what the board holds meanwhile, and
    // how the window shows that it was read.
    QTest::addColumn<QString>("lockedFile");
    QTest::addColumn<BoardSteps>("change");
    QTest::addColumn<WindowCheck>("shown");
    QTest::newRow("the node pass") << QStringLiteral(
        "NODE.CFG") << BoardSteps([](const test::MonitorBoard &board) {
        std::vector<NodeRecord> nodes = test::idleNodes();
        nodes[3] = test::busyNode("Bob Cole", 1);
        board.writeNodes(nodes);
    }) << WindowCheck([](test::RunningWindow &s) {
        auto *list = s.find<QListWidget>("ListBox1");
        return list->item(3) && list->item(3)->text().contains(QStringLiteral("Bob Cole"));
    });
    QTest::newRow("the statistics") << QStringLiteral(
        "BBS.DAT") << BoardSteps([](const test::MonitorBoard &board) {
        BbsStatsRecord stats;
        stats.set(BbsStatsRecord::TotalCalls, 4321);
        board.writeStats(stats);
    }) << WindowCheck([](test::RunningWindow &s) {
        return s.find<QLabel>("TSTotalCalls")->text().contains(QStringLiteral("4321"));
    });
    QTest::newRow("the last callers") << QStringLiteral(
        "LASTCALL.DAT") << BoardSteps([](const test::MonitorBoard &board) {
        board.writeCalls({ test::call(2, "Ann Berg") });
    }) << WindowCheck([](test::RunningWindow &s) { return s.find<QListWidget>("ListBox2")->count() > 0; });
    QTest::newRow("a missing index") << QStringLiteral(
        "USERS.DAT") << BoardSteps([](const test::MonitorBoard &board) {
        // backgroundRefreshesTryOnce() sets programDir to the folder where the window keeps its
        // index before it calls this.
        QFile::remove(QString::fromStdString(board.programDir) + QStringLiteral("KORVALE.IDX"));
    }) << WindowCheck([](test::RunningWindow &s) {
        // QFile::size() gives 0 for a file that does not exist, so a missing index and an empty
        // one both count as not rebuilt.
        return QFile(s.environment->boardFolder() + QStringLiteral("KORVALE.IDX")).size() > 0;
    });
}

void TestOperationGuard::backgroundRefreshesTryOnce()
{
    QFETCH(QString, lockedFile);
    QFETCH(BoardSteps, change);
    QFETCH(WindowCheck, shown);
    test::MonitorBoard board;
    test::writeBoard(board.dir, namedUsers({ "Ann Berg", "Bob Cole" }));
    board.writeNodes(test::idleNodes());
    test::RunningWindow s;
    s.start(board.dir);
    // The index as the window keeps it, for the row that deletes it.
    board.programDir = s.environment->boardFolder().toStdString();
    // Made after start-up, so that the window has not read it yet and only a tick can bring it in.
    change(board);
    const QString path = board.dir + lockedFile;
    if (!QFile::exists(path)) {
        test::writeFile(path, QByteArray());
    }
    // The condition must be false beforehand, or finding it true at the end would not prove that
    // the second tick read the file.
    QVERIFY(!shown(s));

    test::ChildLock node(path);
    QVERIFY(node.held());
    // The number of delays so far. The same number after both ticks means that neither of them
    // waited, not even for a moment.
    const int delays = s.delays;
    // Called directly rather than left to the timer, so that exactly one tick falls into the time
    // of the lock.
    s.window->runTimerTick();
    // One attempt each: no wait, no wait window, nothing read.
    QCOMPARE(s.delays, delays);
    QVERIFY(!s.window->operationGuard()->waitDialog()->isVisible());
    QVERIFY(!shown(s));
    QVERIFY(s.messages.isEmpty());
    // The next tick reads what the last one could not.
    node.release();
    // Nothing else is done in between: a refresh that was skipped must be made up by the next
    // tick, without being remembered as done.
    s.window->runTimerTick();
    QVERIFY(shown(s));
    QCOMPARE(s.delays, delays);
}

void TestOperationGuard::movingWithUnsavedChangesAsks_data()
{
    // way: how the sysop goes to another user while the form holds a typed
    // location for Ann; answer: the button of "Save the changes to Ann?";
    // target: the user the form shows then (unless the sysop cancelled).
    QTest::addColumn<Steps>("way");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("target");
    // PageUp goes to the user with the higher number, from Ann (0) to Bob Baker (1), and PageDown
    // goes back again.
    const Steps pageUp = [](Session &s) { s.press(Qt::Key_PageUp); };
    const Steps pageDownOnPage3 = [](Session &s) {
        s.press(Qt::Key_F6);
        s.press(Qt::Key_PageDown);
    };
    // F7 opens page 4, and End goes to the last of the four users, number 3.
    const Steps endOnPage4 = [](Session &s) {
        s.press(Qt::Key_F7);
        s.press(Qt::Key_End);
    };
    const Steps stepButton = [](Session &s) { s.click("ButtonUserRight"); };
    // Row 2 of the list is Cy Dale, user 2, which is the target of the "Edit User, No" row.
    const Steps editUser = [](Session &s) {
        s.press(Qt::Key_F4);
        s.window->userEditor()->listPage()->selectRow(2);
        s.click("TUButtonEditUser");
    };
    const Steps enterInTheSearch = [](Session &s) {
        s.press(Qt::Key_F4);
        s.window->userEditor()->listPage()->selectRow(2);
        s.find("TUSearchUser")->setFocus();
        s.press(Qt::Key_Return);
    };
    // The busy node goes into slot 3 and so into row 3 of the node list. Enter there opens the
    // user by the name on the node: "Cy Dale" is user 2, not user 3.
    const Steps nodeWatcher = [](Session &s) {
        std::vector<NodeRecord> nodes = test::idleNodes();
        nodes[3] = test::busyNode("Cy Dale", 1);
        test::writeFile(s.board + QStringLiteral("/NODE.CFG"),
            QByteArray(
                reinterpret_cast<const char *>(nodes.data()), qsizetype(nodes.size() * NodeRecord::Size)));
        // The node list has to be read before row 3 can be chosen.
        s.window->runTimerTick();
        s.press(Qt::Key_F1);
        s.find<QListWidget>("ListBox1")->setCurrentRow(3);
        s.press(Qt::Key_Return);
    };
    // The same from the last callers' page: the one call in the file is row 0, and Enter asks for
    // its caller, "Dee Eck", who is user 3.
    const Steps lastCallers = [](Session &s) {
        const LastCallRecord call = test::call(1, "Dee Eck");
        test::writeFile(s.board + QStringLiteral("/LASTCALL.DAT"),
            QByteArray(reinterpret_cast<const char *>(call.data()), qsizetype(LastCallRecord::Size)));
        s.window->lastCallerPage()->startAfresh();
        s.window->refreshLastCallers();
        s.press(Qt::Key_F2);
        s.find<QListWidget>("ListBox2")->setCurrentRow(0);
        s.press(Qt::Key_Return);
    };
    // The order is that of the buttons in the question, since the number is handed back as the
    // answer: Yes is 0, No is 1, Cancel is 2. movingWithUnsavedChangesAsks() compares with the
    // bare numbers.
    enum { Yes, No, Cancel };
    // In the Cancel rows the target is not looked at; the form has to stay with user 0.
    QTest::newRow("PageUp on page 2, Cancel") << pageUp << int(Cancel) << 0;
    QTest::newRow("PageDown on page 3, Cancel") << pageDownOnPage3 << int(Cancel) << 0;
    QTest::newRow("End on page 4, Cancel") << endOnPage4 << int(Cancel) << 0;
    QTest::newRow("the > button, Cancel") << stepButton << int(Cancel) << 0;
    QTest::newRow("Edit User, Cancel") << editUser << int(Cancel) << 0;
    QTest::newRow("Enter in the quick search, Cancel") << enterInTheSearch << int(Cancel) << 0;
    QTest::newRow("the node watcher, Cancel") << nodeWatcher << int(Cancel) << 0;
    QTest::newRow("the last callers, Cancel") << lastCallers << int(Cancel) << 0;
    QTest::newRow("PageUp on page 2, Yes") << pageUp << int(Yes) << 1;
    QTest::newRow("End on page 4, No") << endOnPage4 << int(No) << 3;
    QTest::newRow("the node watcher, Yes") << nodeWatcher << int(Yes) << 2;
    QTest::newRow("Edit User, No") << editUser << int(No) << 2;
}

void TestOperationGuard::movingWithUnsavedChangesAsks()
{
    QFETCH(Steps, way);
    QFETCH(int, answer);
    QFETCH(int, target);
    Session s(namedUsers({ "Ann", "Bob Baker", "Cy Dale", "Dee Eck" }));
    s.press(Qt::Key_F5);
    QStringList asked;
    // Stands in for the question box: it notes the text and presses the row's button at once, so
    // that no modal box holds up the test.
    MessageBoxGui::setChoiceHandler([&](const MessageBoxGui::Choice &choice) {
        asked << choice.text;
        return MessageBoxGui::ChoiceAnswer { answer, false };
    });
    // Without changes the form moves at once.
    s.press(Qt::Key_PageUp);
    // Back to Ann, whom the steps below expect in the form.
    s.press(Qt::Key_PageDown);
    QVERIFY(asked.isEmpty());
    QCOMPARE(s.text("TUName"), QStringLiteral("Ann"));

    s.retype("TULocation", QStringLiteral("Typed Town"));
    way(s);
    // Exactly one question. Some ways change the page first, F6 and then PageDown for instance,
    // and changing the page alone must not ask.
    QCOMPARE(asked, QStringList { QStringLiteral("Save the changes to Ann?") });
    QVERIFY(s.messages.isEmpty());
    // Read from the file, not from the form: only this tells a saved location from one merely
    // typed.
    const std::string stored = test::readUser(s.board, 0).get(UserRecord::Location);
    if (answer == 2) {
        // Cancel: the form keeps Ann and what was typed.
        QCOMPARE(s.window->state().currentUserNumber, 0);
        QCOMPARE(s.text("TUName"), QStringLiteral("Ann"));
        QCOMPARE(s.text("TULocation"), QStringLiteral("Typed Town"));
        QVERIFY(stored != "Typed Town");
        return;
    }
    // Checks both answers at once. With Yes (0) the typed town must be in the file, with No (1) it
    // must not be.
    QCOMPARE(stored == "Typed Town", answer == 0);
    QCOMPARE(s.window->state().currentUserNumber, target);
    QCOMPARE(
        s.text("TUName"), QString::fromStdString(test::readUser(s.board, target).get(UserRecord::UserName)));
}

void TestOperationGuard::valuesTheFormShowsItsOwnWayAreNoChange_data()
{
    // Bytes of Ann's record the BBS may hold and the form shows in its own
    // way (a flag byte of 5 as a tick, a mail scan type of 5 as the BBS's
    // scan, a value no control stands for); way: how the sysop leaves Ann
    // untouched; typed: a location is typed as well, which must still ask.
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("typed");
    // One raw byte; 255 becomes the byte 0xFF whether char is signed or not.
    const auto byte = [](int value) { return QByteArray(1, char(value)); };
    const int elite = int(UserRecord::Elite.offset);
    const int mailScan = int(UserRecord::MailScanType.offset);
    QTest::newRow("a flag byte of 5, PageUp on page 2") << elite << byte(5) << "page 2" << false;
    QTest::newRow("a flag byte of 5, PageUp on page 4") << elite << byte(5) << "page 4" << false;
    QTest::newRow("a flag byte of 5, Add new User") << elite << byte(5) << "add" << false;
    QTest::newRow("a flag byte of 255")
        << int(UserRecord::ResetBytes.offset) << byte(255) << "page 2" << false;
    QTest::newRow("a mail scan type of 5, PageUp on page 2") << mailScan << byte(5) << "page 2" << false;
    QTest::newRow("a mail scan type of 5, Add new User") << mailScan << byte(5) << "add" << false;
    QTest::newRow("a mail scan type of 255, PageUp on page 4") << mailScan << byte(255) << "page 4" << false;
    QTest::newRow("a ratio type no button stands for")
        << int(UserRecord::RatioType.offset) << byte(9) << "page 2" << false;
    QTest::newRow("a language beyond the list")
        << int(UserRecord::Language.offset) << byte(9) << "page 4" << false;
    QTest::newRow("an expire preset beyond its limit")
        << int(UserRecord::ExpirePreset.offset) << byte(7) << "page 4" << false;
    // The first byte is the length, 8, followed by the 8 characters of the date. The literal is
    // split because a hex escape takes in all hex digits after it: written in one piece, the 12 of
    // the date would become part of the escape.
    QTest::newRow("a subscription date with slashes") << int(UserRecord::SubscriptionDate.offset)
                                                      << QByteArray("\x08"
                                                                    "12/24/26")
                                                      << "page 4" << false;
    QTest::newRow("a flag byte of 5 and a typed location") << elite << byte(5) << "page 2" << true;
    QTest::newRow("a mail scan type of 5 and a typed location, Add") << mailScan << byte(5) << "add" << true;
}

void TestOperationGuard::valuesTheFormShowsItsOwnWayAreNoChange()
{
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, way);
    QFETCH(bool, typed);
    std::vector<UserRecord> users = namedUsers({ "Ann", "Bob Baker", "Cy Dale" });
    // Put into the record before the board is written, so that the window reads these bytes at
    // start-up as if the BBS had stored them.
    std::copy(bytes.begin(), bytes.end(), users[0].data() + offset);
    Session s(users);
    const QByteArray before = test::fileBytes(s.usersPath());
    QStringList asked;
    MessageBoxGui::setChoiceHandler([&](const MessageBoxGui::Choice &choice) {
        asked << choice.text;
        return MessageBoxGui::ChoiceAnswer { 1, false }; // No: leave the changes
    });
    // Only "page 4" starts there. The "add" rows begin on page 2 like the others and go to page 1
    // later.
    s.press(way == QLatin1String("page 4") ? Qt::Key_F7 : Qt::Key_F5);
    QCOMPARE(s.text("TUName"), QStringLiteral("Ann"));
    if (typed) {
        // The location is typed on page 2, whatever page the row started on.
        s.press(Qt::Key_F5);
        s.retype("TULocation", QStringLiteral("Typed Town"));
    }
    if (way == QLatin1String("add")) {
        s.press(Qt::Key_F4);
        s.click("Button1");
    } else {
        s.press(Qt::Key_PageUp);
    }
    // Without typing not even one question may come, as the form differs from the record only in
    // how it shows it. With typing the question must still come, odd byte or not.
    QCOMPARE(asked, typed ? QStringList { QStringLiteral("Save the changes to Ann?") } : QStringList());
    QVERIFY(s.messages.isEmpty());
    if (way == QLatin1String("add")) {
        // Three users and the new one. A question left open, or answered with Cancel, would have
        // kept the Add from happening.
        QCOMPARE(s.window->state().userCount, 4);
        QCOMPARE(s.text("TUName"), QStringLiteral("NewUser"));
    } else {
        QCOMPARE(s.window->state().currentUserNumber, 1);
        QCOMPARE(s.text("TUName"), QStringLiteral("Bob Baker"));
    }
    // Ann lies in the file as the BBS wrote her.
    QCOMPARE(test::fileBytes(s.usersPath()).left(qsizetype(UserRecord::Size)),
        before.left(qsizetype(UserRecord::Size)));
}

void TestOperationGuard::noTickBeforeTheBoardIsResolved_data()
{
    // The sysop's answer to "Another Korvale ...": open the board read-only,
    // or not at all.
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("Open read-only") << true;
    QTest::newRow("Quit") << false;
}

void TestOperationGuard::noTickBeforeTheBoardIsResolved()
{
    // Another Korvale works on the board, and this one was started from
    // inside the board's folder: while the sysop is asked, nothing of the
    // board (nor of the current folder) is read or written.
    QFETCH(bool, readOnly);
    test::MonitorBoard board;
    test::writeBoard(board.dir, namedUsers({ "Ann Berg", "Bob Cole" }));
    // The board is given something for each page: a busy node, a call and messages for the sysop.
    // Reading any of it too early would leave a trace in the window.
    std::vector<NodeRecord> nodes = test::idleNodes();
    nodes[2] = test::busyNode("Bob Cole", 1);
    board.writeNodes(nodes);
    board.writeCalls({ test::call(2, "Ann Berg") });
    BbsStatsRecord stats;
    stats.set(BbsStatsRecord::SecondSysopMessages, 2);
    board.writeStats(stats);
    const QString folderBefore = QDir::currentPath();
    // With the board as current folder, a path that is still empty or relative would lead straight
    // to its files, so a tick that came too early would really find them.
    QVERIFY(QDir::setCurrent(board.dir));
    // Runs also when a check returns early. The current folder and the read-only state belong to
    // the whole process and would otherwise carry over into the next tests.
    const auto back = qScopeGuard([&folderBefore]() {
        QDir::setCurrent(folderBefore);
        ClearReadOnlyBoard();
    });
    // Where an index would land if it were written to the current folder rather than to the
    // window's own folder for this board.
    const QString strayIndex = board.dir + QStringLiteral("KORVALE.IDX");

    // Gives the test a place to act after the environment and the window exist but before the
    // board is opened. beforeShow must be set before start(), because calling an empty
    // std::function throws.
    struct AskedWindow : test::RunningWindow
    {
        std::function<void()> beforeShow;
        void prepare() override { beforeShow(); }
    } s;
    std::unique_ptr<test::OtherKorvale> other;
    bool asked = false;
    // Both start with the bad value, so that the test fails if the handler below does not run at
    // all.
    bool timerRan = true;
    bool anythingRead = true;
    s.beforeShow = [&]() {
        // Created only here, as the folder of the board is not known earlier. It has to be in
        // place before the window looks for another Korvale, or no question would be asked.
        other = std::make_unique<test::OtherKorvale>(
            s.environment->boardFolder().toStdString(), test::dosDir(board.dir));
        MessageBoxGui::setChoiceHandler([&](const MessageBoxGui::Choice &) {
            asked = true;
            timerRan = s.window->timer().isActive();
            // A tick that falls due while the question is open does nothing.
            s.window->runTimerTick();
            // The last callers' page is not built before start-up has shown
            // the first page.
            const auto *callers = s.window->findChild<QListWidget *>(QStringLiteral("ListBox2"));
            // Collects the traces a premature read could leave: an index in the current folder, a
            // message, a row in the node list, a caller, a user counted as online. The callers'
            // list may not exist yet, hence the test for null.
            anythingRead = QFile::exists(strayIndex) || !s.messages.isEmpty()
                || s.find<QListWidget>("ListBox1")->count() > 0 || (callers && callers->count() > 0)
                || s.window->state().usersOnline != 0;
            // Button 0 opens the board read-only, button 1 quits.
            return MessageBoxGui::ChoiceAnswer { readOnly ? 0 : 1, false };
        });
    };
    s.start(board.dir);
    QVERIFY(other && other->held());
    QVERIFY(asked);
    QVERIFY(!timerRan);
    QVERIFY(!anythingRead);
    if (!readOnly) {
        QTRY_VERIFY(!s.window->isVisible());
        // After Quit the board is still not resolved, so even a late tick must neither warn nor
        // write.
        s.window->runTimerTick();
        QVERIFY(s.messages.isEmpty());
        QVERIFY(!QFile::exists(strayIndex));
        return;
    }
    QVERIFY(s.window->windowTitle().endsWith(QStringLiteral("[read-only]")));
    // The timer that stood still during the question has been started by now.
    QVERIFY(s.window->timer().isActive());
    s.window->runTimerTick();
    // The first tick on the board names its sysop.
    QVERIFY2(s.messages.join(u'|').contains(QStringLiteral("2 Msg's for Mara Quill ")),
        qPrintable(s.messages.join(u'|')));
    // nodes[2] is row 2. What was held back before the answer is read by the first tick after it.
    QVERIFY(s.find<QListWidget>("ListBox1")->item(2)->text().contains(QStringLiteral("Bob Cole")));
    QVERIFY(!QFile::exists(strayIndex));
}

void TestOperationGuard::noticeNeverTakesTheKeyboard_data()
{
    // Where the notice comes up: beside the window, or while a modal dialog
    // is open, which then closes.
    QTest::addColumn<QString>("over");
    QTest::newRow("the window") << QStringLiteral("window");
    QTest::newRow("the presets dialog") << QStringLiteral("presets");
    QTest::newRow("an information box") << QStringLiteral("information");
}

void TestOperationGuard::noticeNeverTakesTheKeyboard()
{
    QFETCH(QString, over);
    Session s(namedUsers({ "Ann" }));
    s.window->userEditor()->presetsDialog()->setPresetFilePath(
        (test::makeTempDir() + QStringLiteral("/Preset.Tmp")).toStdString());
    s.press(Qt::Key_F5);
    // The real boxes, as the sysop sees them.
    MessageBoxGui::resetHandler();
    const auto notify
        = [&s]() { MessageBoxGui::notice(s.window.get(), QStringLiteral("<<< 2 Msg's for Mara >>>")); };
    if (over == QLatin1String("window")) {
        notify();
    } else {
        // Queued before the modal call below, which does not return until its dialog is closed.
        // Both steps run in the loop of that dialog.
        later(100, [&]() {
            notify();
            later(200, []() {
                // The notice must not be modal: with it on screen the active modal widget is still
                // the dialog beneath, which takes the Esc and closes.
                QWidget *dialog = QApplication::activeModalWidget();
                QVERIFY(dialog);
                QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
            });
        });
        if (over == QLatin1String("presets")) {
            s.click("TUPresets");
        } else {
            MessageBoxGui::information(s.window.get(), QStringLiteral("Something to read"));
        }
    }
    auto *box = s.window->findChild<QMessageBox *>(QStringLiteral("NoticeBox"));
    QVERIFY(box && box->isVisible());
    // A plain wait, not a poll: a notice that grabs the keyboard a little late would slip past a
    // check that succeeds at once.
    QTest::qWait(200);
    QCOMPARE(QApplication::activeWindow(), static_cast<QWidget *>(s.window.get()));
    // Asked of both layers, the active window of the widgets and the window that really receives
    // keys. F7 below then proves it by its effect.
    QCOMPARE(QGuiApplication::focusWindow(), s.window->windowHandle());
    s.press(Qt::Key_F7);
    QCOMPARE(s.inner(), UserEditorWidget::PageCaptions[3]);
    // Its OK still closes it.
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    QTRY_VERIFY(!box->isVisible());
}

void TestOperationGuard::exitDuringASort_data()
{
    // when: during the sort's watch for nodes, or while it writes the sorted
    // base; how: the input that ends the program.
    QTest::addColumn<QString>("when");
    QTest::addColumn<QString>("how");
    // Two moments and three ways to leave make six rows.
    for (const char *when : { "the watch", "the writing" }) {
        QTest::addRow("%s, a click on Exit", when) << when << "exit";
        QTest::addRow("%s, Alt+X in the sort dialog", when) << when << "alt+x";
        QTest::addRow("%s, the window closed", when) << when << "close";
    }
}

void TestOperationGuard::exitDuringASort()
{
    QFETCH(QString, when);
    QFETCH(QString, how);
    std::vector<UserRecord> users;
    for (int i = 0; i < 1500; ++i) {
        // The names run downwards from "User 5000" to "User 3501", all with four digits, so
        // putting them in order means moving records. 1500 records also keep the writing going
        // long enough for input to arrive in it.
        users.push_back(test::makeUser("User " + std::to_string(5000 - i)));
    }
    Session s(users);
    const QByteArray before = test::fileBytes(s.usersPath());
    const QString index = s.environment->boardFolder() + QStringLiteral("KORVALE.IDX");
    QSignalSpy exits(s.window.get(), &TTabbedNotebookDlg::exitRequested);
    auto *dialog = s.window->findChild<TTUserSortDlg *>(QStringLiteral("TUserSortDlg"));
    s.press(Qt::Key_F4);
    // Both points are taken before the dialog opens; during the sort they are clicked without
    // looking.
    const QPoint addUser = Session::spot(s.find("Button1"));
    const QPoint exitButton = Session::spot(s.find("CancelBtn"));
    bool sortingAtInput = false;
    CountedWaits waits;
    int waitsAtInput = -1;
    // Notes the state first and acts afterwards, because the input itself makes the sort stop and
    // the count must be the one before that.
    const auto input = [&]() {
        sortingAtInput = dialog->sorting();
        waitsAtInput = waits.count();
        if (how == QLatin1String("exit")) {
            // Goes to the main window although the modal dialog is open: Exit is the one control
            // there that must still work.
            Session::clickAt(s.window.get(), exitButton);
        } else if (how == QLatin1String("alt+x")) {
            QTest::keyClick(dialog->windowHandle(), Qt::Key_X, Qt::AltModifier);
        } else {
            s.window->windowHandle()->close(); // as the window manager asks
        }
    };
    bool ignored = false;
    later(100, [&]() {
        // While the dialog is open the main window takes nothing but Exit.
        Session::clickAt(s.window.get(), addUser);
        QTest::keyClick(s.window->windowHandle(), Qt::Key_F5);
        // Settled before OK starts the sort. An Add that got through would make it 1501 users, an
        // F5 would have changed the page.
        ignored = s.window->state().userCount == 1500 && s.inner() == UserEditorWidget::PageCaptions[0];
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("OKBtn")), Qt::LeftButton);
    });
    bool posted = false;
    if (when == QLatin1String("the watch")) {
        // Counted from here, like the 100 ms of the step that clicks OK, so it comes about 500 ms
        // after the sort has started.
        later(600, input);
    } else {
        SetMaintenanceStepHook([&]() {
            // The hook may be called for many steps of the sort, but the input is to come once.
            if (!posted) {
                posted = true;
                later(0, input); // taken in the sort's next pass that repaints
            }
        });
    }
    // The hook refers to locals of this function. The guard is declared after them and therefore
    // runs before they are destroyed, also when a check returns early.
    const auto unhook = qScopeGuard([]() { SetMaintenanceStepHook(nullptr); });
    // Opens the dialog and returns only when it is closed, so all steps queued above run inside
    // this call.
    s.click("TUButtonSortUser");
    // The input came during the sort, and nothing waited after it.
    QVERIFY(waitsAtInput > 0);
    QCOMPARE(waits.count(), waitsAtInput);
    QVERIFY(ignored);
    QVERIFY(sortingAtInput);
    QVERIFY(!dialog->isVisible());
    QVERIFY(!s.window->isVisible());
    // The sort stopped: the old base is in place, no part of the new one is left.
    QCOMPARE(test::fileBytes(s.usersPath()), before);
    // The sorted base is written under this name, so a file left here would be the unfinished half
    // of a sort.
    QVERIFY(!QFile::exists(s.board + QStringLiteral("/USERS.$$$")));
    QVERIFY(s.messages.isEmpty());
    // Closing the window sends no exit request and keeps the index. The other two ways send one
    // request and remove it.
    QCOMPARE(exits.size(), how == QLatin1String("close") ? 0 : 1);
    QCOMPARE(QFile::exists(index), how == QLatin1String("close"));
}

namespace {

// The program as main() runs it; Esc is pressed during its start-up, once
// more should a wait window have taken the first.
int escDuringStartUp(int argc, char **argv)
{
    KorvaleApplication app(argc, argv);
    // The callback gets the window before start-up begins to wait, and only queues the keys. They
    // are delivered by the event loop that runs inside those waits.
    return app.runMainWindow([](TTabbedNotebookDlg &window) {
        const auto esc = [&window]() {
            // Looked up when the timer fires, not when it is set: a wait window may have opened
            // between the two keys and then has to get the second one.
            QWidget *target = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : &window;
            QTest::keyClick(target->windowHandle(), Qt::Key_Escape);
        };
        QTimer::singleShot(1000, qApp, esc);
        QTimer::singleShot(1400, qApp, esc);
    });
}

} // namespace

int main(int argc, char **argv)
{
    // Decided before a QApplication is made, since KorvaleApplication is constructed in that
    // branch and a process may have only one application object.
    if (argc > 1 && std::strcmp(argv[1], "--esc-during-start-up") == 0) {
        return escDuringStartUp(argc, argv);
    }
    QApplication app(argc, argv);
    TestOperationGuard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_operationguard.moc"
