#pragma once

#include "bbsfiles/FixedRecord.h"

namespace korvale {

// The board's nodes, numbered 0 to 9 in every file that names one.
constexpr int NodeCount = 10;

// One 346-byte record of NODE.CFG: record r is node r.
class NodeRecord : public FixedRecord<346>
{
public:
    static constexpr StringField NodeUserName { 0, 30 };
    static constexpr StringField NodeLocation { 31, 30 };
    static constexpr U16Field NodeBps { 62 };
    static constexpr ByteField NodeByte64 { 64 }; // cleared to 0 with the node
    static constexpr ByteField NodeByte320 { 320 }; // cleared to 0 with the node
    static constexpr ByteField NodeActionByte { 321 };
    static constexpr ByteField NodeNumber { 322 };
    static constexpr StringField NodeActionDetail { 323, 20 };
    static constexpr I16Field NodeConference { 344 };

    static constexpr std::uint16_t LocalBps = 0;
    static constexpr std::uint16_t NoConnectionBps = 255;
    static constexpr int ActionWaiting = -1;
    static constexpr int ActionResetting = -2;

    // The activity code, signed: -1 waiting for a call, -2 resetting.
    int action() const { return static_cast<std::int8_t>(byteAt(NodeActionByte.offset)); }
    void setAction(int code) { setByteAt(NodeActionByte.offset, static_cast<std::uint8_t>(code)); }
};

} // namespace korvale
