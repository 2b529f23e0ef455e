// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/TextHelpers.h"

#include "dos/NumberHelpers.h"

#include <ctime>

namespace korvale {

namespace {

// Builds the counted texts and MM-DD-YY dates of the board. The private cut is the common limit: a
// routine applies it to its input or to its finished result, so a longer string loses its tail.
// TodayText feeds DateText, and DateFieldText uses RemoveBlanks to judge whether a date is filled
// in. PrintableText stands apart and has no length limit.
std::string cut(std::string text)
{
    if (text.size() > MaxTextLength) {
        text.resize(MaxTextLength);
    }
    return text;
}

} // namespace

std::string RepeatText(std::uint8_t count, const std::string &text)
{
    std::string result;
    // Stops once the limit is reached: "abcd" 100 times ends after 64 rounds with 256 characters,
    // and cut drops the last one.
    for (unsigned i = 0; i < count && result.size() < MaxTextLength; ++i) {
        result = text + result;
    }
    return cut(result);
}

std::string RightText(const std::string &text, std::uint8_t count)
{
    const std::string t = cut(text);
    // Without this test size() - count would wrap around and substr would throw.
    if (count > t.size()) {
        return t;
    }
    return t.substr(t.size() - count);
}

std::string RemoveBlanks(const std::string &text)
{
    std::string result;
    for (char c : cut(text)) {
        if (c != ' ') {
            result += c;
        }
    }
    return result;
}

std::string UpperText(const std::string &text)
{
    std::string result = cut(text);
    for (char &c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

std::string DateText(int year, int month, int day)
{
    const std::string yearText = std::to_string(year);
    // 2024 gives "24" from its own digits; a shorter year such as 99 goes through the remainder.
    const std::string yy
        = yearText.size() >= 4 ? yearText.substr(2, 2) : TwoDigitText(static_cast<std::uint16_t>(year % 100));
    return TwoDigitText(static_cast<std::uint16_t>(month)) + "-"
        + TwoDigitText(static_cast<std::uint16_t>(day)) + "-" + yy;
}

std::string TodayText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return DateText(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string DateFieldText(const std::string &date)
{
    const std::string compact = RemoveBlanks(date);
    // An unfilled "  /  /  " has two characters besides blanks and gets the placeholder. An
    // accepted date is returned with its blanks.
    if (compact.empty() || compact.size() != 8) {
        return "__-__-__";
    }
    std::string result = cut(date);
    for (char &c : result) {
        if (c == '/') {
            c = '-';
        }
    }
    return result;
}

std::string TextToCString(const std::string &text)
{
    // std::string keeps its own terminator; c_str() of the result is the C text.
    return cut(text);
}

std::string PrintableText(const std::string &text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Plain char may be signed: without the cast, bytes from 0x80 up would compare below 0x20
        // and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace korvale
