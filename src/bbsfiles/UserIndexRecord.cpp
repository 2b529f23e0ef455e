// SPDX-License-Identifier: GPL-3.0-or-later
#include "bbsfiles/UserIndexRecord.h"

#include "bbsfiles/UserRecord.h"

#include <algorithm>
#include <cstring>

namespace korvale {

UserIndexRecord UserIndexRecord::fromUser(const UserRecord &user)
{
    UserIndexRecord entry;
    fillFromUserBytes(user.data(), entry.data());
    return entry;
}

void UserIndexRecord::fillFromUserBytes(const std::uint8_t *userBytes, std::uint8_t *entry)
{
    // The 46 bytes at entry start zeroed (bytes behind the texts stay 0).
    // The name and date keep their length bytes; a length beyond the user
    // field's room is cut to it, as a counted-string assignment would.
    const std::size_t nameRoom = UserRecord::UserName.room;
    const std::size_t nameLength = std::min<std::size_t>(userBytes[UserRecord::UserName.offset], nameRoom);
    entry[IndexName.offset] = static_cast<std::uint8_t>(nameLength);
    std::memcpy(entry + IndexName.offset + 1, userBytes + UserRecord::UserName.offset + 1, nameLength);
    const std::size_t dateLength = std::min<std::size_t>(userBytes[UserRecord::LastDate.offset], 8);
    entry[IndexLastDate.offset] = static_cast<std::uint8_t>(dateLength);
    std::memcpy(entry + IndexLastDate.offset + 1, userBytes + UserRecord::LastDate.offset + 1, dateLength);
    entry[IndexLevel.offset] = userBytes[UserRecord::SecurityLevel.offset]; // the low byte
}

} // namespace korvale
