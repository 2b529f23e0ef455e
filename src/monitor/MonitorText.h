// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

namespace korvale {

// The text padded with blanks on the right, or cut, to exactly width characters.
std::string FitText(const std::string &text, std::size_t width);
// The text with width - length blanks in front (none when it is that long already).
std::string AlignRight(const std::string &text, std::size_t width, char filler = ' ');

} // namespace korvale
