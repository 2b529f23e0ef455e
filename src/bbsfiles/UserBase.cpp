// SPDX-License-Identifier: GPL-3.0-or-later
#include "bbsfiles/UserBase.h"

#include "dos/DosError.h"
#include "dos/LockRetry.h"

#include <functional>

namespace korvale {

int OpenUserBase(const Board &board, UserBasePurpose purpose, DosFile &file)
{
    const ShareMode mode = purpose == UserBasePurpose::Reading ? ShareMode::ReadShared : ShareMode::ReadWrite;
    return OpenWithRetries(file, board.userBase(), mode, CreateMode::OpenExisting, LockAttempts);
}

std::int32_t CountUsers(const Board &board, std::int64_t *onDisk)
{
    if (onDisk) {
        *onDisk = 0;
    }
    DosFile file;
    if (OpenUserBase(board, UserBasePurpose::Reading, file) != DosOk) {
        return 0;
    }
    std::int64_t length = 0;
    try {
        length = file.size();
    } catch (const IoError &) {
        return 0;
    }
    const std::int64_t count = length / static_cast<std::int64_t>(UserRecord::Size);
    if (onDisk) {
        *onDisk = count;
    }
    return count > MaxUserRecords ? MaxUserRecords : static_cast<std::int32_t>(count);
}

std::string UserBaseTooLargeText(const Board &board, std::int64_t records)
{
    return board.userBase() + " holds " + std::to_string(records) + " records, more than the "
        + std::to_string(MaxUserRecords) + " a user base can hold: Korvale works with the first "
        + std::to_string(MaxUserRecords) + " and adds none.";
}

bool ReadUserRecord(const Board &board, std::int32_t n, UserRecord &destination)
{
    if (n < 0 || n >= MaxUserRecords) {
        return false;
    }
    DosFile file;
    if (OpenUserBase(board, UserBasePurpose::Reading, file) != DosOk) {
        return false;
    }
    UserRecord buffer;
    const std::int64_t offset = static_cast<std::int64_t>(n) * static_cast<std::int64_t>(UserRecord::Size);
    for (int attempt = 0; attempt < LockAttempts; ++attempt) {
        try {
            if (file.readAt(offset, buffer.data(), UserRecord::Size) == UserRecord::Size) {
                destination = buffer;
                return true;
            }
            // A short read past the end will not change on a second try.
            return false;
        } catch (const IoError &) {
            // A failed read is repeated without a wait.
        }
    }
    return false;
}

namespace {

// One attempt at writing record n: open for writing, check the place, let
// prepare() fill the record from the file's current one (null when appending),
// write, close. 0 or the DOS code.
int writeAttempt(const std::string &path, std::int64_t offset,
    const std::function<const UserRecord &(const UserRecord *stored)> &prepare)
{
    DosFile file;
    int code = file.open(path, ShareMode::ReadWrite, CreateMode::OpenExisting, LinkPolicy::Refuse);
    if (code != DosOk) {
        return code;
    }
    // A record may be appended, but never written past the end: that would
    // leave a gap of records nobody wrote.
    std::int64_t length = 0;
    UserRecord stored;
    bool haveStored = false;
    try {
        length = file.size();
        if (offset > length) {
            return NoteDosFailure(
                DosReadError, DosCause::Other, path, true, "record beyond the end of the file");
        }
        if (offset + static_cast<std::int64_t>(UserRecord::Size) <= length) {
            if (file.readAt(offset, stored.data(), UserRecord::Size) != UserRecord::Size) {
                return DosReadError;
            }
            haveStored = true;
        }
    } catch (const IoError &error) {
        return error.code();
    }
    const UserRecord &record = prepare(haveStored ? &stored : nullptr);
    code = file.tryWriteAt(offset, record.data(), UserRecord::Size);
    file.close();
    return code;
}

std::int64_t recordOffset(std::int32_t n)
{
    return static_cast<std::int64_t>(n) * static_cast<std::int64_t>(UserRecord::Size);
}

// A record number the user base can hold; otherwise the failure is noted.
int checkRecordNumber(const std::string &path, std::int32_t n)
{
    if (n < 0) {
        return NoteDosFailure(DosWriteError, DosCause::Other, path, true, "no such record");
    }
    if (n >= MaxUserRecords) {
        return NoteDosFailure(DosWriteError, DosCause::TooLarge, path, true,
            path + " holds as many users as it can (" + std::to_string(MaxUserRecords) + ")");
    }
    return DosOk;
}

} // namespace

int WriteUserRecord(const Board &board, std::int32_t n, const UserRecord &source)
{
    const std::string path = board.userBase();
    if (const int code = checkRecordNumber(path, n)) {
        return code;
    }
    return RetryWhileLocked(path, LockAttempts, [&]() -> int {
        return writeAttempt(path, recordOffset(n), [&](const UserRecord *) -> const UserRecord & { return source; });
    });
}

int SaveUserRecord(const Board &board, std::int32_t n, const UserRecord &base, const UserRecord &edited,
    UserRecordMerge &result)
{
    const std::string path = board.userBase();
    if (const int code = checkRecordNumber(path, n)) {
        return code;
    }
    return RetryWhileLocked(path, LockAttempts, [&]() -> int {
        return writeAttempt(path, recordOffset(n), [&](const UserRecord *stored) -> const UserRecord & {
            // The file is open for writing: a node cannot write the record
            // between this read and the write below.
            if (stored) {
                result = MergeUserRecord(base, edited, *stored);
            } else {
                result = UserRecordMerge { edited, edited, {}, {} };
            }
            return result.merged;
        });
    });
}

} // namespace korvale
