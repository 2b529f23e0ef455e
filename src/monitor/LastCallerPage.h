// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <string>

class QLabel;
class QListWidget;

namespace korvale {

struct BbsState;
class MainFrame;

// The "Lastcaller   F2" page.
class LastCallerPage : public QWidget
{
    Q_OBJECT
public:
    LastCallerPage(BbsState &state, MainFrame &frame, QWidget *parent = nullptr);

    // Loads or updates the last-callers list from LASTCALL.DAT when the calls
    // are due: a full load until one read them whole, then the newest call on
    // top of the list.
    void refreshCallers();
    // The calls may have changed (a user came or went): the next refresh reads them.
    void markDue() { m_due = true; }
    // Another board: the list is emptied and read whole at the next refresh.
    void startAfresh();
    // Whether a tick of the timer refreshes the list: the calls were not read
    // whole yet, or they are due.
    bool refreshDue() const { return !m_loaded || m_due; }
    bool loaded() const { return m_loaded; }
    bool due() const { return m_due; }

    // Opens the caller of the selected line in the user editor.
    void PickUpCaller();
    // Enter opens the caller; every other key goes on to the window. True when
    // the key was used here.
    bool handleCallerListKey(int key);

    const std::string &lastTopLine() const { return m_lastTopLine; }
    QListWidget *callerList() const { return m_list; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    BbsState &m_state;
    MainFrame &m_frame;
    QLabel *m_header = nullptr;
    QListWidget *m_list = nullptr;
    std::string m_lastTopLine;
    // The calls are to be read (again); the list holds a whole load.
    bool m_due = true;
    bool m_loaded = false;
};

} // namespace korvale
