// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace korvale {

// Where Korvale works, and the path of every file it touches there: the BBS
// directory (the board's own files, named as the nodes name them), Korvale's
// program folder, and the board's folder inside it, which holds what belongs
// to this board alone (its name index, the journal of a crunch or a sort).
// Start-up resolves it once, and so does each switch of installation; the
// rooms take it, or the one path they need from it, and never put a path
// together from a folder name themselves.
class Board
{
public:
    Board() = default;
    // The board in bbsDir whose own folder is `folder`, in the program folder
    // programDir. bbsDir ends in a separator ('\' or '/') or is empty (the
    // current folder); programDir and folder end in '/', and are empty where
    // there is none (yet). A file of a folder that is empty has no path at all
    // (an empty name, which the file layer answers "not found"), never one in
    // the current folder: until start-up has claimed the board nothing can
    // read or write its index or journal.
    Board(std::string programDir, std::string bbsDir, std::string folder);
    // Only the BBS's own files in bbsDir (a tool, a node): no program folder.
    static Board ofBbsDir(std::string bbsDir) { return Board({}, std::move(bbsDir), {}); }
    // The board in bbsDir with its folder in programDir, as BoardFolderFor
    // names it (and creates it when missing).
    static Board resolve(const std::string &programDir, const std::string &bbsDir);

    const std::string &programDir() const { return m_programDir; }
    const std::string &bbsDir() const { return m_bbsDir; }
    const std::string &folder() const { return m_folder; }
    bool hasFolder() const { return !m_folder.empty(); }

    // In the BBS directory.
    std::string userBase() const { return m_bbsDir + "USERS.DAT"; } // one 1781-byte record per user
    std::string newUserBase() const { return m_bbsDir + "USERS.$$$"; } // a crunch's or a sort's new base
    std::string userBaseBackup() const { return m_bbsDir + "USERS.BAK"; }
    std::string nodeStatus() const { return m_bbsDir + "NODE.CFG"; }
    std::string statistics() const { return m_bbsDir + "BBS.DAT"; }
    std::string lastCalls() const { return m_bbsDir + "LASTCALL.DAT"; }
    // Velmora.Cf<number>, 0 to 9.
    std::string configuration(int number) const;
    std::string protocolConfig() const { return m_bbsDir + "PROTOCOL.CFG"; }
    std::string conferenceConfig() const { return m_bbsDir + "Confer.cfg"; }
    // The folder of the flagged-files databases, ending in a separator.
    std::string flagsFolder() const { return m_bbsDir + "FLAGS\\"; }
    // The flagged-files database of the user at 0-based record number r: FLAGS\<r+1>.DAT.
    std::string flaggedFiles(std::int32_t record) const;
    // The transfer log DSZLOG.<node> and the online message file VLMNODE<node>.TXT.
    std::string transferLog(int node) const;
    std::string onlineMessage(int node) const;
    // Any other file of the BBS directory, by a name found there.
    std::string inBbsDir(const std::string &name) const { return m_bbsDir + name; }

    // In the board's own folder; empty while it has none.
    std::string userIndex() const { return inFolder(m_folder, "KORVALE.IDX"); }
    std::string maintenanceJournal() const { return inFolder(m_folder, "KORVALE.JNL"); }

    // In the program folder: the marker that exists while the fixed second
    // installation is active, and an INI file the program never reads. Empty
    // without a program folder.
    std::string installMarker() const { return inFolder(m_programDir, "!TMP!.$$$"); }
    std::string iniFile() const { return inFolder(m_programDir, "KORVALE.INI"); }

    bool operator==(const Board &other) const = default;

private:
    static std::string inFolder(const std::string &folder, const char *name)
    {
        return folder.empty() ? std::string() : folder + name;
    }

    std::string m_programDir;
    std::string m_bbsDir;
    std::string m_folder;
};

// The folder of the board in the program folder: what belongs to one board (its
// name index, the journal of a crunch or a sort) lives there, so that two
// boards never share an index. It is named after the board's real path on this
// host ('%' and '/' written as %25 and %2F, so every path gets a name of its
// own; a very long path is cut and told apart by a checksum of the whole), and
// created when missing. Ends in '/'.
std::string BoardFolderFor(const std::string &programDir, const std::string &bbsDir);
// The name of that folder for a real path.
std::string BoardFolderName(const std::string &realPath);

} // namespace korvale
