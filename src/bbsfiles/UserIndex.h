// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"
#include "bbsfiles/UserIndexRecord.h"
#include "bbsfiles/UserRecord.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvale {

// KORVALE.IDX in the board's own folder inside the program folder
// (Board::userIndex): the program's private name index of that board.

// Rewrites KORVALE.IDX from USERS.DAT and counts the users not yet cleared. 0 when
// the index is up to date, else the DOS code of the open that failed (the index
// is then empty or missing). newUserCount is set only by a complete rebuild.
// At most MaxUserRecords entries are made, whatever the size of USERS.DAT.
int BuildUserIndex(const Board &board, std::uint16_t &newUserCount);

// A rebuild is skipped when USERS.DAT and the index are exactly as the last
// rebuild left them, provided that rebuild found USERS.DAT as it had already
// been seen at least this long before (its time stamps are coarse), or, when
// USERS.DAT shares the index's file system, last changed before that rebuild
// emptied the index (that file system's clock then shows any later change).
// Default 3 s; tests shorten it.
void SetUserBaseQuietTime(std::chrono::milliseconds quiet);

// How many times this process rewrote KORVALE.IDX from USERS.DAT (skipped
// rebuilds not counted), for tests and benchmarks.
std::uint64_t UserIndexRebuildCount();

// The file side of bringing one user's entry up to date: rereads record n into
// currentUser (shared open, 41 attempts on a lock), then writes its entry at n.
// 0 when the entry was written; otherwise the DOS code, and currentUser changes
// only when the reread succeeded. recordReread (when given) tells whether it did.
int UpdateIndexEntry(
    const Board &board, std::int32_t n, UserRecord &currentUser, bool *recordReread = nullptr);

// Record number of the first entry whose name equals name, ignoring the case of
// 'a'..'z'; -1 when there is none or the index cannot be read.
std::int32_t FindUserInIndex(const Board &board, const std::string &name);

// What a search by name compares first, one small key per entry in two flat
// arrays, so that a search looks at an entry itself only when its key fits:
// lengths[i] is the length byte of entry i as stored; leads[i] holds the first
// four bytes of its name with 'a'..'z' folded to upper case, the first byte
// highest, and 0 for every byte beyond the name's length.
struct NameKeys
{
    std::vector<std::uint8_t> lengths;
    std::vector<std::uint32_t> leads;
    // The entries whose name is not empty, by the first byte of the name folded:
    // those beginning with byte b are byFirst[firstBegin[b] .. firstBegin[b + 1]),
    // in file order.
    std::vector<std::int32_t> byFirst;
    std::vector<std::int32_t> firstBegin;

    static constexpr std::size_t LeadBytes = 4;
    static std::uint8_t fold(std::uint8_t c)
    {
        return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 32) : c;
    }
    // The lead of a name (or of a folded key) given as bytes.
    static std::uint32_t leadOf(const std::uint8_t *name, std::size_t length);
    // The bits of a lead that the first `length` bytes fill.
    static std::uint32_t maskFor(std::size_t length)
    {
        return length >= LeadBytes ? 0xffffffffu : ~(0xffffffffu >> (8 * length));
    }
    void build(const std::vector<UserIndexRecord> &entries);
};

// The entries of KORVALE.IDX as they are on disk, read in one block and kept
// while the file does not change.
class UserIndexSnapshot
{
public:
    const std::vector<UserIndexRecord> &entries() const { return m_entries; }
    // The search keys of the entries, made on first use (a fill of the list
    // does not need them).
    const NameKeys &nameKeys() const;
    // First entry whose name equals name, ignoring the case of 'a'..'z'; -1 if none.
    std::int32_t find(const std::string &name) const;
    bool valid() const { return m_valid; }

private:
    friend std::shared_ptr<const UserIndexSnapshot> LoadUserIndex(const Board &board);
    std::vector<UserIndexRecord> m_entries;
    bool m_valid = false;
    mutable std::mutex m_keysMutex;
    mutable bool m_keysBuilt = false;
    mutable NameKeys m_keys;
};

// The current content of KORVALE.IDX (an empty, invalid snapshot when it cannot
// be opened). Re-reads the file only when it changed on disk; at most
// MaxUserRecords entries are read.
std::shared_ptr<const UserIndexSnapshot> LoadUserIndex(const Board &board);

} // namespace korvale
