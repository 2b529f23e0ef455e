// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/MonitorText.h"

namespace korvale {

// Fits texts into fixed columns, FitText by cutting or padding and AlignRight by padding alone.
std::string FitText(const std::string &text, std::size_t width)
{
    std::string result = text.substr(0, width);
    result.resize(width, ' ');
    return result;
}

std::string AlignRight(const std::string &text, std::size_t width, char filler)
{
    // "12345" at width 3 keeps all five characters.
    if (text.size() >= width) {
        return text;
    }
    return std::string(width - text.size(), filler) + text;
}

} // namespace korvale
