#pragma once

#include <QString>

#include <sys/types.h>

namespace korvale::test {

// A node holding a file: a child process opens it exclusively (an OFD write
// lock, as the nodes lock), holds it for holdMs milliseconds and exits. The
// constructor returns once the lock is held.
class ChildLock
{
public:
    ChildLock(const QString &path, int holdMs);
    ~ChildLock();
    ChildLock(const ChildLock &) = delete;
    ChildLock &operator=(const ChildLock &) = delete;

    bool held() const { return m_held; }
    // Waits until the child has let the file go.
    void wait();

private:
    pid_t m_pid = -1;
    bool m_held = false;
};

} // namespace korvale::test
