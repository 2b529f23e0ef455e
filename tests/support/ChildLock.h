#pragma once

#include <QString>

#include <sys/types.h>

namespace korvale::test {

// A lock on a whole file held by a child process, as a node holds one: an
// open-file-description write lock (or, for a program of the older kind, a
// classic record lock). Held from construction until release() or destruction,
// which end the child.
class ChildLock
{
public:
    enum class Kind { OpenFileDescription, Record };

    explicit ChildLock(const QString &path, Kind kind = Kind::OpenFileDescription);
    ~ChildLock();
    ChildLock(const ChildLock &) = delete;
    ChildLock &operator=(const ChildLock &) = delete;

    // Whether the child took the lock.
    bool held() const { return m_held; }
    pid_t pid() const { return m_pid; }
    void release();

private:
    pid_t m_pid = -1;
    bool m_held = false;
};

} // namespace korvale::test
