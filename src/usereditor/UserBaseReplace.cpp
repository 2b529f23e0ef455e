// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/UserBaseReplace.h"

#include "bbsfiles/UserBase.h"
#include "bbsfiles/UserRecord.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/DosFolder.h"
#include "dos/DosPath.h"
#include "dos/FileHelpers.h"
#include "dos/FileOwner.h"
#include "dos/FileStamp.h"
#include "dos/LockRetry.h"
#include "dos/TextHelpers.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <sstream>
#include <unordered_set>

namespace korvale {

namespace {

// The hook is built on the first call, so setting it does not depend on the order in which the
// program's globals are initialised. It starts out empty, and MaintenanceStep then does nothing.
MaintenanceStepHook &stepHook()
{
    static MaintenanceStepHook hook;
    return hook;
}

std::string flagsName(std::int32_t number)
{
    return std::to_string(number) + ".DAT";
}

// The user number of a name <n>.DAT (n decimal, no leading zero), else 0.
std::int32_t flagsNumber(const std::string &upperName)
{
    // The shortest fitting name is one digit plus ".DAT", five characters. The comparison expects
    // upper case, which PlanFlagsRenumbering provides.
    if (upperName.size() < 5 || upperName.compare(upperName.size() - 4, 4, ".DAT") != 0) {
        return 0;
    }
    const std::size_t digits = upperName.size() - 4;
    // Ten digits are enough for INT32_MAX, 2147483647, and cannot overflow the 64-bit n;
    // 3000000000.DAT passes here but gives 0 at the end.
    if (digits > 10 || upperName[0] == '0') {
        return 0;
    }
    std::int64_t n = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const char c = upperName[i];
        if (c < '0' || c > '9') {
            return 0;
        }
        n = n * 10 + (c - '0');
    }
    return n > INT32_MAX ? 0 : static_cast<std::int32_t>(n);
}

// A later run may start in another current directory, so the journal needs absolute paths. With
// /bbs as the current directory, the host path "FLAGS" becomes "/bbs/FLAGS". If the directory
// cannot be read, the path is returned as it was resolved.
std::string absoluteHostPath(const std::string &dosPath)
{
    std::string host = DosPath::resolve(dosPath);
    if (!host.empty() && host[0] == '/') {
        return host;
    }
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) {
        return host;
    }
    return std::string(cwd) + "/" + (host == "." ? std::string() : host);
}

// One rename of the sequence: the file with this inode goes from one name to
// the other. A dropped user's database ends under its parked name and is
// deleted once the new base is in place.
struct FlagsStep
{
    std::uint64_t inode = 0;
    std::string from;
    std::string to;
    bool drop = false;
};

// What the next start needs to bring a cut-short crunch or sort to an end.
struct Journal
{
    std::string usersPath; // USERS.DAT on this host
    std::string flagsPath; // the FLAGS folder on this host
    // The identity of USERS.$$$ before the replace. A rename keeps the inode, so USERS.DAT shows
    // this identity afterwards, and that tells recovery which way to go.
    DosFileIdentity newBase;
    std::vector<FlagsStep> steps;
};

const char *const JournalHeader = "KORVALE USER BASE JOURNAL 2";

int writeJournal(const Board &board, const Journal &journal)
{
    std::ostringstream out;
    out << JournalHeader << '\n'
        << journal.usersPath << '\n'
        << journal.flagsPath << '\n'
        << journal.newBase.device << ' ' << journal.newBase.inode << ' ' << journal.newBase.size << '\n'
        << journal.steps.size() << '\n';
    for (const FlagsStep &step : journal.steps) {
        out << step.inode << ' ' << step.from << ' ' << step.to << ' ' << (step.drop ? 1 : 0) << '\n';
    }
    out << "END\n";
    const std::string text = out.str();
    return WriteWholeFile(board.maintenanceJournal(), text);
}

bool readJournal(const Board &board, Journal &journal)
{
    const std::string path = board.maintenanceJournal();
    // Korvale's own file, never one a link leads to.
    if (DosCheckReplaceable(path) != DosOk) {
        return false;
    }
    DosFile file;
    if (file.open(path, ShareMode::ReadShared) != DosOk) {
        return false;
    }
    const auto notOurs = [&]() {
        NoteDosFailure(DosReadError, DosCause::Other, path, false,
            "no journal Korvale can read; a crunch or a sort runs again once it is removed");
        return false;
    };
    std::string text;
    try {
        text.resize(static_cast<std::size_t>(file.size()));
        text.resize(file.readAt(0, text.data(), text.size()));
    } catch (const IoError &) {
        return false;
    }
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != JournalHeader || !std::getline(in, journal.usersPath)
        || !std::getline(in, journal.flagsPath)) {
        return notOurs();
    }
    std::size_t count = 0;
    // Every step takes more than eight characters: a larger count is no journal of ours.
    if (!(in >> journal.newBase.device >> journal.newBase.inode >> journal.newBase.size >> count)
        || count > text.size() / 8) {
        return notOurs();
    }
    journal.steps.resize(count);
    for (FlagsStep &step : journal.steps) {
        int drop = 0;
        if (!(in >> step.inode >> step.from >> step.to >> drop)) {
            return notOurs();
        }
        step.drop = drop != 0;
    }
    std::string end;
    return ((in >> end) && end == "END") || notOurs();
}

void removeJournal(const Board &board)
{
    DosErase(board.maintenanceJournal());
}

// Tells whether the name still belongs to the very file a step was planned for. undoSteps and
// finishSteps thereby skip steps that were not made or are already settled, so they can be run
// again after an interruption.
bool holds(const DosFolder &folder, const std::string &name, std::uint64_t inode)
{
    std::uint64_t found = 0;
    return folder.inodeOf(name, found) && found == inode;
}

// The renames in an order in which every new name is free when its turn
// comes: a database whose new name another database still holds waits until
// that one has gone; of a ring of databases that each want the next one's
// name, one first steps aside to its parked name.
std::vector<FlagsStep> renameSequence(const std::vector<FlagsMove> &moves)
{
    std::int32_t highest = 0;
    for (const FlagsMove &m : moves) {
        highest = std::max({ highest, m.from, m.to });
    }
    // Indexed by user number: the move whose file now has that number, or -1. Numbers start at 1,
    // so the first element stays unused.
    std::vector<std::int32_t> bySource(static_cast<std::size_t>(highest) + 1, -1);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        bySource[static_cast<std::size_t>(moves[i].from)] = static_cast<std::int32_t>(i);
    }
    // waiting[j]: the move whose new name is held by move j's file.
    std::vector<std::int32_t> waiting(moves.size(), -1);
    std::vector<bool> blocked(moves.size(), false);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (moves[i].to > 0) {
            const std::int32_t holder = bySource[static_cast<std::size_t>(moves[i].to)];
            if (holder >= 0) {
                // There is room for one waiting move per name, so the new numbers of the moves
                // must be distinct.
                waiting[static_cast<std::size_t>(holder)] = static_cast<std::int32_t>(i);
                blocked[i] = true;
            }
        }
    }
    std::vector<FlagsStep> steps;
    std::vector<bool> done(moves.size(), false);
    std::vector<bool> parked(moves.size(), false);
    // Follows a chain of moves, each freeing the name the next one waits for. If user 2 of 4 is
    // dropped, 2.DAT is parked first, then 3.DAT becomes 2.DAT and 4.DAT becomes 3.DAT.
    const auto run = [&](std::size_t first) {
        for (std::int32_t i = static_cast<std::int32_t>(first);
             i >= 0 && !done[static_cast<std::size_t>(i)];) {
            const auto k = static_cast<std::size_t>(i);
            const FlagsMove &m = moves[k];
            steps.push_back(
                { m.inode, parked[k] ? m.parked : m.name, m.to > 0 ? flagsName(m.to) : m.parked, m.to == 0 });
            done[k] = true;
            i = waiting[k];
        }
    };
    // Chains start at a move whose new name is not held by another moving file. What is left after
    // this loop consists of rings.
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (!blocked[i]) {
            run(i);
        }
    }
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (!done[i]) {
            // When users 1 and 2 swap, 1.DAT steps aside to 1.$MV, 2.DAT becomes 1.DAT, and the
            // chain then leads back to the parked file, which becomes 2.DAT. The final run(i)
            // finds that move done and adds nothing.
            steps.push_back({ moves[i].inode, moves[i].name, moves[i].parked, false });
            parked[i] = true;
            run(static_cast<std::size_t>(waiting[i]));
            run(i);
        }
    }
    return steps;
}

// With the old base in place: every rename that was made is taken back, the
// last first.
bool undoSteps(DosFolder &folder, const std::vector<FlagsStep> &steps)
{
    bool complete = true;
    // For the swap of users 1 and 2, 2.DAT goes back to 1.$MV, 1.DAT to 2.DAT, and 1.$MV to 1.DAT.
    // Going forwards would meet names that are still in use.
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (holds(folder, step->to, step->inode)) {
            // A failed rename does not end the loop but makes the result false; rollBack and
            // RecoverUserBaseMaintenance then keep the journal.
            complete &= folder.rename(step->to, step->from) == DosOk;
        }
    }
    folder.sync();
    return complete;
}

// With the new base in place: every rename not made yet is made, and the
// databases of dropped users are deleted. After a run whose renames were all
// made, only the deletions are left (renamesMade).
bool finishSteps(DosFolder &folder, const std::vector<FlagsStep> &steps, bool renamesMade = false)
{
    bool complete = true;
    for (const FlagsStep &step : steps) {
        if (!renamesMade && holds(folder, step.from, step.inode)) {
            MaintenanceStep();
            complete &= folder.rename(step.from, step.to) == DosOk;
        }
    }
    for (const FlagsStep &step : steps) {
        if (step.drop && holds(folder, step.to, step.inode)) {
            MaintenanceStep();
            folder.erase(step.to);
        }
    }
    folder.sync();
    return complete;
}

} // namespace

void SetMaintenanceStepHook(MaintenanceStepHook hook)
{
    stepHook() = std::move(hook);
}

void MaintenanceStep()
{
    if (stepHook()) {
        stepHook()();
    }
}

namespace {

enum class Contents { Same, Different, Unknown };

// Whether two files hold the same bytes: Unknown when either cannot be read
// now (a node holds it), without waiting.
Contents compareBytes(const std::string &a, const std::string &b)
{
    DosFile first;
    DosFile second;
    if (first.open(a, ShareMode::ReadShared) != DosOk || second.open(b, ShareMode::ReadShared) != DosOk) {
        return Contents::Unknown;
    }
    std::vector<char> one(1 << 20);
    std::vector<char> other(1 << 20);
    try {
        if (first.size() != second.size()) {
            return Contents::Different;
        }
        for (std::int64_t offset = 0; offset < first.size();) {
            const std::size_t n = first.readAt(offset, one.data(), one.size());
            if (n == 0 || second.readAt(offset, other.data(), n) != n) {
                return Contents::Unknown;
            }
            if (!std::equal(one.begin(), one.begin() + static_cast<std::ptrdiff_t>(n), other.begin())) {
                return Contents::Different;
            }
            offset += static_cast<std::int64_t>(n);
        }
    } catch (const IoError &) {
        return Contents::Unknown;
    }
    return Contents::Same;
}

} // namespace

bool BackupIsUserBase(const Board &board)
{
    const FileStamp backup = FileStamp::ofPath(board.userBaseBackup());
    const FileStamp base = FileStamp::ofPath(board.userBase());
    return backup.regular && base.regular && backup.sameFile(base);
}

std::string PendingBackupName(long pid)
{
    return ".USERS.BAK.korvale-old-" + std::to_string(pid);
}

namespace {

// The pending backup where the file system has no second names: a copy of the
// old base, told apart from the base by its bytes instead of its identity.
const std::string PendingCopyPrefix = ".USERS.BAK.korvale-copy-";

} // namespace

void RecoverUserBaseBackup(const Board &board)
{
    DosFolder folder;
    if (folder.open(board.bbsDir().empty() ? std::string(".") : board.bbsDir()) != DosOk) {
        return;
    }
    const std::string linkPrefix = ".USERS.BAK.korvale-old-";
    for (const std::string &name : folder.list()) {
        const bool copy = name.compare(0, PendingCopyPrefix.size(), PendingCopyPrefix) == 0;
        if (!copy && name.compare(0, linkPrefix.size(), linkPrefix) != 0) {
            continue;
        }
        const std::string digits = name.substr(copy ? PendingCopyPrefix.size() : linkPrefix.size());
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos
            || ProcessAlive(std::stol(digits))) {
            continue;
        }
        const std::string pending = board.inBbsDir(name);
        const FileStamp kept = FileStamp::ofPath(pending);
        if (!kept.regular) {
            continue;
        }
        // A copy is told by its bytes; one that cannot be compared now stays
        // for the next start.
        const Contents contents = copy                           ? compareBytes(pending, board.userBase())
            : kept.sameFile(FileStamp::ofPath(board.userBase())) ? Contents::Same
                                                                 : Contents::Different;
        if (contents == Contents::Unknown) {
            continue;
        }
        if (contents == Contents::Same) {
            // The crash came before the new base took its place.
            DosErase(pending);
        } else if (DosCheckReplaceable(board.userBaseBackup()) == DosOk) {
            // The base it kept was replaced: it is the previous base.
            DosReplace(pending, board.userBaseBackup());
        }
    }
    if (BackupIsUserBase(board)) {
        DosErase(board.userBaseBackup());
    }
}

bool HoldUserBase(const Board &board, DosFile &base, bool keepsBackup)
{
    ClearDosFailure();
    // The journal is written anew by this run: an earlier one's must be done.
    if (!RecoverUserBaseMaintenance(board)) {
        return false;
    }
    RecoverUserBaseBackup(board);
    if (OpenWithRetries(base, board.userBase(), ShareMode::Exclusive, CreateMode::OpenExisting, LockAttempts,
            LinkPolicy::Refuse)
        != DosOk) {
        return false;
    }
    // The crunch and the sort count records in 16 bits: a larger base is not
    // rewritten, and not read either.
    const std::int64_t records = base.size() / static_cast<std::int64_t>(UserRecord::Size);
    int code = DosOk;
    if (records > MaxUserRecords) {
        code = NoteDosFailure(DosAccessDenied, DosCause::TooLarge, board.userBase(), true,
            UserBaseTooLargeText(board, records));
    }
    // A link or anything but a file where the new base or the backup go is
    // reported before anything changes.
    if (code == DosOk) {
        code = DosCheckReplaceable(board.newUserBase());
    }
    if (code == DosOk && keepsBackup) {
        code = DosCheckReplaceable(board.userBaseBackup());
    }
    if (code != DosOk) {
        base.close();
        return false;
    }
    return true;
}

void CreateNewUserBase(const Board &board, DosFile &out)
{
    const std::string path = board.newUserBase();
    int code = DosRemoveLeftover(path);
    if (code == DosOk) {
        code = out.open(path, ShareMode::Exclusive, CreateMode::CreateNew);
    }
    if (code == DosOk) {
        // The new base takes the owner of the one it replaces, before a byte is
        // written, so that the BBS account that owns the board keeps it.
        code = ApplyOwner(out.descriptor(), DosOwnerOf(board.userBase()), board.userBase());
        if (code != DosOk) {
            const DosFailure failure = LastDosFailure();
            out.close();
            DosErase(path);
            NoteDosFailure(failure.code, failure.cause, failure.path, failure.writing, failure.detail);
        }
    }
    if (code != DosOk) {
        throw IoError::fromLastFailure(code, path);
    }
}

FlagsPlan PlanFlagsRenumbering(const Board &board, const std::vector<std::int32_t> &newNumberOf)
{
    FlagsPlan plan;
    DosFolder folder;
    if (folder.open(board.flagsFolder()) != DosOk) {
        return plan;
    }
    const auto count = static_cast<std::int64_t>(newNumberOf.size());
    // Per user number: the first regular file listed for it, and how many
    // entries of any kind answer to its name (two spellings, a folder).
    // A slot names its file by its place in the listing (none: -1), so that
    // the slots of a full user base stay small.
    struct Slot
    {
        std::uint64_t inode = 0;
        std::int32_t listed = -1;
        std::int32_t entries = 0;
    };
    std::vector<Slot> slots(static_cast<std::size_t>(count) + 1);
    std::unordered_set<std::string> taken;
    const std::vector<std::string> names = folder.list();
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::string &name = names[k];
        const std::string upper = UpperText(name);
        taken.insert(upper);
        const std::int32_t n = flagsNumber(upper);
        if (n < 1 || n > count) {
            continue;
        }
        Slot &slot = slots[static_cast<std::size_t>(n)];
        ++slot.entries;
        std::uint64_t inode = 0;
        if (slot.listed < 0 && folder.entry(name) == DosFolder::Entry::File && folder.inodeOf(name, inode)) {
            slot.listed = static_cast<std::int32_t>(k);
            slot.inode = inode;
        }
    }
    std::vector<bool> leaves(static_cast<std::size_t>(count) + 1, false);
    for (std::int64_t r = 0; r < count; ++r) {
        const std::int32_t to = newNumberOf[static_cast<std::size_t>(r)];
        const auto from = static_cast<std::int32_t>(r + 1);
        const Slot &slot = slots[static_cast<std::size_t>(from)];
        if (to == r || slot.listed < 0) {
            continue;
        }
        FlagsMove move;
        move.from = from;
        move.to = to < 0 ? 0 : to + 1;
        move.name = names[static_cast<std::size_t>(slot.listed)];
        move.inode = slot.inode;
        for (int k = 0;; ++k) {
            move.parked = std::to_string(from) + (k == 0 ? std::string(".$MV") : ".$" + std::to_string(k));
            if (!taken.count(UpperText(move.parked))) {
                break;
            }
        }
        leaves[static_cast<std::size_t>(from)] = true;
        plan.moves.push_back(std::move(move));
    }
    for (const FlagsMove &m : plan.moves) {
        if (m.to == 0) {
            continue;
        }
        const Slot &target = slots[static_cast<std::size_t>(m.to)];
        const int staying = target.entries - (leaves[static_cast<std::size_t>(m.to)] ? 1 : 0);
        if (staying > 0) {
            plan.blocked = true;
            plan.blockedFrom = m.from;
            plan.blockedTo = m.to;
            break;
        }
    }
    return plan;
}

namespace {

// The old base on its way to becoming USERS.BAK: a second name of it (or a copy
// where the file system has no second names) made while it is still USERS.DAT,
// which takes the backup's name only once the new base is in place.
class PendingBackup
{
public:
    PendingBackup(const Board &board, const DosFile &base)
        : m_board(board)
        , m_base(base)
    {
    }
    ~PendingBackup() { abandon(); }

    // 0 or the DOS code; USERS.BAK is not touched.
    int prepare()
    {
        const std::string pending = m_board.inBbsDir(PendingBackupName(::getpid()));
        DosRemoveLeftover(pending);
        if (DosLink(m_board.userBase(), pending) == DosOk) {
            m_linked = pending;
            return DosOk;
        }
        // No second names here: a complete copy takes a pending name of its
        // own, so that a start after a crash still finds the previous base.
        const std::string copy = m_board.inBbsDir(PendingCopyPrefix + std::to_string(::getpid()));
        DosRemoveLeftover(copy);
        int code = m_copy.open(copy, m_board.userBase());
        if (code != DosOk) {
            return code;
        }
        std::vector<char> buffer(1 << 20);
        try {
            const std::int64_t length = m_base.size();
            for (std::int64_t offset = 0; offset < length;) {
                const std::size_t n = m_base.readAt(offset, buffer.data(), buffer.size());
                if (n == 0) {
                    return NoteDosFailure(DosReadError, DosCause::Other, m_base.name(), false);
                }
                m_copy.write(buffer.data(), n);
                offset += static_cast<std::int64_t>(n);
            }
        } catch (const IoError &error) {
            m_copy.discard();
            return error.code();
        }
        code = m_copy.commit();
        if (code != DosOk) {
            return code;
        }
        m_linked = copy;
        return DosOk;
    }

    // Once the new base is in place: the previous base becomes USERS.BAK,
    // replacing the older one in one rename.
    void commit()
    {
        if (!m_linked.empty()) {
            MaintenanceStep();
            if (DosReplace(m_linked, m_board.userBaseBackup()) == DosOk) {
                m_linked.clear();
            }
        }
    }

    void abandon()
    {
        if (!m_linked.empty()) {
            DosErase(m_linked);
            m_linked.clear();
        }
        m_copy.discard();
    }

private:
    Board m_board;
    const DosFile &m_base;
    std::string m_linked;
    AtomicFileWriter m_copy;
};

RewriteResult CommitUserBase(const Board &board, const FlagsPlan &plan, const DosFile *backupOf)
{
    RewriteResult result;
    result.outcome = RewriteOutcome::Done;
    if (plan.blocked) {
        result.outcome = RewriteOutcome::FlagsRenameFailed;
        result.renameFrom = plan.blockedFrom;
        result.renameTo = plan.blockedTo;
        return result;
    }
    Journal journal;
    journal.usersPath = absoluteHostPath(board.userBase());
    journal.flagsPath = absoluteHostPath(board.flagsFolder());
    journal.steps = renameSequence(plan.moves);
    if (!DosIdentityOf(board.newUserBase(), journal.newBase)) {
        result.outcome = RewriteOutcome::BaseRenameFailed;
        return result;
    }
    DosFolder folder;
    const bool moving = !journal.steps.empty();
    if (moving) {
        if (folder.open(journal.flagsPath) != DosOk) {
            result.outcome = RewriteOutcome::FlagsRenameFailed;
            result.renameFrom = plan.moves.front().from;
            result.renameTo = plan.moves.front().to;
            result.cause = LastFailureCause();
            return result;
        }
        MaintenanceStep();
        if (writeJournal(board, journal) != DosOk) {
            result.outcome = RewriteOutcome::BaseRenameFailed;
            result.cause = LastFailureCause();
            return result;
        }
    }
    const auto rollBack = [&](std::size_t made) {
        const std::vector<FlagsStep> madeSteps(journal.steps.begin(), journal.steps.begin() + made);
        if (undoSteps(folder, madeSteps)) {
            removeJournal(board);
        }
    };
    for (std::size_t i = 0; i < journal.steps.size(); ++i) {
        const FlagsStep &step = journal.steps[i];
        MaintenanceStep();
        if (folder.rename(step.from, step.to) != DosOk) {
            result.cause = LastFailureCause();
            rollBack(i);
            // The database the sysop is told about: the one whose rename failed.
            for (const FlagsMove &m : plan.moves) {
                if (m.inode == step.inode) {
                    result.renameFrom = m.from;
                    result.renameTo = m.to;
                }
            }
            result.outcome = RewriteOutcome::FlagsRenameFailed;
            return result;
        }
    }
    folder.sync();
    // Only now, with every database renamed, is the old base given its second
    // name: a failure before leaves the older backup as it was.
    std::optional<PendingBackup> backup;
    if (backupOf) {
        backup.emplace(board, *backupOf);
        MaintenanceStep();
        if (backup->prepare() != DosOk) {
            result.cause = LastFailureCause();
            backup->abandon();
            rollBack(journal.steps.size());
            result.outcome = RewriteOutcome::BaseRenameFailed;
            return result;
        }
    }
    MaintenanceStep();
    if (DosReplace(board.newUserBase(), board.userBase()) != DosOk) {
        result.cause = LastFailureCause();
        if (backup) {
            backup->abandon();
        }
        rollBack(journal.steps.size());
        result.outcome = RewriteOutcome::BaseRenameFailed;
        return result;
    }
    if (backup) {
        backup->commit();
    }
    // The new base is in place: the databases of dropped users go.
    finishSteps(folder, journal.steps, true);
    if (moving) {
        MaintenanceStep();
        removeJournal(board);
    }
    return result;
}

} // namespace

RewriteResult ReplaceUserBase(
    const Board &board, const std::vector<std::int32_t> &newNumberOf, const DosFile *backupOf)
{
    const FlagsPlan plan = PlanFlagsRenumbering(board, newNumberOf);
    return ReplaceUserBase(board, plan, backupOf);
}

RewriteResult ReplaceUserBase(const Board &board, const FlagsPlan &plan, const DosFile *backupOf)
{
    if (plan.blocked) {
        DosErase(board.newUserBase());
    }
    return CommitUserBase(board, plan, backupOf);
}

bool RecoverUserBaseMaintenance(const Board &board)
{
    if (!FileStamp::ofPath(board.maintenanceJournal()).known()
        && DosCheckReplaceable(board.maintenanceJournal()) == DosOk) {
        return true; // no journal (a dangling link is one, and is told)
    }
    Journal journal;
    if (!readJournal(board, journal)) {
        return false;
    }
    DosFileIdentity current;
    const bool newInPlace = DosIdentityOf(journal.usersPath, current)
        && current.device == journal.newBase.device && current.inode == journal.newBase.inode;
    DosFolder folder;
    if (folder.open(journal.flagsPath) != DosOk) {
        return false;
    }
    const bool complete = newInPlace ? finishSteps(folder, journal.steps) : undoSteps(folder, journal.steps);
    if (complete) {
        removeJournal(board);
    }
    return complete;
}

} // namespace korvale
