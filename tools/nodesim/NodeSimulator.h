// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/BbsStatsRecord.h"
#include "bbsfiles/Board.h"
#include "bbsfiles/NodeRecord.h"
#include "demoboard/DemoRandom.h"
#include "dos/DosFile.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvale::nodesim {

struct NodeSimOptions
{
    std::string boardDir; // the BBS home the nodes play against
    double rate = 1.0; // events per second (run() only; step() runs one at once)
    std::uint32_t seed = 1; // the same seed gives the same sequence of events
    // A node keeps a file write-locked for a moment after it wrote it: this share
    // of the writes is held for holdMinMs..holdMaxMs, the rest is closed at once.
    int holdPercent = 40;
    int holdMinMs = 50;
    int holdMaxMs = 300;
    // How often a refused open (somebody else holds the file) is retried, 100 ms
    // apart, before the node gives up this write.
    int openAttempts = 30;
    // Called while a write lock is held, with the DOS path of the file (tests).
    std::function<void(const std::string &path)> whileLocked;
};

struct NodeSimStats
{
    int events = 0;
    int logons = 0;
    int logoffs = 0;
    int newUsers = 0;
    int transfers = 0;
    int actionChanges = 0;
    int messagesPickedUp = 0;
    int locksHeld = 0; // writes that kept their lock for a moment
    int skippedWrites = 0; // writes given up: file locked too long or not writable
    int unknownCallers = 0; // calls ended by callers the user base no longer (or never) had
    std::string lastMessage; // the text of the last online message picked up
};

// Plays the ten nodes of a BBS against a board directory, with the same file
// layer and locks as Korvale: callers log on and off, change their activity,
// transfer files, register, and read the sysop's online messages.
class NodeSimulator
{
public:
    explicit NodeSimulator(NodeSimOptions options);

    // One event on one node; returns a line that says what happened.
    std::string step();
    // Runs events at the given rate until shouldStop() says so or seconds have
    // passed (seconds <= 0: no limit). onEvent receives each event's line.
    void run(double seconds, const std::function<bool()> &shouldStop,
        const std::function<void(const std::string &)> &onEvent = {});

    // Lets go of every lock still held (they are otherwise let go when their
    // moment is over, at the next event or while run() waits).
    void releaseHeldLocks() { releaseExpired(true); }
    ~NodeSimulator() { releaseHeldLocks(); }

    const NodeSimStats &stats() const { return m_stats; }
    const std::string &boardDir() const { return m_boardDir; }

private:
    struct Node
    {
        std::string name; // empty or "-": nobody
        std::string location;
        std::uint16_t bps = 255;
        int action = -1;
        std::string detail;
        std::int16_t conference = 0;
        std::int32_t record = -1; // the caller's USERS.DAT record, when known
        // What the call did so far.
        std::string timeOn;
        std::int32_t bytesDown = 0;
        std::int32_t bytesUp = 0;
        int filesDown = 0;
        int filesUp = 0;
        int posted = 0;
        bool paged = false;
        bool chatted = false;
        bool readMail = false;
        bool newUser = false;
    };
    struct AreaFile
    {
        std::string dosPath; // area directory + name
        std::string name;
        std::int32_t size = 0;
        int conference = 0;
    };

    bool busy(const Node &n) const { return !n.name.empty() && n.name != "-"; }
    std::string say(int r, const std::string &what) const;

    // Whether a DOS path lies inside the board folder (links followed).
    bool insideBoard(const std::string &dosPath) const;
    void loadBoard();
    void loadNodes();
    void loadAreas();
    void syncNode(int r);

    std::string logOn(int r);
    std::string logOff(int r);
    std::string nextAction(int r);
    std::string finishTransfer(int r);
    std::string registerUser(int r);
    std::string pickUpMessage(int r);

    // Writing the way a node does: exclusive (a write lock), retried while
    // somebody else has the file open, held for a moment, closed.
    bool openLocked(DosFile &file, const std::string &path, bool create);
    void release(DosFile &file);
    void releaseExpired(bool all);
    void letGo(const std::string &path);
    bool writeNode(int r);
    bool appendText(const std::string &path, const std::string &text);
    bool appendRecord(const std::string &path, const std::uint8_t *data, std::size_t size);
    bool updateStats(const std::function<void(BbsStatsRecord &)> &change);
    bool updateCaller(const Node &n);
    std::int32_t findUser(DosFile &file, const std::string &name);

    NodeSimOptions m_options;
    std::string m_boardDir; // ends in '/'
    Board m_board; // the paths of the board's files
    std::string m_dosBoard; // the board in the form its files name folders, ends in '\'
    std::string m_answers; // the answers file
    demo::DemoRandom m_rng; // what happens
    demo::DemoRandom m_hold; // how long locks are held
    Node m_nodes[NodeCount];
    std::vector<AreaFile> m_files;
    std::uint8_t m_newUserLevel = 10;
    std::vector<std::uint8_t> m_newUserAccess; // conferences 1..200
    std::uint16_t m_newUserTime = 30;
    std::int32_t m_newUserDayLimit = 512000;
    std::string m_statsDay;
    // Files a node keeps locked for a moment after writing them, while the other
    // nodes go on: each is closed when its moment is over.
    struct HeldLock
    {
        DosFile file;
        std::chrono::steady_clock::time_point until;
    };
    std::vector<HeldLock> m_held;
    NodeSimStats m_stats;
};

} // namespace korvale::nodesim
