// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"

#include <string>
#include <vector>

namespace korvale {

// The program's own folder: $XDG_STATE_HOME/korvale/ (default
// ~/.local/state/korvale/), created when missing. Ends in '/'.
std::string DefaultProgramDir();

// Start-up housekeeping in the board's program folder: a KORVALE.INI is
// deleted (it is never read) and a leftover installation marker is removed,
// since every run starts in the configured installation.
void CleanProgramDir(const Board &board);

} // namespace korvale

#include <functional>

namespace korvale {

struct BbsState;
struct ReloadOutcome;

// How this Korvale works on its board.
enum class BoardAccess {
    Writing, // the board is this one's to change
    ReadOnly, // another Korvale works on it: this one only reads it
    Declined, // another Korvale works on it, and the sysop chose not to open it
};
// Asked when another Korvale (process pid, 0 when unknown) works on the board:
// true opens it read-only, false not at all.
using BoardBusyHandler = std::function<bool(long pid)>;

// Claims the board of state.board for this process: its folder in the program
// folder is this one's while it runs, and state.board gets it; the BBS
// directory itself is held as well (FolderLock), so that a Korvale of another
// user or another program folder is seen too. When another Korvale holds
// either, busy decides (without a handler: read-only); its pid is 0 when that
// process is not visible here. Read-only, the file
// layer refuses every write to the board (WriteGate), and the index lives in a
// folder of this process's own inside the board's folder. A board left by a
// crash is brought to order when claimed: an unfinished crunch or sort is
// finished or undone, a pending backup settled, and Korvale's own temporary
// files whose process is gone are removed (from the board's folder, the BBS
// directory and its FLAGS folder; nothing else).
BoardAccess ClaimBoard(BbsState &state, const BoardBusyHandler &busy = {});
// "Another Korvale (process 4242)", or "(process not visible here)" for 0.
std::string OtherKorvaleText(long pid);
// The sysop's text for a board this Korvale only reads.
std::string ReadOnlyBoardText(long pid);
// The names of the temporary files a claim removed last (for tests).
const std::vector<std::string> &RemovedLeftovers();

// The board-side steps of start-up: a write beyond a file size limit made to
// fail rather than end the program (IgnoreFileSizeSignal), the program folder (created, cleaned, and
// the root of the drive letters), the BBS directory from VELMORA, the claim of
// the board (state.board is resolved here), and the reload of the BBS data. The window shows the result (the
// monitor's pages keep their own start-up state). When the sysop declines a board another Korvale works on,
// nothing is read (access tells). A board the start noted to remember
// (NoteBoardToRemember) goes into the list once it is opened, read-write or read-only.
ReloadOutcome StartProgram(BbsState &state, const std::string &programDir, const BoardBusyHandler &busy = {},
    BoardAccess *access = nullptr);

// The variable that names the board directory.
inline const std::string BoardVariable = "VELMORA";
// The board directory as start-up names it when the variable holds dir: upper
// case, without blanks, ending in '\'.
std::string BoardDirFor(const std::string &dir);
// Whether that name leads back to the directory dir itself (a name with blanks,
// or a sibling that differs only in case, would not).
bool BoardNameReaches(const std::string &dir);
// Sets the variable to dir for this process and the programs it starts. An
// entry of the same name in other letter case would be read first, so every
// such entry goes.
void SetBoardVariable(const std::string &dir);

// The two installations the hidden switch moves between.
enum class Installation { Configured, Fixed };
// The switch's caption while an installation is active: "Tarnhold" for the
// configured one, "Orvo-BBs" for the fixed one.
const char *InstallationCaption(Installation installation);
// The board-side steps of the switch away from `active`: the marker file, the
// BBS directory, the reload, and no current user. The new installation is
// returned; the window shows it (and makes the monitor's pages start afresh).
// The new board is claimed as at start; another Korvale working on it makes
// this one read it only (busy is told, and its answer does not matter).
Installation SwitchInstallation(
    BbsState &state, Installation active, ReloadOutcome *reload = nullptr, const BoardBusyHandler &busy = {});

} // namespace korvale
