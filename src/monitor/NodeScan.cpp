// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/NodeScan.h"

#include "bbsfiles/UserIndex.h"
#include "monitor/NodeLines.h"

#include <algorithm>
#include <vector>

namespace korvale {

namespace {

// Turns one read of the node status into a NodeScan, with the list line and the index record of
// each node's user. ScanNodes first collects the stored names and hands them to lookUp together,
// so that names not yet cached share one pass over the index. The cache belongs to the caller and
// saves work only when the next scan gets the same one.
std::vector<std::int32_t> lookUp(
    const Board &board, const std::vector<std::string> &names, NodeUserCache &cache)
{
    const auto index = LoadUserIndex(board);
    // Pointers are compared. A record number holds only for the snapshot it was found in, so
    // another snapshot empties the cache, the -1 answers included.
    if (index != cache.index) {
        cache.index = index;
        cache.found.clear();
    }
    std::vector<std::int32_t> found(names.size(), -1);
    std::vector<std::string> unknown;
    // The place in names of each unknown entry: with names A, "-", B and only A cached, unknown is
    // {B} and unknownAt is {2}, so fresh[0] goes to found[2].
    std::vector<std::size_t> unknownAt;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!NodeHasUser(names[i])) {
            continue;
        }
        const auto known = std::find_if(cache.found.begin(), cache.found.end(),
            [&](const auto &entry) { return entry.first == names[i]; });
        if (known != cache.found.end()) {
            found[i] = known->second;
        } else {
            unknown.push_back(names[i]);
            unknownAt.push_back(i);
        }
    }
    if (!unknown.empty()) {
        const std::vector<std::int32_t> fresh = FindUsersInSnapshot(*index, unknown);
        for (std::size_t k = 0; k < unknown.size(); ++k) {
            found[unknownAt[k]] = fresh[k];
            cache.found.emplace_back(unknown[k], fresh[k]);
        }
    }
    // Names come and go with the callers; keep the cache as small as a board's nodes.
    constexpr std::size_t Kept = 64;
    // New answers are added at the back, so the oldest go first: of 70 entries the first 6 are
    // dropped.
    if (cache.found.size() > Kept) {
        cache.found.erase(cache.found.begin(), cache.found.end() - static_cast<std::ptrdiff_t>(Kept));
    }
    return found;
}

} // namespace

NodeScan ScanNodes(const Board &board, NodeUserCache &cache)
{
    NodeScan scan;
    const NodeStatusRead read = ReadNodeStatus(board);
    if (!read.opened) {
        return scan;
    }
    scan.opened = true;
    scan.count = read.count;
    std::vector<std::string> names(static_cast<std::size_t>(read.count));
    bool anyUser = false;
    for (int r = 0; r < read.count; ++r) {
        names[r] = read.records[r].get(NodeRecord::NodeUserName);
        anyUser = anyUser || NodeHasUser(names[r]);
    }
    std::vector<std::int32_t> found(names.size(), -1);
    // Without a user on any node the index is not even loaded, and each record stays -1.
    if (anyUser) {
        found = lookUp(board, names, cache);
    }
    for (int r = 0; r < read.count; ++r) {
        const NodeRecord &rec = read.records[r];
        NodeScanEntry &node = scan.nodes[r];
        node.userName = names[r];
        node.userRecord = found[r];
        node.action = rec.action();
        node.detail = rec.get(NodeRecord::NodeActionDetail);
        node.line = NodeLine(r, rec, found[r] >= 0);
        if (found[r] >= 0) {
            ++scan.usersOnline;
        }
    }
    return scan;
}

} // namespace korvale
