// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"
#include "bbsfiles/UserRecord.h"
#include "bbsfiles/UserRecordMerge.h"
#include "dos/DosFile.h"

#include <cstdint>
#include <string>

namespace korvale {

enum class UserBasePurpose { Reading, Writing };

// The most records the user base can hold: the crunch, the sort and the name
// index count them in 16 bits. Records beyond are never loaded nor written; a
// larger file is reported.
constexpr std::int32_t MaxUserRecords = 65535;

// Opens USERS.DAT (one 1781-byte record per user, no header) shared for reading or read/write for writing,
// retrying a refused open (code 5) 40 times 100 ms apart. 0 or the DOS code of the last try.
int OpenUserBase(const Board &board, UserBasePurpose purpose, DosFile &file);
// Whole records in USERS.DAT, at most MaxUserRecords; 0 when it cannot be
// opened. Reads no record. onDisk (when given) gets the whole records the file
// holds, also beyond the limit (0 when it did not open).
std::int32_t CountUsers(const Board &board, std::int64_t *onDisk = nullptr);
// The sysop's text for a user base beyond the format's limit.
std::string UserBaseTooLargeText(const Board &board, std::int64_t records);
// Reads record n into destination; destination changes only on success.
bool ReadUserRecord(const Board &board, std::int32_t n, UserRecord &destination);
// Writes source at record n (n = the count appends). 0 or the DOS code of the
// first step that failed. USERS.DAT is never written through a link at its
// name, never beyond its last whole record and never beyond MaxUserRecords
// (code 101, cause TooLarge).
int WriteUserRecord(const Board &board, std::int32_t n, const UserRecord &source);

// Saves the sysop's changes to record n without losing what a node wrote
// meanwhile: under the write's own open the record is read again and merged
// (MergeUserRecord: base as read into the form, edited with the sysop's
// changes), and the merged record is written. An appended record (n = the
// count) is edited as it is. The retry rule of WriteUserRecord applies. 0 or
// the DOS code; result holds the record written.
int SaveUserRecord(const Board &board, std::int32_t n, const UserRecord &base, const UserRecord &edited,
    UserRecordMerge &result);

} // namespace korvale
