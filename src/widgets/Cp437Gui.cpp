// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/Cp437Gui.h"

#include "dos/CodePage437.h"

namespace korvale {

// Converts between code page 437 bytes and Qt text one character at a time, with a strict and a
// dropping way back to bytes.
QString fromCp437(const std::string &bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (char c : bytes) {
        // Where char is signed, a byte from 0x80 up would be negative without the cast.
        text.append(QChar(Cp437ToUnicode(static_cast<std::uint8_t>(c))));
    }
    return text;
}

bool toCp437(const QString &text, std::string &bytes)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (QChar ch : text) {
        const int b = UnicodeToCp437(ch.unicode());
        if (b < 0) {
            return false;
        }
        out.push_back(static_cast<char>(b));
    }
    // Assigned only after the whole text has converted, so a failure halfway leaves the caller's
    // string as it was.
    bytes = std::move(out);
    return true;
}

std::string toCp437(const QString &text)
{
    std::string out;
    for (QChar ch : text) {
        const int b = UnicodeToCp437(ch.unicode());
        if (b >= 0) {
            out.push_back(static_cast<char>(b));
        }
    }
    return out;
}

bool isCp437(QChar character)
{
    return UnicodeToCp437(character.unicode()) >= 0;
}

} // namespace korvale
