// SPDX-License-Identifier: GPL-3.0-or-later
#include "bbsfiles/LastCallFile.h"

#include "dos/DosError.h"
#include "dos/DosFile.h"

#include <algorithm>
#include <cstring>

namespace korvale {

namespace {

// Reads the tail of the call log in a single block and copies it out backwards, so that the record
// stored last comes first; a short read gives opened without complete and no calls.
constexpr std::int64_t RecordSize = static_cast<std::int64_t>(LastCallRecord::Size);

} // namespace

LastCallRead ReadNewestCalls(const Board &board, std::int64_t count)
{
    LastCallRead read;
    DosFile file;
    if (file.open(board.lastCalls(), ShareMode::ReadShared) != DosOk) {
        return read;
    }
    read.opened = true;
    // The division drops a partial record at the end: 300 bytes give 2 records, and with count 1
    // the read begins at byte 124.
    const std::int64_t records = file.size() / RecordSize;
    const std::int64_t wanted = std::clamp<std::int64_t>(count, 0, records);
    const std::int64_t first = records - wanted;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(wanted * RecordSize));
    const std::size_t got = block.empty() ? 0 : file.readAt(first * RecordSize, block.data(), block.size());
    file.close();
    if (got < block.size()) {
        return read; // the file was shortened while we read it
    }
    read.calls.resize(static_cast<std::size_t>(wanted));
    for (std::int64_t i = 0; i < wanted; ++i) {
        // With wanted 3, i = 0 copies from byte 248.
        const std::int64_t at = (wanted - 1 - i) * RecordSize;
        std::memcpy(read.calls[static_cast<std::size_t>(i)].data(), block.data() + at, LastCallRecord::Size);
    }
    read.complete = true;
    return read;
}

} // namespace korvale
