// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ForkedChild.h"

#include <QString>

#include <sys/types.h>

namespace korvale::test {

// A lock on a whole file held by a child process, as a node holds one: an
// open-file-description write lock (or, for a program of the older kind, a
// classic record lock). The path may be written as the BBS writes it. The
// constructor returns once the lock is held.
//
// A child that holds a file open is seen by its open files, and the crunch,
// the sort and the rewrites of a flagged-files database refuse at once. The
// waits for a lock those operations still have (for a node on another
// machine, whose process cannot be seen) are tested with an Unseen lock: an
// open-file-description lock the child keeps through a mapping of the file
// after it closed the file, so that /proc lists no open file.
class ChildLock
{
public:
    enum class Kind { OpenFileDescription, Record, Unseen };

    // Held until release() or destruction, which end the child.
    explicit ChildLock(const QString &path, Kind kind = Kind::OpenFileDescription);
    // Held for holdMs milliseconds (or until release() or destruction), then
    // the child lets go and exits.
    ChildLock(const QString &path, int holdMs, Kind kind = Kind::OpenFileDescription);

    // Whether the child took the lock.
    bool held() const { return m_child.ready(); }
    pid_t pid() const { return m_child.pid(); }
    // Ends the child at once.
    void release();
    // Waits until the child has let the file go.
    void wait();

private:
    void start(const QString &path, Kind kind, int holdMs);

    ForkedChild m_child;
};

} // namespace korvale::test
