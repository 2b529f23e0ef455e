// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>

class QWidget;

namespace korvale {

// What the pages may ask of the main window. The window is the frame: notebooks,
// keys, popup menu, timer; the pages own their controls and reach each other
// only through here.
class MainFrame
{
public:
    virtual ~MainFrame() = default;

    // What became of a move of the form to another user.
    enum class OpenResult {
        Shown, // the form shows the user
        ReadFailed, // the record could not be read: the form shows what it showed
        Kept, // the sysop kept the form's unsaved changes (Cancel)
    };
    // The sysop moves the form to user `number` (a record number): unsaved
    // changes of the form are asked about first; the user becomes the current
    // user when it can be read.
    virtual OpenResult openUser(std::int32_t number) = 0;
    // Makes page 1..5 of the user editor and then the outer page "Usereditor"
    // the active ones (no focus or timer change).
    virtual void showUserEditorPage(int page) = 0;
    // Puts the focus on the control that a jump to page 1..5 of the user editor
    // focuses.
    virtual void focusUserEditorPage(int page) = 0;
    // The "Onl." column of the user list for a user number (row): "N:3" or empty.
    virtual void setUserOnlineMark(std::int32_t userNumber, const QString &mark) = 0;

    // Runs one tick of the main timer now.
    virtual void runTimerTick() = 0;
    // Fills the system information page again and checks its warnings.
    virtual void refreshStatistics() = 0;
    // The calls may have changed (a user came or went): the last callers are
    // read again.
    virtual void refreshLastCallers() = 0;
    // The hidden installation switch: moves between the configured and the
    // fixed second installation.
    virtual void switchInstallation() = 0;

    // The window-wide keys (Esc, F1..F8, the paging keys); key is a Qt::Key.
    virtual void handleWindowKey(int key) = 0;
    // Sends the control's key-down events to the window-wide keys and its
    // right-button presses to the navigation menu.
    virtual void useGeneralHandlers(QWidget *control, bool keys = true, bool mouse = true) = 0;
};

} // namespace korvale
