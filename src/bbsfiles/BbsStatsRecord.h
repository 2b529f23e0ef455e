// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/FixedRecord.h"

namespace korvale {

// The layout of the BBS.DAT record: kind, field name, offset, size.
#define KORVALE_BBS_STATS_RECORD_FIELDS(X)                                                                   \
    X(I32, TotalCalls, 0, 4)                                                                                 \
    X(Reserved, Reserved4, 4, 13)                                                                            \
    X(U16, TodayCalls, 17, 2)                                                                                \
    X(U16, TodayMessages, 19, 2)                                                                             \
    X(U16, TodaySysopMessages, 21, 2)                                                                        \
    X(U16, TodayFilesDown, 23, 2)                                                                            \
    X(U16, TodayFilesUp, 25, 2)                                                                              \
    X(I32, TodayBytesDown, 27, 4)                                                                            \
    X(I32, TodayBytesUp, 31, 4)                                                                              \
    X(U16, TodayPrivateUploads, 35, 2)                                                                       \
    X(Reserved, Reserved37, 37, 2)                                                                           \
    X(U16, TodaySysopPagings, 39, 2)                                                                         \
    X(Reserved, Reserved41, 41, 4)                                                                           \
    X(U16, SecondCalls, 45, 2)                                                                               \
    X(U16, SecondMessages, 47, 2)                                                                            \
    X(U16, SecondSysopMessages, 49, 2)                                                                       \
    X(Reserved, Reserved51, 51, 12)                                                                          \
    X(U16, SecondPrivateUploads, 63, 2)                                                                      \
    X(Reserved, Reserved65, 65, 2)                                                                           \
    X(U16, SecondSysopPagings, 67, 2)                                                                        \
    X(Reserved, Reserved69, 69, 70)

// The first 139-byte record of BBS.DAT: the BBS's statistics.
class BbsStatsRecord : public FixedRecord<139>
{
public:
    // The rows must tile the record without gap or overlap: each offset plus its size gives the
    // next offset, as 17 + 2 = 19 for TodayCalls, and the last row ends at 69 + 70 = 139, the
    // record size. Resizing one row therefore shifts every later one away from the file's layout.
    // The Second counters repeat the Today ones 28 bytes further on: TodayCalls at 17 pairs with
    // SecondCalls at 45, TodaySysopPagings at 39 with SecondSysopPagings at 67. Reserved51 covers
    // the 12 bytes where file and byte counts would fall. Many offsets are odd, so a plain struct
    // with default alignment would not match.
    KORVALE_DECLARE_FIELDS(KORVALE_BBS_STATS_RECORD_FIELDS)
};

} // namespace korvale
