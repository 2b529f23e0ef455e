#pragma once

#include <QString>

#include <sys/types.h>

namespace korvale::test {

// A file held locked by another process, as a node holds it: a child process
// takes an open-file-description write lock on the whole file and keeps it
// until release() or the end of the object.
class ChildLock
{
public:
    explicit ChildLock(const QString &path);
    ~ChildLock();
    ChildLock(const ChildLock &) = delete;
    ChildLock &operator=(const ChildLock &) = delete;

    bool locked() const { return m_locked; }
    void release();

private:
    pid_t m_child = -1;
    int m_release = -1; // the parent's end of the pipe the child waits on
    bool m_locked = false;
};

} // namespace korvale::test
