// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvale {

// What a folder offered as the board is. Start-up names the board as the BBS
// does (upper case, without blanks, ending in '\'), so a folder is the board
// only when that name leads back to it.
enum class BoardFolderState {
    Usable,
    NotAFolder, // nothing there, or no folder
    NoUserBase, // a folder without USERS.DAT
    NameLeadsElsewhere, // the board's name leads to another folder
    NameLeadsNowhere, // the board's name leads to no folder
};

struct BoardFolderCheck
{
    BoardFolderState state = BoardFolderState::NotAFolder;
    // The board as start-up names it ("/SRV/MYBOARD\").
    std::string named;
    // Where that name leads on this host; empty when nowhere.
    std::string reached;
    // Why the folder cannot be opened; empty when it can.
    std::string text;
    bool usable() const { return state == BoardFolderState::Usable; }
};

// Checks a folder as the sysop gave it (a host path, or a DOS path with a
// drive letter): that it is a folder, that it holds USERS.DAT (whatever its
// letter case, and also while a node holds it locked), and that the board's
// name leads back to it. Reads nothing and opens nothing.
BoardFolderCheck CheckBoardFolder(const std::string &folder);

// What the start does with the board the environment names.
struct StartBoardChoice
{
    // The variable names a board to open as it stands: no dialog.
    bool open = false;
    // The variable's value as written, when it has one.
    std::string given;
    // Why the dialog is shown instead (empty: no board was given).
    std::string reason;
    // Said once in a box before the dialog: the variable names a folder that
    // the board's name does not lead back to.
    std::string notice;
};
StartBoardChoice StartBoardFor(const std::vector<std::string> &environment);
// The board as the list of boards opened before keeps it: a folder given
// relative to the working directory is written from the root, so that a start
// from elsewhere (the desktop menu starts in the home folder) finds the same
// folder. Empty when that whole path could not be the board (a blank in the
// working directory's path): such a board is not remembered.
std::string RememberedBoardFolder(const std::string &board);
// The same for this process's environment.
StartBoardChoice StartBoardFromProcess();
// Why a run that must end by itself (a screenshot) cannot start on the board
// of choice: nobody would answer the start dialog. Empty when the board opens
// as it stands.
std::string UnattendedStartProblem(const StartBoardChoice &choice);

} // namespace korvale
