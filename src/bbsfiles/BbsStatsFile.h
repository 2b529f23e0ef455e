#pragma once

#include "bbsfiles/BbsStatsRecord.h"

#include <string>

namespace korvale {

// BBS.DAT in the BBS directory.
std::string BbsStatsPath(const std::string &bbsDir);

// Reads the first record of BBS.DAT into stats (shared open; the whole sequence
// retried 40 times 100 ms apart while a node holds the file locked). 0, or the
// last DOS code; on failure stats keeps what it held.
int ReadBbsStats(const std::string &bbsDir, BbsStatsRecord &stats);

} // namespace korvale
