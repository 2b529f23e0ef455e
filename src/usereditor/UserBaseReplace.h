// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvale {

// Rewriting the whole user base (the crunch and the sort) renumbers users, and
// each user's flagged-files database FLAGS\<n>.DAT must follow its user. The
// new base is written completely beside USERS.DAT first; then the databases are
// renamed and the new base replaces USERS.DAT, all or nothing. A journal in the
// board's folder in the program folder (Board::maintenanceJournal), written
// before the first change, lists every rename in its order with the file it
// moves (its inode), so that the next start can tell
// how far a crash let it get, and finish or undo it: the databases always
// agree with the base that is in place.

// Called before every step that changes a file; tests use it to stop a crunch
// or a sort at any point, as a crash would.
using MaintenanceStepHook = std::function<void()>;
void SetMaintenanceStepHook(MaintenanceStepHook hook);
void MaintenanceStep();

class DosFile;

// Whether USERS.BAK is only a second name of USERS.DAT (the crunch's backup of
// a base that was not replaced after all), and so no backup of anything.
bool BackupIsUserBase(const Board &board);
// The name under which the crunch gives the base it replaces a second name until
// the new base is in place; only then does it become USERS.BAK, so that the
// older backup stays until there is a newer one.
std::string PendingBackupName(long pid);
// After a crash: a pending backup of a process that is gone becomes USERS.BAK
// when the base it kept was replaced (it is the previous base), and goes when it
// is still only a second name of USERS.DAT. Where the file system has no second
// names the pending backup is a copy: it goes when it holds the bytes USERS.DAT
// holds, and stays for the next start while USERS.DAT cannot be read. A
// USERS.BAK that is a second name of USERS.DAT goes too, since a write to it
// would change the base.
void RecoverUserBaseBackup(const Board &board);

// The start of a crunch or a sort: a journal an earlier one left is brought to
// its end, then USERS.DAT is opened exclusively (40 attempts while a node holds
// it, never through a link). False when that fails, when the base holds more
// records than a user base can, or when USERS.$$$ (and USERS.BAK, for a run
// that keeps a backup) is a link or no regular file; the cause is noted
// (LastDosFailure) and nothing has changed.
bool HoldUserBase(const Board &board, DosFile &base, bool keepsBackup = false);
// Creates USERS.$$$ anew (a regular leftover is removed first; it is made
// exclusively, never through a link) with the owner, group and mode of
// USERS.DAT, and holds it; throws IoError when it cannot be made.
void CreateNewUserBase(const Board &board, DosFile &out);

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
FlagsPlan PlanFlagsRenumbering(const Board &board, const std::vector<std::int32_t> &newNumberOf);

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
    // Why it failed, for the sysop, where there is more to say than the
    // outcome: a link, missing rights, a base too large. Empty for a lock.
    std::string cause;
};

// The end of a crunch or a sort, once the new base is complete in USERS.$$$
// and while the caller still holds USERS.DAT exclusively, so that no node can
// write the old base in between: plans the renames for newNumberOf; when a
// database is in the way, USERS.$$$ is removed and nothing has changed.
// Otherwise the databases are renamed and the new base replaces USERS.DAT; with
// backupOf (the held old base) the old base becomes USERS.BAK once the new one
// is in place (a second name of it, or where the file system has none, a copy),
// and until then the older USERS.BAK is left as it is. On any failure
// everything is put back: the databases keep their names, USERS.DAT stays the
// old base (the new one stays in USERS.$$$) and USERS.BAK is untouched.
RewriteResult ReplaceUserBase(
    const Board &board, const std::vector<std::int32_t> &newNumberOf, const DosFile *backupOf = nullptr);
// The same with the renames already planned (PlanFlagsRenumbering), so that
// the plan can be made while the new base is still being written.
RewriteResult ReplaceUserBase(const Board &board, const FlagsPlan &plan, const DosFile *backupOf = nullptr);

// Asked right before a crunch or a sort changes anything, once the new base is
// complete: false when another program uses USERS.DAT (the outcome is then
// InUse, USERS.$$$ is removed and nothing has changed).
using MayReplaceUserBase = std::function<bool()>;

// Finishes or undoes a crunch or a sort that a crash cut short: with the new
// base in place the databases get their new names, with the old base their old
// ones. True when no journal is left.
bool RecoverUserBaseMaintenance(const Board &board);

} // namespace korvale
