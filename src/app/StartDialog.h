// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace korvale {

// The door of a start without a board: the boards opened before (most recent
// first, with their user counts and when they were last opened), "Open
// board…" for any other folder, and Exit. A folder is taken only when it can
// be the board (CheckBoardFolder); otherwise a box says why and the dialog
// stays.
class StartDialog : public QDialog
{
    Q_OBJECT
public:
    // reason says why the dialog is shown; empty when no board was given.
    StartDialog(std::string programDir, const QString &reason, QWidget *parent = nullptr);

    // The board chosen, as it is handed to start-up; empty until one is.
    const std::string &board() const { return m_board; }

private:
    void fill();
    void openRemembered();
    void openFolder();
    // Takes folder as the board and closes the dialog, or says why not.
    bool take(const std::string &folder);

    std::string m_programDir;
    std::string m_board;
    QLabel *m_reason = nullptr;
    QTreeWidget *m_boards = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_openFolder = nullptr;
};

// How a start comes to its board. A board the environment names (VELMORA,
// which --board sets) that can be opened is opened as it stands. Otherwise a
// notice says once why that board is not opened, when the name start-up gives
// it leads elsewhere, and the dialog asks; its choice becomes VELMORA, exactly
// as if the sysop had set it. The board goes first in the list of boards
// opened before once start-up has opened it (StartProgram), not when the
// sysop declines it there. nullopt when the sysop chose Exit.
std::optional<std::string> ChooseStartBoard(const std::string &programDir);

} // namespace korvale
