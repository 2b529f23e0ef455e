// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/DelayGui.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QAbstractButton;
class QDialog;
class QWidget;

namespace korvale {

class LockWaitDialog;
struct LockWait;

// One operation at a time. Every click, key and tick handler runs to its end
// before the next one starts, also when it waits: while an operation waits (for
// a file a node holds locked, or in a pass of Delay that keeps the window
// painting), the input to the program's windows and the ticks of the main
// window's timers are held back, that is dropped; painting goes on. Let through
// are only:
// - the wait window of a long wait for a lock (its Cancel and Esc end the wait
//   and the further waits of the same operation);
// - during a pass of Delay outside a lock wait, the modal dialog on top (a
//   progress dialog or a dialog the running operation opened keeps working);
// - Exit, Esc and closing the main window, which end the program at once;
//   Alt+X also in a modal dialog, the wait window and an operation's dialog.
// The guard watches every event of the application, so every control, page and
// dialog added later gets the rule without doing anything. When a modal dialog
// closes, the keyboard goes back to the window below it (the dialog under it,
// the wait window or the main window), never to a notice.
class OperationGuardGui : public QObject
{
    Q_OBJECT
public:
    // Guards mainWindow; exitProgram is its exit sequence (as Exit and Esc).
    OperationGuardGui(QWidget *mainWindow, std::function<void()> exitProgram);
    ~OperationGuardGui() override;

    // The guard of the running main window, or null.
    static OperationGuardGui *instance();
    // True while an operation waits.
    static bool busy();

    // A click on this button ends the program also while an operation waits.
    void setExitButton(QAbstractButton *button);
    // Runs the dialog of an operation (the sort) as QDialog::exec does, but
    // modal to no window of the window system, so that a click on Exit, the
    // main window's close button and Alt+X still reach the program; every
    // other input to the main window is dropped while the dialog is open, as
    // during a wait, and a click there brings the dialog to the front. Without
    // a guard, a plain exec().
    static int execOperationDialog(QDialog *dialog);
    // The program is ending: every wait ends now, every modal dialog closes
    // (answered as closed) and nothing new starts.
    void beginExit();
    LockWaitDialog *waitDialog() const { return m_dialog; }

    // Marks a wait while it lasts: the guard holds back input and ticks.
    using WaitScope = GuiWaitScope;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool waitForLock(const LockWait &wait);
    bool filterInput(QWidget *widget, QEvent *event);
    // Input to the main window while an operation waits or has its dialog
    // open: only Exit, Esc, Alt+X and the close of the window get through.
    bool filterMainWindow(QWidget *widget, QEvent *event);
    bool isGuardedTimer(QObject *object) const;
    // The key of the Exit button's mnemonic (Alt+X).
    bool isExitKey(const QEvent *event) const;
    // Esc or Cancel in the wait window: ends the wait and the further waits
    // of the same operation, as if their attempts had run out.
    void cancelWait();
    void hideWaitWindow();
    void requestExit();
    // An operation's dialog (execOperationDialog) is open.
    bool operationDialogShown() const;
    bool isOperationDialog(const QWidget *window) const;
    // The window that holds the keyboard when no other takes it: the modal
    // dialog on top, the wait window, or the main window.
    QWidget *keyboardWindow() const;
    void giveKeyboardBack();

    QPointer<QWidget> m_main;
    std::function<void()> m_exitProgram;
    QPointer<QAbstractButton> m_exitButton;
    QPointer<QWidget> m_focusBefore;
    // The dialogs of operations open now, the innermost last.
    QList<QPointer<QDialog>> m_operationDialogs;
    LockWaitDialog *m_dialog = nullptr;
    QTimer m_hideTimer;
    QElapsedTimer m_clock;
    qint64 m_runStart = 0;
    qint64 m_lastWaitEnd = -1000000;
    int m_lockDepth = 0;
    bool m_cancelled = false;
    // A wait of the running operation was cancelled; cleared when the sysop's
    // next input or the next tick starts another operation.
    bool m_operationCancelled = false;
};

} // namespace korvale
