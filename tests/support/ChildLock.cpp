#include "ChildLock.h"

#include "dos/DosFile.h"

#include <sys/wait.h>
#include <unistd.h>

namespace korvale::test {

ChildLock::ChildLock(const QString &path, int holdMs)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        return;
    }
    const std::string file = path.toStdString();
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(fds[0]);
        DosFile lock;
        const char ok = lock.open(file, ShareMode::Exclusive) == 0 ? '1' : '0';
        (void)!::write(fds[1], &ok, 1);
        ::usleep(static_cast<useconds_t>(holdMs) * 1000);
        ::_exit(0);
    }
    ::close(fds[1]);
    char ok = '0';
    if (m_pid > 0 && ::read(fds[0], &ok, 1) == 1) {
        m_held = ok == '1';
    }
    ::close(fds[0]);
}

ChildLock::~ChildLock()
{
    wait();
}

void ChildLock::wait()
{
    if (m_pid > 0) {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
}

} // namespace korvale::test
