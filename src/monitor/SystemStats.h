// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/BbsStatsRecord.h"

#include <cstdint>
#include <string>

namespace korvale {

// Two counts as the page shows them: three digits each (cut on the left), "/".
std::string CountPair(std::uint16_t first, std::uint16_t second);

// The value captions of the system information page.
struct StatsCaptions
{
    std::string bbsName, sysopName;
    std::string maxUser, userNew, online;
    std::string totalCalls, todayCalls;
    std::string todayUL, todayDL;
    std::string msgTotal, msgSysOp;
    std::string privateUL, sysOpPaging;
};

// What the page shows beside the statistics record.
struct StatsContext
{
    std::string bbsName;
    std::string sysopName;
    std::int32_t userCount = 0;
    std::uint16_t newUserCount = 0;
    int usersOnline = 0;
};

StatsCaptions BuildStatsCaptions(const BbsStatsRecord &stats, const StatsContext &context);

// The counts the sysop is warned about, as they stood at the last check.
class StatsWarnings
{
public:
    // Compares the counts with the last check and remembers them. When one of them
    // changed, returns the warning text listing every count that is not 0 (empty
    // when all are 0); when none changed, returns the empty text.
    std::string check(const BbsStatsRecord &stats, std::uint16_t newUserCount, const std::string &sysopName);

private:
    std::uint16_t m_sysopMessages = 0;
    std::uint16_t m_privateUploads = 0;
    std::uint16_t m_newUsers = 0;
};

} // namespace korvale
