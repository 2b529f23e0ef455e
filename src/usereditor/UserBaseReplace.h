#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvale {

// Rewriting the whole user base (the crunch and the sort) renumbers users, and
// each user's flagged-files database FLAGS\<n>.DAT must follow its user. The
// new base is written completely beside USERS.DAT first; then the databases are
// renamed and the new base replaces USERS.DAT, all or nothing. A journal in the
// program folder, written before the first change, lists every rename in its
// order with the file it moves (its inode), so that the next start can tell
// how far a crash let it get, and finish or undo it: the databases always
// agree with the base that is in place.

// Called before every step that changes a file; tests use it to stop a crunch
// or a sort at any point, as a crash would.
using MaintenanceStepHook = std::function<void()>;
void SetMaintenanceStepHook(MaintenanceStepHook hook);
void MaintenanceStep();

std::string MaintenanceJournalPath(const std::string &programDir);
// The temporary and backup user bases beside USERS.DAT.
std::string NewUserBasePath(const std::string &bbsDir);
std::string BackupUserBasePath(const std::string &bbsDir);

class DosFile;

// Whether USERS.BAK is only a second name of USERS.DAT (the crunch's backup of
// a base that was not replaced after all), and so no backup of anything.
bool BackupIsUserBase(const std::string &bbsDir);

// The start of a crunch or a sort: a journal an earlier one left is brought to
// its end, then USERS.DAT is opened exclusively (40 attempts while a node holds
// it). False when either fails; nothing has changed then.
bool HoldUserBase(const std::string &programDir, const std::string &bbsDir, DosFile &base);
// Creates USERS.$$$ empty and holds it; throws IoError when it cannot be made.
void CreateNewUserBase(const std::string &bbsDir, DosFile &out);

// One flagged-files database that changes its name. Numbers are 1-based user
// numbers as in the file names; to is 0 for a database that is deleted.
struct FlagsMove
{
    std::int32_t from = 0;
    std::int32_t to = 0;
    std::string name; // its name in the FLAGS folder as listed
    // A free name for it while its new one is still taken, and the name a
    // dropped user's database waits under until the new base is in place.
    std::string parked;
    std::uint64_t inode = 0; // the file itself
};

struct FlagsPlan
{
    std::vector<FlagsMove> moves;
    // A database could not take its new name: another file sits there that
    // the plan does not move away. Nothing may then change.
    bool blocked = false;
    std::int32_t blockedFrom = 0;
    std::int32_t blockedTo = 0;
};

// The renames for a new numbering: newNumberOf[r] is the new 0-based number of
// old record r, or -1 when the record is dropped. Only regular files named
// <n>.DAT (any letter case) belong to a user; anything else is left alone.
FlagsPlan PlanFlagsRenumbering(const std::string &bbsDir, const std::vector<std::int32_t> &newNumberOf);

// How a crunch or a sort ended.
enum class RewriteOutcome {
    Aborted, // USERS.DAT could not be had exclusively
    FlagsRenameFailed, // a database could not take its new name; nothing changed
    BaseRenameFailed, // the backup or the replace failed: USERS.DAT is the old base
    InUse, // another program had USERS.DAT open right before the replace; nothing changed
    Done,
};

struct RewriteResult
{
    RewriteOutcome outcome = RewriteOutcome::Aborted;
    std::int32_t renameFrom = 0; // 1-based numbers of the database that failed
    std::int32_t renameTo = 0;
};

// The end of a crunch or a sort, once the new base is complete in USERS.$$$
// and while the caller still holds USERS.DAT exclusively, so that no node can
// write the old base in between: plans the renames for newNumberOf; when a
// database is in the way, USERS.$$$ is removed and nothing has changed.
// Otherwise beforeChanges runs (false ends with BaseRenameFailed), the
// databases are renamed and the new base replaces USERS.DAT. On any failure
// everything is put back: the databases keep their names and USERS.DAT stays
// the old base (the new one stays in USERS.$$$).
RewriteResult ReplaceUserBase(const std::string &programDir, const std::string &bbsDir,
    const std::vector<std::int32_t> &newNumberOf, const std::function<bool()> &beforeChanges = {});

// Asked right before a crunch or a sort changes anything, once the new base is
// complete: false when another program uses USERS.DAT (the outcome is then
// InUse, USERS.$$$ is removed and nothing has changed).
using MayReplaceUserBase = std::function<bool()>;

// Finishes or undoes a crunch or a sort that a crash cut short: with the new
// base in place the databases get their new names, with the old base their old
// ones. True when no journal is left.
bool RecoverUserBaseMaintenance(const std::string &programDir);

} // namespace korvale
