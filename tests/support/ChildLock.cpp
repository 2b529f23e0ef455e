#include "ChildLock.h"

#include "dos/DosPath.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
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
    int ready[2];
    if (::pipe(ready) != 0) {
        return;
    }
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        // The child: take the lock, say so, and hold it for its time or until
        // it is ended (or the test process is gone).
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::_exit(1);
        }
        ::close(ready[0]);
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
        const char answer = locked ? 'y' : 'n';
        if (::write(ready[1], &answer, 1) != 1) {
            ::_exit(1);
        }
        if (holdMs >= 0) {
            ::usleep(static_cast<useconds_t>(holdMs) * 1000);
            ::_exit(0);
        }
        for (;;) {
            ::pause();
        }
    }
    ::close(ready[1]);
    char answer = 'n';
    m_held = m_pid > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
}

ChildLock::~ChildLock()
{
    release();
}

void ChildLock::release()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL); // the child holds nothing that needs an orderly end
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    m_held = false;
}

void ChildLock::wait()
{
    if (m_pid > 0) {
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
}

} // namespace korvale::test
