// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "demoboard/DemoRandom.h"

#include <cstdint>
#include <string>

namespace korvale::demo {

// The kinds of transfer that the protocol drivers of the nodes log.
enum class DszKind {
    ZmodemDown, // "z"
    ZmodemUp, // "Z"
    HsLinkDown, // "h"
    HsLinkUp, // "H"
    HydraDown, // "H" ending in -1
    HydraDownAlt, // "h" ending in -1
    HydraUp, // "H" ending in -1, into the PLAYPEN folder
    HydraUpR, // "R" ending in -1, into the PLAYPEN folder
    ErrorDown, // "e"
    ErrorUp, // "E"
    Aborted, // "L"
};

struct DszTransfer
{
    DszKind kind = DszKind::ZmodemDown;
    std::int32_t size = 0;
    int bps = 28800;
    int cps = 2900;
    int errors = 0;
    int blockSize = 1024;
    int serial = 0; // registration number the driver writes at the end
    std::string path; // the file with its folder, as the node sees it
    bool paddedSpeed = false; // two blanks between "bps" and the speed, as some drivers write
};

inline bool DszIsUpload(DszKind kind)
{
    return kind == DszKind::ZmodemUp || kind == DszKind::HsLinkUp || kind == DszKind::HydraUp
        || kind == DszKind::HydraUpR || kind == DszKind::ErrorUp;
}

inline bool DszIsHydra(DszKind kind)
{
    return kind == DszKind::HydraDown || kind == DszKind::HydraDownAlt || kind == DszKind::HydraUp
        || kind == DszKind::HydraUpR;
}

inline char DszLetter(DszKind kind)
{
    switch (kind) {
    case DszKind::ZmodemDown:
        return 'z';
    case DszKind::ZmodemUp:
        return 'Z';
    case DszKind::HsLinkDown:
    case DszKind::HydraDownAlt:
        return 'h';
    case DszKind::HsLinkUp:
    case DszKind::HydraDown:
    case DszKind::HydraUp:
        return 'H';
    case DszKind::HydraUpR:
        return 'R';
    case DszKind::ErrorDown:
        return 'e';
    case DszKind::ErrorUp:
        return 'E';
    case DszKind::Aborted:
        return 'L';
    }
    return 'z';
}

inline std::string DszRightAligned(long long n, std::size_t width)
{
    std::string text = std::to_string(n);
    if (text.size() < width) {
        text.insert(0, width - text.size(), ' ');
    }
    return text;
}

// One line of a DSZ-style transfer log:
//   z  46532 28800 bps 3016 cps   0 errors     4 1024 \BBS\FILES\UTILS\DEMO.ZIP 2417
// HydraCom lines end with -1 instead of the serial number.
inline std::string DszLogLine(const DszTransfer &t)
{
    std::string line(1, DszLetter(t.kind));
    line += ' ';
    line += DszRightAligned(t.size, 6);
    line += ' ';
    line += DszRightAligned(t.bps, 5);
    line += t.paddedSpeed ? " bps  " : " bps ";
    line += std::to_string(t.cps);
    line += " cps ";
    line += DszRightAligned(t.errors, 3);
    line += " errors ";
    line += DszRightAligned(t.errors * 3, 5);
    line += ' ';
    line += std::to_string(t.blockSize);
    line += ' ';
    line += t.path;
    line += ' ';
    line += DszIsHydra(t.kind) ? std::string("-1") : std::to_string(t.serial);
    return line;
}

// A plausible speed in characters per second for a connection: about a tenth of
// the bits per second, less for a bad line, nothing much for an aborted one.
inline int DszCps(DemoRandom &rng, int bps, DszKind kind)
{
    const int best = bps / 10;
    if (kind == DszKind::Aborted || kind == DszKind::ErrorDown || kind == DszKind::ErrorUp) {
        return rng.between(1, best / 3 + 1);
    }
    return rng.between(best * 70 / 100, best * 98 / 100 + 1);
}

} // namespace korvale::demo
