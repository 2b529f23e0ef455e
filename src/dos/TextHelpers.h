// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvale {

// Texts are counted strings of single-byte characters: every routine that returns
// a text cuts it to this length.
constexpr std::size_t MaxTextLength = 255;

std::string RepeatText(std::uint8_t count, const std::string &text);
std::string RightText(const std::string &text, std::uint8_t count);
std::string RemoveBlanks(const std::string &text);
std::string UpperText(const std::string &text);
std::string TextToCString(const std::string &text);

// Dates as the BBS writes them.
std::string TodayText();
// The date of a given day in the BBS's MM-DD-YY form (TodayText uses it).
std::string DateText(int year, int month, int day);
std::string DateFieldText(const std::string &date);

// A text of the board as the sysop reads it in a report or on the terminal
// (not cut: it is no text of the BBS's files): a control byte, such as an
// escape sequence in a caller's name, is written \xNN, so that none reaches
// the terminal.
std::string PrintableText(const std::string &text);

} // namespace korvale
