/*
 * Prepares the program folder and settles which board directory the BBS data is read from.
 * Start-up and the installation switch both write that directory into the shared BbsState and then
 * reload; the reload must come after, as it works from the state alone. The board variable helpers
 * check and set the name that start-up later looks up.
 */
#include "app/Startup.h"

#include "bbsfiles/BbsHome.h"
#include "bbsfiles/BbsState.h"
#include "dos/DosFile.h"
#include "dos/DosPath.h"
#include "dos/Helpers.h"
#include "usereditor/UserBaseReplace.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace korvale {

namespace {

// Makes each folder on the way down: "/a/b" gives "/a/" and then "/a/b". Results are ignored, so a
// folder that already exists does no harm, and a failure shows only when the folder is used.
void makeDirs(const std::string &path)
{
    std::string partial;
    for (std::size_t i = 0; i < path.size(); ++i) {
        partial += path[i];
        if (path[i] == '/' && partial.size() > 1) {
            ::mkdir(partial.c_str(), 0700);
        }
    }
    ::mkdir(path.c_str(), 0700);
}

} // namespace

std::string DefaultProgramDir()
{
    std::string base;
    // A relative or empty value is passed over in favour of the home folder.
    const char *state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/') {
        base = state;
    } else {
        const char *home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.local/state";
    }
    // Trailing slashes go, so "/var/state//" gives "/var/state/korvale/"; a lone "/" is kept.
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    const std::string dir = base + "/korvale/";
    makeDirs(dir);
    return dir;
}

std::string IniFilePath(const std::string &programDir)
{
    return programDir + "KORVALE.INI";
}

void CleanProgramDir(const std::string &programDir)
{
    if (FileExists(IniFilePath(programDir))) {
        EraseFile(IniFilePath(programDir));
    }
    EraseFile(InstallMarkerPath(programDir));
}

} // namespace korvale

namespace korvale {

ReloadOutcome StartProgram(BbsState &state, const std::string &programDir)
{
    state.programDir = programDir;
    DosPath::setDeviceRoot(state.programDir);
    CleanProgramDir(state.programDir);
    state.warningsArmed = false;
    state.lastCallersDue = true;
    // No node action has this value: the first pass rebuilds every line.
    state.shownNodeActions.fill(199);
    state.bbsDir = EnvDirectory("VELMORA");
    // Comes before the reload, which then reads the user base as the recovery left it.
    RecoverUserBaseMaintenance(state.programDir);
    return ReloadBbsData(state);
}

std::string BoardDirFor(const std::string &dir)
{
    // The lookup gets a list with this one entry, so the real environment is neither read nor
    // changed.
    return EnvDirectoryIn(BoardVariable, { BoardVariable + "=" + dir });
}

bool BoardNameReaches(const std::string &dir)
{
    const std::string named = BoardDirFor(dir);
    struct stat given
    {
    };
    struct stat reached
    {
    };
    // Device and inode are compared instead of the paths, as the two spellings may differ for one
    // directory. An empty name or a failed stat gives false.
    return !named.empty() && ::stat(dir.c_str(), &given) == 0 && S_ISDIR(given.st_mode)
        && ::stat(DosPath::resolve(named).c_str(), &reached) == 0 && given.st_dev == reached.st_dev
        && given.st_ino == reached.st_ino;
}

void SetBoardVariable(const std::string &dir)
{
    const std::string key = UpperText(BoardVariable);
    // Names are gathered first, because unsetenv changes the very list the loop walks.
    std::vector<std::string> names;
    for (char **e = environ; e && *e; ++e) {
        const std::string entry = *e;
        const std::size_t eq = entry.find('=');
        if (eq != std::string::npos && UpperText(entry.substr(0, eq)) == key) {
            names.push_back(entry.substr(0, eq));
        }
    }
    for (const std::string &name : names) {
        ::unsetenv(name.c_str());
    }
    ::setenv(BoardVariable.c_str(), dir.c_str(), 1);
}

const char *InstallationCaption(Installation installation)
{
    return installation == Installation::Fixed ? "Orvo-BBs" : "Tarnhold";
}

Installation SwitchInstallation(BbsState &state, Installation active, ReloadOutcome *reload)
{
    const Installation next = active == Installation::Fixed ? Installation::Configured : Installation::Fixed;
    if (next == Installation::Fixed) {
        // A marker that cannot be created is ignored; the switch goes ahead.
        DosFile marker;
        marker.open(InstallMarkerPath(state.programDir), ShareMode::ReadWrite, CreateMode::Truncate);
        marker.close();
        state.setSysopName("SysOp"); // a configuration that reads replaces it
        state.bbsDir = SecondInstallationDir;
    } else {
        state.bbsDir = EnvDirectory("VELMORA");
        EraseFile(InstallMarkerPath(state.programDir));
    }
    // The old number belongs to the user base being left, so the first record is chosen before the
    // reload.
    state.currentUserNumber = 0;
    state.warningsArmed = false;
    const ReloadOutcome outcome = ReloadBbsData(state);
    if (reload) {
        *reload = outcome;
    }
    state.lastCallersDue = true;
    state.lastCallersLoaded = false;
    return next;
}

} // namespace korvale
