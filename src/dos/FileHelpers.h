// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace korvale {

// Whole-file routines on top of DosFile.
bool FileExists(const std::string &name);
std::int32_t FileSizeOf(const std::string &name);
bool EraseFile(const std::string &name);
// Throws IoError when the source cannot be opened, the destination cannot be
// created, or reading or writing fails. The copy replaces the destination as a
// whole, atomically, keeping its owner and mode (a new one takes the source's);
// a destination that is a link or no regular file is refused.
void CopyDataFile(const std::string &source, const std::string &destination);
// Writes text as the whole new content of the file, atomically (the old bytes
// or the new ones, never a mix), keeping the owner and mode of the file it
// replaces. 0 or the DOS code; never throws.
int WriteWholeFile(const std::string &name, const std::string &text);

} // namespace korvale
