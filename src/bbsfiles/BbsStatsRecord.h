#pragma once

#include "bbsfiles/FixedRecord.h"

namespace korvale {

// The first 139-byte record of BBS.DAT: the BBS's statistics.
class BbsStatsRecord : public FixedRecord<139>
{
public:
    static constexpr I32Field TotalCalls { 0 };
    static constexpr U16Field TodayCalls { 17 };
    static constexpr U16Field TodayMessages { 19 };
    static constexpr U16Field TodaySysopMessages { 21 };
    static constexpr U16Field TodayFilesDown { 23 };
    static constexpr U16Field TodayFilesUp { 25 };
    static constexpr I32Field TodayBytesDown { 27 };
    static constexpr I32Field TodayBytesUp { 31 };
    static constexpr U16Field TodayPrivateUploads { 35 };
    static constexpr U16Field TodaySysopPagings { 39 };
    static constexpr U16Field SecondCalls { 45 };
    static constexpr U16Field SecondMessages { 47 };
    static constexpr U16Field SecondSysopMessages { 49 };
    static constexpr U16Field SecondPrivateUploads { 63 };
    static constexpr U16Field SecondSysopPagings { 67 };
};

} // namespace korvale
