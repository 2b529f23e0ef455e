// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/BbsConfig.h"
#include "bbsfiles/Board.h"
#include "bbsfiles/NodeRecord.h"
#include "bbsfiles/PendingEdits.h"
#include "bbsfiles/UserRecord.h"

#include <array>
#include <cstdint>
#include <string>

namespace korvale {

// The program's shared state: one plain object, owned by the main window and
// handed to every page by reference.
struct BbsState
{
    // The board the window shows: the BBS home (empty when VELMORA is
    // missing), the program's own folder (marker, drive letters) and the
    // board's folder inside it (name index, journal; empty until start-up has
    // claimed the board), with the paths of their files. Start-up and the
    // installation switch set it.
    Board board;

    // User editor.
    UserRecord currentUser;
    std::int32_t currentUserNumber = 0;
    std::int32_t userCount = 0;
    std::uint16_t newUserCount = 0;

    // Configuration as last read.
    BbsConfig config;
    ProtocolNames protocols;
    ConferenceNames conferences;

    // Monitor.
    std::array<std::string, NodeCount> nodeUsers; // empty or "-": no user
    int usersOnline = 0;

    // The sysop's changes that wait for their users' logoff.
    PendingEdits pendingEdits;

    std::string sysopName() const { return config.get(BbsConfig::SysopName); }
    void setSysopName(const std::string &name) { config.set(BbsConfig::SysopName, name); }
};

} // namespace korvale
