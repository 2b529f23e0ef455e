// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildOpen.h"

#include "dos/DosPath.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace korvale::test {

namespace {

// Zero and negative times return at once, so callers may pass a plain difference such as periodMs
// - openMs.
void sleepMs(int ms)
{
    if (ms > 0) {
        ::usleep(static_cast<useconds_t>(ms) * 1000);
    }
}

// The monotonic clock keeps hold times right when the system time is changed.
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
    bool haveCopy = false;
    int fd = -1;
    const auto open = [&]() {
        fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
        // Only the first complete read counts. Later opens keep that copy, so the write-back puts
        // old bytes over whatever others have stored since. A short read is tried again at the
        // next open.
        if (fd >= 0 && !haveCopy && !copy.empty()) {
            haveCopy
                = ::pread(fd, copy.data(), copy.size(), plan.offset) == static_cast<ssize_t>(copy.size());
        }
    };
    // Ready once the file is open and the copy is read.
    const auto setUp = [&]() {
        ::prctl(PR_SET_NAME, program.c_str());
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
            return false;
        }
        open();
        return fd >= 0;
    };
    const auto body = [&]() {
        for (;;) {
            // A reopen can fail while the file is being replaced or is gone; the child keeps
            // trying instead of ending.
            if (fd < 0) {
                sleepMs(plan.periodMs > 0 ? plan.periodMs : 100);
                open();
                continue;
            }
            const long opened = nowMs();
            for (;;) {
                const long held = nowMs() - opened;
                // With a negative openMs this loop is never left, and the file stays open until
                // the child ends.
                if (plan.openMs >= 0 && held >= plan.openMs) {
                    break;
                }
                int step = 20;
                if (haveCopy && plan.writeMs > 0) {
                    step = plan.writeMs;
                }
                if (plan.openMs >= 0) {
                    // Cuts the last sleep to the time left: with openMs 50 and writeMs 30 the
                    // child sleeps 30, writes, sleeps about 20, writes again and closes.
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
            // The file stays closed for the rest of the period, so 100 with openMs 30 leaves it
            // closed for 70.
            sleepMs(plan.periodMs - plan.openMs);
            open();
        }
    };
    // The lambdas capture locals by reference, which holds because the child runs them on its own
    // copy of this stack frame.
    m_child.start(setUp, body);
}

void ChildOpen::stop()
{
    m_child.stop();
}

} // namespace korvale::test
