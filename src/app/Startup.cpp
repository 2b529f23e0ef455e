// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Startup.h"
#include "app/BoardHistory.h"

#include "bbsfiles/BbsHome.h"
#include "bbsfiles/BbsState.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/DosFolder.h"
#include "dos/DosPath.h"
#include "dos/FileHelpers.h"
#include "dos/FolderClaim.h"
#include "dos/FolderLock.h"
#include "dos/TextHelpers.h"
#include "dos/WriteGate.h"
#include "usereditor/UserBaseReplace.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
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

void CleanProgramDir(const Board &board)
{
    if (FileExists(board.iniFile())) {
        EraseFile(board.iniFile());
    }
    EraseFile(board.installMarker());
}

} // namespace korvale

namespace korvale {

namespace {

// The claim of the board this process works on, for as long as it runs: its
// folder in the program folder, and the BBS directory itself, which every
// Korvale on this host sees, whatever its user and its program folder.
FolderClaim &boardClaim()
{
    static FolderClaim claim;
    return claim;
}

FolderLock &boardLock()
{
    static FolderLock lock;
    return lock;
}

std::vector<std::string> &removedLeftovers()
{
    static std::vector<std::string> removed;
    return removed;
}

void noteRemoved(const std::string &folder, const std::vector<std::string> &names)
{
    for (const std::string &name : names) {
        removedLeftovers().push_back(folder + name);
    }
}

// The folder of a Korvale that only read the board, named after its process.
std::string viewerFolderName(long pid)
{
    return "viewer-" + std::to_string(pid);
}

// What a crash left on a board that is now this process's.
void tidyBoard(const Board &board)
{
    removedLeftovers().clear();
    RecoverUserBaseMaintenance(board);
    RecoverUserBaseBackup(board);
    DosFolder folder;
    if (folder.open(board.folder()) == DosOk) {
        noteRemoved(board.folder(), folder.removeDeadTemporaries());
        // The folders of read-only Korvales that are gone.
        for (const std::string &name : folder.list()) {
            const std::string prefix = "viewer-";
            if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size()
                || name.size() > prefix.size() + 9
                || name.find_first_not_of("0123456789", prefix.size()) != std::string::npos
                || ProcessAlive(std::stol(name.substr(prefix.size())))) {
                continue;
            }
            const std::string viewer = board.folder() + name + "/";
            DosFolder inside;
            if (inside.open(viewer) == DosOk) {
                noteRemoved(viewer, inside.removeDeadTemporaries());
                inside.erase("KORVALE.IDX");
                inside.close();
            }
            if (DosRemoveDirectory(viewer) == DosOk) {
                removedLeftovers().push_back(viewer);
            }
        }
    }
    for (const std::string &dir : { board.bbsDir(), board.flagsFolder() }) {
        DosFolder board;
        if (board.open(dir.empty() ? std::string(".") : dir) == DosOk) {
            noteRemoved(dir, board.removeDeadTemporaries());
        }
    }
}

} // namespace

std::string OtherKorvaleText(long pid)
{
    return "Another Korvale ("
        + (pid > 0 ? "process " + std::to_string(pid) : std::string("process not visible here")) + ")";
}

std::string ReadOnlyBoardText(long pid)
{
    return OtherKorvaleText(pid) + " works on this board: this one only reads it and changes nothing.";
}

const std::vector<std::string> &RemovedLeftovers()
{
    return removedLeftovers();
}

BoardAccess ClaimBoard(BbsState &state, const BoardBusyHandler &busy)
{
    FolderClaim &claim = boardClaim();
    FolderLock &lock = boardLock();
    claim.release();
    lock.release();
    ClearReadOnlyBoard();
    const std::string programDir = state.board.programDir();
    const std::string bbsDir = state.board.bbsDir();
    const std::string folder = BoardFolderFor(programDir, bbsDir);
    // Another Korvale with another program folder (another user's, one run
    // through sudo, another XDG_STATE_HOME) holds the BBS directory; one with
    // this program folder holds the board's folder here as well.
    const bool boardHeld = DosRefusedByLock(lock.lock(bbsDir));
    const bool folderHeld = DosRefusedByLock(claim.claim(folder));
    if (!boardHeld && !folderHeld) {
        // Ours (or a board or program folder where no claim can be made:
        // nothing tells of another Korvale then).
        state.board = Board(programDir, bbsDir, folder);
        tidyBoard(state.board);
        return BoardAccess::Writing;
    }
    // The claim file names a Korvale of this program folder; /proc/locks the
    // holder of the BBS directory.
    long holder = folderHeld ? claim.holder() : 0;
    if (holder <= 0 && boardHeld) {
        holder = lock.holder();
    }
    claim.release();
    lock.release();
    if (busy && !busy(holder)) {
        state.board = Board(programDir, bbsDir, {});
        return BoardAccess::Declined;
    }
    SetReadOnlyBoard(bbsDir, ReadOnlyBoardText(holder));
    // The other Korvale's index and journal are its own: this one keeps its
    // index apart.
    state.board = Board(programDir, bbsDir, folder + viewerFolderName(::getpid()) + "/");
    DosMakeDirectory(state.board.folder());
    return BoardAccess::ReadOnly;
}

ReloadOutcome StartProgram(
    BbsState &state, const std::string &programDir, const BoardBusyHandler &busy, BoardAccess *access)
{
    // Before the first write: a file size limit fails a write (which is then
    // undone and reported) instead of killing the program in mid-record.
    IgnoreFileSizeSignal();
    DosPath::setDeviceRoot(programDir);
    CleanProgramDir(Board(programDir, {}, {}));
    state.board = Board(programDir, EnvDirectory("VELMORA"), {});
    const BoardAccess claimed = ClaimBoard(state, busy);
    if (access) {
        *access = claimed;
    }
    if (claimed == BoardAccess::Declined) {
        ForgetNotedBoard();
        return {};
    }
    // The list is a convenience: a list that cannot be written keeps nobody
    // from the board.
    RememberNotedBoard(static_cast<std::int64_t>(std::time(nullptr)));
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

Installation SwitchInstallation(
    BbsState &state, Installation active, ReloadOutcome *reload, const BoardBusyHandler &busy)
{
    const Installation next = active == Installation::Fixed ? Installation::Configured : Installation::Fixed;
    if (next == Installation::Fixed) {
        // A marker that cannot be created is ignored; the switch goes ahead.
        DosFile marker;
        marker.open(
            state.board.installMarker(), ShareMode::ReadWrite, CreateMode::Truncate, LinkPolicy::Refuse);
        marker.close();
        state.setSysopName("SysOp"); // a configuration that reads replaces it
        state.board = Board(state.board.programDir(), SecondInstallationDir, {});
    } else {
        state.board = Board(state.board.programDir(), EnvDirectory("VELMORA"), {});
        EraseFile(state.board.installMarker());
    }
    state.currentUserNumber = 0;
    // Another board: claimed as at start, read only when another Korvale has it.
    ClaimBoard(state, [&busy](long pid) {
        if (busy) {
            busy(pid);
        }
        return true;
    });
    const ReloadOutcome outcome = ReloadBbsData(state);
    if (reload) {
        *reload = outcome;
    }
    return next;
}

} // namespace korvale
