// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dos/FileOwner.h"

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace korvale {

// Before an operation that replaces files of the board by new ones: where
// Korvale cannot give a new file the owner, group or mode of the one it
// replaces (the board belongs to the BBS account, and Korvale runs as another
// user), the sysop is told what the new files will keep and what not, and
// asked whether to go on. A file Korvale cannot replace at all (a folder it
// may not write) is not asked about: the operation then fails at once and
// says why. False when the sysop declines: the
// operation must not run. Otherwise consent holds the agreement for the
// operation's lifetime (empty when every owner can be kept).
bool ConfirmOwnerChange(
    QWidget *parent, const std::vector<std::string> &dosPaths, std::unique_ptr<OwnerChangeConsent> &consent);

} // namespace korvale
