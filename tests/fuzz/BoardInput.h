// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace korvale::fuzz {

// A whole board as one fuzzer input: files one after another, each as a byte
// of name length, the name (relative, '/' separated), four bytes of size
// (little-endian) and the bytes. A size beyond the input's end takes what is
// left. The seeds are written in this form; the harness reads it back.
using BoardInputFile = std::pair<std::string, std::vector<std::uint8_t>>;

inline void PackBoardFile(
    std::vector<std::uint8_t> &input, const std::string &name, const std::vector<std::uint8_t> &bytes)
{
    input.push_back(static_cast<std::uint8_t>(name.size()));
    input.insert(input.end(), name.begin(), name.end());
    const auto size = static_cast<std::uint32_t>(bytes.size());
    for (int shift = 0; shift < 32; shift += 8) {
        input.push_back(static_cast<std::uint8_t>(size >> shift));
    }
    input.insert(input.end(), bytes.begin(), bytes.end());
}

// A name the harness writes: at most two parts of letters, digits and
// ". $ ~ _ -", none of them "." or "..": nothing lands outside the board.
inline bool BoardInputNameSafe(const std::string &name)
{
    if (name.empty() || name.size() > 64) {
        return false;
    }
    int parts = 1;
    std::string part;
    for (std::size_t k = 0; k <= name.size(); ++k) {
        const char c = k < name.size() ? name[k] : '/';
        if (c == '/') {
            if (part.empty() || part == "." || part == ".." || ++parts > 3) {
                return false;
            }
            part.clear();
            continue;
        }
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || c == '.' || c == '$' || c == '~' || c == '_' || c == '-';
        if (!plain) {
            return false;
        }
        part += c;
    }
    return true;
}

inline std::vector<BoardInputFile> UnpackBoardInput(const std::uint8_t *data, std::size_t size)
{
    std::vector<BoardInputFile> files;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t nameLength = data[at++];
        if (size - at < nameLength) {
            break;
        }
        std::string name(reinterpret_cast<const char *>(data + at), nameLength);
        at += nameLength;
        std::uint32_t length = 0;
        for (int shift = 0; shift < 32 && at < size; shift += 8) {
            length |= static_cast<std::uint32_t>(data[at++]) << shift;
        }
        const std::size_t take = std::min<std::size_t>(length, size - at);
        files.emplace_back(std::move(name), std::vector<std::uint8_t>(data + at, data + at + take));
        at += take;
    }
    return files;
}

} // namespace korvale::fuzz
