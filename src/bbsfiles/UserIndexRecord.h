// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/FixedRecord.h"

namespace korvale {

class UserRecord;

// The layout of a KORVALE.IDX entry: kind, field name, offset, size.
#define KORVALE_USER_INDEX_RECORD_FIELDS(X)                                                                  \
    X(String, IndexName, 0, 36)                                                                              \
    X(String, IndexLastDate, 36, 9)                                                                          \
    X(Byte, IndexLevel, 45, 1)

// One 46-byte entry of KORVALE.IDX; entry k describes USERS.DAT record k.
class UserIndexRecord : public FixedRecord<46>
{
public:
    KORVALE_DECLARE_FIELDS(KORVALE_USER_INDEX_RECORD_FIELDS)

    static UserIndexRecord fromUser(const UserRecord &user);
    // Builds the entry of the user record at userBytes into the 46 zeroed bytes at entry.
    static void fillFromUserBytes(const std::uint8_t *userBytes, std::uint8_t *entry);
};

} // namespace korvale
