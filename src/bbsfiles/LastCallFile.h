#pragma once

#include "bbsfiles/LastCallRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvale {

// LASTCALL.DAT in the BBS directory.
std::string LastCallPath(const std::string &bbsDir);

// The newest calls of LASTCALL.DAT as one read found them.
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
LastCallRead ReadNewestCalls(const std::string &bbsDir, std::int64_t count);

} // namespace korvale
