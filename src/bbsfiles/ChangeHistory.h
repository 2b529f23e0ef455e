// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"
#include "bbsfiles/FixedRecord.h"
#include "bbsfiles/UserRecord.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvale {

// The history of every change Korvale wrote to USERS.DAT: one JSON line per
// write, appended after the write succeeded, in history.jsonl in the board's
// folder. At the size the sysop sets (HistorySettings) the file becomes
// history.1.jsonl (an older one goes) and a new one starts.

// The operations a line names. Other code may add its own names (a change a
// node's logoff brought in, say); a reader shows every name as it stands.
namespace HistoryOperation {
inline constexpr const char *Save = "save";
inline constexpr const char *Add = "add";
inline constexpr const char *Delete = "delete";
inline constexpr const char *Copy = "copy";
inline constexpr const char *Crunch = "crunch";
inline constexpr const char *Sort = "sort";
inline constexpr const char *Undo = "undo";
// A pending edit the timer wrote after the user's logoff (or "Apply now").
inline constexpr const char *Pending = "pending";
} // namespace HistoryOperation

// One field a write changed, by its name in the user record's layout. Texts
// are kept as stored (code page 437), numbers and flags as numbers (a flag 0
// or 1). The password is never kept: only that it changed.
struct FieldChange
{
    std::string field;
    FieldKind kind = FieldKind::Reserved;
    // ConferenceAccess: the conference 1..200 whose flag changed.
    int conference = 0;
    std::string oldText;
    std::string newText;
    std::int64_t oldNumber = 0;
    std::int64_t newNumber = 0;
    // The password: the values are not kept.
    bool secret = false;

    bool operator==(const FieldChange &other) const = default;
};

// A stretch of records a crunch or a sort moved: count records from record
// `from` on now stand from record `to` on (0-based); to is -1 for records a
// crunch removed.
struct RecordMove
{
    std::int32_t from = 0;
    std::int32_t to = 0;
    std::int32_t count = 0;
    bool operator==(const RecordMove &other) const = default;
};

// One line of the history.
struct HistoryEntry
{
    std::string time; // local time, "2027-01-02T23:13:43.123+01:00"
    std::string operation;
    std::int32_t user = -1; // 0-based record number; -1 for a crunch or a sort
    std::string name; // the user's name (code page 437) after the write; before it for a delete
    std::vector<FieldChange> changes;
    int preset = 0; // a save of a user with preset 1..5 applied
    std::int32_t copiedFrom = -1; // a copy: the record copied
    std::string undoes; // an undo: the time of the save it put back
    // A crunch or a sort: the records that moved (only those) and the count
    // of records before and after.
    std::vector<RecordMove> moves;
    std::int32_t usersBefore = 0;
    std::int32_t usersAfter = 0;
    // Not written: in a user's history (UserHistory), the record the user had
    // before and after this crunch or sort.
    std::int32_t movedFrom = -1;
    std::int32_t movedTo = -1;
};

// The fields in which after differs from before, as the merge of a save
// compares them (texts by their characters, flags by on or off, one entry per
// conference flag); reserved stretches are left out.
std::vector<FieldChange> RecordChanges(const UserRecord &before, const UserRecord &after);

// The moves of a renumbering: newNumberOf[old] is the new number of each old
// record (-1: removed). Records that keep their number are left out; runs of
// records that move together are one move.
std::vector<RecordMove> MovesOf(const std::vector<std::int32_t> &newNumberOf);

// The files. Empty for a board without a folder (nothing is kept then). A
// Korvale that only reads the board reads the history of the board's folder,
// not of its own folder inside.
std::string HistoryFile(const Board &board);
std::string RotatedHistoryFile(const Board &board);

// How large the history grows before it is rotated: the line
// "history-size = <size>" of korvale.conf in the program folder (bytes, or with
// K, M or G), 10 MB without one. A value that cannot be read (or less than
// 64K) leaves 10 MB, and problem says why.
struct HistorySettings
{
    static constexpr std::int64_t DefaultRotateBytes = 10 * 1024 * 1024;
    static constexpr std::int64_t SmallestRotateBytes = 64 * 1024;
    std::int64_t rotateBytes = DefaultRotateBytes;
    std::string problem;
};
std::string HistorySettingsFile(const std::string &programDir);
HistorySettings ReadHistorySettings(const std::string &programDir);

// Appends a line after a write to USERS.DAT succeeded (the time is set when
// empty). 0 or the DOS code; a failure never undoes the write, and its text
// stays for TakeHistoryFailure. A board without a folder keeps no history (0).
int AppendHistory(const Board &board, HistoryEntry entry);
// The same for a change of one user: the operation's name, the 0-based record
// number, the user's name and the fields changed.
int AppendHistory(const Board &board, const std::string &operation, std::int32_t user,
    const std::string &name, const std::vector<FieldChange> &changes = {});
// A crunch's or a sort's one line: newNumberOf as the rewrite used it.
int AppendRenumbering(
    const Board &board, const std::string &operation, const std::vector<std::int32_t> &newNumberOf);
// The sysop's text for the last append that failed (code page 437), once:
// empty when none failed since the last call.
std::string TakeHistoryFailure();
// Closes the file the appends keep open (before the files are moved by hand,
// and in tests).
void CloseHistory();

// One line as written, without its line end; and back. A line that is not a
// history line (torn, garbled, not JSON) is false, and entry is unchanged.
std::string FormatHistoryLine(const HistoryEntry &entry);
bool ParseHistoryLine(std::string_view line, HistoryEntry &entry);

// The whole history, oldest first (the rotated file's lines first). Lines
// that cannot be read are skipped and counted.
struct HistoryRead
{
    std::vector<HistoryEntry> entries;
    std::size_t skipped = 0;
};
HistoryRead ReadHistory(const Board &board);
// What the sysop is told of the skipped lines: "1 line of the history could
// not be read and was left out." (empty for none).
std::string SkippedHistoryText(std::size_t skipped);

// The lines about the user now at record `user`, newest first: followed back
// through every crunch and sort by the number the user had then, and back to
// the line that added the user (or copied it). A crunch or a sort that moved
// the user is one of its lines.
std::vector<HistoryEntry> UserHistory(const std::vector<HistoryEntry> &all, std::int32_t user);
// The record the user now at `user` had just before the line at index `at`
// of `all` (-1 when the user did not exist then).
std::int32_t NumberBefore(const std::vector<HistoryEntry> &all, std::size_t at, std::int32_t user);

// The user's last save that no undo has put back yet, in a list as
// UserHistory gives it; null when there is none.
const HistoryEntry *LastUndoableSave(const std::vector<HistoryEntry> &userHistory);

// The sysop's text of a line (code page 437): "2027-01-02 23:13:43  save  #12
// Alice Moreau: SecurityLevel 10 -> 20, Password changed". Control bytes are
// written as \xNN, so a line never carries one.
std::string DescribeHistoryEntry(const HistoryEntry &entry);
// The changes alone, as DescribeHistoryEntry lists them.
std::string DescribeChanges(const std::vector<FieldChange> &changes);
// The time of a line as the sysop reads it: "2027-01-02 23:13:43".
std::string ShownHistoryTime(const std::string &time);

// Test hook: the time AppendHistory writes; empty for the clock.
void SetHistoryClockForTests(std::string fixedTime);

} // namespace korvale
