// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"
#include "bbsfiles/UserRecord.h"

#include <string>

namespace korvale {

// Where the dialog that adds a flagged file opens: the first file area (in
// the order conference 1 to 200, area 1 to 9) of the conferences the user has
// access to that is a folder on this host; failing that, the first such area
// of any conference; failing that, the BBS directory. CONFER.CFG is read once,
// without waiting for a node that holds it (this is only where the dialog
// starts). The folder's path on this host; empty when there is none.
std::string AddFileStartFolder(const Board &board, const UserRecord &user);

} // namespace korvale
