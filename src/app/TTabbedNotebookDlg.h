// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Startup.h"
#include "bbsfiles/BbsHome.h"
#include "bbsfiles/BbsState.h"
#include "bbsfiles/PendingEdits.h"
#include "widgets/MainFrame.h"
#include "widgets/MainPagesGui.h"

#include <QHash>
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
    // The pages not shown first are built once they are needed, or after the
    // first paint of the started window; asking for one builds it at once.
    UserEditorWidget *userEditor();
    NodeWatcherPage *nodeWatcherPage() const { return m_nodeWatcher; }
    LastCallerPage *lastCallerPage();
    SystemInfoPage *systemInfoPage();
    BoardCheckPage *boardCheckPage();
    QTimer &timer() { return m_timer; }
    // Start-up has run and the window is complete: every page built and
    // showing the board. What a caller waits for before it looks at a page.
    bool started() const { return m_startFinished; }
    // Start-up has shown its first page (the node watcher, filled); the other
    // pages may still be under construction.
    bool firstPageShown() const { return m_firstPageShown; }
    // Builds the pages not shown first now, and ends start-up's work on them
    // when it has shown the first page. Does nothing once the window is complete.
    void completeWindow();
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
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Runs the window-wide keys for a key-down on control; true when the key
    // was used and must not reach the control.
    bool handleKey(QWidget *control, const QKeyEvent *event, int key);
    // Jumps to the page of a function key (a Qt::Key); false for any other key.
    bool jumpByKey(int key);
    // The pages not shown first, in their tabs where placeholders stood.
    void buildDeferredPages();
    // Start-up's work on those pages: the form, the pending edits, the last
    // callers, what the first node pass had for them, the reload's messages.
    void finishStart();
    // The completion after the first paint (or a placeholder brought up),
    // once no operation waits.
    void completeWhenIdle();
    // The page the notebooks show now.
    const MainPage *shownPage();
    void selectPage(const MainPage &page);
    void setTimerInterval(int ms);
    QWidget *focusTarget(PageFocus focus);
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
    bool m_firstPageShown = false;
    bool m_startFinished = false;
    // The pages not shown first exist.
    bool m_complete = false;
    bool m_completing = false;
    bool m_completeQueued = false;
    // What start-up hands on to finishStart: the reload's outcome, the online
    // marks of the first node pass (by row; empty clears), and whether that
    // pass asked for the statistics and the last callers.
    ReloadOutcome m_startReload;
    QHash<std::int32_t, QString> m_startMarks;
    bool m_startStatisticsDue = false;
    bool m_startCallersDue = false;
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
