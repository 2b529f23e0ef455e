// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace korvale {

// Numbers as texts, and texts as numbers, the way the form and the BBS write them.
std::string TwoDigitText(std::uint16_t n);
std::string ZeroPadText(std::uint16_t n, std::uint8_t width);
std::string IntToText(std::int32_t n);
std::int32_t TextToInt(const std::string &text);
std::string BytesFieldText(std::int32_t n);
std::string NumberFieldText(std::int32_t n, std::uint8_t width);

} // namespace korvale
