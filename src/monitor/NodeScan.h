// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/NodeStatus.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvale {

class UserIndexSnapshot;

// One node as a refresh of the node watcher sees it.
struct NodeScanEntry
{
    std::string line; // the node's list line
    int action = 0; // NodeAction
    std::string detail; // NodeActionDetail
    std::string userName; // NodeUserName as stored
    std::int32_t userRecord = -1; // record of the user in the name index, or -1
};

// What one refresh reads: NODE.CFG and the index lookups of its users.
struct NodeScan
{
    bool opened = false; // false: NODE.CFG could not be opened; nothing was read
    int count = 0; // nodes read; fewer than ten when the file is short
    std::array<NodeScanEntry, NodeCount> nodes {};
    int usersOnline = 0; // nodes read whose user was found in the index
};

// The index lookups of earlier refreshes. The index snapshot is reused while the
// file does not change, and so are the answers found in it.
struct NodeUserCache
{
    std::shared_ptr<const UserIndexSnapshot> index;
    std::vector<std::pair<std::string, std::int32_t>> found; // name, record or -1
};

// Reads NODE.CFG and looks its users up in KORVALE.IDX: the index file is read
// again only when it changed, and the names the cache does not know are found
// in one pass over it for all nodes.
NodeScan ScanNodes(const Board &board, NodeUserCache &cache);

} // namespace korvale
