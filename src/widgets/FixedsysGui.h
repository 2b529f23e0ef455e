// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

namespace korvale {

// The window's one font: a monospaced face in the cell size of the DOS system
// font, so that the columns of lists and grids line up.
QFont fixedsysFont();
// The bold proportional font of the user editor's tabs.
QFont systemBoldFont();

} // namespace korvale
