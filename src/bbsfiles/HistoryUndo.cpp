// SPDX-License-Identifier: GPL-3.0-or-later
#include "bbsfiles/HistoryUndo.h"

#include "bbsfiles/UserBase.h"
#include "dos/DosError.h"

namespace korvale {

namespace {

// Takes back a user's last save by comparing each change the history recorded with the record as
// it is now. UndoLastSave finds the save, reads the record and lets undoInto sort the fields into
// those to put back, those a node changed and those already back; then it writes through
// SaveUserRecord and, only after a successful write, appends an Undo line. UndoneRecord gives the
// same sorting without reading or writing a file, and UndoNoticeText words the result. Changes are
// tied to the record by the field's layout name, not by its offset.
const FieldLayoutRow *layoutRow(const std::string &name)
{
    for (const FieldLayoutRow &row : UserRecord::Layout) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

// Whether the record holds the value `after` of the change (or, with after
// false, the one before).
bool holds(const UserRecord &user, const FieldLayoutRow &row, const FieldChange &change, bool after)
{
    // A change with a conference number is about the access to that conference, so the row's
    // offset and kind play no part and the numbers count only as zero or not.
    if (change.conference > 0) {
        return user.conferenceAccess(change.conference)
            == ((after ? change.newNumber : change.oldNumber) != 0);
    }
    const std::int64_t number = after ? change.newNumber : change.oldNumber;
    switch (row.kind) {
    case FieldKind::String:
        // A text field holds one character less than its size: 13 bytes take 12 characters.
        return user.stringAt(row.offset, row.size - 1) == (after ? change.newText : change.oldText);
    case FieldKind::U16:
        return user.u16At(row.offset) == number;
    case FieldKind::I16:
        return user.i16At(row.offset) == number;
    case FieldKind::I32:
        return user.i32At(row.offset) == number;
    case FieldKind::Byte:
        return user.byteAt(row.offset) == number;
    case FieldKind::Flag:
        // Compared as on or off, so any byte other than 0 equals any number other than 0.
        return (user.byteAt(row.offset) != 0) == (number != 0);
    case FieldKind::Reserved:
    case FieldKind::Block:
        break;
    }
    return false;
}

// Narrows the old number to the field's width without a test, so fits must have accepted the
// change first.
void putBack(UserRecord &user, const FieldLayoutRow &row, const FieldChange &change)
{
    if (change.conference > 0) {
        user.setConferenceAccess(change.conference, change.oldNumber != 0);
        return;
    }
    const std::int64_t number = change.oldNumber;
    switch (row.kind) {
    case FieldKind::String:
        user.setStringAt(row.offset, row.size - 1, change.oldText);
        break;
    case FieldKind::U16:
        user.setU16At(row.offset, static_cast<std::uint16_t>(number));
        break;
    case FieldKind::I16:
        user.setI16At(row.offset, static_cast<std::int16_t>(number));
        break;
    case FieldKind::I32:
        user.setI32At(row.offset, static_cast<std::int32_t>(number));
        break;
    case FieldKind::Byte:
        user.setByteAt(row.offset, static_cast<std::uint8_t>(number));
        break;
    case FieldKind::Flag:
        // A flag is written as 1 or 0, whatever other number the history line holds.
        user.setByteAt(row.offset, number != 0 ? 1 : 0);
        break;
    case FieldKind::Reserved:
    case FieldKind::Block:
        break;
    }
}

std::string label(const FieldChange &change)
{
    // The field name alone would not tell which conference is meant.
    return change.conference > 0 ? "conference " + std::to_string(change.conference) : change.field;
}

// A value the field's kind can hold: a hand-edited line cannot put 70000 into 16 bits.
bool fits(const FieldLayoutRow &row, const FieldChange &change)
{
    if (change.conference > 0) {
        return change.conference <= UserRecord::ConferenceCount;
    }
    // Only the old value is tested, as only it is written. A new value out of range does no harm:
    // holds compares it in 64 bits and finds it equal to nothing.
    const std::int64_t n = change.oldNumber;
    switch (row.kind) {
    case FieldKind::U16:
        return n >= 0 && n <= 0xFFFF;
    case FieldKind::I16:
        return n >= INT16_MIN && n <= INT16_MAX;
    case FieldKind::I32:
        return n >= INT32_MIN && n <= INT32_MAX;
    case FieldKind::Byte:
        return n >= 0 && n <= 0xFF;
    case FieldKind::String:
        // The same limit as in putBack: of 13 bytes, 12 characters fit and 13 do not.
        return change.oldText.size() < row.size;
    case FieldKind::Flag:
        return true;
    case FieldKind::Reserved:
    case FieldKind::Block:
        break;
    }
    return false;
}

// How the fields of a save stand in the record now.
struct SortedFields
{
    std::vector<std::string> putBack; // still what the save wrote: put back
    std::vector<std::string> kept; // a node wrote another value since
    std::vector<std::string> alreadyBack; // a node wrote the value from before the save
    bool passwordKept = false;
};

// Every comparison looks at current and every write goes to undone, so what was put back earlier
// in the loop does not affect a later field. For a save that changed 50 to 60: a record with 60
// gets 50 again, one with 50 counts as already back, and one with 75 keeps its 75.
UserRecord undoInto(const UserRecord &current, const HistoryEntry &save, SortedFields &fields)
{
    UserRecord undone = current;
    for (const FieldChange &change : save.changes) {
        // Comes before any comparison, since the history has no values of a secret field to
        // compare with.
        if (change.secret) {
            fields.passwordKept = true;
            continue;
        }
        const FieldLayoutRow *row = layoutRow(change.field);
        // A conference change passes here too, so its field name must also be one of the layout's.
        if (!row || !fits(*row, change)) {
            continue; // a field this record has not: nothing to put back
        }
        if (holds(current, *row, change, true)) {
            putBack(undone, *row, change);
            fields.putBack.push_back(label(change));
        } else if (holds(current, *row, change, false)) {
            fields.alreadyBack.push_back(label(change));
        } else {
            fields.kept.push_back(label(change));
        }
    }
    return undone;
}

} // namespace

UserRecord UndoneRecord(
    const UserRecord &current, const HistoryEntry &save, std::vector<std::string> &kept, bool &passwordKept)
{
    SortedFields fields;
    const UserRecord undone = undoInto(current, save, fields);
    // Adds to what the caller already has in both answers, so several saves can be collected.
    // Fields that are already back are not reported.
    kept.insert(kept.end(), fields.kept.begin(), fields.kept.end());
    passwordKept = passwordKept || fields.passwordKept;
    return undone;
}

UndoResult UndoLastSave(const Board &board, std::int32_t user)
{
    UndoResult result;
    const HistoryRead history = ReadHistory(board);
    const std::vector<HistoryEntry> lines = UserHistory(history.entries, user);
    const HistoryEntry *save = LastUndoableSave(lines);
    if (!save) {
        result.outcome = UndoResult::Outcome::NothingToUndo;
        return result;
    }
    // A copy, because the result outlives the local list of lines.
    result.save = *save;
    UserRecord current;
    if (!ReadUserRecord(board, user, current)) {
        result.outcome = UndoResult::Outcome::ReadFailed;
        return result;
    }
    SortedFields fields;
    const UserRecord undone = undoInto(current, result.save, fields);
    // Set before the outcome is decided, so the notice can name these fields after a finished undo
    // as well as after ChangedSince.
    result.keptFromNode = fields.kept;
    result.passwordKept = fields.passwordKept;
    // With all three lists empty, as after a save that changed only the password, this does not
    // apply: the undo goes on and gets its line in the history.
    if (fields.putBack.empty() && !(fields.kept.empty() && fields.alreadyBack.empty())) {
        // Nodes changed every field of the save since: writing would put
        // nothing back, and the save must not count as undone.
        result.outcome = UndoResult::Outcome::ChangedSince;
        result.keptFromNode.insert(
            result.keptFromNode.end(), fields.alreadyBack.begin(), fields.alreadyBack.end());
        // No merge ran on this path, yet UndoNoticeText takes the user's name from merge.merged,
        // so the record as read is filled in.
        result.merge.stored = current;
        result.merge.merged = current;
        return result;
    }
    // Through the save's own merge: what a node writes between this read and
    // the write's lock is kept as well.
    result.code = SaveUserRecord(board, user, current, undone, result.merge);
    if (result.code != DosOk) {
        result.outcome = UndoResult::Outcome::WriteFailed;
        return result;
    }
    result.outcome = UndoResult::Outcome::Done;
    HistoryEntry line;
    line.operation = HistoryOperation::Undo;
    line.user = user;
    line.name = result.merge.merged.get(UserRecord::UserName);
    // The save's time is what ties this line to the save it puts back.
    line.undoes = result.save.time;
    // Taken from the records of the write's merge, not from current and undone, so the line tells
    // what the write really changed.
    line.changes = RecordChanges(result.merge.stored, result.merge.merged);
    // The record is already written here, so a failed append leaves the outcome at Done and is
    // reported only in historyCode.
    result.historyCode = AppendHistory(board, std::move(line));
    return result;
}

std::string UndoNoticeText(const UndoResult &result)
{
    std::string text;
    // The name comes from the merge, which is filled only when the undo reached the write or ended
    // as ChangedSince; call this for those outcomes.
    const std::string name = result.merge.merged.get(UserRecord::UserName);
    const auto list = [](const std::vector<std::string> &fields) {
        std::string joined;
        for (const std::string &field : fields) {
            joined += (joined.empty() ? "" : ", ") + field;
        }
        return joined;
    };
    if (result.outcome == UndoResult::Outcome::ChangedSince) {
        text = "There is nothing left to undo in the last save of " + name
            + ": a node changed every field of it since (" + list(result.keptFromNode) + ").";
    } else if (!result.keptFromNode.empty()) {
        text = "A node changed " + list(result.keptFromNode) + " of " + name
            + " since that save: the node's values were kept.";
    }
    // Independent of the text above: both can apply to one undo, and the line break is added only
    // when something stands before it.
    if (!result.merge.overwritten.empty()) {
        // A node wrote in the moment between the undo's read and its write.
        text += std::string(text.empty() ? "" : "\n") + "A node changed " + list(result.merge.overwritten)
            + " of " + name
            + " while the undo wrote it: the values from before the save were written over it.";
    }
    if (result.passwordKept) {
        text += std::string(text.empty() ? "" : "\n")
            + "The password stays as it is: the history never keeps a password.";
    }
    return text;
}

} // namespace korvale
