#include "usereditor/UserBaseReplace.h"

#include "bbsfiles/UserBase.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/DosFolder.h"
#include "dos/DosPath.h"
#include "dos/FileStamp.h"
#include "dos/Helpers.h"
#include "dos/LockRetry.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <sstream>
#include <unordered_set>

namespace korvale {

namespace {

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
    if (upperName.size() < 5 || upperName.compare(upperName.size() - 4, 4, ".DAT") != 0) {
        return 0;
    }
    const std::size_t digits = upperName.size() - 4;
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

std::string flagsFolderPath(const std::string &bbsDir)
{
    return bbsDir + "FLAGS";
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
    DosFileIdentity newBase;
    std::vector<FlagsStep> steps;
};

const char *const JournalHeader = "KORVALE USER BASE JOURNAL 2";

int writeJournal(const std::string &programDir, const Journal &journal)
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
    AtomicFileWriter writer;
    const int code = writer.open(MaintenanceJournalPath(programDir));
    if (code != DosOk) {
        return code;
    }
    try {
        writer.write(text.data(), text.size());
    } catch (const IoError &error) {
        return error.code();
    }
    return writer.commit();
}

bool readJournal(const std::string &programDir, Journal &journal)
{
    DosFile file;
    if (file.open(MaintenanceJournalPath(programDir), ShareMode::ReadShared) != DosOk) {
        return false;
    }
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
        return false;
    }
    std::size_t count = 0;
    // Every step takes more than eight characters: a larger count is no journal of ours.
    if (!(in >> journal.newBase.device >> journal.newBase.inode >> journal.newBase.size >> count)
        || count > text.size() / 8) {
        return false;
    }
    journal.steps.resize(count);
    for (FlagsStep &step : journal.steps) {
        int drop = 0;
        if (!(in >> step.inode >> step.from >> step.to >> drop)) {
            return false;
        }
        step.drop = drop != 0;
    }
    std::string end;
    return (in >> end) && end == "END";
}

void removeJournal(const std::string &programDir)
{
    DosErase(MaintenanceJournalPath(programDir));
}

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
                waiting[static_cast<std::size_t>(holder)] = static_cast<std::int32_t>(i);
                blocked[i] = true;
            }
        }
    }
    std::vector<FlagsStep> steps;
    std::vector<bool> done(moves.size(), false);
    std::vector<bool> parked(moves.size(), false);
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
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (!blocked[i]) {
            run(i);
        }
    }
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (!done[i]) {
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
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (holds(folder, step->to, step->inode)) {
            complete &= folder.rename(step->to, step->from) == DosOk;
        }
    }
    folder.sync();
    return complete;
}

// With the new base in place: every rename not made yet is made, and the
// databases of dropped users are deleted.
bool finishSteps(DosFolder &folder, const std::vector<FlagsStep> &steps)
{
    bool complete = true;
    for (const FlagsStep &step : steps) {
        if (holds(folder, step.from, step.inode)) {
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

std::string MaintenanceJournalPath(const std::string &programDir)
{
    return programDir + "KORVALE.JNL";
}

std::string NewUserBasePath(const std::string &bbsDir)
{
    return bbsDir + "USERS.$$$";
}

std::string BackupUserBasePath(const std::string &bbsDir)
{
    return bbsDir + "USERS.BAK";
}

bool BackupIsUserBase(const std::string &bbsDir)
{
    const FileStamp backup = FileStamp::ofPath(BackupUserBasePath(bbsDir));
    const FileStamp base = FileStamp::ofPath(UserBasePath(bbsDir));
    return backup.regular && base.regular && backup.sameFile(base);
}

bool HoldUserBase(const std::string &programDir, const std::string &bbsDir, DosFile &base)
{
    // The journal is written anew by this run: an earlier one's must be done.
    return RecoverUserBaseMaintenance(programDir)
        && OpenWithRetries(
               base, UserBasePath(bbsDir), ShareMode::Exclusive, CreateMode::OpenExisting, LockAttempts)
        == DosOk;
}

void CreateNewUserBase(const std::string &bbsDir, DosFile &out)
{
    const int code = out.open(NewUserBasePath(bbsDir), ShareMode::Exclusive, CreateMode::Truncate);
    if (code != DosOk) {
        throw IoError(code, NewUserBasePath(bbsDir));
    }
}

FlagsPlan PlanFlagsRenumbering(const std::string &bbsDir, const std::vector<std::int32_t> &newNumberOf)
{
    FlagsPlan plan;
    DosFolder folder;
    if (folder.open(flagsFolderPath(bbsDir)) != DosOk) {
        return plan;
    }
    const auto count = static_cast<std::int64_t>(newNumberOf.size());
    // Per user number: the first regular file listed for it, and how many
    // entries of any kind answer to its name (two spellings, a folder).
    struct Slot
    {
        std::string name;
        std::uint64_t inode = 0;
        int entries = 0;
    };
    std::vector<Slot> slots(static_cast<std::size_t>(count) + 1);
    std::unordered_set<std::string> taken;
    for (const std::string &name : folder.list()) {
        const std::string upper = UpperText(name);
        taken.insert(upper);
        const std::int32_t n = flagsNumber(upper);
        if (n < 1 || n > count) {
            continue;
        }
        Slot &slot = slots[static_cast<std::size_t>(n)];
        ++slot.entries;
        std::uint64_t inode = 0;
        if (slot.name.empty() && folder.entry(name) == DosFolder::Entry::File
            && folder.inodeOf(name, inode)) {
            slot.name = name;
            slot.inode = inode;
        }
    }
    std::vector<bool> leaves(static_cast<std::size_t>(count) + 1, false);
    for (std::int64_t r = 0; r < count; ++r) {
        const std::int32_t to = newNumberOf[static_cast<std::size_t>(r)];
        const auto from = static_cast<std::int32_t>(r + 1);
        const Slot &slot = slots[static_cast<std::size_t>(from)];
        if (to == r || slot.name.empty()) {
            continue;
        }
        FlagsMove move;
        move.from = from;
        move.to = to < 0 ? 0 : to + 1;
        move.name = slot.name;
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

RewriteResult CommitUserBase(const std::string &programDir, const std::string &bbsDir, const FlagsPlan &plan)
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
    journal.usersPath = absoluteHostPath(UserBasePath(bbsDir));
    journal.flagsPath = absoluteHostPath(flagsFolderPath(bbsDir));
    journal.steps = renameSequence(plan.moves);
    if (!DosIdentityOf(NewUserBasePath(bbsDir), journal.newBase)) {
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
            return result;
        }
        MaintenanceStep();
        if (writeJournal(programDir, journal) != DosOk) {
            result.outcome = RewriteOutcome::BaseRenameFailed;
            return result;
        }
    }
    const auto rollBack = [&](std::size_t made) {
        const std::vector<FlagsStep> madeSteps(journal.steps.begin(), journal.steps.begin() + made);
        if (undoSteps(folder, madeSteps)) {
            removeJournal(programDir);
        }
    };
    for (std::size_t i = 0; i < journal.steps.size(); ++i) {
        const FlagsStep &step = journal.steps[i];
        MaintenanceStep();
        if (folder.rename(step.from, step.to) != DosOk) {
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
    MaintenanceStep();
    if (DosReplace(NewUserBasePath(bbsDir), UserBasePath(bbsDir)) != DosOk) {
        rollBack(journal.steps.size());
        result.outcome = RewriteOutcome::BaseRenameFailed;
        return result;
    }
    // The new base is in place: the databases of dropped users go.
    finishSteps(folder, journal.steps);
    if (moving) {
        MaintenanceStep();
        removeJournal(programDir);
    }
    return result;
}

} // namespace

RewriteResult ReplaceUserBase(const std::string &programDir, const std::string &bbsDir,
    const std::vector<std::int32_t> &newNumberOf, const std::function<bool()> &beforeChanges)
{
    const FlagsPlan plan = PlanFlagsRenumbering(bbsDir, newNumberOf);
    if (plan.blocked) {
        DosErase(NewUserBasePath(bbsDir));
        return CommitUserBase(programDir, bbsDir, plan);
    }
    if (beforeChanges && !beforeChanges()) {
        RewriteResult result;
        result.outcome = RewriteOutcome::BaseRenameFailed;
        return result;
    }
    return CommitUserBase(programDir, bbsDir, plan);
}

bool RecoverUserBaseMaintenance(const std::string &programDir)
{
    if (!FileExists(MaintenanceJournalPath(programDir))) {
        return true;
    }
    Journal journal;
    if (!readJournal(programDir, journal)) {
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
        removeJournal(programDir);
    }
    return complete;
}

} // namespace korvale
