// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"
#include "bbsfiles/ChangeHistory.h"
#include "bbsfiles/UserRecord.h"
#include "bbsfiles/UserRecordMerge.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvale {

// "Undo last save": the fields the user's last save changed get their values
// from before it again, written like a save of the form (SaveUserRecord: the
// record is read again under the write's lock and merged). A field a node
// changed since that save keeps the node's value. The undo is a line of the
// history itself, so a second undo puts back the save before.

// current with the save's fields put back, where current still holds what
// the save wrote; kept gets the fields (layout names, "conference 3") a node
// changed since, which keep current's value. The password, whose values the
// history never keeps, cannot be put back: passwordKept is set then.
UserRecord UndoneRecord(
    const UserRecord &current, const HistoryEntry &save, std::vector<std::string> &kept, bool &passwordKept);

struct UndoResult
{
    enum class Outcome {
        Done,
        NothingToUndo, // no save of this user in the history that is not put back yet
        ReadFailed, // the record could not be read
        WriteFailed, // code tells why; nothing was written
        // Nodes changed every field of the save since (keptFromNode names
        // them): nothing was written, no line, the save is not undone.
        ChangedSince,
    };
    Outcome outcome = Outcome::NothingToUndo;
    int code = 0;
    HistoryEntry save; // the save put back
    UserRecordMerge merge; // what was written over what
    // Fields a node changed since the save: they keep the node's values.
    std::vector<std::string> keptFromNode;
    bool passwordKept = false;
    // 0, or the code of the history line that could not be appended.
    int historyCode = 0;
};

// Undoes the last save of the user now at record `user` (the history follows
// the user through crunches and sorts).
UndoResult UndoLastSave(const Board &board, std::int32_t user);

// The sysop's text after an undo that was done: what a node's change kept and
// that the password stays; empty when everything was put back. After
// ChangedSince: that nothing is left to undo, and which fields nodes changed.
std::string UndoNoticeText(const UndoResult &result);

} // namespace korvale
