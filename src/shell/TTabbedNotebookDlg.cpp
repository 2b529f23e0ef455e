/*
 * Implements the main window: an outer notebook with a tools side and a user editor side, an Exit
 * button, a popup menu and one timer. Function keys and menu items go through the page jump
 * methods, tab clicks through TimerSelect; both pick the page, the timer's pace and the focus. The
 * pages share m_state and call back through the MainFrame interface. The first showing queues
 * Start, which fills m_state in a set order; from then on timer ticks run runTimerSteps on that
 * state.
 */
#include "shell/TTabbedNotebookDlg.h"

#include "bbsfiles/UserIndex.h"
#include "monitor/LastCallerPage.h"
#include "monitor/NodeWatcherPage.h"
#include "monitor/SystemInfoPage.h"
#include "shell/DosFile.h"
#include "shell/DosPath.h"
#include "shell/FixedsysGui.h"
#include "shell/Helpers.h"
#include "shell/PopupMenuWidget.h"
#include "shell/Startup.h"
#include "usereditor/UserEditorWidget.h"
#include "usereditor/UserListModel.h"
#include "usereditor/UserListPage.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace korvale {

namespace {

// These captions are also lookup keys: pages are found and recognised by their tab text, so a tab
// and its constant must change together.
const QString ToolsPage = QStringLiteral("Tools");
const QString EditorPage = QStringLiteral("Usereditor");
// Milliseconds between timer ticks: 1.5 seconds for the tools pages and 8 seconds for the editor.
constexpr int ToolsInterval = 1500;
constexpr int EditorInterval = 8000;

// Ignores letter case, unlike outerIs and TimerSelect, which compare exactly. An unknown caption
// returns false and leaves the current page as it is.
bool selectByCaption(QTabWidget *notebook, const QString &caption)
{
    for (int i = 0; i < notebook->count(); ++i) {
        if (notebook->tabText(i).compare(caption, Qt::CaseInsensitive) == 0) {
            notebook->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

// A tab click: the page changes first, then the handler runs (also when the
// tab clicked is already the active one).
template <typename Handler> void onTabClick(QTabWidget *notebook, QObject *context, Handler handler)
{
    QObject::connect(notebook->tabBar(), &QTabBar::tabBarClicked, context, [notebook, handler](int index) {
        // Qt reports -1 for a click beside the tabs. The page is set before the handler because
        // TimerSelect reads the current tab.
        if (index >= 0) {
            notebook->setCurrentIndex(index);
            handler();
        }
    });
}

} // namespace

// The three blanks before the key name are part of the caption, and lookups must carry them too.
const QString TTabbedNotebookDlg::ToolsCaptions[3] = {
    QStringLiteral("Nodewatcher   F1"),
    QStringLiteral("Lastcaller   F2"),
    QStringLiteral("SystemInfo   F3"),
};

TTabbedNotebookDlg::TTabbedNotebookDlg(QWidget *parent)
    : QWidget(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TabbedNotebookDlg"));
    setFont(fixedsysFont());
    setFixedSize(659, 521);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(2);
    m_outer = new QTabWidget(this);
    m_outer->setObjectName(QStringLiteral("TabbedNotebook1"));
    m_outer->tabBar()->setFocusPolicy(Qt::NoFocus);

    m_tools = new QTabWidget;
    m_tools->setObjectName(QStringLiteral("TabbedNotebook3"));
    m_tools->tabBar()->setFocusPolicy(Qt::NoFocus);
    // The pages get references to m_state and to this window, so both must outlive them; addTab
    // then puts them into the notebook, which owns them.
    m_nodeWatcher = new NodeWatcherPage(m_state, *this);
    m_lastCaller = new LastCallerPage(m_state, *this);
    m_systemInfo = new SystemInfoPage(m_state, *this);
    m_tools->addTab(m_nodeWatcher, ToolsCaptions[0]);
    m_tools->addTab(m_lastCaller, ToolsCaptions[1]);
    m_tools->addTab(m_systemInfo, ToolsCaptions[2]);
    m_editor = new UserEditorWidget(m_state, *this);
    m_outer->addTab(m_tools, ToolsPage);
    m_outer->addTab(m_editor, EditorPage);
    // The notebook stays hidden until Start has loaded the data, so no empty pages are seen.
    m_outer->hide();
    layout->addWidget(m_outer, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("    E&xit      "), this);
    m_cancel->setObjectName(QStringLiteral("CancelBtn"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &TTabbedNotebookDlg::CancelBtnClick);
    bottom->addWidget(m_cancel);
    layout->addLayout(bottom);

    m_timer.setObjectName(QStringLiteral("Timer1"));
    // This only sets the interval. The timer first runs when Start calls setTimerInterval.
    m_timer.setInterval(ToolsInterval);
    connect(&m_timer, &QTimer::timeout, this, &TTabbedNotebookDlg::Timer1Timer);

    onTabClick(m_outer, this, [this]() { TimerSelect(); });
    onTabClick(m_tools, this, [this]() { TimerSelect(); });

    buildPopupMenu();
    // Must come after the editor is built, since it walks the controls that exist at this moment;
    // one created later needs its own useGeneralHandlers call.
    useGeneralHandlersOnPage(m_editor);
    useGeneralHandlers(m_cancel);
}

void TTabbedNotebookDlg::buildPopupMenu()
{
    m_popup = new PopupMenuWidget(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    m_popup->setFont(fixedsysFont());
    // Adds one entry and ties it to a jump method, so a menu choice does the same as the function
    // key shown beside it.
    const auto item = [this](const char *name, const QString &text, const QString &key,
                          void (TTabbedNotebookDlg::*jump)()) {
        QAction *action = m_popup->addItem(QString::fromLatin1(name), text, key);
        connect(action, &QAction::triggered, this, jump);
    };
    m_popup->addColumn(ToolsPage);
    item("PopupNodewatcher", QStringLiteral("Nodewatcher"), QStringLiteral("F1"),
        &TTabbedNotebookDlg::goNodewatcher);
    item("PopupLastcaller", QStringLiteral("Lastcaller"), QStringLiteral("F2"),
        &TTabbedNotebookDlg::goLastCaller);
    item("PopupSysteminfo", QStringLiteral("Systeminfo"), QStringLiteral("F3"),
        &TTabbedNotebookDlg::goSystemInfo);
    m_popup->addColumn(EditorPage);
    item("PopupPage1", QStringLiteral("Page 1     F4"), QStringLiteral("F4"), &TTabbedNotebookDlg::goPage1);
    item("PopupPage2", QStringLiteral("Page 2     F5"), QStringLiteral("F5"), &TTabbedNotebookDlg::goPage2);
    item("PopupPage3", QStringLiteral("Page 3     F6"), QStringLiteral("F6"), &TTabbedNotebookDlg::goPage3);
    item("PopupPage4", QStringLiteral("Page 4     F7"), QStringLiteral("F7"), &TTabbedNotebookDlg::goPage4);
    item("PopupPage5", QStringLiteral("Page 5     F8"), QStringLiteral("F8"), &TTabbedNotebookDlg::goPage5);
}

void TTabbedNotebookDlg::useGeneralHandlersOnPage(QWidget *page)
{
    // The controls that take part: buttons, edit fields, check boxes, radio
    // buttons, lists and grids. The node and caller lists forward the keys they
    // do not use themselves; the user list has a key-press handler only; "Reset
    // Bytes" has no mouse handler; the answer list and the message button none.
    // The controls of a dialog the page owns (the presets dialog) are the
    // dialog's own: Esc there closes the dialog, it does not end the program.
    for (QWidget *control : page->findChildren<QWidget *>()) {
        if (!qobject_cast<QAbstractButton *>(control) && !qobject_cast<QLineEdit *>(control)
            && !qobject_cast<QAbstractItemView *>(control)) {
            continue;
        }
        if (control->window() != page->window()) {
            continue;
        }
        const QString name = control->objectName();
        if (name == QLatin1String("ListBox1") || name == QLatin1String("ListBox2")
            || name == QLatin1String("ListBox4") || name == QLatin1String("TButtonOlm")) {
            continue;
        }
        if (name == QLatin1String("TUUsersListe")) {
            useGeneralHandlers(control, false, true);
        } else if (name == QLatin1String("TUReset_downdbytes")) {
            useGeneralHandlers(control, true, false);
        } else {
            useGeneralHandlers(control);
        }
    }
}

// Registers a control for keys, mouse or both. This window is the event filter for both kinds, and
// the two sets tell eventFilter which kind a control asked for: the user list, for example, gets
// its right click handled but keeps its keys. Repeated calls do no harm, and a later call can add
// the kind that is still absent.
void TTabbedNotebookDlg::useGeneralHandlers(QWidget *control, bool keys, bool mouse)
{
    if (keys && !m_keyControls.contains(control)) {
        m_keyControls.insert(control);
        control->installEventFilter(this);
    }
    if (mouse) {
        QWidget *target = control;
        // Lists and grids are scroll areas, whose mouse events arrive at the viewport; a filter on
        // the control itself would not see the right click.
        if (auto *view = qobject_cast<QAbstractScrollArea *>(control)) {
            target = view->viewport();
        }
        if (!m_mouseControls.contains(target)) {
            m_mouseControls.insert(target);
            target->installEventFilter(this);
            // Stops Qt from raising the control's own context menu, such as the one of an edit
            // field, beside the popup menu.
            target->setContextMenuPolicy(Qt::PreventContextMenu);
        }
    }
}

bool TTabbedNotebookDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && m_keyControls.contains(watched)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A key that was used is swallowed here; otherwise the control receives it as usual. The
        // cast holds because useGeneralHandlers puts nothing but widgets into the set.
        if (handleKey(static_cast<QWidget *>(watched), key, key->key())) {
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress && m_mouseControls.contains(watched)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            mousemenu(mouse->globalPosition().toPoint());
            // The press does not reach the control, so a right click leaves a list's selection
            // alone.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Catches Esc when the focused control has no key filter and passes the key on to its parents.
void TTabbedNotebookDlg::keyPressEvent(QKeyEvent *event)
{
    // The Exit button is the window's cancel button: Esc anywhere ends the program.
    if (event->key() == Qt::Key_Escape) {
        CancelBtnClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

// No event is at hand here, so on the first editor page a scrolling key only moves the focus to
// the list and is not sent on to it.
void TTabbedNotebookDlg::keycheck(int key)
{
    handleKey(nullptr, nullptr, key);
}

// Tries Esc first, then the keys of the active editor page, then the function keys. The result
// tells the caller whether the key is used up. control and event may be null; both are needed only
// for passing a key on to the user list.
bool TTabbedNotebookDlg::handleKey(QWidget *control, const QKeyEvent *event, int key)
{
    if (key == Qt::Key_Escape) {
        CancelBtnClick();
        return true;
    }
    bool used = false;
    // The editor remembers its page while the tools side is shown, so the page caption alone does
    // not say that the editor is visible.
    const bool inEditor = outerIs(EditorPage);
    const QString page = m_editor->activeCaption();
    if (inEditor && page == UserEditorWidget::PageCaptions[0]) {
        switch (key) {
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_End:
        case Qt::Key_Home:
        case Qt::Key_Up:
        case Qt::Key_Down: {
            // The key scrolls the list from wherever the focus was.
            QTableView *grid = m_editor->listPage()->grid();
            grid->setFocus(Qt::OtherFocusReason);
            // The list never saw this key, so it gets a copy. A key that came from the list itself
            // is not sent back to it.
            if (event && control != grid) {
                QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(),
                    event->isAutoRepeat(), static_cast<quint16>(event->count()));
                QCoreApplication::sendEvent(grid, &copy);
            }
            used = true;
            break;
        }
        default:
            break;
        }
    }
    if (inEditor
        && (page == UserEditorWidget::PageCaptions[1] || page == UserEditorWidget::PageCaptions[2]
            || page == UserEditorWidget::PageCaptions[3])) {
        switch (key) {
        case Qt::Key_PageUp: // forward
            m_editor->ButtonUserRightClick();
            used = true;
            break;
        case Qt::Key_PageDown:
            m_editor->ButtonUserLeftClick();
            used = true;
            break;
        case Qt::Key_Home:
            // User numbers count from 0, so Home goes to 0 and, with 120 users, End goes to 119.
            m_state.currentUserNumber = 0;
            m_editor->OpenUser(m_state.currentUserNumber);
            used = true;
            break;
        case Qt::Key_End:
            // With no users there is no last one: the number stays a record number.
            m_state.currentUserNumber = m_state.userCount > 0 ? m_state.userCount - 1 : 0;
            m_editor->OpenUser(m_state.currentUserNumber);
            used = true;
            break;
        default:
            break;
        }
    }
    // The function keys stand outside the page tests, so they work on both sides of the notebook.
    switch (key) {
    case Qt::Key_F1:
        goNodewatcher();
        return true;
    case Qt::Key_F2:
        goLastCaller();
        return true;
    case Qt::Key_F3:
        goSystemInfo();
        return true;
    case Qt::Key_F4:
        goPage1();
        return true;
    case Qt::Key_F5:
        goPage2();
        return true;
    case Qt::Key_F6:
        goPage3();
        return true;
    case Qt::Key_F7:
        goPage4();
        return true;
    case Qt::Key_F8:
        goPage5();
        return true;
    default:
        // Reports whether one of the page switches above took the key; an unused key, such as a
        // letter, goes on to the control.
        return used;
    }
}

void TTabbedNotebookDlg::mousemenu(const QPoint &globalPosition)
{
    m_popup->popup(globalPosition);
}

bool TTabbedNotebookDlg::outerIs(const QString &caption) const
{
    return m_outer->tabText(m_outer->currentIndex()) == caption;
}

// The activity test matters for the first call: the constructor has already set 1500, so comparing
// intervals alone would never start the timer.
void TTabbedNotebookDlg::setTimerInterval(int ms)
{
    // The same interval again leaves the running timer undisturbed.
    if (m_timer.interval() != ms || !m_timer.isActive()) {
        m_timer.start(ms);
    }
}

// Looks the control up by object name at every level below the window. A name that is not found
// does nothing, so renaming a control silently loses its focus jump.
void TTabbedNotebookDlg::focusControl(const char *objectName)
{
    if (auto *control = findChild<QWidget *>(QString::fromLatin1(objectName))) {
        control->setFocus(Qt::OtherFocusReason);
    }
}

// Changing pages from code does not emit tabBarClicked, so TimerSelect does not run; each caller
// sets the timer and the focus itself.
void TTabbedNotebookDlg::jumpTo(const QString &outer, QTabWidget *inner, const QString &innerCaption)
{
    selectByCaption(m_outer, outer);
    selectByCaption(inner, innerCaption);
}

void TTabbedNotebookDlg::goNodewatcher()
{
    jumpTo(ToolsPage, m_tools, QStringLiteral("Nodewatcher   F1"));
    setTimerInterval(ToolsInterval);
    focusControl("ListBox1");
}

void TTabbedNotebookDlg::goLastCaller()
{
    jumpTo(ToolsPage, m_tools, QStringLiteral("Lastcaller   F2"));
    setTimerInterval(ToolsInterval);
    focusControl("ListBox2");
}

void TTabbedNotebookDlg::goSystemInfo()
{
    // The tab is spelled "SystemInfo"; this caption finds it only because selectByCaption ignores
    // letter case.
    jumpTo(ToolsPage, m_tools, QStringLiteral("Systeminfo   F3"));
    setTimerInterval(ToolsInterval);
    // This jump gives the focus to the Exit button, where the other two tools jumps give it to a
    // list.
    m_cancel->setFocus(Qt::OtherFocusReason);
}

void TTabbedNotebookDlg::goPage1()
{
    jumpTo(EditorPage, m_editor, UserEditorWidget::PageCaptions[0]);
    // The list is refilled before the focus moves to the search field, so a search starts on
    // current rows.
    m_editor->DisplayUsersList();
    setTimerInterval(EditorInterval);
    focusControl("TUSearchUser");
}

void TTabbedNotebookDlg::goPage2()
{
    jumpTo(EditorPage, m_editor, UserEditorWidget::PageCaptions[1]);
    setTimerInterval(EditorInterval);
    focusControl("TUName");
}

void TTabbedNotebookDlg::goPage3()
{
    jumpTo(EditorPage, m_editor, UserEditorWidget::PageCaptions[2]);
    setTimerInterval(EditorInterval);
    focusControl("TUConfAll");
}

void TTabbedNotebookDlg::goPage4()
{
    jumpTo(EditorPage, m_editor, UserEditorWidget::PageCaptions[3]);
    setTimerInterval(EditorInterval);
    focusControl("TUTimesPosted");
}

void TTabbedNotebookDlg::goPage5()
{
    jumpTo(EditorPage, m_editor, UserEditorWidget::PageCaptions[4]);
    setTimerInterval(EditorInterval);
    RestorePage5();
    focusControl("TUUsersFlags");
}

// Follows a tab click. It starts from the slow interval and returns to the fast one for the first
// two tools pages, which also restarts their countdown: 1500 becomes 8000 and then 1500 again.
// After a click on the third tools tab the timer stays at 8000.
void TTabbedNotebookDlg::TimerSelect()
{
    setTimerInterval(EditorInterval);
    RestorePage5();
    if (outerIs(ToolsPage)) {
        const QString inner = m_tools->tabText(m_tools->currentIndex());
        if (inner == ToolsCaptions[0]) {
            focusControl("ListBox1");
            setTimerInterval(ToolsInterval);
        }
        if (inner == ToolsCaptions[1]) {
            focusControl("ListBox2");
            setTimerInterval(ToolsInterval);
        }
    }
    if (outerIs(EditorPage)) {
        // A click on "Usereditor" always lands on page 1.
        m_editor->selectPage(UserEditorWidget::PageCaptions[0]);
        m_editor->DisplayUsersList();
        // Selected after the refill, so the row exists; the current user number serves directly as
        // the row.
        m_editor->listPage()->selectRow(m_state.currentUserNumber);
        focusControl("TUSearchUser");
    }
}

void TTabbedNotebookDlg::RestorePage5()
{
    m_editor->RestorePage5();
}

void TTabbedNotebookDlg::Timer1Timer()
{
    runTimerSteps(m_state);
}

void TTabbedNotebookDlg::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first showing starts the program once the message loop runs; later
    // activations (after a dialog, after switching programs) do not.
    if (!m_started && !m_startQueued) {
        m_startQueued = true;
        QTimer::singleShot(0, this, &TTabbedNotebookDlg::Start);
    }
}

// The order matters. programDir comes first because the device root, the clean-up and the name
// index all depend on it, and bbsDir must be known before ReloadBbsData. The list rows and the
// first user need the count that call delivers, and the notebook is shown only after the nodes
// have been read.
void TTabbedNotebookDlg::Start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    m_state.programDir = DefaultProgramDir();
    DosPath::setDeviceRoot(m_state.programDir);
    // This removes the installation marker too, so each start begins with the configured
    // installation, whatever the last session had switched to.
    CleanProgramDir(m_state.programDir);
    // With this flag false, the first timer tick calls SetStati.
    m_state.warningsArmed = false;
    m_state.lastCallersDue = true;
    setTimerInterval(ToolsInterval);
    m_state.shownNodeActions.fill(199);
    m_state.bbsDir = EnvDirectory("VELMORA");
    setWindowTitle(QStringLiteral("  Velmora Korvale v.1.14"));
    m_editor->selectPage(UserEditorWidget::PageCaptions[0]);
    selectByCaption(m_outer, ToolsPage);
    selectByCaption(m_tools, ToolsCaptions[0]);
    m_nodeWatcher->resetForStart();
    RestorePage5();
    ReloadBbsData(m_state);
    QPushButton *installSwitch = m_nodeWatcher->installSwitch();
    installSwitch->setText(QStringLiteral("Tarnhold"));
    // Only one particular sysop name gets to see the switch. The test follows ReloadBbsData, once
    // the configuration has been read.
    installSwitch->setVisible(m_state.sysopName() == InstallSwitchSysop);
    m_editor->setListRows(m_state.userCount);
    m_editor->OpenUser(m_state.currentUserNumber);
    NodeWatcher();
    m_outer->show();
    LastCaller();
    focusControl("ListBox1");
}

// Switches between two BBS directories and reloads everything that depends on them. The button's
// own text serves as the state: "Orvo-BBs" means the second installation is active, any other text
// the configured one. Changing these texts therefore changes the branch taken.
void TTabbedNotebookDlg::InstallSwitchClick()
{
    QPushButton *installSwitch = m_nodeWatcher->installSwitch();
    if (installSwitch->text() != QLatin1String("Orvo-BBs")) {
        // To the fixed second installation.
        {
            DosFile marker;
            marker.open(InstallMarkerPath(m_state.programDir), ShareMode::ReadWrite, CreateMode::Truncate);
        }
        // A user number from one installation means nothing in the other and could lie past its
        // last user, so both directions go back to record 0.
        m_state.currentUserNumber = 0;
        // The next timer tick calls SetStati again, this time for the other directory.
        m_state.warningsArmed = false;
        m_state.setSysopName("SysOp");
        m_state.bbsDir = SecondInstallationDir;
        // Reads through bbsDir, so the directory must be changed before this call and the editor
        // filled after it.
        ReloadBbsData(m_state);
        m_editor->setListRows(m_state.userCount);
        m_editor->OpenUser(0);
        m_lastCaller->clearList();
        m_state.lastCallersDue = true;
        // While this is false, every timer tick calls LastCaller again, so a list that cannot be
        // loaded now is tried later.
        m_state.lastCallersLoaded = false;
        NodeWatcher();
        LastCaller();
        installSwitch->setText(QStringLiteral("Orvo-BBs"));
    } else {
        // Back to the configured installation.
        m_state.bbsDir = EnvDirectory("VELMORA");
        EraseFile(InstallMarkerPath(m_state.programDir));
        m_state.currentUserNumber = 0;
        m_state.warningsArmed = false;
        ReloadBbsData(m_state);
        m_lastCaller->clearList();
        m_state.lastCallersDue = true;
        m_state.lastCallersLoaded = false;
        m_editor->setListRows(m_state.userCount);
        m_editor->OpenUser(0);
        NodeWatcher();
        LastCaller();
        installSwitch->setText(QStringLiteral("Tarnhold"));
    }
    focusControl("ListBox1");
}

void TTabbedNotebookDlg::CancelBtnClick()
{
    // The name index lives only as long as the session; ReloadBbsData builds it again at the next
    // start.
    EraseFile(UserIndexPath(m_state.programDir));
    close();
    emit exitRequested(0);
}

void TTabbedNotebookDlg::OpenUser()
{
    m_editor->OpenUser(m_state.currentUserNumber);
}

void TTabbedNotebookDlg::showUserEditorPage(int page)
{
    // Pages count from 1 and tabs from 0, so page 5 is index 4. A number out of range keeps the
    // inner page, and the editor still comes to the front.
    if (page >= 1 && page <= 5) {
        m_editor->setCurrentIndex(page - 1);
    }
    selectByCaption(m_outer, EditorPage);
}

void TTabbedNotebookDlg::DisplayUsersList()
{
    m_editor->DisplayUsersList();
}

int TTabbedNotebookDlg::UpdateIndex()
{
    return m_editor->UpdateIndex();
}

void TTabbedNotebookDlg::setUserOnlineMark(std::int32_t userNumber, const QString &mark)
{
    m_editor->listPage()->model()->setOnlineMark(userNumber, mark);
}

// This and the next two methods are what runTimerSteps reaches through the base class: NodeWatcher
// on every tick, the others only while their flag in the state is false.
void TTabbedNotebookDlg::NodeWatcher()
{
    m_nodeWatcher->NodeWatcher();
}

void TTabbedNotebookDlg::LastCaller()
{
    m_lastCaller->LastCaller();
}

void TTabbedNotebookDlg::SetStati()
{
    m_systemInfo->SetStati();
}

} // namespace korvale
