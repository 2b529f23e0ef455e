// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"
#include "bbsfiles/NodeRecord.h"
#include "bbsfiles/UserRecord.h"
#include "usereditor/UserBaseReplace.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvale {

// Whether the node watcher's last pass saw a user on any node (an entry that is
// neither empty nor "-").
bool AnyUserOnline(const std::array<std::string, NodeCount> &nodeUsers);

// A date as the crunch stores it: "00-00-00" for a text that is not 8
// characters long or holds "_", else the text with "-" as its 3rd and 6th
// characters.
std::string NormalizeDate(const std::string &date);
// A deleted user that is not protected by "No Kill".
bool CrunchDropsRecord(const UserRecord &user);

struct CrunchResult : RewriteResult
{
    std::int32_t deletedCount = 0;
    std::int32_t keptCount = 0;
    // The new 0-based number of every old record, -1 for one removed (after
    // Done), as the sort gives it.
    std::vector<std::int32_t> newNumberOf;
};

// Progress: the number of records read so far.
using CrunchProgress = std::function<void(std::int32_t readCount)>;

// Compacts the user base: every record the drop rule holds for is removed,
// the others keep their order with their five dates normalised, and every
// flagged-files database follows its user to its new number (that of a dropped
// user is deleted). USERS.DAT is held exclusively from the first read to the
// replace; the previous base stays as USERS.BAK, and the older USERS.BAK stays
// until then. An I/O error while copying throws IoError and leaves USERS.DAT
// and the databases unchanged. The board's folder holds the journal. mayReplace is
// asked once the new base is complete, before anything changes.
CrunchResult CrunchUserBase(
    const Board &board, const CrunchProgress &progress = {}, const MayReplaceUserBase &mayReplace = {});

} // namespace korvale
