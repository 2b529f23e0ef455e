// SPDX-License-Identifier: GPL-3.0-or-later
#include "bbsfiles/UserIndex.h"

#include "bbsfiles/UserBase.h"
#include "dos/Diagnostics.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/DosPath.h"
#include "dos/FileStamp.h"
#include "dos/LockRetry.h"
#include "dos/ParallelRead.h"
#include "dos/TextHelpers.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>

namespace korvale {

namespace {

constexpr std::size_t RecordsPerBlock = 512; // about 0.9 MB a read

// One open of USERS.DAT for the index; code 5 (a node holds it locked) is
// retried 100 ms apart, 41 attempts in all. firstAttempt > 1 continues a run of
// attempts that was started elsewhere (the last of them was refused).
int openUsersForIndex(const Board &board, DosFile &users, int firstAttempt = 1)
{
    const std::string path = board.userBase();
    return RetryWhileLocked(
        path, SharedFileAttempts, [&]() { return users.open(path, ShareMode::ReadShared); }, firstAttempt);
}

struct IndexCache
{
    std::mutex mutex;
    std::string path;
    FileStamp signature;
    std::shared_ptr<const UserIndexSnapshot> snapshot;
    // The snapshot the current one replaced: once its last reader (the user
    // list, say) lets go, the next read can fill its memory instead of fresh
    // pages.
    std::shared_ptr<const UserIndexSnapshot> retired;
};

IndexCache &indexCache()
{
    static IndexCache cache;
    return cache;
}

// The file is about to change: the next load must read it again. The old
// snapshot stays as a buffer the next load may reuse.
void forgetCachedIndex()
{
    IndexCache &cache = indexCache();
    std::lock_guard<std::mutex> guard(cache.mutex);
    cache.signature = FileStamp {};
}

// What the last complete rebuild read and wrote. When USERS.DAT and the index
// are both exactly as they were then, a rebuild would write the same bytes
// again, so it can be skipped.
//
// USERS.DAT counts as unchanged when its identity, size and both time stamps are
// the same. That is only sound if no write can leave them as they were: a write
// in the same clock tick as the one before it keeps the time stamps (a jiffy, two
// seconds on FAT). So a rebuild is remembered only when this very signature of
// USERS.DAT had already been seen the quiet time (3 s) earlier, measured on our
// own monotonic clock: the last change then lies that long before the read, and
// any later write gets other time stamps. The file's time stamps are not compared
// with our clock, since on a shared folder they come from another machine's.
//
// When USERS.DAT lies on the same file system as the index, that file system's
// own clock can vouch instead: the index is emptied before USERS.DAT is looked
// at, so if USERS.DAT last changed (its change time, which every write and every
// setting of its times moves to "now") before the index was emptied, any later
// change of USERS.DAT gets a later change time than the one read. Both stamps
// come from one clock, so no clock is compared with another machine's. This lets
// the rebuild of start-up stand for the node watcher's first one a moment later.
//
// The index is checked by its contents, not only by its signature: a write by
// another program in the tick of our own write would keep its time stamps.
struct BuildRecord
{
    std::string indexPath;
    std::string usersPath;
    FileStamp users;
    FileStamp index;
    std::vector<std::uint8_t> indexBytes;
    std::uint16_t newUserCount = 0;
    bool vouched = false; // the file system's clock vouches for the signature
};

// The signature of USERS.DAT as first seen, and when.
struct Sighting
{
    std::string usersPath;
    FileStamp users;
    std::chrono::steady_clock::time_point since;
};

struct BuildMemo
{
    std::mutex mutex;
    // Shared, not copied: a rebuild that is skipped only looks at it.
    std::shared_ptr<const BuildRecord> last;
    std::optional<Sighting> seen;
};

std::chrono::milliseconds &quietTime()
{
    static std::chrono::milliseconds quiet = std::chrono::seconds(3);
    return quiet;
}

BuildMemo &buildMemo()
{
    static BuildMemo memo;
    return memo;
}

void forgetBuildMemo()
{
    BuildMemo &memo = buildMemo();
    std::lock_guard<std::mutex> guard(memo.mutex);
    memo.last.reset();
}

// Notes a signature of USERS.DAT; true when the same one has been seen for at
// least the quiet time.
bool seenQuiet(const std::string &usersPath, const FileStamp &users)
{
    BuildMemo &memo = buildMemo();
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> guard(memo.mutex);
    if (!memo.seen || memo.seen->usersPath != usersPath || !(memo.seen->users == users)) {
        memo.seen = Sighting { usersPath, users, now };
    }
    return now - memo.seen->since >= quietTime();
}

bool changedBefore(const timespec &a, const timespec &b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

std::atomic<std::uint64_t> &rebuildCount()
{
    static std::atomic<std::uint64_t> count = 0;
    return count;
}

// Whether the index file holds exactly these bytes; it is compared a piece at
// a time, so that the check needs no second copy of the index.
bool indexHolds(const std::string &indexPath, const std::vector<std::uint8_t> &bytes)
{
    DosFile index;
    if (index.open(indexPath, ShareMode::ReadShared) != DosOk) {
        return false;
    }
    try {
        if (index.size() != static_cast<std::int64_t>(bytes.size())) {
            return false;
        }
        std::vector<std::uint8_t> piece(std::size_t(64) << 10);
        for (std::size_t at = 0; at < bytes.size(); at += piece.size()) {
            const std::size_t want = std::min(piece.size(), bytes.size() - at);
            if (index.readAt(static_cast<std::int64_t>(at), piece.data(), want) != want
                || !std::equal(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(want),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at))) {
                return false;
            }
        }
        // Nothing beyond: the file did not grow while it was compared.
        std::uint8_t beyond = 0;
        return index.readAt(static_cast<std::int64_t>(bytes.size()), &beyond, 1) == 0;
    } catch (const IoError &) {
        return false;
    }
}

} // namespace

void SetUserBaseQuietTime(std::chrono::milliseconds quiet)
{
    quietTime() = quiet;
}

std::uint64_t UserIndexRebuildCount()
{
    return rebuildCount();
}

int BuildUserIndex(const Board &board, std::uint16_t &newUserCount)
{
    const std::string indexPath = board.userIndex();
    const std::string usersPath = board.userBase();
    BuildMemo &memo = buildMemo();
    std::shared_ptr<const BuildRecord> last;
    {
        std::lock_guard<std::mutex> guard(memo.mutex);
        if (memo.last && memo.last->indexPath == indexPath && memo.last->usersPath == usersPath) {
            last = memo.last;
        }
    }
    // The first attempt at USERS.DAT may be made here, before the new index is
    // begun; every other step is the rebuild's own, in the rebuild's order.
    DosFile users;
    int usersCode = DosOk;
    bool usersTried = false;
    const FileStamp indexNow = last ? FileStamp::ofPath(indexPath) : FileStamp {};
    if (last && indexNow.known() && indexNow == last->index) {
        usersTried = true;
        usersCode = users.open(usersPath, ShareMode::ReadShared);
        if (usersCode == DosOk && users.stamp() == last->users
            && (last->vouched || seenQuiet(usersPath, last->users))
            && indexHolds(indexPath, last->indexBytes)) {
            newUserCount = last->newUserCount;
            Log(LogArea::Index, LogLevel::Debug, [&] { return indexPath + " is current, rebuild skipped"; });
            return DosOk;
        }
    }

    forgetBuildMemo();
    forgetCachedIndex();
    // The new index is written beside the old one and renamed into place once
    // complete, so that a failed write (a full disk) never leaves a partial
    // index behind.
    // While USERS.DAT is waited for, the index is empty, as a rebuild leaves it.
    AtomicFileWriter index;
    const auto commitIndex = [&]() {
        // The index is the program's own cache, built again at every start:
        // whole or absent is enough, it need not reach the disk at once.
        if (index.commit(false) != DosOk) {
            throw IoError(DosWriteError, indexPath);
        }
        forgetCachedIndex();
    };
    int code = index.open(indexPath);
    if (code == DosAccessDenied && LastDosFailure().cause == DosCause::Link) {
        // The index is Korvale's own: a link at its name is taken away (never
        // followed) and the index made anew in its place.
        DosErase(indexPath);
        code = index.open(indexPath);
    }
    if (code != DosOk) {
        DosErase(indexPath);
        return code;
    }
    commitIndex();
    const FileStamp emptied = FileStamp::ofPath(indexPath);
    code = index.open(indexPath);
    if (code != DosOk) {
        Log(LogArea::Index, LogLevel::Info,
            [&] { return indexPath + ": rebuild failed, DOS error " + std::to_string(code); });
        return code;
    }
    if (!usersTried) {
        code = openUsersForIndex(board, users);
    } else if (usersCode == DosAccessDenied) {
        code = openUsersForIndex(board, users, 2);
    } else {
        code = usersCode;
    }
    if (code != DosOk) {
        // USERS.DAT did not open: the index is left empty.
        Log(LogArea::Index, LogLevel::Info,
            [&] { return usersPath + ": rebuild failed, DOS error " + std::to_string(code); });
        return code;
    }
    const FileStamp usersStamp = users.stamp();
    // Noted before the read: only a stamp seen long enough before the read can
    // vouch for what the read found.
    const bool quiet = usersStamp.known() && seenQuiet(usersPath, usersStamp);
    // Or the file system's own clock vouches: USERS.DAT last changed before the
    // index was emptied, on the same file system, so any later write gives it a
    // later change time.
    const bool vouched = usersStamp.known() && emptied.known() && usersStamp.dev == emptied.dev
        && changedBefore(usersStamp.ctime, emptied.ctime);
    const std::int64_t length = users.size();
    // Records beyond the format's limit are never loaded: a sparse file of a
    // terabyte costs no more than a full user base.
    const std::int64_t records
        = std::min<std::int64_t>(length / static_cast<std::int64_t>(UserRecord::Size), MaxUserRecords);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(records) * UserIndexRecord::Size);
    // A few readers each take a stretch of the base in large blocks and write
    // its entries in place. Each notes where its stretch came up short (the
    // file shrank under us), and which users are not yet cleared.
    const auto total = static_cast<std::size_t>(records);
    const std::size_t readers
        = std::max<std::size_t>(1, std::min(ReaderThreads(), total / (4 * RecordsPerBlock)));
    std::vector<std::size_t> shortAt(readers, total);
    std::vector<std::uint8_t> notCleared(total, 0);
    RunInParallel(readers, [&](std::size_t t) {
        std::vector<std::uint8_t> block(RecordsPerBlock * UserRecord::Size);
        const std::size_t end = StretchBegin(total, t + 1, readers);
        for (std::size_t first = StretchBegin(total, t, readers); first < end; first += RecordsPerBlock) {
            const std::size_t want = std::min(RecordsPerBlock, end - first);
            const std::size_t got = users.readAt(
                static_cast<std::int64_t>(first * UserRecord::Size), block.data(), want * UserRecord::Size);
            const std::size_t whole = got / UserRecord::Size;
            for (std::size_t i = 0; i < whole; ++i) {
                const std::uint8_t *record = block.data() + i * UserRecord::Size;
                UserIndexRecord::fillFromUserBytes(record, out.data() + (first + i) * UserIndexRecord::Size);
                notCleared[first + i] = record[UserRecord::Cleared.offset] == 0 ? 1 : 0;
            }
            if (whole < want) {
                shortAt[t] = first + whole;
                break;
            }
        }
    });
    // What is left once the file came up short is not whole: the entries end
    // at the first record missing.
    const std::size_t entries = *std::min_element(shortAt.begin(), shortAt.end());
    const bool shrank = entries < total;
    std::uint16_t fresh = 0;
    for (std::size_t r = 0; r < entries; ++r) {
        fresh = static_cast<std::uint16_t>(fresh + notCleared[r]);
    }
    out.resize(entries * UserIndexRecord::Size);
    users.close();
    index.write(out.data(), out.size());
    commitIndex();
    newUserCount = fresh;
    Log(LogArea::Index, LogLevel::Info, [&] {
        return "rebuilt " + indexPath + " from " + usersPath + ": " + std::to_string(entries) + " entries, "
            + std::to_string(fresh) + " new users" + (shrank ? ", the user base shrank during the read" : "");
    });

    const FileStamp written = FileStamp::ofPath(indexPath);
    if ((quiet || vouched) && !shrank && written.known()) {
        std::lock_guard<std::mutex> guard(memo.mutex);
        memo.last = std::make_shared<const BuildRecord>(
            BuildRecord { indexPath, usersPath, usersStamp, written, std::move(out), fresh, vouched });
    }
    ++rebuildCount();
    return DosOk;
}

int UpdateIndexEntry(const Board &board, std::int32_t n, UserRecord &currentUser, bool *recordReread)
{
    if (recordReread) {
        *recordReread = false;
    }
    if (n < 0 || n >= MaxUserRecords) {
        return DosReadError;
    }
    DosFile users;
    int code = openUsersForIndex(board, users);
    if (code != DosOk) {
        return code;
    }
    UserRecord reread;
    try {
        if (users.readAt(static_cast<std::int64_t>(n) * static_cast<std::int64_t>(UserRecord::Size),
                reread.data(), UserRecord::Size)
            != UserRecord::Size) {
            return DosReadError;
        }
    } catch (const IoError &error) {
        // The reread is a step with a result, not a broken file: report its code.
        return error.code();
    }
    users.close();
    currentUser = reread;
    if (recordReread) {
        *recordReread = true;
    }
    const UserIndexRecord entry = UserIndexRecord::fromUser(currentUser);
    forgetBuildMemo();
    forgetCachedIndex();
    DosFile index;
    code = index.open(board.userIndex(), ShareMode::ReadWrite, CreateMode::OpenExisting, LinkPolicy::Refuse);
    if (code != DosOk) {
        return code;
    }
    return index.tryWriteAt(static_cast<std::int64_t>(n) * static_cast<std::int64_t>(UserIndexRecord::Size),
        entry.data(), UserIndexRecord::Size);
}

std::uint32_t NameKeys::leadOf(const std::uint8_t *name, std::size_t length)
{
    std::uint32_t lead = 0;
    for (std::size_t j = 0; j < LeadBytes; ++j) {
        lead = (lead << 8) | (j < length ? fold(name[j]) : 0u);
    }
    return lead;
}

void NameKeys::build(const std::vector<UserIndexRecord> &entries)
{
    const std::size_t room = UserIndexRecord::IndexName.room;
    lengths.resize(entries.size());
    leads.resize(entries.size());
    firstBegin.assign(257, 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint8_t *e = entries[i].data();
        lengths[i] = e[0];
        leads[i] = leadOf(e + 1, std::min<std::size_t>(e[0], room));
        if (e[0] != 0) {
            ++firstBegin[(leads[i] >> 24) + 1];
        }
    }
    for (std::size_t b = 1; b < firstBegin.size(); ++b) {
        firstBegin[b] += firstBegin[b - 1];
    }
    byFirst.resize(static_cast<std::size_t>(firstBegin.back()));
    std::vector<std::int32_t> next(firstBegin.begin(), firstBegin.end() - 1);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (lengths[i] != 0) {
            byFirst[static_cast<std::size_t>(next[leads[i] >> 24]++)] = static_cast<std::int32_t>(i);
        }
    }
}

const NameKeys &UserIndexSnapshot::nameKeys() const
{
    std::lock_guard<std::mutex> guard(m_keysMutex);
    if (!m_keysBuilt) {
        m_keys.build(m_entries);
        m_keysBuilt = true;
    }
    return m_keys;
}

std::int32_t UserIndexSnapshot::find(const std::string &name) const
{
    const std::string key = UpperText(name);
    const std::size_t keyLength = key.size();
    if (keyLength > UserIndexRecord::IndexName.room) {
        return -1;
    }
    const auto *k = reinterpret_cast<const std::uint8_t *>(key.data());
    // A lookup uses the search keys when a search has made them already; one
    // lookup alone is done sooner without them.
    const NameKeys *keys = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_keysMutex);
        keys = m_keysBuilt ? &m_keys : nullptr;
    }
    const std::uint32_t lead = NameKeys::leadOf(k, keyLength);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const std::uint8_t *e = m_entries[i].data();
        // The stored length byte must equal the key's; so must the lead, whose
        // bytes beyond the length are 0 on both sides.
        if (keys ? (keys->lengths[i] != keyLength || keys->leads[i] != lead) : e[0] != keyLength) {
            continue;
        }
        if (!keys && keyLength > 0 && NameKeys::fold(e[1]) != k[0]) {
            continue;
        }
        // Names of one length often share their start ("User 1", "User 2"):
        // the last character rejects most of them at once.
        if (keyLength > NameKeys::LeadBytes && NameKeys::fold(e[keyLength]) != k[keyLength - 1]) {
            continue;
        }
        std::size_t j = keys ? NameKeys::LeadBytes : 0;
        while (j < keyLength && NameKeys::fold(e[1 + j]) == k[j]) {
            ++j;
        }
        if (j >= keyLength) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

std::shared_ptr<const UserIndexSnapshot> LoadUserIndex(const Board &board)
{
    const std::string path = board.userIndex();
    IndexCache &cache = indexCache();
    // A file that is as it was when it was read last costs one stat, not an open.
    const auto cached = [&](const FileStamp &signature) -> std::shared_ptr<const UserIndexSnapshot> {
        std::lock_guard<std::mutex> guard(cache.mutex);
        if (cache.snapshot && cache.path == path && cache.signature == signature) {
            return cache.snapshot;
        }
        return nullptr;
    };
    FileStamp signature = FileStamp::ofPath(path);
    if (signature.known()) {
        if (auto snapshot = cached(signature)) {
            return snapshot;
        }
    }
    DosFile file;
    if (file.open(path, ShareMode::ReadShared) != DosOk) {
        return std::make_shared<UserIndexSnapshot>();
    }
    signature = file.stamp();
    if (signature.known()) {
        if (auto snapshot = cached(signature)) {
            return snapshot;
        }
    }
    std::shared_ptr<UserIndexSnapshot> snapshot;
    {
        // Reuse the memory of a snapshot that nobody holds any more.
        std::lock_guard<std::mutex> guard(cache.mutex);
        for (std::shared_ptr<const UserIndexSnapshot> *slot : { &cache.snapshot, &cache.retired }) {
            if (*slot && slot->use_count() == 1) {
                snapshot = std::const_pointer_cast<UserIndexSnapshot>(*slot);
                slot->reset();
                snapshot->m_valid = false;
                break;
            }
        }
    }
    if (!snapshot) {
        snapshot = std::make_shared<UserIndexSnapshot>();
    }
    const std::int64_t length = file.size();
    const std::size_t count
        = std::min<std::size_t>(static_cast<std::size_t>(length) / UserIndexRecord::Size, MaxUserRecords);
    static_assert(
        sizeof(UserIndexRecord) == UserIndexRecord::Size, "entries are read straight into the vector");
    snapshot->m_entries.resize(count);
    const std::size_t got
        = count == 0 ? 0 : file.readAt(0, snapshot->m_entries.data(), count * UserIndexRecord::Size);
    snapshot->m_entries.resize(got / UserIndexRecord::Size);
    snapshot->m_keysBuilt = false;
    snapshot->m_valid = true;
    std::shared_ptr<const UserIndexSnapshot> result = snapshot;
    {
        std::lock_guard<std::mutex> guard(cache.mutex);
        cache.path = path;
        cache.signature = signature;
        if (cache.snapshot) {
            cache.retired = std::move(cache.snapshot);
        }
        cache.snapshot = result;
    }
    return result;
}

std::int32_t FindUserInIndex(const Board &board, const std::string &name)
{
    const auto snapshot = LoadUserIndex(board);
    if (!snapshot->valid() || snapshot->entries().empty()) {
        return -1;
    }
    return snapshot->find(name);
}

} // namespace korvale
