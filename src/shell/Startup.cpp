/*
 * Settles where the program keeps its own files, looks up the BBS directory and loads the BBS data
 * into the shared state. DefaultProgramDir creates the program directory and returns it with a
 * closing slash, which the path helpers rely on. ReloadBbsData needs programDir and bbsDir to be
 * set before it is called.
 */
#include "shell/Startup.h"

#include "bbsfiles/BbsConfig.h"
#include "bbsfiles/UserBase.h"
#include "bbsfiles/UserIndex.h"
#include "shell/BbsState.h"
#include "shell/Helpers.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

extern char **environ;

namespace korvale {

namespace {

// Creates each parent in turn: "/a/b/" makes "/a/" and then "/a/b/". The results are ignored
// because mkdir also fails for a directory that already exists.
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
    // Only an absolute path is accepted; a relative or empty value falls back to the home
    // directory.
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

// The first entry whose name matches in any letter case wins: "velmora=c:\bbs" answers VELMORA
// with "C:\BBS\". An empty value stays empty and gets no backslash.
std::string EnvDirectoryIn(const std::string &name, const std::vector<std::string> &environment)
{
    const std::string key = UpperText(name);
    for (const std::string &raw : environment) {
        const std::size_t eq = raw.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        if (UpperText(raw.substr(0, eq)) != key) {
            continue;
        }
        std::string value = RemoveBlanks(UpperText(raw.substr(eq + 1)));
        if (!value.empty() && value.back() != '\\') {
            value += '\\';
        }
        return value;
    }
    return {};
}

std::string EnvDirectory(const std::string &name)
{
    std::vector<std::string> environment;
    for (char **e = environ; e && *e; ++e) {
        environment.emplace_back(*e);
    }
    return EnvDirectoryIn(name, environment);
}

std::string IniFilePath(const std::string &programDir)
{
    return programDir + "KORVALE.INI";
}

std::string InstallMarkerPath(const std::string &programDir)
{
    return programDir + "!TMP!.$$$";
}

void CleanProgramDir(const std::string &programDir)
{
    if (FileExists(IniFilePath(programDir))) {
        EraseFile(IniFilePath(programDir));
    }
    EraseFile(InstallMarkerPath(programDir));
}

void ReloadBbsData(BbsState &state)
{
    // One try and up to 40 more. When all fail, loading still goes on with the steps below.
    for (int rebuild = 1; rebuild <= 41; ++rebuild) {
        if (BuildUserIndex(state.programDir, state.bbsDir, state.newUserCount) == 0) {
            break;
        }
    }
    // A count of 0 is tried again as well, so an empty user base goes through all 41 rounds and
    // leaves userCount at the last result.
    for (int count = 1; count <= 41; ++count) {
        state.userCount = CountUsers(state.bbsDir);
        if (state.userCount > 0) {
            break;
        }
    }
    ReadBbsConfig(state.bbsDir, 0, state.config);
    ReadProtocolNames(state.bbsDir, state.protocols);
    ReadConferenceNames(state.bbsDir, state.conferences);
}

} // namespace korvale
