// SPDX-License-Identifier: GPL-3.0-or-later
// Speed and memory of the crunch and the sort on a 65,535-user demo board.
//
// Limits measured in the same run: one copy of USERS.DAT (read it, write it,
// flush it, as a new base must be; for the sort, one in each round beside the
// sort it measures; BENCH_RUNS sets the rounds, at least 5), and the renames of the flagged-files
// databases done plainly, one rename() each. Extra memory is the peak
// resident size of a fresh process that runs the operation, less that of the
// same program doing everything but the operation.
#include "BenchSupport.h"

#include "bbsfiles/UserBase.h"
#include "bbsfiles/UserRecord.h"
#include "demoboard/DemoBoard.h"
#include "dos/FileHelpers.h"
#include "usereditor/UserBaseCrunch.h"
#include "usereditor/UserBaseReplace.h"
#include "usereditor/UserBaseSort.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace korvale;
using namespace korvale::bench;
namespace fs = std::filesystem;

namespace {

std::vector<char> readAll(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    const off_t size = ::lseek(fd, 0, SEEK_END);
    std::vector<char> bytes(static_cast<std::size_t>(size));
    if (::pread(fd, bytes.data(), bytes.size(), 0) < 0) {
        std::perror("read");
    }
    ::close(fd);
    return bytes;
}

void writeAll(const std::string &path, const char *data, std::size_t size, bool flush)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::write(fd, data, size) < 0) {
        std::perror("write");
    }
    if (flush) {
        ::fsync(fd);
    }
    ::close(fd);
}

// One copy of a file in large blocks, flushed.
void copyFile(const std::string &from, const std::string &to)
{
    const int in = ::open(from.c_str(), O_RDONLY);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> buffer(4 << 20);
    ssize_t n = 0;
    while ((n = ::read(in, buffer.data(), buffer.size())) > 0) {
        if (::write(out, buffer.data(), static_cast<std::size_t>(n)) != n) {
            std::perror("write");
        }
    }
    ::fsync(out);
    ::close(out);
    ::close(in);
}

// A work board: USERS.DAT and the FLAGS folder of the source board.
void copyBoard(const std::string &from, const std::string &to)
{
    fs::remove_all(to);
    fs::create_directories(to + "FLAGS");
    fs::copy_file(from + "USERS.DAT", to + "USERS.DAT");
    for (const auto &entry : fs::directory_iterator(from + "FLAGS")) {
        fs::copy_file(entry.path(), to + "FLAGS/" + entry.path().filename().string());
    }
}

// Runs one operation in a fresh process; the peak resident size of that
// process in bytes, as it reports it at its end.
long peakOf(
    const char *self, const std::string &mode, const std::string &board, const std::string &programDir)
{
    const std::string command = std::string(self) + " " + mode + " '" + board + "' '" + programDir + "'";
    FILE *child = ::popen(command.c_str(), "r");
    long kilobytes = 0;
    if (!child || std::fscanf(child, "%ld", &kilobytes) != 1) {
        std::fprintf(stderr, "no peak from %s\n", command.c_str());
    }
    if (child) {
        ::pclose(child);
    }
    return kilobytes * 1024L;
}

// The high-water mark of this process's resident size, in kB.
long ownPeak()
{
    FILE *status = std::fopen("/proc/self/status", "r");
    char line[256];
    long kilobytes = 0;
    while (status && std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmHWM: %ld", &kilobytes) == 1) {
            break;
        }
    }
    if (status) {
        std::fclose(status);
    }
    return kilobytes;
}

int runChild(const std::string &mode, const std::string &board, const std::string &programDir)
{
    if (mode == "--crunch") {
        CrunchUserBase(Board(programDir, board, programDir));
    } else if (mode == "--sort") {
        SortUserBase(Board(programDir, board, programDir), SortOrder::UserName);
    }
    std::printf("%ld\n", ownPeak());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strncmp(argv[1], "--", 2) == 0) {
        return runChild(argv[1], argv[2], argv[3]);
    }
    const int users = argc > 1 ? std::atoi(argv[1]) : 65535;
    const std::string root = fs::temp_directory_path() / ("korvale-mb-" + std::to_string(::getpid()));
    fs::create_directories(root + "/prog");
    const std::string programDir = root + "/prog/";
    const std::string demo = demo::MakeTestBoard(root, users, 1);
    const std::string usersPath = demo + "USERS.DAT";
    const std::int64_t baseSize = static_cast<std::int64_t>(fs::file_size(usersPath));
    std::printf(
        "Demo board of %d users (%lld bytes of USERS.DAT)\n", users, static_cast<long long>(baseSize));

    const double copy = medianSeconds([&] { copyFile(usersPath, root + "/copy.dat"); }, 5);
    std::printf("one copy of USERS.DAT (read, write, flush): %.2f ms\n\n", copy * 1e3);

    // The sort, in every order, on the board as generated. Each run is taken
    // in a round with a copy of its own, so that a change of the machine's
    // speed touches both alike; each sort is a ratio to its round's copy.
    const std::string sortBoard = root + "/sort/";
    constexpr double SortTarget = 2.2;
    const int rounds = std::max(5, std::getenv("BENCH_RUNS") ? std::atoi(std::getenv("BENCH_RUNS")) : 0);
    double worstSort = 0;
    for (int order = 0; order < SortOrderCount; ++order) {
        std::vector<double> ratios;
        std::vector<double> times;
        for (int run = 0; run < rounds; ++run) {
            copyBoard(demo, sortBoard); // each run starts from the board as generated
            const double roundCopy = medianSeconds([&] { copyFile(usersPath, root + "/copy.dat"); }, 1);
            const double t = medianSeconds(
                [&] {
                    SortUserBase(Board(programDir, sortBoard, programDir), static_cast<SortOrder>(order));
                },
                1);
            times.push_back(t);
            ratios.push_back(t / roundCopy);
        }
        std::sort(ratios.begin(), ratios.end());
        std::sort(times.begin(), times.end());
        const double ratio = ratios[ratios.size() / 2];
        std::printf("%-40s %6.3f x its round's copy (min %.3f, max %.3f; %.2f ms)%s\n",
            ("sort, order " + std::to_string(order)).c_str(), ratio, ratios.front(), ratios.back(),
            times[times.size() / 2] * 1e3, ratio > SortTarget ? "  OVER TARGET" : "");
        worstSort = std::max(worstSort, ratio);
    }
    std::printf("sort, slowest order: %.3f x one copy (target %.1f)%s\n", worstSort, SortTarget,
        worstSort > SortTarget ? "  OVER TARGET" : "  PASS");

    // The backup the sort dialog makes as it is shown, beside it.
    {
        std::vector<double> ratios;
        for (int run = 0; run < rounds; ++run) {
            const double roundCopy = medianSeconds([&] { copyFile(usersPath, root + "/copy.dat"); }, 1);
            const double t = medianSeconds([&] { CopyDataFile(usersPath, sortBoard + "USERS.BAK"); }, 1);
            ratios.push_back(t / roundCopy);
        }
        std::sort(ratios.begin(), ratios.end());
        std::printf("%-40s %6.3f x its round's copy (min %.3f, max %.3f)\n\n",
            "sort dialog's backup of USERS.DAT", ratios[ratios.size() / 2], ratios.front(), ratios.back());
    }

    // The crunch: 10 % deleted users, flagged files for half the users.
    const std::string crunchSource = root + "/crunch-source/";
    copyBoard(demo, crunchSource);
    {
        std::vector<char> base = readAll(crunchSource + "USERS.DAT");
        for (int r = 0; r < users; ++r) {
            char *record = base.data() + static_cast<std::size_t>(r) * UserRecord::Size;
            record[UserRecord::Deleted.offset] = r % 10 == 5 ? 1 : 0;
            record[UserRecord::NoKill.offset] = 0;
        }
        writeAll(crunchSource + "USERS.DAT", base.data(), base.size(), false);
        fs::remove_all(crunchSource + "FLAGS");
        fs::create_directories(crunchSource + "FLAGS");
        const char entry[23] = { 8, 'F', 'I', 'L', 'E', '.', 'Z', 'I', 'P' };
        for (int r = 0; r < users; r += 2) {
            writeAll(crunchSource + "FLAGS/" + std::to_string(r + 1) + ".DAT", entry, sizeof entry, false);
        }
    }
    // The renames the crunch needs, done plainly: one per database that moves
    // or goes.
    std::vector<std::int32_t> newNumberOf(static_cast<std::size_t>(users));
    std::int32_t kept = 0;
    for (int r = 0; r < users; ++r) {
        newNumberOf[static_cast<std::size_t>(r)] = r % 10 == 5 ? -1 : kept++;
    }
    const std::size_t renames = PlanFlagsRenumbering(Board::ofBbsDir(crunchSource), newNumberOf).moves.size();
    const std::string plainDir = root + "/plain/";
    std::vector<double> plainTimes;
    for (int run = 0; run < 3; ++run) {
        fs::remove_all(plainDir);
        fs::create_directories(plainDir);
        for (std::size_t i = 1; i <= renames; ++i) {
            writeAll(plainDir + std::to_string(i) + ".DAT", "x", 1, false);
        }
        plainTimes.push_back(medianSeconds(
            [&] {
                for (std::size_t i = 1; i <= renames; ++i) {
                    const std::string from = plainDir + std::to_string(i) + ".DAT";
                    const std::string to = plainDir + std::to_string(i) + ".NEW";
                    ::rename(from.c_str(), to.c_str());
                }
            },
            1));
    }
    std::sort(plainTimes.begin(), plainTimes.end());
    const double plainRenames = plainTimes[1];
    std::printf(
        "\n%zu databases move or go; %zu plain renames: %.2f ms\n", renames, renames, plainRenames * 1e3);
    const std::string crunchBoard = root + "/crunch/";
    std::vector<double> crunchTimes;
    for (int run = 0; run < 3; ++run) {
        copyBoard(crunchSource, crunchBoard);
        crunchTimes.push_back(
            medianSeconds([&] { CrunchUserBase(Board(programDir, crunchBoard, programDir)); }, 1));
    }
    std::sort(crunchTimes.begin(), crunchTimes.end());
    printRatio("crunch", crunchTimes[1], copy + plainRenames, "(one copy + plain renames)", 2.0);

    // Extra memory, each in a fresh process.
    std::printf("\n");
    const long baseline = peakOf(argv[0], "--nothing", crunchBoard, programDir);
    copyBoard(crunchSource, crunchBoard);
    copyBoard(demo, sortBoard);
    const long crunchPeak = peakOf(argv[0], "--crunch", crunchBoard, programDir);
    const long sortPeak = peakOf(argv[0], "--sort", sortBoard, programDir);
    const auto memoryRatio = [&](const char *what, long peak) {
        const double extra = static_cast<double>(peak - baseline);
        const double ratio = extra / static_cast<double>(baseSize);
        std::printf("%-58s %8.3f x size of USERS.DAT (%.1f MB extra)%s\n", what, ratio, extra / 1e6,
            ratio > 0.25 ? "  OVER LIMIT" : "");
    };
    memoryRatio("crunch, extra memory", crunchPeak);
    memoryRatio("sort, extra memory", sortPeak);

    fs::remove_all(root);
    return 0;
}
