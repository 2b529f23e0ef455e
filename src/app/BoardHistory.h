// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvale {

// The boards this sysop opened before, for the start dialog: a small text file
// in the program folder, most recent first, one line per board (the time it
// was last opened in seconds since 1970, a tab, the board as it was handed to
// start-up, with '%' and control characters written as %xx).
struct RememberedBoard
{
    std::string folder;
    std::int64_t opened = 0;
    bool operator==(const RememberedBoard &other) const = default;
};

inline constexpr std::size_t MaxRememberedBoards = 10;

// The file in the program folder (which ends in '/').
std::string BoardHistoryPath(const std::string &programDir);

// The boards a file of that form holds, at most MaxRememberedBoards. A line
// that is not of the form is passed over; text of any other kind gives an
// empty list.
std::vector<RememberedBoard> ParseBoardHistory(const std::string &text);
std::string BoardHistoryText(const std::vector<RememberedBoard> &boards);

// The boards of the file in the program folder; empty when there is none or it
// cannot be read.
std::vector<RememberedBoard> ReadBoardHistory(const std::string &programDir);

// Notes that folder was opened at `now`: it goes first, and a line of the same
// board (the same text, or another name of the same folder) goes. The file is
// written whole beside the old one and renamed into place. 0, or the DOS code
// when it could not be written (the list is a convenience: start-up goes on).
int RememberBoard(const std::string &programDir, const std::string &folder, std::int64_t now);

// The board a start is about to open, noted before the board is claimed and
// written to the list (RememberBoard) only once it is opened, read-write or
// read-only: a sysop who quits at the question about another Korvale leaves
// the list as it was.
void NoteBoardToRemember(const std::string &programDir, const std::string &folder);
// Writes the board noted and forgets it. 0, or the DOS code; 0 when none is noted.
int RememberNotedBoard(std::int64_t now);
// Forgets the board noted: it was not opened.
void ForgetNotedBoard();

// How many users the board in folder holds, from the size of its USERS.DAT
// (whole records); -1 when it has none. Opens nothing, so a node's lock does
// not matter.
std::int64_t BoardUserCount(const std::string &folder);

} // namespace korvale
