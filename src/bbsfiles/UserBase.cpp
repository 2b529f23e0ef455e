#include "bbsfiles/UserBase.h"

#include "dos/DosError.h"
#include "dos/Helpers.h"
#include "dos/LockRetry.h"

namespace korvale {

std::string UserBasePath(const std::string &bbsDir)
{
    return bbsDir + "USERS.DAT";
}

int OpenUserBase(const std::string &bbsDir, UserBasePurpose purpose, DosFile &file)
{
    const ShareMode mode = purpose == UserBasePurpose::Reading ? ShareMode::ReadShared : ShareMode::ReadWrite;
    return OpenWithRetries(file, UserBasePath(bbsDir), mode, CreateMode::OpenExisting, UserBaseOpenAttempts);
}

std::int32_t CountUsers(const std::string &bbsDir)
{
    DosFile file;
    if (OpenUserBase(bbsDir, UserBasePurpose::Reading, file) != DosOk) {
        return 0;
    }
    std::int64_t length = 0;
    try {
        length = file.size();
    } catch (const IoError &) {
        return 0;
    }
    const std::int64_t count = length / static_cast<std::int64_t>(UserRecord::Size);
    return count > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(count);
}

bool ReadUserRecord(const std::string &bbsDir, std::int32_t n, UserRecord &destination)
{
    if (n < 0) {
        return false;
    }
    DosFile file;
    if (OpenUserBase(bbsDir, UserBasePurpose::Reading, file) != DosOk) {
        return false;
    }
    UserRecord buffer;
    const std::int64_t offset = static_cast<std::int64_t>(n) * static_cast<std::int64_t>(UserRecord::Size);
    for (int attempt = 0; attempt < 40; ++attempt) {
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

int WriteUserRecord(const std::string &bbsDir, std::int32_t n, const UserRecord &source)
{
    if (n < 0) {
        return DosWriteError;
    }
    const std::int64_t offset = static_cast<std::int64_t>(n) * static_cast<std::int64_t>(UserRecord::Size);
    const std::string path = UserBasePath(bbsDir);
    return RetryWhileLocked(path, UserBaseOpenAttempts, [&]() -> int {
        DosFile file;
        int code = file.open(path, ShareMode::ReadWrite);
        if (code == DosOk) {
            // A record may be appended, but never written past the end: that
            // would leave a gap of records nobody wrote.
            std::int64_t length = 0;
            try {
                length = file.size();
            } catch (const IoError &error) {
                return error.code();
            }
            if (offset > length) {
                return DosReadError;
            }
            code = file.tryWriteAt(offset, source.data(), UserRecord::Size);
            file.close();
        }
        return code;
    });
}

} // namespace korvale
