// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ForkedChild.h"

#include <string>

namespace korvale::test {

// Another Korvale on a board: a child process that holds the board as a
// running Korvale does, its folder in that Korvale's program folder
// (boardFolder) and the BBS directory itself (bbsDir, as the program names
// it). Run as another user (uid, gid: the test must run as root) it stands for
// a Korvale of another account or one started through sudo. The constructor
// returns once the claim is held.
class OtherKorvale
{
public:
    OtherKorvale(const std::string &boardFolder, const std::string &bbsDir,
        uid_t uid = static_cast<uid_t>(-1), gid_t gid = 0);

    bool held() const { return m_child.ready(); }
    pid_t pid() const { return m_child.pid(); }

private:
    ForkedChild m_child;
};

} // namespace korvale::test
