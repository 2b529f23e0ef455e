// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace korvale {

class UserIndexRecord;
class UserRecord;

// The texts of one row of the user list: number, name, last date, level.
struct UserListRow
{
    std::string number;
    std::string name;
    std::string lastDate;
    std::string level;
};

// The 1-based user number of row n, right-aligned with blanks to 5 characters.
std::string UserListNumberText(std::int32_t row);
// A level right-aligned with blanks to 4 characters.
std::string UserListLevelText(std::uint32_t level);

// A row as the full list writes it from the index: the date in its field form
// ("__-__-__" when blank or malformed), the level as the index's low byte.
UserListRow UserListRowFromIndex(std::int32_t row, const UserIndexRecord &entry);
// A row as the update after a save writes it from the record: the date exactly
// as stored and the full 16-bit level.
UserListRow UserListRowFromRecord(std::int32_t row, const UserRecord &user);

} // namespace korvale
