// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/UserBaseSort.h"

#include "bbsfiles/ChangeHistory.h"
#include "bbsfiles/UserBase.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/ParallelRead.h"
#include "dos/WaitHelpers.h"
#include "usereditor/UserBaseReplace.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

namespace korvale {

namespace {

// Records per read and per write (about 0.9 MB).
constexpr std::size_t BlockRecords = 512;
// The sorted base is put together in a buffer of this many records (about
// 17 MB, a seventh of the largest base): a base that fits is read once more as
// a whole; a larger one once per buffer's worth of sorted records, the largest
// seven times.
constexpr std::size_t WindowRecords = 9363;
// Records per read of a larger base, by twice the readers of a smaller one.
constexpr std::size_t GatherRecords = BlockRecords / 2;
// Marks a tree node with no candidate below it: a leaf past the last record or a position already
// filled. Real positions start at 0, so -1 cannot clash with one.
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

// Must name the same field that SortKeys::add reads for this order. SortUserBase copies just these
// bytes into its scratch record, so a mismatch would build keys from bytes that were never filled
// in.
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

// A text field takes one byte more than its room, because its length byte comes before the
// characters.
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

// The key of a date as DateKey gives it, into out (room for 8); its length.
std::size_t dateKeyInto(const char *date, std::size_t size, std::uint8_t *out)
{
    std::size_t length = 0;
    const bool digit7 = size >= 7 && date[6] >= '0' && date[6] <= '9';
    const bool digit8 = size >= 8 && date[7] >= '0' && date[7] <= '9';
    if (digit7 && digit8) {
        const bool early = date[6] < '8';
        out[length++] = early ? '2' : '1';
        out[length++] = early ? '0' : '9';
    }
    for (const std::size_t position : { 7, 8, 1, 2, 4, 5 }) {
        if (position <= size) {
            out[length++] = static_cast<std::uint8_t>(date[position - 1]);
        }
    }
    return length;
}

std::int64_t numberAt(SortOrder order, const std::uint8_t *record)
{
    const std::uint8_t *at = record + keyOffset(order);
    if (keyLength(order) == 2) {
        return static_cast<std::int64_t>(at[0] | (at[1] << 8));
    }
    const std::uint32_t bits = static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8)
        | (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
    return static_cast<std::int32_t>(bits);
}

// The old base, replaced, has no name left: its last descriptor frees its
// blocks as it closes, several milliseconds for a large base that nobody waits
// for. It is closed on a thread of its own (or here, when there is none).
void closeInBackground(DosFile file)
{
    try {
        std::thread([old = std::move(file)]() mutable { old.close(); }).detach();
    } catch (const std::system_error &) {
        // The lambda that holds the file is gone, and the file closed with it.
    }
}

} // namespace

std::string DateKey(const std::string &date)
{
    std::uint8_t key[8];
    const std::size_t length = dateKeyInto(date.data(), date.size(), key);
    return std::string(reinterpret_cast<const char *>(key), length);
}

SortKeys::SortKeys(SortOrder order)
    : m_order(order)
{
    if (m_order == SortOrder::UserName) {
        m_stride = UserRecord::UserName.room;
    } else if (isDate()) {
        m_stride = 8;
    }
}

void SortKeys::resize(std::size_t n)
{
    if (isText()) {
        m_texts.resize(n * m_stride, 0);
        m_lengths.resize(n, 0);
    } else {
        m_numbers.resize(n, 0);
    }
}

void SortKeys::setText(std::size_t i, const std::uint8_t *text, std::size_t length)
{
    std::uint8_t *at = m_texts.data() + i * m_stride;
    std::copy_n(text, length, at);
    std::fill(at + length, at + m_stride, 0);
    m_lengths[i] = static_cast<std::uint8_t>(length);
}

void SortKeys::setRecord(std::size_t i, const std::uint8_t *record)
{
    if (!isText()) {
        m_numbers[i] = numberAt(m_order, record);
        return;
    }
    const StringField field = textField(m_order);
    const std::size_t length = std::min<std::size_t>(record[field.offset], field.room);
    const auto *text = record + field.offset + 1;
    if (m_order == SortOrder::UserName) {
        setText(i, text, length);
        return;
    }
    std::uint8_t key[8];
    setText(i, key, dateKeyInto(reinterpret_cast<const char *>(text), length, key));
}

void SortKeys::addRecord(const std::uint8_t *record)
{
    const std::size_t i = size();
    resize(i + 1);
    setRecord(i, record);
}

void SortKeys::add(const UserRecord &user)
{
    addRecord(user.data());
}

int SortKeys::compareTexts(std::size_t a, std::size_t b) const
{
    // Byte-wise as unsigned bytes, a text before every longer text it begins.
    const std::size_t la = m_lengths[a];
    const std::size_t lb = m_lengths[b];
    const int c = std::memcmp(m_texts.data() + a * m_stride, m_texts.data() + b * m_stride, std::min(la, lb));
    if (c != 0) {
        return c;
    }
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

bool SortKeys::better(std::int32_t a, std::int32_t b) const
{
    const auto ia = static_cast<std::size_t>(a);
    const auto ib = static_cast<std::size_t>(b);
    switch (m_order) {
    case SortOrder::UserName:
    case SortOrder::FirstDate:
        return compareTexts(ia, ib) < 0;
    case SortOrder::LastDate:
        return compareTexts(ia, ib) > 0;
    default:
        return m_numbers[ia] > m_numbers[ib];
    }
}

std::vector<std::int64_t> SortKeys::scores() const
{
    const std::size_t n = size();
    std::vector<std::int64_t> scores(n);
    if (!isText()) {
        // Larger counts first.
        for (std::size_t i = 0; i < n; ++i) {
            scores[i] = -m_numbers[i];
        }
        return scores;
    }
    // The rank of each text among the distinct texts: the texts are compared
    // once, in one sort of their numbers, and never again. Their first sixteen
    // bytes (zeros beyond the text) decide most comparisons as two numbers:
    // where those differ, the texts differ the same way.
    struct Entry
    {
        std::uint64_t lead;
        std::uint64_t next;
        std::int32_t index;
    };
    std::vector<Entry> byText(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t lead = 0;
        std::uint64_t next = 0;
        const std::uint8_t *text = m_texts.data() + i * m_stride;
        for (std::size_t j = 0; j < 16; ++j) {
            std::uint64_t &part = j < 8 ? lead : next;
            part = (part << 8) | (j < m_lengths[i] ? text[j] : 0u);
        }
        byText[i] = { lead, next, static_cast<std::int32_t>(i) };
    }
    const auto before = [this](const Entry &a, const Entry &b) {
        if (a.lead != b.lead) {
            return a.lead < b.lead;
        }
        if (a.next != b.next) {
            return a.next < b.next;
        }
        return compareTexts(static_cast<std::size_t>(a.index), static_cast<std::size_t>(b.index)) < 0;
    };
    // Sorted in stretches side by side, which are then merged.
    const std::size_t stretches = n < 4096 ? 1 : ReaderThreads();
    RunInParallel(stretches, [&](std::size_t t) {
        std::sort(byText.begin() + static_cast<std::ptrdiff_t>(StretchBegin(n, t, stretches)),
            byText.begin() + static_cast<std::ptrdiff_t>(StretchBegin(n, t + 1, stretches)), before);
    });
    for (std::size_t width = 1; width < stretches; width *= 2) {
        const std::size_t merges = (stretches + 2 * width - 1) / (2 * width);
        RunInParallel(merges, [&](std::size_t m) {
            const auto at = [&](std::size_t stretch) {
                return byText.begin()
                    + static_cast<std::ptrdiff_t>(StretchBegin(n, std::min(stretch, stretches), stretches));
            };
            const std::size_t first = 2 * width * m;
            std::inplace_merge(at(first), at(first + width), at(first + 2 * width), before);
        });
    }
    std::int64_t rank = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const auto i = static_cast<std::size_t>(byText[k].index);
        if (k > 0 && before(byText[k - 1], byText[k])) {
            ++rank;
        }
        // The last date comes latest first.
        scores[i] = m_order == SortOrder::LastDate ? -rank : rank;
    }
    return scores;
}

std::vector<std::int32_t> SelectionSortOrder(const SortKeys &keys)
{
    const auto n = static_cast<std::int32_t>(keys.size());
    std::vector<std::int32_t> order(static_cast<std::size_t>(n));
    if (n == 0) {
        return order;
    }
    const std::vector<std::int64_t> scores = keys.scores();
    // work[q]: the record at position q of the work file; score[q] its score.
    std::vector<std::int32_t> work(static_cast<std::size_t>(n));
    std::vector<std::int64_t> score(scores);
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
        return score[static_cast<std::size_t>(right)] < score[static_cast<std::size_t>(left)] ? right : left;
    };
    for (std::int32_t q = 0; q < n; ++q) {
        tree[leaves + static_cast<std::size_t>(q)] = q;
    }
    for (std::size_t node = leaves - 1; node >= 1; --node) {
        tree[node] = pick(tree[2 * node], tree[2 * node + 1]);
    }
    // A record whose key changed: every node above it is chosen again.
    const auto update = [&](std::int32_t position) {
        for (std::size_t node = (leaves + static_cast<std::size_t>(position)) / 2; node >= 1; node /= 2) {
            tree[node] = pick(tree[2 * node], tree[2 * node + 1]);
        }
    };
    // A filled position leaves the tree: only the nodes it won change, and
    // above the first node it did not win nothing does (the record that was
    // moved is chosen again by update() afterwards, on its own way up).
    const auto remove = [&](std::int32_t position) {
        std::size_t node = leaves + static_cast<std::size_t>(position);
        tree[node] = Removed;
        for (node /= 2; node >= 1 && tree[node] == position; node /= 2) {
            tree[node] = pick(tree[2 * node], tree[2 * node + 1]);
        }
    };
    for (std::int32_t p = 0; p < n; ++p) {
        const std::int32_t best = tree[1];
        const auto b = static_cast<std::size_t>(best);
        const auto at = static_cast<std::size_t>(p);
        order[at] = work[b];
        if (best != p) {
            // The record at the position being filled moves to where the best one was.
            work[b] = work[at];
            score[b] = score[at];
            remove(p);
            update(best);
        } else {
            remove(p);
        }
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
    const std::size_t n = static_cast<std::size_t>(records);
    const auto readBlock = [&](std::size_t first, std::size_t count, std::uint8_t *into) {
        const std::size_t bytes = count * UserRecord::Size;
        if (base.readAt(static_cast<std::int64_t>(first * UserRecord::Size), into, bytes) != bytes) {
            throw IoError(DosReadError, base.name());
        }
    };

    // The keys alone are kept, read in one pass over the base in large blocks.
    // A base that fits the buffer stays in it, and is not read again.
    const bool whole = n <= WindowRecords;
    // Every byte of the buffer is read or gathered into before it is used; a
    // larger base has it only once its keys are gone.
    std::unique_ptr<std::uint8_t[]> window;
    if (whole) {
        window = std::make_unique_for_overwrite<std::uint8_t[]>(n * UserRecord::Size);
    }
    std::vector<std::uint8_t> block(whole ? BlockRecords * UserRecord::Size : 0);
    // The keys go once the order is known.
    auto keys = std::make_unique<SortKeys>(order);
    keys->resize(n);
    if (whole) {
        for (std::size_t first = 0; first < n; first += BlockRecords) {
            if (ProgramEnding()) {
                return result; // nothing written yet
            }
            const std::size_t count = std::min(BlockRecords, n - first);
            std::uint8_t *into = window.get() + first * UserRecord::Size;
            readBlock(first, count, into);
            for (std::size_t i = 0; i < count; ++i) {
                keys->setRecord(first + i, into + i * UserRecord::Size);
            }
        }
    } else {
        if (ProgramEnding()) {
            return result; // nothing written yet
        }
        // A few readers, each a stretch of the base.
        const std::size_t readers = 2 * ReaderThreads();
        RunInParallel(readers, [&](std::size_t t) {
            std::vector<std::uint8_t> buffer(GatherRecords * UserRecord::Size);
            const std::size_t end = StretchBegin(n, t + 1, readers);
            for (std::size_t first = StretchBegin(n, t, readers); first < end; first += GatherRecords) {
                const std::size_t count = std::min(GatherRecords, end - first);
                readBlock(first, count, buffer.data());
                for (std::size_t i = 0; i < count; ++i) {
                    keys->setRecord(first + i, buffer.data() + i * UserRecord::Size);
                }
            }
        });
    }
    const std::vector<std::int32_t> sorted = SelectionSortOrder(*keys);
    keys.reset();
    if (!whole) {
        window = std::make_unique_for_overwrite<std::uint8_t[]>(WindowRecords * UserRecord::Size);
    }
    result.newNumberOf.assign(n, 0);
    for (std::size_t p = 0; p < n; ++p) {
        result.newNumberOf[static_cast<std::size_t>(sorted[p])] = static_cast<std::int32_t>(p);
    }
    // The renames of the flagged-files databases are planned beside the
    // write: the plan only lists the FLAGS folder and changes nothing. A file
    // that takes a database's new name meanwhile still stops the rename,
    // which never replaces.
    FlagsPlan plan;
    std::jthread planner;
    try {
        planner = std::jthread([&]() { plan = PlanFlagsRenumbering(board, result.newNumberOf); });
    } catch (const std::system_error &) {
        // No thread to be had (a limit on threads): planned here instead.
        plan = PlanFlagsRenumbering(board, result.newNumberOf);
    }

    // The sorted base is put together a buffer's worth at a time and written
    // in order, in large blocks. For a base larger than the buffer, each part
    // reads the blocks of the base that hold one of its records.
    bool ended = false;
    {
        DosFile out;
        CreateNewUserBase(board, out);
        // Its blocks allocated at once: the writes below then only copy.
        out.reserve(static_cast<std::int64_t>(n * UserRecord::Size));
        // For a larger base, the buffer holds the part of the sorted base.
        std::uint8_t *part = window.get();
        std::vector<bool> needed;
        // Twice the readers of the key pass, with half the block each: the
        // same memory, and every pass over the base takes half as long.
        std::vector<std::vector<std::uint8_t>> readers(whole ? 0 : 2 * ReaderThreads());
        for (std::vector<std::uint8_t> &buffer : readers) {
            buffer.resize(GatherRecords * UserRecord::Size);
        }
        for (std::size_t begin = 0; begin < n && !ended; begin += WindowRecords) {
            const std::size_t end = std::min(n, begin + WindowRecords);
            if (!whole) {
                needed.assign((n + GatherRecords - 1) / GatherRecords, false);
                for (std::size_t p = begin; p < end; ++p) {
                    needed[static_cast<std::size_t>(sorted[p]) / GatherRecords] = true;
                }
                std::vector<std::size_t> blocks;
                for (std::size_t b = 0; b < needed.size(); ++b) {
                    if (needed[b]) {
                        blocks.push_back(b);
                    }
                }
                if (ProgramEnding()) {
                    ended = true;
                    break;
                }
                // Each reader takes a stretch of the blocks; the records go to
                // places of their own in the part.
                RunInParallel(readers.size(), [&](std::size_t t) {
                    std::uint8_t *buffer = readers[t].data();
                    const std::size_t from = StretchBegin(blocks.size(), t, readers.size());
                    const std::size_t to = StretchBegin(blocks.size(), t + 1, readers.size());
                    for (std::size_t k = from; k < to; ++k) {
                        const std::size_t first = blocks[k] * GatherRecords;
                        const std::size_t count = std::min(GatherRecords, n - first);
                        readBlock(first, count, buffer);
                        for (std::size_t i = 0; i < count; ++i) {
                            const auto p = static_cast<std::size_t>(result.newNumberOf[first + i]);
                            if (p >= begin && p < end) {
                                std::copy_n(buffer + i * UserRecord::Size, UserRecord::Size,
                                    part + (p - begin) * UserRecord::Size);
                            }
                        }
                    }
                });
            }
            // Written block by block, the progress told record by record.
            for (std::size_t first = begin; first < end && !ended; first += BlockRecords) {
                if (ProgramEnding()) {
                    ended = true;
                    break;
                }
                const std::size_t count = std::min(BlockRecords, end - first);
                std::uint8_t *chunk = part + (first - begin) * UserRecord::Size;
                if (whole) {
                    // The base is in the buffer in its old order: the block is
                    // gathered from there.
                    chunk = block.data();
                    for (std::size_t i = 0; i < count; ++i) {
                        std::copy_n(
                            window.get() + static_cast<std::size_t>(sorted[first + i]) * UserRecord::Size,
                            UserRecord::Size, chunk + i * UserRecord::Size);
                    }
                }
                if (progress) {
                    for (std::size_t i = 0; i < count; ++i) {
                        const std::uint8_t *record = chunk + i * UserRecord::Size;
                        const std::size_t length
                            = std::min<std::size_t>(record[0], UserRecord::UserName.room);
                        progress(static_cast<std::int32_t>(first + i + 1),
                            std::string(reinterpret_cast<const char *>(record + 1), length));
                    }
                }
                MaintenanceStep();
                out.writeAt(
                    static_cast<std::int64_t>(first * UserRecord::Size), chunk, count * UserRecord::Size);
                // The disk starts on each block as soon as it is written, so
                // that the flush at the end waits for little more than the last.
                out.startWriteBack(
                    static_cast<std::int64_t>(first * UserRecord::Size), static_cast<std::int64_t>(count * UserRecord::Size));
            }
        }
        if (!ended) {
            out.sync();
        }
    }
    if (planner.joinable()) {
        planner.join();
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
    static_cast<RewriteResult &>(result) = ReplaceUserBase(board, plan);
    if (result.outcome == RewriteOutcome::Done) {
        AppendRenumbering(board, HistoryOperation::Sort, result.newNumberOf);
        closeInBackground(std::move(base));
    }
    return result;
}

} // namespace korvale
