// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"

#include <string>
#include <vector>

namespace korvale {

// Longest line the answers file is read with; the rest of a longer line is skipped.
constexpr std::size_t AnswerLineLength = 255;

// A new user's answers as the BBS wrote them into an answers file.
struct AnswerBlock
{
    bool found = false;
    int configNumber = -1; // the Velmora.Cf<n> whose answer directory held it
    std::vector<std::string> lines; // the heading, the line after it, and on to "---"
};

// The user's block in one answers file that is open as text: the first line
// whose second character begins name + " - ", the line after it whatever it
// holds, then every line up to and including the next "---" or the end.
// `next` gives the next line and false at the end.
template <typename NextLine> AnswerBlock FindAnswerBlockIn(const std::string &name, NextLine next)
{
    AnswerBlock block;
    const std::string key = name + " - ";
    std::string line;
    while (next(line)) {
        if (line.find(key) != 1) {
            continue;
        }
        block.found = true;
        block.lines.push_back(line);
        if (next(line)) {
            block.lines.push_back(line);
            while (next(line)) {
                block.lines.push_back(line);
                if (line == "---") {
                    break;
                }
            }
        }
        break;
    }
    return block;
}

// Searches the answers files that Velmora.Cf9 down to Velmora.Cf0 name (their
// answer directory + "Answers.Txt") for the block of the user called name;
// the first block found wins. Files that are missing, empty or cannot be opened
// are passed over. Throws IoError when a read of a file that did open fails.
AnswerBlock FindAnswerBlock(const Board &board, const std::string &name);

} // namespace korvale
