// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/FolderLock.h"

#include "dos/DosError.h"
#include "dos/DosPath.h"
#include "dos/LockHolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace korvale {

// Takes an exclusive flock on a folder's own descriptor without waiting. lock() first gives up the
// folder held before, even when the new attempt then fails, and keeps the descriptor in m_fd only
// on success.
FolderLock::~FolderLock()
{
    release();
}

int FolderLock::lock(const std::string &dosDir)
{
    release();
    m_holder = 0;
    const std::string dir = dosDir.empty() ? std::string(".") : dosDir;
    const std::string host = DosPath::resolve(dir);
    // The folder itself, every link resolved: one board reached by two names
    // is one lock. Read-only and never blocking.
    const int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        return NoteDosFailure(DosErrorFromErrno(err), DosCauseFromErrno(err), dir, false);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        // The lock belongs to this one open of the folder, so a second FolderLock in the same
        // process is refused here too.
        if (err == EWOULDBLOCK) {
            struct stat st
            {
            };
            // Device and inode are the key for the holder's lookup; if fstat fails, m_holder stays
            // 0.
            if (::fstat(fd, &st) == 0) {
                m_holder = FlockHolder(st.st_dev, st.st_ino);
            }
            ::close(fd);
            return NoteDosFailure(DosAccessDenied, DosCause::Locked, dir, false);
        }
        ::close(fd);
        return NoteDosFailure(DosErrorFromErrno(err), DosCauseFromErrno(err), dir, false);
    }
    m_fd = fd;
    return DosOk;
}

void FolderLock::release()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace korvale
