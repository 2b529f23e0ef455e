// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace korvale {

// DOS code page 437 as one fixed table: every byte 0..255 is one character, and
// that character maps back to the same byte.
char16_t Cp437ToUnicode(std::uint8_t byte);
// The byte of a character, or -1 when code page 437 cannot hold it.
int UnicodeToCp437(char32_t character);

// A host file name (UTF-8, as Linux names files here) in code page 437: false
// when it is no valid UTF-8 or holds a character code page 437 cannot hold.
// Plain ASCII stays as it is.
bool Utf8ToCp437(const std::string &utf8, std::string &cp437);
// Text of code page 437 as UTF-8 (ASCII stays as it is).
std::string Cp437ToUtf8(const std::string &cp437);

} // namespace korvale
