// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/FlagGrid.h"

#include "dos/NumberHelpers.h"

namespace korvale {

namespace {

// Turns a flagged-file record into the grid's six cell texts, whose order must match
// FlagGridHeadings, padding them on the left to a fixed width per column.
std::string rightAligned(const std::string &text, std::size_t width)
{
    // With width 6, "12" gets four blanks in front; a text of that width or longer is returned
    // whole, not cut.
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

} // namespace

const std::array<const char *, FlagGridColumns> FlagGridHeadings
    = { "File #", "Filename", "Filesize", "Conf.#", "Area", "P/F" };

std::array<std::string, FlagGridColumns> FlagRowCells(int k, const FlaggedFileRecord &entry)
{
    using F = FlaggedFileRecord;
    return {
        rightAligned(IntToText(k), 6),
        rightAligned(entry.get(F::FlaggedName), 13),
        rightAligned(IntToText(entry.get(F::FlaggedSize)), 10),
        rightAligned(IntToText(entry.get(F::FlaggedConference)), 6),
        rightAligned(IntToText(entry.get(F::FlaggedArea)), 4),
        entry.get(F::FlaggedFree) ? std::string("Free") : std::string(" Pay"),
    };
}

} // namespace korvale
