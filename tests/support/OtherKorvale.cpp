// SPDX-License-Identifier: GPL-3.0-or-later
#include "OtherKorvale.h"

#include "dos/DosError.h"
#include "dos/FolderClaim.h"
#include "dos/FolderLock.h"

#include <grp.h>
#include <unistd.h>

namespace korvale::test {

OtherKorvale::OtherKorvale(const std::string &boardFolder, const std::string &bbsDir, uid_t uid, gid_t gid)
{
    // The child never comes back from start(): the claim lives as long as it.
    FolderClaim claim;
    FolderLock lock;
    m_child.start([&]() {
        if (uid != static_cast<uid_t>(-1)
            && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
            return false;
        }
        return lock.lock(bbsDir) == DosOk && claim.claim(boardFolder) == DosOk;
    });
}

} // namespace korvale::test
