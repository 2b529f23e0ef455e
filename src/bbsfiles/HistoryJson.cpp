// SPDX-License-Identifier: GPL-3.0-or-later
#include "bbsfiles/HistoryJson.h"

#include <limits>

namespace korvale {

namespace {

// Deeper than any history line nests (a line, its list of changes or moves,
// one change or move): garbage of many brackets ends here, not on the stack.
constexpr int MaxDepth = 6;

// Recursive descent over one text: parseWhole starts parseValue, whose first character picks the
// method for the kind, and objects and arrays call parseValue again one level deeper. The methods
// share the cursor m_pos; each starts on the first character of its value and, on success, leaves
// the cursor just behind it. There is no going back: after a false the cursor and the value may be
// half way, so a caller has to give up the whole parse.
class Parser
{
public:
    // The text is viewed, not copied, so the caller's characters must outlive the parser.
    explicit Parser(std::string_view text)
        : m_text(text)
    {
    }

    bool parseWhole(JsonValue &value)
    {
        skipBlanks();
        if (!parseValue(value, 0)) {
            return false;
        }
        skipBlanks();
        // A value is not enough, the text must end with it: "1 2" stops at the 2 and is refused.
        return m_pos == m_text.size();
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    // The end reads as '\0', so the methods can compare without testing the bounds first. A real
    // zero byte looks the same, but it starts no value and leaves m_pos short of the end, so it is
    // refused too.
    char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }

    void skipBlanks()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\r' || peek() == '\n')) {
            ++m_pos;
        }
    }

    bool literal(std::string_view word)
    {
        // Near the end substr gives fewer characters, which then differ from the word. What
        // follows the word is left to the caller: in "trueX" the X is neither a separator nor the
        // end.
        if (m_text.substr(m_pos, word.size()) != word) {
            return false;
        }
        m_pos += word.size();
        return true;
    }

    bool parseValue(JsonValue &value, int depth)
    {
        // The outermost value has depth 0. In six nested arrays around a 1 the number has depth 6
        // and passes; with a seventh array it has depth 7 and is refused.
        if (depth > MaxDepth) {
            return false;
        }
        switch (peek()) {
        case '{':
            return parseObject(value, depth);
        case '[':
            return parseArray(value, depth);
        case '"':
            value.type = JsonValue::Type::String;
            return parseString(value.text);
        case 't':
            value.type = JsonValue::Type::Bool;
            value.boolean = true;
            return literal("true");
        case 'f':
            value.type = JsonValue::Type::Bool;
            value.boolean = false;
            return literal("false");
        case 'n':
            value.type = JsonValue::Type::Null;
            return literal("null");
        default:
            // Everything unknown ends here as well, the end of the text included; parseNumber
            // refuses whatever does not start with a minus or a digit.
            return parseNumber(value);
        }
    }

    bool parseObject(JsonValue &value, int depth)
    {
        value.type = JsonValue::Type::Object;
        ++m_pos; // '{'
        skipBlanks();
        // The empty object is taken only here. After a comma the loop insists on a name, so
        // {"a":1,} is refused.
        if (peek() == '}') {
            ++m_pos;
            return true;
        }
        for (;;) {
            skipBlanks();
            std::string name;
            if (peek() != '"' || !parseString(name)) {
                return false;
            }
            skipBlanks();
            if (peek() != ':') {
                return false;
            }
            ++m_pos;
            skipBlanks();
            JsonValue member;
            if (!parseValue(member, depth + 1)) {
                return false;
            }
            // Name and value are added together, and only once the value is complete, so both
            // lists keep the same length and index. A repeated name is kept twice.
            value.names.push_back(std::move(name));
            value.values.push_back(std::move(member));
            skipBlanks();
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == '}') {
                ++m_pos;
                return true;
            }
            return false;
        }
    }

    bool parseArray(JsonValue &value, int depth)
    {
        value.type = JsonValue::Type::Array;
        ++m_pos; // '['
        skipBlanks();
        // As with objects, only this test accepts an empty list: in [1,] the bracket after the
        // comma reaches parseNumber and fails.
        if (peek() == ']') {
            ++m_pos;
            return true;
        }
        for (;;) {
            skipBlanks();
            JsonValue item;
            if (!parseValue(item, depth + 1)) {
                return false;
            }
            value.items.push_back(std::move(item));
            skipBlanks();
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == ']') {
                ++m_pos;
                return true;
            }
            return false;
        }
    }

    bool parseNumber(JsonValue &value)
    {
        value.type = JsonValue::Type::Number;
        bool negative = false;
        if (peek() == '-') {
            negative = true;
            ++m_pos;
        }
        if (atEnd() || peek() < '0' || peek() > '9') {
            return false;
        }
        // A magnitude one beyond the largest positive value, for the smallest negative one.
        const std::uint64_t limit
            = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1u : 0u);
        std::uint64_t magnitude = 0;
        while (!atEnd() && peek() >= '0' && peek() <= '9') {
            const auto digit = static_cast<std::uint64_t>(peek() - '0');
            // Tests before multiplying, so magnitude never passes the limit. With the positive
            // limit 9223372036854775807 and 922337203685477580 read so far, a 7 gives (limit - 7)
            // / 10 = 922337203685477580 and passes; an 8 gives one less and is refused. After a
            // minus the limit is one higher and the 8 passes too.
            if (magnitude > (limit - digit) / 10) {
                return false;
            }
            magnitude = magnitude * 10 + digit;
            ++m_pos;
        }
        // Whole numbers only: a history line holds no other.
        if (peek() == '.' || peek() == 'e' || peek() == 'E') {
            return false;
        }
        // The sign is applied while still unsigned, because the magnitude of the smallest negative
        // value has no positive std::int64_t to negate. For 1 the subtraction wraps to the largest
        // unsigned value, which converts to -1.
        value.number
            = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
        return true;
    }

    bool hex4(std::uint32_t &unit)
    {
        // One test for all four digits, so the loop may read without looking for the end.
        if (m_pos + 4 > m_text.size()) {
            return false;
        }
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_pos++];
            // Each digit pushes the earlier ones up by four bits: 00e9 becomes 0xE9.
            unit <<= 4;
            if (c >= '0' && c <= '9') {
                unit |= static_cast<std::uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                unit |= static_cast<std::uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                unit |= static_cast<std::uint32_t>(c - 'A' + 10);
            } else {
                return false;
            }
        }
        return true;
    }

    static void appendUtf8(std::string &out, std::uint32_t code)
    {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // One UTF-8 character taken over as it stands; false for a byte sequence
    // that is no valid UTF-8.
    bool copyUtf8(std::string &out)
    {
        const auto lead = static_cast<unsigned char>(m_text[m_pos]);
        int follow = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++m_pos;
            return true;
        } else if ((lead & 0xE0) == 0xC0) {
            follow = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            follow = 2;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            follow = 3;
            code = lead & 0x07;
        } else {
            return false;
        }
        // m_pos + follow is the index of the character's last byte, so it must lie inside the
        // text; a character cut off at the end is refused.
        if (m_pos + static_cast<std::size_t>(follow) >= m_text.size()) {
            return false;
        }
        for (int i = 1; i <= follow; ++i) {
            const auto c = static_cast<unsigned char>(m_text[m_pos + static_cast<std::size_t>(i)]);
            if ((c & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (c & 0x3F);
        }
        // The smallest code that needs this many following bytes. It refuses overlong forms: 0xC0
        // 0xAF decodes to 0x2F, which is below 0x80 and belongs in one byte. Surrogates and codes
        // above 0x10FFFF are no characters either.
        static const std::uint32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };
        if (code < smallest[follow] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        out.append(m_text.substr(m_pos, static_cast<std::size_t>(follow) + 1));
        m_pos += static_cast<std::size_t>(follow) + 1;
        return true;
    }

    // Called with the cursor on the opening quote, and appends to out, so callers pass an empty
    // string. Only an unescaped quote ends the text; a line torn inside it runs into the end and
    // fails.
    bool parseString(std::string &out)
    {
        ++m_pos; // '"'
        for (;;) {
            if (atEnd()) {
                return false;
            }
            const char c = m_text[m_pos];
            if (c == '"') {
                ++m_pos;
                return true;
            }
            // Control characters must come as escapes. Without the cast, a signed char would make
            // every byte from 0x80 up negative and refuse it here.
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                if (!copyUtf8(out)) {
                    return false;
                }
                continue;
            }
            ++m_pos;
            if (atEnd()) {
                return false;
            }
            const char escaped = m_text[m_pos++];
            switch (escaped) {
            case '"':
            case '\\':
            case '/':
                out += escaped;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                std::uint32_t unit = 0;
                if (!hex4(unit)) {
                    return false;
                }
                // A character beyond 0xFFFF comes as two escapes, a high half and a low one, and
                // the second must follow at once. D83D and DE00 give 0x10000 + (0x3D << 10) +
                // 0x200 = 0x1F600.
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    std::uint32_t low = 0;
                    if (!literal("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) {
                        return false;
                    }
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    // A low half with no high half before it stands for no character.
                    return false;
                }
                appendUtf8(out, unit);
                break;
            }
            default:
                return false;
            }
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

} // namespace

const JsonValue *JsonValue::member(std::string_view name) const
{
    if (type != Type::Object) {
        return nullptr;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            // The pointer leads into this object's own list: it holds only while the object lives
            // and values is not changed.
            return &values[i];
        }
    }
    return nullptr;
}

bool ParseJson(std::string_view text, JsonValue &value)
{
    // Parsed into a value of its own, so the caller's value stays untouched when the text is
    // refused.
    JsonValue parsed;
    if (!Parser(text).parseWhole(parsed)) {
        return false;
    }
    value = std::move(parsed);
    return true;
}

// Copies unescaped stretches in one piece and breaks them only at a character that needs an
// escape. The bytes are not checked: the text must be valid UTF-8 for ParseJson to read it back.
void AppendJsonString(std::string &out, std::string_view utf8)
{
    static const char hex[] = "0123456789abcdef";
    out.reserve(out.size() + utf8.size() + 2);
    out += '"';
    std::size_t plain = 0; // the start of the characters not yet taken over
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up belong to UTF-8 characters and pass as they are. A line feed is
        // escaped, so a text never breaks the one line its value stands on.
        if (c != '"' && c != '\\' && byte >= 0x20 && byte != 0x7F) {
            continue;
        }
        // For a"b the quote at 1 first brings over the a, then plain moves to 2, and the append
        // after the loop adds the b.
        out.append(utf8.substr(plain, i - plain));
        plain = i + 1;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else {
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    out.append(utf8.substr(plain));
    out += '"';
}

} // namespace korvale
