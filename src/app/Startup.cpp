#include "app/Startup.h"

#include "bbsfiles/BbsHome.h"
#include "bbsfiles/BbsState.h"
#include "dos/DosFile.h"
#include "dos/DosPath.h"
#include "dos/Helpers.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace korvale {

namespace {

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
    const char *state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/') {
        base = state;
    } else {
        const char *home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.local/state";
    }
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
    return ReloadBbsData(state);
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
