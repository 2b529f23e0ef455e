// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A big board for the user editor's benchmarks: USERS.DAT with n users and the
// program folder, both under a temporary directory; VELMORA and XDG_STATE_HOME
// point at them.

#include "bbsfiles/UserRecord.h"
#include "dos/DosFile.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace benchboard {

inline void writeUsers(const QString &dir, int n)
{
    using korvale::UserRecord;
    const char *first[] = { "Alice", "Bert", "Carla", "Dirk", "Elena", "Fritz", "Greta", "Hugo" };
    const char *last[] = { "Moreau", "Olsen", "Brandt", "Keller", "Varga", "Haas", "Novak", "Dahl" };
    korvale::DosFile file;
    if (file.open((dir + QStringLiteral("/USERS.DAT")).toStdString(), korvale::ShareMode::ReadWrite,
            korvale::CreateMode::Truncate)
        != 0) {
        std::fprintf(stderr, "cannot write the board\n");
        std::exit(1);
    }
    std::vector<std::uint8_t> block;
    block.reserve(1024 * UserRecord::Size);
    std::int64_t offset = 0;
    for (int i = 0; i < n; ++i) {
        UserRecord u;
        // The 64 name pairs repeat, so the number keeps each name unique: i = 65 takes first[1]
        // and last[0] and gives "Bert Moreau 65".
        u.set(UserRecord::UserName,
            std::string(first[i % 8]) + " " + last[(i / 8) % 8] + " " + std::to_string(i));
        u.set(UserRecord::LastDate, "03-14-96");
        u.set(UserRecord::SecurityLevel, static_cast<std::uint16_t>(10 + i % 200));
        u.set(UserRecord::Cleared, i % 7 != 0);
        block.insert(block.end(), u.bytes.begin(), u.bytes.end());
        // Writes once 1024 records have gathered; the second test flushes the shorter rest, so n =
        // 2500 gives blocks of 1024, 1024 and 452.
        if (block.size() >= 1024 * UserRecord::Size || i == n - 1) {
            file.writeAt(offset, block.data(), block.size());
            offset += static_cast<std::int64_t>(block.size());
            block.clear();
        }
    }
}

// Reads a whole file once in large blocks: the physical limit.
inline void readWhole(const std::string &path)
{
    korvale::DosFile file;
    file.open(path, korvale::ShareMode::ReadShared);
    std::vector<char> buffer(1 << 20);
    std::int64_t offset = 0;
    const std::int64_t length = file.size();
    while (offset < length) {
        const std::size_t got = file.readAt(offset, buffer.data(), buffer.size());
        // The length was taken before the loop, so a file that ends earlier would otherwise repeat
        // this read forever.
        if (got == 0) {
            break;
        }
        offset += static_cast<std::int64_t>(got);
    }
}

} // namespace benchboard
