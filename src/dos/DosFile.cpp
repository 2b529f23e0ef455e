// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/DosFile.h"

#include "dos/Diagnostics.h"
#include "dos/DosError.h"
#include "dos/DosPath.h"
#include "dos/FileOwner.h"
#include "dos/LockHolder.h"
#include "dos/WriteGate.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace korvale {

namespace {

// ENOENT means "file not found" when the folder exists and "path not found" when
// it does not.
int openErrorCode(int err, const std::string &hostPath)
{
    // Takes the folder part and asks whether it exists: for "/bbs/gen/x" it checks "/bbs/gen". A
    // name with no slash, or with its only slash in front, has no folder part worth checking, so
    // it stays "file not found".
    if (err == ENOENT) {
        const std::size_t slash = hostPath.find_last_of('/');
        if (slash != std::string::npos && slash > 0) {
            struct stat st
            {
            };
            const std::string dir = hostPath.substr(0, slash);
            if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                return DosPathNotFound;
            }
        }
        return DosFileNotFound;
    }
    return DosErrorFromErrno(err);
}

// Notes a failed system call on the file and returns its DOS code.
int failed(int err, const std::string &hostPath, const std::string &dosPath, bool writing)
{
    const int code = openErrorCode(err, hostPath);
    // The cause comes from errno alone, which cannot tell a missing file from a missing folder. It
    // is narrowed here, so that the code and the cause agree. Callers pass errno by value, before
    // another call can change it.
    DosCause cause = DosCauseFromErrno(err);
    if (cause == DosCause::NotFound && code == DosPathNotFound) {
        cause = DosCause::FolderNotFound;
    }
    return NoteDosFailure(code, cause, dosPath, writing);
}

// What stands at a name that should be a regular file.
DosCause causeOfType(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return DosCause::Directory;
    }
    if (S_ISFIFO(mode)) {
        return DosCause::Fifo;
    }
    if (S_ISLNK(mode)) {
        return DosCause::Link;
    }
    return DosCause::Device;
}

// Sets or refuses at once; F_OFD_SETLK does not wait. The lock belongs to the open file
// description, not to the process, so two opens within this process also conflict, and closing
// some other descriptor of the same file does not drop it.
bool lockWhole(int fd, short type)
{
    // The empty braces matter: the kernel refuses an open-file-description lock whose l_pid is not
    // 0.
    struct flock fl
    {
    };
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    // Length 0 from start 0 means to the end of the file however far it grows, so records appended
    // later are covered too.
    fl.l_len = 0;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

const char *shareModeName(ShareMode mode)
{
    switch (mode) {
    case ShareMode::ReadShared:
        return "read-shared";
    case ShareMode::ReadWrite:
        return "read/write";
    case ShareMode::Exclusive:
        break;
    }
    return "exclusive";
}

// "/bbs/users" gives "/bbs", "/users" gives "/" and "users" gives ".". The result can always be
// opened as a folder name, never an empty string.
std::string folderOf(const std::string &hostPath)
{
    const std::size_t slash = hostPath.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : hostPath.substr(0, slash);
}

std::string nameOf(const std::string &hostPath)
{
    const std::size_t slash = hostPath.find_last_of('/');
    return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

// A rename changes the folder, not the file, so flushing the file alone would not keep the new
// name through a crash. Nothing is returned: the rename has already happened when the callers come
// here, and a failure could not take it back.
void syncFolderOf(const std::string &hostPath)
{
    const int dirFd = ::open(folderOf(hostPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

// 0 when nothing or a regular file stands at the host path; otherwise the
// cause is noted for dosPath and 5 returned.
int checkReplaceable(const std::string &hostPath, const std::string &dosPath)
{
    // lstat looks at the name itself. With stat, a link to a regular file would pass as a regular
    // file.
    struct stat st
    {
    };
    if (::lstat(hostPath.c_str(), &st) != 0) {
        const int err = errno;
        return err == ENOENT ? DosOk : failed(err, hostPath, dosPath, true);
    }
    if (!S_ISREG(st.st_mode)) {
        return NoteDosFailure(DosAccessDenied, causeOfType(st.st_mode), dosPath, true);
    }
    return DosOk;
}

// A move or link between two names, one of them empty: an empty name stands
// for no file, never for the current folder.
int refusedWithoutName(const std::string &fromDosPath, const std::string &toDosPath)
{
    if (!fromDosPath.empty() && !toDosPath.empty()) {
        return DosOk;
    }
    // The failure is noted under the name that was given; only when both are empty is the noted
    // name empty too.
    return NoteDosFailure(
        DosFileNotFound, DosCause::NotFound, fromDosPath.empty() ? toDosPath : fromDosPath, true);
}

} // namespace

DosFile::~DosFile()
{
    close();
}

// The source is left with -1, so its destructor does not close the descriptor now held here. The
// lock goes along, since it hangs on the open description and not on this object.
DosFile::DosFile(DosFile &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_name(std::move(other.m_name))
{
}

DosFile &DosFile::operator=(DosFile &&other) noexcept
{
    // Without this test, assigning a file to itself would close it and lose its lock.
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_name = std::move(other.m_name);
    }
    return *this;
}

// The order is fixed: check the write permission, open, make sure it is a regular file, lock, and
// only then empty it. m_fd is set at the very end, so each refusal leaves the object closed and
// has to close the local fd itself.
int DosFile::open(const std::string &dosPath, ShareMode mode, CreateMode create, LinkPolicy links)
{
    close();
    // Every share mode but the shared read takes the file from the nodes, so it
    // counts as writing, also where nothing is written (the crunch's hold).
    const bool writing = mode != ShareMode::ReadShared || create != CreateMode::OpenExisting;
    if (dosPath.empty()) {
        return NoteDosFailure(DosFileNotFound, DosCause::NotFound, dosPath, writing);
    }
    const std::string hostPath = DosPath::resolve(dosPath);
    if (writing) {
        if (const int refused = CheckWritable(hostPath, dosPath)) {
            return refused;
        }
    }
    // O_NONBLOCK: a FIFO where a file should be must not hang the window in open().
    int flags = O_CLOEXEC | O_NONBLOCK | (mode == ShareMode::ReadShared ? O_RDONLY : O_RDWR);
    if (create == CreateMode::OpenOrCreate || create == CreateMode::Truncate) {
        flags |= O_CREAT;
    }
    if (create == CreateMode::CreateNew) {
        flags |= O_CREAT | O_EXCL;
    }
    // CreateNew has O_EXCL, which already refuses a link at the name. For the other modes the
    // policy counts only when writing, so a ReadShared open of an existing file follows links even
    // under Refuse.
    if ((links == LinkPolicy::Refuse && writing) || create == CreateMode::CreateNew) {
        flags |= O_NOFOLLOW;
    }
    const int fd = ::open(hostPath.c_str(), flags, 0666);
    if (fd < 0) {
        const int err = errno;
        // Without O_NOFOLLOW, ELOOP can only mean too many links along the path, and that goes
        // through the ordinary errno mapping below.
        if (err == ELOOP && (flags & O_NOFOLLOW)) {
            return NoteDosFailure(DosAccessDenied, DosCause::Link, dosPath, writing);
        }
        return failed(err, hostPath, dosPath, writing);
    }
    // Only regular files are BBS files: a folder, a FIFO or a device is refused
    // as DOS refuses to open a directory.
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return NoteDosFailure(DosAccessDenied, causeOfType(st.st_mode), dosPath, writing);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Read locks go together, so any number of ReadShared and ReadWrite opens can hold the file at
    // once. One of them is enough to keep Exclusive out, and an Exclusive holder keeps out all the
    // others.
    const short lockType = mode == ShareMode::Exclusive ? F_WRLCK : F_RDLCK;
    if (!lockWhole(fd, lockType)) {
        // Saved first, because describing the lock holder, logging and closing may each change
        // errno. The descriptor must also stay open until the log line is written, as the
        // description is made from it.
        const int err = errno;
        Log(LogArea::Files, LogLevel::Info,
            [&] { return dosPath + ": open refused: " + DescribeLockHolder(fd); });
        ::close(fd);
        // POSIX lets a system report a conflicting lock with either of these two values. Anything
        // else is a fault of the lock call itself and not a sign that another holds the file.
        if (err == EAGAIN || err == EACCES) {
            return NoteDosFailure(DosAccessDenied, DosCause::Locked, dosPath, writing);
        }
        return failed(err, hostPath, dosPath, writing);
    }
    // Emptying happens only after the lock is ours, so a node's locked file is
    // never truncated under it.
    if (create == CreateMode::Truncate && ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        return failed(err, hostPath, dosPath, true);
    }
    m_fd = fd;
    m_name = dosPath;
    Log(LogArea::Files, LogLevel::Debug, [&] {
        return "opened " + dosPath + (hostPath == dosPath ? "" : " (" + hostPath + ")") + " "
            + shareModeName(mode);
    });
    return DosOk;
}

// May be called on a file that is already closed. m_name is kept, so that a later call on the
// closed file can still be reported under its name.
void DosFile::close()
{
    if (m_fd >= 0) {
        ::close(m_fd); // closing the description releases its lock
        m_fd = -1;
    }
}

std::int64_t DosFile::size() const
{
    struct stat st
    {
    };
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) {
        NoteDosFailure(DosReadError, DosCause::Other, m_name, false);
        throw IoError(DosReadError, m_name);
    }
    return st.st_size;
}

// pread takes the offset with each call and leaves the file position alone. An example: 64 bytes
// asked at offset 90 of a 100-byte file give 10, then 0 at offset 100, and 10 is returned.
std::size_t DosFile::readAt(std::int64_t offset, void *buffer, std::size_t count) const
{
    if (m_fd < 0 || offset < 0) {
        throw IoError(DosReadError, m_name);
    }
    auto *out = static_cast<char *>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(m_fd, out + done, count - done, offset + static_cast<std::int64_t>(done));
        if (n < 0) {
            // A signal arrived before anything was read; the same piece is asked for again.
            if (errno == EINTR) {
                continue;
            }
            NoteDosFailure(DosReadError, DosCauseFromErrno(errno), m_name, false);
            throw IoError(DosReadError, m_name);
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Carries on after a short write until all is written or a call fails. Only the length is put back
// after a failure: bytes already overwritten below the old end keep their new contents.
int DosFile::tryWriteAt(std::int64_t offset, const void *buffer, std::size_t count)
{
    if (m_fd < 0 || offset < 0) {
        return NoteDosFailure(DosWriteError, DosCause::Other, m_name, true);
    }
    struct stat before
    {
    };
    // The length must be taken before the first write, since it is what a failure cuts back to. If
    // it cannot be had, nothing is cut. An example: 150 bytes of a 400-byte record land at the end
    // of a 1000-byte file and the disk is full; 0 + 1000 + 150 is beyond 1000, so the file goes
    // back to 1000.
    const bool sized = ::fstat(m_fd, &before) == 0;
    const auto *in = static_cast<const char *>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(m_fd, in + done, count - done, offset + static_cast<std::int64_t>(done));
        if (n < 0) {
            const int err = errno;
            if (err == EINTR) {
                continue;
            }
            // What did land beyond the old end goes again: the file keeps its
            // length, so a record that did not fit leaves no part of itself.
            if (sized && offset + static_cast<std::int64_t>(done) > before.st_size) {
                (void)::ftruncate(m_fd, before.st_size);
            }
            // Missing rights keep their own code; every other failure, a full disk included, is
            // reported as a write error. The noted cause tells them apart.
            const int code = DosErrorFromErrno(err) == DosAccessDenied ? DosAccessDenied : DosWriteError;
            return NoteDosFailure(code, DosCauseFromErrno(err), m_name, true);
        }
        done += static_cast<std::size_t>(n);
    }
    return DosOk;
}

// The caller's length is taken as the true end and not checked. A value below the real end would
// overwrite what lies there, and a failure after a partial write would cut off everything beyond
// it.
int DosFile::tryAppendAt(std::int64_t length, const void *buffer, std::size_t count)
{
    if (m_fd < 0 || length < 0) {
        return NoteDosFailure(DosWriteError, DosCause::Other, m_name, true);
    }
    const auto *in = static_cast<const char *>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(m_fd, in + done, count - done, length + static_cast<std::int64_t>(done));
        if (n < 0) {
            const int err = errno;
            if (err == EINTR) {
                continue;
            }
            // When the first call fails nothing was added, so there is nothing to cut.
            if (done > 0) {
                (void)::ftruncate(m_fd, length);
            }
            const int code = DosErrorFromErrno(err) == DosAccessDenied ? DosAccessDenied : DosWriteError;
            return NoteDosFailure(code, DosCauseFromErrno(err), m_name, true);
        }
        done += static_cast<std::size_t>(n);
    }
    return DosOk;
}

// The exception is made from the failure tryWriteAt has just noted, so nothing that could note
// another may come between the two.
void DosFile::writeAt(std::int64_t offset, const void *buffer, std::size_t count)
{
    const int code = tryWriteAt(offset, buffer, count);
    if (code != DosOk) {
        throw IoError::fromLastFailure(code, m_name);
    }
}

void DosFile::truncate(std::int64_t length)
{
    if (m_fd < 0 || ::ftruncate(m_fd, length) != 0) {
        // On a closed file no system call has run and errno holds something older, so EBADF is
        // given as the reason.
        NoteDosFailure(DosWriteError, DosCauseFromErrno(m_fd < 0 ? EBADF : errno), m_name, true);
        throw IoError::fromLastFailure(DosWriteError, m_name);
    }
}

// Writes that returned without error may still fail on their way to the disk; such a failure shows
// up here.
void DosFile::sync()
{
    if (m_fd < 0 || ::fsync(m_fd) != 0) {
        NoteDosFailure(DosWriteError, DosCauseFromErrno(m_fd < 0 ? EBADF : errno), m_name, true);
        throw IoError::fromLastFailure(DosWriteError, m_name);
    }
}

void DosFile::startWriteBack(std::int64_t offset, std::int64_t length)
{
    // A length of 0 must not reach the call, which would take it as "to the end of the file".
    if (m_fd >= 0 && length > 0) {
        // Errors are left to sync(), which reports them.
        ::sync_file_range(m_fd, offset, length, SYNC_FILE_RANGE_WRITE);
    }
}

void DosFile::reserve(std::int64_t length)
{
    // FALLOC_FL_KEEP_SIZE leaves the file's length alone, so size() goes on reporting what was
    // written and not what was reserved.
    if (m_fd >= 0 && length > 0) {
        // Never a write of zeros in its place (as posix_fallocate would do
        // where the file system cannot): errors are left to the writes.
        ::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length));
    }
}

int DosErase(const std::string &dosPath)
{
    if (dosPath.empty()) {
        return NoteDosFailure(DosFileNotFound, DosCause::NotFound, dosPath, true);
    }
    const std::string hostPath = DosPath::resolve(dosPath);
    if (const int refused = CheckWritable(hostPath, dosPath)) {
        return refused;
    }
    struct stat st
    {
    };
    // Asked beforehand so that a folder gets its own cause. A link to a folder is not a folder to
    // lstat: unlink below removes the link and leaves the folder.
    if (::lstat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return NoteDosFailure(DosAccessDenied, DosCause::Directory, dosPath, true);
    }
    if (::unlink(hostPath.c_str()) != 0) {
        return failed(errno, hostPath, dosPath, true);
    }
    return DosOk;
}

// The kernel tests for the target and renames in one step, so a file that appears at the last
// moment is not overwritten. An occupied target is noted under the new name, other failures under
// the old one.
static int renameNoReplace(
    const std::string &from, const std::string &to, const std::string &fromDos, const std::string &toDos)
{
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        const int err = errno;
        if (err == EEXIST) {
            return NoteDosFailure(DosAccessDenied, DosCause::Exists, toDos, true);
        }
        if (err == EINVAL || err == ENOSYS) {
            // A file system without RENAME_NOREPLACE: link + unlink never replaces either.
            if (::link(from.c_str(), to.c_str()) != 0) {
                // The link is made before the old name goes, so the file has at least one name at
                // every moment, and link itself fails when the target exists.
                const int linkErr = errno;
                return linkErr == EEXIST ? NoteDosFailure(DosAccessDenied, DosCause::Exists, toDos, true)
                                         : failed(linkErr, from, fromDos, true);
            }
            ::unlink(from.c_str());
            return DosOk;
        }
        return failed(err, from, fromDos, true);
    }
    return DosOk;
}

int DosRename(const std::string &fromDosPath, const std::string &toDosPath)
{
    if (const int refused = refusedWithoutName(fromDosPath, toDosPath)) {
        return refused;
    }
    const std::string from = DosPath::resolve(fromDosPath);
    const std::string to = DosPath::resolve(toDosPath);
    // Both names are checked, since a rename changes the old folder as well as the new one. The
    // code is carried along rather than returned at once, so that refusals reach the log line
    // below.
    int code = CheckWritable(from, fromDosPath);
    if (code == DosOk) {
        code = CheckWritable(to, toDosPath);
    }
    if (code == DosOk) {
        code = renameNoReplace(from, to, fromDosPath, toDosPath);
    }
    Log(LogArea::Files, LogLevel::Info, [&] {
        return (code == DosOk ? "renamed " : "rename refused (DOS error " + std::to_string(code) + "): ")
            + from + " to " + to;
    });
    return code;
}

bool DosDirectoryExists(const std::string &dosPath)
{
    struct stat st
    {
    };
    const std::string hostPath = DosPath::resolve(dosPath);
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// stat follows links, so a link to a regular file counts as a file and a dangling link does not.
bool DosFileExists(const std::string &dosPath)
{
    struct stat st
    {
    };
    const std::string hostPath = DosPath::resolve(dosPath);
    return !dosPath.empty() && ::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string DosRealPath(const std::string &dosPath)
{
    if (dosPath.empty()) {
        return {};
    }
    // With a null buffer realpath allocates the result itself, which is why it is freed below.
    char *real = ::realpath(DosPath::resolve(dosPath).c_str(), nullptr);
    if (!real) {
        return {};
    }
    std::string result(real);
    std::free(real);
    return result;
}

int DosMakeDirectory(const std::string &dosPath)
{
    if (dosPath.empty()) {
        return NoteDosFailure(DosPathNotFound, DosCause::NotFound, dosPath, true);
    }
    const std::string hostPath = DosPath::resolve(dosPath);
    if (const int refused = CheckWritable(hostPath, dosPath)) {
        return refused;
    }
    // One level only: when the parent is missing, mkdir gives ENOENT and failed() turns it into
    // "path not found". The umask narrows the mode.
    if (::mkdir(hostPath.c_str(), 0777) != 0) {
        return failed(errno, hostPath, dosPath, true);
    }
    return DosOk;
}

int DosRemoveDirectory(const std::string &dosPath)
{
    if (dosPath.empty()) {
        return NoteDosFailure(DosPathNotFound, DosCause::NotFound, dosPath, true);
    }
    const std::string hostPath = DosPath::resolve(dosPath);
    if (const int refused = CheckWritable(hostPath, dosPath)) {
        return refused;
    }
    // rmdir refuses a folder that still holds something, so nothing inside is deleted.
    if (::rmdir(hostPath.c_str()) != 0) {
        return failed(errno, hostPath, dosPath, true);
    }
    return DosOk;
}

int DosCheckReplaceable(const std::string &dosPath)
{
    if (dosPath.empty()) {
        return NoteDosFailure(DosFileNotFound, DosCause::NotFound, dosPath, true);
    }
    return checkReplaceable(DosPath::resolve(dosPath), dosPath);
}

int DosRemoveLeftover(const std::string &dosPath)
{
    if (const int code = DosCheckReplaceable(dosPath)) {
        return code;
    }
    const std::string hostPath = DosPath::resolve(dosPath);
    struct stat st
    {
    };
    // The check above passes both for a free name and for a regular file. This second look tells
    // them apart, so that a free name does not need permission to write.
    if (::lstat(hostPath.c_str(), &st) != 0) {
        return DosOk; // nothing there
    }
    if (const int refused = CheckWritable(hostPath, dosPath)) {
        return refused;
    }
    // ENOENT means the file went away since the look above; the name is free, which is all the
    // caller wants.
    if (::unlink(hostPath.c_str()) != 0 && errno != ENOENT) {
        return failed(errno, hostPath, dosPath, true);
    }
    return DosOk;
}

// TemporaryNameFor("USERS", 4711, 0) gives ".USERS.korvale-new-4711-0". ParseTemporaryName takes
// this form apart, so the two must change together.
std::string TemporaryNameFor(const std::string &name, long pid, int n)
{
    return "." + name + ".korvale-new-" + std::to_string(pid) + "-" + std::to_string(n);
}

bool ParseTemporaryName(const std::string &name, long &pid)
{
    static const std::string marker = ".korvale-new-";
    if (name.size() < 2 || name[0] != '.') {
        return false;
    }
    // The last marker counts, as the file's own name may contain the same text. In
    // ".USERS.korvale-new-4711-0" it stands at 6; a position below 2 would leave no name between
    // the leading dot and the marker.
    const std::size_t at = name.rfind(marker);
    if (at == std::string::npos || at < 2) {
        return false;
    }
    const std::string rest = name.substr(at + marker.size());
    const std::size_t dash = rest.find('-');
    // For "4711-0" the dash is at 4. Both numbers must be there, and the process id may have at
    // most 9 digits, so the largest value, 999999999, cannot overflow even a 32-bit long.
    if (dash == std::string::npos || dash == 0 || dash + 1 >= rest.size() || dash > 9) {
        return false;
    }
    long value = 0;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (i == dash) {
            continue;
        }
        // The attempt number is checked for digits but not kept. A second dash fails here as well.
        if (rest[i] < '0' || rest[i] > '9') {
            return false;
        }
        if (i < dash) {
            value = value * 10 + (rest[i] - '0');
        }
    }
    if (value <= 0) {
        return false;
    }
    // pid is written only on success; after false the caller's value is unchanged.
    pid = value;
    return true;
}

bool ProcessAlive(long pid)
{
    // kill gives 0 and negative numbers a meaning of their own, process groups, so they must not
    // get through. The upper limit keeps the cast to pid_t from changing the number.
    if (pid <= 0 || pid > 0x3FFFFFFF) {
        return false;
    }
    // Signal 0 sends nothing and only asks whether the process could be signalled. EPERM means it
    // exists but belongs to another user. An id that has since been given to a new process counts
    // as alive.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

void IgnoreFileSizeSignal()
{
    struct sigaction ignore
    {
    };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

// Can be used again for another target: what an earlier open left uncommitted is thrown away
// first. After any code but 0 no temporary file is held, and commit() then refuses.
int AtomicFileWriter::open(const std::string &targetDosPath, const std::string &ownerOf)
{
    discard();
    if (targetDosPath.empty()) {
        // No name, no folder: nothing is made in the current one instead.
        return NoteDosFailure(DosFileNotFound, DosCause::NotFound, targetDosPath, true);
    }
    m_targetName = targetDosPath;
    m_targetPath = DosPath::resolve(targetDosPath);
    if (const int refused = CheckWritable(m_targetPath, targetDosPath)) {
        return refused;
    }
    // A link or anything but a file at the name is reported, never replaced.
    if (const int code = checkReplaceable(m_targetPath, targetDosPath)) {
        return code;
    }
    // An existing target decides the owner; ownerOf is asked only when the target gives none. With
    // neither, the new file is made with 0666 less the umask, like any other.
    FileOwner owner = OwnerOfHostPath(m_targetPath);
    if (!owner.known && !ownerOf.empty()) {
        owner = DosOwnerOf(ownerOf);
    }
    const std::string dir = folderOf(m_targetPath);
    const std::string base = nameOf(m_targetPath);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The temporary file goes in the target's own folder because rename cannot cross file
        // systems. For the root the folder part is left out, which gives "/.name" and not
        // "//.name".
        m_tempPath = (dir == "/" ? std::string() : dir) + "/" + TemporaryNameFor(base, ::getpid(), attempt);
        // Readable by this user alone until it has the old file's owner and mode.
        m_fd = ::open(m_tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
            owner.known ? 0600 : 0666);
        if (m_fd >= 0) {
            const int code = ApplyOwner(m_fd, owner, targetDosPath);
            if (code != DosOk) {
                discard();
            }
            return code;
        }
        // Only a name already taken, such as a leftover of an earlier process with the same id, is
        // worth another number. Any other failure would come back for each of them.
        if (errno != EEXIST) {
            const int code = failed(errno, m_tempPath, targetDosPath, true);
            m_tempPath.clear();
            return code;
        }
    }
    // The last name tried belongs to a file this writer did not make; were it kept, discard()
    // would delete that file.
    m_tempPath.clear();
    return NoteDosFailure(DosAccessDenied, DosCause::Exists, targetDosPath, true);
}

// Writes at the file position, so calls follow one another. A failure is not undone here: the
// temporary file is half written and must be discarded, as the destructor does when nobody
// commits.
void AtomicFileWriter::write(const void *buffer, std::size_t count)
{
    const auto *in = static_cast<const char *>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_fd, in + done, count - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            NoteDosFailure(DosWriteError, DosCauseFromErrno(errno), m_targetName, true);
            throw IoError::fromLastFailure(DosWriteError, m_targetName);
        }
        done += static_cast<std::size_t>(n);
    }
}

// Meant for a newly opened writer: the clone starts at the beginning of the file, while the two
// copies go on at the file position, and the results agree only when nothing was written before.
void AtomicFileWriter::copyFrom(const DosFile &source, std::int64_t length)
{
    if (m_fd < 0) {
        NoteDosFailure(DosWriteError, DosCause::Other, m_targetName, true);
        throw IoError::fromLastFailure(DosWriteError, m_targetName);
    }
    if (length <= 0) {
        return;
    }
    // A clone only where the whole source is what is asked for.
    if (source.size() == length && ::ioctl(m_fd, FICLONE, source.descriptor()) == 0) {
        ::lseek(m_fd, 0, SEEK_END);
        return;
    }
    // The kernel moves offset for the source and, because of the null, the file position of the
    // target. So when it stops after 1 MiB of 3, both stand at 1 MiB and the plain copy below
    // needs no seek.
    loff_t offset = 0;
    while (offset < length) {
        const ssize_t n = ::copy_file_range(
            source.descriptor(), &offset, m_fd, nullptr, static_cast<std::size_t>(length - offset), 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // Not possible between these files (another file system, an old
            // kernel), the source shorter, or a fault: the plain copy goes on
            // from here and tells which side failed.
            break;
        }
    }
    std::vector<char> buffer(std::size_t(1) << 20);
    while (offset < length) {
        // The last piece is cut to what is left: 2.5 MiB goes in pieces of 1, 1 and 0.5 MiB, so a
        // longer source is not copied beyond length.
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size()), length - offset));
        const std::size_t n = source.readAt(offset, buffer.data(), want);
        // readAt gives 0 only at the end of the source, so it is shorter than was asked for.
        // Without this the loop would not end.
        if (n == 0) {
            NoteDosFailure(DosReadError, DosCause::Other, source.name(), false);
            throw IoError(DosReadError, source.name());
        }
        write(buffer.data(), n);
        offset += static_cast<loff_t>(n);
    }
}

// The contents are flushed before the rename; the other way round, a crash could leave the
// target's name on a file whose data never reached the disk. The target is untouched until the
// rename.
int AtomicFileWriter::commit(bool durable)
{
    if (m_fd < 0) {
        return NoteDosFailure(DosWriteError, DosCause::Other, m_targetName, true);
    }
    if (durable && ::fsync(m_fd) != 0) {
        const int err = errno;
        discard();
        return NoteDosFailure(DosWriteError, DosCauseFromErrno(err), m_targetName, true);
    }
    // After a successful fsync the data is on the disk and the result of close no longer matters.
    // Without it, close is the last place where a write error can show.
    if (::close(m_fd) != 0 && !durable) {
        const int err = errno;
        // Linux gives the descriptor up even when close fails. Closing it again in discard() could
        // hit a file opened since under the same number.
        m_fd = -1;
        discard();
        return NoteDosFailure(DosWriteError, DosCauseFromErrno(err), m_targetName, true);
    }
    m_fd = -1;
    if (::rename(m_tempPath.c_str(), m_targetPath.c_str()) != 0) {
        // Worked out before discard(), whose unlink may change errno.
        const int code = failed(errno, m_targetPath, m_targetName, true);
        discard();
        return code;
    }
    // The temporary name no longer exists. Cleared, it gives a later discard() nothing to delete.
    m_tempPath.clear();
    Log(LogArea::Files, LogLevel::Info, [&] { return "replaced " + m_targetPath + " with its new version"; });
    if (durable) {
        // Make the rename itself durable.
        syncFolderOf(m_targetPath);
    }
    return DosOk;
}

// May be called at any time and more than once. m_targetName is left as it is, because commit()
// notes its failure under that name after discarding.
void AtomicFileWriter::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

// Flushes only the target's folder after the rename, so the contents of the file put in place have
// to be synced by the caller beforehand.
int DosReplace(const std::string &fromDosPath, const std::string &toDosPath)
{
    if (const int refused = refusedWithoutName(fromDosPath, toDosPath)) {
        return refused;
    }
    const std::string from = DosPath::resolve(fromDosPath);
    const std::string to = DosPath::resolve(toDosPath);
    int code = CheckWritable(from, fromDosPath);
    if (code == DosOk) {
        code = CheckWritable(to, toDosPath);
    }
    if (code != DosOk) {
        return code;
    }
    // Only a regular file takes the name: the target never becomes a link.
    struct stat st
    {
    };
    if (::lstat(from.c_str(), &st) != 0) {
        return failed(errno, from, fromDosPath, true);
    }
    if (!S_ISREG(st.st_mode)) {
        return NoteDosFailure(DosAccessDenied, causeOfType(st.st_mode), fromDosPath, true);
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return failed(errno, from, fromDosPath, true);
    }
    syncFolderOf(to);
    return DosOk;
}

namespace {

// Returns a reference so that SetLinkCall stores into the same pointer DosLink reads. It is shared
// by the whole process and has no lock.
LinkCall &linkCall()
{
    static LinkCall call = nullptr;
    return call;
}

} // namespace

void SetLinkCall(LinkCall call)
{
    linkCall() = call;
}

int DosLink(const std::string &fromDosPath, const std::string &toDosPath)
{
    if (const int refused = refusedWithoutName(fromDosPath, toDosPath)) {
        return refused;
    }
    const std::string from = DosPath::resolve(fromDosPath);
    const std::string to = DosPath::resolve(toDosPath);
    // Only the new name is checked, unlike in DosRename: the old name stays where it is and its
    // folder does not change.
    if (const int refused = CheckWritable(to, toDosPath)) {
        return refused;
    }
    const LinkCall call = linkCall() ? linkCall() : ::link;
    if (call(from.c_str(), to.c_str()) != 0) {
        const int err = errno;
        return err == EEXIST ? NoteDosFailure(DosAccessDenied, DosCause::Exists, toDosPath, true)
                             : failed(err, from, fromDosPath, true);
    }
    return DosOk;
}

namespace {

// identity is filled in only on success. The size is part of the comparison, so the same file
// looked at before and after it grew gives two identities that are not equal.
bool identityFromStamp(const FileStamp &stamp, DosFileIdentity &identity)
{
    if (!stamp.known() || !stamp.regular) {
        return false;
    }
    identity = { static_cast<std::uint64_t>(stamp.dev), static_cast<std::uint64_t>(stamp.ino), stamp.size };
    return true;
}

} // namespace

bool DosIdentityOf(const std::string &dosPath, DosFileIdentity &identity)
{
    return !dosPath.empty() && identityFromStamp(FileStamp::ofPath(dosPath), identity);
}

bool DosIdentityOf(const DosFile &file, DosFileIdentity &identity)
{
    return file.isOpen() && identityFromStamp(file.stamp(), identity);
}

} // namespace korvale
