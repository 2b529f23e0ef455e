// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace korvale {

// Where this Korvale may write. While another Korvale works on the board, this
// one only reads it: the file layer refuses every write, create, rename and
// delete below the board's folder with code 5 (cause ReadOnlyBoard, which is not
// waited for), so nothing that would change the board runs, whichever page or
// timer asks, and every failure box tells the reason. The flag has one owner:
// start-up (and the installation switch) set it from the board's claim.
//
// reason is the sysop's text for every refusal.
void SetReadOnlyBoard(const std::string &dosDir, const std::string &reason);
void ClearReadOnlyBoard();
bool BoardReadOnly();
std::string ReadOnlyBoardReason();

// 0 when the host file may be written (created, renamed, deleted); otherwise the
// refusal is noted for dosPath and 5 returned.
int CheckWritable(const std::string &hostPath, const std::string &dosPath);

} // namespace korvale
