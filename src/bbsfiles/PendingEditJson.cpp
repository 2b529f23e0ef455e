// SPDX-License-Identifier: GPL-3.0-or-later
#include "bbsfiles/PendingEditJson.h"

#include "bbsfiles/UserRecordMerge.h"
#include "dos/CodePage437.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <memory>

namespace korvale {

namespace {

// Builds, joins, checks and stores an edit to one user record that is still to be written.
// MakePendingEdit keeps the raw bytes of each differing field as a pair of base and value, and
// JoinPendingEdit folds a later edit into an earlier one. PendingEditRecords and
// PendingFieldsNotHeld lay those pairs over a record as it stands now. PendingEditToJson writes
// the bytes as hex, and PendingEditFromJson reads them back through the small Parser and hands
// over a result only when all its checks have passed. Fields are matched by name throughout, with
// UserRecord::Layout giving their place and size.
constexpr const char *FormatName = "korvale-pending-edit";
constexpr std::int64_t FormatVersion = 1;
// A pending edit holds one user's fields: a file far beyond that is no
// pending edit of ours.
constexpr std::size_t MaxTextSize = 64 * 1024;

// The match is exact, and an unknown name gives null, which the callers use to skip or refuse a
// field.
const FieldLayoutRow *layoutRow(const std::string &name)
{
    for (const FieldLayoutRow &row : UserRecord::Layout) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

// Takes the field's full stored width and not its decoded text, so zero bytes are kept and the
// length equals row.size, which putField and the JSON reader both demand.
std::string fieldBytes(const UserRecord &record, const FieldLayoutRow &row)
{
    return std::string(reinterpret_cast<const char *>(record.data() + row.offset), row.size);
}

// An unknown name or a value of another size leaves the record as it was, without a report; the
// size test also keeps the copy inside the field.
void putField(UserRecord &record, const std::string &name, const std::string &bytes)
{
    const FieldLayoutRow *row = layoutRow(name);
    if (row && bytes.size() == row->size) {
        std::memcpy(record.data() + row->offset, bytes.data(), row->size);
    }
}

std::string hexOf(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    // The bytes are taken as unsigned, since a negative char would give a negative index into
    // digits. The high half comes first: 0x4B becomes "4b".
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Accepts both letter cases, and an empty text gives empty bytes. On a bad digit the bytes decoded
// so far stay in the output, so it is of use only after true.
bool bytesOfHex(const std::string &text, std::string &bytes)
{
    if (text.size() % 2 != 0) {
        return false;
    }
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        // "4b" gives 4 * 16 + 11 = 75.
        bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

std::string quoted(const std::string &utf8)
{
    std::string text = "\"";
    // Unsigned, so that the bytes of a multi-byte UTF-8 character, 0x80 and up, do not count as
    // below 0x20 and pass through unchanged.
    for (unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            text += '\\';
            text += static_cast<char>(c);
        } else if (c < 0x20) {
            static const char digits[] = "0123456789abcdef";
            text += "\\u00";
            text += digits[c >> 4];
            text += digits[c & 15];
        } else {
            text += static_cast<char>(c);
        }
    }
    return text + "\"";
}

// The little JSON a pending edit is made of: objects, arrays, strings and
// integers (true, false and null are read and refused by the checks).
struct Value
{
    // Tells which of the members below holds the content; the others keep their defaults.
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    std::int64_t number = 0;
    std::string text;
    std::vector<Value> items; // an array's, or an object's values
    std::vector<std::string> keys; // an object's names, one per value

    // When an object repeats a name, the first one counts. A value that is no object has no keys
    // and so gives null. The pointer leads into items and lives no longer than this value.
    const Value *member(const char *name) const
    {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == name) {
                return &items[i];
            }
        }
        return nullptr;
    }
};

// Recursive descent with a single cursor, m_at. A method that fails may leave the cursor in the
// middle of a value; there is no way back from that, and the failure passes up through parse to
// document.
class Parser
{
public:
    explicit Parser(const std::string &text)
        : m_text(text)
    {
    }

    bool document(Value &value)
    {
        if (!parse(value, 0)) {
            return false;
        }
        // Only blanks may follow the root value; anything else after it makes the whole text
        // invalid.
        skipSpace();
        return m_at == m_text.size();
    }

private:
    // Bounds the recursion, so that a text of nothing but opening brackets cannot use up the
    // stack. The format itself needs little: root 0, the fields array 1, a field object 2, its
    // strings 3.
    static constexpr int MaxDepth = 8;

    void skipSpace()
    {
        while (m_at < m_text.size()
            && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n'
                || m_text[m_at] == '\r')) {
            ++m_at;
        }
    }

    bool take(char c)
    {
        skipSpace();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    // The cursor moves only on a match, so parse can try one word after another from the same
    // place. A text that ends too early compares as different.
    bool word(const char *w)
    {
        const std::size_t n = std::strlen(w);
        if (m_text.compare(m_at, n, w) != 0) {
            return false;
        }
        m_at += n;
        return true;
    }

    bool parse(Value &value, int depth)
    {
        if (depth > MaxDepth) {
            return false;
        }
        skipSpace();
        if (m_at >= m_text.size()) {
            return false;
        }
        const char c = m_text[m_at];
        if (c == '{') {
            ++m_at;
            value.kind = Value::Kind::Object;
            // The empty object is settled here because the loop below wants a member on each
            // round; for the same reason a comma before the closing brace is refused.
            if (take('}')) {
                return true;
            }
            do {
                std::string key;
                // string() expects the quote right at the cursor and skips no blanks itself.
                skipSpace();
                if (!string(key) || !take(':')) {
                    return false;
                }
                Value member;
                if (!parse(member, depth + 1)) {
                    return false;
                }
                // Both lists grow together and only after the member was read whole, which keeps
                // keys[i] and items[i] a pair.
                value.keys.push_back(std::move(key));
                value.items.push_back(std::move(member));
            } while (take(','));
            return take('}');
        }
        if (c == '[') {
            ++m_at;
            value.kind = Value::Kind::Array;
            if (take(']')) {
                return true;
            }
            do {
                Value item;
                if (!parse(item, depth + 1)) {
                    return false;
                }
                value.items.push_back(std::move(item));
            } while (take(','));
            return take(']');
        }
        if (c == '"') {
            value.kind = Value::Kind::String;
            return string(value.text);
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            value.kind = Value::Kind::Number;
            return number(value.number);
        }
        // Which of the two it was is not kept, as the checks take no Bool anywhere.
        if (word("true") || word("false")) {
            value.kind = Value::Kind::Bool;
            return true;
        }
        if (word("null")) {
            value.kind = Value::Kind::Null;
            return true;
        }
        return false;
    }

    bool number(std::int64_t &result)
    {
        const bool negative = m_text[m_at] == '-';
        if (negative) {
            ++m_at;
        }
        const std::size_t start = m_at;
        std::int64_t n = 0;
        while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9') {
            // Eighteen digits stay below 10^18, which fits std::int64_t, so neither the sum nor
            // the negation can overflow. Leading zeros count as digits too.
            if (m_at - start >= 18) {
                return false; // beyond what any field here holds
            }
            n = n * 10 + (m_text[m_at] - '0');
            ++m_at;
        }
        // A minus sign without a digit after it.
        if (m_at == start) {
            return false;
        }
        // Fractions and exponents are no part of this format.
        if (m_at < m_text.size() && (m_text[m_at] == '.' || m_text[m_at] == 'e' || m_text[m_at] == 'E')) {
            return false;
        }
        result = negative ? -n : n;
        return true;
    }

    bool string(std::string &result)
    {
        if (m_at >= m_text.size() || m_text[m_at] != '"') {
            return false;
        }
        ++m_at;
        result.clear();
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"') {
                return true;
            }
            // Raw control characters are refused inside a string; quoted() writes them as escapes.
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                result += c;
                continue;
            }
            if (m_at >= m_text.size()) {
                return false;
            }
            const char e = m_text[m_at++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                result += e;
                break;
            case 'n':
                result += '\n';
                break;
            case 't':
                result += '\t';
                break;
            case 'r':
                result += '\r';
                break;
            case 'b':
                result += '\b';
                break;
            case 'f':
                result += '\f';
                break;
            case 'u': {
                // Only what this program writes: a control character.
                if (m_at + 4 > m_text.size()) {
                    return false;
                }
                int code = 0;
                for (int i = 0; i < 4; ++i) {
                    const int d = hexDigit(m_text[m_at++]);
                    if (d < 0) {
                        return false;
                    }
                    code = code * 16 + d;
                }
                if (code >= 0x80) {
                    return false;
                }
                result += static_cast<char>(code);
                break;
            }
            default:
                return false;
            }
        }
        // The text ended before the closing quote, as in a file that was cut off.
        return false;
    }

    // Held by reference: the text has to outlive the parser.
    const std::string &m_text;
    std::size_t m_at = 0;
};

// A missing member, another kind and a number outside low..high, both ends allowed, all give false
// and leave out untouched.
bool integerMember(
    const Value &object, const char *name, std::int64_t low, std::int64_t high, std::int64_t &out)
{
    const Value *v = object.member(name);
    if (!v || v->kind != Value::Kind::Number || v->number < low || v->number > high) {
        return false;
    }
    out = v->number;
    return true;
}

// The pointer leads into the object, so the parsed tree has to stay alive while it is used.
const std::string *stringMember(const Value &object, const char *name)
{
    const Value *v = object.member(name);
    return v && v->kind == Value::Kind::String ? &v->text : nullptr;
}

} // namespace

// The names come in the order of the layout and not in that of fields, which after a join can be
// any. A name the layout lacks is left out.
std::vector<std::string> PendingEdit::fieldNames() const
{
    std::vector<std::string> names;
    for (const FieldLayoutRow &row : UserRecord::Layout) {
        for (const PendingField &field : fields) {
            if (field.name == row.name) {
                names.push_back(field.name);
            }
        }
    }
    return names;
}

PendingEdit MakePendingEdit(std::int32_t number, const UserRecord &base, const UserRecord &edited, int node,
    std::int64_t createdAt, const std::string &boardPath)
{
    PendingEdit edit;
    edit.number = number;
    // Taken from the base, so an edit that renames the user still carries the name that was read.
    edit.userName = base.get(UserRecord::UserName);
    edit.node = node;
    edit.createdAt = createdAt;
    edit.boardPath = boardPath;
    for (const std::string &name : DifferingFields(base, edited)) {
        const FieldLayoutRow *row = layoutRow(name);
        if (row) {
            edit.fields.push_back({ name, fieldBytes(base, *row), fieldBytes(edited, *row) });
        }
    }
    return edit;
}

void JoinPendingEdit(PendingEdit &earlier, const PendingEdit &later)
{
    // A negative node in the later edit keeps the earlier one.
    if (later.node >= 0) {
        earlier.node = later.node;
    }
    if (earlier.deletes) {
        return; // the user goes: nothing of a later edit is written
    }
    if (later.deletes) {
        // The delete's values, over the bases the earlier edit read.
        earlier.deletes = true;
        for (PendingField &field : earlier.fields) {
            const bool inDelete = std::any_of(later.fields.begin(), later.fields.end(),
                [&](const PendingField &f) { return f.name == field.name; });
            if (!inDelete) {
                // If the earlier edit changed a field from A to B and the delete does not list it,
                // the value goes back to A, so that B is not written into the deleted record.
                field.value = field.base; // the deleted record keeps what it read there
            }
        }
    }
    for (const PendingField &field : later.fields) {
        auto it = std::find_if(earlier.fields.begin(), earlier.fields.end(),
            [&](const PendingField &f) { return f.name == field.name; });
        if (it == earlier.fields.end()) {
            // The earlier edit did not touch this field, so the later base is the only one there
            // is and comes along with the value.
            earlier.fields.push_back(field);
            continue;
        }
        if (field.name == "ConferenceAccess" && !later.deletes) {
            // One flag per conference: a flag the later edit left as it read
            // it keeps what the earlier edit gave it.
            for (std::size_t i = 0; i < field.value.size() && i < it->value.size(); ++i) {
                // Only on or off counts, so 1 and 2 are the same flag state. If the earlier edit
                // turned flag 3 on and the later one, which read it as off, turns flag 5 on, the
                // joined value has both on.
                if ((field.value[i] != 0) != (field.base[i] != 0)) {
                    it->value[i] = field.value[i];
                }
            }
        } else {
            // Only the value is replaced. 10 to 20 followed by 20 to 30 becomes 10 to 30, with the
            // base still the one read first. A delete takes this path for the conference flags as
            // well.
            it->value = field.value;
        }
    }
}

void PendingEditRecords(
    const PendingEdit &edit, const UserRecord &current, UserRecord &base, UserRecord &edited)
{
    // Both start from the current record, so a field the edit does not name is equal in the two
    // and cannot show up as a change between them.
    base = current;
    edited = current;
    for (const PendingField &field : edit.fields) {
        putField(base, field.name, field.base);
        putField(edited, field.name, field.value);
    }
}

std::vector<std::string> PendingFieldsNotHeld(const PendingEdit &edit, const UserRecord &record)
{
    UserRecord base;
    UserRecord edited;
    PendingEditRecords(edit, record, base, edited);
    // The record against itself with the values put in: only the fields the
    // edit changed can differ.
    const std::vector<std::string> differing = DifferingFields(record, edited);
    std::vector<std::string> names;
    for (const std::string &name : edit.fieldNames()) {
        if (name != "ConferenceAccess") {
            // The field differs once the edit's value is put in, so the record does not hold that
            // value.
            if (std::find(differing.begin(), differing.end(), name) != differing.end()) {
                names.push_back(name);
            }
            continue;
        }
        // Conference flags: only those the edit turned on or off count.
        const PendingField &field = *std::find_if(
            edit.fields.begin(), edit.fields.end(), [&](const PendingField &f) { return f.name == name; });
        const std::size_t offset = UserRecord::ConferenceAccess.offset;
        for (std::size_t i = 0; i < field.value.size(); ++i) {
            const bool wanted = field.value[i] != 0;
            // With base 0, value 1 and record 0 the flag was turned on but is not held, and the
            // field is listed. With base 1, value 1 and record 0 the edit left the flag alone, so
            // its loss does not count.
            if (wanted != (field.base[i] != 0) && wanted != (record.bytes[offset + i] != 0)) {
                names.push_back(name);
                // One such flag is enough; going on would list the name again.
                break;
            }
        }
    }
    return names;
}

std::string PendingEditToJson(const PendingEdit &edit)
{
    std::string text = "{\n";
    text += "  \"format\": " + quoted(FormatName) + ",\n";
    text += "  \"version\": " + std::to_string(FormatVersion) + ",\n";
    text += "  \"board\": " + quoted(edit.boardPath) + ",\n";
    text += "  \"record\": " + std::to_string(edit.number) + ",\n";
    // The name as text for a reader, and as its bytes, which are compared.
    text += "  \"user\": " + quoted(Cp437ToUtf8(edit.userName)) + ",\n";
    text += "  \"userBytes\": " + quoted(hexOf(edit.userName)) + ",\n";
    text += "  \"node\": " + std::to_string(edit.node) + ",\n";
    text += "  \"created\": " + std::to_string(edit.createdAt) + ",\n";
    // Written only when set, and as a number, because the reader wants an integer here and takes a
    // missing member as 0.
    if (edit.deletes) {
        text += "  \"delete\": 1,\n";
    }
    text += "  \"fields\": [";
    for (std::size_t i = 0; i < edit.fields.size(); ++i) {
        const PendingField &field = edit.fields[i];
        // The separator goes in front of each entry, so no comma is left after the last one, which
        // the parser would refuse.
        text += i == 0 ? "\n" : ",\n";
        text += "    { \"name\": " + quoted(field.name) + ", \"base\": " + quoted(hexOf(field.base))
            + ", \"value\": " + quoted(hexOf(field.value)) + " }";
    }
    text += "\n  ]";
    // Without checks left the whole object is omitted, since the reader refuses a "left" of 0 and
    // keeps the default check when the member is missing.
    if (edit.check.checksLeft > 0) {
        text += ",\n  \"check\": { \"left\": " + std::to_string(edit.check.checksLeft)
            + ", \"again\": " + std::to_string(edit.check.reapplied ? 1 : 0)
            + ", \"afterLogoff\": " + std::to_string(edit.check.afterLogoff ? 1 : 0) + ", \"overwritten\": [";
        for (std::size_t i = 0; i < edit.check.overwritten.size(); ++i) {
            text += (i == 0 ? "" : ", ") + quoted(edit.check.overwritten[i]);
        }
        text += "] }";
    }
    text += "\n}\n";
    return text;
}

// On failure edit keeps its old content and why holds the reason; on success why is empty.
bool PendingEditFromJson(const std::string &text, PendingEdit &edit, std::string &why)
{
    why.clear();
    Value root;
    // The size is tested first, so a text over 65536 bytes is refused without being parsed.
    if (text.size() > MaxTextSize || !Parser(text).document(root) || root.kind != Value::Kind::Object) {
        why = "it is torn or no pending edit";
        return false;
    }
    const std::string *format = stringMember(root, "format");
    std::int64_t version = 0;
    if (!format || *format != FormatName || !integerMember(root, "version", 0, 1'000'000, version)) {
        why = "it is no pending edit of this program";
        return false;
    }
    // Tested before the other members, so that a file of another version is reported as such and
    // not as torn.
    if (version != FormatVersion) {
        why = "it is of another version (" + std::to_string(version) + ")";
        return false;
    }
    PendingEdit result;
    std::int64_t number = 0;
    std::int64_t node = 0;
    std::int64_t created = 0;
    const std::string *board = stringMember(root, "board");
    const std::string *userBytes = stringMember(root, "userBytes");
    const Value *fields = root.member("fields");
    // The checks keep later steps in range: the name fits its field, the record number is 0 to
    // 65534, and the node is -1 to 9. An edit without fields is refused too.
    if (!board || !userBytes || !bytesOfHex(*userBytes, result.userName)
        || result.userName.size() > UserRecord::UserName.room
        || !integerMember(root, "record", 0, std::numeric_limits<std::uint16_t>::max() - 1, number)
        || !integerMember(root, "node", -1, 9, node)
        || !integerMember(root, "created", 0, std::numeric_limits<std::int64_t>::max(), created) || !fields
        || fields->kind != Value::Kind::Array || fields->items.empty()) {
        why = "it is torn or no pending edit";
        return false;
    }
    std::int64_t deletes = 0;
    // The member may be missing, but one that is there has to be 0 or 1.
    if (root.member("delete") && !integerMember(root, "delete", 0, 1, deletes)) {
        why = "it is torn or no pending edit";
        return false;
    }
    result.deletes = deletes != 0;
    result.boardPath = *board;
    result.number = static_cast<std::int32_t>(number);
    result.node = static_cast<int>(node);
    result.createdAt = created;
    for (const Value &item : fields->items) {
        // A null name makes base, value and row null as well, so the one test below covers an item
        // of any kind.
        const std::string *name = item.kind == Value::Kind::Object ? stringMember(item, "name") : nullptr;
        const std::string *base = name ? stringMember(item, "base") : nullptr;
        const std::string *value = name ? stringMember(item, "value") : nullptr;
        const FieldLayoutRow *row = name ? layoutRow(*name) : nullptr;
        PendingField field;
        // Both sizes have to match the layout exactly; PendingFieldsNotHeld indexes base by the
        // length of value, and putField would drop a value of another size without a word.
        if (!row || !base || !value || !bytesOfHex(*base, field.base) || !bytesOfHex(*value, field.value)
            || field.base.size() != row->size || field.value.size() != row->size) {
            why = "it names a field that is not one of a user record, or a value of the wrong size";
            return false;
        }
        field.name = row->name;
        // One entry per name is assumed elsewhere: JoinPendingEdit and PendingFieldsNotHeld look
        // at the first match only.
        const bool twice = std::any_of(result.fields.begin(), result.fields.end(),
            [&](const PendingField &f) { return f.name == field.name; });
        if (twice) {
            why = "it names the field " + field.name + " twice";
            return false;
        }
        result.fields.push_back(std::move(field));
    }
    // A file without this member is valid and leaves the check at its defaults.
    if (const Value *check = root.member("check")) {
        std::int64_t left = 0;
        std::int64_t again = 0;
        std::int64_t afterLogoff = 0;
        const Value *overwritten
            = check->kind == Value::Kind::Object ? check->member("overwritten") : nullptr;
        if (!overwritten || overwritten->kind != Value::Kind::Array
            || !integerMember(*check, "left", 1, 2, left) || !integerMember(*check, "again", 0, 1, again)
            || !integerMember(*check, "afterLogoff", 0, 1, afterLogoff)) {
            why = "it is torn or no pending edit";
            return false;
        }
        result.check.checksLeft = static_cast<int>(left);
        result.check.reapplied = again != 0;
        result.check.afterLogoff = afterLogoff != 0;
        for (const Value &item : overwritten->items) {
            const FieldLayoutRow *row = item.kind == Value::Kind::String ? layoutRow(item.text) : nullptr;
            if (!row) {
                why = "it names a field that is not one of a user record, or a value of the wrong size";
                return false;
            }
            // A repeated name is dropped here and not refused, unlike one in fields, since the
            // list carries names only and a repeat adds nothing.
            if (std::find(result.check.overwritten.begin(), result.check.overwritten.end(), row->name)
                == result.check.overwritten.end()) {
                result.check.overwritten.push_back(row->name);
            }
        }
    }
    // The only place where edit is changed, after the last check has passed.
    edit = std::move(result);
    return true;
}

} // namespace korvale
