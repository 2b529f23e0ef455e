// SPDX-License-Identifier: GPL-3.0-or-later
#include "ForkedChild.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvale::test {

ForkedChild::~ForkedChild()
{
    stop();
}

void ForkedChild::start(const std::function<bool()> &setUp, const std::function<void()> &body)
{
    // Ends an earlier child first, since m_pid can track only one.
    stop();
    int ready[2];
    if (::pipe(ready) != 0) {
        return;
    }
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before the prctl call sends no death signal any more; the changed
        // parent id reveals it.
        if (::getppid() != parent) {
            ::_exit(1);
        }
        ::close(ready[0]);
        const char answer = setUp() ? 'y' : 'n';
        if (::write(ready[1], &answer, 1) != 1 || answer != 'y') {
            ::_exit(1);
        }
        ::close(ready[1]);
        if (body) {
            body();
            ::_exit(0);
        }
        for (;;) {
            ::pause();
        }
    }
    ::close(ready[1]);
    char answer = 'n';
    // If the child dies without answering, read returns 0 and the setup counts as failed. This
    // needs the parent's own write end closed first, or read would block forever.
    m_ready = m_pid > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
}

void ForkedChild::stop()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    m_ready = false;
}

void ForkedChild::wait()
{
    if (m_pid > 0) {
        ::waitpid(m_pid, nullptr, 0);
        // Forgetting the reaped pid keeps stop() from signalling a process that reuses it. m_ready
        // stays as it was.
        m_pid = -1;
    }
}

} // namespace korvale::test
