#include "ChildOpen.h"

#include "dos/DosPath.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace korvale::test {

namespace {

void sleepMs(int ms)
{
    if (ms > 0) {
        ::usleep(static_cast<useconds_t>(ms) * 1000);
    }
}

long nowMs()
{
    timespec t {};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

} // namespace

ChildOpen::ChildOpen(const QString &path)
{
    Plan plan;
    plan.path = path;
    start(plan);
}

ChildOpen::ChildOpen(const Plan &plan)
{
    start(plan);
}

void ChildOpen::start(const Plan &plan)
{
    // Everything the child needs is made before the fork.
    const std::string file = DosPath::resolve(plan.path.toStdString());
    const std::string folder = plan.folder.toStdString();
    const std::string program = plan.program.toStdString();
    std::vector<char> copy(static_cast<std::size_t>(plan.length > 0 ? plan.length : 0));
    int ready[2];
    if (::pipe(ready) != 0) {
        return;
    }
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::_exit(1);
        }
        ::close(ready[0]);
        ::prctl(PR_SET_NAME, program.c_str());
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
            ::_exit(1);
        }
        bool first = true;
        bool haveCopy = false;
        for (;;) {
            const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
            if (fd >= 0 && !haveCopy && !copy.empty()) {
                haveCopy
                    = ::pread(fd, copy.data(), copy.size(), plan.offset) == static_cast<ssize_t>(copy.size());
            }
            if (first) {
                // Ready once the file is open and the copy is read.
                const char answer = fd >= 0 ? 'y' : 'n';
                if (::write(ready[1], &answer, 1) != 1 || fd < 0) {
                    ::_exit(1);
                }
                ::close(ready[1]);
                first = false;
            }
            if (fd < 0) {
                sleepMs(plan.periodMs > 0 ? plan.periodMs : 100);
                continue;
            }
            const long opened = nowMs();
            for (;;) {
                const long held = nowMs() - opened;
                if (plan.openMs >= 0 && held >= plan.openMs) {
                    break;
                }
                int step = 20;
                if (haveCopy && plan.writeMs > 0) {
                    step = plan.writeMs;
                }
                if (plan.openMs >= 0) {
                    step = std::min<int>(step, static_cast<int>(plan.openMs - held));
                }
                sleepMs(step);
                if (haveCopy && plan.writeMs > 0
                    && ::pwrite(fd, copy.data(), copy.size(), plan.offset)
                        != static_cast<ssize_t>(copy.size())) {
                    ::_exit(1);
                }
            }
            ::close(fd);
            sleepMs(plan.periodMs - plan.openMs);
        }
    }
    ::close(ready[1]);
    char answer = 'n';
    m_opened = m_pid > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
}

ChildOpen::~ChildOpen()
{
    stop();
}

void ChildOpen::stop()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    m_opened = false;
}

} // namespace korvale::test
