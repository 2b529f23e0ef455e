// SPDX-License-Identifier: GPL-3.0-or-later
#include "bbsfiles/FlagDatabase.h"

#include "bbsfiles/BbsConfig.h"
#include "dos/CodePage437.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/FileHelpers.h"
#include "dos/FileStamp.h"
#include "dos/LockRetry.h"
#include "dos/TextHelpers.h"

#include <algorithm>
#include <cstring>

namespace korvale {

namespace {

constexpr std::size_t EntrySize = FlaggedFileRecord::Size;

// Upper case without the 255-character cut of the text routines: a host path
// may be longer.
std::string upperPath(std::string text)
{
    for (char &c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

bool isShown(const FlaggedFileRecord &entry)
{
    return entry.get(FlaggedFileRecord::FlaggedSkip) == 0;
}

// The whole entries an open database holds.
std::int64_t entryCount(const DosFile &file)
{
    return file.size() / static_cast<std::int64_t>(EntrySize);
}

// Every whole entry of an open database, at most MaxFlagEntries of them.
std::vector<FlaggedFileRecord> readEntries(const DosFile &file)
{
    const std::size_t count = static_cast<std::size_t>(
        std::min<std::int64_t>(entryCount(file), static_cast<std::int64_t>(MaxFlagEntries)));
    std::vector<std::uint8_t> raw(count * EntrySize);
    const std::size_t got = raw.empty() ? 0 : file.readAt(0, raw.data(), raw.size());
    std::vector<FlaggedFileRecord> entries(got / EntrySize);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::memcpy(entries[i].data(), raw.data() + i * EntrySize, EntrySize);
    }
    return entries;
}

// Where the entry the sysop chose is now: the shownIndex-th shown entry when it
// is still the one the list read, else the first shown entry equal to it (the
// BBS removed one before it); -1 when it is gone.
int locateChosen(
    const std::vector<FlaggedFileRecord> &entries, int shownIndex, const FlaggedFileRecord &chosen)
{
    int shown = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (isShown(entries[i]) && ++shown == shownIndex && entries[i] == chosen) {
            return static_cast<int>(i);
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (isShown(entries[i]) && entries[i] == chosen) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A database is rewritten and replaced by its changes: never through a link
// planted at its name.
int openForChange(DosFile &file, const std::string &path)
{
    return OpenWithRetries(
        file, path, ShareMode::ReadWrite, CreateMode::OpenExisting, LockAttempts, LinkPolicy::Refuse);
}

// The database opened for a change and read as it is now, while our lock keeps
// the nodes' writers out, with the place of the entry the sysop chose.
struct ChosenEntry
{
    DosFile file;
    std::vector<FlaggedFileRecord> entries;
    int target = -1;
    int code = 0; // 0, FlagEntryGone or the DOS code of the open
};

void openChosen(ChosenEntry &change, const std::string &path, int shownIndex, const FlaggedFileRecord &chosen)
{
    change.code = openForChange(change.file, path);
    if (change.code != DosOk) {
        return;
    }
    const std::int64_t entries = entryCount(change.file);
    if (entries > static_cast<std::int64_t>(MaxFlagEntries)) {
        change.code = NoteDosFailure(
            DosAccessDenied, DosCause::TooLarge, path, true, FlagDatabaseTooLargeText(path, entries));
        return;
    }
    change.entries = readEntries(change.file);
    change.target = locateChosen(change.entries, shownIndex, chosen);
    if (change.target < 0) {
        change.code = FlagEntryGone;
    }
}

} // namespace

FlagListing ReadFlagListing(const std::string &path)
{
    FlagListing listing;
    // Anything at the name counts: a folder or a FIFO there is reported by
    // the open below, not taken for a user without flagged files.
    listing.exists = FileStamp::ofPath(path).known();
    if (!listing.exists) {
        return listing;
    }
    DosFile file;
    listing.code = OpenWithRetries(file, path, ShareMode::ReadShared, CreateMode::OpenExisting, LockAttempts);
    if (listing.code != DosOk) {
        return listing;
    }
    listing.entries = entryCount(file);
    listing.partial = listing.entries > static_cast<std::int64_t>(MaxFlagEntries);
    for (const FlaggedFileRecord &entry : readEntries(file)) {
        if (isShown(entry)) {
            listing.shown.push_back(entry);
        }
    }
    return listing;
}

std::string FlagDatabaseTooLargeText(const std::string &path, std::int64_t entries)
{
    return path + " holds " + std::to_string(entries) + " entries, more than the "
        + std::to_string(MaxFlagEntries) + " a flagged-files database is worked with";
}

int DeleteFlaggedFile(const std::string &path, int shownIndex, const FlaggedFileRecord &chosen,
    const MayChangeFlagDatabase &mayChange)
{
    // The lock is held until the new file is in place.
    ChosenEntry change;
    openChosen(change, path, shownIndex, chosen);
    if (change.code != DosOk) {
        return change.code;
    }
    const std::vector<FlaggedFileRecord> &entries = change.entries;
    std::vector<std::uint8_t> kept;
    kept.reserve(entries.size() * EntrySize);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (static_cast<int>(i) != change.target && isShown(entries[i])) {
            kept.insert(kept.end(), entries[i].bytes.begin(), entries[i].bytes.end());
        }
    }
    AtomicFileWriter writer;
    const int openCode = writer.open(path);
    if (openCode != DosOk) {
        return openCode;
    }
    if (!kept.empty()) {
        writer.write(kept.data(), kept.size());
    }
    if (mayChange && !mayChange()) {
        return FlagDatabaseInUse; // the writer is dropped: the database stays as it is
    }
    const int commitCode = writer.commit();
    if (commitCode != DosOk) {
        throw IoError(DosWriteError, path);
    }
    return DosOk;
}

int SwitchFlaggedFree(const std::string &path, int shownIndex, const FlaggedFileRecord &chosen)
{
    ChosenEntry change;
    openChosen(change, path, shownIndex, chosen);
    if (change.code != DosOk) {
        return change.code;
    }
    FlaggedFileRecord entry = change.entries[static_cast<std::size_t>(change.target)];
    entry.set(FlaggedFileRecord::FlaggedFree, !entry.get(FlaggedFileRecord::FlaggedFree));
    change.file.writeAt(static_cast<std::int64_t>(change.target) * static_cast<std::int64_t>(EntrySize),
        entry.data(), EntrySize);
    return DosOk;
}

int DeleteFlagDatabase(const std::string &path, const MayChangeFlagDatabase &mayChange)
{
    // A node that is writing the file finishes first; its lock is waited for.
    DosFile file;
    const int code = openForChange(file, path);
    if (code == DosAccessDenied) {
        return code;
    }
    if (mayChange && !mayChange()) {
        return FlagDatabaseInUse;
    }
    return DosErase(path);
}

FoundFile FindFile(const Board &board, std::int32_t userRecord, const std::string &fullName)
{
    FoundFile found;
    const std::string name = upperPath(fullName);
    const std::size_t separator = name.find_last_of("\\/");
    // The BBS stores names in code page 437; a host name is UTF-8.
    std::string tail;
    if (!Utf8ToCp437(separator == std::string::npos ? name : name.substr(separator + 1), tail)) {
        found.result = FindFileResult::NameNotInCodePage;
        found.fileName = separator == std::string::npos ? name : name.substr(separator + 1);
        return found;
    }
    found.fileName = RemoveBlanks(tail.substr(0, FlaggedFileRecord::FlaggedName.room));
    // The name as this host spells it, to find the file in an area's folder.
    const std::string hostFileName = Cp437ToUtf8(found.fileName);

    std::vector<ConferenceRecord> conferences;
    found.code = ReadConferenceRecords(board, conferences);
    if (found.code != DosOk) {
        found.result = FindFileResult::ConferencesUnreadable;
        return found;
    }
    // The area's directory and the chosen path are compared as written (upper
    // case) and as the files they name on this host, so that the letter case of
    // the board's folders and a drive letter that leads there do not matter.
    const std::string chosenReal = upperPath(DosRealPath(fullName));
    for (std::size_t m = 0; m < conferences.size() && found.conference == 0; ++m) {
        for (int a = 1; a <= ConferenceRecord::FileAreaCount; ++a) {
            const std::string dir = conferences[m].fileDir(a);
            if (dir.empty()) {
                continue;
            }
            const std::string candidate = dir + hostFileName;
            if (upperPath(candidate) == name
                || (!chosenReal.empty() && upperPath(DosRealPath(candidate)) == chosenReal)) {
                found.conference = static_cast<int>(m) + 1;
                found.area = a;
                break;
            }
        }
    }
    if (found.conference == 0) {
        found.result = FindFileResult::NotInArea;
        return found;
    }

    // The database is created only when it is not there: one that exists but
    // cannot be opened (a node holds it, missing rights) is left alone.
    const std::string path = board.flaggedFiles(userRecord);
    DosFile db;
    int code = openForChange(db, path);
    if (code == DosPathNotFound) {
        DosMakeDirectory(board.flagsFolder());
    }
    if (code == DosFileNotFound || code == DosPathNotFound) {
        // Made anew, exclusively: nothing planted at the name meanwhile is
        // written through. A database a node made meanwhile is opened.
        code = OpenWithRetries(
            db, path, ShareMode::ReadWrite, CreateMode::CreateNew, LockAttempts, LinkPolicy::Refuse);
        if (code == DosAccessDenied && LastDosFailure().cause == DosCause::Exists) {
            code = openForChange(db, path);
        }
    }
    if (code != DosOk) {
        found.result = FindFileResult::DatabaseUnreadable;
        found.code = code;
        return found;
    }
    using F = FlaggedFileRecord;
    // A database beyond the limit gets no entry more (nor is it read whole).
    const std::int64_t count = entryCount(db);
    if (count >= static_cast<std::int64_t>(MaxFlagEntries)) {
        found.result = FindFileResult::DatabaseUnreadable;
        found.code = NoteDosFailure(
            DosAccessDenied, DosCause::TooLarge, path, true, FlagDatabaseTooLargeText(path, count));
        return found;
    }
    const std::vector<FlaggedFileRecord> entries = readEntries(db);
    for (const FlaggedFileRecord &entry : entries) {
        if (entry.get(F::FlaggedName) == found.fileName && entry.get(F::FlaggedConference) == found.conference
            && entry.get(F::FlaggedArea) == found.area) {
            found.result = FindFileResult::AlreadyFlagged;
            return found;
        }
    }
    FlaggedFileRecord entry;
    entry.set(F::FlaggedName, found.fileName);
    entry.set(F::FlaggedConference, static_cast<std::int16_t>(found.conference));
    entry.set(F::FlaggedSize, FileSizeOf(fullName));
    entry.set(F::FlaggedArea, static_cast<std::int16_t>(found.area));
    entry.set(F::FlaggedFree, conferences[static_cast<std::size_t>(found.conference - 1)].freeDownloads());
    entry.set(F::FlaggedSkip, 0);
    // After the whole entries: a torn entry at the end is written over.
    db.writeAt(static_cast<std::int64_t>(entries.size() * EntrySize), entry.data(), EntrySize);
    found.result = FindFileResult::Added;
    return found;
}

} // namespace korvale
