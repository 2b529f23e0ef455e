/*
 * Keeps one directory descriptor and runs each lookup, rename and deletion relative to it, so the
 * work stays in the folder that was opened even if its path is renamed meanwhile. Only open goes
 * through DosPath; the names passed afterwards must match the disk exactly. Until open succeeds,
 * list is empty, entry answers Missing, inodeOf is false, rename and erase return DosPathNotFound,
 * and sync does nothing.
 */
#include "dos/DosFolder.h"

#include "dos/DosError.h"
#include "dos/DosPath.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace korvale {

DosFolder::~DosFolder()
{
    close();
}

int DosFolder::open(const std::string &dosPath)
{
    close();
    m_hostPath = DosPath::resolve(dosPath);
    // "/srv/flags//" becomes "/srv/flags"; the size test keeps a lone "/" from becoming empty.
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
    // closedir closes the descriptor it was given, so the listing gets its own and m_fd stays
    // usable. Opening "." again, unlike dup, also gives a separate read position, so each call
    // lists from the start.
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
    // Links are not followed: a link inside the folder is Other, even when it points to a regular
    // file.
    if (m_fd < 0 || ::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return Entry::Missing;
    }
    return S_ISREG(st.st_mode) ? Entry::File : Entry::Other;
}

// On false, inode keeps the value the caller had in it.
bool DosFolder::inodeOf(const std::string &name, std::uint64_t &inode) const
{
    struct stat st
    {
    };
    if (m_fd < 0 || ::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    inode = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

int DosFolder::rename(const std::string &from, const std::string &to)
{
    if (m_fd < 0) {
        return DosPathNotFound;
    }
    // The kernel checks the target and renames in one step, so another process cannot create the
    // target in between.
    if (::syscall(SYS_renameat2, m_fd, from.c_str(), m_fd, to.c_str(), RENAME_NOREPLACE) == 0) {
        return DosOk;
    }
    const int err = errno;
    if (err == EEXIST) {
        return DosAccessDenied;
    }
    if (err == EINVAL || err == ENOSYS) {
        // A file system without RENAME_NOREPLACE: link + unlink never replaces either.
        if (::linkat(m_fd, from.c_str(), m_fd, to.c_str(), 0) != 0) {
            return errno == EEXIST ? DosAccessDenied : DosErrorFromErrno(errno);
        }
        ::unlinkat(m_fd, from.c_str(), 0);
        return DosOk;
    }
    return DosErrorFromErrno(err);
}

int DosFolder::erase(const std::string &name)
{
    if (m_fd < 0) {
        return DosPathNotFound;
    }
    return ::unlinkat(m_fd, name.c_str(), 0) == 0 ? DosOk : DosErrorFromErrno(errno);
}

void DosFolder::sync()
{
    if (m_fd >= 0) {
        ::fsync(m_fd);
    }
}

} // namespace korvale
