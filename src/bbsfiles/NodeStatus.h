// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"
#include "bbsfiles/NodeRecord.h"

#include <array>
#include <cstdint>
#include <string>

namespace korvale {

// Records 0..9 of NODE.CFG as one refresh reads them.
struct NodeStatusRead
{
    bool opened = false; // false: missing, or locked through every retry
    int count = 0; // whole records read, 0..NodeCount; fewer when the file is short
    std::array<NodeRecord, NodeCount> records {};
};

// Opens NODE.CFG (in the BBS directory) shared (retrying 40 times while a node holds it locked) and reads
// the first ten records. An I/O error in the middle of the file throws IoError.
NodeStatusRead ReadNodeStatus(const Board &board);

// The record that clears node n: an empty user and location (or "-" for both
// when dash is set), no connection, waiting for a call, node number n.
NodeRecord ClearedNodeRecord(int node, bool dash);
// Writes ClearedNodeRecord at record n of the existing NODE.CFG (read/write
// open, the whole open-seek-write retried 40 times while locked). 0 or the code.
int WriteClearedNode(const Board &board, int node, bool dash);

} // namespace korvale
