// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/FixedRecord.h"

#include <array>

namespace korvale {

// The one layout table of a USERS.DAT record: kind, field name, offset, size.
// Every byte of the 1781 belongs to exactly one row.
#define KORVALE_USER_RECORD_FIELDS(X)                                                                        \
    X(String, UserName, 0, 31)                                                                               \
    X(String, Location, 31, 31)                                                                              \
    X(String, Password, 62, 16)                                                                              \
    X(String, Phone, 78, 16)                                                                                 \
    X(Reserved, Reserved94, 94, 9)                                                                           \
    X(String, LastDate, 103, 9)                                                                              \
    X(String, FirstDate, 112, 9)                                                                             \
    X(String, BirthDate, 121, 9)                                                                             \
    X(String, SubscriptionDate, 130, 9)                                                                      \
    X(Reserved, Reserved139, 139, 800)                                                                       \
    X(U16, MessagesSent, 939, 2)                                                                             \
    X(U16, MessagesPosted, 941, 2)                                                                           \
    X(U16, SecurityLevel, 943, 2)                                                                            \
    X(U16, Calls, 945, 2)                                                                                    \
    X(U16, FilesUp, 947, 2)                                                                                  \
    X(U16, FilesDown, 949, 2)                                                                                \
    X(U16, Ratio, 951, 2)                                                                                    \
    X(U16, RatioType, 953, 2)                                                                                \
    X(U16, ScreenLength, 955, 2)                                                                             \
    X(U16, ComputerType, 957, 2)                                                                             \
    X(U16, TimeLimit, 959, 2)                                                                                \
    X(U16, TimeLeft, 961, 2)                                                                                 \
    X(I16, LastConference, 963, 2)                                                                           \
    X(Reserved, ConferenceAccess, 965, 200)                                                                  \
    X(I32, DayLimit, 1165, 4)                                                                                \
    X(I32, TodayBytes, 1169, 4)                                                                              \
    X(I32, BytesUp, 1173, 4)                                                                                 \
    X(I32, BytesDown, 1177, 4)                                                                               \
    X(Reserved, Reserved1181, 1181, 1)                                                                       \
    X(Flag, Cleared, 1182, 1)                                                                                \
    X(Flag, Hidden, 1183, 1)                                                                                 \
    X(Flag, Deleted, 1184, 1)                                                                                \
    X(Flag, Elite, 1185, 1)                                                                                  \
    X(Flag, PauseBetweenMessages, 1186, 1)                                                                   \
    X(Flag, SendClearScreen, 1187, 1)                                                                        \
    X(Flag, NoKill, 1188, 1)                                                                                 \
    X(Flag, FullScreenEditor, 1189, 1)                                                                       \
    X(Flag, FileListColors, 1190, 1)                                                                         \
    X(Reserved, Reserved1191, 1191, 1)                                                                       \
    X(Flag, OverrideTransferLimits, 1192, 1)                                                                 \
    X(Flag, Vip, 1193, 1)                                                                                    \
    X(Reserved, Reserved1194, 1194, 11)                                                                      \
    X(String, Comment, 1205, 46)                                                                             \
    X(I32, WeekUp, 1251, 4)                                                                                  \
    X(I32, WeekDown, 1255, 4)                                                                                \
    X(Byte, ExpirePreset, 1259, 1)                                                                           \
    X(U16, TopUpCps, 1260, 2)                                                                                \
    X(U16, TopDownCps, 1262, 2)                                                                              \
    X(Reserved, Reserved1264, 1264, 8)                                                                       \
    X(I32, MonthUp, 1272, 4)                                                                                 \
    X(I32, MonthDown, 1276, 4)                                                                               \
    X(Byte, Protocol, 1280, 1)                                                                               \
    X(Byte, HackedTimes, 1281, 1)                                                                            \
    X(Flag, ResetTime, 1282, 1)                                                                              \
    X(Flag, ResetBytes, 1283, 1)                                                                             \
    X(String, SentBy, 1284, 46)                                                                              \
    X(Reserved, Reserved1330, 1330, 1)                                                                       \
    X(Byte, Language, 1331, 1)                                                                               \
    X(Byte, MailScanType, 1332, 1)                                                                           \
    X(String, LastPasswordChange, 1333, 9)                                                                   \
    X(Reserved, Reserved1342, 1342, 439)

// One record of USERS.DAT, exactly as stored.
class UserRecord : public FixedRecord<1781>
{
public:
    // The merge walks this table row by row and copies each stretch into the merged record, so a
    // byte without a row would not be carried over, and an overlapping row would copy its bytes
    // twice. Each offset must therefore equal the previous offset plus size: ConferenceAccess at
    // 965 with 200 bytes ends where DayLimit starts, at 1165, and the last row ends at 1342 + 439
    // = 1781. A String row counts its length byte, so UserName with size 31 keeps its length at 0
    // and at most 30 characters at 1..30. Row names also appear in the merge's result lists.
    KORVALE_DECLARE_FIELDS(KORVALE_USER_RECORD_FIELDS)

    static constexpr int ConferenceCount = 200;
    // Access flag of conference 1..200 (stored at offset 964 + conference).
    bool conferenceAccess(int conference) const { return bytes[964 + conference] != 0; }
    // The caller must keep conference within 1..200, as nothing is checked here. Conference 1 is
    // byte 965 and conference 200 byte 1164; 0 would write byte 964, the second byte of
    // LastConference, and 201 would write byte 1165, the first of DayLimit. On is stored as 1,
    // while the getter takes any nonzero byte as on. The merge compares these flags by on or off
    // too, so replacing another nonzero value with 1 does not count as a change. It finds the
    // flags by the row's offset, since the row's kind is Reserved.
    void setConferenceAccess(int conference, bool on) { bytes[964 + conference] = on ? 1 : 0; }
};

} // namespace korvale
