#pragma once

#include <string>

namespace korvale {

// The program's own folder: $XDG_STATE_HOME/korvale/ (default
// ~/.local/state/korvale/), created when missing. Ends in '/'.
std::string DefaultProgramDir();

std::string IniFilePath(const std::string &programDir);

// Start-up housekeeping in the program folder: a KORVALE.INI is deleted (it is
// never read) and a leftover installation marker is removed, since every run
// starts in the configured installation.
void CleanProgramDir(const std::string &programDir);

} // namespace korvale

namespace korvale {

struct BbsState;
struct ReloadOutcome;

// The board-side steps of start-up: the program folder (created, cleaned, and
// the root of the drive letters), the monitor's flags, the BBS directory from
// VELMORA, and the reload of the BBS data. The window shows the result.
ReloadOutcome StartProgram(BbsState &state, const std::string &programDir);

// The variable that names the board directory.
inline const std::string BoardVariable = "VELMORA";
// The board directory as start-up names it when the variable holds dir: upper
// case, without blanks, ending in '\'.
std::string BoardDirFor(const std::string &dir);
// Whether that name leads back to the directory dir itself (a name with blanks,
// or a sibling that differs only in case, would not).
bool BoardNameReaches(const std::string &dir);
// Sets the variable to dir for this process and the programs it starts. An
// entry of the same name in other letter case would be read first, so every
// such entry goes.
void SetBoardVariable(const std::string &dir);

// The two installations the hidden switch moves between.
enum class Installation { Configured, Fixed };
// The switch's caption while an installation is active: "Tarnhold" for the
// configured one, "Orvo-BBs" for the fixed one.
const char *InstallationCaption(Installation installation);
// The board-side steps of the switch away from `active`: the marker file, the
// BBS directory, the reload, the flags that make the monitor and the user form
// start afresh. The new installation is returned; the window shows it.
Installation SwitchInstallation(BbsState &state, Installation active, ReloadOutcome *reload = nullptr);

} // namespace korvale
