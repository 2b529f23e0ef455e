// SPDX-License-Identifier: GPL-3.0-or-later
// BBS.DAT: the statistics record, the system information page's captions and
// the warnings about waiting mail and uploads.
// Seeds: BBS.DAT

#include "FuzzBoard.h"

#include "bbsfiles/BbsStatsFile.h"
#include "dos/DosError.h"
#include "monitor/SystemStats.h"

using namespace korvale;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const fuzz::FuzzBoard board;
    return fuzz::ReadInput(board, "BBS.DAT", data, size, [&] {
        BbsStatsRecord stats;
        if (ReadBbsStats(board.files(), stats) == DosOk) {
            StatsContext context;
            context.bbsName = "Velmora";
            context.sysopName = "Mara Quill";
            context.userCount = 65535;
            context.newUserCount = 65535;
            context.usersOnline = 10;
            BuildStatsCaptions(stats, context);
            StatsWarnings warnings;
            warnings.check(stats, 3, context.sysopName);
            warnings.check(BbsStatsRecord {}, 0, context.sysopName);
        }
    });
}
