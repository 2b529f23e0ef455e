// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/OperationGuardGui.h"

#include "dos/DosPath.h"
#include "dos/LockRetry.h"
#include "dos/WaitHelpers.h"
#include "widgets/DelayGui.h"
#include "widgets/LockWaitDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace korvale {

namespace {

// A wait window appears once a run of waits has lasted this long.
constexpr qint64 ShowAfterMs = 500;
// Waits closer together than this count as one run (the window stays up
// between the attempts of a sequence of runs).
constexpr int KeepShownMs = 300;

OperationGuardGui *s_instance = nullptr;

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

bool isEscape(const QEvent *event)
{
    return event->type() == QEvent::KeyPress
        && static_cast<const QKeyEvent *>(event)->key() == Qt::Key_Escape;
}

} // namespace

OperationGuardGui::OperationGuardGui(QWidget *mainWindow, std::function<void()> exitProgram)
    : QObject(mainWindow)
    , m_main(mainWindow)
    , m_exitProgram(std::move(exitProgram))
{
    setObjectName(QStringLiteral("OperationGuard"));
    s_instance = this;
    SetProgramEnding(false);
    m_clock.start();
    m_dialog = new LockWaitDialog(mainWindow);
    connect(m_dialog, &LockWaitDialog::cancelRequested, this, &OperationGuardGui::cancelWait);
    m_hideTimer.setParent(this);
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(KeepShownMs);
    connect(&m_hideTimer, &QTimer::timeout, this, [this]() {
        if (m_lockDepth == 0) {
            hideWaitWindow();
        }
    });
    SetLockWaitHandler([this](const LockWait &wait) { return waitForLock(wait); });
    qApp->installEventFilter(this);
}

OperationGuardGui::~OperationGuardGui()
{
    qApp->removeEventFilter(this);
    SetLockWaitHandler(nullptr);
    SetProgramEnding(false);
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

OperationGuardGui *OperationGuardGui::instance()
{
    return s_instance;
}

bool OperationGuardGui::busy()
{
    return GuiWaitRunning();
}

void OperationGuardGui::setExitButton(QAbstractButton *button)
{
    m_exitButton = button;
}

int OperationGuardGui::execOperationDialog(QDialog *dialog)
{
    const QPointer<OperationGuardGui> guard = instance();
    if (!guard || !guard->m_main) {
        return dialog->exec();
    }
    // Window-modal to no window: a dialog whose window has no transient parent
    // blocks none of the program's windows, so the window system delivers the
    // click on Exit and the close of the main window (the X platform still
    // keeps such a dialog above the program's other windows). The guard holds
    // back everything else the main window gets meanwhile.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->winId();
    if (QWindow *handle = dialog->windowHandle()) {
        handle->setTransientParent(nullptr);
    }
    guard->m_operationDialogs.append(dialog);
    struct Closed
    {
        const QPointer<OperationGuardGui> &guard;
        QDialog *dialog;
        ~Closed()
        {
            if (guard) {
                guard->m_operationDialogs.removeAll(dialog);
            }
        }
    } closed { guard, dialog };
    return dialog->exec();
}

void OperationGuardGui::beginExit()
{
    SetProgramEnding(true);
    m_cancelled = true;
    InterruptGuiDelays();
    m_dialog->hide();
    // The modal dialogs open (an operation's, a box, the presets) go with the
    // program: their loops end once the operation has unwound, answered as
    // closed, and the closed main window is the last one.
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        auto *dialog = qobject_cast<QDialog *>(window);
        if (dialog && dialog != m_dialog && dialog->isVisible() && dialog->isModal()) {
            dialog->done(QDialog::Rejected);
        }
    }
}

bool OperationGuardGui::operationDialogShown() const
{
    for (const QPointer<QDialog> &dialog : m_operationDialogs) {
        if (dialog && dialog->isVisible()) {
            return true;
        }
    }
    return false;
}

bool OperationGuardGui::isOperationDialog(const QWidget *window) const
{
    for (const QPointer<QDialog> &dialog : m_operationDialogs) {
        if (dialog && dialog == window) {
            return true;
        }
    }
    return false;
}

QWidget *OperationGuardGui::keyboardWindow() const
{
    if (QWidget *modal = QApplication::activeModalWidget()) {
        return modal;
    }
    if (m_dialog->isVisible()) {
        return m_dialog;
    }
    return m_main;
}

void OperationGuardGui::giveKeyboardBack()
{
    // The window system may give the keyboard to any window of the program
    // once a modal dialog is gone, a notice beside the main window too, which
    // would leave F1..F8 and Esc without effect until the sysop clicked.
    if (ProgramEnding() || !m_main || !m_main->isVisible()) {
        return;
    }
    QWidget *target = keyboardWindow();
    if (target && target->isVisible() && QApplication::activeWindow() != target) {
        target->activateWindow();
    }
}

void OperationGuardGui::hideWaitWindow()
{
    if (!m_dialog->isVisible()) {
        return;
    }
    m_dialog->hide();
    // The keyboard goes back to the main window, to the control the operation
    // gave it meanwhile, or else to the one that had it before the wait.
    if (m_main) {
        QWidget *focus = m_main->focusWidget();
        if ((!focus || !focus->isVisible()) && m_focusBefore && m_focusBefore->isVisible()
            && m_focusBefore->window() == m_main) {
            m_focusBefore->setFocus(Qt::OtherFocusReason);
        }
        // Or to the dialog of the operation, when one is open.
        keyboardWindow()->activateWindow();
    }
    m_focusBefore.clear();
}

bool OperationGuardGui::isExitKey(const QEvent *event) const
{
    if (event->type() != QEvent::KeyPress || !m_exitButton) {
        return false;
    }
    const auto *key = static_cast<const QKeyEvent *>(event);
    const QKeySequence mnemonic = QKeySequence::mnemonic(m_exitButton->text());
    return !mnemonic.isEmpty() && QKeySequence(key->keyCombination()) == mnemonic;
}

void OperationGuardGui::requestExit()
{
    if (m_exitProgram) {
        m_exitProgram();
    } else {
        beginExit();
    }
}

void OperationGuardGui::cancelWait()
{
    if (m_lockDepth == 0) {
        hideWaitWindow();
        return;
    }
    m_cancelled = true;
    m_operationCancelled = true;
    hideWaitWindow();
    InterruptGuiDelays();
}

bool OperationGuardGui::waitForLock(const LockWait &wait)
{
    if (ProgramEnding() || m_operationCancelled) {
        // The sysop cancelled a wait of this operation: the rest of its waits
        // end at once, as if their attempts had run out.
        return false;
    }
    m_hideTimer.stop();
    const qint64 now = m_clock.elapsed();
    if (now - m_lastWaitEnd > KeepShownMs) {
        m_runStart = now;
    }
    if (now - m_runStart >= ShowAfterMs) {
        if (!m_dialog->isVisible() && m_main) {
            // Where the keyboard goes back to once the window is gone.
            m_focusBefore = m_main->focusWidget();
        }
        // The file as it lies on this machine, not as the BBS spells it.
        m_dialog->showWait(
            QString::fromLocal8Bit(DosPath::resolve(wait.path).c_str()), wait.attempt, wait.attempts);
    }
    ++m_lockDepth;
    m_cancelled = false;
    {
        const WaitScope scope;
        Delay(static_cast<std::int16_t>(wait.ms));
    }
    --m_lockDepth;
    m_lastWaitEnd = m_clock.elapsed();
    const bool cancelled = m_cancelled || ProgramEnding();
    if (cancelled || m_lockDepth == 0) {
        // The window goes once no further wait follows soon; a cancelled wait
        // takes it at once.
        if (cancelled) {
            hideWaitWindow();
        }
        m_hideTimer.start();
    }
    return !cancelled;
}

bool OperationGuardGui::isGuardedTimer(QObject *object) const
{
    auto *timer = qobject_cast<QTimer *>(object);
    if (!timer || timer == &m_hideTimer) {
        return false;
    }
    QWidget *owner = nullptr;
    for (QObject *o = timer->parent(); o; o = o->parent()) {
        if (!owner && o->isWidgetType()) {
            owner = static_cast<QWidget *>(o);
        }
        if (o == m_main) {
            // The timers of a dialog that keeps working during a pass of Delay
            // (a progress dialog on top) keep working with it.
            QWidget *window = owner ? owner->window() : nullptr;
            return !(window && window != m_main && m_lockDepth == 0
                && window == QApplication::activeModalWidget());
        }
    }
    return false;
}

bool OperationGuardGui::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Timer) {
        if (!isGuardedTimer(watched)) {
            return false;
        }
        // A tick that falls due while an operation waits is skipped; one that
        // runs outside any operation starts one of its own (inside a modal box
        // the operation that opened it is still running).
        if (busy() || ProgramEnding()) {
            return true;
        }
        if (!QApplication::activeModalWidget()) {
            m_operationCancelled = false;
        }
        return false;
    }
    if (type == QEvent::Quit && watched == qApp) {
        beginExit();
        return false;
    }
    if (type == QEvent::Hide && watched->isWidgetType()) {
        const auto *window = static_cast<QWidget *>(watched);
        if (window->isWindow() && window != m_main && window->isModal()) {
            // Once the dialog is gone for good (its loop has ended).
            QTimer::singleShot(0, this, &OperationGuardGui::giveKeyboardBack);
        }
        return false;
    }
    if (!isInput(type) || !watched->isWidgetType()) {
        return false;
    }
    return filterInput(static_cast<QWidget *>(watched), event);
}

bool OperationGuardGui::filterInput(QWidget *widget, QEvent *event)
{
    const QEvent::Type type = event->type();
    QWidget *window = widget->window();
    if (ProgramEnding()) {
        // Nothing new starts while the program ends.
        return type != QEvent::Close;
    }
    if (isExitKey(event) && window != m_main
        && (window == m_dialog || isOperationDialog(window) || window == QApplication::activeModalWidget())) {
        // Alt+X also while the wait window or a dialog holds the keyboard (the
        // main window's own shortcut only works while the main window has it).
        requestExit();
        return true;
    }
    if (!busy()) {
        if (window == m_main && operationDialogShown()) {
            // An operation's dialog is open: the main window takes nothing
            // but Exit, as during a wait.
            return filterMainWindow(widget, event);
        }
        if (window == m_main && type != QEvent::MouseMove) {
            // The sysop's input starts a new operation.
            m_operationCancelled = false;
        }
        return false;
    }
    if (isExitKey(event) && window == m_main) {
        requestExit();
        return true;
    }
    const bool waitShown = m_dialog->isVisible();
    if (window == m_dialog || (waitShown && window == m_main && isEscape(event))) {
        // The wait window holds the keyboard: its Esc is its Cancel.
        if (isEscape(event)) {
            cancelWait();
            return true;
        }
        return window != m_dialog;
    }
    if (m_lockDepth == 0 && window != m_main && window == QApplication::activeModalWidget()) {
        return false;
    }
    if (window == m_main) {
        return filterMainWindow(widget, event);
    }
    return true;
}

bool OperationGuardGui::filterMainWindow(QWidget *widget, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Close) {
        beginExit();
        return false;
    }
    if (isEscape(event)) {
        requestExit();
        return true;
    }
    if (widget == m_exitButton && type == QEvent::Shortcut) {
        requestExit(); // its mnemonic, Alt+X
        return true;
    }
    if (widget == m_exitButton && type == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint())) {
            requestExit();
        }
        return true;
    }
    if (type == QEvent::MouseButtonPress && widget != m_exitButton && operationDialogShown()) {
        // A click beside Exit brings the operation's dialog back to the front.
        if (QWidget *dialog = keyboardWindow(); dialog && dialog != m_main) {
            dialog->raise();
            dialog->activateWindow();
        }
    }
    return true;
}

} // namespace korvale
