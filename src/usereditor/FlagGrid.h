// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/FlaggedFileRecord.h"

#include <array>
#include <string>

namespace korvale {

// The texts of the flagged-files grid on page 5.
constexpr int FlagGridColumns = 6;
// The grid's headings, columns 0 to 5.
extern const std::array<const char *, FlagGridColumns> FlagGridHeadings;
// The cell texts of the k-th shown entry (k from 1), right-aligned by blanks.
std::array<std::string, FlagGridColumns> FlagRowCells(int k, const FlaggedFileRecord &entry);

} // namespace korvale
