// SPDX-License-Identifier: GPL-3.0-or-later
#include "bbsfiles/Board.h"

#include "dos/DosFile.h"
#include "dos/DosPath.h"
#include "dos/NumberHelpers.h"

namespace korvale {

// Builds the paths of a board's files and finds the one folder in the program folder that belongs
// to it. The path methods only join strings; disk is touched on the way through resolve, where
// BoardFolderFor turns the BBS directory into a real path, BoardFolderName turns that path into a
// single folder name, and the folder is made before its path comes back.
Board::Board(std::string programDir, std::string bbsDir, std::string folder)
    : m_programDir(std::move(programDir))
    , m_bbsDir(std::move(bbsDir))
    , m_folder(std::move(folder))
{
}

Board Board::resolve(const std::string &programDir, const std::string &bbsDir)
{
    return Board(programDir, bbsDir, BoardFolderFor(programDir, bbsDir));
}

std::string Board::configuration(int number) const
{
    return m_bbsDir + "Velmora.Cf" + IntToText(number);
}

std::string Board::flaggedFiles(std::int32_t record) const
{
    return flagsFolder() + std::to_string(record + 1) + ".DAT";
}

std::string Board::transferLog(int node) const
{
    return m_bbsDir + "DSZLOG." + IntToText(node);
}

std::string Board::onlineMessage(int node) const
{
    return m_bbsDir + "VLMNODE" + IntToText(node) + ".TXT";
}

std::string BoardFolderName(const std::string &realPath)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string name;
    for (const char c : realPath) {
        const auto byte = static_cast<unsigned char>(c);
        // '%' is escaped too, since it starts an escape: otherwise a folder really called "a%2Fb"
        // would share its name with the path "a/b".
        if (c == '/' || c == '%' || byte < 0x20 || byte == 0x7F) {
            name += '%';
            name += hex[byte >> 4];
            name += hex[byte & 0x0F];
        } else {
            name += c;
        }
    }
    // A folder name has room for 255 bytes: a longer one keeps its start and
    // a checksum (FNV-1a) of the whole path.
    constexpr std::size_t Room = 200;
    // 200 bytes, the "~" and 16 hex digits make 217, within the 255. The cut may fall inside an
    // escape; the checksum still tells the paths apart.
    if (name.size() > Room) {
        std::uint64_t hash = 14695981039346656037ull;
        for (const char c : realPath) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
        std::string sum;
        for (int shift = 60; shift >= 0; shift -= 4) {
            sum += hex[(hash >> shift) & 0x0F];
        }
        name = name.substr(0, Room) + "~" + sum;
    }
    return name;
}

std::string BoardFolderFor(const std::string &programDir, const std::string &bbsDir)
{
    // The board as this host names it, every link resolved; a board that does
    // not exist (yet) by its path as written.
    std::string real = DosRealPath(bbsDir.empty() ? std::string(".") : bbsDir);
    if (real.empty()) {
        real = DosPath::resolve(bbsDir);
        if (real.empty() || real[0] != '/') {
            const std::string cwd = DosRealPath(".");
            real = cwd + (cwd == "/" ? "" : "/") + real;
        }
        // With and without a trailing slash, a missing board must give the same folder name.
        while (real.size() > 1 && real.back() == '/') {
            real.pop_back();
        }
    }
    const std::string folder = programDir + BoardFolderName(real) + "/";
    DosMakeDirectory(folder);
    return folder;
}

} // namespace korvale
