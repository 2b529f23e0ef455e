/*
 * Does file work with DOS paths and DOS error codes on top of POSIX calls. A DosFile opens a
 * regular file, locks the whole of it and keeps the lock until close(); reads and writes name
 * their offset, so there is no current position to maintain. Opening, erasing and renaming return
 * a code, while readAt(), writeAt() and size() throw IoError. AtomicFileWriter expects open(),
 * write() and commit() in that order: the data goes to a temporary file beside the target, a
 * rename puts it in place, and discard() removes what was not committed.
 */
#include "dos/DosFile.h"

#include "dos/Diagnostics.h"
#include "dos/DosError.h"
#include "dos/DosPath.h"
#include "dos/FileStamp.h"
#include "dos/LockHolder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace korvale {

namespace {

// ENOENT means "file not found" when the folder exists and "path not found" when
// it does not.
int openErrorCode(int err, const std::string &hostPath)
{
    if (err == ENOENT) {
        const std::size_t slash = hostPath.find_last_of('/');
        // A file directly under the root needs no folder check. For /data/x.dat the folder /data
        // is looked up, and if it is missing the result is 3 instead of 2.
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

// Tries the lock without waiting. An open-file-description lock belongs to this one open, not to
// the process, so two DosFile objects in the same program can refuse each other, and closing one
// does not drop the other's lock.
bool lockWhole(int fd, short type)
{
    // The zeroed structure matters: l_pid must be 0 for this kind of lock. A length of 0 covers
    // the file to its end, however far it grows.
    struct flock fl
    {
    };
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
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

} // namespace

DosFile::~DosFile()
{
    close();
}

// The source is left with -1, so its destructor does not close the descriptor that moved here.
DosFile::DosFile(DosFile &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_name(std::move(other.m_name))
{
}

DosFile &DosFile::operator=(DosFile &&other) noexcept
{
    // Without this test a self-move would close the file it is meant to keep.
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_name = std::move(other.m_name);
    }
    return *this;
}

int DosFile::open(const std::string &dosPath, ShareMode mode, CreateMode create)
{
    // The previous file and its lock are given up first, even if the new open then fails.
    close();
    if (dosPath.empty()) {
        return DosFileNotFound;
    }
    const std::string hostPath = DosPath::resolve(dosPath);
    // O_NONBLOCK: a FIFO where a file should be must not hang the window in open().
    int flags = O_CLOEXEC | O_NONBLOCK | (mode == ShareMode::ReadShared ? O_RDONLY : O_RDWR);
    if (create == CreateMode::OpenOrCreate) {
        flags |= O_CREAT;
    }
    if (create == CreateMode::Truncate) {
        flags |= O_CREAT;
    }
    const int fd = ::open(hostPath.c_str(), flags, 0666);
    if (fd < 0) {
        return openErrorCode(errno, hostPath);
    }
    // Only regular files are BBS files: a folder, a FIFO or a device is refused
    // as DOS refuses to open a directory.
    struct stat st
    {
    };
    // Checking the descriptor instead of the path makes sure that the file tested is the one
    // opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return DosAccessDenied;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // ReadWrite takes a read lock too, so several ReadShared and ReadWrite opens can coexist; it
    // is Exclusive that shuts out the others and is refused while any of them holds the file. The
    // write lock needs a descriptor open for writing, which O_RDWR provides.
    const short lockType = mode == ShareMode::Exclusive ? F_WRLCK : F_RDLCK;
    if (!lockWhole(fd, lockType)) {
        // Saved at once, because the logging and the close() below may change errno.
        const int err = errno;
        Log(LogArea::Files, LogLevel::Info,
            [&] { return dosPath + ": open refused: " + DescribeLockHolder(fd); });
        ::close(fd);
        return (err == EAGAIN || err == EACCES) ? DosAccessDenied : DosErrorFromErrno(err);
    }
    // Emptying happens only after the lock is ours, so a node's locked file is
    // never truncated under it.
    if (create == CreateMode::Truncate && ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        return DosErrorFromErrno(err);
    }
    m_fd = fd;
    m_name = dosPath;
    Log(LogArea::Files, LogLevel::Debug, [&] {
        return "opened " + dosPath + (hostPath == dosPath ? "" : " (" + hostPath + ")") + " "
            + shareModeName(mode);
    });
    return DosOk;
}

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
        throw IoError(DosReadError, m_name);
    }
    return st.st_size;
}

// Returns fewer bytes than asked only at the end of the file: 1781 bytes wanted at offset 1781 of
// a 3000-byte file give 1219. Callers have to check the count.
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
            if (errno == EINTR) {
                // A signal interrupted the call before anything was read; the same stretch is
                // tried again.
                continue;
            }
            throw IoError(DosReadError, m_name);
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Reports failure as a code where writeAt() throws. A failure partway leaves the bytes already
// written in the file.
int DosFile::tryWriteAt(std::int64_t offset, const void *buffer, std::size_t count)
{
    if (m_fd < 0 || offset < 0) {
        return DosWriteError;
    }
    const auto *in = static_cast<const char *>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(m_fd, in + done, count - done, offset + static_cast<std::int64_t>(done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Access denied keeps its own code; other failures, a bad descriptor included, become
            // a disk write error.
            return errno == ENOSPC                            ? DosWriteError
                : DosErrorFromErrno(errno) == DosAccessDenied ? DosAccessDenied
                                                              : DosWriteError;
        }
        done += static_cast<std::size_t>(n);
    }
    return DosOk;
}

void DosFile::writeAt(std::int64_t offset, const void *buffer, std::size_t count)
{
    const int code = tryWriteAt(offset, buffer, count);
    if (code != DosOk) {
        throw IoError(code, m_name);
    }
}

// A length beyond the current end extends the file with zero bytes.
void DosFile::truncate(std::int64_t length)
{
    if (m_fd < 0 || ::ftruncate(m_fd, length) != 0) {
        throw IoError(DosWriteError, m_name);
    }
}

void DosFile::sync()
{
    if (m_fd < 0 || ::fsync(m_fd) != 0) {
        throw IoError(DosWriteError, m_name);
    }
}

int DosErase(const std::string &dosPath)
{
    if (dosPath.empty()) {
        return DosFileNotFound;
    }
    const std::string hostPath = DosPath::resolve(dosPath);
    struct stat st
    {
    };
    // lstat() does not follow links, so a symbolic link to a folder is no folder here and the link
    // itself is removed.
    if (::lstat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return DosAccessDenied;
    }
    if (::unlink(hostPath.c_str()) != 0) {
        return openErrorCode(errno, hostPath);
    }
    return DosOk;
}

static int renameNoReplace(const std::string &from, const std::string &to)
{
    // The flag makes the existence test and the rename one step; a plain rename() would silently
    // replace a file already at the target.
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        const int err = errno;
        if (err == EEXIST) {
            return DosAccessDenied;
        }
        if (err == EINVAL || err == ENOSYS) {
            // A file system without RENAME_NOREPLACE: link + unlink never replaces either.
            if (::link(from.c_str(), to.c_str()) != 0) {
                return errno == EEXIST ? DosAccessDenied : openErrorCode(errno, from);
            }
            ::unlink(from.c_str());
            return DosOk;
        }
        return openErrorCode(err, from);
    }
    return DosOk;
}

// An existing target gives DosAccessDenied and both files stay; DosReplace() is the call that
// overwrites.
int DosRename(const std::string &fromDosPath, const std::string &toDosPath)
{
    const std::string from = DosPath::resolve(fromDosPath);
    const std::string to = DosPath::resolve(toDosPath);
    const int code = renameNoReplace(from, to);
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

// stat() follows links, so a link to a regular file counts as existing and a dangling one does
// not.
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
    // With a null buffer realpath() allocates the result, which has to be freed here. It fails for
    // a path that does not exist, and the caller then gets an empty string.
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
    const std::string hostPath = DosPath::resolve(dosPath);
    // An existing name gives 5 and a missing parent folder gives 3. The process umask narrows the
    // 0777.
    if (::mkdir(hostPath.c_str(), 0777) != 0) {
        return openErrorCode(errno, hostPath);
    }
    return DosOk;
}

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

int AtomicFileWriter::open(const std::string &targetDosPath)
{
    discard();
    m_targetName = targetDosPath;
    m_targetPath = DosPath::resolve(targetDosPath);
    const std::size_t slash = m_targetPath.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : m_targetPath.substr(0, slash);
    const std::string base = slash == std::string::npos ? m_targetPath : m_targetPath.substr(slash + 1);
    // The temporary file sits in the target's folder because rename() cannot cross file systems.
    // For /bbs/USERS.DAT and process 1234 the first name is /bbs/.USERS.DAT.korvale-new-1234-0;
    // O_EXCL refuses a name already taken, and the next number is tried.
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_tempPath = (dir.empty() ? std::string() : dir) + "/." + base + ".korvale-new-"
            + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        m_fd = ::open(m_tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            // Keep the permissions of the file being replaced.
            struct stat st
            {
            };
            if (::stat(m_targetPath.c_str(), &st) == 0) {
                ::fchmod(m_fd, st.st_mode & 07777);
            }
            return DosOk;
        }
        if (errno != EEXIST) {
            const int code = openErrorCode(errno, m_tempPath);
            // Forgetting the name keeps discard() from unlinking a file this writer did not
            // create.
            m_tempPath.clear();
            return code;
        }
    }
    m_tempPath.clear();
    return DosAccessDenied;
}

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
            // The temporary file stays until discard() or the destructor; the target is still
            // untouched.
            throw IoError(DosWriteError, m_targetName);
        }
        done += static_cast<std::size_t>(n);
    }
}

int AtomicFileWriter::commit(bool durable)
{
    if (m_fd < 0) {
        return DosWriteError;
    }
    // The contents must reach the disk before the rename, or a crash could leave the target's name
    // on incomplete data.
    if (durable && ::fsync(m_fd) != 0) {
        discard();
        return DosWriteError;
    }
    // Without the fsync() a failed close() may be the last sign of a lost write, so it counts. The
    // descriptor is marked closed either way, so that discard() does not close it a second time.
    if (::close(m_fd) != 0 && !durable) {
        m_fd = -1;
        discard();
        return DosWriteError;
    }
    m_fd = -1;
    // Anyone opening the target finds either the old file or the complete new one; those who
    // already have it open keep the old one.
    if (::rename(m_tempPath.c_str(), m_targetPath.c_str()) != 0) {
        const int code = openErrorCode(errno, m_targetPath);
        discard();
        return code;
    }
    // The temporary name is gone after the rename, so nothing is left for discard() to remove.
    m_tempPath.clear();
    Log(LogArea::Files, LogLevel::Info, [&] { return "replaced " + m_targetPath + " with its new version"; });
    if (!durable) {
        return DosOk;
    }
    // Make the rename itself durable.
    const std::size_t slash = m_targetPath.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : m_targetPath.substr(0, slash + 1);
    const int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return DosOk;
}

// May be called repeatedly: both members are reset, and after a successful commit() it does
// nothing.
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

} // namespace korvale

namespace korvale {

namespace {

// Makes a rename in this folder durable where possible; a failure is not reported, as the rename
// has already happened. Keeping the slash turns /x into the folder / and not an empty name.
void syncFolderOf(const std::string &hostPath)
{
    const std::size_t slash = hostPath.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : hostPath.substr(0, slash + 1);
    const int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

} // namespace

// Syncs the folder but not the file's contents, which the caller has to sync beforehand if they
// must survive a crash.
int DosReplace(const std::string &fromDosPath, const std::string &toDosPath)
{
    const std::string from = DosPath::resolve(fromDosPath);
    const std::string to = DosPath::resolve(toDosPath);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return openErrorCode(errno, from);
    }
    syncFolderOf(to);
    return DosOk;
}

// Gives the same file a second name and refuses an existing target with DosAccessDenied.
int DosLink(const std::string &fromDosPath, const std::string &toDosPath)
{
    const std::string from = DosPath::resolve(fromDosPath);
    const std::string to = DosPath::resolve(toDosPath);
    if (::link(from.c_str(), to.c_str()) != 0) {
        return errno == EEXIST ? DosAccessDenied : openErrorCode(errno, from);
    }
    return DosOk;
}

namespace {

// On false, identity keeps its former value.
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

// Asks the open file, not its name: after a replacement the path leads to a new file while this
// handle stays on the old one.
bool DosIdentityOf(const DosFile &file, DosFileIdentity &identity)
{
    return file.isOpen() && identityFromStamp(FileStamp::of(file), identity);
}

} // namespace korvale
