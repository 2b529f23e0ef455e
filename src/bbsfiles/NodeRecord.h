// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/FixedRecord.h"

namespace korvale {

// The board's nodes, numbered 0 to 9 in every file that names one.
constexpr int NodeCount = 10;

// The layout of a NODE.CFG record: kind, field name, offset, size. The bytes at
// 64 and 320 are cleared to 0 with the node.
#define KORVALE_NODE_RECORD_FIELDS(X)                                                                        \
    X(String, NodeUserName, 0, 31)                                                                           \
    X(String, NodeLocation, 31, 31)                                                                          \
    X(U16, NodeBps, 62, 2)                                                                                   \
    X(Byte, NodeByte64, 64, 1)                                                                               \
    X(Reserved, Reserved65, 65, 255)                                                                         \
    X(Byte, NodeByte320, 320, 1)                                                                             \
    X(Byte, NodeActionByte, 321, 1)                                                                          \
    X(Byte, NodeNumber, 322, 1)                                                                              \
    X(String, NodeActionDetail, 323, 21)                                                                     \
    X(I16, NodeConference, 344, 2)

// One 346-byte record of NODE.CFG: record r is node r.
class NodeRecord : public FixedRecord<346>
{
public:
    KORVALE_DECLARE_FIELDS(KORVALE_NODE_RECORD_FIELDS)

    static constexpr std::uint16_t LocalBps = 0;
    static constexpr std::uint16_t NoConnectionBps = 255;
    static constexpr int ActionWaiting = -1;
    static constexpr int ActionResetting = -2;

    // The activity code, signed: -1 waiting for a call, -2 resetting.
    int action() const { return static_cast<std::int8_t>(byteAt(NodeActionByte.offset)); }
    void setAction(int code) { setByteAt(NodeActionByte.offset, static_cast<std::uint8_t>(code)); }
};

} // namespace korvale
