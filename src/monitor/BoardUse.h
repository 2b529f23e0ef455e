// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"
#include "dos/OpenFiles.h"

#include <string>
#include <vector>

namespace korvale {

// The other programs that have the board open (any file below the BBS
// directory, or USERS.DAT reached by any name), and which of them hold the
// user base, for the system information page.
struct BoardUse
{
    std::vector<OpenFileHolder> programs;
    std::vector<OpenFileHolder> userBaseHolders;
    int hiddenProcesses = 0;
    bool hiddenByMount = false;
};

// One look through /proc for the board.
BoardUse ScanBoardUse(const Board &board);

struct BoardUseCaptions
{
    std::string programs; // "2", or "2 (37 processes of other users not visible)"
    std::string userBase; // "dosbox (pid 4177)", "none", "none seen"
};
BoardUseCaptions BoardUseText(const BoardUse &use);

} // namespace korvale
