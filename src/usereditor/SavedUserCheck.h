// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"
#include "bbsfiles/UserRecord.h"
#include "bbsfiles/UserRecordMerge.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace korvale {

// A node whose emulator keeps USERS.DAT open and buffers it (DOSBox) may
// write its older copy of a record back over a save. After a save, while
// another program has the user base open, the saved record is read again at
// the next two ticks of the main timer; the sysop is told when fields the save
// wrote went back. The reads take one attempt each and never wait: a tick
// whose read is refused by a lock simply counts.
class SavedUserCheck
{
public:
    using Clock = std::chrono::steady_clock;

    // The first re-read comes at the first tick at least this long after the
    // save: a node writes its copy back at its next update.
    static constexpr std::chrono::milliseconds FirstCheckAfter { 1000 };
    static constexpr int Checks = 2;

    // A save of record `number` of the board's user base succeeded. base is the
    // record as the form read it, merge what the save merged and wrote. Returns
    // the sysop's notice about the merge (empty for none), telling a node that
    // set fields back to their values from before the sysop's last save of
    // this record apart from a node that really changed them. Then remembers
    // this save, and arms the re-reads when another program has USERS.DAT open
    // or a node changed this user since the form read it.
    std::string noteSave(const Board &board, std::int32_t number, const UserRecord &base,
        const UserRecordMerge &merge, Clock::time_point now = Clock::now());
    // A delete of record `number` (before: the record as read, deleted: as
    // written) while its user was online (NODE.CFG) or another program has
    // USERS.DAT open: the record is read again at every tick while the user
    // is online and at the two ticks after, since the node writes its copy
    // back at the logoff. Replaces the check of an earlier save.
    void noteDelete(const Board &board, std::int32_t number, const UserRecord &before,
        const UserRecord &deleted, bool userOnline, Clock::time_point now = Clock::now());
    // One tick of the main timer. The warning (code page 437 text) the first
    // time fields the save wrote went back, else empty. userOnline: whether
    // NODE.CFG shows the user of the record a delete was checked for.
    std::string tick(Clock::time_point now = Clock::now(), bool userOnline = false);
    // The name of the user the check reads (as before the save or delete).
    std::string userName() const { return m_before.get(UserRecord::UserName); }

    bool pending() const { return m_checksLeft > 0; }
    // Whether the last check found a node's older copy of this record over
    // the save (until another record is saved).
    bool undone(const Board &board, std::int32_t number) const
    {
        return m_undone && m_number == number && m_userBase == board.userBase();
    }
    // The undone save's fields were taken into a pending edit, which writes
    // them from now on: later saves of this user no longer carry them.
    void forgetUndone() { m_undone = false; }
    // The record the last save found in the file, and the one it wrote.
    const UserRecord &before() const { return m_before; }
    const UserRecord &saved() const { return m_saved; }

private:
    std::string m_userBase; // the path of USERS.DAT saved to
    std::int32_t m_number = -1;
    UserRecord m_before; // the record the save found in the file
    UserRecord m_saved; // the record the save wrote
    Clock::time_point m_savedAt;
    int m_checksLeft = 0;
    bool m_undone = false;
    bool m_deleted = false; // the check is of a delete
};

// The notice after a save. previousBefore/previousSaved: the last save of the
// same record before this one (null when there was none).
std::string SaveMergeNotice(const UserRecordMerge &merge, const UserRecord &base,
    const UserRecord *previousBefore, const UserRecord *previousSaved);
// "A node wrote an older copy of <name> over your save (<fields>): that node
// keeps the user base open; edit this user when they are not online."
std::string UndoneSaveText(const std::string &userName, const std::vector<std::string> &fields);
// "A node wrote its copy of <name> back over your delete: <name> is a user
// again. Delete them when they are not online."
std::string UndoneDeleteText(const std::string &userName);

} // namespace korvale
