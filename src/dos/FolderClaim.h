// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace korvale {

// A folder of Korvale's own that one process works in at a time (a board's
// folder in the program folder): the file KORVALE.PID in it is held with a
// write lock for as long as the claim lives and names the process. A second
// process learns who works there; a claim of a process that ended (a crash
// included) goes with it, since the system drops its lock.
class FolderClaim
{
public:
    FolderClaim() = default;
    ~FolderClaim();
    FolderClaim(const FolderClaim &) = delete;
    FolderClaim &operator=(const FolderClaim &) = delete;

    // 0 when the folder is ours now; 5 when another process holds it (holder()
    // names it); another DOS code when the file cannot be made.
    int claim(const std::string &folder);
    void release();
    bool held() const { return m_fd >= 0; }
    // The process that holds the folder, as its claim file names it (0 when
    // unknown), after claim() answered 5.
    long holder() const { return m_holder; }

    static std::string claimPath(const std::string &folder);

private:
    int m_fd = -1;
    long m_holder = 0;
};

} // namespace korvale
