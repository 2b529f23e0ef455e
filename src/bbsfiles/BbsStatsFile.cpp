// SPDX-License-Identifier: GPL-3.0-or-later
#include "bbsfiles/BbsStatsFile.h"

#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/LockRetry.h"

namespace korvale {

// Fills a local record first and copies it to the caller's only once all 139 bytes have arrived,
// so a short read returns DosReadError and leaves stats untouched.
int ReadBbsStats(const Board &board, BbsStatsRecord &stats)
{
    DosFile file;
    const int code = OpenWithRetries(file, board.statistics(), ShareMode::ReadShared);
    if (code != DosOk) {
        return code;
    }
    BbsStatsRecord read;
    if (file.readAt(0, read.data(), BbsStatsRecord::Size) != BbsStatsRecord::Size) {
        return DosReadError;
    }
    file.close();
    stats = read;
    return DosOk;
}

} // namespace korvale
