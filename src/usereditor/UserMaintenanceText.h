// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"
#include "dos/NumberHelpers.h"

#include <cstdint>
#include <string>

namespace korvale {

// The reports of adding, crunching and sorting, exactly as the sysop sees them.
inline constexpr const char *UserOnlineText = "<<< Sorry, but one or more user online! >>>";
inline constexpr const char *CrunchAbortedText = "<<< Error Crunching ABORTED! >>>";
inline constexpr const char *BaseRenameFailedText = "<<< Error: Rename USERBASE! >>>";
inline constexpr const char *SortAbortedText = "<<< Error Sorting ABORTED! >>>";
inline constexpr const char *WriteFailedText = "Error during writing!";

// The second line is indented by seven spaces; a count of 3 ends the text with "<<< 3 User deleted
// >>>".
inline std::string CrunchedText(std::int32_t deletedCount)
{
    return "<<< Userbase Crunched! OK >>>" + std::string(12, ' ') + "\r\n" + std::string(7, ' ') + "<<< "
        + IntToText(deletedCount) + " User deleted >>>";
}

// A report with the cause of a failure on a line of its own, when there is one
// to tell (a link, missing rights; not a lock, which the wait window named).
inline std::string WithCause(const std::string &report, const std::string &cause)
{
    return cause.empty() ? report : report + "\n" + cause;
}

// Why a sort did not run: the backup its dialog makes when shown failed, and
// a sort never replaces the base without the copy of it.
inline std::string BackupFailedText(const std::string &why)
{
    return "the backup could not be made: " + why;
}

// A database that could not take its new name; from and to are 1-based user
// numbers, as in the file names.
inline std::string FlagsRenameFailedText(const Board &board, std::int32_t from, std::int32_t to)
{
    return "<<< Error: RENAME " + board.flaggedFiles(from - 1) + " to " + board.flaggedFiles(to - 1)
        + "! >>>";
}

} // namespace korvale
