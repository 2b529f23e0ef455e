// SPDX-License-Identifier: GPL-3.0-or-later
// NODE.CFG: the node records, the node watcher's lines and its look-up of the
// nodes' users in the name index.
// Seeds: NODE.CFG

#include "FuzzBoard.h"

#include "bbsfiles/NodeStatus.h"
#include "bbsfiles/UserIndexRecord.h"
#include "monitor/NodeLines.h"
#include "monitor/NodeScan.h"

#include <algorithm>
#include <vector>

using namespace korvale;

namespace {

// A program folder whose index knows a few callers a node record may name.
const fuzz::FuzzBoard &programFolder()
{
    static const fuzz::FuzzBoard folder;
    // The initializer of a static runs once per process, so the index is written on the first call
    // only. folder must be declared before it, since the lambda writes into it.
    static const bool written = [] {
        std::vector<std::uint8_t> bytes;
        for (const char *name : { "SYSOP", "John Doe", "Mara Quill", "A" }) {
            UserIndexRecord entry;
            entry.set(UserIndexRecord::IndexName, name);
            entry.set(UserIndexRecord::IndexLastDate, "03-15-96");
            // Entries are appended as raw records without separators, so the index file is exactly
            // four times UserIndexRecord::Size long.
            bytes.insert(bytes.end(), entry.data(), entry.data() + UserIndexRecord::Size);
        }
        folder.put("KORVALE.IDX", bytes.data(), bytes.size());
        return true;
    }();
    (void)written;
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const fuzz::FuzzBoard board;
    const fuzz::FuzzBoard &program = programFolder();
    return fuzz::ReadInput(board, "NODE.CFG", data, size, [&] {
        const NodeStatusRead read = ReadNodeStatus(board.files());
        fuzz::Expect(read.opened
                && read.count == static_cast<int>(std::min<std::size_t>(size / NodeRecord::Size, NodeCount)),
            "every whole record of the first ten is read");
        for (int r = 0; r < read.count; ++r) {
            const NodeRecord &record = read.records[static_cast<std::size_t>(r)];
            NodeActionText(record.action(), record.get(NodeRecord::NodeActionDetail));
            NodeLine(r, record, true);
            NodeLine(r, record, false);
        }
        NodeUserCache cache;
        ScanNodes(Board(program.dir(), board.dir(), program.dir()), cache);
        ScanNodes(Board(program.dir(), board.dir(), program.dir()), cache);
    });
}
