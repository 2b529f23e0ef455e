// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"
#include "bbsfiles/LastCallRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvale {

// The newest calls of LASTCALL.DAT (in the BBS directory) as one read found them.
struct LastCallRead
{
    bool opened = false; // false: LASTCALL.DAT could not be opened (no retry)
    // Every call asked for was read; false when the file was shortened while
    // it was read, and then no call is given.
    bool complete = false;
    std::vector<LastCallRecord> calls; // newest first
};

// Reads the newest `count` calls (all of them when the file holds fewer) in
// one block, shared with the nodes; a node's lock is not waited for.
LastCallRead ReadNewestCalls(const Board &board, std::int64_t count);

} // namespace korvale
