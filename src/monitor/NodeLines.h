// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/NodeRecord.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvale {

class UserIndexSnapshot;

// Whether a node user name stands for a user: neither empty nor "-".
bool NodeHasUser(const std::string &name);

// The action column's text for an action code, before it is fitted: the fixed
// text, with the detail behind it for the codes that name an object; empty for
// codes the table does not know.
std::string NodeActionText(int code, const std::string &detail);

// The list line of node r (77 characters with a user, 80 without one). The
// conference is shown only when the node's user was found in the name index.
std::string NodeLine(int node, const NodeRecord &rec, bool userFound);

// Record numbers of several names in one pass over the index: for each name the
// first entry equal to it ignoring the case of 'a'..'z', or -1. Names without a
// user (empty, "-") get -1 without a lookup. The same answers as one
// UserIndexSnapshot::find per name.
std::vector<std::int32_t> FindUsersInSnapshot(
    const UserIndexSnapshot &index, const std::vector<std::string> &names);

} // namespace korvale
