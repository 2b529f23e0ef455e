// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/TransferLog.h"

#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/NumberHelpers.h"
#include "dos/TextHelpers.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>

namespace korvale {

namespace {

// The transfer kind from the first character of a log line.
std::string transferKind(const std::string &line)
{
    // An empty line yields a NUL, which matches no case, so its kind stays empty.
    const char first = line.empty() ? '\0' : line[0];
    std::string kind;
    switch (first) {
    case 'E':
        kind = "Err UL";
        break;
    case 'e':
        kind = "Err DL";
        break;
    case 'z':
        kind = "D/Load w/ Z-Modem";
        break;
    case 'Z':
        kind = "U/Load w/ Z-Modem";
        break;
    case 'h':
        kind = "D/Load w/ HS-Link";
        break;
    case 'H':
        kind = "U/Load w/ HS-Link";
        break;
    default:
        break;
    }
    // HydraCom marks its lines with a trailing -1 (the first "-1" of the line is
    // its last two characters); uploads land in a \PLAYPEN\ directory.
    const std::size_t minusOne = line.find("-1");
    // Only the first "-1" is looked at: a line with FILE-10.ZIP before its trailing -1 does not
    // count as ending in -1.
    const bool endsInMinusOne = minusOne != std::string::npos && minusOne + 2 == line.size();
    const bool playpen = line.find("\\PLAYPEN\\") != std::string::npos;
    if (first == 'H' && endsInMinusOne) {
        kind = "D/Load w/ HydraCom";
    }
    // 'R' has no case in the switch, so without both marks the kind stays empty.
    if (first == 'R' && endsInMinusOne && playpen) {
        kind = "U/Load w/ HydraCom";
    }
    if (first == 'h' && endsInMinusOne) {
        kind = "D/Load with HydraCom";
    }
    if (first == 'H' && endsInMinusOne && playpen) {
        kind = "U/Load w/ HydraCom";
    }
    return kind;
}

// The text up to the first blank; empty when there is no blank.
std::string upToBlank(const std::string &text)
{
    const std::size_t blank = text.find(' ');
    return blank == std::string::npos ? std::string() : text.substr(0, blank);
}

// Removes the text up to and including the first occurrence of marker.
void removeThrough(std::string &text, const std::string &marker)
{
    const std::size_t at = text.find(marker);
    if (at != std::string::npos) {
        text.erase(0, at + marker.size());
    }
}

} // namespace

std::string DottedNumber(std::int32_t n, std::uint8_t width)
{
    std::string text = IntToText(n);
    while (text.size() > 1 && text[0] == '0') {
        text.erase(0, 1);
    }
    // A dot before every third character from the end, down to the second one.
    // The walk stops at the second character, so "-123" becomes "-.123".
    std::string dotted;
    dotted.reserve(text.size() + text.size() / 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A dot goes in wherever the characters left are a multiple of three: 1234567 gets one at
        // index 1 (six left) and at index 4 (three left), giving 1.234.567.
        if (i >= 1 && (text.size() - i) % 3 == 0) {
            dotted += '.';
        }
        dotted += text[i];
    }
    if (dotted.size() < width) {
        dotted = std::string(width - dotted.size(), ' ') + dotted;
    }
    return dotted;
}

// Cuts the fields off the front of the text one after another, so the order of the steps matters.
// "z 1234 38400 bps 1650 cps c:/dl/file.zip 1" becomes "....FILE.ZIP .......1.234 Bytes ..1650 Cps
// D/Load w/ Z-Modem".
std::string FormatLogLine(const std::string &rawLine)
{
    const std::string line = rawLine.substr(0, MaxTextLength);
    if (!line.empty() && (line[0] == 'l' || line[0] == 'L')) {
        return "Error ";
    }
    const std::string kind = transferKind(line);

    std::string text = line.empty() ? std::string() : line.substr(1);
    const std::size_t firstNonBlank = text.find_first_not_of(' ');
    // A text of blanks only has no first non-blank and is erased whole.
    text.erase(0, firstNonBlank == std::string::npos ? text.size() : firstNonBlank);

    std::string bytes = DottedNumber(TextToInt(upToBlank(text)), 13);
    // Starts at 1 so that a blank first character stays and separates the name column from the
    // dots.
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        if (bytes[i] == ' ') {
            bytes[i] = '.';
        }
    }

    const std::size_t bps = text.find(" bps ");
    // Without " bps " four characters are dropped instead, or fewer if the text is shorter, as
    // erasing from beyond the end would throw.
    text.erase(0, bps == std::string::npos ? std::min<std::size_t>(4, text.size()) : bps + 5);

    // The cut to 6 also keeps the fill count below from going under zero, which would wrap around
    // as an unsigned size.
    std::string speed = upToBlank(text).substr(0, 6);
    speed.insert(0, 6 - speed.size(), '.');

    removeThrough(text, " cps ");
    // Slashes are turned first so that the search for the last backslash finds the end of either
    // kind of path. Only a to z are raised; other bytes stay as they are.
    for (char &c : text) {
        if (c == '/') {
            c = '\\';
        } else if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    const std::size_t lastSlash = text.rfind('\\');
    if (lastSlash != std::string::npos) {
        text.erase(0, lastSlash + 1);
    }
    // With no blank left, find returns npos and substr takes the whole rest. The cut to 12 keeps
    // the fill count from wrapping, as for the speed.
    std::string name = text.substr(0, text.find(' ')).substr(0, 12);
    name.insert(0, 12 - name.size(), '.');

    return name + bytes + " Bytes " + speed + " Cps " + kind;
}

std::vector<std::string> SplitTextLines(const std::string &text)
{
    std::vector<std::string> lines;
    const auto keep = [&](const std::string &line) { lines.push_back(line); };
    TextLineSplitter splitter;
    if (splitter.feed(text.data(), text.size(), keep)) {
        splitter.finish(keep);
    }
    return lines;
}

namespace {

// Opens the log shared; Locked or Missing when that fails.
std::optional<TransferLogRead::Result> openLog(DosFile &file, const Board &board, int node)
{
    const int code = file.open(board.transferLog(node), ShareMode::ReadShared);
    // Kept apart from the other errors because apply leaves a locked log's line count alone but
    // resets that of a missing one.
    if (code == DosAccessDenied) {
        return TransferLogRead::Result::Locked;
    }
    if (code != DosOk) {
        return TransferLogRead::Result::Missing;
    }
    return std::nullopt;
}

// Reads the open log from its start in pieces, counting its lines and keeping
// the text of those after the first skip.
void readLines(const DosFile &file, std::int32_t skip, TransferLogRead &read)
{
    read.skipped = skip;
    const auto take = [&](const std::string &line) {
        // The count covers the skipped lines as well: with skip 10 and a log of 12 lines, count
        // ends at 12 and lines holds the 11th and 12th.
        if (++read.count > skip) {
            read.lines.push_back(line);
        }
    };
    TextLineSplitter splitter;
    // The pieces need not end at line ends; the splitter carries an unfinished line over to the
    // next one.
    std::vector<char> piece(64 * 1024);
    std::int64_t offset = 0;
    try {
        for (;;) {
            const std::size_t got = file.readAt(offset, piece.data(), piece.size());
            if (got == 0) {
                break;
            }
            offset += static_cast<std::int64_t>(got);
            if (!splitter.feed(piece.data(), got, take)) {
                break;
            }
        }
    } catch (const IoError &) {
        // Returns without finish, so a line cut short by the error is neither counted nor kept.
        read.result = TransferLogRead::Result::ReadFailed;
        return;
    }
    splitter.finish(take);
    read.result = TransferLogRead::Result::Read;
}

} // namespace

TransferLogRead ReadTransferLog(const Board &board, int node, std::int32_t skip)
{
    TransferLogRead read;
    DosFile file;
    if (const auto failed = openLog(file, board, node)) {
        read.result = *failed;
        return read;
    }
    readLines(file, skip, read);
    return read;
}

std::string TransferLogView::titleFor(int node)
{
    return " DSZ-Logfile Viewer for Node # " + IntToText(node) + std::string(43, ' ');
}

// Reads only what the list lacks, then leaves it to apply to work out the update. A node out of
// range gives an update that changes nothing.
TransferLogView::Update TransferLogView::load(const Board &board, int node)
{
    if (node < 0 || node >= static_cast<int>(m_shownLogLines.size())) {
        return Update();
    }
    TransferLogRead read;
    DosFile file;
    if (const auto failed = openLog(file, board, node)) {
        // Failures go through apply too, since a missing log has to reset the node's line count
        // and stamp.
        read.result = *failed;
        return apply(node, read);
    }
    // The same test as in apply, made before apply changes the state it rests on. If the two
    // differed, a restarting list would get lines that do not begin at the first.
    const bool restart = m_shownLogLines[node] == 0 || node != m_lastLogNode;
    // A busy node's log is shown again on every refresh; while the file stays as
    // the last read found it, that read's count is the answer.
    const FileStamp stamp = file.stamp();
    if (!restart && stamp.known() && stamp == m_stamps[node]) {
        read.result = TransferLogRead::Result::Unchanged;
        // No lines come with this result; the count lets apply still select the last line.
        read.count = m_stampedCounts[node];
        return apply(node, read);
    }
    readLines(file, restart ? 0 : m_shownLogLines[node], read);
    file.close();
    const Update update = apply(node, read);
    // Only a complete read leaves its stamp behind. After a failed one the blank stamp makes the
    // next load read the log again.
    m_stamps[node] = read.result == TransferLogRead::Result::Read ? stamp : FileStamp {};
    m_stampedCounts[node] = read.count;
    return update;
}

TransferLogView::Update TransferLogView::apply(int node, const TransferLogRead &read)
{
    Update update;
    if (node < 0 || node >= static_cast<int>(m_shownLogLines.size())) {
        return update;
    }
    // The count and the last node stay, so a later load goes on where the list stopped.
    if (read.result == TransferLogRead::Result::Locked) {
        return update;
    }
    if (read.result == TransferLogRead::Result::Missing) {
        // The list itself is not touched here, but once the log can be opened again the zero makes
        // the view restart.
        m_shownLogLines[node] = 0;
        m_stamps[node] = FileStamp {};
        return update;
    }
    update.changed = true;
    if (m_shownLogLines[node] == 0 || node != m_lastLogNode) {
        update.restart = true;
        update.title = titleFor(node);
        // When the viewer comes back to a node, its old count is still stored although the list
        // has since shown another log; without this its first lines would be left out.
        m_shownLogLines[node] = 0;
    }
    m_lastLogNode = node;
    // Lines are numbered from 1; read.lines begins after the first read.skipped.
    for (std::int32_t number = m_shownLogLines[node] + 1; number <= read.count; ++number) {
        // With 10 lines shown and 10 skipped, number 11 maps to index 0.
        const std::int32_t at = number - 1 - read.skipped;
        // Ends the loop when the read does not hold the wanted line, so the shown count never runs
        // ahead of what was appended.
        if (at < 0 || at >= static_cast<std::int32_t>(read.lines.size())) {
            break;
        }
        // Five digits at most: 12 gives 00012, and 123456 shows as 23456.
        update.append.push_back(RightText(std::string(5, '0') + IntToText(number), 5) + ": "
            + FormatLogLine(read.lines[static_cast<std::size_t>(at)]));
        // Advanced line by line, so what a failed read did deliver is not appended twice.
        m_shownLogLines[node] = number;
    }
    // Rows count from 0, hence the minus one; an empty log gives -1, no selection. After a failed
    // read the selection stays where it is.
    if (read.result != TransferLogRead::Result::ReadFailed) {
        update.select = read.count - 1;
    }
    return update;
}

} // namespace korvale
