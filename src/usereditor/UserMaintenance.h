// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"
#include "bbsfiles/UserRecord.h"

#include <cstdint>
#include <string>

namespace korvale {

// Adding, deleting and copying users.

// Sets the fields of a new user; reserved stretches and the bytes behind each
// text keep what the record held.
void NewUserDefaults(UserRecord &user);
// The new-user values, named "<<Deleted User>>" and flagged deleted.
void MakeDeletedUser(UserRecord &user);
// The name of a copy: a name longer than 28 characters is cut to 27, then "_2".
std::string CopiedUserName(const std::string &name);

// Writes user after the last whole record USERS.DAT holds at the moment of the
// write, taken under the lock of the write itself, so that a record a node
// appended meanwhile is never overwritten. 0 and number = the new record's
// number, or the DOS code (a lock held longer than the retry rule: 5; a base
// that holds MaxUserRecords already: 101, cause TooLarge). A write that fails
// leaves the file at its old length.
int AppendUserRecord(const Board &board, const UserRecord &user, std::int32_t &number);

} // namespace korvale
