// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"
#include "dos/DosError.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace korvale::fuzz {

// A board folder of one fuzzer process: a fresh folder below $TMPDIR (or /tmp),
// removed when the process ends normally. A harness writes the fuzzer's bytes
// into one of its files and hands the folder to the real reader.
class FuzzBoard
{
public:
    FuzzBoard();
    ~FuzzBoard();
    FuzzBoard(const FuzzBoard &) = delete;
    FuzzBoard &operator=(const FuzzBoard &) = delete;

    // The folder as the program names directories: ending in '/'.
    const std::string &dir() const { return m_dir; }
    // The folder as a board: its BBS directory and its own folder (the name index).
    Board files() const { return Board(m_dir, m_dir, m_dir); }
    // The file at name (relative, '/' separated; folders are created) afterwards
    // holds exactly these bytes.
    void put(const std::string &name, const std::uint8_t *data, std::size_t size) const;

private:
    std::string m_dir;
};

// Writes the input into the board's file name and calls read. IoError is the
// program's answer to a broken file (the error box); it ends the input quietly.
template <typename Read>
int ReadInput(
    const FuzzBoard &board, const std::string &name, const std::uint8_t *data, std::size_t size, Read &&read)
{
    board.put(name, data, size);
    try {
        read();
    } catch (const IoError &) {
    }
    return 0;
}

// A property every input must keep; a broken one is a finding like a crash.
inline void Expect(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

} // namespace korvale::fuzz
