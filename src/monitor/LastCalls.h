// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"
#include "bbsfiles/LastCallRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvale {

// The 71-character list line of one call.
std::string LastCallerLine(const LastCallRecord &call);

// What one load of the last callers yields.
struct LastCallLoad
{
    bool opened = false; // false: LASTCALL.DAT could not be opened (no retry)
    bool complete = false; // every record the load wanted was read
    // A full load: the lines to add at the end of the list, newest first.
    // An update: at most one line, to put on top.
    std::vector<std::string> lines;
    std::vector<std::string> callerNames; // the CallerName of each line
};

// The highest record index, counted back from the newest call, that a load reads.
constexpr int FullLoadLimit = 100;
constexpr int UpdateLimit = 1;

// A full load (update false) lists up to 101 calls newest first, leaving out calls
// without a name, a line equal to the one above it and lines equal to the newest;
// an update returns the newest call's line unless it equals lastTopLine. Reads
// only the records it uses, in one block (ReadNewestCalls). lastTopLine is brought up to date.
LastCallLoad LoadLastCalls(const Board &board, bool update, std::string &lastTopLine);

} // namespace korvale
