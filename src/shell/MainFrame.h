#pragma once

#include <QString>

#include <cstdint>

class QWidget;

namespace korvale {

// What the pages may ask of the main window. The window (TTabbedNotebookDlg) is
// the frame: notebooks, keys, popup menu, timer; the pages own their controls and
// reach each other only through here.
struct BbsState;

class MainFrame
{
public:
    virtual ~MainFrame() = default;

    // The steps of one timer tick, in their order: rebuild a missing name index,
    // arm the statistics warnings once, refresh the nodes, load the last callers
    // until they are loaded.
    void runTimerSteps(BbsState &state);

    // Page jumps (F1..F8 and the popup menu).
    virtual void goNodewatcher() = 0;
    virtual void goLastCaller() = 0;
    virtual void goSystemInfo() = 0;
    virtual void goPage1() = 0;
    virtual void goPage2() = 0;
    virtual void goPage3() = 0;
    virtual void goPage4() = 0;
    virtual void goPage5() = 0;
    virtual void RestorePage5() = 0;
    virtual void Timer1Timer() = 0;

    // Sends the control's key-down events to keycheck and its right-button
    // presses to mousemenu.
    virtual void useGeneralHandlers(QWidget *control, bool keys = true, bool mouse = true) = 0;
    // The window-wide keys (Esc, F1..F8, the paging keys); key is a Qt::Key.
    virtual void keycheck(int key) = 0;

    // The hidden installation switch on the Nodewatcher page.
    virtual void InstallSwitchClick() = 0;

    // User editor: show the user at CurrentUserNumber in the form.
    virtual void OpenUser() = 0;
    // Makes page 1..5 of the user editor and then the outer page "Usereditor"
    // the active ones (no focus or timer change).
    virtual void showUserEditorPage(int page) = 0;
    // Refills the user list from the name index (and loads page 5 when shown).
    virtual void DisplayUsersList() = 0;
    // Rereads the current user, patches its index entry and rewrites its row.
    virtual int UpdateIndex() = 0;
    // The "Onl." column of the user list for a user number (row): "N:3" or empty.
    virtual void setUserOnlineMark(std::int32_t userNumber, const QString &mark) = 0;

    // Monitor.
    virtual void NodeWatcher() = 0;
    virtual void LastCaller() = 0;
    virtual void SetStati() = 0;
};

} // namespace korvale
