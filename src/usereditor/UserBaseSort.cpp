// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/UserBaseSort.h"

#include "bbsfiles/ChangeHistory.h"
#include "bbsfiles/UserBase.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/WaitHelpers.h"
#include "usereditor/UserBaseReplace.h"

#include <algorithm>

namespace korvale {

namespace {

constexpr std::size_t BlockRecords = 512;
constexpr std::int32_t Removed = -1;

// The bytes of a record the key of an order needs.
StringField textField(SortOrder order)
{
    switch (order) {
    case SortOrder::FirstDate:
        return UserRecord::FirstDate;
    case SortOrder::LastDate:
        return UserRecord::LastDate;
    default:
        return UserRecord::UserName;
    }
}

std::size_t keyOffset(SortOrder order)
{
    switch (order) {
    case SortOrder::BytesUp:
        return UserRecord::BytesUp.offset;
    case SortOrder::BytesDown:
        return UserRecord::BytesDown.offset;
    case SortOrder::FilesUp:
        return UserRecord::FilesUp.offset;
    case SortOrder::FilesDown:
        return UserRecord::FilesDown.offset;
    default:
        return textField(order).offset;
    }
}

std::size_t keyLength(SortOrder order)
{
    switch (order) {
    case SortOrder::BytesUp:
    case SortOrder::BytesDown:
        return 4;
    case SortOrder::FilesUp:
    case SortOrder::FilesDown:
        return 2;
    default:
        return textField(order).room + 1;
    }
}

} // namespace

std::string DateKey(const std::string &date)
{
    std::string key;
    for (const std::size_t position : { 7, 8, 1, 2, 4, 5 }) {
        if (position <= date.size()) {
            key += date[position - 1];
        }
    }
    return key;
}

void SortKeys::add(const UserRecord &user)
{
    switch (m_order) {
    case SortOrder::UserName:
        m_texts.push_back(user.get(UserRecord::UserName));
        break;
    case SortOrder::FirstDate:
        m_texts.push_back(DateKey(user.get(UserRecord::FirstDate)));
        break;
    case SortOrder::LastDate:
        m_texts.push_back(DateKey(user.get(UserRecord::LastDate)));
        break;
    case SortOrder::BytesUp:
        m_numbers.push_back(user.get(UserRecord::BytesUp));
        break;
    case SortOrder::BytesDown:
        m_numbers.push_back(user.get(UserRecord::BytesDown));
        break;
    case SortOrder::FilesUp:
        m_numbers.push_back(user.get(UserRecord::FilesUp));
        break;
    case SortOrder::FilesDown:
        m_numbers.push_back(user.get(UserRecord::FilesDown));
        break;
    }
}

bool SortKeys::better(std::int32_t a, std::int32_t b) const
{
    const auto ia = static_cast<std::size_t>(a);
    const auto ib = static_cast<std::size_t>(b);
    switch (m_order) {
    case SortOrder::UserName:
    case SortOrder::FirstDate:
        // Byte-wise: std::string compares its characters as unsigned bytes.
        return m_texts[ia].compare(m_texts[ib]) < 0;
    case SortOrder::LastDate:
        return m_texts[ia].compare(m_texts[ib]) > 0;
    default:
        return m_numbers[ia] > m_numbers[ib];
    }
}

std::vector<std::int32_t> SelectionSortOrder(const SortKeys &keys)
{
    const auto n = static_cast<std::int32_t>(keys.size());
    std::vector<std::int32_t> order(static_cast<std::size_t>(n));
    if (n == 0) {
        return order;
    }
    // work[q]: the record at position q of the work file.
    std::vector<std::int32_t> work(static_cast<std::size_t>(n));
    for (std::int32_t q = 0; q < n; ++q) {
        work[static_cast<std::size_t>(q)] = q;
    }
    // A tournament tree over the positions: each node holds the position of the
    // first best record below it. Positions already filled are removed, so the
    // root is the choice of the pass: the best key, and of equal keys the one
    // nearest the front, as the scan that only takes a strictly better record
    // finds it.
    std::size_t leaves = 1;
    while (leaves < static_cast<std::size_t>(n)) {
        leaves *= 2;
    }
    std::vector<std::int32_t> tree(2 * leaves, Removed);
    const auto pick = [&](std::int32_t left, std::int32_t right) {
        if (left == Removed) {
            return right;
        }
        if (right == Removed) {
            return left;
        }
        // left lies nearer the front: right wins only when strictly better.
        return keys.better(work[static_cast<std::size_t>(right)], work[static_cast<std::size_t>(left)])
            ? right
            : left;
    };
    for (std::int32_t q = 0; q < n; ++q) {
        tree[leaves + static_cast<std::size_t>(q)] = q;
    }
    for (std::size_t node = leaves - 1; node >= 1; --node) {
        tree[node] = pick(tree[2 * node], tree[2 * node + 1]);
    }
    const auto update = [&](std::int32_t position, bool removed) {
        std::size_t node = leaves + static_cast<std::size_t>(position);
        tree[node] = removed ? Removed : position;
        for (node /= 2; node >= 1; node /= 2) {
            tree[node] = pick(tree[2 * node], tree[2 * node + 1]);
        }
    };
    for (std::int32_t p = 0; p < n; ++p) {
        const std::int32_t best = tree[1];
        order[static_cast<std::size_t>(p)] = work[static_cast<std::size_t>(best)];
        if (best != p) {
            // The record at the position being filled moves to where the best one was.
            work[static_cast<std::size_t>(best)] = work[static_cast<std::size_t>(p)];
            update(best, false);
        }
        update(p, true);
    }
    return order;
}

SortResult SortUserBase(
    const Board &board, SortOrder order, const SortProgress &progress, const MayReplaceUserBase &mayReplace)
{
    SortResult result;
    DosFile base;
    if (!HoldUserBase(board, base)) {
        result.cause = LastFailureCause();
        return result;
    }
    const std::int64_t records = base.size() / static_cast<std::int64_t>(UserRecord::Size);
    const auto n = static_cast<std::size_t>(records);

    // The keys alone are kept, read in one pass over the base in large blocks.
    SortKeys keys(order);
    {
        std::vector<std::uint8_t> block(BlockRecords * UserRecord::Size);
        UserRecord scratch;
        const std::size_t offset = keyOffset(order);
        const std::size_t length = keyLength(order);
        for (std::size_t first = 0; first < n; first += BlockRecords) {
            if (ProgramEnding()) {
                return result; // nothing written yet
            }
            const std::size_t count = std::min(BlockRecords, n - first);
            const std::size_t bytes = count * UserRecord::Size;
            if (base.readAt(static_cast<std::int64_t>(first * UserRecord::Size), block.data(), bytes)
                != bytes) {
                throw IoError(DosReadError, base.name());
            }
            for (std::size_t i = 0; i < count; ++i) {
                std::copy_n(block.data() + i * UserRecord::Size + offset, length, scratch.data() + offset);
                keys.add(scratch);
            }
        }
    }
    const std::vector<std::int32_t> sorted = SelectionSortOrder(keys);
    result.newNumberOf.assign(n, 0);
    for (std::size_t p = 0; p < n; ++p) {
        result.newNumberOf[static_cast<std::size_t>(sorted[p])] = static_cast<std::int32_t>(p);
    }

    // Every record is read once more, in sorted order, and written once, in
    // large blocks.
    bool ended = false;
    {
        DosFile out;
        CreateNewUserBase(board, out);
        std::vector<std::uint8_t> block(BlockRecords * UserRecord::Size);
        for (std::size_t first = 0; first < n; first += BlockRecords) {
            if (ProgramEnding()) {
                ended = true;
                break;
            }
            const std::size_t count = std::min(BlockRecords, n - first);
            for (std::size_t i = 0; i < count; ++i) {
                std::uint8_t *record = block.data() + i * UserRecord::Size;
                const auto from = static_cast<std::int64_t>(sorted[first + i]);
                if (base.readAt(from * static_cast<std::int64_t>(UserRecord::Size), record, UserRecord::Size)
                    != UserRecord::Size) {
                    throw IoError(DosReadError, base.name());
                }
                if (progress) {
                    const std::size_t length = std::min<std::size_t>(record[0], UserRecord::UserName.room);
                    progress(static_cast<std::int32_t>(first + i + 1),
                        std::string(reinterpret_cast<const char *>(record + 1), length));
                }
            }
            MaintenanceStep();
            out.writeAt(
                static_cast<std::int64_t>(first * UserRecord::Size), block.data(), count * UserRecord::Size);
        }
        if (!ended) {
            out.sync();
        }
    }
    if (ended || ProgramEnding()) {
        // The program ends (Exit during the sort): it stops at this step, and
        // USERS.DAT stays the old base; the part of the new one goes.
        DosErase(board.newUserBase());
        result.newNumberOf.clear();
        return result;
    }
    if (mayReplace && !mayReplace()) {
        // Another program uses USERS.DAT: it would go on with the old file.
        DosErase(board.newUserBase());
        result.outcome = RewriteOutcome::InUse;
        return result;
    }
    static_cast<RewriteResult &>(result) = ReplaceUserBase(board, result.newNumberOf);
    if (result.outcome == RewriteOutcome::Done) {
        AppendRenumbering(board, HistoryOperation::Sort, result.newNumberOf);
    }
    return result;
}

} // namespace korvale
