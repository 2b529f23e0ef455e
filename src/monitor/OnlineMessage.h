// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"

#include <string>
#include <vector>

namespace korvale {

// The text that ends a message when a memo line begins with it.
inline const std::string OnlineMessageEndMarker = "{##}[EOF]{##}";
// At most this many memo lines make a message.
constexpr std::size_t OnlineMessageMaxLines = 255;

// The memo lines that go into a message: up to the first line that begins with
// the end marker (that line is written unless it is the marker itself), at most
// 255 lines, each cut to 255 characters.
std::vector<std::string> OnlineMessageBody(const std::vector<std::string> &memoLines);

// One whole message in code page 437 bytes, line ends CR LF: the framed header
// naming the sender, the body lines, the footer.
std::string OnlineMessageText(const std::string &sysopName, const std::vector<std::string> &memoLines);

// Appends one message to the node's file VLMNODE<n>.TXT, which the BBS shows to
// the user on node n, creating the file only when it does not
// exist (an existing message the BBS has not yet shown is never cut). A file held
// locked is retried 40 times 100 ms apart. Throws IoError when the file can
// neither be opened nor created, or the write fails.
void AppendOnlineMessage(const Board &board, int node, const std::string &message);

} // namespace korvale
