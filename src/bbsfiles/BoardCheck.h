// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvale {

// The board check: reads every file of the board that Korvale reads (the user
// base, its name index, the flagged-files databases, the node status, the last
// callers, the statistics and the configuration) and names what is broken in
// them, one line per fault. It only reads, each file once, and holds no lock
// longer than the read of one file, so it runs while the nodes are online.
// A few of its findings can be repaired safely; nothing else is ever changed.

// What repairs a finding, if anything may.
enum class BoardRepair {
    None,
    RebuildIndex, // KORVALE.IDX is rebuilt from USERS.DAT
    RemoveLeftover, // a temporary file Korvale made and a crash left behind is deleted
    CutTornTail, // the bytes after USERS.DAT's last whole record move to USERS.TORN
    MoveOrphan, // a flagged-files database nobody owns moves into FLAGS\ORPHANED
};

struct BoardFinding
{
    // The one line the sysop reads: the file, the record or entry, the fault.
    // Bytes of the board's texts are code page 437; control bytes are written
    // as \xNN, so a line never carries one.
    std::string text;
    BoardRepair repair = BoardRepair::None;
    // The file the repair works on, as the program names it.
    std::string path;
    // For a torn tail: the length of USERS.DAT in whole records, and its
    // length as the check found it.
    std::int64_t keep = 0;
    std::int64_t length = 0;
    // For an orphan database: the user number of its name (1 for FLAGS\1.DAT),
    // and whether it belongs to a deleted user (else it lies beyond the count).
    std::int32_t user = 0;
    bool ofDeletedUser = false;
};

struct BoardCheckReport
{
    // False: the board could not be checked at all (no USERS.DAT, or it could
    // not be read); failure then says why.
    bool checked = false;
    std::string failure;
    std::vector<BoardFinding> findings;
    // The files the check read and the bytes it read of them.
    std::vector<std::string> filesRead;
    std::int64_t bytesRead = 0;

    bool clean() const { return checked && findings.empty(); }
    std::size_t repairable() const;
};

// Checks the board. Waits for a node's lock as the readers do.
BoardCheckReport CheckBoard(const Board &board);

// The exit code of a check: 0 clean, 1 problems found, 2 could not check.
int BoardCheckExitCode(const BoardCheckReport &report);

// A finding's line: its text, and "[repairable]" where a repair may mend it.
std::string BoardFindingLine(const BoardFinding &finding);
// The line that sums a check up: "No problems found.", "3 problems found, 1
// of them repairable (<repairHint>).", or why the board could not be checked.
std::string BoardCheckSummaryText(const BoardCheckReport &report, const std::string &repairHint);
// The report of the command line: the board, every finding's line and the summary.
std::vector<std::string> BoardCheckReportLines(const Board &board, const BoardCheckReport &report);

// The sysop's question before a repair: what it will do.
std::string BoardRepairText(const BoardFinding &finding);

struct BoardRepairResult
{
    bool done = false;
    // "Cut 100 bytes after the last whole record of USERS.DAT into USERS.TORN",
    // or why nothing was changed.
    std::string text;
};

// Repairs one finding. The repairs keep every byte of data: a torn tail is
// written to USERS.TORN (and flushed) before USERS.DAT is cut, and an orphan
// database is renamed, never deleted. Like every write, a repair is refused
// while another Korvale works on the board (WriteGate). Cutting the tail
// needs the nodes idle: nobody online in NODE.CFG and no other program with
// USERS.DAT open (watched as a crunch watches); an orphan database moves only
// while no other program has it open. A repair that finds its finding gone
// (repaired meanwhile) is done. newUserCount gets the count of a rebuilt index.
BoardRepairResult RepairBoardFinding(
    const Board &board, const BoardFinding &finding, std::uint16_t *newUserCount = nullptr);

// Called before every step of a repair that changes a file; tests stop a
// repair there as a crash would.
using BoardRepairStepHook = std::function<void()>;
void SetBoardRepairStepHook(BoardRepairStepHook hook);

// The side file a torn tail is kept in, in the BBS directory.
std::string TornTailPath(const Board &board);
// The folder orphan databases move into, inside the FLAGS folder.
std::string OrphanFolderPath(const Board &board);

} // namespace korvale
