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

// The marker file in the program folder that exists while the fixed second
// installation is active.
std::string InstallMarkerPath(const std::string &programDir);

// Brings the in-memory picture of the BBS up to date: rebuild the name index (at
// most 41 rebuilds while it fails), count the users (at most 41 counts while the
// count is 0), read the configuration, protocol and conference files. Touches
// neither the form nor the current user.
void ReloadBbsData(BbsState &state);

} // namespace korvale
