// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "usereditor/NodeUseText.h"

#include <string>

class QWidget;

namespace korvale {

// The boxes of the check that no other program uses a file an operation is
// about to replace or delete.

// Watches the file before the operation (FileUseCheck::watch, with a busy
// cursor). False when another program uses it, after a box that names it, or
// when the program is ending; true when the operation may go on. The first time
// in a run that some processes could not be looked at, a notice says so.
bool WatchForNodes(QWidget *parent, FileUseCheck &check, const std::string &fileName, NodeUseAction action);
// The box of a check that found the file in use.
void ShowFileInUse(QWidget *parent, const FileUse &use, const std::string &fileName, NodeUseAction action);
// After the replace or delete: a warning when programs still have the old file open.
void WarnOldFileHolders(
    QWidget *parent, const FileUseCheck &check, const std::string &fileName, NodeUseAction action);

} // namespace korvale
