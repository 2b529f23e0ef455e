#include "usereditor/UserBaseReplace.h"

#include "bbsfiles/UserBase.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/DosFolder.h"
#include "dos/DosPath.h"
#include "dos/Helpers.h"

#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <unordered_set>

namespace korvale {

namespace {

MaintenanceStepHook &stepHook()
{
    static MaintenanceStepHook hook;
    return hook;
}

std::string upperAscii(std::string s)
{
    for (char &c : s) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return s;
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

// What the next start needs to bring a cut-short crunch or sort to an end.
struct Journal
{
    std::string usersPath; // USERS.DAT on this host
    std::string flagsPath; // the FLAGS folder on this host
    DosFileIdentity newBase;
    bool parked = false; // every database of the plan is under its parked name
    std::vector<FlagsMove> moves;
};

const char *const JournalHeader = "KORVALE USER BASE JOURNAL 1";

int writeJournal(const std::string &programDir, const Journal &journal)
{
    std::ostringstream out;
    out << JournalHeader << '\n'
        << journal.usersPath << '\n'
        << journal.flagsPath << '\n'
        << journal.newBase.device << ' ' << journal.newBase.inode << ' ' << journal.newBase.size << '\n'
        << (journal.parked ? 1 : 0) << '\n'
        << journal.moves.size() << '\n';
    for (const FlagsMove &m : journal.moves) {
        out << m.from << ' ' << m.to << ' ' << m.name << ' ' << m.parked << '\n';
    }
    out << "END\n";
    const std::string text = out.str();
    AtomicFileWriter writer;
    int code = writer.open(MaintenanceJournalPath(programDir));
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
    std::ifstream in(DosPath::resolve(MaintenanceJournalPath(programDir)));
    std::string line;
    if (!std::getline(in, line) || line != JournalHeader || !std::getline(in, journal.usersPath)
        || !std::getline(in, journal.flagsPath)) {
        return false;
    }
    int parked = 0;
    std::size_t count = 0;
    if (!(in >> journal.newBase.device >> journal.newBase.inode >> journal.newBase.size >> parked >> count)) {
        return false;
    }
    journal.parked = parked != 0;
    journal.moves.resize(count);
    for (FlagsMove &m : journal.moves) {
        if (!(in >> m.from >> m.to >> m.name >> m.parked)) {
            return false;
        }
    }
    std::string end;
    return (in >> end) && end == "END";
}

void removeJournal(const std::string &programDir)
{
    DosErase(MaintenanceJournalPath(programDir));
}

// With the old base in place: every database back under its old name. Files
// already renamed to their new names go back to their parked names first, so
// that no old name is taken while another database still needs it.
bool undoMoves(DosFolder &folder, const Journal &journal)
{
    bool complete = true;
    if (journal.parked) {
        for (const FlagsMove &m : journal.moves) {
            if (m.to > 0 && folder.entry(m.parked) == DosFolder::Entry::Missing
                && folder.entry(flagsName(m.to)) == DosFolder::Entry::File) {
                complete &= folder.rename(flagsName(m.to), m.parked) == DosOk;
            }
        }
    }
    for (const FlagsMove &m : journal.moves) {
        if (folder.entry(m.parked) == DosFolder::Entry::File) {
            complete &= folder.rename(m.parked, m.name) == DosOk;
        }
    }
    folder.sync();
    return complete;
}

// With the new base in place: every database under its new name, those of
// dropped users deleted.
bool finishMoves(DosFolder &folder, const Journal &journal)
{
    bool complete = true;
    for (const FlagsMove &m : journal.moves) {
        if (folder.entry(m.parked) != DosFolder::Entry::File) {
            continue;
        }
        MaintenanceStep();
        if (m.to > 0) {
            complete &= folder.rename(m.parked, flagsName(m.to)) == DosOk;
        } else {
            folder.erase(m.parked);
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
        int entries = 0;
    };
    std::vector<Slot> slots(static_cast<std::size_t>(count) + 1);
    std::unordered_set<std::string> taken;
    for (const std::string &name : folder.list()) {
        const std::string upper = upperAscii(name);
        taken.insert(upper);
        const std::int32_t n = flagsNumber(upper);
        if (n < 1 || n > count) {
            continue;
        }
        Slot &slot = slots[static_cast<std::size_t>(n)];
        ++slot.entries;
        if (slot.name.empty() && folder.entry(name) == DosFolder::Entry::File) {
            slot.name = name;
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
        for (int k = 0;; ++k) {
            move.parked = std::to_string(from) + (k == 0 ? std::string(".$MV") : ".$" + std::to_string(k));
            if (!taken.count(upperAscii(move.parked))) {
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

CommitResult CommitUserBase(const std::string &programDir, const std::string &bbsDir, const FlagsPlan &plan)
{
    CommitResult result;
    const auto failed = [&](CommitOutcome outcome, const FlagsMove *move = nullptr) {
        result.outcome = outcome;
        if (move) {
            result.from = move->from;
            result.to = move->to;
        }
        return result;
    };
    if (plan.blocked) {
        result.outcome = CommitOutcome::FlagsRenameFailed;
        result.from = plan.blockedFrom;
        result.to = plan.blockedTo;
        return result;
    }
    Journal journal;
    journal.usersPath = absoluteHostPath(UserBasePath(bbsDir));
    journal.flagsPath = absoluteHostPath(flagsFolderPath(bbsDir));
    journal.moves = plan.moves;
    if (!DosIdentityOf(NewUserBasePath(bbsDir), journal.newBase)) {
        return failed(CommitOutcome::BaseReplaceFailed);
    }
    DosFolder folder;
    const bool moving = !plan.moves.empty();
    if (moving) {
        if (folder.open(journal.flagsPath) != DosOk) {
            return failed(CommitOutcome::FlagsRenameFailed, &plan.moves.front());
        }
        MaintenanceStep();
        if (writeJournal(programDir, journal) != DosOk) {
            return failed(CommitOutcome::BaseReplaceFailed);
        }
    }
    const auto rollBack = [&]() {
        if (undoMoves(folder, journal)) {
            removeJournal(programDir);
        }
    };
    // First round: every database of the plan goes to its parked name, so that
    // the second round finds each new name free whatever the order.
    for (const FlagsMove &m : plan.moves) {
        MaintenanceStep();
        if (folder.rename(m.name, m.parked) != DosOk) {
            rollBack();
            return failed(CommitOutcome::FlagsRenameFailed, &m);
        }
    }
    if (moving) {
        journal.parked = true;
        MaintenanceStep();
        if (writeJournal(programDir, journal) != DosOk) {
            journal.parked = false; // the journal on disk still says so
            rollBack();
            return failed(CommitOutcome::BaseReplaceFailed);
        }
    }
    for (const FlagsMove &m : plan.moves) {
        if (m.to == 0) {
            continue;
        }
        MaintenanceStep();
        if (folder.rename(m.parked, flagsName(m.to)) != DosOk) {
            rollBack();
            return failed(CommitOutcome::FlagsRenameFailed, &m);
        }
    }
    folder.sync();
    MaintenanceStep();
    if (DosReplace(NewUserBasePath(bbsDir), UserBasePath(bbsDir)) != DosOk) {
        rollBack();
        return failed(CommitOutcome::BaseReplaceFailed);
    }
    // The new base is in place: the parked databases of dropped users go.
    finishMoves(folder, journal);
    if (moving) {
        MaintenanceStep();
        removeJournal(programDir);
    }
    return result;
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
    const bool complete = newInPlace ? finishMoves(folder, journal) : undoMoves(folder, journal);
    if (complete) {
        removeJournal(programDir);
    }
    return complete;
}

} // namespace korvale
