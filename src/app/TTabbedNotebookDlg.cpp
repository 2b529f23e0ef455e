// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TTabbedNotebookDlg.h"

#include "app/BoardCheckPage.h"
#include "app/Startup.h"
#include "app/TimerSteps.h"
#include "bbsfiles/BbsHome.h"
#include "bbsfiles/ChangeHistory.h"
#include "bbsfiles/UserIndex.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/DosPath.h"
#include "dos/FileHelpers.h"
#include "dos/WriteGate.h"
#include "monitor/LastCallerPage.h"
#include "monitor/NodeWatcherPage.h"
#include "monitor/SystemInfoPage.h"
#include "usereditor/ConferencePage.h"
#include "usereditor/FlaggedFilesPage.h"
#include "usereditor/PendingEditText.h"
#include "usereditor/UserEditorWidget.h"
#include "usereditor/UserFormRules.h"
#include "usereditor/UserListModel.h"
#include "usereditor/UserListPage.h"
#include "usereditor/UserMainPage.h"
#include "usereditor/UserMaintenanceText.h"
#include "usereditor/UserSettingsPage.h"
#include "widgets/Cp437Gui.h"
#include "widgets/FixedsysGui.h"
#include "widgets/MainPagesGui.h"
#include "widgets/MessageBoxGui.h"
#include "widgets/NamedButtonGui.h"
#include "widgets/OperationGuardGui.h"
#include "widgets/PopupMenuWidget.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <ctime>

namespace korvale {

namespace {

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

// The outer tabs are added in the order of Notebook.
int outerIndex(Notebook notebook)
{
    return static_cast<int>(notebook);
}

} // namespace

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
    // The node watcher is the page shown first; the other pages stand as
    // empty placeholders in their tabs until they are built (completeWindow).
    m_nodeWatcher = new NodeWatcherPage(m_state, *this);
    for (const MainPage &page : MainPages) {
        if (page.notebook == Notebook::Tools) {
            QWidget *shown = page.key == FirstPageKey ? m_nodeWatcher : new QWidget;
            m_tools->insertTab(page.tab, shown, QString::fromLatin1(page.caption));
        }
    }
    m_outer->addTab(m_tools, QString::fromLatin1(NotebookCaption(Notebook::Tools)));
    m_outer->addTab(new QWidget, QString::fromLatin1(NotebookCaption(Notebook::UserEditor)));
    // A placeholder brought up another way than by a click or a key (the
    // notebook's own keys) gets its page right after.
    for (QTabWidget *notebook : { m_outer, m_tools }) {
        connect(notebook, &QTabWidget::currentChanged, this, [this, notebook](int) {
            if (!m_complete && notebook->currentWidget() != m_nodeWatcher
                && notebook->currentWidget() != m_tools) {
                QMetaObject::invokeMethod(this, &TTabbedNotebookDlg::completeWhenIdle, Qt::QueuedConnection);
            }
        });
    }
    m_outer->hide();
    // Until start-up has read the board the notebooks are hidden; a line in
    // their place says why, and the Exit button stays where it always is.
    auto *area = new QGridLayout;
    area->addWidget(m_outer, 0, 0);
    m_startNote = new QLabel(QStringLiteral("Reading the BBS files ..."), this);
    m_startNote->setObjectName(QStringLiteral("StartUpNote"));
    area->addWidget(m_startNote, 0, 0, Qt::AlignCenter);
    layout->addLayout(area, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_cancel = NamedPushButton(QStringLiteral("    E&xit      "), QStringLiteral("CancelBtn"), this);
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

    useGeneralHandlers(m_cancel);
}

void TTabbedNotebookDlg::buildDeferredPages()
{
    m_lastCaller = new LastCallerPage(m_state, *this);
    m_systemInfo = new SystemInfoPage(m_state, *this);
    m_boardCheck = new BoardCheckPage(m_state, *this);
    m_editor = new UserEditorWidget(m_state, *this);
    connect(m_editor, &UserEditorWidget::pendingEditsChanged, this, &TTabbedNotebookDlg::showPendingEdits);
    connect(m_systemInfo, &SystemInfoPage::applyPendingEditClicked, this,
        &TTabbedNotebookDlg::applyPendingEditNow);
    connect(m_systemInfo, &SystemInfoPage::discardPendingEditClicked, this,
        &TTabbedNotebookDlg::discardPendingEdit);

    // Each page takes its placeholder's tab; the notebooks keep the page they
    // show and tell no change of it.
    const QSignalBlocker outerQuiet(m_outer);
    const QSignalBlocker toolsQuiet(m_tools);
    const auto replaceTab = [](QTabWidget *notebook, int tab, QWidget *page) {
        const int current = notebook->currentIndex();
        const QString caption = notebook->tabText(tab);
        QWidget *placeholder = notebook->widget(tab);
        notebook->removeTab(tab);
        notebook->insertTab(tab, page, caption);
        notebook->setCurrentIndex(current);
        delete placeholder;
    };
    QWidget *const toolsPages[] = { m_nodeWatcher, m_lastCaller, m_systemInfo, m_boardCheck };
    for (const MainPage &page : MainPages) {
        if (page.notebook == Notebook::Tools && page.key != FirstPageKey) {
            replaceTab(m_tools, page.tab, toolsPages[page.tab]);
        }
    }
    replaceTab(m_outer, outerIndex(Notebook::UserEditor), m_editor);

    buildPopupMenu();
    useGeneralHandlersOnPage(m_editor);
    m_nodeWatcher->buildMessageEditor();
}

void TTabbedNotebookDlg::completeWindow()
{
    if (m_complete || m_completing) {
        return;
    }
    m_completing = true;
    buildDeferredPages();
    m_complete = true;
    m_completing = false;
    if (m_firstPageShown && !m_startFinished) {
        finishStart();
    }
}

void TTabbedNotebookDlg::completeWhenIdle()
{
    if (m_complete) {
        return;
    }
    // Never inside another operation's wait: it runs when that one has ended.
    if (OperationGuardGui::busy()) {
        QTimer::singleShot(50, this, &TTabbedNotebookDlg::completeWhenIdle);
        return;
    }
    completeWindow();
}

UserEditorWidget *TTabbedNotebookDlg::userEditor()
{
    completeWindow();
    return m_editor;
}

LastCallerPage *TTabbedNotebookDlg::lastCallerPage()
{
    completeWindow();
    return m_lastCaller;
}

SystemInfoPage *TTabbedNotebookDlg::systemInfoPage()
{
    completeWindow();
    return m_systemInfo;
}

BoardCheckPage *TTabbedNotebookDlg::boardCheckPage()
{
    completeWindow();
    return m_boardCheck;
}

void TTabbedNotebookDlg::buildPopupMenu()
{
    m_popup = new PopupMenuWidget(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    m_popup->setFont(fixedsysFont());
    // One column per notebook, each under the notebook's caption, its pages
    // in the order of their keys.
    for (const Notebook notebook : { Notebook::Tools, Notebook::UserEditor }) {
        m_popup->addColumn(QString::fromLatin1(NotebookCaption(notebook)));
        for (const MainPage &page : MainPages) {
            if (page.notebook != notebook) {
                continue;
            }
            QAction *action = m_popup->addItem(QString::fromLatin1(page.menuName),
                QString::fromLatin1(page.menuText), QString::fromLatin1(page.menuKey));
            const int key = page.key;
            connect(action, &QAction::triggered, this, [this, key]() { jumpToPage(key); });
        }
    }
}

void TTabbedNotebookDlg::useGeneralHandlersOnPage(QWidget *page)
{
    // The controls that take part: buttons, edit fields, check boxes, radio
    // buttons, lists and grids. The user list has a key-press handler only;
    // "Reset Bytes" has no mouse handler; the answer list none. (The Tools
    // pages hand their controls over themselves.) The controls of a dialog the
    // page owns (the presets dialog) are the dialog's own: Esc there closes the
    // dialog, it does not end the program.
    const QWidget *userList = m_editor->listPage()->grid();
    const QWidget *resetBytes = m_editor->mainPage()->resetBytesBox();
    const QWidget *answerList = m_editor->flaggedFilesPage()->answerList();
    for (QWidget *control : page->findChildren<QWidget *>()) {
        if (!qobject_cast<QAbstractButton *>(control) && !qobject_cast<QLineEdit *>(control)
            && !qobject_cast<QAbstractItemView *>(control)) {
            continue;
        }
        if (control->window() != page->window() || control == answerList) {
            continue;
        }
        if (control == userList) {
            useGeneralHandlers(control, false, true);
        } else if (control == resetBytes) {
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
    // The page keys work wherever the focus is: a control that does not use
    // the key (a value label, the tabs) hands it on to the window.
    if (jumpByKey(event->key())) {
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
    const MainPage *shown = shownPage();
    const PagingKeys paging = shown ? shown->paging : PagingKeys::None;
    if (paging == PagingKeys::ScrollUserList) {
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
    if (paging == PagingKeys::StepUsers) {
        switch (key) {
        case Qt::Key_PageUp: // forward
            m_editor->stepToNextUser();
            used = true;
            break;
        case Qt::Key_PageDown:
            m_editor->stepToPreviousUser();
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
    if (jumpByKey(key)) {
        return true;
    }
    return used;
}

void TTabbedNotebookDlg::openPopupMenu(const QPoint &globalPosition)
{
    completeWindow();
    m_popup->popup(globalPosition);
}

bool TTabbedNotebookDlg::jumpByKey(int key)
{
    if (key < Qt::Key_F1 || key > Qt::Key_F35 || !PageForKey(key - Qt::Key_F1 + 1)) {
        return false;
    }
    jumpToPage(key - Qt::Key_F1 + 1);
    return true;
}

const MainPage *TTabbedNotebookDlg::shownPage()
{
    if (m_outer->currentIndex() == outerIndex(Notebook::Tools)) {
        return PageAt(Notebook::Tools, m_tools->currentIndex());
    }
    if (m_outer->currentIndex() == outerIndex(Notebook::UserEditor)) {
        completeWindow();
        return PageAt(Notebook::UserEditor, m_editor->currentIndex());
    }
    return nullptr;
}

void TTabbedNotebookDlg::selectPage(const MainPage &page)
{
    completeWindow();
    m_outer->setCurrentIndex(outerIndex(page.notebook));
    if (page.notebook == Notebook::Tools) {
        m_tools->setCurrentIndex(page.tab);
    } else {
        m_editor->setCurrentIndex(page.tab);
    }
}

void TTabbedNotebookDlg::setTimerInterval(int ms)
{
    // Until the board is resolved the timer only keeps the interval it will
    // run with.
    if (!m_boardResolved) {
        m_timer.setInterval(ms);
        return;
    }
    // The same interval again leaves the running timer undisturbed.
    if (m_timer.interval() != ms || !m_timer.isActive()) {
        m_timer.start(ms);
    }
}

QWidget *TTabbedNotebookDlg::focusTarget(PageFocus focus)
{
    if (focus != PageFocus::NodeList && focus != PageFocus::ExitButton) {
        completeWindow();
    }
    switch (focus) {
    case PageFocus::NodeList:
        return m_nodeWatcher->nodeList();
    case PageFocus::CallerList:
        return m_lastCaller->callerList();
    case PageFocus::ExitButton:
        return m_cancel;
    case PageFocus::QuickSearch:
        return m_editor->listPage()->searchField();
    case PageFocus::UserName:
        return m_editor->mainPage()->nameField();
    case PageFocus::ConferenceList:
        return m_editor->conferencePage()->allConferences();
    case PageFocus::MessagesSent:
        return m_editor->settingsPage()->messagesSentField();
    case PageFocus::FlaggedFiles:
        return m_editor->flaggedFilesPage()->grid();
    case PageFocus::BoardCheck:
        return m_boardCheck->checkButton();
    }
    return nullptr;
}

void TTabbedNotebookDlg::focusOn(PageFocus focus)
{
    if (QWidget *control = focusTarget(focus)) {
        control->setFocus(Qt::OtherFocusReason);
    }
}

void TTabbedNotebookDlg::jumpToPage(int key)
{
    const MainPage *page = PageForKey(key);
    if (!page) {
        return;
    }
    selectPage(*page);
    if (page->jump == JumpExtra::RefillUserList) {
        m_editor->DisplayUsersList();
    }
    setTimerInterval(page->interval);
    if (page->jump == JumpExtra::ShowFlaggedFiles) {
        RestorePage5();
        // The key or menu shows the current user's flagged files, not the blank
        // grid a visit of another page left behind.
        m_editor->flaggedFilesPage()->reload();
    }
    focusOn(page->focus);
}

void TTabbedNotebookDlg::tabClicked()
{
    completeWindow();
    setTimerInterval(EditorInterval);
    RestorePage5();
    if (m_outer->currentIndex() == outerIndex(Notebook::Tools)) {
        const MainPage *page = shownPage();
        if (page && page->tabClickAsJump) {
            focusOn(page->focus);
            setTimerInterval(page->interval);
        }
    }
    if (m_outer->currentIndex() == outerIndex(Notebook::UserEditor)) {
        // A click on "Usereditor" always lands on page 1.
        const MainPage &first = *PageAt(Notebook::UserEditor, 0);
        m_editor->setCurrentIndex(first.tab);
        m_editor->DisplayUsersList();
        m_editor->listPage()->selectRow(m_state.currentUserNumber);
        focusOn(first.focus);
    }
}

void TTabbedNotebookDlg::RestorePage5()
{
    completeWindow();
    m_editor->RestorePage5();
}

void TTabbedNotebookDlg::runTimerTick()
{
    // Before start-up (or a switch of installation) has resolved the board,
    // while the sysop is still asked whether to open it, a tick has no board
    // to read or write: every file it touches would be taken from elsewhere.
    if (!m_boardResolved) {
        return;
    }
    // A window never painted is completed by its first tick.
    completeWindow();
    RunTimerSteps(m_state,
        { .refreshStatistics = [this]() { refreshStatistics(); },
            .refreshNodes = [this]() { m_nodeWatcher->refreshNodes(); },
            .refreshLastCallers = [this]() { m_lastCaller->refreshCallers(); },
            .warningsArmed = [this]() { return m_systemInfo->warningsArmed(); },
            .armWarnings = [this]() { m_systemInfo->setWarningsArmed(true); },
            .statisticsDue = [this]() { return m_systemInfo->statisticsDue(); },
            .lastCallersDue = [this]() { return m_lastCaller->refreshDue(); },
            .checkSavedUser = [this]() { m_editor->checkSavedUser(); },
            .applyPendingEdits = [this]() { runPendingEdits(); } });
}

void TTabbedNotebookDlg::loadPendingEdits()
{
    reportPendingEdits(m_state.pendingEdits.load(m_state.board));
    showPendingEdits();
}

void TTabbedNotebookDlg::runPendingEdits()
{
    // The form shows a user again once an edit of theirs is written.
    std::vector<std::int32_t> checkedBefore;
    for (const PendingEdit &edit : m_state.pendingEdits.edits()) {
        if (m_state.pendingEdits.stateOf(edit.id) == PendingEdits::State::Checking) {
            checkedBefore.push_back(edit.number);
        }
    }
    const std::vector<PendingEdits::Report> reports
        = m_state.pendingEdits.tick(m_state.board, m_state.nodeUsers);
    for (const PendingEdit &edit : m_state.pendingEdits.edits()) {
        if (m_state.pendingEdits.stateOf(edit.id) == PendingEdits::State::Checking
            && std::find(checkedBefore.begin(), checkedBefore.end(), edit.number) == checkedBefore.end()) {
            m_editor->userChangedInFile(edit.number);
        }
    }
    reportPendingEdits(reports);
    showPendingEdits();
}

void TTabbedNotebookDlg::applyPendingEditNow(const QString &id)
{
    const PendingEdit *edit = m_state.pendingEdits.byId(id.toStdString());
    if (!edit) {
        return;
    }
    const std::int32_t number = edit->number;
    reportPendingEdits(m_state.pendingEdits.applyNow(m_state.board, id.toStdString(), m_state.nodeUsers));
    m_editor->userChangedInFile(number);
    showPendingEdits();
}

void TTabbedNotebookDlg::discardPendingEdit(const QString &id)
{
    const PendingEdit *edit = m_state.pendingEdits.byId(id.toStdString());
    if (!edit) {
        return;
    }
    const QString question = edit->deletes
        ? QStringLiteral("Discard the pending delete of %1?").arg(fromCp437(edit->userName))
        : QStringLiteral("Discard the pending changes to %1 (%2)?")
              .arg(fromCp437(edit->userName), QString::fromStdString(PendingEditFields(*edit)));
    if (!MessageBoxGui::question(this, question)) {
        return;
    }
    if (m_state.pendingEdits.discard(m_state.board, id.toStdString()) != DosOk) {
        MessageBoxGui::warning(
            this, QString::fromLocal8Bit(WithCause(WriteFailedText, LastFailureCause()).c_str()));
    }
    showPendingEdits();
}

void TTabbedNotebookDlg::reportPendingEdits(const std::vector<PendingEdits::Report> &reports)
{
    QStringList notices;
    for (const PendingEdits::Report &report : reports) {
        notices << QString::fromStdString(PendingEditNotice(report));
        if (report.kind == PendingEdits::Report::Kind::Applied) {
            m_editor->userChangedInFile(report.edit.number);
            QStringList fields;
            for (const std::string &name : report.fields) {
                fields << QString::fromStdString(FieldCaptionsText({ name }));
            }
            emit pendingEditApplied(
                fromCp437(report.edit.userName), report.afterLogoff ? report.edit.node : -1, fields);
        }
    }
    // A history line the applies could not append is told too.
    const std::string historyFailure = TakeHistoryFailure();
    if (!historyFailure.empty()) {
        notices << QString::fromLocal8Bit(historyFailure.c_str());
    }
    if (!notices.isEmpty()) {
        // Told without stopping the timer: the nodes go on being watched.
        // Each is told until the sysop's OK: a later one is added below.
        MessageBoxGui::noticeAdding(this, notices.join(QLatin1Char('\n')));
    }
}

void TTabbedNotebookDlg::showPendingEdits()
{
    QList<PendingEditLine> lines;
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    if (m_state.pendingEdits.loadedFor(m_state.board)) {
        for (const PendingEdit &edit : m_state.pendingEdits.edits()) {
            PendingEditLine line;
            line.id = QString::fromStdString(edit.id);
            line.user = fromCp437(edit.userName);
            line.node = edit.node >= 0 ? QString::number(edit.node) : QStringLiteral("?");
            line.fields = QString::fromStdString(PendingEditFields(edit));
            line.age = QString::fromStdString(PendingEditAge(now - edit.createdAt));
            line.status = QString::fromStdString(PendingEditStatus(
                m_state.pendingEdits.stateOf(edit.id), m_state.pendingEdits.reasonOf(edit.id)));
            lines << line;
        }
    }
    m_systemInfo->showPendingEdits(lines);
    m_editor->showPendingChanges();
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

void TTabbedNotebookDlg::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // Once the first page is on the screen, the other pages are built: by a
    // timer, so that the events of this paint's pass (its flush) go first.
    if (m_firstPageShown && !m_complete && !m_completeQueued) {
        m_completeQueued = true;
        QTimer::singleShot(0, this, &TTabbedNotebookDlg::completeWhenIdle);
    }
}

void TTabbedNotebookDlg::Start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    // The timer runs once the board is resolved (below).
    m_timer.stop();
    m_timer.setInterval(ToolsInterval);
    setWindowTitle(QStringLiteral("  Velmora Korvale v.1.14"));
    m_outer->setCurrentIndex(outerIndex(Notebook::Tools));
    m_tools->setCurrentIndex(PageAt(Notebook::Tools, 0)->tab);
    m_nodeWatcher->resetForStart();
    if (m_complete) {
        m_editor->setCurrentIndex(PageAt(Notebook::UserEditor, 0)->tab);
        RestorePage5();
    }
    BoardAccess access = BoardAccess::Writing;
    m_startReload = StartProgram(
        m_state, DefaultProgramDir(), [this](long pid) { return askOpenBusyBoard(pid); }, &access);
    if (access == BoardAccess::Declined) {
        // Not at all: the other Korvale keeps the board, this one ends.
        m_startFinished = true;
        m_guard->beginExit();
        close();
        emit exitRequested(0);
        return;
    }
    m_boardResolved = true;
    m_timer.start();
    showBoardAccess();
    QPushButton *installSwitch = m_nodeWatcher->installSwitch();
    m_installation = Installation::Configured;
    installSwitch->setText(QString::fromLatin1(InstallationCaption(m_installation)));
    installSwitch->setVisible(m_state.sysopName() == InstallSwitchSysop);
    m_nodeWatcher->refreshNodes();
    m_startNote->hide();
    m_outer->show();
    focusOn(PageFocus::NodeList);
    m_firstPageShown = true;
    // The other pages follow the first paint; built already, they are
    // brought up to date now.
    if (m_complete) {
        finishStart();
    }
}

void TTabbedNotebookDlg::finishStart()
{
    m_editor->setCurrentIndex(PageAt(Notebook::UserEditor, 0)->tab);
    m_editor->RestorePage5();
    loadPendingEdits();
    m_editor->showUserAfterBaseChange(m_state.currentUserNumber, BaseChange::Reloaded);
    // The marks the first node pass set, on the list that now holds its rows.
    m_startFinished = true;
    for (auto mark = m_startMarks.cbegin(); mark != m_startMarks.cend(); ++mark) {
        setUserOnlineMark(mark.key(), mark.value());
    }
    m_startMarks.clear();
    if (m_startStatisticsDue) {
        m_systemInfo->refreshStatistics();
    }
    if (m_startCallersDue) {
        m_lastCaller->markDue();
    }
    m_lastCaller->refreshCallers();
    reportReload(m_startReload);
    m_startReload = {};
}

void TTabbedNotebookDlg::reportReload(const ReloadOutcome &reload)
{
    // Start-up goes on without the index; the timer builds it again.
    if (!reload.indexError.empty()) {
        MessageBoxGui::error(this, QString::fromLocal8Bit(reload.indexError.c_str()));
    }
    if (!reload.userBaseTooLarge.empty()) {
        MessageBoxGui::warning(this, QString::fromLocal8Bit(reload.userBaseTooLarge.c_str()));
    }
}

bool TTabbedNotebookDlg::askOpenBusyBoard(long pid)
{
    MessageBoxGui::Choice choice;
    choice.text = QString::fromLocal8Bit((OtherKorvaleText(pid) + " works on "
        + (m_state.board.bbsDir().empty() ? std::string("this board") : m_state.board.bbsDir())
        + ".\nThis one can open the board read-only (it then changes nothing), or not at all.")
                                             .c_str());
    choice.buttons = { QStringLiteral("Open read-only"), QStringLiteral("Quit") };
    return MessageBoxGui::choose(this, choice).button == 0;
}

void TTabbedNotebookDlg::showBoardAccess()
{
    // The caption tells that nothing here changes the board; each refused
    // change says why in its own box.
    const QString caption = QStringLiteral("  Velmora Korvale v.1.14");
    setWindowTitle(BoardReadOnly() ? caption + QStringLiteral("  [read-only]") : caption);
}

void TTabbedNotebookDlg::switchInstallation()
{
    completeWindow();
    ReloadOutcome reload;
    // The warnings of the new board are armed by its first tick.
    m_systemInfo->setWarningsArmed(false);
    // No tick while the new board is claimed and read (the box that tells of
    // another Korvale on it lets the timer run).
    m_boardResolved = false;
    {
        struct Resolved
        {
            bool &resolved;
            ~Resolved() { resolved = true; }
        } resolved { m_boardResolved };
        m_installation = SwitchInstallation(m_state, m_installation, &reload, [this](long pid) {
            MessageBoxGui::information(this, QString::fromLocal8Bit(ReadOnlyBoardText(pid).c_str()));
            return true;
        });
    }
    showBoardAccess();
    loadPendingEdits();
    m_lastCaller->startAfresh();
    m_editor->showUserAfterBaseChange(0, BaseChange::Reloaded);
    m_nodeWatcher->refreshNodes();
    m_lastCaller->refreshCallers();
    m_nodeWatcher->installSwitch()->setText(QString::fromLatin1(InstallationCaption(m_installation)));
    focusOn(PageFocus::NodeList);
    reportReload(reload);
}

void TTabbedNotebookDlg::exitProgram()
{
    // Whatever waits ends now, and the operation unwinds without starting
    // another; nothing is half written, since no write is under way while a
    // handler waits.
    m_guard->beginExit();
    if (m_state.board.hasFolder()) {
        EraseFile(m_state.board.userIndex());
    }
    close();
    emit exitRequested(0);
}

MainFrame::OpenResult TTabbedNotebookDlg::openUser(std::int32_t number)
{
    completeWindow();
    return m_editor->moveToUser(number);
}

void TTabbedNotebookDlg::showUserEditorPage(int page)
{
    completeWindow();
    if (const MainPage *shown = PageAt(Notebook::UserEditor, page - 1)) {
        m_editor->setCurrentIndex(shown->tab);
    }
    m_outer->setCurrentIndex(outerIndex(Notebook::UserEditor));
}

void TTabbedNotebookDlg::focusUserEditorPage(int page)
{
    if (const MainPage *shown = PageAt(Notebook::UserEditor, page - 1)) {
        focusOn(shown->focus);
    }
}

void TTabbedNotebookDlg::setUserOnlineMark(std::int32_t userNumber, const QString &mark)
{
    // Until start-up has filled the list, the marks wait for it.
    if (!m_startFinished) {
        m_startMarks.insert(userNumber, mark);
        return;
    }
    m_editor->listPage()->model()->setOnlineMark(userNumber, mark);
}

void TTabbedNotebookDlg::refreshLastCallers()
{
    if (!m_startFinished) {
        m_startCallersDue = true;
        return;
    }
    m_lastCaller->markDue();
    m_lastCaller->refreshCallers();
}

void TTabbedNotebookDlg::refreshStatistics()
{
    if (!m_startFinished) {
        m_startStatisticsDue = true;
        return;
    }
    m_systemInfo->refreshStatistics();
}

} // namespace korvale
