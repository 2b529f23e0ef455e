// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/PendingEdits.h"

#include <cstdint>
#include <string>

namespace korvale {

// The sysop's texts about pending edits, in UTF-8.

// The notice of what became of an edit: "Applied the pending changes to
// <name> after the logoff from node <n>: LOCATION, SECURITY LEVEL", that it
// stays pending and why, that it could not be written, or why its file was
// set aside.
std::string PendingEditNotice(const PendingEdits::Report &report);
// How long ago an edit was made: "just now", "12 min", "3 h 5 min", "2 d".
std::string PendingEditAge(std::int64_t seconds);
// The list's status column.
std::string PendingEditStatus(PendingEdits::State state, const std::string &reason);
// The fields of an edit by the form's captions.
std::string PendingEditFields(const PendingEdit &edit);

} // namespace korvale
