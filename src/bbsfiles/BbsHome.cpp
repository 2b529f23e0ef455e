#include "bbsfiles/BbsHome.h"

#include "bbsfiles/BbsConfig.h"
#include "bbsfiles/BbsState.h"
#include "bbsfiles/UserBase.h"
#include "bbsfiles/UserIndex.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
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

std::string InstallMarkerPath(const std::string &programDir)
{
    return programDir + "!TMP!.$$$";
}

std::string BoardFolderName(const std::string &realPath)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string name;
    for (const char c : realPath) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '%' || byte < 0x20 || byte == 0x7F) {
            name += '%';
            name += hex[byte >> 4];
            name += hex[byte & 0x0F];
        } else {
            name += c;
        }
    }
    // A folder name has room for 255 bytes: a longer one keeps its start and
    // a checksum (FNV-1a) of the whole path.
    constexpr std::size_t Room = 200;
    if (name.size() > Room) {
        std::uint64_t hash = 14695981039346656037ull;
        for (const char c : realPath) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
        std::string sum;
        for (int shift = 60; shift >= 0; shift -= 4) {
            sum += hex[(hash >> shift) & 0x0F];
        }
        name = name.substr(0, Room) + "~" + sum;
    }
    return name;
}

std::string BoardFolderFor(const std::string &programDir, const std::string &bbsDir)
{
    // The board as this host names it, every link resolved; a board that does
    // not exist (yet) by its path as written.
    std::string real = DosRealPath(bbsDir.empty() ? std::string(".") : bbsDir);
    if (real.empty()) {
        real = DosPath::resolve(bbsDir);
        if (real.empty() || real[0] != '/') {
            const std::string cwd = DosRealPath(".");
            real = cwd + (cwd == "/" ? "" : "/") + real;
        }
        while (real.size() > 1 && real.back() == '/') {
            real.pop_back();
        }
    }
    const std::string folder = programDir + BoardFolderName(real) + "/";
    DosMakeDirectory(folder);
    return folder;
}

ReloadOutcome ReloadBbsData(BbsState &state)
{
    ReloadOutcome outcome;
    if (state.boardFolder.empty() && !state.programDir.empty()) {
        state.boardFolder = BoardFolderFor(state.programDir, state.bbsDir);
    }
    const WaitCancelWatch watch;
    for (int rebuild = 1; rebuild <= SharedFileAttempts && !watch.cancelled(); ++rebuild) {
        try {
            if (BuildUserIndex(state.boardFolder, state.bbsDir, state.newUserCount) == 0) {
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
        state.userCount = CountUsers(state.bbsDir, &onDisk);
        if (state.userCount > 0) {
            break;
        }
    }
    if (onDisk > MaxUserRecords) {
        outcome.userBaseTooLarge = UserBaseTooLargeText(state.bbsDir, onDisk);
    }
    if (watch.cancelled()) {
        state.userCount = 0;
        outcome.cancelled = true;
    }
    ReadBbsConfig(state.bbsDir, 0, state.config);
    ReadProtocolNames(state.bbsDir, state.protocols);
    ReadConferenceNames(state.bbsDir, state.conferences);
    return outcome;
}

} // namespace korvale
