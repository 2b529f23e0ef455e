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
// day), as far as the text has them. A year of two digits comes with its
// century in front, 00-79 as 2000-2079 and 80-99 as 1980-1999, so that 2026
// sorts after 1996 ("03-15-96" gives "19960315", "03-15-26" gives "20260315");
// any other text keeps the plain key ("" stays "", "12/31" gives "1231").
std::string DateKey(const std::string &date);

// The sort keys of a whole user base, kept in memory instead of the records:
// the key bytes of each record in one flat array, or its count.
class SortKeys
{
public:
    explicit SortKeys(SortOrder order);
    void add(const UserRecord &user);
    // The same from the bytes of a whole record.
    void addRecord(const std::uint8_t *record);
    // Room for n records, whose keys setRecord() then gives in any order (from
    // several threads at once, each record from one).
    void resize(std::size_t n);
    void setRecord(std::size_t i, const std::uint8_t *record);
    std::size_t size() const { return isText() ? m_lengths.size() : m_numbers.size(); }
    // Whether record a comes strictly before record b: by name and by first date
    // ascending, by last date and by the four counts descending.
    bool better(std::int32_t a, std::int32_t b) const;
    // One number per record that orders them as better() does: a record comes
    // strictly before another exactly when its score is smaller, and equal keys
    // have equal scores.
    std::vector<std::int64_t> scores() const;

private:
    bool isText() const { return m_order == SortOrder::UserName || isDate(); }
    bool isDate() const { return m_order == SortOrder::FirstDate || m_order == SortOrder::LastDate; }
    void setText(std::size_t i, const std::uint8_t *text, std::size_t length);
    // Byte-wise comparison of the texts of records a and b, as std::string's.
    int compareTexts(std::size_t a, std::size_t b) const;
    SortOrder m_order;
    std::size_t m_stride = 0; // bytes kept per text key
    std::vector<std::uint8_t> m_texts;
    std::vector<std::uint8_t> m_lengths;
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
// replace, so that no node's write in between is lost. The base is read in
// large blocks: once for the keys, then once more for a base that fits the
// sort's buffer, or once per buffer's worth of the sorted base for a larger
// one (only the blocks that hold a record of that part); the sorted base is
// written in order, in large blocks. An I/O error throws IoError and
// leaves USERS.DAT and the databases unchanged. mayReplace is asked once the
// sorted base is complete, before anything changes. Once the program ends
// (ProgramEnding) the sort stops at its next block: USERS.DAT stays the old
// base, USERS.$$$ is removed, and the outcome is Aborted.
SortResult SortUserBase(const Board &board, SortOrder order, const SortProgress &progress = {},
    const MayReplaceUserBase &mayReplace = {});

} // namespace korvale
