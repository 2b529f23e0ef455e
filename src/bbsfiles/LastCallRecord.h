// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/FixedRecord.h"

#include <array>

namespace korvale {

// The layout of a LASTCALL.DAT record: kind, field name, offset, size.
#define KORVALE_LAST_CALL_RECORD_FIELDS(X)                                                                   \
    X(Byte, CallerNode, 0, 1)                                                                                \
    X(String, CallerName, 1, 31)                                                                             \
    X(Reserved, Reserved32, 32, 31)                                                                          \
    X(String, CallDate, 63, 9)                                                                               \
    X(String, CallTimeOn, 72, 9)                                                                             \
    X(String, CallTimeOff, 81, 9)                                                                            \
    X(String, CallBps, 90, 9)                                                                                \
    X(Byte, CallFlagD, 99, 1)                                                                                \
    X(Byte, CallFlagU, 100, 1)                                                                               \
    X(Byte, CallFlagP, 101, 1)                                                                               \
    X(Byte, CallFlagR, 102, 1)                                                                               \
    X(Byte, CallFlagW, 103, 1)                                                                               \
    X(Byte, CallFlagC, 104, 1)                                                                               \
    X(Reserved, Reserved105, 105, 4)                                                                         \
    X(Byte, CallFlagS, 109, 1)                                                                               \
    X(Byte, CallFlagL, 110, 1)                                                                               \
    X(Byte, CallFlagH, 111, 1)                                                                               \
    X(Reserved, Reserved112, 112, 4)                                                                         \
    X(I32, CallDownBytes, 116, 4)                                                                            \
    X(I32, CallUpBytes, 120, 4)

// One 124-byte record of LASTCALL.DAT, one per call, the newest at the end.
class LastCallRecord : public FixedRecord<124>
{
public:
    // The rows leave no gap: each offset is the previous offset plus its size, and the last row
    // ends at 120 + 4 = 124, the size given to FixedRecord. The offsets are written out by hand,
    // so a row that changes size moves those after it. The expansion has to stand before
    // ActionFlags, whose initialisers use the fields' offsets.
    KORVALE_DECLARE_FIELDS(KORVALE_LAST_CALL_RECORD_FIELDS)

    // The activity flags in the order the list line shows them (not the order of
    // their offsets), each shown as its letter when the byte is 1, else as "-".
    struct ActionFlag
    {
        // Byte position inside the record, taken from the field declaration, so that a changed
        // layout row carries over to the table by itself.
        std::size_t offset;
        // Spelled out in the table, since a layout row gives no letter.
        char letter;
    };
    // The position in the table is the position in the shown line, so the offsets run 109, 111,
    // 110, 104 and then down to 99. The length has to follow the list: a tenth row would not
    // compile, while a missing one would leave a zeroed entry with offset 0, which is CallerNode,
    // and no letter.
    static constexpr std::array<ActionFlag, 9> ActionFlags { {
        { CallFlagS.offset, 'S' },
        { CallFlagH.offset, 'H' },
        { CallFlagL.offset, 'L' },
        { CallFlagC.offset, 'C' },
        { CallFlagW.offset, 'W' },
        { CallFlagR.offset, 'R' },
        { CallFlagP.offset, 'P' },
        { CallFlagU.offset, 'U' },
        { CallFlagD.offset, 'D' },
    } };
};

} // namespace korvale
