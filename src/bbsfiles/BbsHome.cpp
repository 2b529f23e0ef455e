#include "bbsfiles/BbsHome.h"

#include "bbsfiles/BbsConfig.h"
#include "bbsfiles/BbsState.h"
#include "bbsfiles/UserBase.h"
#include "bbsfiles/UserIndex.h"
#include "dos/Helpers.h"

extern char **environ;

namespace korvale {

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

std::string InstallMarkerPath(const std::string &programDir)
{
    return programDir + "!TMP!.$$$";
}

void ReloadBbsData(BbsState &state)
{
    for (int rebuild = 1; rebuild <= 41; ++rebuild) {
        if (BuildUserIndex(state.programDir, state.bbsDir, state.newUserCount) == 0) {
            break;
        }
    }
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
