// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvale {

// One folder whose files are renamed in bulk (the flagged-files databases of a
// whole user base). The folder is resolved once; the names given to the calls
// below are names inside it, exactly as listed or as to be created, so that
// thousands of renames need no case-insensitive lookup each.
class DosFolder
{
public:
    enum class Entry { Missing, File, Other };

    DosFolder() = default;
    ~DosFolder();
    DosFolder(const DosFolder &) = delete;
    DosFolder &operator=(const DosFolder &) = delete;

    // Opens the folder. 0 or the DOS code (3 when it does not exist).
    int open(const std::string &dosPath);
    bool isOpen() const { return m_fd >= 0; }
    void close();
    // The folder's path on this host.
    const std::string &hostPath() const { return m_hostPath; }

    // Every name in the folder, "." and ".." left out.
    std::vector<std::string> list() const;
    Entry entry(const std::string &name) const;
    // The inode of a regular file: which file a name stands for right now.
    bool inodeOf(const std::string &name, std::uint64_t &inode) const;
    // Renames inside the folder; never replaces (code 5 when the target exists).
    // Like every write, refused while the board is only read (WriteGate).
    int rename(const std::string &from, const std::string &to);
    int erase(const std::string &name);
    // Deletes Korvale's own temporary files that a crash left here (their
    // process is gone); every other name stays. The names deleted.
    std::vector<std::string> removeDeadTemporaries();
    // Makes the renames and deletions so far durable.
    void sync();

private:
    int m_fd = -1;
    std::string m_hostPath;
};

} // namespace korvale
