// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace korvale {

// A folder held for one process on this host, whichever user runs it and
// whatever its own folders are: an flock() on a read-only descriptor of the
// folder itself. Nothing is written into the folder, and no file in it is
// touched (the nodes and the emulators they run in do not flock folders). The
// system drops the lock with the process, a crash included.
class FolderLock
{
public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // 0 when the folder is this process's now; 5 (cause Locked) when another
    // process holds it (holder() names it); another DOS code when the folder
    // cannot be opened or locked at all (a folder that does not exist, a
    // network file system that takes no such lock).
    int lock(const std::string &dosDir);
    void release();
    bool held() const { return m_fd >= 0; }
    // The process that holds the folder, as /proc/locks names it, after lock()
    // answered 5; 0 when it is not visible here (another pid namespace).
    long holder() const { return m_holder; }

private:
    int m_fd = -1;
    long m_holder = 0;
};

} // namespace korvale
