// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Startup.h"
#include "bbsfiles/BbsHome.h"
#include "bbsfiles/BbsState.h"
#include "bbsfiles/PendingEdits.h"
#include "widgets/MainFrame.h"
#include "widgets/MainPagesGui.h"

#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;
class QTabWidget;

namespace korvale {

class BoardCheckPage;
class LastCallerPage;
class NodeWatcherPage;
class OperationGuardGui;
class PopupMenuWidget;
class SystemInfoPage;
class UserEditorWidget;

// The main window: a frame of two notebooks, the Exit button, the navigation
// popup menu, the window-wide keys and the main timer. The pages own their
// controls and reach the frame through MainFrame.
class TTabbedNotebookDlg : public QWidget, public MainFrame
{
    Q_OBJECT
public:
    explicit TTabbedNotebookDlg(QWidget *parent = nullptr);

    BbsState &state() { return m_state; }
    UserEditorWidget *userEditor() const { return m_editor; }
    NodeWatcherPage *nodeWatcherPage() const { return m_nodeWatcher; }
    LastCallerPage *lastCallerPage() const { return m_lastCaller; }
    SystemInfoPage *systemInfoPage() const { return m_systemInfo; }
    BoardCheckPage *boardCheckPage() const { return m_boardCheck; }
    QTimer &timer() { return m_timer; }
    bool started() const { return m_started; }
    // One operation at a time: the guard of this window's handlers and waits.
    OperationGuardGui *operationGuard() const { return m_guard; }

    // The start-up sequence; runs once per window, however often it is activated.
    void Start();

    // Selects the page of function key `key` (1 for F1, MainPages) as the key
    // and its menu item do: the page, the timer's interval, the control that
    // gets the focus. Any other number does nothing.
    void jumpToPage(int key);
    // The tab click of the outer notebook and of the Tools notebook.
    void tabClicked();
    // Puts page 5 back into its normal view (the flagged files).
    void RestorePage5();
    // Exit: the name index is deleted, the window closes, the program ends with 0.
    void exitProgram();
    // Opens the navigation menu at a point on the screen.
    void openPopupMenu(const QPoint &globalPosition);

    // MainFrame.
    OpenResult openUser(std::int32_t number) override;
    void showUserEditorPage(int page) override;
    void focusUserEditorPage(int page) override;
    void setUserOnlineMark(std::int32_t userNumber, const QString &mark) override;
    void runTimerTick() override;
    void refreshStatistics() override;
    void refreshLastCallers() override;
    void switchInstallation() override;
    void handleWindowKey(int key) override;
    void useGeneralHandlers(QWidget *control, bool keys = true, bool mouse = true) override;

signals:
    // The program is to end with this code (after Exit or Esc).
    void exitRequested(int code);
    // A pending edit landed and held: the user (as shown), the node they
    // logged off from (-1: not known, or applied by "Apply now") and the
    // fields by their captions. The one place that tells a history.
    void pendingEditApplied(const QString &user, int node, const QStringList &fields);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Runs the window-wide keys for a key-down on control; true when the key
    // was used and must not reach the control.
    bool handleKey(QWidget *control, const QKeyEvent *event, int key);
    // Jumps to the page of a function key (a Qt::Key); false for any other key.
    bool jumpByKey(int key);
    // The page the notebooks show now.
    const MainPage *shownPage() const;
    void selectPage(const MainPage &page);
    void setTimerInterval(int ms);
    QWidget *focusTarget(PageFocus focus) const;
    void focusOn(PageFocus focus);
    void useGeneralHandlersOnPage(QWidget *page);
    void buildPopupMenu();
    // Tells the sysop what the reload of the BBS data could not do.
    void reportReload(const ReloadOutcome &reload);
    // Another Korvale works on the board: true to open it read-only, false not at all.
    bool askOpenBusyBoard(long pid);
    // The caption, which tells a board this Korvale only reads.
    void showBoardAccess();
    // The pending edits: read for a board just resolved, applied at a tick,
    // applied or discarded by the sysop, and what became of them told.
    void loadPendingEdits();
    void runPendingEdits();
    void applyPendingEditNow(const QString &id);
    void discardPendingEdit(const QString &id);
    void reportPendingEdits(const std::vector<PendingEdits::Report> &reports);
    // The list on the system information page and the line on page 2.
    void showPendingEdits();

    BbsState m_state;
    bool m_started = false;
    // Start-up (or the installation switch) has claimed the board and set
    // m_state.board: until then no tick runs.
    bool m_boardResolved = false;
    bool m_startQueued = false;
    QTabWidget *m_outer = nullptr;
    QLabel *m_startNote = nullptr;
    QTabWidget *m_tools = nullptr;
    NodeWatcherPage *m_nodeWatcher = nullptr;
    LastCallerPage *m_lastCaller = nullptr;
    SystemInfoPage *m_systemInfo = nullptr;
    BoardCheckPage *m_boardCheck = nullptr;
    UserEditorWidget *m_editor = nullptr;
    QPushButton *m_cancel = nullptr;
    PopupMenuWidget *m_popup = nullptr;
    OperationGuardGui *m_guard = nullptr;
    QTimer m_timer;
    QSet<QObject *> m_keyControls;
    QSet<QObject *> m_mouseControls;
    // The installation whose board the window shows.
    Installation m_installation = Installation::Configured;
};

} // namespace korvale
