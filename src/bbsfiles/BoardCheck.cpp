// SPDX-License-Identifier: GPL-3.0-or-later
#include "bbsfiles/BoardCheck.h"

#include "bbsfiles/BbsConfig.h"
#include "bbsfiles/BbsStatsRecord.h"
#include "bbsfiles/FlagDatabase.h"
#include "bbsfiles/LastCallRecord.h"
#include "bbsfiles/NodeRecord.h"
#include "bbsfiles/NodeStatus.h"
#include "bbsfiles/UserBase.h"
#include "bbsfiles/UserIndex.h"
#include "bbsfiles/UserIndexRecord.h"
#include "bbsfiles/UserRecord.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/DosFolder.h"
#include "dos/FileOwner.h"
#include "dos/FileStamp.h"
#include "dos/FileUseCheck.h"
#include "dos/LockRetry.h"
#include "dos/OpenFiles.h"
#include "dos/TextHelpers.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace korvale {

namespace {

// Looks through a board's files for faults and, on request, repairs one finding at a time.
// CheckBoard reads USERS.DAT first, because the user count and deletion marks learnt there decide
// which flagged-files databases still have an owner, and the conferences read next decide which
// file areas are searched for the flagged files. Faults pass through one Findings collector into
// the report, which the text functions turn into lines. RepairBoardFinding gets a finding some
// time after the check, when nodes may have changed the board, so the delete, the cut and the move
// look at the files again before they change anything.
constexpr std::int64_t UserSize = static_cast<std::int64_t>(UserRecord::Size);
// The sizes are signed 64-bit like the file sizes they divide, so remainders, products and
// differences need no mixing of signed and unsigned numbers.
constexpr std::int64_t FlagSize = static_cast<std::int64_t>(FlaggedFileRecord::Size);
constexpr std::size_t RecordsPerBlock = 512; // about 0.9 MB a read
// Lines of one kind of fault in one file before the rest is only counted.
constexpr int LinesPerKind = 100;
// The newest calls of LASTCALL.DAT whose texts are checked.
constexpr std::int64_t LastCallsChecked = 1000;
// Lies in the BBS directory beside USERS.DAT. A file already there is compared with the tail about
// to be cut and is not overwritten.
const char *const TornName = "USERS.TORN";
// A folder inside FLAGS, so moving a database there is a rename within the board and the database
// keeps its contents.
const char *const OrphanFolderName = "ORPHANED";

// Built on first use and shared by the setter and by repairStep, so a hook set once holds for
// every later repair until it is replaced.
BoardRepairStepHook &stepHook()
{
    static BoardRepairStepHook hook;
    return hook;
}

// Called right before a repair changes the disk: after the checks that allow the change and before
// the delete, rename, write or cut itself. A hook can therefore act in exactly that gap, for
// example to change a file and see the next check notice it. Keep the call there when you add a
// step. Without a hook it does nothing.
void repairStep()
{
    if (stepHook()) {
        stepHook()();
    }
}

std::string numberText(std::int64_t n)
{
    return std::to_string(n);
}

// A text of the board for a line of the report: control bytes as \xNN.
std::string printable(const std::string &text)
{
    return PrintableText(text);
}

std::string quoted(const std::string &text)
{
    return "\"" + printable(text) + "\"";
}

// A counted string at p with room characters, as a reader takes it.
std::string countedAt(const std::uint8_t *p, std::size_t room)
{
    // The clamp keeps the read inside the field: a length byte of 200 in a field of 25 gives 25
    // characters, not bytes of the fields behind it.
    const std::size_t length = std::min<std::size_t>(p[0], room);
    return std::string(reinterpret_cast<const char *>(p + 1), length);
}

// Low byte first, whatever the byte order of the host: the bytes 34 12 (hex) give 0x1234, which is
// 4660. Reading byte by byte also means p need not be aligned, as fields in a packed record are
// not.
std::uint16_t u16Of(const std::uint8_t *p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Low byte first. Each byte is widened to unsigned before the shift, because a top byte of 0x80 or
// more shifted by 24 would not fit a signed int. FF FF FF FF comes out as -1, which is how the
// counters below 0 are found.
std::int32_t i32Of(const std::uint8_t *p)
{
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8)
        | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24));
}

// Folds a to z only. Bytes above 0x7F stay as they are, so two names that differ just in the case
// of an accented letter count as different names.
std::string foldedName(const std::string &name)
{
    std::string out = name;
    for (char &c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
        }
    }
    return out;
}

// A date as the form reads it: empty, a blank mask, or MM-DD-YY (or with '/').
bool formDate(const std::string &date)
{
    // An empty mask such as "  -  -  " or "__/__/__" counts as no date, which is no fault. This
    // has to come before the length test, since a blank mask may have another length.
    if (date.empty() || date.find_first_not_of(" _-/") == std::string::npos) {
        return true;
    }
    if (date.size() != 8) {
        return false;
    }
    for (const std::size_t i : { 0, 1, 3, 4, 6, 7 }) {
        if (date[i] < '0' || date[i] > '9') {
            return false;
        }
    }
    for (const std::size_t i : { 2, 5 }) {
        if (date[i] != '-' && date[i] != '/') {
            return false;
        }
    }
    // The ranges are checked without regard to the month's length: 02-31-95 passes, 13-01-95 and
    // 00-10-95 do not. Two digits were made sure of above, so the arithmetic stays between 0 and
    // 99.
    const int month = (date[0] - '0') * 10 + (date[1] - '0');
    const int day = (date[3] - '0') * 10 + (date[4] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// The byte is looked at unsigned: where char is signed, an accented letter would be negative and
// so count as below 0x20.
bool hasControlBytes(const std::string &text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// The findings of one check, with a bound on the lines of each kind of fault
// in a file: a hostile file of a million bad records gives a hundred lines and
// a count, not a million lines.
class Findings
{
public:
    explicit Findings(std::vector<BoardFinding> &out)
        : m_out(out)
    {
    }
    void add(BoardFinding finding) { m_out.push_back(std::move(finding)); }
    void add(const std::string &text)
    {
        BoardFinding finding;
        finding.text = text;
        m_out.push_back(std::move(finding));
    }
    // A fault of a kind that may repeat in many records of one file.
    void addOfKind(const std::string &kind, const std::string &text)
    {
        // A kind seen for the first time starts at 0. Counting goes on past the limit, because
        // finish works out from the total how many lines were left out.
        int &count = m_counts[kind];
        if (++count <= LinesPerKind) {
            add(text);
        }
    }
    // One line for each kind of fault of which lines were left out.
    void finish(const std::map<std::string, std::string> &summaries)
    {
        // With 250 faults of one kind, add wrote 100 lines and this adds one line for the other
        // 150. A kind at or below the limit gets no extra line, and a kind the caller gave no
        // words for gets the general ones.
        for (const auto &[kind, count] : m_counts) {
            if (count > LinesPerKind) {
                const auto it = summaries.find(kind);
                add(kind + ": " + numberText(count - LinesPerKind) + " more "
                    + (it != summaries.end() ? it->second : std::string("faults of this kind")));
            }
        }
        // The same collector goes on to the next group of files, so the kinds have to start from 0
        // again; otherwise the next finish would report these faults a second time.
        m_counts.clear();
    }

private:
    // Not owned: this is the list inside the report, which must outlive the collector. Lines are
    // in the report as soon as they are added.
    std::vector<BoardFinding> &m_out;
    // Total faults for each kind since the last finish, including those without a line.
    std::map<std::string, int> m_counts;
};

// Reads up to `limit` bytes of a file shared with the nodes from `offset` on,
// and its size. A node's lock is waited for as the readers wait. 0 or the DOS
// code; readFrom (when given) gets the offset the bytes start at.
int readShared(BoardCheckReport &report, const std::string &path, std::int64_t limit,
    std::vector<std::uint8_t> &bytes, std::int64_t &size, std::int64_t offset = 0,
    std::int64_t *readFrom = nullptr)
{
    DosFile file;
    const int code
        = OpenWithRetries(file, path, ShareMode::ReadShared, CreateMode::OpenExisting, LockAttempts);
    if (code != DosOk) {
        return code;
    }
    // The size of the whole file, not of the part read. Callers divide it by the record size to
    // find torn tails and surplus records, even where limit kept those bytes from being read.
    size = file.size();
    // A file that shrank after the caller worked out the offset gives an empty read at its end,
    // not a read beyond it.
    const std::int64_t from = std::clamp<std::int64_t>(offset, 0, size);
    // A limit of 0 opens the file and reads nothing, which is enough to learn the code of the
    // open. checkFlags uses it that way.
    bytes.resize(static_cast<std::size_t>(std::clamp<std::int64_t>(size - from, 0, limit)));
    const std::size_t got = bytes.empty() ? 0 : file.readAt(from, bytes.data(), bytes.size());
    // A file cut during the read leaves fewer bytes than asked for. Callers must go by
    // bytes.size(), not by size, before they touch a record.
    bytes.resize(got);
    if (readFrom) {
        *readFrom = from;
    }
    report.filesRead.push_back(path);
    report.bytesRead += static_cast<std::int64_t>(got);
    return DosOk;
}

std::string unreadableText(const std::string &name, int code)
{
    // The cause is asked for here and not passed in, so call this straight after the failed open,
    // before another file operation.
    const std::string cause = LastFailureCause();
    if (DosRefusedByLock(code)) {
        return name + ": could not be read: a node held it locked through every attempt";
    }
    return name + ": could not be read (DOS error " + numberText(code) + ")"
        + (cause.empty() ? std::string() : ": " + cause);
}

// The board as a line names it: its directory, or the current folder where
// VELMORA names none.
std::string boardName(const Board &board)
{
    return board.bbsDir().empty() ? std::string("the current folder") : board.bbsDir();
}

// The label of a user record in a line: USERS.DAT user 9 "Bert Olsen".
std::string userLabel(std::int64_t record, const std::string &name)
{
    // Records count from 0 in the code and users from 1 in the texts: record 8 is shown as user 9.
    // An empty name is left out and not shown as empty quotes.
    return "USERS.DAT user " + numberText(record + 1) + (name.empty() ? std::string() : " " + quoted(name));
}

struct StringCaption
{
    StringField field;
    const char *caption;
};
// The texts of a user record, by the captions of the form.
const StringCaption UserStrings[] = {
    { UserRecord::UserName, "USERNAME" },
    { UserRecord::Location, "LOCATION" },
    { UserRecord::Password, "PASSWORD" },
    { UserRecord::Phone, "PHONENR." },
    { UserRecord::LastDate, "LASTDATE" },
    { UserRecord::FirstDate, "FIRSTDATE" },
    { UserRecord::BirthDate, "BIRTHDAY" },
    { UserRecord::SubscriptionDate, "SUBDATE" },
    { UserRecord::Comment, "COMMENT" },
    { UserRecord::SentBy, "SEND BY STRING" },
    { UserRecord::LastPasswordChange, "PWCHANGE" },
};
// These fields are in UserStrings as well: that table has their length checked, this one the form
// of the date.
const StringCaption UserDates[] = {
    { UserRecord::LastDate, "LASTDATE" },
    { UserRecord::FirstDate, "FIRSTDATE" },
    { UserRecord::BirthDate, "BIRTHDAY" },
    { UserRecord::SubscriptionDate, "SUBDATE" },
    { UserRecord::LastPasswordChange, "PWCHANGE" },
};
struct LimitCaption
{
    std::size_t offset;
    int bytes; // 1 or 2, unsigned
    // The highest value the form stores. There is no lower bound to check, since the number is
    // read unsigned.
    std::uint16_t limit;
    const char *caption;
};
// The numbers whose room holds more than the form lets a sysop store.
const LimitCaption UserLimits[] = {
    { UserRecord::SecurityLevel.offset, 2, 255, "SECURITY LEVEL" },
    { UserRecord::TimeLimit.offset, 2, 999, "TIME LIMIT" },
    { UserRecord::TimeLeft.offset, 2, 999, "TIME LEFT" },
    { UserRecord::RatioType.offset, 2, 3, "RATIO TYPE" },
    { UserRecord::ExpirePreset.offset, 1, 5, "EXPIREPRESET" },
    { UserRecord::MailScanType.offset, 1, 1, "MAILSCAN" },
};
struct CounterCaption
{
    I32Field field;
    const char *caption;
};
// The byte counters: never below 0.
const CounterCaption UserCounters[] = {
    { UserRecord::DayLimit, "DAY LIMIT" },
    { UserRecord::TodayBytes, "TODAY BYTES" },
    { UserRecord::BytesUp, "BYTES UP" },
    { UserRecord::BytesDown, "BYTES DOWN" },
    { UserRecord::WeekUp, "WEEK UL" },
    { UserRecord::WeekDown, "WEEK DL" },
    { UserRecord::MonthUp, "MONTH UL" },
    { UserRecord::MonthDown, "MONTH DL" },
};

// What the check learnt of the user base, for the checks that follow it.
struct UserBaseFacts
{
    std::int64_t records = 0; // whole records looked at, at most MaxUserRecords
    // 1 for a deleted user, 0 for any other, by 0-based record. It has exactly as many entries as
    // records says, so compare a user number with records before using number - 1 as an index.
    std::vector<std::uint8_t> deleted; // per record
};

// Checks one record from its bytes alone. p must point at a whole record, as nothing here looks at
// how many bytes follow. One record can give several lines; they are counted under four kinds,
// which CheckBoard closes with finish once the whole base is read.
void checkUserRecord(Findings &findings, std::int64_t record, const std::uint8_t *p)
{
    const std::string name = countedAt(p + UserRecord::UserName.offset, UserRecord::UserName.room);
    const std::string label = userLabel(record, name);
    for (const StringCaption &s : UserStrings) {
        // The raw length byte is needed here: countedAt would already have cut it to the field,
        // and the fault could no longer be seen.
        const std::size_t length = p[s.field.offset];
        if (length > s.field.room) {
            findings.addOfKind("USERS.DAT texts",
                label + ": " + s.caption + " holds " + numberText(static_cast<std::int64_t>(length))
                    + " characters in a field of " + numberText(static_cast<std::int64_t>(s.field.room))
                    + ": the form shows only the first "
                    + numberText(static_cast<std::int64_t>(s.field.room)));
        }
    }
    // True for a name of length 0 and for one made of spaces only; both look empty to a sysop.
    if (name.find_first_not_of(' ') == std::string::npos) {
        findings.addOfKind("USERS.DAT names", label + ": the name is empty");
    } else if (hasControlBytes(name)) {
        findings.addOfKind("USERS.DAT names", label + ": the name holds control bytes");
    }
    for (const StringCaption &d : UserDates) {
        const std::string date = countedAt(p + d.field.offset, d.field.room);
        if (!formDate(date)) {
            // The form shows the last date as stored, every other date blank.
            findings.addOfKind("USERS.DAT dates",
                label + ": " + d.caption + " " + quoted(date) + " is no date MM-DD-YY"
                    + (d.field.offset == UserRecord::LastDate.offset ? "" : " (the form shows it blank)"));
        }
    }
    for (const LimitCaption &l : UserLimits) {
        // A one-byte field must be read as one byte: u16Of would take the byte of the next field
        // for the high half and report a number nobody stored.
        const std::uint16_t value = l.bytes == 1 ? p[l.offset] : u16Of(p + l.offset);
        if (value > l.limit) {
            findings.addOfKind("USERS.DAT numbers",
                label + ": " + l.caption + " " + numberText(value) + " is above " + numberText(l.limit)
                    + ", the most the form stores");
        }
    }
    // Taken as signed, so that the bytes FF FF show up as -1 and are caught by the test below 0,
    // and not as conference 65535.
    const auto rejoin = static_cast<std::int16_t>(u16Of(p + UserRecord::LastConference.offset));
    if (rejoin < 0 || rejoin > ConferenceNames::Count) {
        findings.addOfKind("USERS.DAT numbers",
            label + ": REJOIN " + numberText(rejoin) + " is no conference from 0 to "
                + numberText(ConferenceNames::Count));
    }
    for (const CounterCaption &c : UserCounters) {
        const std::int32_t value = i32Of(p + c.field.offset);
        if (value < 0) {
            findings.addOfKind(
                "USERS.DAT numbers", label + ": " + c.caption + " " + numberText(value) + " is below 0");
        }
    }
}

// USERS.DAT, its leftovers and the name index. False when USERS.DAT cannot be read.
bool checkUserBase(const Board &board, BoardCheckReport &report, Findings &findings, UserBaseFacts &facts)
{
    DosFile file;
    const int code = OpenUserBase(board, UserBasePurpose::Reading, file);
    if (code != DosOk) {
        // A board without a user base gets its own plain sentence; every other code goes through
        // unreadableText, which tells a lock from a real read error.
        report.failure = code == DosFileNotFound || code == DosPathNotFound
            ? "there is no USERS.DAT in " + boardName(board)
            : unreadableText(board.userBase(), code);
        return false;
    }
    const std::int64_t size = file.size();
    // With records of 1781 bytes, a file of 5443 bytes holds 3 whole records (5343 bytes) and a
    // tail of 100. whole keeps the true count for the report, while facts.records is capped, which
    // bounds the memory and the time a huge file can take.
    const std::int64_t whole = size / UserSize;
    const std::int64_t tail = size % UserSize;
    facts.records = std::min<std::int64_t>(whole, MaxUserRecords);
    facts.deleted.assign(static_cast<std::size_t>(facts.records), 0);

    // The index as it is now, compared record by record as the base is read.
    std::shared_ptr<const UserIndexSnapshot> index;
    // Bytes after the index's last whole entry: its reader leaves them unread.
    std::int64_t indexTail = 0;
    if (board.hasFolder() && DosFileExists(board.userIndex())) {
        index = LoadUserIndex(board);
        DosFileIdentity identity;
        if (DosIdentityOf(board.userIndex(), identity)) {
            indexTail = identity.size % static_cast<std::int64_t>(UserIndexRecord::Size);
        }
        if (index && index->valid()) {
            report.filesRead.push_back(board.userIndex());
            report.bytesRead += static_cast<std::int64_t>(index->entries().size() * UserIndexRecord::Size);
        } else {
            // Without a valid snapshot there is nothing to compare with. The empty pointer
            // switches off every index test below, the one for a torn entry included.
            index.reset();
        }
    }
    std::int64_t indexMismatches = 0;
    // Only the first mismatch is named in the report, with its user; the others are given as a
    // number. -1 stands for none so far.
    std::int64_t firstMismatch = -1;
    std::string firstMismatchName;

    // Folded name to the 0-based records that carry it. The base is read from the front, so each
    // list is in ascending order and its first element is the lowest record.
    std::unordered_map<std::string, std::vector<std::int64_t>> byName;
    byName.reserve(static_cast<std::size_t>(facts.records));
    std::vector<std::uint8_t> block(RecordsPerBlock * UserRecord::Size);
    std::int64_t read = 0;
    while (read < facts.records) {
        // The last block is usually shorter: 1200 records are read as 512, 512 and 176.
        const std::int64_t count = std::min<std::int64_t>(RecordsPerBlock, facts.records - read);
        const std::size_t want = static_cast<std::size_t>(count * UserSize);
        const std::size_t got = file.readAt(read * UserSize, block.data(), want);
        report.bytesRead += static_cast<std::int64_t>(got);
        if (got < want) {
            // The file was cut while it was read: what is gone is not checked.
            facts.records = read + static_cast<std::int64_t>(got) / UserSize;
            // The deletion marks must shrink together with the count. checkFlags trusts a number
            // up to facts.records to have a mark.
            facts.deleted.resize(static_cast<std::size_t>(facts.records));
        }
        // Whole records only: when a read comes back short, the part of a record at its end is not
        // looked at.
        const std::int64_t records = static_cast<std::int64_t>(got) / UserSize;
        for (std::int64_t i = 0; i < records; ++i) {
            const std::int64_t record = read + i;
            const std::uint8_t *p = block.data() + i * UserSize;
            checkUserRecord(findings, record, p);
            const bool deleted = p[UserRecord::Deleted.offset] != 0;
            facts.deleted[static_cast<std::size_t>(record)] = deleted ? 1 : 0;
            const std::string name = countedAt(p + UserRecord::UserName.offset, UserRecord::UserName.room);
            // Deleted users do not clash with anyone, so a name used again after a deletion is no
            // duplicate. Empty names are left out as well: checkUserRecord has already reported
            // them, and here they would form one large false group.
            if (!deleted && !name.empty()) {
                byName[foldedName(name)].push_back(record);
            }
            // The index may have fewer entries than the base has records. Those records are
            // skipped here, and the difference in number is reported after the loop.
            if (index && static_cast<std::size_t>(record) < index->entries().size()) {
                UserIndexRecord expected;
                // Builds the entry this record ought to have with the index's own conversion, so
                // the comparison follows the same rules as the index. One differing field is
                // enough for a mismatch.
                UserIndexRecord::fillFromUserBytes(p, expected.data());
                const UserIndexRecord &entry = index->entries()[static_cast<std::size_t>(record)];
                if (entry.get(UserIndexRecord::IndexName) != expected.get(UserIndexRecord::IndexName)
                    || entry.get(UserIndexRecord::IndexLastDate)
                        != expected.get(UserIndexRecord::IndexLastDate)
                    || entry.get(UserIndexRecord::IndexLevel) != expected.get(UserIndexRecord::IndexLevel)) {
                    // The counter rises with every mismatch, but the test sees its value from
                    // before, so only the first one stores its record and name.
                    if (indexMismatches++ == 0) {
                        firstMismatch = record;
                        firstMismatchName = name;
                    }
                }
            }
        }
        read += records;
        if (got < want) {
            break;
        }
    }
    file.close();
    report.filesRead.push_back(board.userBase());

    if (tail != 0) {
        BoardFinding torn;
        torn.text = "USERS.DAT: " + numberText(tail) + " bytes after the last whole record (user "
            + numberText(whole) + "): a torn tail, neither counted nor read";
        torn.repair = BoardRepair::CutTornTail;
        torn.path = board.userBase();
        // keep is the length USERS.DAT has after the cut, 5343 in the example of 5443 bytes.
        // length below is the size seen now; cutTornTail compares it with the file's size later
        // and refuses when they differ.
        torn.keep = whole * UserSize;
        torn.length = size;
        findings.add(torn);
    }
    if (whole > MaxUserRecords) {
        findings.add("USERS.DAT: " + numberText(whole) + " records, more than the "
            + numberText(MaxUserRecords) + " a user base holds: those beyond are not loaded");
    }

    // Duplicate names (letter case aside, as a search by name compares), in
    // the order of their first record.
    std::vector<std::pair<std::vector<std::int64_t>, std::string>> duplicates;
    for (auto &[name, records] : byName) {
        if (records.size() > 1) {
            duplicates.emplace_back(records, name);
        }
    }
    // The map has no order of its own. Pairs compare their record lists first, so the groups come
    // out by their lowest record, and since no record is in two groups the name never decides.
    std::sort(duplicates.begin(), duplicates.end());
    for (const auto &[records, name] : duplicates) {
        std::string users;
        // At most five users are named. Two records give "3 and 9", three give "3, 9 and 12", and
        // seven give "1, 2, 3, 4, 5 and 2 more": the comparison with records.size() keeps " and "
        // away from the fifth when more follow.
        const std::size_t shown = std::min<std::size_t>(records.size(), 5);
        for (std::size_t i = 0; i < shown; ++i) {
            users += (i == 0 ? "" : i + 1 == records.size() ? " and " : ", ") + numberText(records[i] + 1);
        }
        if (shown < records.size()) {
            users += " and " + numberText(static_cast<std::int64_t>(records.size() - shown)) + " more";
        }
        findings.addOfKind("USERS.DAT duplicates",
            "USERS.DAT users " + users + ": the same name " + quoted(name)
                + ": a search by name finds only user " + numberText(records.front() + 1));
    }

    if (index) {
        const auto entries = static_cast<std::int64_t>(index->entries().size());
        // Everything wrong with the index is joined into one finding, so that the rebuild, which
        // deals with all of it, is offered once and not three times.
        std::string text;
        // Compared with the records actually read. If the base was cut during the read, this is
        // the shorter count.
        if (entries != facts.records) {
            text = "KORVALE.IDX: " + numberText(entries) + " entries for " + numberText(facts.records)
                + " records of USERS.DAT";
        }
        if (indexTail > 0) {
            text += (text.empty() ? "KORVALE.IDX: " : "; ") + numberText(indexTail)
                + " bytes after the last whole entry: a torn entry, not read";
        }
        if (indexMismatches > 0) {
            text += (text.empty() ? "KORVALE.IDX: entry " : "; entry ") + numberText(firstMismatch + 1)
                + " does not match " + userLabel(firstMismatch, firstMismatchName)
                + (indexMismatches > 1 ? " (and " + numberText(indexMismatches - 1) + " more entries)"
                                       : std::string());
        }
        if (!text.empty()) {
            BoardFinding finding;
            finding.text = text;
            finding.repair = BoardRepair::RebuildIndex;
            finding.path = board.userIndex();
            findings.add(finding);
        }
    }
    // True also when faults were found: the result only says that the base could be read and that
    // facts can be used by the later checks.
    return true;
}

// A temporary name of Korvale's own whose process is gone.
bool deadTemporary(const std::string &name)
{
    // A name that does not parse is not one of these files and gives false. If the system has
    // given the process number to another program since, the file counts as in use and stays,
    // which errs towards keeping it.
    long pid = 0;
    return ParseTemporaryName(name, pid) && !ProcessAlive(pid);
}

bool namesEqual(const std::string &a, const std::string &b)
{
    return UpperText(a) == UpperText(b);
}

// Leftovers in the BBS directory and in the board's folder.
void checkLeftovers(const Board &board, Findings &findings)
{
    // The journal changes what the other files mean. While it exists, USERS.$$$ belongs to a run
    // that will still be finished or undone, so it is not offered for deletion.
    const bool journal = board.hasFolder() && DosFileExists(board.maintenanceJournal());
    if (journal) {
        findings.add("KORVALE.JNL: a crunch or a sort was cut short; Korvale finishes or undoes it at its "
                     "next start");
    }
    DosFolder bbs;
    // An empty directory stands for the current folder, which needs a name to be opened. A folder
    // that does not open gives no lines here.
    if (bbs.open(board.bbsDir().empty() ? std::string(".") : board.bbsDir()) == DosOk) {
        std::vector<std::string> names = bbs.list();
        // Sorted, so that the same board gives the same report, whatever order the file system
        // lists names in.
        std::sort(names.begin(), names.end());
        // A crunch's backup waits under one of these names (a second name of
        // the old base, or its copy where links fail) until the crunch ends.
        const std::string pendingPrefixes[] = { ".USERS.BAK.korvale-old-", ".USERS.BAK.korvale-copy-" };
        for (const std::string &name : names) {
            // Folders, links and devices are passed over even when their name fits, so a delete is
            // offered for plain files only.
            if (bbs.entry(name) != DosFolder::Entry::File) {
                continue;
            }
            if (deadTemporary(name)) {
                BoardFinding finding;
                finding.text
                    = printable(name) + ": a temporary file of Korvale's, left by a process that is gone";
                finding.repair = BoardRepair::RemoveLeftover;
                finding.path = board.inBbsDir(name);
                findings.add(finding);
            } else if (namesEqual(name, "USERS.$$$") && !journal) {
                BoardFinding finding;
                finding.text = printable(name) + ": the new user base of a crunch or a sort that did not end";
                finding.repair = BoardRepair::RemoveLeftover;
                finding.path = board.inBbsDir(name);
                findings.add(finding);
            } else if (const auto prefix
                       = std::find_if(std::begin(pendingPrefixes), std::end(pendingPrefixes),
                           [&name](const std::string &p) { return name.rfind(p, 0) == 0; });
                       prefix != std::end(pendingPrefixes)) {
                const std::string digits = name.substr(prefix->size());
                // What follows the prefix must be a process number. Fewer than ten digits means at
                // most 999999999, which fits a long of 32 bits, so std::stol cannot throw here.
                if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos
                    && digits.size() < 10 && !ProcessAlive(std::stol(digits))) {
                    // Added as text without a repair: the start-up settles this file, and deleting
                    // it here could take away the backup that run still needs.
                    findings.add(printable(name)
                        + ": the backup of a crunch that did not end; Korvale settles it at its next start");
                }
            }
        }
    }
    if (board.hasFolder()) {
        DosFolder own;
        if (own.open(board.folder()) == DosOk) {
            std::vector<std::string> names = own.list();
            std::sort(names.begin(), names.end());
            for (const std::string &name : names) {
                // Only dead temporary files count in this folder. The index and the journal live
                // here too and must not be listed as leftovers.
                if (own.entry(name) == DosFolder::Entry::File && deadTemporary(name)) {
                    BoardFinding finding;
                    finding.text = printable(board.folder() + name)
                        + ": a temporary file of Korvale's, left by a process that is gone";
                    finding.repair = BoardRepair::RemoveLeftover;
                    finding.path = board.folder() + name;
                    findings.add(finding);
                }
            }
        }
    }
    DosFileIdentity base;
    DosFileIdentity backup;
    // Device and inode together name one file on the host. When both agree, the two names lead to
    // the same data, which neither size nor contents could prove.
    if (DosIdentityOf(board.userBase(), base) && DosIdentityOf(board.userBaseBackup(), backup)
        && base.device == backup.device && base.inode == backup.inode) {
        findings.add(
            "USERS.BAK: a second name of USERS.DAT, no backup (a write to it changes the user base); "
            "Korvale removes that name at its next start");
    }
}

// The 1-based user number of a database name <n>.DAT (any letter case), or 0.
std::int64_t databaseNumber(const std::string &name)
{
    // "12.DAT" and "12.dat" give 12. "0.DAT", "012.DAT" and "12.DAT.bak" give 0: the board writes
    // its names without leading zeros, so a name with one belongs to no user, and the extension
    // must be all that follows the first dot.
    const std::size_t dot = name.find('.');
    if (dot == 0 || dot == std::string::npos || dot > 9 || !namesEqual(name.substr(dot), ".DAT")
        || name[0] == '0') {
        return 0;
    }
    for (std::size_t i = 0; i < dot; ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return 0;
        }
    }
    // At most nine digits got this far, so the number fits 32 bits as well and the conversion
    // cannot overflow.
    return std::stoll(name.substr(0, dot));
}

// A name a crunch or a sort parks a database under while it renames: <n>.$MV or <n>.$<k>.
bool parkedName(const std::string &name)
{
    // The first character that is no digit has to be the dot, and at least one character must
    // follow the '$': "12.$MV" and "12.$3" fit, "12.$" and "a1.$3" do not.
    const std::size_t dot = name.find('.');
    if (dot == 0 || dot == std::string::npos || name.find_first_not_of("0123456789") != dot
        || name.size() < dot + 3 || name[dot + 1] != '$') {
        return false;
    }
    const std::string rest = name.substr(dot + 2);
    return namesEqual(rest, "MV") || rest.find_first_not_of("0123456789") == std::string::npos;
}

// The names in the conferences' file areas, each area listed once.
class FileAreas
{
public:
    explicit FileAreas(const std::vector<ConferenceRecord> &conferences)
        : m_conferences(conferences)
    {
    }
    // conference and area count from 1, as a flag entry stores them. They come from a file and may
    // hold anything, so a number out of range is answered with false before it can become an
    // index. fileName must be in capitals already, because the listings are kept that way.
    bool holds(int conference, int area, const std::string &fileName)
    {
        if (conference < 1 || conference > static_cast<int>(m_conferences.size()) || area < 1
            || area > ConferenceRecord::FileAreaCount) {
            return false;
        }
        const std::string dir = m_conferences[static_cast<std::size_t>(conference - 1)].fileDir(area);
        return !dir.empty() && listing(dir).count(fileName) > 0;
    }
    // Walks through all areas of all conferences and stops at the first hit. It stays affordable
    // because each directory is listed once and then answered from memory.
    bool anyHolds(const std::string &fileName)
    {
        for (int c = 1; c <= static_cast<int>(m_conferences.size()); ++c) {
            for (int a = 1; a <= ConferenceRecord::FileAreaCount; ++a) {
                if (holds(c, a, fileName)) {
                    return true;
                }
            }
        }
        return false;
    }

private:
    const std::unordered_set<std::string> &listing(const std::string &dir)
    {
        // Two spellings of a directory that differ only in letter case share one listing.
        const std::string key = UpperText(dir);
        auto it = m_listings.find(key);
        if (it == m_listings.end()) {
            std::unordered_set<std::string> names;
            DosFolder folder;
            if (folder.open(dir) == DosOk) {
                for (const std::string &name : folder.list()) {
                    names.insert(UpperText(name));
                }
            }
            // A directory that could not be opened is stored as an empty listing, so it is tried
            // once and not again for every flagged file.
            it = m_listings.emplace(key, std::move(names)).first;
        }
        // The reference stays good when more listings are added: an unordered_map does not move
        // its elements when it grows.
        return it->second;
    }

    // Not copied: the vector belongs to CheckBoard and must stay unchanged while this object is in
    // use.
    const std::vector<ConferenceRecord> &m_conferences;
    std::unordered_map<std::string, std::unordered_set<std::string>> m_listings;
};

// Checks one database: its size first, then the entries against the file areas. With areas null
// only the size is checked. The path opens the file; the label is what the report shows.
void checkFlagDatabase(BoardCheckReport &report, Findings &findings, const std::string &path,
    const std::string &label, FileAreas *areas)
{
    std::vector<std::uint8_t> bytes;
    std::int64_t size = 0;
    // Reads no more entries than Korvale handles, while size still tells the full length, so a
    // surplus is noticed without reading it.
    const int code
        = readShared(report, path, static_cast<std::int64_t>(MaxFlagEntries) * FlagSize, bytes, size);
    if (code != DosOk) {
        findings.add(unreadableText(label, code));
        return;
    }
    const std::int64_t entries = size / FlagSize;
    if (size % FlagSize != 0) {
        // The kind does not contain the database's name, so the limit of lines holds for all
        // databases together and not for each of them.
        findings.addOfKind("FLAGS torn",
            label + ": " + numberText(size % FlagSize) + " bytes after the last whole entry (entry "
                + numberText(entries) + "): a torn entry");
    }
    if (entries > static_cast<std::int64_t>(MaxFlagEntries)) {
        findings.add(label + ": " + numberText(entries) + " entries, more than the "
            + numberText(static_cast<std::int64_t>(MaxFlagEntries)) + " Korvale shows and changes");
    }
    if (!areas) {
        return;
    }
    // Counted from the bytes that arrived, not from size: the file may hold more entries than were
    // read.
    const std::int64_t checked = static_cast<std::int64_t>(bytes.size()) / FlagSize;
    for (std::int64_t i = 0; i < checked; ++i) {
        FlaggedFileRecord entry;
        std::memcpy(entry.data(), bytes.data() + i * FlagSize, FlaggedFileRecord::Size);
        // An entry marked to be skipped is not looked for in the file areas.
        if (entry.get(FlaggedFileRecord::FlaggedSkip) != 0) {
            continue;
        }
        const std::string name = UpperText(entry.get(FlaggedFileRecord::FlaggedName));
        // The area named in the entry is asked first, as one lookup mostly settles it. The search
        // through all areas follows only on a miss; a file that was moved to another area is thus
        // no fault.
        if (!areas->holds(entry.get(FlaggedFileRecord::FlaggedConference),
                entry.get(FlaggedFileRecord::FlaggedArea), name)
            && !areas->anyHolds(name)) {
            findings.addOfKind("FLAGS entries",
                label + " entry " + numberText(i + 1) + " " + quoted(name)
                    + ": the file is in none of the conferences' file areas");
        }
    }
}

void checkFlags(const Board &board, BoardCheckReport &report, Findings &findings, const UserBaseFacts &facts,
    const std::vector<ConferenceRecord> *conferences)
{
    DosFolder flags;
    // A board without a FLAGS folder that opens has no databases to check and gets no line for it.
    if (flags.open(board.flagsFolder()) != DosOk) {
        return;
    }
    const bool journal = board.hasFolder() && DosFileExists(board.maintenanceJournal());
    std::unique_ptr<FileAreas> areas;
    // Without conferences that could be read there are no areas to search, and every flagged file
    // would look lost. areas then stays null and the entries are not looked up.
    if (conferences) {
        areas = std::make_unique<FileAreas>(*conferences);
    }
    // Each database with whether it is a file: a FIFO, a folder or a device of
    // a database's name is told as unreadable, and never moved.
    std::vector<std::tuple<std::int64_t, std::string, bool>> databases;
    std::vector<std::string> others;
    for (const std::string &name : flags.list()) {
        const DosFolder::Entry entry = flags.entry(name);
        const std::int64_t number = databaseNumber(name);
        if (entry == DosFolder::Entry::File) {
            if (number) {
                databases.emplace_back(number, name, true);
            } else {
                others.push_back(name);
            }
        } else if (entry == DosFolder::Entry::Other && number && !DosFileExists(board.flagsFolder() + name)) {
            databases.emplace_back(number, name, false); // a link to a file is passed over as before
        }
    }
    // The number leads the tuple, so 2.DAT comes before 10.DAT; sorted by name it would be the
    // other way round.
    std::sort(databases.begin(), databases.end());
    std::sort(others.begin(), others.end());
    for (const auto &[number, name, regular] : databases) {
        const std::string label = "FLAGS\\" + printable(name);
        if (!regular) {
            // The open refuses it (without waiting on a FIFO) and says what stands there.
            std::vector<std::uint8_t> bytes;
            std::int64_t size = 0;
            if (const int code = readShared(report, board.flagsFolder() + name, 0, bytes, size);
                code != DosOk) {
                findings.add(unreadableText(label, code));
            }
            continue;
        }
        // The order of the two tests matters: the deletion mark is read only once the number is
        // known to lie within the records. The number is at least 1, as names that give 0 went
        // into the other list.
        if (number > facts.records || facts.deleted[static_cast<std::size_t>(number - 1)]) {
            BoardFinding finding;
            finding.ofDeletedUser = number <= facts.records;
            finding.text = label
                + (finding.ofDeletedUser ? ": the database of user " + numberText(number) + ", who is deleted"
                                         : ": the database of user " + numberText(number) + ", beyond the "
                            + numberText(facts.records) + " users");
            finding.repair = BoardRepair::MoveOrphan;
            finding.path = board.flagsFolder() + name;
            // The user number makes moveOrphan look the user up again before the move. A parked
            // database further down is given none, and moveOrphan then asks for the journal
            // instead.
            finding.user = static_cast<std::int32_t>(std::min<std::int64_t>(number, INT32_MAX));
            findings.add(finding);
            continue;
        }
        checkFlagDatabase(report, findings, board.flagsFolder() + name, label, areas.get());
    }
    for (const std::string &name : others) {
        BoardFinding finding;
        finding.path = board.flagsFolder() + name;
        // A name that is neither a dead temporary file nor a parked database falls through to the
        // continue and is not mentioned: it may be a file the sysop put there. While a journal
        // exists, parked databases are passed over as well, since the cut-short run still needs
        // them.
        if (deadTemporary(name)) {
            finding.text = "FLAGS\\" + printable(name) + ": left from an interrupted rewrite of a database";
            finding.repair = BoardRepair::RemoveLeftover;
        } else if (parkedName(name) && !journal) {
            finding.text
                = "FLAGS\\" + printable(name) + ": a database parked by a crunch or a sort that did not end";
            finding.repair = BoardRepair::MoveOrphan;
        } else {
            continue;
        }
        findings.add(finding);
    }
    findings.finish({ { "FLAGS entries", "entries whose file is in no file area" },
        { "FLAGS torn", "databases with a torn entry" } });
}

// The counted strings of a record whose length byte runs beyond the field.
template <class Record>
void checkStrings(Findings &findings, const std::string &kind, const std::string &label,
    const std::uint8_t *p, const std::set<std::string> &skip = {})
{
    for (const FieldLayoutRow &row : Record::Layout) {
        if (row.kind != FieldKind::String || skip.count(row.name)) {
            continue;
        }
        // The size of a field includes its length byte: 26 bytes hold at most 25 characters.
        const std::size_t room = row.size - 1;
        if (p[row.offset] > room) {
            findings.addOfKind(kind,
                label + ": " + row.name + " holds " + numberText(p[row.offset]) + " characters in a field of "
                    + numberText(static_cast<std::int64_t>(room)) + ": it is read cut to "
                    + numberText(static_cast<std::int64_t>(room)));
        }
    }
}

// Checks the ten configuration files, PROTOCOL.CFG and the conferences, and hands the conferences
// on to checkFlags. A fault in one file does not stop the next. conferencesRead is set only once
// the conference file could be read, so the caller can tell "none" from "not known".
void checkConfiguration(const Board &board, BoardCheckReport &report, Findings &findings,
    std::vector<ConferenceRecord> &conferences, bool &conferencesRead)
{
    for (int n = 0; n <= 9; ++n) {
        const std::string path = board.configuration(n);
        const std::string name = "Velmora.Cf" + numberText(n);
        if (!FileStamp::ofPath(path).known()) {
            // Only number 0 is reported when it is missing; the other nine may be absent without a
            // line.
            if (n == 0) {
                findings.add(name
                    + ": missing: the BBS and sysop names, the lists of page 4 and the presets "
                      "stay empty");
            }
            continue;
        }
        std::vector<std::uint8_t> bytes;
        std::int64_t size = 0;
        if (const int code = readShared(report, path, BbsConfig::Size, bytes, size); code != DosOk) {
            findings.add(unreadableText(name, code));
            continue;
        }
        // A short file is left before p is used, as every offset below counts on a whole record.
        if (bytes.size() < BbsConfig::Size) {
            findings.add(name + ": " + numberText(size) + " bytes, shorter than its record of "
                + numberText(static_cast<std::int64_t>(BbsConfig::Size)) + ": nothing of it is read");
            continue;
        }
        const std::uint8_t *p = bytes.data();
        checkStrings<BbsConfig>(findings, name, name, p);
        for (int t = 0; t < BbsConfig::ComputerTypeCount; ++t) {
            // Each name takes 16 bytes, a length byte and 15 characters, and types count from 0:
            // type 3 starts 48 bytes into the list.
            const std::uint8_t length = p[BbsConfig::ComputerTypeNames.offset + 16 * t];
            if (length > 15) {
                findings.addOfKind(name,
                    name + ": computer type " + numberText(t) + " holds " + numberText(length)
                        + " characters in a field of 15: it is read cut to 15");
            }
        }
        for (int l = 1; l <= BbsConfig::LanguageCount; ++l) {
            // Each name takes 21 bytes, a length byte and 20 characters. Languages count from 1,
            // hence the l - 1: language 2 starts 21 bytes into the list.
            const std::uint8_t length = p[BbsConfig::LanguageNames.offset + 21 * (l - 1)];
            if (length > 20) {
                findings.addOfKind(name,
                    name + ": language " + numberText(l) + " holds " + numberText(length)
                        + " characters in a field of 20: it is read cut to 20");
            }
        }
        for (int preset = 1; preset <= BbsConfig::PresetCount; ++preset) {
            const std::uint8_t type = p[BbsConfig::PresetRatioTypes.offset + (preset - 1)];
            if (type > 3) {
                findings.add(name + ": preset " + numberText(preset) + " has the ratio type "
                    + numberText(type) + ", none of the four (0 to 3)");
            }
        }
    }

    if (!FileStamp::ofPath(board.protocolConfig()).known()) {
        findings.add("PROTOCOL.CFG: missing: the protocol list of page 4 stays empty");
    } else {
        std::vector<std::uint8_t> bytes;
        std::int64_t size = 0;
        if (const int code = readShared(report, board.protocolConfig(), ProtocolNames::Size, bytes, size);
            code != DosOk) {
            findings.add(unreadableText("PROTOCOL.CFG", code));
        } else if (bytes.size() < ProtocolNames::Size) {
            findings.add("PROTOCOL.CFG: " + numberText(size) + " bytes, shorter than its record of "
                + numberText(static_cast<std::int64_t>(ProtocolNames::Size)) + ": nothing of it is read");
        } else {
            for (int i = 1; i <= ProtocolNames::Count; ++i) {
                // The protocols lie one after another from the start of the file, 21 bytes each
                // and counted from 1: protocol 3 has its length byte at offset 42.
                const std::uint8_t length = bytes[static_cast<std::size_t>(21 * (i - 1))];
                if (length > 20) {
                    findings.add("PROTOCOL.CFG: protocol " + numberText(i) + " holds " + numberText(length)
                        + " characters in a field of 20: it is read cut to 20");
                }
            }
        }
    }

    const std::string conferName = "CONFER.CFG";
    if (!FileStamp::ofPath(board.conferenceConfig()).known()) {
        findings.add(conferName + ": missing: no conference has a name or a file area");
        return;
    }
    std::vector<std::uint8_t> bytes;
    std::int64_t size = 0;
    constexpr auto ConfSize = static_cast<std::int64_t>(ConferenceRecord::Size);
    // The conferences Korvale reads, and one more to tell that there are more.
    if (const int code
        = readShared(report, board.conferenceConfig(), (ConferenceNames::Count + 1) * ConfSize, bytes, size);
        code != DosOk) {
        findings.add(unreadableText(conferName, code));
        return;
    }
    // Set even if the file holds no whole record: it was read, so it is a fact that there are no
    // conferences, and the flagged files are checked against that.
    conferencesRead = true;
    // Taken from the file size, since the read stops one record after the last conference Korvale
    // uses.
    const std::int64_t records = size / ConfSize;
    if (size % ConfSize != 0) {
        findings.add(conferName + ": " + numberText(size % ConfSize) + " bytes after the last whole record "
            + "(conference " + numberText(records) + "): a torn record, not read");
    }
    if (records > ConferenceNames::Count) {
        findings.add(conferName + ": " + numberText(records) + " conferences: those beyond "
            + numberText(ConferenceNames::Count) + " are not read");
    }
    // The least of three numbers: the whole records the file had, the conferences Korvale reads,
    // and the records that arrived, which may be fewer if the file shrank.
    const std::int64_t used = std::min<std::int64_t>(
        { records, ConferenceNames::Count, static_cast<std::int64_t>(bytes.size()) / ConfSize });
    conferences.resize(static_cast<std::size_t>(used));
    for (std::int64_t k = 0; k < used; ++k) {
        ConferenceRecord &record = conferences[static_cast<std::size_t>(k)];
        std::memcpy(record.data(), bytes.data() + k * ConfSize, ConferenceRecord::Size);
        for (int a = 1; a <= ConferenceRecord::FileAreaCount; ++a) {
            // Each directory takes 67 bytes, a length byte and 66 characters, and areas count from
            // 1: area 2 starts 67 bytes into the list.
            const std::uint8_t length = record.byteAt(ConferenceRecord::ConfFileDirs.offset + 67 * (a - 1));
            if (length > 66) {
                findings.addOfKind(conferName,
                    conferName + " conference " + numberText(k + 1) + ": file area " + numberText(a)
                        + " holds " + numberText(length)
                        + " characters in a field of 66: it is read cut to 66");
            }
        }
    }
    findings.finish({ { conferName, "file areas cut" } });
}

// A file of fixed records the nodes write: its torn tail and the texts of the
// records Korvale reads (the first `limit` ones, or with newest the last).
template <class Record>
void checkRecordFile(BoardCheckReport &report, Findings &findings, const std::string &path,
    const std::string &name, const std::string &recordWord, std::int64_t expected, std::int64_t limit,
    bool newest)
{
    if (!FileStamp::ofPath(path).known()) {
        return; // the BBS makes it when it first needs it
    }
    // Anything but a file there (a FIFO, a folder, a device) is refused by the
    // open below, which says what it is.
    constexpr auto RecordSize = static_cast<std::int64_t>(Record::Size);
    // The newest records end at the last whole one, worked out from a first look at the size.
    std::int64_t offset = 0;
    if (newest) {
        DosFileIdentity identity;
        if (DosIdentityOf(path, identity)) {
            // With 2500 calls and a limit of 1000 the read starts at record 1500; with 40 calls
            // the difference is negative and the read starts at 0. The division drops a torn tail,
            // so the offset falls on the start of a record.
            offset = std::max<std::int64_t>(0, identity.size / RecordSize - limit) * RecordSize;
        }
    }
    std::vector<std::uint8_t> bytes;
    std::int64_t size = 0;
    std::int64_t from = 0;
    if (const int code = readShared(report, path, limit * RecordSize, bytes, size, offset, &from);
        code != DosOk) {
        findings.add(unreadableText(name, code));
        return;
    }
    const std::int64_t whole = size / RecordSize;
    if (size % RecordSize != 0) {
        findings.add(name + ": " + numberText(size % RecordSize) + " bytes after the last whole record: a "
            + "torn record, not read");
    }
    // expected is 0 for a file that grows without a fixed number of records, and both comparisons
    // are then left out. Otherwise the file should hold one record for each node.
    if (expected > 0 && whole < expected) {
        findings.add(name + ": " + numberText(whole) + " whole records of the " + numberText(expected)
            + " nodes: the nodes beyond are not shown");
    } else if (expected > 0 && whole > expected) {
        findings.add(name + ": " + numberText(whole) + " records: those beyond node "
            + numberText(expected - 1) + " are not read");
    }
    // Worked out from the offset really used, since the file may have become shorter after the
    // first look at its size.
    const std::int64_t first = from / RecordSize;
    // Bounded by the bytes that arrived and by the whole records left after the first one, so a
    // torn record is not taken for a whole one.
    const std::int64_t records = std::min<std::int64_t>(
        static_cast<std::int64_t>(bytes.size()) / RecordSize, std::max<std::int64_t>(0, whole - first));
    for (std::int64_t r = 0; r < records; ++r) {
        const std::int64_t number = first + r;
        // Nodes count from 0 and calls from 1, so record 0 is "node 0" in the one file and "call
        // 1" in the other. A file with an expected count is numbered like the nodes.
        checkStrings<Record>(findings, name,
            name + " " + recordWord + " " + numberText(expected > 0 ? number : number + 1),
            bytes.data() + r * RecordSize);
    }
    findings.finish({ { name, "texts cut" } });
}

} // namespace

std::size_t BoardCheckReport::repairable() const
{
    return static_cast<std::size_t>(std::count_if(findings.begin(), findings.end(),
        [](const BoardFinding &f) { return f.repair != BoardRepair::None; }));
}

// Runs the checks in a fixed order: the user base gives the facts and the configuration gives the
// conferences, and checkFlags needs both. An unreadable user base ends the check at once, while
// another unreadable file becomes a finding and the rest goes on.
BoardCheckReport CheckBoard(const Board &board)
{
    BoardCheckReport report;
    Findings findings(report.findings);
    try {
        UserBaseFacts facts;
        if (!checkUserBase(board, report, findings, facts)) {
            report.findings.clear();
            return report;
        }
        // The user base's counts are closed here, so that the lines for what was left out stand
        // right behind its own faults.
        findings.finish({ { "USERS.DAT texts", "texts longer than their fields" },
            { "USERS.DAT names", "empty names or names with control bytes" },
            { "USERS.DAT dates", "dates that are no dates" }, { "USERS.DAT numbers", "numbers out of range" },
            { "USERS.DAT duplicates", "names that more users have" } });
        checkLeftovers(board, findings);
        std::vector<ConferenceRecord> conferences;
        bool conferencesRead = false;
        checkConfiguration(board, report, findings, conferences, conferencesRead);
        checkFlags(board, report, findings, facts, conferencesRead ? &conferences : nullptr);
        checkRecordFile<NodeRecord>(
            report, findings, board.nodeStatus(), "NODE.CFG", "node", NodeCount, NodeCount + 1, false);
        // The last callers page reads the newest hundred calls; a thousand are checked.
        checkRecordFile<LastCallRecord>(
            report, findings, board.lastCalls(), "LASTCALL.DAT", "call", 0, LastCallsChecked, true);
        if (FileStamp::ofPath(board.statistics()).known()) {
            std::vector<std::uint8_t> bytes;
            std::int64_t size = 0;
            // Only the length of the statistics is checked, as a shorter file is not read at all.
            if (const int code = readShared(report, board.statistics(), BbsStatsRecord::Size, bytes, size);
                code != DosOk) {
                findings.add(unreadableText("BBS.DAT", code));
            } else if (bytes.size() < BbsStatsRecord::Size) {
                findings.add("BBS.DAT: " + numberText(size) + " bytes, shorter than its record of "
                    + numberText(static_cast<std::int64_t>(BbsStatsRecord::Size))
                    + ": the statistics are not read");
            }
        }
        // Set after the last check only, so the exit code 0 or 1 stands for a check that ran to
        // its end.
        report.checked = true;
    } catch (const IoError &error) {
        report.checked = false;
        // What was found before the error is thrown away: a list that stops halfway could be taken
        // for the full result.
        report.findings.clear();
        report.failure = error.fileName() + ": " + error.what();
    }
    return report;
}

// 2 when the board could not be checked, 1 with findings and 0 with none. Findings without a
// repair count as well, so the code may stay 1 after everything repairable was repaired.
int BoardCheckExitCode(const BoardCheckReport &report)
{
    return !report.checked ? 2 : report.findings.empty() ? 0 : 1;
}

// Three findings of which one can be repaired, with the hint "--repair", give "3 problems found, 1
// of them repairable (--repair).". With none repairable the hint is left out.
std::string BoardCheckSummaryText(const BoardCheckReport &report, const std::string &repairHint)
{
    if (!report.checked) {
        return "Could not check the board: " + report.failure;
    }
    const std::size_t problems = report.findings.size();
    const std::size_t repairable = report.repairable();
    if (problems == 0) {
        return "No problems found.";
    }
    return numberText(static_cast<std::int64_t>(problems))
        + (problems == 1 ? " problem found" : " problems found")
        + (repairable == 0 ? std::string(".")
                           : ", " + numberText(static_cast<std::int64_t>(repairable))
                    + " of them repairable (" + repairHint + ").");
}

std::string BoardFindingLine(const BoardFinding &finding)
{
    return finding.text + (finding.repair != BoardRepair::None ? " [repairable]" : "");
}

std::vector<std::string> BoardCheckReportLines(const Board &board, const BoardCheckReport &report)
{
    std::vector<std::string> lines;
    lines.push_back("Board check of " + boardName(board));
    for (const BoardFinding &finding : report.findings) {
        lines.push_back(BoardFindingLine(finding));
    }
    lines.push_back(BoardCheckSummaryText(report, "--repair"));
    return lines;
}

std::string TornTailPath(const Board &board)
{
    return board.inBbsDir(TornName);
}

std::string OrphanFolderPath(const Board &board)
{
    // Ends in a separator, so a name can be added directly. The folder need not exist; moveOrphan
    // makes it when it is first needed.
    return board.flagsFolder() + OrphanFolderName + "\\";
}

void SetBoardRepairStepHook(BoardRepairStepHook hook)
{
    // An empty hook switches the calls off again.
    stepHook() = std::move(hook);
}

// The question to put to the sysop before the repair. It is empty for a finding without a repair,
// so there is nothing to ask.
std::string BoardRepairText(const BoardFinding &finding)
{
    switch (finding.repair) {
    case BoardRepair::None:
        break;
    case BoardRepair::RebuildIndex:
        return "Rebuild the name index KORVALE.IDX from USERS.DAT?";
    case BoardRepair::RemoveLeftover:
        return "Delete the leftover " + printable(finding.path) + "?";
    case BoardRepair::CutTornTail:
        // The number comes from the sizes seen by the check: 5443 - 5343 gives 100 bytes. If the
        // file has changed since, the repair itself refuses.
        return "Cut the " + numberText(finding.length - finding.keep)
            + " bytes after the last whole record of USERS.DAT? They are kept in " + TornName + ".";
    case BoardRepair::MoveOrphan:
        return "Move " + printable(finding.path) + " into FLAGS\\" + OrphanFolderName + "?";
    }
    return {};
}

namespace {

BoardRepairResult refused(const std::string &text)
{
    return { false, text };
}

BoardRepairResult failedWith(const std::string &what, int code)
{
    const std::string cause = LastFailureCause();
    return refused(what + " (DOS error " + numberText(code) + ")" + (cause.empty() ? "" : ":\n" + cause));
}

BoardRepairResult removeLeftover(const Board &board, const BoardFinding &finding)
{
    // A file that has gone in the meantime counts as success, because the state the repair wanted
    // is there.
    if (!DosFileExists(finding.path)) {
        return { true, printable(finding.path) + " is gone already" };
    }
    // Both separators are searched, since a path can mix them: the BBS directory may use either,
    // FLAGS adds '\' and the board's own folder ends in '/'.
    const std::size_t cut = finding.path.find_last_of("\\/");
    const std::string name = cut == std::string::npos ? finding.path : finding.path.substr(cut + 1);
    long pid = 0;
    if (ParseTemporaryName(name, pid)) {
        // Asked again although the check did so: a process with this number may have started since
        // then, and its file must not be taken away.
        if (ProcessAlive(pid)) {
            return refused(printable(finding.path) + " belongs to process " + numberText(pid)
                + ", which runs: it is not left over");
        }
    } else if (board.hasFolder() && DosFileExists(board.maintenanceJournal())) {
        // Covers a journal that has appeared since the check. Without the new base it names, an
        // interrupted run might not be able to finish.
        return refused("A crunch or a sort that was cut short still needs " + printable(finding.path)
            + ": Korvale finishes or undoes it at its next start");
    }
    repairStep();
    if (const int code = DosRemoveLeftover(finding.path); code != DosOk) {
        return failedWith(printable(finding.path) + " could not be deleted", code);
    }
    return { true, "Deleted the leftover " + printable(finding.path) };
}

// Whether a user is online by NODE.CFG, or NODE.CFG is there but cannot be
// read (nobody can then say that nobody is online); what it found goes to who.
bool someoneOnline(const Board &board, std::string &who)
{
    // The nodes' own status is the first hint of use, asked before the watch on the open file. A
    // missing NODE.CFG counts as nobody online; one that is there but does not open counts as
    // somebody.
    const NodeStatusRead nodes = ReadNodeStatus(board);
    if (!nodes.opened && DosFileExists(board.nodeStatus())) {
        who = "NODE.CFG could not be read";
        return true;
    }
    for (int n = 0; n < nodes.count; ++n) {
        const std::string name = nodes.records[static_cast<std::size_t>(n)].get(NodeRecord::NodeUserName);
        // An empty name or "-" marks a node with nobody on it; any other name is a caller.
        if (!name.empty() && name != "-") {
            who = quoted(name) + " is online on node " + numberText(n);
            return true;
        }
    }
    return false;
}

// Cuts the tail only after it is kept elsewhere. The order is the point: read the tail, make sure
// nobody is online, compare or write USERS.TORN, watch for other programs before and after that,
// then open USERS.DAT exclusively, compare once more and cut. A stop before the cut leaves
// USERS.DAT as it was, and a stop after it finds the tail in USERS.TORN. Do not move the cut
// before the commit.
BoardRepairResult cutTornTail(const Board &board, const BoardFinding &finding)
{
    const std::string tornPath = TornTailPath(board);
    // The tail as it is now, read before the watch (an open of ours would count as a node's).
    std::vector<std::uint8_t> tail;
    {
        DosFile base;
        if (const int code = OpenUserBase(board, UserBasePurpose::Reading, base); code != DosOk) {
            return failedWith("USERS.DAT could not be opened", code);
        }
        const std::int64_t size = base.size();
        // The tail may have been completed or cut since the check. There is nothing left to do,
        // which counts as success.
        if (size % UserSize == 0) {
            return { true, "USERS.DAT holds whole records only: there is no torn tail any more" };
        }
        // With another size, finding.keep no longer marks the end of the last whole record. After
        // a new user was added, cutting there would remove that user too.
        if (size != finding.length) {
            return refused("USERS.DAT has changed since the check: check the board again");
        }
        tail.resize(static_cast<std::size_t>(size - finding.keep));
        if (base.readAt(finding.keep, tail.data(), tail.size()) != tail.size()) {
            return refused("USERS.DAT has changed since the check: check the board again");
        }
    }
    std::string who;
    if (someoneOnline(board, who)) {
        return refused(who + ": cut the torn tail of USERS.DAT while nobody is online");
    }
    // A torn tail kept already (a cut that a crash stopped before USERS.DAT was cut) is used as it is.
    bool keptAlready = false;
    if (DosFileExists(tornPath)) {
        std::vector<std::uint8_t> kept;
        BoardCheckReport scratch;
        std::int64_t keptSize = 0;
        // One byte more than the tail is asked for: a longer file that begins with the same bytes
        // then differs in length and is not mistaken for this tail.
        if (const int code
            = readShared(scratch, tornPath, static_cast<std::int64_t>(tail.size()) + 1, kept, keptSize);
            code != DosOk) {
            return failedWith(std::string(TornName) + " could not be read", code);
        }
        if (kept != tail) {
            return refused(
                std::string(TornName) + " holds an earlier cut: move it away first, then repair again");
        }
        keptAlready = true;
    }
    // Must live until the recheck below. The handle that read the tail was closed at the end of
    // its block, so it is not seen as a user of the file.
    FileUseCheck use(board.userBase());
    if (use.watch().inUse()) {
        return refused(use.use().holders.empty()
                ? "A program opened USERS.DAT during the check: end the nodes first, then cut the tail"
                : HoldersText(use.use().holders)
                    + " has USERS.DAT open: end the nodes first, then cut the tail");
    }
    if (!keptAlready) {
        repairStep();
        AtomicFileWriter side;
        // The side file takes the owner, group and mode of USERS.DAT where it can, and is the
        // sysop's otherwise: it is only a copy for the sysop.
        OwnerChangeConsent consent;
        if (const int code = side.open(tornPath, board.userBase()); code != DosOk) {
            return failedWith(std::string(TornName) + " could not be made", code);
        }
        side.write(tail.data(), tail.size());
        // The copy has to be in place before USERS.DAT is touched. If the commit fails, the repair
        // ends here and nothing has been cut.
        if (const int code = side.commit(); code != DosOk) {
            return failedWith(std::string(TornName) + " could not be written", code);
        }
    }
    // A second look, because writing the copy took time in which a node may have opened the base.
    if (use.recheck().inUse()) {
        return refused(
            "A program opened USERS.DAT right before the cut: nothing was cut; the tail is kept in "
            + std::string(TornName) + " as well");
    }
    DosFile base;
    // Opened for exclusive use, and the last comparison goes through the same handle as the cut,
    // so both deal with the same open file.
    if (const int code = OpenWithRetries(base, board.userBase(), ShareMode::Exclusive,
            CreateMode::OpenExisting, LockAttempts, LinkPolicy::Refuse);
        code != DosOk) {
        return failedWith("USERS.DAT could not be opened for the cut", code);
    }
    // Size and bytes are both compared: a node could have written other bytes into the tail
    // without changing the length.
    std::vector<std::uint8_t> now(tail.size());
    if (base.size() != finding.length || base.readAt(finding.keep, now.data(), now.size()) != now.size()
        || now != tail) {
        return refused("USERS.DAT changed right before the cut: nothing was cut");
    }
    repairStep();
    base.truncate(finding.keep);
    // Brought to disk before success is reported.
    base.sync();
    // Programs of other users could not be looked at: the sysop hears that the
    // watch saw only the visible ones.
    const std::string unseen = use.use().seesAll()
        ? std::string()
        : " (processes of other users could not be looked at: only the visible ones were watched)";
    return { true,
        "Cut " + numberText(static_cast<std::int64_t>(tail.size()))
            + " bytes after the last whole record of USERS.DAT; they are kept in " + TornName + unseen };
}

// Whether the orphan folder is the folder of that name inside FLAGS: a link
// planted at its name would carry a database out of the board.
bool insideFlagsFolder(const Board &board, const std::string &folder)
{
    // Compares real paths, with links resolved: the part before the last slash must be the FLAGS
    // folder itself and the last part the orphan folder's name in any letter case.
    // /bbs/FLAGS/orphaned passes; a link that leads to /other/ORPHANED does not. A path that does
    // not resolve gives false.
    const std::string flags = DosRealPath(board.flagsFolder());
    const std::string real = DosRealPath(folder);
    const std::size_t slash = real.find_last_of('/');
    return !flags.empty() && slash != std::string::npos && real.substr(0, slash) == flags
        && ::strcasecmp(real.c_str() + slash + 1, OrphanFolderName) == 0;
}

// Moves a database nobody owns into the orphan folder and deletes nothing. It first makes sure
// that the file is still there, still without an owner and not open in a program, and then that
// the folder lies within FLAGS.
BoardRepairResult moveOrphan(const Board &board, const BoardFinding &finding)
{
    const std::size_t cut = finding.path.find_last_of("\\/");
    // Without a separator the search gives npos, and npos + 1 wraps to 0, so the whole path is
    // taken as the name.
    const std::string name = finding.path.substr(cut + 1);
    if (!DosFileExists(finding.path)) {
        return { true, "FLAGS\\" + printable(name) + " is gone already" };
    }
    if (finding.user > 0) {
        // Still nobody's: the user count and the user's record as they are now.
        const std::int32_t count = CountUsers(board);
        // User numbers count from 1, so the last user equals count and has record user - 1. A
        // number above count has no record to read and its database is still an orphan.
        if (finding.user <= count) {
            UserRecord user;
            if (!ReadUserRecord(board, finding.user - 1, user)) {
                return refused("USERS.DAT could not be read: FLAGS\\" + printable(name) + " stays");
            }
            // A new user may have taken over the deleted record since the check; the database of
            // that number is then in use again.
            if (!user.get(UserRecord::Deleted)) {
                return refused("FLAGS\\" + printable(name) + " belongs to user " + numberText(finding.user)
                    + " now: it stays");
            }
        }
    } else if (board.hasFolder() && DosFileExists(board.maintenanceJournal())) {
        return refused("A crunch or a sort that was cut short still needs FLAGS\\" + printable(name)
            + ": Korvale finishes or undoes it at its next start");
    }
    // A program that has the file open would go on writing into it after the rename, so the user's
    // entries would end up in the moved file.
    const std::vector<OpenFileHolder> holders = FindFileHolders(finding.path).holdersOf(0);
    if (!holders.empty()) {
        return refused(HoldersText(holders) + " has FLAGS\\" + printable(name) + " open: it stays");
    }
    const std::string folder = OrphanFolderPath(board);
    if (!DosDirectoryExists(folder)) {
        repairStep();
        // A failure does not matter if the folder is there all the same, for instance because
        // another program made it in the same moment.
        if (const int code = DosMakeDirectory(folder); code != DosOk && !DosDirectoryExists(folder)) {
            return failedWith("FLAGS\\" + std::string(OrphanFolderName) + " could not be made", code);
        }
    }
    // Asked after the folder was made or found, so it judges what really stands at that name, and
    // before anything is moved into it.
    if (!insideFlagsFolder(board, folder)) {
        return refused("FLAGS\\" + std::string(OrphanFolderName)
            + " leads out of the FLAGS folder (a link): FLAGS\\" + printable(name) + " stays");
    }
    // A name taken there already (an earlier orphan of the same number) is passed by.
    const std::size_t dot = name.find('.');
    const std::string stem = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    for (int k = 0; k < 1000; ++k) {
        // 12.DAT is tried first, then 12~1.DAT, 12~2.DAT and so on up to 12~999.DAT. An orphan
        // moved earlier is left in place.
        const std::string target = k == 0 ? name : stem + "~" + numberText(k) + extension;
        if (DosFileExists(folder + target) || DosDirectoryExists(folder + target)) {
            continue;
        }
        repairStep();
        const int code = DosRename(finding.path, folder + target);
        if (code == DosOk) {
            return { true,
                "Moved FLAGS\\" + printable(name) + " to FLAGS\\" + OrphanFolderName + "\\"
                    + printable(target) };
        }
        // The name may have been taken between the look above and the rename; only then is the
        // next number tried. Any other cause would hit every name alike, so it ends the repair.
        if (LastDosFailure().cause != DosCause::Exists) {
            return failedWith("FLAGS\\" + printable(name) + " could not be moved", code);
        }
    }
    return refused("FLAGS\\" + std::string(OrphanFolderName) + " has no free name for " + printable(name));
}

} // namespace

// Carries out the one repair the finding names. newUserCount may be null and is written only after
// a successful rebuild of the index; the other repairs leave it as it was. An IoError from any of
// the steps becomes a refusal with the file's name, so callers need not catch it.
BoardRepairResult RepairBoardFinding(
    const Board &board, const BoardFinding &finding, std::uint16_t *newUserCount)
{
    try {
        switch (finding.repair) {
        case BoardRepair::None:
            return refused("This finding has no safe repair");
        case BoardRepair::RebuildIndex: {
            // Without a folder the index has no path at all, so this is told before the rebuild is
            // tried.
            if (!board.hasFolder()) {
                return refused("The board has no folder of Korvale's here: there is no index to rebuild");
            }
            std::uint16_t count = 0;
            repairStep();
            if (const int code = BuildUserIndex(board, count); code != DosOk) {
                return failedWith("The name index could not be rebuilt", code);
            }
            if (newUserCount) {
                *newUserCount = count;
            }
            return { true, "Rebuilt the name index KORVALE.IDX" };
        }
        case BoardRepair::RemoveLeftover:
            return removeLeftover(board, finding);
        case BoardRepair::CutTornTail:
            return cutTornTail(board, finding);
        case BoardRepair::MoveOrphan:
            return moveOrphan(board, finding);
        }
    } catch (const IoError &error) {
        return refused(error.fileName() + ": " + error.what());
    }
    // Reached only if repair holds a value that none of the cases covers.
    return refused("This finding has no safe repair");
}

} // namespace korvale
