#pragma once

#include "bbsfiles/FixedRecord.h"

#include <array>

namespace korvale {

// One 124-byte record of LASTCALL.DAT, one per call, the newest at the end.
class LastCallRecord : public FixedRecord<124>
{
public:
    static constexpr ByteField CallerNode {0};
    static constexpr StringField CallerName {1, 30};
    static constexpr StringField CallDate {63, 8};
    static constexpr StringField CallTimeOn {72, 8};
    static constexpr StringField CallTimeOff {81, 8};
    static constexpr StringField CallBps {90, 8};
    static constexpr I32Field CallDownBytes {116};
    static constexpr I32Field CallUpBytes {120};

    // The activity flags in the order they are shown, each shown as its letter
    // when the byte is 1 and as "-" otherwise.
    struct ActionFlag {
        std::size_t offset;
        char letter;
    };
    static constexpr std::array<ActionFlag, 9> ActionFlags {{
        {99, 'D'}, {100, 'U'}, {101, 'P'}, {102, 'R'}, {103, 'W'}, {104, 'C'}, {109, 'S'}, {110, 'L'}, {111, 'H'},
    }};
};

} // namespace korvale
