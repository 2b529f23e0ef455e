// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/SystemStats.h"

#include "dos/NumberHelpers.h"
#include "dos/TextHelpers.h"

namespace korvale {

namespace {

// Whole kilobytes only: the division drops the remainder, so 2047 bytes show as 1 kb and 1023 as
// 0.
std::string filesAndKilobytes(std::uint16_t files, std::int32_t bytes)
{
    return NumberFieldText(files, 5) + " files / " + NumberFieldText(bytes / 1024, 6) + " kb";
}

} // namespace

std::string CountPair(std::uint16_t first, std::uint16_t second)
{
    return ZeroPadText(first, 3) + "/" + ZeroPadText(second, 3);
}

StatsCaptions BuildStatsCaptions(const BbsStatsRecord &s, const StatsContext &context)
{
    using R = BbsStatsRecord;
    StatsCaptions c;
    c.bbsName = context.bbsName;
    c.sysopName = context.sysopName;
    c.maxUser = NumberFieldText(context.userCount, 5);
    c.userNew = NumberFieldText(context.newUserCount, 5);
    c.online = IntToText(context.usersOnline);
    c.totalCalls = NumberFieldText(s.get(R::TotalCalls), 5);
    c.todayCalls = CountPair(s.get(R::TodayCalls), s.get(R::SecondCalls));
    c.todayUL = filesAndKilobytes(s.get(R::TodayFilesUp), s.get(R::TodayBytesUp));
    c.todayDL = filesAndKilobytes(s.get(R::TodayFilesDown), s.get(R::TodayBytesDown));
    // The sums are taken on 16 bits, as the counters are.
    c.msgTotal = CountPair(static_cast<std::uint16_t>(s.get(R::TodayMessages) + s.get(R::TodaySysopMessages)),
        static_cast<std::uint16_t>(s.get(R::SecondSysopMessages) + s.get(R::SecondMessages)));
    // The sysop's messages are also part of both sums in msgTotal, so the two captions overlap.
    c.msgSysOp = CountPair(s.get(R::TodaySysopMessages), s.get(R::SecondSysopMessages));
    c.privateUL = CountPair(s.get(R::TodayPrivateUploads), s.get(R::SecondPrivateUploads));
    c.sysOpPaging = CountPair(s.get(R::TodaySysopPagings), s.get(R::SecondSysopPagings));
    return c;
}

// The remembered counts start at 0, so the first call already returns a text if one of the counts
// is not 0. A caller that only wants to record the starting state has to drop that result.
std::string StatsWarnings::check(
    const BbsStatsRecord &stats, std::uint16_t newUserCount, const std::string &sysopName)
{
    const std::uint16_t messages = stats.get(BbsStatsRecord::SecondSysopMessages);
    const std::uint16_t uploads = stats.get(BbsStatsRecord::SecondPrivateUploads);
    // A falling count is a change too. If messages go from 2 to 0 while uploads stay at 3, the
    // text names only the uploads.
    if (messages == m_sysopMessages && uploads == m_privateUploads && newUserCount == m_newUsers) {
        return std::string();
    }
    const std::string crlf = "\r\n";
    std::string text;
    if (messages != 0) {
        text = "<<< " + IntToText(messages) + " Msg's for " + sysopName + "  >>>    " + crlf;
    }
    if (uploads != 0) {
        // The leading line end leaves a blank line after the entry before it, which already ends
        // in one.
        text += crlf + "    <<< " + IntToText(uploads) + " privat-uploads >>>    " + crlf;
    }
    if (newUserCount != 0) {
        text += crlf + "<<< " + IntToText(newUserCount) + " Newuser on system >>>    " + crlf;
    }
    // Stored even when the text is empty because all counts fell to 0; otherwise the next rise
    // back to the old value would go unnoticed.
    m_sysopMessages = messages;
    m_privateUploads = uploads;
    m_newUsers = newUserCount;
    return text.substr(0, MaxTextLength);
}

} // namespace korvale
