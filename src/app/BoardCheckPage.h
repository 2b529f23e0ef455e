// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/BoardCheck.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

namespace korvale {

struct BbsState;
class MainFrame;

// The "Board check" page of the Tools notebook: runs the board check on the
// board the window shows, lists the findings one a line, and repairs the
// finding chosen when it has a safe repair, after the sysop confirmed it.
class BoardCheckPage : public QWidget
{
    Q_OBJECT
public:
    BoardCheckPage(BbsState &state, MainFrame &frame, QWidget *parent = nullptr);

    // Checks the board and shows what the check found.
    void runCheck();
    // Repairs the chosen finding once the sysop agrees, then checks again.
    void repairChosen();

    QPushButton *checkButton() const { return m_check; }
    const BoardCheckReport &report() const { return m_report; }

private:
    void showReport();
    void updateRepairButton();

    BbsState &m_state;
    MainFrame &m_frame;
    BoardCheckReport m_report;
    QLabel *m_summary = nullptr;
    QListWidget *m_findings = nullptr;
    QPushButton *m_check = nullptr;
    QPushButton *m_repair = nullptr;
};

} // namespace korvale
