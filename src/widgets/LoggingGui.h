// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// The diagnostics of the file layer, the name index and the looks for the
// nodes' open files as logging categories, silent by default:
// QT_LOGGING_RULES="korvale.files.info=true" (or "korvale.*=true", or
// --verbose) switches them on.
Q_DECLARE_LOGGING_CATEGORY(lcKorvaleFiles) // korvale.files: opens, lock refusals and waits, renames
Q_DECLARE_LOGGING_CATEGORY(lcKorvaleIndex) // korvale.index: rebuilds and rebuilds skipped
Q_DECLARE_LOGGING_CATEGORY(lcKorvaleNodes) // korvale.nodes: looks for the programs that have the board open

namespace korvale {

// Hands the core's diagnostics to the two categories.
void InstallLoggingGui();
// Switches every category of the program on, debug lines included; rules in
// QT_LOGGING_RULES still win.
void EnableVerboseLoggingGui();

} // namespace korvale
