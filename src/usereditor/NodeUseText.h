// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dos/FileUseCheck.h"

#include <string>
#include <vector>

namespace korvale {

// The operations that refuse while another program uses the file they would
// replace or delete.
enum class NodeUseAction { Crunch, Sort, DeleteFlaggedFile, DeleteFlagDatabase };

// Why the operation does not run: "dosbox (pid 4177) has USERS.DAT open: end
// the nodes first, then crunch". fileName as the sysop knows it ("USERS.DAT",
// "FLAGS\12.DAT").
std::string InUseText(const FileUse &use, const std::string &fileName, NodeUseAction action);
// After the replace or delete: the programs that still have the old file open
// write where nobody reads any more.
std::string StillOpenText(
    const std::vector<OpenFileHolder> &holders, const std::string &fileName, NodeUseAction action);
// Once per run, when some processes could not be looked at.
std::string ProcessesHiddenText(const FileUse &use);

} // namespace korvale
