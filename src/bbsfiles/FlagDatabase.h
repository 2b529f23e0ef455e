// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"
#include "bbsfiles/FlaggedFileRecord.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvale {

// A user's flagged-files database FLAGS\<n>.DAT and the changes page 5 makes to
// it. Every change opens the file again under its lock (which keeps the nodes'
// writers out for the moment of the change) and works on what the file holds
// then, never on what the grid showed earlier.

// The most entries a database is loaded and changed with. A user flags a few
// dozen files; a database far beyond is damaged or hostile, and is shown only
// in part and not changed entry by entry (it can still be deleted). The bound
// keeps the page's grid (an item per cell, about 1.6 KB an entry) within the
// memory a start-up may take.
constexpr std::size_t MaxFlagEntries = 10000;

// What the list of a database shows.
struct FlagListing
{
    int code = 0; // 0, or the DOS code of the open that failed
    bool exists = false; // something is at its name (even when it could not be opened)
    std::vector<FlaggedFileRecord> shown; // the entries whose skip byte is 0, in file order
    std::int64_t entries = 0; // the whole entries the file holds
    bool partial = false; // more than MaxFlagEntries: only the first ones were read
};
// Reads the database shared with the nodes, at most MaxFlagEntries entries.
// Throws IoError when a read of a file that did open fails.
FlagListing ReadFlagListing(const std::string &path);
// The sysop's text for a database that holds more than MaxFlagEntries entries.
std::string FlagDatabaseTooLargeText(const std::string &path, std::int64_t entries);

// Answer of a change when the entry the sysop chose is no longer in the file (a
// node removed it meanwhile): nothing was written.
constexpr int FlagEntryGone = -1;
// Answer of a rewrite or a delete that another program's use of the database
// stopped right before it (mayChange answered false): nothing was written.
constexpr int FlagDatabaseInUse = -2;
// Asked right before a database is replaced or deleted.
using MayChangeFlagDatabase = std::function<bool()>;

// Removes the entry shown as number `shownIndex` (from 1) that the list read as
// `chosen`; an entry added since the list was read is kept, entries whose skip
// byte is not 0 are dropped. The file is replaced as a whole, atomically,
// keeping its owner, group and mode. 0, FlagEntryGone, FlagDatabaseInUse, or
// the DOS code of the open that failed (a link at its name, a database beyond
// MaxFlagEntries, an owner that cannot be kept: 5, with the cause noted);
// throws IoError when the new file cannot be written.
int DeleteFlaggedFile(const std::string &path, int shownIndex, const FlaggedFileRecord &chosen,
    const MayChangeFlagDatabase &mayChange = {});
// Turns the chosen entry over between free and pay download, in place; every
// other byte of the file stays as it is. Same answers.
int SwitchFlaggedFree(const std::string &path, int shownIndex, const FlaggedFileRecord &chosen);
// Deletes the whole database once no node holds it. 0, FlagDatabaseInUse or
// the DOS code.
int DeleteFlagDatabase(const std::string &path, const MayChangeFlagDatabase &mayChange = {});

enum class FindFileResult {
    Added,
    AlreadyFlagged,
    NotInArea, // the file lies in no conference's file area
    ConferencesUnreadable, // CONFER.CFG cannot be opened
    DatabaseUnreadable, // the user's database exists but cannot be opened (or is full)
    NameNotInCodePage, // the file's name has a character code page 437 cannot hold
};
struct FoundFile
{
    FindFileResult result = FindFileResult::NotInArea;
    std::string fileName; // upper case, at most 12 characters of code page 437
    int conference = 0;
    int area = 0;
    int code = 0; // the DOS code of a failed open
};
// Locates a chosen file (a host or DOS path) in the first conference and file
// area whose directory plus the file's name names it, and appends it to the
// database of the user at `userRecord` unless it is flagged there already. The
// database is created only when it does not exist. A host name in UTF-8
// (ÜBER.ZIP) is stored in its code page 437 form; a name that has none is
// refused.
FoundFile FindFile(const Board &board, std::int32_t userRecord, const std::string &fullName);

} // namespace korvale
