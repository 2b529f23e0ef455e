// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/BoardHistory.h"

#include "bbsfiles/UserRecord.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/FileHelpers.h"
#include "dos/FileStamp.h"

#include <optional>
#include <utility>

namespace korvale {

namespace {

// More than the longest list of long paths needs; a larger file is not read beyond it.
constexpr std::size_t MaxHistoryBytes = 64 * 1024;
const std::string Heading
    = "# Boards Korvale opened, most recent first: seconds since 1970, a tab, the board\n";

// The bytes that stand for themselves in the file. Those from 0x80 up count as plain, so accented
// folder names stay as they are; the parameter is unsigned, since a negative char would fall below
// 0x20.
bool plainByte(unsigned char c)
{
    return c >= 0x20 && c != 0x7f && c != '%';
}

// Writes a byte that is not plain as '%' and two hex digits, high half first: a tab, 0x09, becomes
// "%09" and '%' itself, 0x25, becomes "%25". A folder with a line break in its name thus still
// takes one line.
std::string escaped(const std::string &folder)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : folder) {
        const auto c = static_cast<unsigned char>(ch);
        if (plainByte(c)) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The folder of a line, or false when the text is not one written by escaped().
bool unescaped(const std::string &text, std::string &folder)
{
    folder.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c != '%') {
            if (!plainByte(c)) {
                return false;
            }
            folder += text[i];
            continue;
        }
        // Both digits must be there: in "ab%4" the '%' is at 2, and 2 + 2 reaches the size 4, so
        // the text is refused.
        if (i + 2 >= text.size()) {
            return false;
        }
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return false;
        }
        // "%2F" gives 2 * 16 + 15 = 47, a '/'. The step below skips the two digits, and the loop
        // itself the '%'.
        folder += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return !folder.empty();
}

bool parseLine(const std::string &line, RememberedBoard &board)
{
    const std::size_t tab = line.find('\t');
    // Up to 18 digits: no overflow of the 64-bit count.
    if (tab == std::string::npos || tab == 0 || tab > 18) {
        return false;
    }
    std::int64_t opened = 0;
    for (std::size_t i = 0; i < tab; ++i) {
        if (line[i] < '0' || line[i] > '9') {
            return false;
        }
        opened = opened * 10 + (line[i] - '0');
    }
    board.opened = opened;
    return unescaped(line.substr(tab + 1), board.folder);
}

// Compares the texts first, which needs no look at the disk. A folder that does not resolve
// matches by its text alone, so two different boards that are both gone are not taken for one.
bool sameBoard(const std::string &a, const std::string &b)
{
    if (a == b) {
        return true;
    }
    const std::string realA = DosRealPath(a);
    return !realA.empty() && realA == DosRealPath(b);
}

} // namespace

std::string BoardHistoryPath(const std::string &programDir)
{
    return programDir.empty() ? std::string() : programDir + "recent-boards";
}

std::vector<RememberedBoard> ParseBoardHistory(const std::string &text)
{
    std::vector<RememberedBoard> boards;
    std::size_t start = 0;
    while (start < text.size() && boards.size() < MaxRememberedBoards) {
        std::size_t end = text.find('\n', start);
        // The last line may lack its line break; start then ends up past the text and the loop
        // stops.
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        RememberedBoard board;
        if (!line.empty() && line[0] != '#' && parseLine(line, board)) {
            boards.push_back(std::move(board));
        }
    }
    return boards;
}

std::string BoardHistoryText(const std::vector<RememberedBoard> &boards)
{
    std::string text = Heading;
    for (const RememberedBoard &board : boards) {
        // parseLine takes digits only, so a minus sign would cost the whole line: a negative time
        // is written as 0.
        text += std::to_string(board.opened < 0 ? 0 : board.opened) + '\t' + escaped(board.folder) + '\n';
    }
    return text;
}

std::vector<RememberedBoard> ReadBoardHistory(const std::string &programDir)
{
    DosFile file;
    if (file.open(BoardHistoryPath(programDir), ShareMode::ReadShared) != DosOk) {
        return {};
    }
    std::string text(MaxHistoryBytes, '\0');
    try {
        // readAt fills the buffer before resize cuts it to the bytes read, so the padding zeros do
        // not reach the parser.
        text.resize(file.readAt(0, text.data(), text.size()));
    } catch (const IoError &) {
        return {};
    }
    return ParseBoardHistory(text);
}

int RememberBoard(const std::string &programDir, const std::string &folder, std::int64_t now)
{
    // The new entry goes in first and the old ones follow in their order while there is room: with
    // ten other boards in the file, the last one falls out.
    std::vector<RememberedBoard> boards { { folder, now } };
    for (RememberedBoard &board : ReadBoardHistory(programDir)) {
        if (boards.size() < MaxRememberedBoards && !sameBoard(board.folder, folder)) {
            boards.push_back(std::move(board));
        }
    }
    const std::string text = BoardHistoryText(boards);
    return WriteWholeFile(BoardHistoryPath(programDir), text);
}

namespace {

struct NotedBoard
{
    std::string programDir;
    std::string folder;
};

std::optional<NotedBoard> &notedBoard()
{
    static std::optional<NotedBoard> noted;
    return noted;
}

} // namespace

void NoteBoardToRemember(const std::string &programDir, const std::string &folder)
{
    notedBoard() = NotedBoard { programDir, folder };
}

int RememberNotedBoard(std::int64_t now)
{
    // The note is taken out before the list is written, so a second call returns 0 without
    // writing, even when the first write failed.
    const std::optional<NotedBoard> noted = std::exchange(notedBoard(), std::nullopt);
    return noted ? RememberBoard(noted->programDir, noted->folder, now) : 0;
}

void ForgetNotedBoard()
{
    notedBoard().reset();
}

std::int64_t BoardUserCount(const std::string &folder)
{
    const bool separated = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
    const FileStamp users = FileStamp::ofPath(folder + (separated ? "" : "/") + "USERS.DAT");
    if (!users.known() || !users.regular) {
        return -1;
    }
    // Integer division drops an unfinished record at the end: a file of two and a half records
    // counts as 2 users.
    return users.size / static_cast<std::int64_t>(UserRecord::Size);
}

} // namespace korvale
