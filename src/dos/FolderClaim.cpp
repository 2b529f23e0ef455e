// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/FolderClaim.h"

#include "dos/DosError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace korvale {

// Claims a folder by write-locking a small file in it that also carries the holder's process
// number as text. claim() gives up any earlier claim, opens the file, locks it without waiting and
// only then writes the number. The open descriptor in m_fd carries the lock, so closing it ends
// the claim, while the file stays on disk.
FolderClaim::~FolderClaim()
{
    release();
}

std::string FolderClaim::claimPath(const std::string &folder)
{
    // Joined without a separator, so the folder must end in one: "/a/b/" gives "/a/b/KORVALE.PID".
    return folder + "KORVALE.PID";
}

int FolderClaim::claim(const std::string &folder)
{
    release();
    m_holder = 0;
    const std::string path = claimPath(folder);
    // Korvale's own file: never through a link, never blocking on a FIFO.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        if (err == ELOOP) {
            return NoteDosFailure(DosAccessDenied, DosCause::Link, path, true);
        }
        return NoteDosFailure(DosErrorFromErrno(err), DosCauseFromErrno(err), path, true);
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return NoteDosFailure(DosAccessDenied, DosCause::Other, path, true, "not a regular file");
    }
    struct flock fl
    {
    };
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        const int err = errno;
        char text[32] = {};
        // One byte stays zero to end the text for strtol; a file still empty leaves m_holder at 0.
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        if (n > 0) {
            m_holder = std::strtol(text, nullptr, 10);
        }
        ::close(fd);
        if (err == EAGAIN || err == EACCES) {
            return NoteDosFailure(DosAccessDenied, DosCause::Locked, path, true);
        }
        return NoteDosFailure(DosErrorFromErrno(err), DosCauseFromErrno(err), path, true);
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Only with the lock held: emptying the file earlier would wipe the number of the process that
    // holds it.
    if (::ftruncate(fd, 0) != 0
        || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        const int err = errno;
        ::close(fd);
        return NoteDosFailure(DosWriteError, DosCauseFromErrno(err), path, true);
    }
    m_fd = fd;
    return DosOk;
}

void FolderClaim::release()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace korvale
