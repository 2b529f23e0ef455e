// SPDX-License-Identifier: GPL-3.0-or-later
#include "bbsfiles/ChangeHistory.h"

#include "bbsfiles/HistoryJson.h"
#include "dos/CodePage437.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/FileOwner.h"
#include "dos/TextHelpers.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/time.h>

namespace korvale {

namespace {

// Writes and reads the change history of a board's users: one JSON line per save, undo, add, copy
// or renumbering, in a file beside the board. RecordChanges or MovesOf turns an edit into data,
// AppendHistory formats it and appends it through a file kept open between saves, and ReadHistory
// parses the lines back, oldest first. UserHistory and LastUndoableSave then work backwards over
// those entries, following a user through renumberings. The open file, the clock override and the
// last failure text are function-local statics shared by the calls. Users are 0-based in memory
// and 1-based in the file and in shown texts, and passwords are noted as changed without their
// values.
constexpr const char *HistoryName = "history.jsonl";
constexpr const char *RotatedName = "history.1.jsonl";
constexpr const char *SettingsName = "korvale.conf";
// RecordChanges finds the conference row by this offset rather than by its name, because that row
// is compared conference by conference and not as one value.
constexpr std::size_t ConferenceOffset = UserRecord::ConferenceAccess.offset;
// Must equal the row's name in UserRecord::Layout. RecordChanges and parseChange know the password
// by this text alone, so a mismatch would let its old and new values into the history file.
constexpr const char *PasswordField = "Password";
// Also compared with names taken from the layout. If the two differed, formatChange would leave
// out the conference number and write the flags as plain numbers.
constexpr const char *ConferenceField = "ConferenceAccess";

// Returns null for a name the layout does not have; parseChange relies on that to accept fields it
// does not know.
const FieldLayoutRow *layoutRow(std::string_view name)
{
    for (const FieldLayoutRow &row : UserRecord::Layout) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

// Widens any numeric field to 64 bits so that old and new values compare and print alike. A flag
// is reduced to 0 or 1, so a byte going from 1 to 255 is no change. Text and opaque kinds give 0,
// and RecordChanges handles or skips those before it calls this.
std::int64_t numberAt(const UserRecord &user, const FieldLayoutRow &row)
{
    switch (row.kind) {
    case FieldKind::U16:
        return user.u16At(row.offset);
    case FieldKind::I16:
        return user.i16At(row.offset);
    case FieldKind::I32:
        return user.i32At(row.offset);
    case FieldKind::Flag:
        return user.byteAt(row.offset) != 0 ? 1 : 0;
    case FieldKind::Byte:
        return user.byteAt(row.offset);
    case FieldKind::String:
    case FieldKind::Reserved:
    case FieldKind::Block:
        break;
    }
    return 0;
}

// The text of code page 437 from a JSON text: a character the code page
// cannot hold (a line edited by hand) becomes '?'.
std::string cp437FromUtf8(const std::string &utf8)
{
    std::string cp437;
    if (Utf8ToCp437(utf8, cp437)) {
        return cp437;
    }
    // The conversion of the whole text failed, so whatever it left is dropped and the text is
    // converted again one character at a time.
    cp437.clear();
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length of the UTF-8 sequence: 0x41 is 1 byte, 0xC3 begins 2,
        // 0xE2 begins 3 and 0xF0 begins 4. A sequence cut off at the end of the text is shortened
        // by substr, and i then passes the end and stops the loop.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::string one;
        // A piece is taken only if it converts to exactly one byte, so each unconvertible piece
        // costs one '?' and the rest of the text survives.
        cp437 += Utf8ToCp437(utf8.substr(i, length), one) && one.size() == 1 ? one : std::string("?");
        i += length;
    }
    return cp437;
}

// Text in memory is code page 437 while JSON needs UTF-8; cp437FromUtf8 is the way back when the
// line is parsed.
void appendText(std::string &out, const std::string &cp437)
{
    // Plain ASCII, most names and texts, is the same in UTF-8.
    if (std::all_of(
            cp437.begin(), cp437.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        AppendJsonString(out, cp437);
        return;
    }
    AppendJsonString(out, Cp437ToUtf8(cp437));
}

// Puts the comma before a member rather than after it, so optional members can be left out freely.
// It looks at the last character written: straight after '{' no comma is due. The text must
// therefore already hold the opening brace.
void appendMember(std::string &out, const char *name)
{
    if (out.back() != '{') {
        out += ',';
    }
    AppendJsonString(out, name);
    out += ':';
}

// The JSON type chosen here must match what readValue accepts for the same kind: strings for text,
// true or false for flags and conferences, numbers for the rest. Otherwise a line written here
// would be rejected when read.
void appendValue(std::string &out, const FieldChange &change, bool old)
{
    if (change.kind == FieldKind::String) {
        appendText(out, old ? change.oldText : change.newText);
    } else if (change.kind == FieldKind::Flag || change.field == ConferenceField) {
        out += (old ? change.oldNumber : change.newNumber) != 0 ? "true" : "false";
    } else {
        out += std::to_string(old ? change.oldNumber : change.newNumber);
    }
}

std::string formatChange(const FieldChange &change)
{
    std::string out = "{";
    appendMember(out, "field");
    AppendJsonString(out, change.field);
    if (change.field == ConferenceField) {
        appendMember(out, "conference");
        out += std::to_string(change.conference);
    }
    // A secret change carries only the fact that it happened. parseChange recognises this form by
    // "changed" standing without an "old".
    if (change.secret) {
        appendMember(out, "changed");
        out += "true";
    } else {
        appendMember(out, "old");
        appendValue(out, change, true);
        appendMember(out, "new");
        appendValue(out, change, false);
    }
    out += '}';
    return out;
}

// Fills the old or the new side of a change. The change's kind must be set first, since a value
// whose JSON type does not fit that kind is refused, as is a missing one; the caller then rejects
// the whole line.
bool readValue(const JsonValue *value, FieldChange &change, bool old)
{
    if (!value) {
        return false;
    }
    std::string &text = old ? change.oldText : change.newText;
    std::int64_t &number = old ? change.oldNumber : change.newNumber;
    switch (value->type) {
    case JsonValue::Type::String:
        if (change.kind != FieldKind::String) {
            return false;
        }
        text = cp437FromUtf8(value->text);
        return true;
    case JsonValue::Type::Bool:
        if (change.kind != FieldKind::Flag) {
            return false;
        }
        number = value->boolean ? 1 : 0;
        return true;
    case JsonValue::Type::Number:
        if (change.kind == FieldKind::String || change.kind == FieldKind::Flag) {
            return false;
        }
        number = value->number;
        return true;
    default:
        return false;
    }
}

// Works in a fixed order: the name, then the kind (from the conference rule, the layout or the
// value itself), and the values last, because readValue checks them against the kind. False means
// the change is malformed, and ParseHistoryLine then drops the entire line rather than keep part
// of a save.
bool parseChange(const JsonValue &value, FieldChange &change)
{
    const JsonValue *field = value.member("field");
    if (!field || !field->isString() || field->text.empty()) {
        return false;
    }
    change.field = field->text;
    if (change.field == ConferenceField) {
        const JsonValue *conference = value.member("conference");
        if (!conference || !conference->isNumber() || conference->number < 1
            || conference->number > UserRecord::ConferenceCount) {
            return false;
        }
        change.conference = static_cast<int>(conference->number);
        change.kind = FieldKind::Flag;
    } else if (const FieldLayoutRow *row = layoutRow(change.field)) {
        change.kind = row->kind;
    } else {
        // A field this program does not know: kept by the kind of its value.
        const JsonValue *old = value.member("old");
        // With no "old" there is nothing to judge the kind by. Such a change passes only in the
        // "changed" form below; otherwise readValue fails on the missing value.
        change.kind = !old                       ? FieldKind::Reserved
            : old->isString()                    ? FieldKind::String
            : old->type == JsonValue::Type::Bool ? FieldKind::Flag
                                                 : FieldKind::I32;
    }
    if (const JsonValue *changed = value.member("changed"); changed && !value.member("old")) {
        change.secret = changed->type == JsonValue::Type::Bool && changed->boolean;
        // A "changed" that is not literally true makes the change invalid, since it would then say
        // nothing.
        return change.secret;
    }
    // The password's values are never read, not even from a line that has them.
    if (change.field == PasswordField) {
        change.secret = true;
        return true;
    }
    return readValue(value.member("old"), change, true) && readValue(value.member("new"), change, false);
}

// Both bounds are inclusive. The range is checked on the 64-bit number before it is narrowed, so
// the cast cannot cut a value as long as the callers' bounds lie within 32 bits, as they do here.
// On failure out is left untouched.
bool readInt32(const JsonValue *value, std::int32_t &out, std::int64_t low, std::int64_t high)
{
    if (!value || !value->isNumber() || value->number < low || value->number > high) {
        return false;
    }
    out = static_cast<std::int32_t>(value->number);
    return true;
}

// A record number as a line names it (the user number, from 1) back to 0-based.
bool readRecordNumber(const JsonValue *value, std::int32_t &record)
{
    std::int32_t number = 0;
    if (!readInt32(value, number, 1, INT32_MAX)) {
        return false;
    }
    // User 1 in the file is record 0. The lower bound of 1 above keeps the result from going
    // negative, which would mean "no user" or "removed" elsewhere.
    record = number - 1;
    return true;
}

// Gives local time as ISO 8601 with milliseconds and the zone offset. ShownHistoryTime depends on
// this layout, with the 'T' at index 10 and the seconds ending at index 19.
std::string nowText()
{
    timeval now {};
    ::gettimeofday(&now, nullptr);
    // The date, the time to the second and the zone change once a second:
    // made once for that second, not at every save.
    static std::time_t cachedSecond = -1;
    static std::string cachedStamp;
    static std::string cachedZone;
    if (now.tv_sec != cachedSecond) {
        std::tm local {};
        const std::time_t seconds = now.tv_sec;
        ::localtime_r(&seconds, &local);
        char stamp[40];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
        char zone[16];
        std::strftime(zone, sizeof zone, "%z", &local);
        const std::string z = zone;
        cachedStamp = stamp;
        // +0100 as +01:00
        cachedZone = z.size() == 5 ? z.substr(0, 3) + ":" + z.substr(3) : z;
        cachedSecond = now.tv_sec;
    }
    // Made anew at each call, because the milliseconds are not part of the cached second: 7042
    // microseconds become ".007".
    char millis[8];
    std::snprintf(millis, sizeof millis, ".%03d", static_cast<int>(now.tv_usec / 1000));
    return cachedStamp + millis + cachedZone;
}

// Empty means the real clock is used; SetHistoryClockForTests sets it and AppendHistory asks it.
std::string &fixedClock()
{
    static std::string fixed;
    return fixed;
}

// Kept apart from the return code because a failed note does not undo the save. It stays until
// TakeHistoryFailure fetches it, and a later failure replaces an earlier one.
std::string &pendingFailure()
{
    static std::string failure;
    return failure;
}

// The history file the appends keep open, so that an append costs one write
// rather than an open, a lock and a close on every save.
struct OpenHistory
{
    DosFile file;
    std::string path;
    // Device and inode as they were when the file was opened. AppendHistory compares them with the
    // file now at the name to notice a move or a replacement.
    DosFileIdentity identity;
    // Its length: only this Korvale writes the board's history (the board is
    // its own while it runs), so the length is known between two looks.
    std::int64_t size = 0;
    std::chrono::steady_clock::time_point lookedAt;
    std::int64_t rotateBytes = HistorySettings::DefaultRotateBytes;
    // False after opening a file whose last line was cut short; the next append then begins with a
    // line end of its own.
    bool endsInLineEnd = true;
};

// How often the file kept open is compared with the one at its name (the
// sysop may have moved or deleted it): not at every save of a quick run.
constexpr std::chrono::milliseconds LookEvery { 1000 };

OpenHistory &openHistory()
{
    static OpenHistory history;
    return history;
}

// The common end of every failed append. The cause is fetched before CloseHistory, whose own file
// call comes after the one that failed. Closing forces the next append to open the file afresh and
// learn its real length instead of trusting a size that a failed write may have made wrong.
int noteFailure(const std::string &path, int code)
{
    std::string cause = DescribeDosFailure(LastDosFailure());
    if (cause.empty()) {
        cause = "error " + std::to_string(code);
    }
    pendingFailure() = "The change was written, but the history could not note it (" + path + "): " + cause;
    CloseHistory();
    return code;
}

// Opens the history file (made when missing, never through a link) and learns
// whether its last line is whole.
int openFile(OpenHistory &history, const std::string &path, const std::string &programDir)
{
    history.file.close();
    // The path is set again only at the very end, so a failure anywhere below leaves no path that
    // AppendHistory could take for a usable open file.
    history.path.clear();
    int code = history.file.open(path, ShareMode::ReadWrite, CreateMode::OpenOrCreate, LinkPolicy::Refuse);
    if (code != DosOk) {
        return code;
    }
    try {
        const std::int64_t size = history.file.size();
        // The starting value makes an empty file count as ending in a whole line, so its first
        // entry gets no blank line before it.
        char last = '\n';
        if (size > 0 && history.file.readAt(size - 1, &last, 1) != 1) {
            last = '\n';
        }
        history.endsInLineEnd = last == '\n';
    } catch (const IoError &error) {
        history.file.close();
        return error.code();
    }
    // Taken from the open file and not from its name, so it describes the file that will really be
    // written. Without an identity the later checks could not work, so the open counts as failed.
    if (!DosIdentityOf(history.file, history.identity)) {
        history.file.close();
        return DosAccessDenied;
    }
    history.size = history.identity.size;
    history.lookedAt = std::chrono::steady_clock::now();
    // The limit is read at each opening, so an edited setting takes effect at the next reopening
    // or rotation and not at the next save.
    history.rotateBytes = ReadHistorySettings(programDir).rotateBytes;
    history.path = path;
    return DosOk;
}

// The full file goes to the rotated name (an older one there goes), and a new
// one takes over its owner and mode.
int rotate(
    OpenHistory &history, const std::string &path, const std::string &rotated, const std::string &programDir)
{
    // Must come before the rename, after which nothing stands at this name to take the owner from.
    const FileOwner owner = DosOwnerOf(path);
    history.file.close();
    history.path.clear();
    if (int code = DosRemoveLeftover(rotated)) {
        return code;
    }
    if (int code = DosRename(path, rotated)) {
        return code;
    }
    // Opening creates the new file, since the old one has just left the name, and it also resets
    // the size, the identity and the line-end flag for it.
    if (int code = openFile(history, path, programDir)) {
        return code;
    }
    if (owner.known) {
        ApplyOwner(history.file.descriptor(), owner, path);
    }
    return DosOk;
}

std::string programDirOf(const Board &board)
{
    return board.programDir();
}

} // namespace

// Compares two copies of a record field by field in the order of the layout. Identical records
// give an empty list. Reserved and block fields are passed over, so a difference found only there
// is not recorded.
std::vector<FieldChange> RecordChanges(const UserRecord &before, const UserRecord &after)
{
    std::vector<FieldChange> changes;
    for (const FieldLayoutRow &row : UserRecord::Layout) {
        if (row.offset == ConferenceOffset) {
            // Most saves leave the conferences alone: one comparison tells.
            if (std::memcmp(before.data() + row.offset, after.data() + row.offset, row.size) == 0) {
                continue;
            }
            // Each conference that differs becomes a change of its own: switching conferences 3
            // and 7 on gives two entries, with numbers 3 and 7 and values 0 to 1.
            for (int c = 1; c <= UserRecord::ConferenceCount; ++c) {
                if (before.conferenceAccess(c) != after.conferenceAccess(c)) {
                    FieldChange change;
                    change.field = row.name;
                    change.kind = FieldKind::Flag;
                    change.conference = c;
                    change.oldNumber = before.conferenceAccess(c) ? 1 : 0;
                    change.newNumber = after.conferenceAccess(c) ? 1 : 0;
                    changes.push_back(std::move(change));
                }
            }
            continue;
        }
        if (row.kind == FieldKind::Reserved || row.kind == FieldKind::Block) {
            continue;
        }
        FieldChange change;
        change.field = row.name;
        change.kind = row.kind;
        if (row.kind == FieldKind::String) {
            change.oldText = before.stringAt(row.offset, row.size - 1);
            change.newText = after.stringAt(row.offset, row.size - 1);
            if (change.oldText == change.newText) {
                continue;
            }
        } else {
            change.oldNumber = numberAt(before, row);
            change.newNumber = numberAt(after, row);
            if (change.oldNumber == change.newNumber) {
                continue;
            }
        }
        // Only after the comparison above: the texts are needed to see that the password changed,
        // and are cleared before the change leaves this function.
        if (change.field == PasswordField) {
            change.secret = true;
            change.oldText.clear();
            change.newText.clear();
        }
        changes.push_back(std::move(change));
    }
    return changes;
}

// Index i holds the new number of record i, negative if it was removed. Neighbouring records that
// shift by the same distance, or are removed together, join into one run, and unmoved ones are
// left out. For { 0, -1, 1, 2 } the result is { 1, -1, 1 } and { 2, 1, 2 }: record 1 removed, and
// two records from 2 on moved to 1 on.
std::vector<RecordMove> MovesOf(const std::vector<std::int32_t> &newNumberOf)
{
    std::vector<RecordMove> moves;
    for (std::size_t i = 0; i < newNumberOf.size(); ++i) {
        const auto from = static_cast<std::int32_t>(i);
        const std::int32_t to = newNumberOf[i] < 0 ? -1 : newNumberOf[i];
        if (to == from) {
            continue;
        }
        if (!moves.empty()) {
            RecordMove &last = moves.back();
            // A run goes on only if the old numbers are adjacent and the new ones are too, or both
            // are removals. A move cannot join a removal, because its target would not follow from
            // the run's start.
            const bool follows = last.from + last.count == from
                && (to < 0 ? last.to < 0 : last.to >= 0 && last.to + last.count == to);
            if (follows) {
                ++last.count;
                continue;
            }
        }
        moves.push_back({ from, to, 1 });
    }
    return moves;
}

std::string HistoryFile(const Board &board)
{
    if (!board.hasFolder()) {
        return {};
    }
    // A read-only Korvale works in viewer-<pid>/ inside the board's folder.
    std::string folder = board.folder();
    // The search begins before the folder's closing slash, so it finds the one in front of the
    // last name: "/bbs/viewer-12/" is cut back to "/bbs/". A read-only instance thus shows the
    // history of the board itself.
    const std::size_t slash = folder.find_last_of('/', folder.size() - 2);
    if (slash != std::string::npos && folder.compare(slash + 1, 7, "viewer-") == 0) {
        folder.erase(slash + 1);
    }
    return folder + HistoryName;
}

// Derived from HistoryFile so that both files always lie in the same folder, which lets rotate
// move one to the other by a plain rename. Empty when the board has no folder.
std::string RotatedHistoryFile(const Board &board)
{
    std::string path = HistoryFile(board);
    if (!path.empty()) {
        path.replace(path.size() - std::strlen(HistoryName), std::string::npos, RotatedName);
    }
    return path;
}

std::string HistorySettingsFile(const std::string &programDir)
{
    return programDir.empty() ? std::string() : programDir + SettingsName;
}

// Does not fail: a missing file silently gives the defaults, and an unreadable file or a bad value
// gives a usable limit with the reason in problem. Only the first 4096 bytes are looked at. If
// history-size appears more than once, the last one decides.
HistorySettings ReadHistorySettings(const std::string &programDir)
{
    HistorySettings settings;
    const std::string path = HistorySettingsFile(programDir);
    DosFile file;
    if (path.empty() || file.open(path, ShareMode::ReadShared) != DosOk) {
        return settings;
    }
    std::string text(4096, '\0');
    try {
        text.resize(file.readAt(0, text.data(), text.size()));
    } catch (const IoError &) {
        settings.problem = path + " could not be read: the history is rotated at 10M.";
        return settings;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (const std::size_t hash = line.find('#'); hash != std::string::npos) {
            line.erase(hash);
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        const auto trim = [](std::string s) {
            // The carriage return is trimmed as well, so a file with DOS line ends reads the same.
            const std::size_t first = s.find_first_not_of(" \t\r");
            const std::size_t last = s.find_last_not_of(" \t\r");
            return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
        };
        if (trim(line.substr(0, eq)) != "history-size") {
            continue;
        }
        const std::string value = trim(line.substr(eq + 1));
        std::size_t digits = 0;
        std::int64_t bytes = 0;
        bool fits = true;
        while (digits < value.size() && value[digits] >= '0' && value[digits] <= '9') {
            // Beyond any size, also in gigabytes: no more digits are taken.
            if (bytes > (INT64_MAX / 1024 / 1024 / 1024) / 10) {
                fits = false;
                break;
            }
            bytes = bytes * 10 + (value[digits] - '0');
            ++digits;
        }
        const std::string unit = value.substr(digits);
        // Zero marks an unknown unit. The unit must be exactly one letter, so "10M" gives 10485760
        // while "10MB" is refused below.
        std::int64_t factor = 0;
        if (unit.empty()) {
            factor = 1;
        } else if (unit == "K" || unit == "k") {
            factor = 1024;
        } else if (unit == "M" || unit == "m") {
            factor = 1024 * 1024;
        } else if (unit == "G" || unit == "g") {
            factor = 1024 * 1024 * 1024;
        }
        if (digits == 0 || factor == 0 || !fits) {
            settings.rotateBytes = HistorySettings::DefaultRotateBytes;
            settings.problem = path + ": history-size '" + value
                + "' is no size (bytes, or a number with K, M or G): the history is rotated at 10M.";
            continue;
        }
        settings.rotateBytes = bytes * factor;
        // A good line after a bad one withdraws the earlier complaint, as it also replaces the
        // limit.
        settings.problem.clear();
        // Values below the floor, 0 included, are raised to it rather than refused: "32K" is 32768
        // bytes and ends up at the smallest size, with a note to the sysop.
        if (settings.rotateBytes < HistorySettings::SmallestRotateBytes) {
            settings.rotateBytes = HistorySettings::SmallestRotateBytes;
            settings.problem
                = path + ": history-size '" + value + "' is less than 64K: the history is rotated at 64K.";
        }
    }
    return settings;
}

// A negative user marks a renumbering of the whole user base, which is written with counts and
// moves instead of a number and a name. Optional members are left out when unset, and
// ParseHistoryLine must keep accepting each form made here.
std::string FormatHistoryLine(const HistoryEntry &entry)
{
    std::string out;
    out.reserve(160 + 96 * entry.changes.size() + 16 * entry.moves.size());
    out += '{';
    appendMember(out, "time");
    AppendJsonString(out, entry.time);
    appendMember(out, "op");
    appendText(out, entry.operation);
    if (entry.user >= 0) {
        appendMember(out, "user");
        out += std::to_string(entry.user + 1);
        appendMember(out, "name");
        appendText(out, entry.name);
    }
    if (entry.preset > 0) {
        appendMember(out, "preset");
        out += std::to_string(entry.preset);
    }
    if (entry.copiedFrom >= 0) {
        appendMember(out, "from");
        out += std::to_string(entry.copiedFrom + 1);
    }
    if (!entry.undoes.empty()) {
        appendMember(out, "undoes");
        AppendJsonString(out, entry.undoes);
    }
    if (entry.user < 0) {
        appendMember(out, "users");
        out += "[" + std::to_string(entry.usersBefore) + "," + std::to_string(entry.usersAfter) + "]";
        std::string moved;
        std::string removed;
        for (const RecordMove &move : entry.moves) {
            // Removals go to a list of their own as [from, count], moves as [from, to, count], all
            // numbers from 1. The run { 2, 1, 2 } becomes [3,2,2] and the removal { 1, -1, 1 }
            // becomes [2,1].
            std::string &list = move.to < 0 ? removed : moved;
            list += list.empty() ? "[" : ",[";
            list += std::to_string(move.from + 1);
            if (move.to >= 0) {
                list += "," + std::to_string(move.to + 1);
            }
            list += "," + std::to_string(move.count) + "]";
        }
        appendMember(out, "moves");
        out += "[" + moved + "]";
        appendMember(out, "removed");
        out += "[" + removed + "]";
    }
    if (!entry.changes.empty()) {
        appendMember(out, "changes");
        out += '[';
        for (std::size_t i = 0; i < entry.changes.size(); ++i) {
            if (i > 0) {
                out += ',';
            }
            out += formatChange(entry.changes[i]);
        }
        out += ']';
    }
    out += '}';
    return out;
}

// All or nothing: the line is built in a local entry and handed over only when every part was
// valid, so on false the caller's entry is unchanged. Members with names it does not look for are
// ignored.
bool ParseHistoryLine(std::string_view line, HistoryEntry &entry)
{
    JsonValue value;
    if (!ParseJson(line, value) || value.type != JsonValue::Type::Object) {
        return false;
    }
    HistoryEntry parsed;
    const JsonValue *time = value.member("time");
    const JsonValue *op = value.member("op");
    if (!time || !time->isString() || !op || !op->isString() || op->text.empty()) {
        return false;
    }
    parsed.time = time->text;
    parsed.operation = cp437FromUtf8(op->text);
    if (const JsonValue *user = value.member("user")) {
        const JsonValue *name = value.member("name");
        if (!readRecordNumber(user, parsed.user) || !name || !name->isString()) {
            return false;
        }
        parsed.name = cp437FromUtf8(name->text);
    }
    if (const JsonValue *preset = value.member("preset"); preset && !readInt32(preset, parsed.preset, 1, 5)) {
        return false;
    }
    if (const JsonValue *from = value.member("from"); from && !readRecordNumber(from, parsed.copiedFrom)) {
        return false;
    }
    if (const JsonValue *undoes = value.member("undoes")) {
        if (!undoes->isString()) {
            return false;
        }
        parsed.undoes = undoes->text;
    }
    if (parsed.user < 0) {
        // A crunch or a sort: the counts and the moves are the line.
        const JsonValue *users = value.member("users");
        const JsonValue *moves = value.member("moves");
        const JsonValue *removed = value.member("removed");
        if (!users || !users->isArray() || users->items.size() != 2 || !moves || !moves->isArray() || !removed
            || !removed->isArray() || !readInt32(&users->items[0], parsed.usersBefore, 0, INT32_MAX)
            || !readInt32(&users->items[1], parsed.usersAfter, 0, INT32_MAX)) {
            return false;
        }
        // The two lists share one loop and differ in item length: 3 numbers for a move, 2 for a
        // removal. The count is the last number in both, and to stays -1 for a removal.
        for (const JsonValue *list : { moves, removed }) {
            const std::size_t size = list == moves ? 3 : 2;
            for (const JsonValue &item : list->items) {
                RecordMove move;
                move.to = -1;
                if (!item.isArray() || item.items.size() != size
                    || !readRecordNumber(&item.items[0], move.from)
                    || (size == 3 && !readRecordNumber(&item.items[1], move.to))
                    || !readInt32(&item.items[size - 1], move.count, 1, INT32_MAX)
                    || move.from > INT32_MAX - move.count
                    || (move.to >= 0 && move.to > INT32_MAX - move.count)) {
                    return false;
                }
                parsed.moves.push_back(move);
            }
        }
        // Reading the lists one after the other separated moves from removals; sorting by the old
        // number restores the order in which MovesOf produced them.
        std::sort(parsed.moves.begin(), parsed.moves.end(),
            [](const RecordMove &a, const RecordMove &b) { return a.from < b.from; });
    }
    if (const JsonValue *changes = value.member("changes")) {
        if (!changes->isArray()) {
            return false;
        }
        for (const JsonValue &item : changes->items) {
            FieldChange change;
            if (item.type != JsonValue::Type::Object || !parseChange(item, change)) {
                return false;
            }
            parsed.changes.push_back(std::move(change));
        }
    }
    entry = std::move(parsed);
    return true;
}

// Returns DosOk or the error code; on an error the text for the sysop waits in TakeHistoryFailure.
// A board without a folder has no history and counts as success. The order matters: find the right
// file, rotate it if the line would not fit, then mend a torn end, since rotation may have put a
// fresh file in place.
int AppendHistory(const Board &board, HistoryEntry entry)
{
    const std::string path = HistoryFile(board);
    if (path.empty()) {
        return DosOk;
    }
    if (entry.time.empty()) {
        entry.time = fixedClock().empty() ? nowText() : fixedClock();
    }
    std::string line = FormatHistoryLine(entry);
    line += '\n';
    OpenHistory &history = openHistory();
    // The file kept open is still the one at the name (nobody moved or
    // deleted it meanwhile), looked at once a second at most.
    const auto now = std::chrono::steady_clock::now();
    // The path differs when another board has been opened since, and nothing is open after
    // CloseHistory or a failure.
    bool reopen = !history.file.isOpen() || history.path != path;
    if (!reopen && now - history.lookedAt >= LookEvery) {
        DosFileIdentity atName;
        DosFileIdentity open;
        reopen = !DosIdentityOf(path, atName) || !DosIdentityOf(history.file, open)
            || atName.device != history.identity.device || atName.inode != history.identity.inode;
        // The length is taken anew from the open file at each look. If the look failed, this value
        // does not count, because openFile sets it again.
        history.size = open.size;
        history.lookedAt = now;
    }
    if (reopen) {
        if (int code = openFile(history, path, programDirOf(board))) {
            return noteFailure(path, code);
        }
    }
    // An empty file is never rotated, so a single line longer than the limit still finds a place.
    // With a limit of 65536 and 65500 bytes in the file, a line of 100 bytes goes into a new file.
    if (history.size > 0 && history.size + static_cast<std::int64_t>(line.size()) > history.rotateBytes) {
        if (int code = rotate(history, path, RotatedHistoryFile(board), programDirOf(board))) {
            return noteFailure(path, code);
        }
    }
    // A line torn by a crash stays a line of its own, and this one whole.
    if (!history.endsInLineEnd) {
        line.insert(line.begin(), '\n');
    }
    if (int code = history.file.tryAppendAt(history.size, line.data(), line.size())) {
        return noteFailure(path, code);
    }
    // Only after a successful write, as the next append uses this length as its position.
    history.size += static_cast<std::int64_t>(line.size());
    history.endsInLineEnd = true;
    return DosOk;
}

// For an operation on a single user; the time stays empty so that the other overload stamps it.
int AppendHistory(const Board &board, const std::string &operation, std::int32_t user,
    const std::string &name, const std::vector<FieldChange> &changes)
{
    HistoryEntry entry;
    entry.operation = operation;
    entry.user = user;
    entry.name = name;
    entry.changes = changes;
    return AppendHistory(board, std::move(entry));
}

// For a crunch or a sort. No user is set, and this is what makes the writer choose the renumbering
// form. For { 0, -1, 1, 2 } the counts are 4 before and 3 after.
int AppendRenumbering(
    const Board &board, const std::string &operation, const std::vector<std::int32_t> &newNumberOf)
{
    HistoryEntry entry;
    entry.operation = operation;
    entry.moves = MovesOf(newNumberOf);
    entry.usersBefore = static_cast<std::int32_t>(newNumberOf.size());
    entry.usersAfter = static_cast<std::int32_t>(
        std::count_if(newNumberOf.begin(), newNumberOf.end(), [](std::int32_t n) { return n >= 0; }));
    return AppendHistory(board, std::move(entry));
}

// Hands the text over once: the swap leaves the stored failure empty, so a second call returns
// nothing until another append fails.
std::string TakeHistoryFailure()
{
    std::string failure;
    failure.swap(pendingFailure());
    return failure;
}

// Safe to call at any time between appends, as the next one opens the file again and learns its
// state anew.
void CloseHistory()
{
    OpenHistory &history = openHistory();
    history.file.close();
    history.path.clear();
}

std::string SkippedHistoryText(std::size_t skipped)
{
    if (skipped == 0) {
        return {};
    }
    return skipped == 1
        ? std::string("1 line of the history could not be read and was left out.")
        : std::to_string(skipped) + " lines of the history could not be read and were left out.";
}

// The rotated file is read first because its lines are older; the functions below depend on the
// entries running from oldest to newest. A file that is missing or cannot be opened is passed over
// in silence, while one that fails during reading counts as one skipped line.
HistoryRead ReadHistory(const Board &board)
{
    HistoryRead read;
    for (const std::string &path : { RotatedHistoryFile(board), HistoryFile(board) }) {
        DosFile file;
        if (path.empty() || file.open(path, ShareMode::ReadShared) != DosOk) {
            continue;
        }
        std::string text;
        try {
            text.resize(static_cast<std::size_t>(file.size()));
            // Cut to what was really read, which may be less than the size asked for a moment
            // earlier.
            text.resize(file.readAt(0, text.data(), text.size()));
        } catch (const IoError &) {
            ++read.skipped;
            continue;
        }
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) {
                end = text.size();
            }
            const std::string_view line(text.data() + start, end - start);
            start = end + 1;
            // Blank lines are no damage and are not counted as skipped.
            if (line.find_first_not_of(" \t\r") == std::string_view::npos) {
                continue;
            }
            HistoryEntry entry;
            if (ParseHistoryLine(line, entry)) {
                read.entries.push_back(std::move(entry));
            } else {
                ++read.skipped;
            }
        }
    }
    return read;
}

namespace {

bool renumbers(const HistoryEntry &entry)
{
    return entry.user < 0;
}

// The number a record now at `number` had before the renumbering.
std::int32_t numberBeforeMoves(const HistoryEntry &entry, std::int32_t number)
{
    for (const RecordMove &move : entry.moves) {
        // Undoes a run by keeping the distance from its start: with { 2, 1, 2 } the record now at
        // 2 was at 2 + (2 - 1) = 3. Removals have no new number and are passed over; a number in
        // no run did not move.
        if (move.to >= 0 && number >= move.to && number - move.to < move.count) {
            return move.from + (number - move.to);
        }
    }
    return number;
}

// Add and copy begin a user's life: an earlier line with the same number belongs to somebody else,
// so the walks back in time stop here.
bool createsUser(const HistoryEntry &entry)
{
    return entry.operation == HistoryOperation::Add || entry.operation == HistoryOperation::Copy;
}

} // namespace

// Takes today's number and walks back from the newest entry to the one at index at, that one
// included, so the result is the number just before that entry happened. -1 means the user was
// created within that stretch and did not exist yet.
std::int32_t NumberBefore(const std::vector<HistoryEntry> &all, std::size_t at, std::int32_t user)
{
    std::int32_t number = user;
    for (std::size_t i = all.size(); i-- > at;) {
        const HistoryEntry &entry = all[i];
        if (renumbers(entry)) {
            number = numberBeforeMoves(entry, number);
        } else if (entry.user == number && createsUser(entry)) {
            return -1;
        }
    }
    return number;
}

// Returns the newest line first. The number is followed backwards, so a line is matched by the
// number the user had at that time. A renumbering is listed only if it moved this user, with the
// old and new number added to the copy.
std::vector<HistoryEntry> UserHistory(const std::vector<HistoryEntry> &all, std::int32_t user)
{
    std::vector<HistoryEntry> lines;
    std::int32_t number = user;
    for (std::size_t i = all.size(); i-- > 0;) {
        const HistoryEntry &entry = all[i];
        if (renumbers(entry)) {
            const std::int32_t before = numberBeforeMoves(entry, number);
            if (before != number) {
                lines.push_back(entry);
                lines.back().movedFrom = before;
                lines.back().movedTo = number;
            }
            // From here on older lines are compared with the earlier number; without this step
            // they would be credited to whoever held today's number before.
            number = before;
            continue;
        }
        if (entry.user != number) {
            continue;
        }
        lines.push_back(entry);
        if (createsUser(entry)) {
            break;
        }
    }
    return lines;
}

// Expects the order UserHistory gives, newest first. Each undo met cancels one older save: for
// save A, save B, undo, the walk counts the undo, passes over B and returns A. Null means nothing
// is left to put back. The pointer goes into the given vector and is valid only as long as that
// is.
const HistoryEntry *LastUndoableSave(const std::vector<HistoryEntry> &userHistory)
{
    int undone = 0;
    for (const HistoryEntry &entry : userHistory) {
        if (entry.operation == HistoryOperation::Undo) {
            ++undone;
        } else if (entry.operation == HistoryOperation::Save && !entry.changes.empty()) {
            if (undone == 0) {
                return &entry;
            }
            --undone;
        } else if (createsUser(entry)) {
            break;
        }
    }
    return nullptr;
}

// Drops the milliseconds and the zone and puts a space for the 'T'. A text that does not have the
// expected shape is shown as it is.
std::string ShownHistoryTime(const std::string &time)
{
    if (time.size() >= 19 && time[10] == 'T') {
        return time.substr(0, 10) + " " + time.substr(11, 8);
    }
    return time;
}

// Switches show only their new state, since the old one follows from it; other values show old and
// new. A secret change says only that it happened, as its values are empty.
std::string DescribeChanges(const std::vector<FieldChange> &changes)
{
    std::string text;
    for (const FieldChange &change : changes) {
        if (!text.empty()) {
            text += ", ";
        }
        if (change.field == ConferenceField && change.conference > 0) {
            text += "conference " + std::to_string(change.conference) + (change.newNumber ? " on" : " off");
            continue;
        }
        text += change.field;
        if (change.secret) {
            text += " changed";
        } else if (change.kind == FieldKind::String) {
            text += " \"" + change.oldText + "\" -> \"" + change.newText + "\"";
        } else if (change.kind == FieldKind::Flag) {
            text += change.newNumber ? " on" : " off";
        } else {
            text += " " + std::to_string(change.oldNumber) + " -> " + std::to_string(change.newNumber);
        }
    }
    return PrintableText(text);
}

// One line for the list, made printable at the end because names and texts from the board may hold
// control characters. A renumbering shows totals, and the user's own move if UserHistory filled it
// in.
std::string DescribeHistoryEntry(const HistoryEntry &entry)
{
    std::string text = ShownHistoryTime(entry.time) + "  " + entry.operation;
    if (renumbers(entry)) {
        std::int64_t moved = 0;
        std::int64_t removed = 0;
        for (const RecordMove &move : entry.moves) {
            (move.to < 0 ? removed : moved) += move.count;
        }
        text += "  " + std::to_string(entry.usersBefore) + " -> " + std::to_string(entry.usersAfter)
            + " users, " + std::to_string(moved) + " renumbered";
        if (removed > 0) {
            text += ", " + std::to_string(removed) + " removed";
        }
        if (entry.movedFrom >= 0 && entry.movedTo >= 0) {
            text += " (#" + std::to_string(entry.movedFrom + 1) + " -> #" + std::to_string(entry.movedTo + 1)
                + ")";
        }
        return PrintableText(text);
    }
    text += "  #" + std::to_string(entry.user + 1) + " " + entry.name;
    // An undo replaces the mention of a copy, and a copy that of a preset, so at most one origin
    // stands before the changes.
    std::string details;
    if (entry.preset > 0) {
        details = "preset " + std::to_string(entry.preset);
    }
    if (entry.copiedFrom >= 0) {
        details = "copy of #" + std::to_string(entry.copiedFrom + 1);
    }
    if (!entry.undoes.empty()) {
        details = "puts back the save of " + ShownHistoryTime(entry.undoes);
    }
    const std::string changes = DescribeChanges(entry.changes);
    if (!changes.empty()) {
        details += (details.empty() ? "" : ": ") + changes;
    }
    if (!details.empty()) {
        text += " (" + details + ")";
    }
    return PrintableText(text);
}

void SetHistoryClockForTests(std::string fixedTime)
{
    fixedClock() = std::move(fixedTime);
}

} // namespace korvale
