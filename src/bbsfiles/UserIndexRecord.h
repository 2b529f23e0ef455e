#pragma once

#include "bbsfiles/FixedRecord.h"

namespace korvale {

class UserRecord;

// One 46-byte entry of KORVALE.IDX; entry k describes USERS.DAT record k.
class UserIndexRecord : public FixedRecord<46>
{
public:
    static constexpr StringField IndexName {0, 35};
    static constexpr StringField IndexLastDate {36, 8};
    static constexpr ByteField IndexLevel {45};

    static UserIndexRecord fromUser(const UserRecord &user);
    // Builds the entry of the user record at userBytes into the 46 zeroed bytes at entry.
    static void fillFromUserBytes(const std::uint8_t *userBytes, std::uint8_t *entry);
};

} // namespace korvale
