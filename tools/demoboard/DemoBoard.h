// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvale::demo {

constexpr int DemoMinUsers = 1;
constexpr int DemoMaxUsers = 65535;

// The day a demo board was "taken": every date on the board lies on or before it,
// so that a board depends on its seed alone and not on the clock.
constexpr int DemoYear = 1996;
constexpr int DemoMonth = 3;
constexpr int DemoDay = 15;

struct DemoBoardOptions
{
    std::string dir; // the board folder; created when missing
    int users = 500; // 1 .. 65535 records in USERS.DAT
    std::uint32_t seed = 1; // the same seed gives the same board, byte for byte
    bool force = false; // write into a folder that already holds a USERS.DAT
};

struct DemoBoardReport
{
    std::string error; // why nothing (or not everything) was written; empty on success
    std::string boardDir; // the absolute board folder, ending in '/'
    std::vector<std::string> files; // every file written, relative to the board folder, '/' separated
};

// Writes a complete sample BBS home into options.dir: USERS.DAT, Velmora.Cf0,
// PROTOCOL.CFG, CONFER.CFG with file areas that hold files, NODE.CFG, LASTCALL.DAT,
// DSZLOG.<n>, BBS.DAT, FLAGS\<n>.DAT and the answers file. Returns 0 on success;
// otherwise non-zero with report->error saying why.
int GenerateDemoBoard(const DemoBoardOptions &options, DemoBoardReport *report = nullptr);

// For tests and benchmarks: generates a board in a new folder below parentDir and
// returns the folder ending in '/', ready to be used as the BBS directory. Throws
// std::runtime_error when the board cannot be written.
std::string MakeTestBoard(const std::string &parentDir, int users, std::uint32_t seed);

// The file areas a board's CONFER.CFG names are folders below the board folder,
// and every directory text the board's files hold is written in this form: the
// absolute host path with '\' for '/' and a trailing '\'. Longer paths would not
// fit the 66 characters of a file area directory.
constexpr std::size_t DemoMaxBoardPathLength = 50;
inline std::string DemoDosDirectory(const std::string &hostDir)
{
    std::string d = hostDir;
    for (char &c : d) {
        if (c == '/') {
            c = '\\';
        }
    }
    if (d.empty() || d.back() != '\\') {
        d += '\\';
    }
    return d;
}

} // namespace korvale::demo
