#include "app/TTabbedNotebookDlg.h"

#include "app/Startup.h"
#include "app/TimerSteps.h"
#include "bbsfiles/BbsHome.h"
#include "bbsfiles/UserIndex.h"
#include "dos/DosFile.h"
#include "dos/DosPath.h"
#include "dos/Helpers.h"
#include "monitor/LastCallerPage.h"
#include "monitor/NodeWatcherPage.h"
#include "monitor/SystemInfoPage.h"
#include "usereditor/FlaggedFilesPage.h"
#include "usereditor/UserEditorWidget.h"
#include "usereditor/UserListModel.h"
#include "usereditor/UserListPage.h"
#include "widgets/FixedsysGui.h"
#include "widgets/MessageBoxGui.h"
#include "widgets/OperationGuardGui.h"
#include "widgets/PopupMenuWidget.h"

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

const QString ToolsPage = QStringLiteral("Tools");
const QString EditorPage = QStringLiteral("Usereditor");
constexpr int ToolsInterval = 1500;
constexpr int EditorInterval = 8000;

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
        if (index >= 0) {
            notebook->setCurrentIndex(index);
            handler();
        }
    });
}

// The eight pages as their keys F1..F8 and the navigation menu reach them.
struct PageJump
{
    bool tools;            // on the outer page "Tools", else "Usereditor"
    int inner;             // the page of the inner notebook
    const char *popupName; // the menu item
    const char *popupText;
    const char *focus;     // the control that gets the focus
    int interval;          // of the main timer
};

const PageJump PageJumps[8] = {
    { true, 0, "PopupNodewatcher", "Nodewatcher", "ListBox1", ToolsInterval },
    { true, 1, "PopupLastcaller", "Lastcaller", "ListBox2", ToolsInterval },
    { true, 2, "PopupSysteminfo", "Systeminfo", "CancelBtn", ToolsInterval },
    { false, 0, "PopupPage1", "Page 1     F4", "TUSearchUser", EditorInterval },
    { false, 1, "PopupPage2", "Page 2     F5", "TUName", EditorInterval },
    { false, 2, "PopupPage3", "Page 3     F6", "TUConfAll", EditorInterval },
    { false, 3, "PopupPage4", "Page 4     F7", "TUTimesPosted", EditorInterval },
    { false, 4, "PopupPage5", "Page 5     F8", "TUUsersFlags", EditorInterval },
};

} // namespace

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
    m_nodeWatcher = new NodeWatcherPage(m_state, *this);
    m_lastCaller = new LastCallerPage(m_state, *this);
    m_systemInfo = new SystemInfoPage(m_state, *this);
    m_tools->addTab(m_nodeWatcher, ToolsCaptions[0]);
    m_tools->addTab(m_lastCaller, ToolsCaptions[1]);
    m_tools->addTab(m_systemInfo, ToolsCaptions[2]);
    m_editor = new UserEditorWidget(m_state, *this);
    m_outer->addTab(m_tools, ToolsPage);
    m_outer->addTab(m_editor, EditorPage);
    m_outer->hide();
    layout->addWidget(m_outer, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("    E&xit      "), this);
    m_cancel->setObjectName(QStringLiteral("CancelBtn"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &TTabbedNotebookDlg::exitProgram);
    bottom->addWidget(m_cancel);
    layout->addLayout(bottom);

    // Every handler of the window, and of everything it opens, passes the
    // guard: while one waits, no other starts.
    m_guard = new OperationGuardGui(this, [this]() { exitProgram(); });
    m_guard->setExitButton(m_cancel);

    // A child of the window, so that the guard holds its ticks back while an
    // operation waits.
    m_timer.setParent(this);
    m_timer.setObjectName(QStringLiteral("Timer1"));
    m_timer.setInterval(ToolsInterval);
    connect(&m_timer, &QTimer::timeout, this, &TTabbedNotebookDlg::runTimerTick);

    onTabClick(m_outer, this, [this]() { tabClicked(); });
    onTabClick(m_tools, this, [this]() { tabClicked(); });

    buildPopupMenu();
    useGeneralHandlersOnPage(m_editor);
    useGeneralHandlers(m_cancel);
}

void TTabbedNotebookDlg::buildPopupMenu()
{
    m_popup = new PopupMenuWidget(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    m_popup->setFont(fixedsysFont());
    for (int page = 1; page <= 8; ++page) {
        const PageJump &jump = PageJumps[page - 1];
        if (page == 1 || page == 4) {
            m_popup->addColumn(jump.tools ? ToolsPage : EditorPage);
        }
        QAction *action = m_popup->addItem(QString::fromLatin1(jump.popupName),
            QString::fromLatin1(jump.popupText), QStringLiteral("F%1").arg(page));
        connect(action, &QAction::triggered, this, [this, page]() { jumpToPage(page); });
    }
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

void TTabbedNotebookDlg::useGeneralHandlers(QWidget *control, bool keys, bool mouse)
{
    if (keys && !m_keyControls.contains(control)) {
        m_keyControls.insert(control);
        control->installEventFilter(this);
    }
    if (mouse) {
        QWidget *target = control;
        if (auto *view = qobject_cast<QAbstractScrollArea *>(control)) {
            target = view->viewport();
        }
        if (!m_mouseControls.contains(target)) {
            m_mouseControls.insert(target);
            target->installEventFilter(this);
            target->setContextMenuPolicy(Qt::PreventContextMenu);
        }
    }
}

bool TTabbedNotebookDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && m_keyControls.contains(watched)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (handleKey(static_cast<QWidget *>(watched), key, key->key())) {
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress && m_mouseControls.contains(watched)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            openPopupMenu(mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TTabbedNotebookDlg::keyPressEvent(QKeyEvent *event)
{
    // The Exit button is the window's cancel button: Esc anywhere ends the program.
    if (event->key() == Qt::Key_Escape) {
        exitProgram();
        return;
    }
    // F1..F8 work wherever the focus is: a control that does not use the key
    // (a value label, the tabs) hands it on to the window.
    if (event->key() >= Qt::Key_F1 && event->key() <= Qt::Key_F8) {
        jumpToPage(event->key() - Qt::Key_F1 + 1);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TTabbedNotebookDlg::handleWindowKey(int key)
{
    handleKey(nullptr, nullptr, key);
}

bool TTabbedNotebookDlg::handleKey(QWidget *control, const QKeyEvent *event, int key)
{
    if (key == Qt::Key_Escape) {
        exitProgram();
        return true;
    }
    bool used = false;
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
            openUser(0);
            used = true;
            break;
        case Qt::Key_End:
            // With no users there is no last one: the number stays a record number.
            openUser(m_state.userCount > 0 ? m_state.userCount - 1 : 0);
            used = true;
            break;
        default:
            break;
        }
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F8) {
        jumpToPage(key - Qt::Key_F1 + 1);
        return true;
    }
    return used;
}

void TTabbedNotebookDlg::openPopupMenu(const QPoint &globalPosition)
{
    m_popup->popup(globalPosition);
}

bool TTabbedNotebookDlg::outerIs(const QString &caption) const
{
    return m_outer->tabText(m_outer->currentIndex()) == caption;
}

void TTabbedNotebookDlg::setTimerInterval(int ms)
{
    // The same interval again leaves the running timer undisturbed.
    if (m_timer.interval() != ms || !m_timer.isActive()) {
        m_timer.start(ms);
    }
}

void TTabbedNotebookDlg::focusControl(const char *objectName)
{
    QPointer<QWidget> &control = m_focusTargets[QByteArray(objectName)];
    if (!control || control->objectName() != QLatin1String(objectName)) {
        control = findChild<QWidget *>(QString::fromLatin1(objectName));
    }
    if (control) {
        control->setFocus(Qt::OtherFocusReason);
    }
}

void TTabbedNotebookDlg::jumpToPage(int page)
{
    if (page < 1 || page > 8) {
        return;
    }
    const PageJump &jump = PageJumps[page - 1];
    if (jump.tools) {
        selectByCaption(m_outer, ToolsPage);
        m_tools->setCurrentIndex(jump.inner);
    } else {
        selectByCaption(m_outer, EditorPage);
        m_editor->setCurrentIndex(jump.inner);
        if (page == 4) {
            m_editor->DisplayUsersList();
        }
    }
    setTimerInterval(jump.interval);
    if (page == 8) {
        RestorePage5();
        // The key or menu shows the current user's flagged files, not the blank
        // grid a visit of another page left behind.
        m_editor->flaggedFilesPage()->reload();
    }
    focusControl(jump.focus);
}

void TTabbedNotebookDlg::tabClicked()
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
        m_editor->listPage()->selectRow(m_state.currentUserNumber);
        focusControl("TUSearchUser");
    }
}

void TTabbedNotebookDlg::RestorePage5()
{
    m_editor->RestorePage5();
}

void TTabbedNotebookDlg::runTimerTick()
{
    RunTimerSteps(m_state,
        { [this]() { refreshStatistics(); }, [this]() { m_nodeWatcher->refreshNodes(); },
            [this]() { refreshLastCallers(); }, [this]() { m_editor->checkSavedUser(); } });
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

void TTabbedNotebookDlg::Start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    setTimerInterval(ToolsInterval);
    setWindowTitle(QStringLiteral("  Velmora Korvale v.1.14"));
    m_editor->selectPage(UserEditorWidget::PageCaptions[0]);
    selectByCaption(m_outer, ToolsPage);
    m_tools->setCurrentIndex(0);
    m_nodeWatcher->resetForStart();
    RestorePage5();
    const ReloadOutcome reload = StartProgram(m_state, DefaultProgramDir());
    QPushButton *installSwitch = m_nodeWatcher->installSwitch();
    installSwitch->setText(QString::fromLatin1(InstallationCaption(Installation::Configured)));
    installSwitch->setVisible(m_state.sysopName() == InstallSwitchSysop);
    m_editor->setListRows(m_state.userCount);
    openUser(m_state.currentUserNumber);
    m_nodeWatcher->refreshNodes();
    m_outer->show();
    refreshLastCallers();
    focusControl("ListBox1");
    reportReload(reload);
}

void TTabbedNotebookDlg::reportReload(const ReloadOutcome &reload)
{
    // Start-up goes on without the index; the timer builds it again.
    if (!reload.indexError.empty()) {
        MessageBoxGui::error(this, QString::fromLocal8Bit(reload.indexError.c_str()));
    }
}

void TTabbedNotebookDlg::switchInstallation()
{
    QPushButton *installSwitch = m_nodeWatcher->installSwitch();
    const Installation active = installSwitch->text() == QLatin1String(InstallationCaption(Installation::Fixed))
        ? Installation::Fixed
        : Installation::Configured;
    ReloadOutcome reload;
    const Installation next = SwitchInstallation(m_state, active, &reload);
    m_lastCaller->clearList();
    m_editor->setListRows(m_state.userCount);
    openUser(0);
    m_nodeWatcher->refreshNodes();
    refreshLastCallers();
    installSwitch->setText(QString::fromLatin1(InstallationCaption(next)));
    focusControl("ListBox1");
    reportReload(reload);
}

void TTabbedNotebookDlg::exitProgram()
{
    // Whatever waits ends now, and the operation unwinds without starting
    // another; nothing is half written, since no write is under way while a
    // handler waits.
    m_guard->beginExit();
    EraseFile(UserIndexPath(m_state.programDir));
    close();
    emit exitRequested(0);
}

void TTabbedNotebookDlg::openUser(std::int32_t number)
{
    m_editor->OpenUser(number);
}

void TTabbedNotebookDlg::showUserEditorPage(int page)
{
    if (page >= 1 && page <= 5) {
        m_editor->setCurrentIndex(page - 1);
    }
    selectByCaption(m_outer, EditorPage);
}

void TTabbedNotebookDlg::setUserOnlineMark(std::int32_t userNumber, const QString &mark)
{
    m_editor->listPage()->model()->setOnlineMark(userNumber, mark);
}

void TTabbedNotebookDlg::refreshLastCallers()
{
    m_lastCaller->refreshCallers();
}

void TTabbedNotebookDlg::refreshStatistics()
{
    m_systemInfo->refreshStatistics();
}

} // namespace korvale
