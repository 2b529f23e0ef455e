// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/DosError.h"

#include <cerrno>

namespace korvale {

// Many to one: EACCES, EROFS and EAGAIN all become code 5, so the reason has to be kept separately
// as a DosCause. A value not listed becomes 162.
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
        return DosHardwareFailure;
    }
}

// Never yields Locked: EAGAIN falls to Other here, so whoever meets a lock has to note that cause
// explicitly, or DosRefusedByLock will not recognise it.
DosCause DosCauseFromErrno(int err)
{
    switch (err) {
    case 0:
        return DosCause::None;
    case EACCES:
    case EPERM:
        return DosCause::NoPermission;
    case EROFS:
        return DosCause::ReadOnlyFileSystem;
    case EISDIR:
        return DosCause::Directory;
    case EEXIST:
        return DosCause::Exists;
    case ELOOP:
        return DosCause::Link;
    case ENOSPC:
    case EDQUOT:
        return DosCause::DiskFull;
    case EFBIG:
        return DosCause::SizeLimit;
    case ENOENT:
        return DosCause::NotFound;
    case ENOTDIR:
        return DosCause::FolderNotFound;
    default:
        return DosCause::Other;
    }
}

namespace {

// One record per thread, so a failure on one thread cannot replace the one another thread is about
// to read.
DosFailure &lastFailure()
{
    thread_local DosFailure failure;
    return failure;
}

} // namespace

const DosFailure &LastDosFailure()
{
    return lastFailure();
}

void ClearDosFailure()
{
    lastFailure() = DosFailure {};
}

int NoteDosFailure(int code, DosCause cause, const std::string &path, bool writing, const std::string &detail)
{
    // The initialiser follows the member order of DosFailure, so reordering the struct means
    // changing this line. The new value is complete before it is assigned, so path or detail may
    // refer to the failure being replaced.
    lastFailure() = DosFailure { code, cause, path, writing, detail };
    return code;
}

// The code alone cannot tell, so the noted cause decides: 5 with NoPermission gives false. Ask
// before another call notes or clears a failure on this thread.
bool DosRefusedByLock(int code)
{
    return code == DosAccessDenied && lastFailure().cause == DosCause::Locked;
}

// The detail text replaces the whole sentence for ReadOnlyBoard and TooLarge, but is only appended
// for OwnerNotKept and Other; the remaining causes ignore it.
std::string DescribeDosFailure(const DosFailure &failure)
{
    const std::string &path = failure.path;
    switch (failure.cause) {
    case DosCause::None:
        return {};
    case DosCause::Locked:
        return "a node holds " + path + " locked";
    case DosCause::NoPermission:
        return std::string("no permission to ") + (failure.writing ? "write " : "read ") + path;
    case DosCause::ReadOnlyFileSystem:
        return path + " lies on a read-only file system";
    case DosCause::ReadOnlyBoard:
        return failure.detail.empty() ? "Korvale only reads this board and does not write " + path
                                      : failure.detail;
    case DosCause::Directory:
        return path + " is a folder, not a file";
    case DosCause::Fifo:
        return path + " is a named pipe (FIFO), not a file";
    case DosCause::Device:
        return path + " is a device or a socket, not a file";
    case DosCause::Link:
        return path + " is a symbolic link; Korvale does not write through links";
    case DosCause::Exists:
        return path + " exists already";
    case DosCause::OwnerNotKept:
        return "the new " + path + " cannot be given the owner of the old one"
            + (failure.detail.empty() ? std::string() : " (" + failure.detail + ")");
    case DosCause::DiskFull:
        return "the disk is full: " + path + " could not be written";
    case DosCause::SizeLimit:
        return path
            + " could not be written: it would grow beyond the largest file allowed here"
              " (a file size limit, ulimit -f, or the file system's own)";
    case DosCause::NotFound:
        return path + " does not exist";
    case DosCause::FolderNotFound:
        return "the folder of " + path + " does not exist";
    case DosCause::TooLarge:
        return failure.detail.empty() ? path + " is too large" : failure.detail;
    case DosCause::Other:
        break;
    }
    return path + (failure.detail.empty() ? std::string(": I/O error") : ": " + failure.detail);
}

// Reads the thread's noted failure without comparing codes, unlike IoError::fromLastFailure, so it
// belongs directly after the call that failed.
std::string LastFailureCause()
{
    const DosFailure &failure = lastFailure();
    return failure.cause == DosCause::Locked ? std::string() : DescribeDosFailure(failure);
}

// Code 5 for USERS.DAT gives "File access denied (5): USERS.DAT". Codes without a text of their
// own, such as 162, read "I/O error" but still show their number.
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

// An empty cause adds no line break, so what() then reads the same as with the two-argument
// constructor.
IoError::IoError(int code, const std::string &fileName, const std::string &cause)
    : std::runtime_error(describe(code, fileName) + (cause.empty() ? std::string() : "\n" + cause))
    , m_code(code)
    , m_fileName(fileName)
    , m_cause(cause)
{
}

// Call it before anything else on this thread notes or clears a failure, since the cause comes
// from that one record.
IoError IoError::fromLastFailure(int code, const std::string &fileName)
{
    const DosFailure &failure = LastDosFailure();
    // The cause is used only when the noted code matches: with 5 noted and 101 passed, the error
    // carries no cause, so an older failure of another kind is not given as the reason. The file
    // names are not compared.
    return IoError(code, fileName, failure.code == code ? DescribeDosFailure(failure) : std::string());
}

} // namespace korvale
