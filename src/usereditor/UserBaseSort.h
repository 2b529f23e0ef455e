// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"
#include "bbsfiles/UserRecord.h"
#include "usereditor/UserBaseReplace.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvale {

// The seven orders of the sort, in the order of the dialog's list.
enum class SortOrder : int { UserName, FirstDate, LastDate, BytesUp, BytesDown, FilesUp, FilesDown };
constexpr int SortOrderCount = 7;

// The key of a date: characters 7-8, 1-2 and 4-5 of the text (year, month,
// day), as far as the text has them.
std::string DateKey(const std::string &date);

// The sort keys of a whole user base, kept in memory instead of the records.
class SortKeys
{
public:
    explicit SortKeys(SortOrder order)
        : m_order(order)
    {
    }
    void add(const UserRecord &user);
    std::size_t size() const
    {
        return m_order == SortOrder::UserName || isDate() ? m_texts.size() : m_numbers.size();
    }
    // Whether record a comes strictly before record b: by name and by first date
    // ascending, by last date and by the four counts descending.
    bool better(std::int32_t a, std::int32_t b) const;

private:
    bool isDate() const { return m_order == SortOrder::FirstDate || m_order == SortOrder::LastDate; }
    SortOrder m_order;
    std::vector<std::string> m_texts;
    std::vector<std::int64_t> m_numbers;
};

// The order the selection sort gives: for each position from the first, the
// first record from there on with the best key is chosen, and the record that
// stood at the position moves to where the chosen one was. Result[p] is the
// old number of the record at position p. A tree over the positions finds each
// choice in O(log n), without reading the records again.
std::vector<std::int32_t> SelectionSortOrder(const SortKeys &keys);

struct SortResult : RewriteResult
{
    // The new 0-based number of every old record (after Done).
    std::vector<std::int32_t> newNumberOf;
};

// Progress while the sorted base is written, after every record: records
// placed so far and the name of the last one placed.
using SortProgress = std::function<void(std::int32_t done, const std::string &lastName)>;

// Rewrites the board's USERS.DAT in the order, the flagged-files databases
// following their users. USERS.DAT stays the complete old base until the
// sorted one replaces it; it is held exclusively from the first read to the
// replace, so that no node's write in between is lost. Each record is read
// once for its key and once to be written. An I/O error throws IoError and
// leaves USERS.DAT and the databases unchanged. mayReplace is asked once the
// sorted base is complete, before anything changes. Once the program ends
// (ProgramEnding) the sort stops at its next block: USERS.DAT stays the old
// base, USERS.$$$ is removed, and the outcome is Aborted.
SortResult SortUserBase(const Board &board, SortOrder order, const SortProgress &progress = {},
    const MayReplaceUserBase &mayReplace = {});

} // namespace korvale
