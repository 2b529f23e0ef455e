// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace korvale {

struct BbsState;

// The fixed second installation the hidden switch moves to.
inline const std::string SecondInstallationDir = "N:\\BBS2\\";
// The sysop name that sees the installation switch.
inline const std::string InstallSwitchSysop = "QeVoRiN";

// The directory an environment variable names, normalised: upper case, blanks
// removed, a trailing backslash unless empty. Only the entry whose name equals
// the variable's name (ignoring letter case) counts; the first one wins.
std::string EnvDirectory(const std::string &name);
std::string EnvDirectoryIn(const std::string &name, const std::vector<std::string> &environment);

// What a reload met on the way.
struct ReloadOutcome
{
    // A wait was cancelled: the remaining rebuilds and counts were left out,
    // and the user count is 0, as after the attempts.
    bool cancelled = false;
    // The text of an I/O error while the index was written (a full disk); the
    // reload went on without the index. Empty when there was none.
    std::string indexError;
    // USERS.DAT holds more records than a user base can: the text that says
    // so. Only the first MaxUserRecords are loaded. Empty when it does not.
    std::string userBaseTooLarge;
};

// Brings the in-memory picture of the BBS up to date: rebuild the name index (at
// most 41 rebuilds while a node's lock keeps it from USERS.DAT; any other
// failure, a missing USERS.DAT among them, ends the rebuilds at once), count
// the users (at most 41 counts while the count is 0), read the configuration,
// protocol and conference files. Touches neither the form nor the current
// user. A cancelled wait ends the rebuilds and counts at once; the
// configuration is still read. A board without a folder yet gets the one
// BoardFolderFor names.
ReloadOutcome ReloadBbsData(BbsState &state);

} // namespace korvale
