// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/UserListRows.h"

#include "bbsfiles/UserIndexRecord.h"
#include "bbsfiles/UserRecord.h"
#include "dos/NumberHelpers.h"
#include "dos/TextHelpers.h"

namespace korvale {

namespace {

// Formats the texts of one user list row. An index entry and a full record go through the same
// number and level helpers, so their columns line up; only the index's date passes through
// DateFieldText.
std::string padLeft(std::string text, std::size_t width)
{
    // Without this check the unsigned subtraction would wrap; text already wider than the column
    // is returned uncut.
    if (text.size() < width) {
        text.insert(0, width - text.size(), ' ');
    }
    return text;
}

} // namespace

std::string UserListNumberText(std::int32_t row)
{
    // Row 0 gives four blanks and "1".
    return padLeft(IntToText(row + 1), 5);
}

std::string UserListLevelText(std::uint32_t level)
{
    return padLeft(std::to_string(level), 4);
}

UserListRow UserListRowFromIndex(std::int32_t row, const UserIndexRecord &entry)
{
    return { UserListNumberText(row), entry.get(UserIndexRecord::IndexName),
        DateFieldText(entry.get(UserIndexRecord::IndexLastDate)),
        UserListLevelText(entry.get(UserIndexRecord::IndexLevel)) };
}

UserListRow UserListRowFromRecord(std::int32_t row, const UserRecord &user)
{
    return { UserListNumberText(row), user.get(UserRecord::UserName), user.get(UserRecord::LastDate),
        UserListLevelText(user.get(UserRecord::SecurityLevel)) };
}

} // namespace korvale
