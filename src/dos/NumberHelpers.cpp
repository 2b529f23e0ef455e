// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/NumberHelpers.h"

#include "dos/TextHelpers.h"

namespace korvale {

// Pads but does not cut: 7 gives "07", while 123 stays "123".
std::string TwoDigitText(std::uint16_t n)
{
    std::string digits = std::to_string(n);
    if (digits.size() == 1) {
        digits = "0" + digits;
    }
    return digits;
}

// The result has exactly width characters: 7 in a width of 3 gives "007", and 1234 in the same
// width keeps its last digits, "234".
std::string ZeroPadText(std::uint16_t n, std::uint8_t width)
{
    return RightText(RepeatText(width, "0") + std::to_string(n), width);
}

std::string IntToText(std::int32_t n)
{
    return std::to_string(n);
}

// Takes leading spaces, one optional sign, then decimal digits or '$' and hexadecimal digits. Any
// other character, a trailing space included, makes the whole result 0, so a caller cannot tell
// bad text from a real "0".
std::int32_t TextToInt(const std::string &text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size()) {
        return 0;
    }
    std::int64_t value = 0;
    // The negative side reaches one further, so "-2147483648" is accepted. The limit is tested
    // after each digit, which keeps the 64-bit value far from overflowing however long the text
    // is.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    if (text[i] == '$') {
        ++i;
        if (i >= text.size()) {
            return 0;
        }
        for (; i < text.size(); ++i) {
            const char c = text[i];
            int digit;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            } else {
                return 0;
            }
            value = value * 16 + digit;
            // A hexadecimal number too large for 32 bits signed gives 0, as a
            // decimal one does.
            if (value > limit) {
                return 0;
            }
        }
        return static_cast<std::int32_t>(negative ? -value : value);
    }
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return 0;
        }
        value = value * 10 + (c - '0');
        if (value > limit) {
            return 0;
        }
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

// Each position counts the dots already put in: 1234567 is filled to "___1234567" and becomes
// "_.__1.234.567".
std::string BytesFieldText(std::int32_t n)
{
    std::string t = RightText(RepeatText(10, "_") + IntToText(n), 10);
    t.insert(1, ".");
    t.insert(5, ".");
    t.insert(9, ".");
    return t;
}

// Right-aligned with underscores: 42 in a width of 5 gives "___42".
std::string NumberFieldText(std::int32_t n, std::uint8_t width)
{
    return RightText(RepeatText(width, "_") + IntToText(n), width);
}

} // namespace korvale
