// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the board check on a 65,535-user demo board with its name index.
//
// The limit, measured in the same run: one read of every file the check
// reads (each opened, read whole in one call and closed), the physical floor
// of anything that looks at all of them.
#include "BenchSupport.h"

#include "bbsfiles/Board.h"
#include "bbsfiles/BoardCheck.h"
#include "bbsfiles/UserIndex.h"
#include "demoboard/DemoBoard.h"
#include "dos/DosPath.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace korvale;
namespace fs = std::filesystem;

namespace {

// Reads each file with a single pread into one buffer shared by the whole call, so its storage
// grows only when a larger file turns up. A file that cannot be opened is skipped and adds nothing
// to the total.
std::int64_t readAll(const std::vector<std::string> &hostPaths)
{
    std::int64_t total = 0;
    std::vector<char> buffer;
    for (const std::string &path : hostPaths) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0) {
            continue;
        }
        // The seek leaves the offset at the end of the file; pread is given offset 0 explicitly,
        // so no seek back is needed.
        const off_t size = ::lseek(fd, 0, SEEK_END);
        buffer.resize(static_cast<std::size_t>(size));
        const ssize_t got = size > 0 ? ::pread(fd, buffer.data(), buffer.size(), 0) : 0;
        total += got > 0 ? got : 0;
        ::close(fd);
    }
    return total;
}

// Times a single run and takes no median, because main pairs each sample with the other one of its
// round.
double secondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    const int users = argc > 1 ? std::atoi(argv[1]) : 65535;
    // BENCH_RUNS can only raise the count: unset, not a number or below 7, it still gives 7
    // rounds.
    const int rounds = std::max(7, std::getenv("BENCH_RUNS") ? std::atoi(std::getenv("BENCH_RUNS")) : 0);
    const fs::path root = fs::temp_directory_path() / ("kbc-" + std::to_string(::getpid()));
    fs::create_directories(root / "folder");
    const std::string bbs = demo::MakeTestBoard(root.string(), users, 1996);
    const Board board(std::string(), bbs, (root / "folder").string() + "/");
    std::uint16_t newUsers = 0;
    BuildUserIndex(board, newUsers);

    BoardCheckReport report = CheckBoard(board); // warms the caches
    std::vector<std::string> hostPaths;
    for (const std::string &path : report.filesRead) {
        // Resolved once here, so that the timed reads do not include the path lookup.
        hostPaths.push_back(DosPath::resolve(path));
    }
    std::vector<double> ratios;
    std::vector<double> checks;
    std::vector<double> limits;
    for (int i = 0; i < rounds; ++i) {
        const double limit = secondsOf([&]() { readAll(hostPaths); });
        const double check = secondsOf([&]() { report = CheckBoard(board); });
        limits.push_back(limit);
        checks.push_back(check);
        // The ratio is taken while both times still belong to the same round; the sorts below
        // break that pairing.
        ratios.push_back(check / limit);
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(checks.begin(), checks.end());
    std::sort(limits.begin(), limits.end());
    // With an even count this is the upper of the two middle values: 8 rounds give index 4, the
    // fifth smallest.
    const double median = ratios[ratios.size() / 2];
    std::printf("users: %d; %zu files read, %lld bytes, %zu findings; %d rounds\n", users,
        report.filesRead.size(), static_cast<long long>(report.bytesRead), report.findings.size(), rounds);
    // These medians come from separately sorted lists, so their quotient can differ from the
    // median ratio printed next.
    std::printf("board check: %.2f ms, one read of its files: %.2f ms (medians)\n",
        checks[checks.size() / 2] * 1e3, limits[limits.size() / 2] * 1e3);
    // A median of exactly 2 still passes. The verdict is only printed and does not change the exit
    // status.
    std::printf("whole check: %.2f x one read of every file it reads, min %.2f, max %.2f (target 2)  %s\n",
        median, ratios.front(), ratios.back(), median > 2 ? "OVER TARGET" : "PASS");
    fs::remove_all(root);
    return 0;
}
