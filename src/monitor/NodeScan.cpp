#include "monitor/NodeScan.h"

#include "bbsfiles/UserIndex.h"
#include "monitor/NodeLines.h"

#include <vector>

namespace korvale {

NodeScan ScanNodes(const std::string &bbsDir, const std::string &programDir)
{
    NodeScan scan;
    const NodeStatusRead read = ReadNodeStatus(bbsDir);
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
    if (anyUser) {
        const auto index = LoadUserIndex(programDir);
        found = FindUsersInSnapshot(*index, names);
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
