// SPDX-License-Identifier: GPL-3.0-or-later
#include "nodesim/NodeSimulator.h"

#include "bbsfiles/BbsConfig.h"
#include "bbsfiles/LastCallRecord.h"
#include "bbsfiles/NodeRecord.h"
#include "bbsfiles/UserBase.h"
#include "bbsfiles/UserRecord.h"
#include "demoboard/DemoBoard.h"
#include "demoboard/DemoNames.h"
#include "demoboard/DszLine.h"
#include "dos/DosError.h"
#include "dos/DosPath.h"
#include "dos/FileHelpers.h"
#include "dos/LockRetry.h"
#include "dos/NumberHelpers.h"
#include "dos/TextHelpers.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <thread>

namespace korvale::nodesim {

namespace {

using demo::DemoRandom;
using demo::names::BpsRates;
using demo::names::Doors;
using demo::names::UploadNames;

// Words for the event lines.
std::string activityWords(int code)
{
    // The position in this table is the activity code, so an entry must not be moved or dropped
    // without changing the codes in Actions and in the switches of step and nextAction.
    static constexpr std::string_view Words[] = { "browses", "uploads", "downloads", "chats with the sysop",
        "plays a door", "reads mail", "changes settings", "is busy with", "scans the mail", "registers",
        "checks a file", "reads a file description", "views a file", "reads the bulletins",
        "is in a DOS shell", "receives a fax", "logs off", "scans for new files", "reads the file list",
        "pages the sysop", "flags files", "writes mail", "leaves a note for the sysop", "searches the mail",
        "scans the mail", "talks by voice", "starts the terminal" };
    // A code outside the table still gives a readable line: 40 becomes "does 40".
    return code >= 0 && code < static_cast<int>(std::size(Words)) ? std::string(Words[code])
                                                                  : "does " + std::to_string(code);
}

// What a caller does next, and how likely: activity code and weight.
struct ActionWeight
{
    // Index into the words of activityWords and the value written to NODE.CFG as the node's
    // action.
    int code;
    // Share of the draw in nextAction, relative to the sum of all weights.
    int weight;
};
// The weights add up to 100, so each one reads as a percentage: a caller decides to log off (16)
// in 12 of 100 draws. Code 9 is absent because only a first-time caller in logOn starts with the
// questionnaire. nextAction sums the table itself, so a new entry needs no other total changed.
constexpr ActionWeight Actions[] = {
    { 0, 10 },
    { 2, 14 },
    { 1, 5 },
    { 3, 2 },
    { 4, 8 },
    { 5, 10 },
    { 21, 5 },
    { 8, 4 },
    { 12, 3 },
    { 13, 3 },
    { 17, 4 },
    { 18, 5 },
    { 19, 1 },
    { 20, 4 },
    { 10, 1 },
    { 11, 1 },
    { 7, 2 },
    { 6, 2 },
    { 23, 1 },
    { 22, 1 },
    { 14, 1 },
    { 24, 1 },
    { 16, 12 },
};

// Local time as HH:MM:SS. The event lines, the logon time and the logoff time use it whole, and
// registerUser cuts it to HH:MM.
std::string clockText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// Adds in int and stops at the top of the 16-bit field: 65530 plus 10 stays at 65535 instead of
// wrapping round to 4.
std::uint16_t add16(std::uint16_t value, int by)
{
    const int sum = value + by;
    return static_cast<std::uint16_t>(sum > 65535 ? 65535 : sum);
}

// The sum is taken in 64 bits, so it cannot overflow before it is compared. Byte totals stop at
// 2147483647 instead of turning negative.
std::int32_t add32(std::int32_t value, std::int64_t by)
{
    const std::int64_t sum = static_cast<std::int64_t>(value) + by;
    return static_cast<std::int32_t>(sum > 0x7FFFFFFF ? 0x7FFFFFFF : sum);
}

} // namespace

// Two random streams come from the one seed. Draws about holding locks go through m_hold, so they
// take no numbers from m_rng, which chooses the events.
NodeSimulator::NodeSimulator(NodeSimOptions options)
    : m_options(std::move(options))
    , m_rng(DemoRandom::stream(m_options.seed, 1))
    , m_hold(DemoRandom::stream(m_options.seed, 2))
{
    m_boardDir = m_options.boardDir;
    // The rest of the class appends names straight to m_boardDir, so it has to end in a separator.
    if (!m_boardDir.empty() && m_boardDir.back() != '/' && m_boardDir.back() != '\\') {
        m_boardDir += '/';
    }
    m_board = Board::ofBbsDir(m_boardDir);
    std::error_code ec;
    const std::filesystem::path abs = std::filesystem::absolute(m_options.boardDir, ec).lexically_normal();
    std::string host = ec ? m_options.boardDir : abs.string();
    // Trailing slashes go before the conversion to a DOS path, but a lone "/" stays because it is
    // the root itself.
    while (host.size() > 1 && host.back() == '/') {
        host.pop_back();
    }
    m_dosBoard = demo::DemoDosDirectory(host);
    // Comes last because loading uses m_boardDir and m_board, and the substitute file list in
    // loadAreas also needs m_dosBoard.
    loadBoard();
}

std::string NodeSimulator::say(int r, const std::string &what) const
{
    return clockText() + " node " + std::to_string(r) + ": " + what;
}

// --- What the nodes know of the board -----------------------------------------

void NodeSimulator::loadBoard()
{
    BbsConfig config;
    ReadBbsConfig(m_board, 0, config);
    const std::string answerDir = config.answerDir();
    m_answers = (answerDir.empty() ? m_boardDir : answerDir) + "Answers.Txt";
    // The directory comes from the board's own file: a simulator playing a board
    // writes only inside it, whatever that file names. Answers meant for another
    // place are not written (a skipped write).
    if (!insideBoard(m_answers)) {
        m_answers.clear();
    }
    // Indexed directly by conference number 1 to 200, which leaves slot 0 unused.
    m_newUserAccess.assign(201, 0);
    // A preset level of 0 counts as no preset. New users then keep the level and time limits the
    // members already have, and get access to conference 1 alone.
    if (config.presetSecurityLevel(1) != 0) {
        m_newUserLevel = config.presetSecurityLevel(1);
        m_newUserTime = config.presetTimeLimit(1);
        m_newUserDayLimit = config.presetDayLimit(1);
        for (int c = 1; c <= 200; ++c) {
            m_newUserAccess[static_cast<std::size_t>(c)] = config.presetConferenceAccess(1, c) ? 1 : 0;
        }
    } else {
        m_newUserAccess[1] = 1;
    }
    loadAreas();
    loadNodes();
}

// Compares the real locations of both paths, so ".." parts and symbolic links are worked out
// before the decision. The target itself may be absent, since weakly_canonical resolves the part
// that exists and keeps the rest as text.
bool NodeSimulator::insideBoard(const std::string &dosPath) const
{
    namespace fs = std::filesystem;
    std::string board = m_boardDir;
    while (board.size() > 1 && board.back() == '/') {
        board.pop_back();
    }
    std::error_code boardError;
    std::error_code targetError;
    const fs::path root = fs::weakly_canonical(fs::absolute(board), boardError);
    const fs::path target = fs::weakly_canonical(fs::absolute(DosPath::resolve(dosPath)), targetError);
    // A path that cannot be resolved counts as outside, and loadBoard then drops the answers file.
    if (boardError || targetError) {
        return false;
    }
    // With the board at /b, /b/TEXT/Answers.Txt becomes TEXT/Answers.Txt and is accepted.
    // /c/Answers.Txt becomes ../c/Answers.Txt and is refused, as is the board folder itself, which
    // gives ".".
    const fs::path relative = target.lexically_relative(root);
    return !relative.empty() && *relative.begin() != ".." && *relative.begin() != ".";
}

// The files callers can download: every file area's FILES.BBS lists its files
// with their sizes.
void NodeSimulator::loadAreas()
{
    const std::vector<ConferenceRecord> conferences = ReadConferenceRecords(m_board);
    for (std::size_t k = 0; k < conferences.size() && k < 200; ++k) {
        for (int a = 1; a <= ConferenceRecord::FileAreaCount; ++a) {
            const std::string dir = conferences[k].fileDir(a);
            if (dir.empty()) {
                continue;
            }
            DosFile list;
            // An area without a readable list adds nothing, and loading goes on with the next one.
            if (list.open(dir + "FILES.BBS", ShareMode::ReadShared) != DosOk) {
                continue;
            }
            std::string text;
            try {
                // At most 1 MiB of a list is read. The second resize cuts the buffer to the bytes
                // that really arrived, so no padding is parsed as text.
                text.resize(static_cast<std::size_t>(std::min<std::int64_t>(list.size(), 1 << 20)));
                text.resize(list.readAt(0, text.data(), text.size()));
            } catch (const IoError &) {
                continue;
            }
            std::size_t pos = 0;
            while (pos < text.size()) {
                std::size_t end = text.find('\n', pos);
                if (end == std::string::npos) {
                    end = text.size();
                }
                const std::string line = text.substr(pos, end - pos);
                // Moves on before the checks below, so that their continue cannot repeat the same
                // line.
                pos = end + 1;
                const std::size_t nameEnd = line.find(' ');
                // A file line starts with a name of at most 12 characters, the length of an 8.3
                // name, followed by a blank. Lines that begin with a blank, have none, or start
                // with a longer word are passed over as descriptions or headings.
                if (nameEnd == 0 || nameEnd == std::string::npos || nameEnd > 12) {
                    continue;
                }
                AreaFile f;
                f.name = line.substr(0, nameEnd);
                f.dosPath = dir + f.name;
                // The size is looked for in the ten characters after the name. In "GAME.ZIP
                // 123456 A game" the name ends at 8, the slice is four blanks and "123456", and
                // the blanks are removed before conversion.
                f.size = TextToInt(RemoveBlanks(line.substr(nameEnd, 10)));
                // k counts from 0, while conferences are numbered from 1.
                f.conference = static_cast<int>(k) + 1;
                m_files.push_back(std::move(f));
            }
        }
    }
    // nextAction takes a remainder by the size of m_files and finishTransfer falls back on its
    // first entry, so the list must not stay empty.
    if (m_files.empty()) {
        // A board without file lists: the nodes still offer some files.
        for (std::string_view name : UploadNames) {
            AreaFile f;
            f.name = std::string(name);
            f.dosPath = m_dosBoard + "FILES\\" + f.name;
            // The invented size depends only on the length of the name: 12 characters give 32000
            // bytes. The same name thus has the same size in each run.
            f.size = 20000 + static_cast<std::int32_t>(name.size()) * 1000;
            f.conference = 1;
            m_files.push_back(std::move(f));
        }
    }
}

void NodeSimulator::loadNodes()
{
    for (int r = 0; r < NodeCount; ++r) {
        syncNode(r);
    }
}

// Takes over what NODE.CFG says of node r when it differs from what this node
// believes: the sysop may have cleared the node, or an earlier run left a caller.
void NodeSimulator::syncNode(int r)
{
    DosFile file;
    // A held lock on NODE.CFG is exclusive and would keep out even this shared read.
    letGo(m_board.nodeStatus());
    if (OpenWithRetries(file, m_board.nodeStatus(), ShareMode::ReadShared, CreateMode::OpenExisting,
            m_options.openAttempts)
        != DosOk) {
        // When the file cannot be opened, or has no full record for this node, the node goes on
        // with what it believed before.
        return;
    }
    NodeRecord rec;
    if (file.readAt(static_cast<std::int64_t>(r) * NodeRecord::Size, rec.data(), NodeRecord::Size)
        != NodeRecord::Size) {
        return;
    }
    file.close();
    Node &n = m_nodes[r];
    const std::string name = rec.get(NodeRecord::NodeUserName);
    // Name and action decide whether the node is unchanged. Returning here keeps the byte counts,
    // posts and flags of the call, which NODE.CFG does not carry for syncNode to read back.
    if (name == n.name && rec.action() == n.action) {
        return;
    }
    // Everything known of the earlier call is dropped. The new state has no record number from the
    // file, so updateCaller may have to find this caller by name at logoff.
    n = Node();
    n.name = name;
    n.location = rec.get(NodeRecord::NodeLocation);
    n.bps = rec.get(NodeRecord::NodeBps);
    n.action = rec.action();
    n.detail = rec.get(NodeRecord::NodeActionDetail);
    n.conference = rec.get(NodeRecord::NodeConference);
    // The real logon time is not read from the record, so the time of discovery stands in for it.
    n.timeOn = clockText();
    // A caller found filling in the questionnaire is a new user still to be
    // registered; a transfer found running finishes with the file it names.
    n.newUser = n.action == 9;
}

// --- Writing as a node writes ---------------------------------------------

// The nodes are one process here, and two opens of one file by one process
// still exclude each other: before a node opens a file, the node that holds
// it is done with it.
void NodeSimulator::letGo(const std::string &path)
{
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (it->file.name() == path) {
            it = m_held.erase(it);
        } else {
            ++it;
        }
    }
}

// Opens a file for one node's exclusive use, after dropping this process's own hold on it. A
// failure after all attempts is counted as a skipped write, and the caller must leave the file
// alone.
bool NodeSimulator::openLocked(DosFile &file, const std::string &path, bool create)
{
    letGo(path);
    if (OpenWithRetries(file, path, ShareMode::Exclusive,
            create ? CreateMode::OpenOrCreate : CreateMode::OpenExisting, m_options.openAttempts)
        == DosOk) {
        return true;
    }
    ++m_stats.skippedWrites;
    return false;
}

// Ends a write begun with openLocked. Most often that is a plain close, but with the chance
// holdPercent the open file moves into m_held and stays locked for a while, as a slow node would
// leave it. The DosFile passed in must not be used afterwards.
void NodeSimulator::release(DosFile &file)
{
    if (!m_hold.chance(m_options.holdPercent)) {
        file.close();
        return;
    }
    ++m_stats.locksHeld;
    // The callback runs while the file is still open and locked, before it is moved away, so it
    // can observe the lock in place.
    if (m_options.whileLocked) {
        m_options.whileLocked(file.name());
    }
    const int ms = m_hold.between(m_options.holdMinMs, m_options.holdMaxMs);
    m_held.push_back({ std::move(file), std::chrono::steady_clock::now() + std::chrono::milliseconds(ms) });
}

// Drops the holds whose time has passed, or every hold when all is set, as at the end of run.
void NodeSimulator::releaseExpired(bool all)
{
    const auto now = std::chrono::steady_clock::now();
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (all || it->until <= now) {
            it = m_held.erase(it);
        } else {
            ++it;
        }
    }
}

// Puts the state in m_nodes[r] into the node's record. If it fails, memory and file may differ,
// and the next syncNode for this node then takes the file's version back.
bool NodeSimulator::writeNode(int r)
{
    DosFile file;
    if (!openLocked(file, m_board.nodeStatus(), true)) {
        return false;
    }
    // A missing or short NODE.CFG gets the records it lacks, each a waiting node.
    const std::int64_t whole = file.size() / NodeRecord::Size;
    // whole rounds down, so a torn last record counts as lacking. With two and a half records in
    // the file, filling starts at record 2 and overwrites the half.
    for (std::int64_t k = whole; k < NodeCount; ++k) {
        NodeRecord empty;
        empty.set(NodeRecord::NodeBps, NodeRecord::NoConnectionBps);
        empty.setAction(NodeRecord::ActionWaiting);
        empty.set(NodeRecord::NodeNumber, static_cast<std::uint8_t>(k));
        file.writeAt(k * NodeRecord::Size, empty.data(), NodeRecord::Size);
    }
    NodeRecord rec;
    // The record is read before it is changed, so bytes that no field below covers keep their
    // contents.
    file.readAt(static_cast<std::int64_t>(r) * NodeRecord::Size, rec.data(), NodeRecord::Size);
    const Node &n = m_nodes[r];
    rec.set(NodeRecord::NodeUserName, n.name);
    rec.set(NodeRecord::NodeLocation, n.location);
    rec.set(NodeRecord::NodeBps, n.bps);
    // Set to 1 while a caller is on the node and to 0 otherwise.
    rec.set(NodeRecord::NodeByte64, static_cast<std::uint8_t>(busy(n) ? 1 : 0));
    rec.setAction(n.action);
    rec.set(NodeRecord::NodeNumber, static_cast<std::uint8_t>(r));
    rec.set(NodeRecord::NodeActionDetail, n.detail);
    rec.set(NodeRecord::NodeConference, n.conference);
    file.writeAt(static_cast<std::int64_t>(r) * NodeRecord::Size, rec.data(), NodeRecord::Size);
    release(file);
    return true;
}

bool NodeSimulator::appendText(const std::string &path, const std::string &text)
{
    DosFile file;
    if (!openLocked(file, path, true)) {
        return false;
    }
    // Writing at the current size appends, and the exclusive open keeps that size valid until the
    // write is done.
    file.writeAt(file.size(), text.data(), text.size());
    release(file);
    return true;
}

bool NodeSimulator::appendRecord(const std::string &path, const std::uint8_t *data, std::size_t size)
{
    DosFile file;
    if (!openLocked(file, path, true)) {
        return false;
    }
    // After the last whole record: a torn tail is overwritten.
    const std::int64_t at = file.size() / static_cast<std::int64_t>(size) * static_cast<std::int64_t>(size);
    file.writeAt(at, data, size);
    release(file);
    return true;
}

// Reads, changes and writes back the record under one exclusive open, so counts added by another
// program between two events are kept. The change function sees the day's counters already reset
// when the date has moved on.
bool NodeSimulator::updateStats(const std::function<void(BbsStatsRecord &)> &change)
{
    DosFile file;
    if (!openLocked(file, m_board.statistics(), true)) {
        return false;
    }
    BbsStatsRecord rec;
    // A new or short statistics file starts from an empty record, not from a partly filled one.
    if (file.readAt(0, rec.data(), BbsStatsRecord::Size) != BbsStatsRecord::Size) {
        rec = BbsStatsRecord();
    }
    // A new day starts the day's counters from zero.
    const std::string today = TodayText();
    // The first update of a run only notes the date and keeps the counters it finds. The reset
    // comes when a later update sees another date, and it leaves TotalCalls and the counters named
    // Second alone.
    if (!m_statsDay.empty() && m_statsDay != today) {
        for (const U16Field f :
            { BbsStatsRecord::TodayCalls, BbsStatsRecord::TodayMessages, BbsStatsRecord::TodaySysopMessages,
                BbsStatsRecord::TodayFilesDown, BbsStatsRecord::TodayFilesUp,
                BbsStatsRecord::TodayPrivateUploads, BbsStatsRecord::TodaySysopPagings }) {
            rec.set(f, 0);
        }
        rec.set(BbsStatsRecord::TodayBytesDown, 0);
        rec.set(BbsStatsRecord::TodayBytesUp, 0);
    }
    m_statsDay = today;
    change(rec);
    file.writeAt(0, rec.data(), BbsStatsRecord::Size);
    release(file);
    return true;
}

// Searches the user base from the front and returns the zero-based number of the first record with
// exactly this name, or -1. It reads 1024 records at a time to avoid one read per user.
std::int32_t NodeSimulator::findUser(DosFile &file, const std::string &name)
{
    constexpr std::size_t Block = 1024;
    std::vector<std::uint8_t> buffer(Block * UserRecord::Size);
    const std::int64_t count = file.size() / UserRecord::Size;
    for (std::int64_t start = 0; start < count; start += static_cast<std::int64_t>(Block)) {
        // Dividing the bytes read by the record size drops an incomplete record at the end.
        const std::size_t got
            = file.readAt(start * UserRecord::Size, buffer.data(), buffer.size()) / UserRecord::Size;
        for (std::size_t i = 0; i < got; ++i) {
            const std::uint8_t *rec = buffer.data() + i * UserRecord::Size;
            // The name is stored as a length byte followed by up to 30 characters. The limit keeps
            // a damaged length byte from pulling in the fields behind the name.
            const std::size_t len = std::min<std::size_t>(rec[0], 30);
            if (std::string(reinterpret_cast<const char *>(rec + 1), len) == name) {
                return static_cast<std::int32_t>(start + static_cast<std::int64_t>(i));
            }
        }
    }
    return -1;
}

// The caller's record after the call: one more call, the day's date, the bytes.
bool NodeSimulator::updateCaller(const Node &n)
{
    DosFile file;
    // The user base is not created here: without one there is no record to update.
    if (!openLocked(file, m_board.userBase(), false)) {
        return false;
    }
    UserRecord rec;
    std::int32_t number = n.record;
    const std::int64_t count = file.size() / UserRecord::Size;
    // The number remembered from the logon is tried first, because it saves the search. The name
    // has to match as well, since after a sort the same number can belong to somebody else.
    bool found = number >= 0 && number < count
        && file.readAt(static_cast<std::int64_t>(number) * UserRecord::Size, rec.data(), UserRecord::Size)
            == UserRecord::Size
        && rec.get(UserRecord::UserName) == n.name;
    if (!found) {
        // The sysop may have sorted or crunched the base since the logon.
        number = findUser(file, n.name);
        found = number >= 0
            && file.readAt(static_cast<std::int64_t>(number) * UserRecord::Size, rec.data(), UserRecord::Size)
                == UserRecord::Size;
    }
    if (!found) {
        // Nothing was written, so the file is closed directly and never goes through the random
        // hold.
        file.close();
        ++m_stats.unknownCallers;
        return false;
    }
    const std::string today = TodayText();
    // Must be worked out before LastDate is overwritten two lines below, or every call would look
    // like a second one on the same day.
    const bool sameDay = rec.get(UserRecord::LastDate) == today;
    rec.set(UserRecord::Calls, add16(rec.get(UserRecord::Calls), 1));
    rec.set(UserRecord::LastDate, today);
    rec.set(UserRecord::BytesDown, add32(rec.get(UserRecord::BytesDown), n.bytesDown));
    rec.set(UserRecord::BytesUp, add32(rec.get(UserRecord::BytesUp), n.bytesUp));
    rec.set(UserRecord::FilesDown, add16(rec.get(UserRecord::FilesDown), n.filesDown));
    rec.set(UserRecord::FilesUp, add16(rec.get(UserRecord::FilesUp), n.filesUp));
    rec.set(UserRecord::WeekDown, add32(rec.get(UserRecord::WeekDown), n.bytesDown));
    rec.set(UserRecord::WeekUp, add32(rec.get(UserRecord::WeekUp), n.bytesUp));
    rec.set(UserRecord::MonthDown, add32(rec.get(UserRecord::MonthDown), n.bytesDown));
    rec.set(UserRecord::MonthUp, add32(rec.get(UserRecord::MonthUp), n.bytesUp));
    // The day's bytes carry on only within the same date. With 500 stored and 200 downloaded now,
    // the result is 700 on the same day and 200 on a new one.
    rec.set(UserRecord::TodayBytes, add32(sameDay ? rec.get(UserRecord::TodayBytes) : 0, n.bytesDown));
    rec.set(UserRecord::MessagesPosted, add16(rec.get(UserRecord::MessagesPosted), n.posted));
    // The minutes used are drawn at random and not measured from the logon time.
    const int spent = m_rng.between(2, 40);
    const std::uint16_t left = rec.get(UserRecord::TimeLeft);
    // The field is unsigned, so the remainder stops at 0: with 10 minutes left and 25 spent it
    // must not wrap to a huge number.
    rec.set(UserRecord::TimeLeft, static_cast<std::uint16_t>(left > spent ? left - spent : 0));
    file.writeAt(static_cast<std::int64_t>(number) * UserRecord::Size, rec.data(), UserRecord::Size);
    release(file);
    return true;
}

// --- Events ----------------------------------------------------------------

std::string NodeSimulator::step()
{
    ++m_stats.events;
    releaseExpired(false);
    const int r = m_rng.between(0, NodeCount - 1);
    try {
        // The file is consulted before anything is decided, so a node the sysop has cleared does
        // not go on with its old caller.
        syncNode(r);
        Node &n = m_nodes[r];
        if (!busy(n)) {
            // A node that logOff left resetting spends this step on becoming free, and can take a
            // call from the next one on.
            if (n.action == NodeRecord::ActionResetting) {
                n = Node();
                writeNode(r);
                return say(r, "back from reset, waiting for a call");
            }
            if (m_rng.chance(55)) {
                return logOn(r);
            }
            return say(r, "waiting for a call");
        }
        // Comes before the action because logOff empties the node, and the message line needs the
        // caller's name.
        std::string shown = pickUpMessage(r);
        std::string what;
        switch (n.action) {
        case 1:
        case 2:
            // The transfer was announced by an earlier step. Its log line, counters and result are
            // produced now.
            what = finishTransfer(r);
            break;
        case 9:
            what = n.newUser ? registerUser(r) : nextAction(r);
            break;
        case 16:
            what = logOff(r);
            break;
        default:
            what = nextAction(r);
            break;
        }
        return shown.empty() ? what : shown + "; " + what;
    } catch (const IoError &e) {
        // A read or write that fails midway costs this one event and not the run. Changes already
        // made to the node in memory are checked against NODE.CFG the next time it is picked.
        ++m_stats.skippedWrites;
        return say(
            r, "could not finish with " + e.fileName() + " (DOS error " + std::to_string(e.code()) + ")");
    }
}

std::string NodeSimulator::logOn(int r)
{
    Node n;
    // Node 0 is the local one: its speed of 0 is shown as "locally" here and written as "LOCAL" to
    // the call list.
    n.bps = static_cast<std::uint16_t>(r == 0 ? 0 : m_rng.pick(BpsRates));
    n.timeOn = clockText();
    n.action = 0;
    n.conference = 1;
    // CountUsers and ReadUserRecord are given the board and not an open file, so a hold on the
    // user base has to be gone before they run.
    letGo(m_board.userBase());
    const std::int32_t count = CountUsers(m_board);
    bool found = false;
    // About 8 in 100 calls come from somebody new, and all of them do when there are no users.
    // Testing count first also keeps the range below from running from 0 to -1.
    if (count > 0 && !m_rng.chance(8)) {
        // Six draws at most. Deleted records and callers already online use up a draw, so a small
        // or busy board ends up with a new caller instead of looping without end.
        for (int attempt = 0; attempt < 6 && !found; ++attempt) {
            const auto number = static_cast<std::int32_t>(m_rng.range(0, count - 1));
            UserRecord rec;
            if (!ReadUserRecord(m_board, number, rec) || rec.get(UserRecord::Deleted)) {
                continue;
            }
            const std::string name = rec.get(UserRecord::UserName);
            // logOff writes "-" as the name of a resetting node, so a user record with that name,
            // or with none, cannot serve as a caller.
            bool online = name.empty() || name == "-";
            for (const Node &other : m_nodes) {
                online = online || other.name == name;
            }
            if (online) {
                continue;
            }
            n.name = name;
            n.location = rec.get(UserRecord::Location);
            n.record = number;
            const std::int16_t last = rec.get(UserRecord::LastConference);
            // A last conference outside 1 to 200 is replaced by 1.
            n.conference = last >= 1 && last <= 200 ? last : 1;
            found = true;
        }
    }
    if (!found) {
        // Somebody new: the questionnaire first.
        n.name = demo::MakeUserName(m_rng);
        n.location = demo::MakeLocation(m_rng);
        n.newUser = true;
        n.action = 9;
        n.detail = "Questionnaire";
    }
    // The node is built apart and stored only when complete, so the online check above still saw
    // the earlier state of this node.
    m_nodes[r] = n;
    writeNode(r);
    ++m_stats.logons;
    const std::string speed = n.bps == 0 ? std::string("locally") : "at " + std::to_string(n.bps) + " bps";
    return say(r, n.name + (n.newUser ? " calls for the first time " : " logs on ") + speed);
}

// Draws the caller's next activity by weight, fills in the detail that belongs to it, and writes
// the node. Codes 1, 2 and 16 are only announced here; step completes the transfer or the logoff
// when it picks this node again.
std::string NodeSimulator::nextAction(int r)
{
    Node &n = m_nodes[r];
    int total = 0;
    for (const ActionWeight &a : Actions) {
        total += a.weight;
    }
    // The roll walks down the table, less each weight it passes. A roll of 25 leaves 15 after code
    // 0 and 1 after code 2, and that is below the 5 of code 1, so the caller uploads.
    int roll = m_rng.between(0, total - 1);
    int code = 0;
    for (const ActionWeight &a : Actions) {
        if (roll < a.weight) {
            code = a.code;
            break;
        }
        roll -= a.weight;
    }
    n.action = code;
    // The detail of the previous activity must not show beside the new one, since several codes
    // set none.
    n.detail.clear();
    switch (code) {
    case 1:
        n.detail = std::string(m_rng.pick(UploadNames));
        break;
    case 2:
    case 10:
    case 11:
    case 12:
        // The chosen name goes into NODE.CFG, and finishTransfer looks the file up by it again.
        n.detail = m_files[static_cast<std::size_t>(m_rng.next() % m_files.size())].name;
        break;
    case 3:
        // Kept until logoff, like readMail and paged, and then stored as a flag in the last-call
        // record.
        n.chatted = true;
        break;
    case 4:
        n.detail = std::string(m_rng.pick(Doors));
        break;
    case 5:
        n.readMail = true;
        break;
    case 7:
        n.detail = m_rng.chance(50) ? "Voting Booth" : "Reading Bulletin #3";
        break;
    case 19:
        n.paged = true;
        updateStats([](BbsStatsRecord &s) {
            s.set(BbsStatsRecord::TodaySysopPagings, add16(s.get(BbsStatsRecord::TodaySysopPagings), 1));
            s.set(BbsStatsRecord::SecondSysopPagings, add16(s.get(BbsStatsRecord::SecondSysopPagings), 1));
        });
        break;
    case 21: {
        // Counts for the caller's record and for the flag in the call list. The board's own
        // counters are updated separately below, under mail to the sysop or under other messages.
        ++n.posted;
        const bool toSysop = m_rng.chance(15);
        updateStats([toSysop](BbsStatsRecord &s) {
            if (toSysop) {
                s.set(
                    BbsStatsRecord::TodaySysopMessages, add16(s.get(BbsStatsRecord::TodaySysopMessages), 1));
                s.set(BbsStatsRecord::SecondSysopMessages,
                    add16(s.get(BbsStatsRecord::SecondSysopMessages), 1));
            } else {
                s.set(BbsStatsRecord::TodayMessages, add16(s.get(BbsStatsRecord::TodayMessages), 1));
                s.set(BbsStatsRecord::SecondMessages, add16(s.get(BbsStatsRecord::SecondMessages), 1));
            }
        });
        break;
    }
    default:
        break;
    }
    // One activity in ten also moves the caller to another conference, from 1 to 18.
    if (m_rng.chance(10)) {
        n.conference = static_cast<std::int16_t>(m_rng.between(1, 18));
    }
    writeNode(r);
    ++m_stats.actionChanges;
    return say(r, n.name + " " + activityWords(code) + (n.detail.empty() ? "" : " " + n.detail));
}

std::string NodeSimulator::finishTransfer(int r)
{
    Node &n = m_nodes[r];
    const bool upload = n.action == 1;
    using demo::DszKind;
    // Repeated entries make a kind likelier. Eight of the ten are successful transfers, one is an
    // error and one is aborted; the upload table has the same shares.
    static constexpr DszKind Downloads[] = { DszKind::ZmodemDown, DszKind::ZmodemDown, DszKind::ZmodemDown,
        DszKind::ZmodemDown, DszKind::HsLinkDown, DszKind::HsLinkDown, DszKind::HydraDown,
        DszKind::HydraDownAlt, DszKind::ErrorDown, DszKind::Aborted };
    static constexpr DszKind Uploads[]
        = { DszKind::ZmodemUp, DszKind::ZmodemUp, DszKind::ZmodemUp, DszKind::ZmodemUp, DszKind::HsLinkUp,
              DszKind::HsLinkUp, DszKind::HydraUp, DszKind::HydraUpR, DszKind::ErrorUp, DszKind::Aborted };
    demo::DszTransfer t;
    t.kind = upload ? m_rng.pick(Uploads) : m_rng.pick(Downloads);
    // A local caller has no line speed, so 57600 serves for the log line and for working out the
    // transfer rate.
    t.bps = n.bps == 0 ? 57600 : n.bps;
    t.cps = demo::DszCps(m_rng, t.bps, t.kind);
    t.errors = m_rng.chance(80) ? 0 : m_rng.between(1, 9);
    t.serial = m_rng.between(1000, 9999);
    t.paddedSpeed = m_rng.chance(5);
    std::string name = n.detail;
    // A detail taken over from NODE.CFG may be empty or contain blanks, which does not fit a file
    // name, so another name is drawn.
    if (upload && (name.empty() || name.find(' ') != std::string::npos)) {
        name = std::string(m_rng.pick(UploadNames));
    }
    if (upload) {
        t.path = m_dosBoard + (demo::DszIsHydra(t.kind) ? "PLAYPEN\\" : "UPLOAD\\") + name;
        t.size = static_cast<std::int32_t>(m_rng.range(3000, 1500000));
    } else {
        // If the name is not in the list, as can happen with a transfer found in NODE.CFG, the
        // first file is used. Taking name from the entry afterwards makes the log and the event
        // line agree.
        const AreaFile *file = &m_files[0];
        for (const AreaFile &f : m_files) {
            if (f.name == name) {
                file = &f;
                break;
            }
        }
        name = file->name;
        t.path = file->dosPath;
        t.size = file->size;
    }
    const bool ok = t.kind != DszKind::Aborted && t.kind != DszKind::ErrorDown && t.kind != DszKind::ErrorUp;
    // Failed and aborted transfers are logged too. Only the counters below depend on success.
    appendText(m_board.transferLog(r), demo::DszLogLine(t) + "\r\n");
    if (ok) {
        const std::int32_t size = t.size;
        // Only an upload can be private, and only an upload draws a number for it.
        const bool priv = upload && m_rng.chance(5);
        if (upload) {
            n.bytesUp = add32(n.bytesUp, size);
            ++n.filesUp;
        } else {
            n.bytesDown = add32(n.bytesDown, size);
            ++n.filesDown;
        }
        updateStats([upload, size, priv](BbsStatsRecord &s) {
            if (upload) {
                s.set(BbsStatsRecord::TodayFilesUp, add16(s.get(BbsStatsRecord::TodayFilesUp), 1));
                s.set(BbsStatsRecord::TodayBytesUp, add32(s.get(BbsStatsRecord::TodayBytesUp), size));
            } else {
                s.set(BbsStatsRecord::TodayFilesDown, add16(s.get(BbsStatsRecord::TodayFilesDown), 1));
                s.set(BbsStatsRecord::TodayBytesDown, add32(s.get(BbsStatsRecord::TodayBytesDown), size));
            }
            // A private upload is counted here in addition to the ordinary upload above, not
            // instead of it.
            if (priv) {
                s.set(BbsStatsRecord::TodayPrivateUploads,
                    add16(s.get(BbsStatsRecord::TodayPrivateUploads), 1));
                s.set(BbsStatsRecord::SecondPrivateUploads,
                    add16(s.get(BbsStatsRecord::SecondPrivateUploads), 1));
            }
        });
    }
    ++m_stats.transfers;
    // The caller goes back to browsing, so the next step on this node picks a new activity.
    n.action = 0;
    n.detail.clear();
    writeNode(r);
    return say(r, n.name + (upload ? " uploaded " : " downloaded ") + name + (ok ? "" : " (failed)"));
}

// Turns the questionnaire into a user record and an answers block, then lets the caller go on as
// an ordinary one. The two files are handled independently: a failure to open one does not stop
// the other.
std::string NodeSimulator::registerUser(int r)
{
    Node &n = m_nodes[r];
    const std::string today = TodayText();
    UserRecord rec;
    rec.set(UserRecord::UserName, n.name);
    rec.set(UserRecord::Location, n.location);
    rec.set(UserRecord::Password, demo::MakePassword(m_rng));
    rec.set(UserRecord::Phone,
        "0" + std::to_string(m_rng.between(30, 999)) + "-" + std::to_string(m_rng.between(100000, 9999999)));
    rec.set(UserRecord::FirstDate, today);
    rec.set(UserRecord::LastDate, today);
    rec.set(UserRecord::LastPasswordChange, today);
    rec.set(UserRecord::SecurityLevel, m_newUserLevel);
    rec.set(UserRecord::ScreenLength, 24);
    rec.set(UserRecord::TimeLimit, m_newUserTime);
    rec.set(UserRecord::TimeLeft, m_newUserTime);
    rec.set(UserRecord::DayLimit, m_newUserDayLimit);
    rec.set(UserRecord::LastConference, 1);
    // ConferenceCount must stay within the 200 conferences that m_newUserAccess holds.
    for (int c = 1; c <= UserRecord::ConferenceCount; ++c) {
        rec.setConferenceAccess(c, m_newUserAccess[static_cast<std::size_t>(c)] != 0);
    }
    rec.set(UserRecord::ComputerType,
        static_cast<std::uint16_t>(m_rng.between(0, demo::names::RealComputerTypes - 1)));
    rec.set(UserRecord::Protocol, 1);
    rec.set(UserRecord::Language, static_cast<std::uint8_t>(m_rng.between(1, 5)));
    rec.set(UserRecord::SendClearScreen, true);
    rec.set(UserRecord::FileListColors, true);
    rec.set(UserRecord::Cleared, false);

    // Stays -1 when the user base cannot be opened. updateCaller then skips the direct read and
    // searches by name.
    std::int32_t number = -1;
    DosFile users;
    if (openLocked(users, m_board.userBase(), true)) {
        // The count of whole records is also the zero-based number of the new one, so an
        // incomplete tail is overwritten. The event line adds 1 for people to read.
        number = static_cast<std::int32_t>(users.size() / UserRecord::Size);
        users.writeAt(static_cast<std::int64_t>(number) * UserRecord::Size, rec.data(), UserRecord::Size);
        release(users);
    }
    n.record = number;

    // The answers: the BBS closes the previous block when the next one begins.
    std::string block;
    DosFile answers;
    if (openLocked(answers, m_answers, true)) {
        const std::int64_t size = answers.size();
        char tail[5] = {};
        if (size >= 5) {
            answers.readAt(size - 5, tail, 5);
        }
        // The separator is five bytes long, line end included. A file that already ends with it
        // gets no second one, and an empty file gets none. With 1 to 4 bytes the tail stays
        // zeroed, does not match, and the separator is added.
        if (size > 0 && std::string_view(tail, 5) != "---\r\n") {
            block += "---\r\n";
        }
        // The first five characters of the clock keep hours and minutes: "14:05:09" becomes
        // "14:05".
        block += demo::AnswerHeading(' ', n.name, today, clockText().substr(0, 5), r);
        block += "========================================\r\n";
        block += demo::AnswerQuestions(m_rng, n.name, n.location);
        answers.writeAt(size, block.data(), block.size());
        release(answers);
    }
    n.newUser = false;
    n.action = 0;
    n.detail.clear();
    writeNode(r);
    ++m_stats.newUsers;
    return say(r, n.name + " registered as user " + std::to_string(number + 1));
}

std::string NodeSimulator::logOff(int r)
{
    // A copy, because the node is emptied further down while its name is still needed for the
    // event line.
    const Node n = m_nodes[r];
    // The result is not used: a caller whose record is gone still appears in the call list and the
    // statistics.
    updateCaller(n);
    LastCallRecord call;
    call.set(LastCallRecord::CallerNode, static_cast<std::uint8_t>(r));
    call.set(LastCallRecord::CallerName, n.name);
    call.setStringAt(32, 30, n.location);
    call.set(LastCallRecord::CallDate, TodayText());
    call.set(LastCallRecord::CallTimeOn, n.timeOn);
    call.set(LastCallRecord::CallTimeOff, clockText());
    call.set(LastCallRecord::CallBps, n.bps == 0 ? std::string("LOCAL") : std::to_string(n.bps));
    // Six single-byte flags follow, one per thing done during the call: downloaded, uploaded,
    // paged the sysop, read mail, posted, chatted.
    call.setByteAt(99, n.filesDown > 0 ? 1 : 0);
    call.setByteAt(100, n.filesUp > 0 ? 1 : 0);
    call.setByteAt(101, n.paged ? 1 : 0);
    call.setByteAt(102, n.readMail ? 1 : 0);
    call.setByteAt(103, n.posted > 0 ? 1 : 0);
    call.setByteAt(104, n.chatted ? 1 : 0);
    call.set(LastCallRecord::CallDownBytes, n.bytesDown);
    call.set(LastCallRecord::CallUpBytes, n.bytesUp);
    appendRecord(m_board.lastCalls(), call.data(), LastCallRecord::Size);
    updateStats([](BbsStatsRecord &s) {
        s.set(BbsStatsRecord::TotalCalls, add32(s.get(BbsStatsRecord::TotalCalls), 1));
        s.set(BbsStatsRecord::TodayCalls, add16(s.get(BbsStatsRecord::TodayCalls), 1));
        s.set(BbsStatsRecord::SecondCalls, add16(s.get(BbsStatsRecord::SecondCalls), 1));
    });
    // Now and then the node resets itself after a call.
    Node &node = m_nodes[r];
    node = Node();
    // In 15 of 100 cases the node is left resetting, and step frees it when it next picks the
    // node.
    if (m_rng.chance(15)) {
        node.name = "-";
        node.location = "-";
        node.action = NodeRecord::ActionResetting;
    }
    writeNode(r);
    ++m_stats.logoffs;
    return say(r, n.name + " logged off");
}

std::string NodeSimulator::pickUpMessage(int r)
{
    const std::string path = m_board.onlineMessage(r);
    // Checked first because most steps find no message, and a failed open would be retried and
    // counted as a skipped write.
    if (!FileExists(path)) {
        return {};
    }
    DosFile file;
    // If the sysop's program still has the file open, the message stays where it is and is tried
    // again at a later step on this node.
    if (!openLocked(file, path, false)) {
        return {};
    }
    // Reads at most 1 MiB, then shortens the text to the bytes actually received.
    std::string text(static_cast<std::size_t>(std::min<std::int64_t>(file.size(), 1 << 20)), '\0');
    text.resize(file.readAt(0, text.data(), text.size()));
    // The message is gone once shown: removed while the node still holds it, so
    // that a message written right now goes into a new file and is not lost.
    // The node lets go at once: the sysop may be writing the next one.
    DosErase(path);
    file.close();
    ++m_stats.messagesPickedUp;
    m_stats.lastMessage = text;
    return say(r, m_nodes[r].name + " is shown the sysop's message");
}

void NodeSimulator::run(double seconds, const std::function<bool()> &shouldStop,
    const std::function<void(const std::string &)> &onEvent)
{
    using Clock = std::chrono::steady_clock;
    // A rate of zero or below becomes one event per second, which also avoids dividing by zero. A
    // rate of 4 gives an interval of 250 ms.
    const double rate = m_options.rate > 0 ? m_options.rate : 1.0;
    const auto interval
        = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
    const auto start = Clock::now();
    const auto end
        = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    auto next = start;
    while (!(shouldStop && shouldStop())) {
        const auto now = Clock::now();
        // With seconds at 0 or below there is no time limit, and only shouldStop ends the loop.
        if (seconds > 0 && now >= end) {
            break;
        }
        releaseExpired(false);
        if (now < next) {
            // Sleeps no longer than 50 ms at a time so that shouldStop is asked often, and less
            // when a held lock runs out sooner, so that locks end close to their time.
            auto wait = std::min<Clock::duration>(next - now, std::chrono::milliseconds(50));
            for (const HeldLock &held : m_held) {
                wait = std::min<Clock::duration>(
                    wait, held.until > now ? held.until - now : Clock::duration::zero());
            }
            std::this_thread::sleep_for(wait);
            // Goes back to the top to check the stop, the end time and the locks again before an
            // event is due.
            continue;
        }
        const std::string line = step();
        if (onEvent) {
            onEvent(line);
        }
        // Counted from the planned time and not from now, so a small delay is made up and the
        // average rate holds.
        next += interval;
        if (next < Clock::now() - std::chrono::seconds(1)) {
            next = Clock::now(); // fell behind (long locks): go on at the rate, no burst
        }
    }
    // Locks whose time is not yet over are dropped as well, so none outlasts the run.
    releaseExpired(true);
}

} // namespace korvale::nodesim
