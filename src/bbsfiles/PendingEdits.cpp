// SPDX-License-Identifier: GPL-3.0-or-later
#include "bbsfiles/PendingEdits.h"

#include "bbsfiles/ChangeHistory.h"

#include "bbsfiles/UserBase.h"
#include "bbsfiles/UserRecordMerge.h"
#include "dos/CodePage437.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/DosFolder.h"
#include "dos/FileHelpers.h"
#include "dos/TextHelpers.h"
#include "dos/WriteGate.h"

#include <algorithm>
#include <ctime>

namespace korvale {

namespace {

constexpr const char *Prefix = "PENDING-";
constexpr const char *Suffix = ".JSON";
constexpr const char *SetAsideSuffix = ".BAD";
// A pending edit is a few hundred bytes: a bigger file is none of ours.
constexpr std::int64_t MaxFileSize = 64 * 1024;

bool isPendingName(const std::string &name)
{
    const std::string upper = UpperText(name);
    const std::size_t prefix = std::char_traits<char>::length(Prefix);
    const std::size_t suffix = std::char_traits<char>::length(Suffix);
    return upper.size() > prefix + suffix && upper.compare(0, prefix, Prefix) == 0
        && upper.compare(upper.size() - suffix, suffix, Suffix) == 0;
}

// The whole file, or false when it cannot be read (missing, too big, torn
// off by an I/O error).
bool readText(const std::string &path, std::string &text)
{
    DosFile file;
    if (file.open(path, ShareMode::ReadShared) != DosOk) {
        return false;
    }
    try {
        const std::int64_t size = file.size();
        if (size > MaxFileSize) {
            text.assign(static_cast<std::size_t>(MaxFileSize) + 1, ' ');
            return true; // read as too big by the parser
        }
        text.assign(static_cast<std::size_t>(size), '\0');
        return file.readAt(0, text.data(), text.size()) == text.size();
    } catch (const IoError &) {
        return false;
    }
}

// Whether the record is still the edit's user: it holds the name it had, or
// the name the edit gives it.
bool sameUser(const PendingEdit &edit, const UserRecord &record)
{
    const std::string name = record.get(UserRecord::UserName);
    if (name == edit.userName) {
        return true;
    }
    for (const PendingField &field : edit.fields) {
        if (field.name == "UserName") {
            UserRecord named;
            std::copy(field.value.begin(), field.value.end(), named.data() + UserRecord::UserName.offset);
            return named.get(UserRecord::UserName) == name;
        }
    }
    return false;
}

std::string otherUserText(const PendingEdit &edit, const std::string &name)
{
    return "record " + std::to_string(edit.number + 1) + " now holds "
        + (name.empty() ? std::string("no name") : Cp437ToUtf8(name)) + ", not " + Cp437ToUtf8(edit.userName);
}

} // namespace

bool NodeShowsUser(const std::string &nodeUser, const std::string &userName)
{
    return !nodeUser.empty() && nodeUser != "-" && UpperText(nodeUser) == UpperText(userName);
}

int NodeOfUser(const std::array<std::string, NodeCount> &nodeUsers, const std::string &userName)
{
    for (int r = 0; r < NodeCount; ++r) {
        if (NodeShowsUser(nodeUsers[static_cast<std::size_t>(r)], userName)) {
            return r;
        }
    }
    return -1;
}

std::string PendingEdits::boardPathOf(const Board &board)
{
    const std::string real = DosRealPath(board.bbsDir().empty() ? std::string(".") : board.bbsDir());
    return real.empty() ? board.bbsDir() : real;
}

std::string PendingEdits::pathOf(const Board &board, const std::string &id)
{
    return board.hasFolder() ? board.folder() + id : std::string();
}

const PendingEdit *PendingEdits::forUser(std::int32_t number) const
{
    for (const PendingEdit &edit : m_edits) {
        if (edit.number == number) {
            return &edit;
        }
    }
    return nullptr;
}

const PendingEdit *PendingEdits::byId(const std::string &id) const
{
    const std::size_t i = indexOf(id);
    return i < m_edits.size() ? &m_edits[i] : nullptr;
}

PendingEdits::State PendingEdits::stateOf(const std::string &id) const
{
    const auto it = m_watch.find(id);
    return it == m_watch.end() ? State::Waiting : it->second.state;
}

std::string PendingEdits::reasonOf(const std::string &id) const
{
    const auto it = m_watch.find(id);
    return it == m_watch.end() ? std::string() : it->second.reason;
}

std::vector<std::string> PendingEdits::ids() const
{
    std::vector<std::string> result;
    for (const PendingEdit &edit : m_edits) {
        result.push_back(edit.id);
    }
    return result;
}

std::size_t PendingEdits::indexOf(const std::string &id) const
{
    for (std::size_t i = 0; i < m_edits.size(); ++i) {
        if (m_edits[i].id == id) {
            return i;
        }
    }
    return m_edits.size();
}

std::vector<PendingEdits::Report> PendingEdits::load(const Board &board)
{
    std::vector<Report> reports;
    m_board = board;
    m_loaded = true;
    m_edits.clear();
    m_watch.clear();
    DosFolder folder;
    if (!board.hasFolder() || folder.open(board.folder()) != DosOk) {
        return reports;
    }
    std::vector<std::string> names;
    for (const std::string &name : folder.list()) {
        if (isPendingName(name) && folder.entry(name) == DosFolder::Entry::File) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    folder.close();
    const std::string boardPath = boardPathOf(board);
    for (const std::string &name : names) {
        PendingEdit edit;
        std::string text;
        std::string why;
        if (!readText(pathOf(board, name), text)) {
            // No rights to it, say: left as it is, and told.
            Report report;
            report.kind = Report::Kind::SetAside;
            report.edit.id = name;
            report.reason = "The pending edit " + pathOf(board, name)
                + " could not be read; it is left as it is"
                + (LastFailureCause().empty() ? std::string() : " (" + LastFailureCause() + ")") + ".";
            reports.push_back(report);
            continue;
        }
        const bool parsed = PendingEditFromJson(text, edit, why);
        edit.id = name;
        if (parsed && edit.boardPath != boardPath) {
            why = "it belongs to another board (" + edit.boardPath + ")";
        } else if (parsed && forUser(edit.number)) {
            why = "user " + std::to_string(edit.number + 1) + " has another pending edit";
        }
        m_edits.push_back(edit);
        if (!why.empty()) {
            setAside(board, m_edits.size() - 1, why, Report::Kind::SetAside, reports);
        } else if (edit.check.checksLeft > 0) {
            // Written already: its reads go on, it is not applied again.
            Watch &watch = m_watch[edit.id];
            watch.state = State::Checking;
            watch.checksLeft = edit.check.checksLeft;
            watch.reapplied = edit.check.reapplied;
            watch.afterLogoff = edit.check.afterLogoff;
            watch.overwritten = edit.check.overwritten;
        }
    }
    return reports;
}

bool PendingEdits::ensureLoaded(const Board &board, std::vector<Report> &reports)
{
    if (!loadedFor(board)) {
        reports = load(board);
    }
    return board.hasFolder();
}

int PendingEdits::write(const Board &board, const PendingEdit &edit)
{
    const std::string path = pathOf(board, edit.id);
    if (path.empty()) {
        return NoteDosFailure(DosPathNotFound, DosCause::NotFound, path, true);
    }
    return WriteWholeFile(path, PendingEditToJson(edit));
}

void PendingEdits::keepCheck(const Board &board, PendingEdit &edit, const Watch &watch)
{
    PendingCheck check;
    if (watch.state == State::Checking) {
        check.checksLeft = watch.checksLeft;
        check.reapplied = watch.reapplied;
        check.afterLogoff = watch.afterLogoff;
        check.overwritten = watch.overwritten;
    }
    if (check == edit.check) {
        return;
    }
    edit.check = check;
    // A file that cannot take it keeps the state it had: the watch in memory
    // holds the right one, and a later reload at worst applies the edit
    // once more, which then changes nothing.
    write(board, edit);
}

int PendingEdits::add(const Board &board, const PendingEdit &edit)
{
    std::vector<Report> ignored;
    if (!ensureLoaded(board, ignored)) {
        return NoteDosFailure(DosPathNotFound, DosCause::NotFound, std::string(), true);
    }
    // Its folder is this Korvale's own, but no tick here would ever apply it:
    // the board is the other Korvale's to change.
    if (BoardReadOnly()) {
        return NoteDosFailure(
            DosAccessDenied, DosCause::ReadOnlyBoard, board.userBase(), true, ReadOnlyBoardReason());
    }
    const PendingEdit *earlier = forUser(edit.number);
    PendingEdit kept = edit;
    if (earlier && earlier->deletes && !edit.deletes) {
        // The user goes at the logoff: an edit of them has nothing to wait for.
        return DosOk;
    }
    if (earlier) {
        kept = *earlier;
        JoinPendingEdit(kept, edit);
        kept.check = {}; // edited again: it waits for the next logoff afresh
    } else {
        // A name of its own, never one a file already has.
        for (int n = 0;; ++n) {
            kept.id = std::string(Prefix) + std::to_string(edit.createdAt) + "-" + std::to_string(edit.number)
                + (n > 0 ? "-" + std::to_string(n) : std::string()) + Suffix;
            if (!DosFileExists(pathOf(board, kept.id)) && !byId(kept.id)) {
                break;
            }
        }
    }
    if (const int code = write(board, kept)) {
        return code;
    }
    if (earlier) {
        m_edits[indexOf(kept.id)] = kept;
    } else {
        m_edits.push_back(kept);
    }
    // Edited again: it waits for the next logoff afresh.
    m_watch[kept.id] = Watch {};
    return DosOk;
}

int PendingEdits::discard(const Board &board, const std::string &id)
{
    const std::size_t i = indexOf(id);
    if (i >= m_edits.size()) {
        return DosOk;
    }
    const int code = DosErase(pathOf(board, id));
    if (code != DosOk && code != DosFileNotFound) {
        return code;
    }
    forget(i);
    return DosOk;
}

void PendingEdits::forget(std::size_t index)
{
    m_watch.erase(m_edits[index].id);
    m_edits.erase(m_edits.begin() + static_cast<std::ptrdiff_t>(index));
}

void PendingEdits::setAside(const Board &board, std::size_t index, const std::string &reason,
    Report::Kind kind, std::vector<Report> &reports)
{
    const PendingEdit edit = m_edits[index];
    const std::string from = pathOf(board, edit.id);
    std::string to;
    int code = DosAccessDenied;
    for (int n = 0; n < 100 && code != DosOk; ++n) {
        to = from + SetAsideSuffix + (n > 0 ? std::to_string(n) : std::string());
        code = DosRename(from, to);
        if (code != DosOk && !DosFileExists(to)) {
            break; // not a name taken: renaming cannot work
        }
    }
    Report report;
    report.kind = kind;
    report.edit = edit;
    report.reason = "The pending edit " + from;
    report.reason += code == DosOk ? " was set aside as " + to.substr(to.find_last_of("/\\") + 1)
                                   : " was left out (it could not be renamed)";
    report.reason += ": " + reason + ".";
    reports.push_back(report);
    forget(index);
}

PendingEdits::Step PendingEdits::apply(
    const Board &board, PendingEdit &edit, Watch &watch, std::vector<Report> &reports)
{
    UserRecord current;
    if (!ReadUserRecord(board, edit.number, current)) {
        if (CountUsers(board) > 0 && edit.number >= CountUsers(board)) {
            const std::size_t i = indexOf(edit.id);
            setAside(board, i, "record " + std::to_string(edit.number + 1) + " is beyond the user base",
                Report::Kind::SetAside, reports);
            return Step::SetAside;
        }
        return Step::TryAgain; // a node holds the base: the next tick
    }
    if (!sameUser(edit, current)) {
        setAside(board, indexOf(edit.id), otherUserText(edit, current.get(UserRecord::UserName)),
            Report::Kind::SetAside, reports);
        return Step::SetAside;
    }
    UserRecord base;
    UserRecord edited;
    PendingEditRecords(edit, current, base, edited);
    UserRecordMerge merge;
    const int code = SaveUserRecord(board, edit.number, base, edited, merge);
    if (code != DosOk) {
        if (DosRefusedByLock(code)) {
            return Step::TryAgain;
        }
        const std::string cause = LastFailureCause();
        const std::string reason = "could not be written" + (cause.empty() ? std::string() : ": " + cause);
        if (reason != watch.reason) {
            watch.reason = reason;
            Report report;
            report.kind = Report::Kind::Failed;
            report.edit = edit;
            report.reason = reason;
            reports.push_back(report);
        }
        return Step::TryAgain;
    }
    // Every write that changed the record is a line of its history; a failed
    // append is told by the caller and never undoes the write. A record that
    // held the values already (a node wrote nothing back) has none.
    const std::vector<FieldChange> changes = RecordChanges(merge.stored, merge.merged);
    if (!changes.empty() && edit.deletes) {
        // As a delete at once is told: by the name the user had.
        AppendHistory(board, HistoryOperation::Delete, edit.number, edit.userName);
    } else if (!changes.empty()) {
        AppendHistory(
            board, HistoryOperation::Pending, edit.number, merge.merged.get(UserRecord::UserName), changes);
    }
    for (const std::string &name : merge.overwritten) {
        if (std::find(watch.overwritten.begin(), watch.overwritten.end(), name) == watch.overwritten.end()) {
            watch.overwritten.push_back(name);
        }
    }
    watch.reason.clear();
    watch.state = State::Checking;
    watch.checksLeft = 2;
    keepCheck(board, edit, watch);
    return Step::Done;
}

PendingEdits::Step PendingEdits::check(
    const Board &board, PendingEdit &edit, Watch &watch, std::vector<Report> &reports)
{
    UserRecord current;
    if (!ReadUserRecord(board, edit.number, current)) {
        return Step::TryAgain; // the check is made at the next tick
    }
    if (!sameUser(edit, current)) {
        setAside(board, indexOf(edit.id), otherUserText(edit, current.get(UserRecord::UserName)),
            Report::Kind::SetAside, reports);
        return Step::SetAside;
    }
    const std::vector<std::string> lost = PendingFieldsNotHeld(edit, current);
    if (!lost.empty()) {
        if (!watch.reapplied) {
            // Once more; a base a node holds now is tried at the next tick.
            watch.reapplied = true;
            watch.state = State::Applying;
            return apply(board, edit, watch, reports);
        }
        watch.state = State::Held;
        watch.goneSeen = false;
        watch.reason = "a node wrote older values back twice";
        keepCheck(board, edit, watch);
        Report report;
        report.kind = Report::Kind::KeptPending;
        report.edit = edit;
        report.fields = lost;
        reports.push_back(report);
        return Step::TryAgain;
    }
    if (--watch.checksLeft > 0) {
        return Step::TryAgain;
    }
    // Held through both checks: the edit is done.
    Report report;
    report.kind = Report::Kind::Applied;
    report.edit = edit;
    report.fields = edit.fieldNames();
    report.overwritten = watch.overwritten;
    report.afterLogoff = watch.afterLogoff;
    const int code = DosErase(pathOf(board, edit.id));
    if (code != DosOk && code != DosFileNotFound) {
        // The file stays: applying it again later changes nothing.
        report.reason = "its file could not be deleted";
    }
    forget(indexOf(edit.id));
    reports.push_back(report);
    return Step::Done;
}

std::vector<PendingEdits::Report> PendingEdits::tick(
    const Board &board, const std::array<std::string, NodeCount> &nodeUsers)
{
    std::vector<Report> reports;
    if (!ensureLoaded(board, reports) || BoardReadOnly()) {
        return reports;
    }
    for (const std::string &id : ids()) {
        const std::size_t i = indexOf(id);
        if (i >= m_edits.size()) {
            continue;
        }
        PendingEdit &edit = m_edits[i];
        Watch &watch = m_watch[id];
        const int node = NodeOfUser(nodeUsers, edit.userName);
        switch (watch.state) {
        case State::Waiting:
        case State::Held:
            if (node >= 0) {
                // Online (again): the node writes its copy at this logoff.
                watch.goneSeen = false;
                if (watch.state == State::Held) {
                    watch.state = State::Waiting;
                    watch.reapplied = false;
                }
                if (edit.node != node) {
                    edit.node = node;
                }
                break;
            }
            if (watch.state == State::Held) {
                break; // waits for the next logoff or the sysop
            }
            if (!watch.goneSeen) {
                watch.goneSeen = true; // the logoff write is done by the next tick
                break;
            }
            watch.state = State::Applying;
            watch.afterLogoff = true;
            [[fallthrough]];
        case State::Applying:
            if (node >= 0) {
                // Logged on again before it could be applied: the next
                // logoff starts afresh.
                watch.state = State::Waiting;
                watch.goneSeen = false;
                watch.reapplied = false;
                break;
            }
            apply(board, edit, watch, reports);
            break;
        case State::Checking:
            check(board, edit, watch, reports);
            break;
        }
    }
    return reports;
}

std::vector<PendingEdits::Report> PendingEdits::applyNow(
    const Board &board, const std::string &id, const std::array<std::string, NodeCount> &nodeUsers)
{
    std::vector<Report> reports;
    if (!ensureLoaded(board, reports)) {
        return reports;
    }
    const std::size_t i = indexOf(id);
    if (i >= m_edits.size()) {
        return reports;
    }
    Watch &watch = m_watch[id];
    watch = Watch {};
    watch.afterLogoff = false;
    watch.reapplied = true; // the sysop asked for this one write
    const Step step = apply(board, m_edits[i], watch, reports);
    if (indexOf(id) >= m_edits.size()) {
        return reports; // set aside
    }
    const int node = NodeOfUser(nodeUsers, m_edits[i].userName);
    if (step == Step::Done && node >= 0) {
        // Written, but the node writes its older copy back at the logoff.
        watch = Watch {};
        watch.reason = "applied now, and again after the logoff";
        m_edits[i].node = node;
        keepCheck(board, m_edits[i], watch);
        return reports;
    }
    if (step == Step::TryAgain) {
        // Not written (a node held the base through every attempt): it waits
        // for the logoff again.
        const std::string reason = watch.reason;
        watch = Watch {};
        watch.reason = reason;
        keepCheck(board, m_edits[i], watch);
        if (reason.empty()) {
            Report report;
            report.kind = Report::Kind::Failed;
            report.edit = m_edits[i];
            report.reason = "could not be written: a node holds the user base";
            reports.push_back(report);
        }
        // A user still online has the edit wait for their logoff, not for
        // the next tick.
        for (Report &report : reports) {
            if (report.kind == Report::Kind::Failed) {
                report.waitsForNode = node;
            }
        }
        if (node >= 0) {
            m_edits[i].node = node;
        }
    }
    return reports;
}

std::vector<PendingEdits::Report> PendingEdits::renumber(
    const Board &board, const std::vector<std::int32_t> &newNumberOf)
{
    std::vector<Report> reports;
    if (!ensureLoaded(board, reports)) {
        return reports;
    }
    for (const std::string &id : ids()) {
        const std::size_t i = indexOf(id);
        if (i >= m_edits.size()) {
            continue;
        }
        const auto old = static_cast<std::size_t>(m_edits[i].number);
        if (old >= newNumberOf.size()) {
            continue; // beyond the base renumbered: the name check catches it
        }
        const std::int32_t moved = newNumberOf[old];
        if (moved < 0) {
            setAside(board, i, "the crunch removed " + Cp437ToUtf8(m_edits[i].userName),
                Report::Kind::Removed, reports);
            continue;
        }
        if (moved == m_edits[i].number) {
            continue;
        }
        PendingEdit edit = m_edits[i];
        edit.number = moved;
        if (write(board, edit) != DosOk) {
            setAside(board, i,
                "it could not be given " + Cp437ToUtf8(edit.userName) + "'s new number "
                    + std::to_string(moved + 1),
                Report::Kind::SetAside, reports);
            continue;
        }
        m_edits[i] = edit;
    }
    return reports;
}

} // namespace korvale
