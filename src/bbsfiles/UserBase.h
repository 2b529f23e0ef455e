#pragma once

#include "bbsfiles/UserRecord.h"
#include "bbsfiles/UserRecordMerge.h"
#include "dos/DosFile.h"

#include <cstdint>
#include <string>

namespace korvale {

enum class UserBasePurpose { Reading, Writing };

// USERS.DAT in the BBS directory: one 1781-byte record per user, no header.
std::string UserBasePath(const std::string &bbsDir);

// Opens USERS.DAT shared for reading or read/write for writing, retrying a
// refused open (code 5) 40 times 100 ms apart. 0 or the DOS code of the last try.
int OpenUserBase(const std::string &bbsDir, UserBasePurpose purpose, DosFile &file);
// Whole records in USERS.DAT; 0 when it cannot be opened. Reads no record.
std::int32_t CountUsers(const std::string &bbsDir);
// Reads record n into destination; destination changes only on success.
bool ReadUserRecord(const std::string &bbsDir, std::int32_t n, UserRecord &destination);
// Writes source at record n (n = the count appends). 0 or the DOS code of the
// first step that failed.
int WriteUserRecord(const std::string &bbsDir, std::int32_t n, const UserRecord &source);

// Saves the sysop's changes to record n without losing what a node wrote
// meanwhile: under the write's own open the record is read again and merged
// (MergeUserRecord: base as read into the form, edited with the sysop's
// changes), and the merged record is written. An appended record (n = the
// count) is edited as it is. The retry rule of WriteUserRecord applies. 0 or
// the DOS code; result holds the record written.
int SaveUserRecord(const std::string &bbsDir, std::int32_t n, const UserRecord &base, const UserRecord &edited,
    UserRecordMerge &result);

} // namespace korvale
