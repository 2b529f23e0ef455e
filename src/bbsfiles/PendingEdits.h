// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"
#include "bbsfiles/NodeRecord.h"
#include "bbsfiles/PendingEditJson.h"
#include "bbsfiles/UserRecord.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace korvale {

// The pending edits of a board: the sysop's changes to users who were online,
// one small file each in the board's folder (PENDING-<n>.JSON, written whole
// or not at all), and the watch that applies each once its user has logged
// off.
//
// A tick of the main timer looks at the node users NODE.CFG showed last. An
// edit whose user is on no node any more waits one more tick (the node's
// logoff write is done by then) and is then saved through the merge of a
// save: a field the node changed since keeps the node's value unless the
// sysop changed that same field. The record is read again at the next two
// ticks; values that went back are applied once more, and when they go back
// again the edit is kept (held until the user's next logoff, or the sysop's
// "Apply now"). A user who logs on again before the edit was applied keeps it
// waiting. Ticks try each file once and never wait: a file a node holds is
// tried again at the next tick.
//
// A file that is torn, of another board, or of a user whose record now holds
// another name is reported and set aside (renamed to <name>.BAD), never
// applied nor deleted.
class PendingEdits
{
public:
    struct Report
    {
        enum class Kind {
            Applied, // the edit landed and held through its checks
            KeptPending, // its values went back twice: kept, held
            SetAside, // its file was renamed and left out
            Failed, // it could not be written (not a lock): tried again
            Removed, // a crunch removed its user: set aside
        };
        Kind kind = Kind::Applied;
        PendingEdit edit;
        // Applied: every field; KeptPending: the fields that went back.
        std::vector<std::string> fields;
        // Applied: fields a node had changed too, where the sysop's value won.
        std::vector<std::string> overwritten;
        bool afterLogoff = true; // Applied: by the watch, not "Apply now"
        std::string reason; // SetAside, Failed, Removed: for the sysop, in UTF-8
        // Failed: the node the user is on, whose logoff the edit waits for
        // now; -1 when it is tried again at the next tick.
        int waitsForNode = -1;
    };

    // What the list shows of an edit beside its fields and age.
    enum class State { Waiting, Applying, Checking, Held };

    // Reads the board's pending edits (again). Files that cannot be taken are
    // set aside and reported.
    std::vector<Report> load(const Board &board);
    // Whether the edits in memory are those of this board.
    bool loadedFor(const Board &board) const { return m_loaded && m_board == board; }

    const std::vector<PendingEdit> &edits() const { return m_edits; }
    // The edit of user `number`, or null.
    const PendingEdit *forUser(std::int32_t number) const;
    const PendingEdit *byId(const std::string &id) const;
    State stateOf(const std::string &id) const;
    // Why an edit is held or could not be written (empty when neither).
    std::string reasonOf(const std::string &id) const;

    // Keeps a new edit (joined to the user's edit already pending; a pending
    // delete takes the edit's place, and an edit of a user whose delete
    // waits is not kept). 0 or the DOS code of the write; nothing changes
    // when it fails.
    int add(const Board &board, const PendingEdit &edit);
    // Drops an edit and deletes its file. 0 or the DOS code.
    int discard(const Board &board, const std::string &id);

    // One tick of the main timer. Does nothing on a board this Korvale only
    // reads.
    std::vector<Report> tick(const Board &board, const std::array<std::string, NodeCount> &nodeUsers);
    // The sysop's "Apply now": written at once, whoever is online. A user who
    // is online still has the node's copy, which it writes back at logoff:
    // the edit then stays and is applied again after that logoff. Otherwise
    // it is checked at the next two ticks.
    std::vector<Report> applyNow(
        const Board &board, const std::string &id, const std::array<std::string, NodeCount> &nodeUsers);
    // After a crunch or a sort: newNumberOf[old] is a user's new number, -1
    // for a user the crunch removed (that edit is set aside and reported).
    std::vector<Report> renumber(const Board &board, const std::vector<std::int32_t> &newNumberOf);

    // The real path a pending edit names its board by.
    static std::string boardPathOf(const Board &board);
    // The file of an edit in the board's folder.
    static std::string pathOf(const Board &board, const std::string &id);

private:
    struct Watch
    {
        State state = State::Waiting;
        bool goneSeen = false; // a tick saw the user on no node
        int checksLeft = 0;
        bool reapplied = false;
        bool afterLogoff = true;
        std::vector<std::string> overwritten;
        std::string reason;
    };
    enum class Step { Done, TryAgain, SetAside };

    bool ensureLoaded(const Board &board, std::vector<Report> &reports);
    int write(const Board &board, const PendingEdit &edit);
    // Keeps in the edit's file whether it was written and waits for its
    // checks, so that reading the edits again goes on where this left off.
    void keepCheck(const Board &board, PendingEdit &edit, const Watch &watch);
    // Applies the edit once; reports a failure or a set-aside.
    Step apply(const Board &board, PendingEdit &edit, Watch &watch, std::vector<Report> &reports);
    Step check(const Board &board, PendingEdit &edit, Watch &watch, std::vector<Report> &reports);
    void setAside(const Board &board, std::size_t index, const std::string &reason, Report::Kind kind,
        std::vector<Report> &reports);
    void forget(std::size_t index);
    // The edits' ids as they are now: a walk over them survives edits that go
    // (applied, set aside) on the way.
    std::vector<std::string> ids() const;
    std::size_t indexOf(const std::string &id) const;

    Board m_board;
    bool m_loaded = false;
    std::vector<PendingEdit> m_edits;
    std::map<std::string, Watch> m_watch;
};

// Whether a NODE.CFG user name stands for the user of this name (letter case
// aside).
bool NodeShowsUser(const std::string &nodeUser, const std::string &userName);
// The node NODE.CFG shows the user on, or -1.
int NodeOfUser(const std::array<std::string, NodeCount> &nodeUsers, const std::string &userName);

} // namespace korvale
