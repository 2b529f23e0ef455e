// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace korvale {

class UserRecord;

// How the user base changed before the form shows a user again.
enum class BaseChange {
    // The board was read anew (start-up, the installation switch): the user is
    // read afresh; nothing of what the form showed is kept.
    Reloaded,
    // The record given was appended as the user (adding, copying).
    Appended,
    // The record given was written over the user (deleting).
    Overwritten,
    // The records were renumbered (crunch, sort): the user is read afresh at
    // its number; what the form showed is never written back.
    Renumbered,
    // The records stayed where they were (a crunch or a sort that stopped):
    // the form keeps its user, the list is filled again.
    Unchanged,
};

// The one owner of the user the form shows: its record, its number, the record
// as last read (what a save tells the sysop's changes from a node's by) and its
// row in the user list always change together, through here.
class ShownUserOwner
{
public:
    virtual ~ShownUserOwner() = default;

    // Before the form is given another user: true when it may go (it holds no
    // unsaved changes, or the sysop saved or dropped them); false when the
    // sysop keeps it (Cancel, or the save failed).
    virtual bool leaveShownUser() = 0;
    // Shows user `number` after the user base changed as `how` says; written
    // is the record just written there (Appended, Overwritten).
    virtual void showUserAfterBaseChange(
        std::int32_t number, BaseChange how, const UserRecord *written = nullptr)
        = 0;
    // Puts the keyboard into "USERNAME:" on page 2, its text selected.
    virtual void focusUserName() = 0;
    // User `number` was deleted (before: the record as read, deleted: as
    // written) while userOnline says NODE.CFG showed them: the record is
    // read again at the next ticks, as after a save, and the sysop is told
    // when a node wrote its copy back over the delete.
    virtual void watchDeletedUser(
        std::int32_t number, const UserRecord &before, const UserRecord &deleted, bool userOnline)
        = 0;
    // The pending edits changed (a delete that waits for the logoff).
    virtual void notePendingEditsChanged() = 0;
};

} // namespace korvale
