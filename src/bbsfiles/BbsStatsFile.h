// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/BbsStatsRecord.h"
#include "bbsfiles/Board.h"

namespace korvale {

// Reads the first record of BBS.DAT (in the BBS directory) into stats (shared open; the whole sequence
// retried 40 times 100 ms apart while a node holds the file locked). 0, or the
// last DOS code; on failure stats keeps what it held.
int ReadBbsStats(const Board &board, BbsStatsRecord &stats);

} // namespace korvale
