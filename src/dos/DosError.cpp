/*
 * Translates errno values into DOS codes and builds the message text that an IoError carries.
 * Several errno values share one code, so the original errno cannot be recovered from it.
 */
#include "dos/DosError.h"

#include <cerrno>

namespace korvale {

int DosErrorFromErrno(int err)
{
    switch (err) {
    case 0:
        return DosOk;
    case ENOENT:
        return DosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return DosPathNotFound;
    case EMFILE:
    case ENFILE:
        return DosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    // A file lock refused because of another holder gives EAGAIN, which thus reads as access
    // denied.
    case EAGAIN:
    case EISDIR:
    case EEXIST:
    case EBUSY:
    case ETXTBSY:
        return DosAccessDenied;
    case EBADF:
        return DosInvalidHandle;
    case ENODEV:
    case ENXIO:
        return DosInvalidDrive;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return DosWriteError;
    case EIO:
        return DosReadError;
    default:
        // An unlisted value such as EINVAL still counts as a failure and never as DosOk.
        return DosHardwareFailure;
    }
}

static std::string describe(int code, const std::string &fileName)
{
    std::string text;
    switch (code) {
    case DosFileNotFound:
        text = "File not found";
        break;
    case DosPathNotFound:
        text = "Path not found";
        break;
    case DosAccessDenied:
        text = "File access denied";
        break;
    case DosReadError:
        text = "Disk read error";
        break;
    case DosWriteError:
        text = "Disk write error";
        break;
    // Codes without their own text keep their number, as in "I/O error (162): name".
    default:
        text = "I/O error";
        break;
    }
    return text + " (" + std::to_string(code) + "): " + fileName;
}

IoError::IoError(int code, const std::string &fileName)
    : std::runtime_error(describe(code, fileName))
    , m_code(code)
    , m_fileName(fileName)
{
}

} // namespace korvale
