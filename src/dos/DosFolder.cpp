// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/DosFolder.h"

#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/DosPath.h"
#include "dos/WriteGate.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace korvale {

// Keeps one folder open as a descriptor and lists, inspects, renames and deletes names relative to
// it, so the path is walked only once, in open. The host path is kept beside the descriptor to
// build the paths for the write check and for failure notes. rename and erase share one order:
// descriptor check, CheckWritable, system call, then NoteDosFailure if that failed.
// removeDeadTemporaries is built from list and erase.
DosFolder::~DosFolder()
{
    close();
}

int DosFolder::open(const std::string &dosPath)
{
    // Closing first lets one object be opened again without leaking the earlier descriptor, and a
    // failed open then leaves no folder open rather than the old one.
    close();
    if (dosPath.empty()) {
        // An empty name is no folder, not the current one.
        m_hostPath.clear();
        return DosPathNotFound;
    }
    m_hostPath = DosPath::resolve(dosPath);
    // resolve keeps a trailing slash, and the other methods append "/" + name, so it is dropped
    // here; the size test keeps the root "/" whole.
    while (m_hostPath.size() > 1 && m_hostPath.back() == '/') {
        m_hostPath.pop_back();
    }
    m_fd = ::open(m_hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        const int err = errno;
        return err == ENOENT || err == ENOTDIR ? DosPathNotFound : DosErrorFromErrno(err);
    }
    return DosOk;
}

void DosFolder::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

std::vector<std::string> DosFolder::list() const
{
    std::vector<std::string> names;
    if (m_fd < 0) {
        return names;
    }
    // A new descriptor for each listing: closedir will close it, which must not happen to m_fd,
    // and a dup would share its read position, so a second listing would start at the end.
    const int fd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return names;
    }
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (const dirent *e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    return names;
}

DosFolder::Entry DosFolder::entry(const std::string &name) const
{
    struct stat st
    {
    };
    // The name itself is judged, not what it points to: a symbolic link is Other even when its
    // target is a regular file.
    if (m_fd < 0 || ::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return Entry::Missing;
    }
    return S_ISREG(st.st_mode) ? Entry::File : Entry::Other;
}

bool DosFolder::inodeOf(const std::string &name, std::uint64_t &inode) const
{
    struct stat st
    {
    };
    // inode is written only on success; on false the caller's value is untouched.
    if (m_fd < 0 || ::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    inode = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

int DosFolder::rename(const std::string &from, const std::string &to)
{
    if (m_fd < 0) {
        return NoteDosFailure(DosPathNotFound, DosCause::FolderNotFound, m_hostPath + "/" + from, true);
    }
    if (const int refused = CheckWritable(m_hostPath + "/" + to, m_hostPath + "/" + to)) {
        return refused;
    }
    // The kernel tests for the target and renames in one step, so no other process can create the
    // target in between.
    if (::syscall(SYS_renameat2, m_fd, from.c_str(), m_fd, to.c_str(), RENAME_NOREPLACE) == 0) {
        return DosOk;
    }
    const int err = errno;
    if (err == EEXIST) {
        return NoteDosFailure(DosAccessDenied, DosCause::Exists, m_hostPath + "/" + to, true);
    }
    if (err == EINVAL || err == ENOSYS) {
        // A file system without RENAME_NOREPLACE: link + unlink never replaces either.
        if (::linkat(m_fd, from.c_str(), m_fd, to.c_str(), 0) != 0) {
            const int linkErr = errno;
            return linkErr == EEXIST
                ? NoteDosFailure(DosAccessDenied, DosCause::Exists, m_hostPath + "/" + to, true)
                : NoteDosFailure(
                    DosErrorFromErrno(linkErr), DosCauseFromErrno(linkErr), m_hostPath + "/" + from, true);
        }
        ::unlinkat(m_fd, from.c_str(), 0);
        return DosOk;
    }
    return NoteDosFailure(DosErrorFromErrno(err), DosCauseFromErrno(err), m_hostPath + "/" + from, true);
}

int DosFolder::erase(const std::string &name)
{
    const std::string path = m_hostPath + "/" + name;
    if (m_fd < 0) {
        return NoteDosFailure(DosPathNotFound, DosCause::FolderNotFound, path, true);
    }
    if (const int refused = CheckWritable(path, path)) {
        return refused;
    }
    // With flags 0 this removes files and links but fails on a directory.
    if (::unlinkat(m_fd, name.c_str(), 0) == 0) {
        return DosOk;
    }
    const int err = errno;
    return NoteDosFailure(DosErrorFromErrno(err), DosCauseFromErrno(err), path, true);
}

std::vector<std::string> DosFolder::removeDeadTemporaries()
{
    std::vector<std::string> removed;
    // list returns a finished copy, so erasing inside the loop cannot disturb a directory read in
    // progress.
    for (const std::string &name : list()) {
        long pid = 0;
        // Only names of Korvale's own making, whose process is gone; a folder
        // of such a name is nobody's temporary file.
        if (!ParseTemporaryName(name, pid) || ProcessAlive(pid)) {
            continue;
        }
        struct stat st
        {
        };
        if (::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) {
            continue;
        }
        // A refused or failed deletion only leaves the name out of the result; the loop goes on.
        if (erase(name) == DosOk) {
            removed.push_back(name);
        }
    }
    return removed;
}

void DosFolder::sync()
{
    // fsync on a directory writes out its entries, not the contents of the files in it.
    if (m_fd >= 0) {
        ::fsync(m_fd);
    }
}

} // namespace korvale
