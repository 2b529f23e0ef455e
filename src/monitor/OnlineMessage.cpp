// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/OnlineMessage.h"

#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/LockRetry.h"
#include "dos/NumberHelpers.h"
#include "dos/TextHelpers.h"

namespace korvale {

namespace {

// Builds a framed message and appends it to a node's file. OnlineMessageText sets the header and
// footer around the lines OnlineMessageBody lets through and joins them into one string, which
// AppendOnlineMessage then writes in a single call. The constants are line-drawing bytes of code
// page 437, given as numbers so that the encoding of the source does not matter.
constexpr char Horizontal = static_cast<char>(196);
constexpr char Vertical = static_cast<char>(179);
constexpr char UpperLeft = static_cast<char>(218);
constexpr char UpperRight = static_cast<char>(191);
constexpr char LowerLeft = static_cast<char>(192);
constexpr char LowerRight = static_cast<char>(217);

std::string bar(std::size_t count)
{
    return std::string(count, Horizontal);
}

} // namespace

std::vector<std::string> OnlineMessageBody(const std::vector<std::string> &memoLines)
{
    std::vector<std::string> body;
    // The marker stands behind the memo's own lines, so the walk always ends.
    for (std::size_t i = 0; i <= memoLines.size() && i < OnlineMessageMaxLines; ++i) {
        // One step past the last memo line the marker stands in for a line: a memo of 3 lines
        // takes 4 steps, the last adding nothing. With 300 lines the limit ends the walk after
        // 255.
        const std::string line
            = i < memoLines.size() ? memoLines[i].substr(0, MaxTextLength) : OnlineMessageEndMarker;
        if (line != OnlineMessageEndMarker) {
            body.push_back(line);
        }
        if (line.compare(0, OnlineMessageEndMarker.size(), OnlineMessageEndMarker) == 0) {
            break;
        }
    }
    return body;
}

std::string OnlineMessageText(const std::string &sysopName, const std::vector<std::string> &memoLines)
{
    std::vector<std::string> lines;
    // This empty line and the one at the end set the message apart from others in the same file.
    lines.emplace_back();
    lines.push_back("@X94" + std::string(1, UpperLeft) + bar(78));
    lines.push_back(std::string(1, Vertical) + "@X92  Message from @X93" + sysopName + "@X92");
    lines.push_back("@X94" + std::string(1, LowerLeft) + bar(77) + UpperRight);
    lines.push_back(std::string(36, ' ') + "@X92Message created by Dravik" + "  " + "@X94" + Vertical);
    lines.push_back(bar(78) + LowerRight);
    lines.push_back("@X91");
    for (const std::string &line : OnlineMessageBody(memoLines)) {
        lines.push_back(line);
    }
    lines.push_back("@X94 ");
    lines.push_back(bar(79));
    lines.push_back(bar(79));
    lines.push_back("@X90");
    lines.emplace_back();

    std::string text;
    for (const std::string &line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void AppendOnlineMessage(const Board &board, int node, const std::string &message)
{
    const std::string path = board.onlineMessage(node);
    DosFile file;
    const int code = OpenWithRetries(file, path, ShareMode::ReadWrite, CreateMode::OpenOrCreate);
    if (code != DosOk) {
        throw IoError::fromLastFailure(code, path);
    }
    // The offset is the file's size after the open, so the text goes behind messages already
    // waiting there.
    file.writeAt(file.size(), message.data(), message.size());
    file.close();
}

} // namespace korvale
