// SPDX-License-Identifier: GPL-3.0-or-later
#include "bbsfiles/BbsHome.h"

#include "bbsfiles/BbsConfig.h"
#include "bbsfiles/BbsState.h"
#include "bbsfiles/UserBase.h"
#include "bbsfiles/UserIndex.h"
#include "dos/DosError.h"
#include "dos/DosPath.h"
#include "dos/LockRetry.h"
#include "dos/TextHelpers.h"

extern char **environ;

namespace korvale {

namespace {

// The directory of the first entry named name, blanks removed, with a trailing
// backslash unless empty; upper-cased when upper is set.
std::string envDirectory(const std::string &name, const std::vector<std::string> &environment, bool upper)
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
        const std::string written = raw.substr(eq + 1);
        std::string value = RemoveBlanks(upper ? UpperText(written) : written);
        if (!value.empty() && value.back() != '\\') {
            value += '\\';
        }
        return value;
    }
    return {};
}

} // namespace

std::string EnvDirectoryIn(const std::string &name, const std::vector<std::string> &environment)
{
    return envDirectory(name, environment, true);
}

std::string EnvDirectory(const std::string &name)
{
    std::vector<std::string> environment;
    for (char **e = environ; e && *e; ++e) {
        environment.emplace_back(*e);
    }
    const std::string directory = envDirectory(name, environment, true);
    // The program names the directory in upper case; its files are looked for
    // in the folder as the variable wrote it first.
    DosPath::preferSpelling(directory, envDirectory(name, environment, false));
    return directory;
}

ReloadOutcome ReloadBbsData(BbsState &state)
{
    ReloadOutcome outcome;
    if (!state.board.hasFolder() && !state.board.programDir().empty()) {
        state.board = Board::resolve(state.board.programDir(), state.board.bbsDir());
    }
    const Board &board = state.board;
    const WaitCancelWatch watch;
    for (int rebuild = 1; rebuild <= SharedFileAttempts && !watch.cancelled(); ++rebuild) {
        try {
            const int code = BuildUserIndex(board, state.newUserCount);
            // Only a node's lock can be gone at the next rebuild: a missing
            // USERS.DAT, missing rights or a folder in its place would only
            // have the index written empty again and again.
            if (code == 0 || !DosRefusedByLock(code)) {
                break;
            }
        } catch (const IoError &error) {
            // The index could not be written; another rebuild would fail alike.
            outcome.indexError = error.what();
            break;
        }
    }
    state.userCount = 0;
    std::int64_t onDisk = 0;
    for (int count = 1; count <= SharedFileAttempts && !watch.cancelled(); ++count) {
        state.userCount = CountUsers(board, &onDisk);
        if (state.userCount > 0) {
            break;
        }
    }
    if (onDisk > MaxUserRecords) {
        outcome.userBaseTooLarge = UserBaseTooLargeText(board, onDisk);
    }
    if (watch.cancelled()) {
        state.userCount = 0;
        outcome.cancelled = true;
    }
    ReadBbsConfig(board, 0, state.config);
    ReadProtocolNames(board, state.protocols);
    ReadConferenceNames(board, state.conferences);
    return outcome;
}

} // namespace korvale
