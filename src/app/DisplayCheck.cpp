// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DisplayCheck.h"

#include <cstdlib>

namespace korvale {

namespace {

// The null test has to come first: getenv returns null for a name that is not in the environment,
// and reading its first character would crash.
bool set(const std::function<const char *(const char *)> &variable, const char *name)
{
    const char *value = variable(name);
    return value && *value;
}

} // namespace

bool DisplayGiven(
    const std::vector<std::string> &arguments, const std::function<const char *(const char *name)> &variable)
{
    // Only the presence of a value counts; no connection is tried, so a DISPLAY naming a server
    // that is not running still gives true.
    if (set(variable, "DISPLAY") || set(variable, "WAYLAND_DISPLAY") || set(variable, "QT_QPA_PLATFORM")) {
        return true;
    }
    // The program's own name comes first; Qt takes "-platform NAME" and
    // "--platform NAME" alike.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // The bound on i + 1 guards the read after it: for "korvale -platform" i is 1 and the size
        // 2, so the test fails and the result is false.
        if ((argument == "-platform" || argument == "--platform") && i + 1 < arguments.size()
            && !arguments[i + 1].empty()) {
            return true;
        }
    }
    return false;
}

bool DisplayGiven(int argc, char **argv)
{
    // The program's name is copied too, because the other overload starts at index 1.
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return DisplayGiven(arguments, [](const char *name) { return std::getenv(name); });
}

std::string NoDisplayText()
{
    return "korvale: no display: Korvale shows a window and found no window system to show it on "
           "(neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
           "Start it from the desktop session (its menu entry or a terminal there), or set DISPLAY (X11) "
           "or WAYLAND_DISPLAY (Wayland) to the session's display, or name a platform with -platform "
           "(-platform offscreen takes a --screenshot without a screen).\n";
}

} // namespace korvale
