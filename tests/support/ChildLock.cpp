// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildLock.h"

#include "dos/DosPath.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace korvale::test {

ChildLock::ChildLock(const QString &path, Kind kind)
{
    start(path, kind, -1);
}

ChildLock::ChildLock(const QString &path, int holdMs, Kind kind)
{
    start(path, kind, holdMs);
}

void ChildLock::start(const QString &path, Kind kind, int holdMs)
{
    const std::string file = DosPath::resolve(path.toStdString());
    // The child takes the lock, says so, and holds it for its time or until it
    // is ended.
    const auto lock = [&file, kind]() {
        const int fd = ::open(file.c_str(), O_RDWR);
        struct flock fl
        {
        };
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        bool locked = fd >= 0 && ::fcntl(fd, kind == Kind::Record ? F_SETLK : F_OFD_SETLK, &fl) == 0;
        if (locked && kind == Kind::Unseen) {
            // The mapping keeps the open file description, and with it the
            // lock, after the descriptor is closed.
            locked = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0) != MAP_FAILED;
            ::close(fd);
        }
        return locked;
    };
    if (holdMs < 0) {
        m_child.start(lock);
    } else {
        m_child.start(lock, [holdMs]() { ::usleep(static_cast<useconds_t>(holdMs) * 1000); });
    }
}

void ChildLock::release()
{
    m_child.stop();
}

void ChildLock::wait()
{
    m_child.wait();
}

} // namespace korvale::test
