/*
 * Reads the node records of NODE.CFG and overwrites single ones with a cleared record. Reading
 * takes the whole block in one call and splits it in memory; clearing builds the full record first
 * and writes it at the node's own offset. Nodes count from 0, so node 3 starts three records into
 * the file.
 */
#include "monitor/NodeStatus.h"

#include "monitor/SharedOpen.h"
#include "shell/DosError.h"
#include "shell/Helpers.h"

#include <cstring>

namespace korvale {

std::string NodeStatusPath(const std::string &bbsDir)
{
    return bbsDir + "NODE.CFG";
}

NodeStatusRead ReadNodeStatus(const std::string &bbsDir)
{
    NodeStatusRead result;
    DosFile file;
    if (OpenWithRetries(file, NodeStatusPath(bbsDir), ShareMode::ReadShared) != DosOk) {
        return result;
    }
    result.opened = true;
    // The ten records in one read; a short file yields the records it holds.
    std::array<std::uint8_t, MonitoredNodes * NodeRecord::Size> block {};
    const std::size_t got = file.readAt(0, block.data(), block.size());
    file.close();
    // Whole division drops a torn last record: two and a half records read give a count of 2.
    result.count = static_cast<int>(got / NodeRecord::Size);
    for (int r = 0; r < result.count; ++r) {
        std::memcpy(result.records[r].data(), block.data() + r * NodeRecord::Size, NodeRecord::Size);
    }
    return result;
}

NodeRecord ClearedNodeRecord(int node, bool dash)
{
    // The whole record goes to the file, so fields not set here replace the node's old values with
    // those of a new NodeRecord.
    NodeRecord rec;
    const std::string name = dash ? "-" : "";
    rec.set(NodeRecord::NodeUserName, name);
    rec.set(NodeRecord::NodeLocation, name);
    rec.set(NodeRecord::NodeBps, NodeRecord::NoConnectionBps);
    rec.set(NodeRecord::NodeByte64, 0);
    rec.set(NodeRecord::NodeByte320, 0);
    rec.setAction(NodeRecord::ActionWaiting);
    rec.set(NodeRecord::NodeNumber, static_cast<std::uint8_t>(node));
    rec.set(NodeRecord::NodeActionDetail, "");
    return rec;
}

int WriteClearedNode(const std::string &bbsDir, int node, bool dash)
{
    const NodeRecord rec = ClearedNodeRecord(node, dash);
    int code = DosOk;
    // The write can be refused by a lock as well as the open, so both are repeated together: 41
    // attempts, with 100 ms before the second and later ones.
    for (int attempt = 0; attempt <= NodeFileRetries; ++attempt) {
        if (attempt > 0) {
            Delay(100);
        }
        DosFile file;
        code = file.open(NodeStatusPath(bbsDir), ShareMode::ReadWrite);
        if (code == DosOk) {
            code = file.tryWriteAt(
                static_cast<std::int64_t>(node) * static_cast<std::int64_t>(NodeRecord::Size), rec.data(),
                NodeRecord::Size);
        }
        if (code != DosAccessDenied) {
            return code;
        }
    }
    return code;
}

} // namespace korvale
