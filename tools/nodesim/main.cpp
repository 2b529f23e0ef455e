// SPDX-License-Identifier: GPL-3.0-or-later
#include "nodesim/NodeSimulator.h"

#include "dos/CodePage437.h"
#include "dos/DosFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Command-line front end of the simulator: it turns the arguments into options, checks that the
// board folder exists, and lets one simulator run until its time is up or a signal asks it to
// stop. The signal handler and the run loop share only this flag, which the loop reads through the
// callback given to run(). Bad arguments end with exit code 2 and the usage text, a missing folder
// with 1, and a finished or interrupted run with 0.
std::atomic<bool> g_stop { false };

// Only sets the flag, so the event under way can finish and main still gets to print its summary.
void onSignal(int)
{
    g_stop = true;
}

void usage(FILE *to)
{
    std::fprintf(to,
        "usage: nodesim --board DIR --rate R [--seed S] [--seconds T] [--quiet]\n"
        "  Plays the ten nodes of a BBS against the board in DIR until stopped\n"
        "  (Ctrl+C, SIGTERM) or for T seconds.\n"
        "  --rate R     events per second, more than 0 and at most 1000\n"
        "  --seed S     the same seed gives the same events (default 1)\n"
        "  --seconds T  stop after T seconds (default: run until stopped)\n"
        "  --quiet      print only the summary at the end\n");
}

int fail(const std::string &message)
{
    std::fprintf(stderr, "nodesim: %s\n", message.c_str());
    usage(stderr);
    return 2;
}

// Accepts text only if strtod consumes it to the end and the result lies in lo..hi, both included;
// value is left untouched on failure. A null text, from an option that came last, is refused too.
bool parseNumber(const char *text, double lo, double hi, double &value)
{
    if (!text || !*text) {
        return false;
    }
    char *end = nullptr;
    // strtod sets errno on overflow but never clears it, so an old error would otherwise reject a
    // good number.
    errno = 0;
    const double v = std::strtod(text, &end);
    // Written as a negated range test so that "nan", which strtod accepts, fails as well.
    if (errno != 0 || *end != '\0' || !(v >= lo && v <= hi)) {
        return false;
    }
    value = v;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    korvale::nodesim::NodeSimOptions options;
    double seconds = 0;
    bool haveRate = false;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        const std::string shown = value ? value : "";
        double n = 0;
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--board") {
            if (!value || !*value) {
                return fail("--board needs a folder");
            }
            options.boardDir = value;
            ++i;
        } else if (arg == "--rate") {
            // The range check lets 0 through, hence the extra test.
            if (!parseNumber(value, 0, 1000, n) || n <= 0) {
                return fail("--rate needs a number of events per second above 0 and at most 1000, not '"
                    + shown + "'");
            }
            options.rate = n;
            haveRate = true;
            ++i;
        } else if (arg == "--seed") {
            // The range is checked first, so the cast cannot overflow. It drops any fraction: 1.5
            // becomes 1, differs from n and is refused, while 1e3 passes as 1000.
            if (!parseNumber(value, 0, 4294967295.0, n)
                || n != static_cast<double>(static_cast<long long>(n))) {
                return fail("--seed needs a whole number from 0 to 4294967295, not '" + shown + "'");
            }
            options.seed = static_cast<std::uint32_t>(n);
            ++i;
        } else if (arg == "--seconds") {
            // Zero is refused here because run() takes it as no limit, which is what leaving the
            // option out means.
            if (!parseNumber(value, 0, 1e9, n) || n <= 0) {
                return fail("--seconds needs a number of seconds above 0, not '" + shown + "'");
            }
            seconds = n;
            ++i;
        } else {
            return fail("unknown argument '" + arg + "'");
        }
    }
    if (options.boardDir.empty()) {
        return fail("--board DIR is required");
    }
    if (!haveRate) {
        return fail("--rate R is required");
    }

    if (!korvale::DosDirectoryExists(options.boardDir)) {
        std::fprintf(stderr, "nodesim: there is no board folder %s\n", options.boardDir.c_str());
        return 1;
    }

    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    korvale::nodesim::NodeSimulator simulator(options);
    if (!quiet) {
        std::printf("nodesim: playing the nodes of %s at %g events per second (seed %u)\n",
            simulator.boardDir().c_str(), options.rate, options.seed);
        std::fflush(stdout);
    }
    simulator.run(
        seconds, [] { return g_stop.load(); },
        [quiet](const std::string &line) {
            if (!quiet) {
                // Event lines are in code page 437 and are converted for a UTF-8 terminal.
                std::printf("%s\n", korvale::Cp437ToUtf8(line).c_str());
                std::fflush(stdout);
            }
        });
    const auto &s = simulator.stats();
    std::printf(
        "nodesim: %d events, %d logons, %d logoffs, %d new users, %d transfers, %d messages picked up, "
        "%d locks held, %d writes given up\n",
        s.events, s.logons, s.logoffs, s.newUsers, s.transfers, s.messagesPickedUp, s.locksHeld,
        s.skippedWrites);
    return 0;
}
