#pragma once

#include "bbsfiles/FixedRecord.h"

#include <array>

namespace korvale {

// One 124-byte record of LASTCALL.DAT, one per call, the newest at the end.
class LastCallRecord : public FixedRecord<124>
{
public:
    static constexpr ByteField CallerNode { 0 };
    static constexpr StringField CallerName { 1, 30 };
    static constexpr StringField CallDate { 63, 8 };
    static constexpr StringField CallTimeOn { 72, 8 };
    static constexpr StringField CallTimeOff { 81, 8 };
    static constexpr StringField CallBps { 90, 8 };
    static constexpr I32Field CallDownBytes { 116 };
    static constexpr I32Field CallUpBytes { 120 };

    // The activity flags in the order the list line shows them (not the order of
    // their offsets), each shown as its letter when the byte is 1, else as "-".
    struct ActionFlag
    {
        std::size_t offset;
        char letter;
    };
    static constexpr std::array<ActionFlag, 9> ActionFlags { {
        { 109, 'S' },
        { 111, 'H' },
        { 110, 'L' },
        { 104, 'C' },
        { 103, 'W' },
        { 102, 'R' },
        { 101, 'P' },
        { 100, 'U' },
        { 99, 'D' },
    } };
};

} // namespace korvale
