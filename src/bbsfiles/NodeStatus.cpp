// SPDX-License-Identifier: GPL-3.0-or-later
#include "bbsfiles/NodeStatus.h"

#include "dos/DosError.h"
#include "dos/LockRetry.h"

#include <cstring>

namespace korvale {

// Reads the status of the board's nodes in one block and writes back a blank record for a single
// node. ReadNodeStatus copies only whole records, so the entries past count keep their defaults.
// WriteClearedNode builds the record once and lets RetryWhileLocked repeat the open and the write
// together.
NodeStatusRead ReadNodeStatus(const Board &board)
{
    NodeStatusRead result;
    DosFile file;
    if (OpenWithRetries(file, board.nodeStatus(), ShareMode::ReadShared) != DosOk) {
        return result;
    }
    result.opened = true;
    // The ten records in one read; a short file yields the records it holds.
    std::array<std::uint8_t, NodeCount * NodeRecord::Size> block {};
    const std::size_t got = file.readAt(0, block.data(), block.size());
    file.close();
    // The division drops a partial record: 1000 bytes give 2 records, as 3 would need 1038.
    result.count = static_cast<int>(got / NodeRecord::Size);
    for (int r = 0; r < result.count; ++r) {
        std::memcpy(result.records[r].data(), block.data() + r * NodeRecord::Size, NodeRecord::Size);
    }
    return result;
}

NodeRecord ClearedNodeRecord(int node, bool dash)
{
    NodeRecord rec;
    const std::string name = dash ? "-" : "";
    rec.set(NodeRecord::NodeUserName, name);
    rec.set(NodeRecord::NodeLocation, name);
    rec.set(NodeRecord::NodeBps, NodeRecord::NoConnectionBps);
    rec.set(NodeRecord::NodeByte64, 0);
    rec.set(NodeRecord::NodeByte320, 0);
    // Stored as the byte 255, which action() reads back as -1.
    rec.setAction(NodeRecord::ActionWaiting);
    rec.set(NodeRecord::NodeNumber, static_cast<std::uint8_t>(node));
    rec.set(NodeRecord::NodeActionDetail, "");
    return rec;
}

int WriteClearedNode(const Board &board, int node, bool dash)
{
    const NodeRecord rec = ClearedNodeRecord(node, dash);
    const std::string path = board.nodeStatus();
    return RetryWhileLocked(path, SharedFileAttempts, [&]() -> int {
        DosFile file;
        int code = file.open(path, ShareMode::ReadWrite);
        if (code == DosOk) {
            // Node 3 is written at byte 3 * 346 = 1038. A failed write returns its code to the
            // retry just as a failed open does.
            code = file.tryWriteAt(
                static_cast<std::int64_t>(node) * static_cast<std::int64_t>(NodeRecord::Size), rec.data(),
                NodeRecord::Size);
        }
        return code;
    });
}

} // namespace korvale
