#pragma once

#include <cstdint>

namespace korvale {

// DOS code page 437 as one fixed table: every byte 0..255 is one character, and
// that character maps back to the same byte.
char16_t Cp437ToUnicode(std::uint8_t byte);
// The byte of a character, or -1 when code page 437 cannot hold it.
int UnicodeToCp437(char32_t character);

} // namespace korvale
