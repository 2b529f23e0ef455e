// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace korvale {

// Whether the program has a window system to open its window on: DISPLAY (X11)
// or WAYLAND_DISPLAY is set, or a platform is named (QT_QPA_PLATFORM, or the
// arguments -platform NAME or --platform NAME, as the application object
// reads them).
// Without one the application object could only abort. variable reads the
// environment (empty or missing counts as not set). The options that need no
// window are answered before this is asked.
bool DisplayGiven(
    const std::vector<std::string> &arguments, const std::function<const char *(const char *name)> &variable);
// The same for this process.
bool DisplayGiven(int argc, char **argv);

// What the program prints on standard error when it has no display, before it
// ends with NoDisplayExit: "korvale: no display: ..." and what to do.
std::string NoDisplayText();
constexpr int NoDisplayExit = 1;

} // namespace korvale
