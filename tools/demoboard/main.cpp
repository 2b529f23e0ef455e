// SPDX-License-Identifier: GPL-3.0-or-later
#include "demoboard/DemoBoard.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

// The caller picks the stream: main prints the help text to stdout when it was asked for, and fail
// sends it to stderr after an error.
void usage(FILE *to)
{
    std::fprintf(to,
        "usage: demoboard --out DIR [--users N] [--seed S] [--force]\n"
        "  Writes a complete sample BBS home into DIR (created when missing).\n"
        "  --users N   records in USERS.DAT, %d to %d (default 500)\n"
        "  --seed S    the same seed gives the same board, byte for byte (default 1)\n"
        "  --force     write even when DIR already holds a USERS.DAT\n",
        korvale::demo::DemoMinUsers, korvale::demo::DemoMaxUsers);
}

// A whole decimal number within [lo, hi]; false for anything else.
bool parseNumber(const char *text, long long lo, long long hi, long long &value)
{
    // A missing value arrives here as null when the option was the last argument, so it is refused
    // before strtoll reads it.
    if (!text || !*text) {
        return false;
    }
    char *end = nullptr;
    // strtoll reports overflow only by setting errno and never clears it, so an old value has to
    // be wiped first.
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    // Text left over after the digits refuses the whole value, so "12x" fails, and so does "abc",
    // where end stays on the first letter. The output is untouched on failure.
    if (errno != 0 || *end != '\0' || v < lo || v > hi) {
        return false;
    }
    value = v;
    return true;
}

// Returns the exit code 2 so that main can report and leave in one statement. A generator failure
// exits with 1 instead.
int fail(const std::string &message)
{
    std::fprintf(stderr, "demoboard: %s\n", message.c_str());
    usage(stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    korvale::demo::DemoBoardOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        long long n = 0;
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else if (arg == "--force") {
            options.force = true;
        } else if (arg == "--out") {
            if (!value || !*value) {
                return fail("--out needs a folder");
            }
            options.dir = value;
            // Steps over the value just used, or the loop would read it as an argument of its own.
            ++i;
        } else if (arg == "--users") {
            if (!parseNumber(value, korvale::demo::DemoMinUsers, korvale::demo::DemoMaxUsers, n)) {
                return fail(
                    "--users needs a number from 1 to 65535, not '" + std::string(value ? value : "") + "'");
            }
            options.users = static_cast<int>(n);
            ++i;
        } else if (arg == "--seed") {
            // The upper limit is the largest 32-bit value, so the cast below loses nothing.
            if (!parseNumber(value, 0, 4294967295LL, n)) {
                return fail("--seed needs a number from 0 to 4294967295, not '"
                    + std::string(value ? value : "") + "'");
            }
            options.seed = static_cast<std::uint32_t>(n);
            ++i;
        } else {
            return fail("unknown argument '" + arg + "'");
        }
    }
    if (options.dir.empty()) {
        return fail("--out DIR is required");
    }
    korvale::demo::DemoBoardReport report;
    if (korvale::demo::GenerateDemoBoard(options, &report) != 0) {
        std::fprintf(stderr, "demoboard: %s\n", report.error.c_str());
        return 1;
    }
    // One line per file at the top, one per folder below it.
    std::map<std::string, int> folders;
    std::printf(
        "Demo board with %d users (seed %u) in %s\n", options.users, options.seed, report.boardDir.c_str());
    for (const std::string &file : report.files) {
        const std::size_t slash = file.find('/');
        // Top-level files print at once, while the others are only counted here. "A/B/X.TXT" adds
        // one to "A/B/", and the map later lists the folders in sorted order.
        if (slash == std::string::npos) {
            std::printf("  %s\n", file.c_str());
        } else {
            const std::size_t last = file.rfind('/');
            ++folders[file.substr(0, last + 1)];
        }
    }
    for (const auto &[folder, count] : folders) {
        std::printf("  %s (%d file%s)\n", folder.c_str(), count, count == 1 ? "" : "s");
    }
    return 0;
}
