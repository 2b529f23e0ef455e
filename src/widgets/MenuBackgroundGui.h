// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QAbstractItemView;

namespace korvale {

// Gives a list or a grid the background colour of the menus, and keeps it so
// while the program runs: when the palette or the style changes (a dark theme
// switched on), the colour is taken again from the palette then in force.
// Every other colour follows the palette as in any control, so the text stays
// readable on the background.
void UseMenuBackground(QAbstractItemView *view);

} // namespace korvale
