#include "ChildLock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvale::test {

ChildLock::ChildLock(const QString &path)
{
    const QByteArray hostPath = QFile::encodeName(path);
    int ready[2];
    int hold[2];
    if (::pipe(ready) != 0 || ::pipe(hold) != 0) {
        return;
    }
    m_child = ::fork();
    if (m_child == 0) {
        ::close(ready[0]);
        ::close(hold[1]);
        char answer = 'n';
        const int fd = ::open(hostPath.constData(), O_RDWR);
        struct flock fl
        {
        };
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &fl) == 0) {
            answer = 'y';
        }
        if (::write(ready[1], &answer, 1) != 1) {
            ::_exit(1);
        }
        char c;
        while (::read(hold[0], &c, 1) < 0) { }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    m_release = hold[1];
    char answer = 'n';
    if (m_child > 0 && ::read(ready[0], &answer, 1) == 1) {
        m_locked = answer == 'y';
    }
    ::close(ready[0]);
}

ChildLock::~ChildLock()
{
    release();
}

void ChildLock::release()
{
    if (m_release >= 0) {
        ::close(m_release); // the child's read ends, it exits, its lock goes
        m_release = -1;
    }
    if (m_child > 0) {
        ::waitpid(m_child, nullptr, 0);
        m_child = -1;
    }
    m_locked = false;
}

} // namespace korvale::test
