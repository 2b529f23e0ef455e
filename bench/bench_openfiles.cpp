// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the look through /proc for the programs that have a file open. The
// look for one file (what the crunch, the sort and the flagged-file rewrites
// ask, and the save before it arms its re-reads): the first one, which goes
// through every process's open files, and one again while nobody opened the
// file since, answered from the last one. Then the look for the whole board
// (the system information page) and one step of the watch over a window (the
// wait itself left out). Each is given per 1,000 processes and as a ratio to
// the physical limit measured in the same run: one stat per process (a list of
// /proc and a stat of each process's folder). The machine's own processes
// count; children are added until there are 1,000, each holding a few files
// open, as a desktop's processes do; one of them holds the file looked for.
//
//   bench_openfiles [processes]    default 1000
#include "dos/FileUseCheck.h"
#include "dos/WaitHelpers.h"
#include "dos/OpenFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace korvale;

namespace {

using Clock = std::chrono::steady_clock;

struct Figures
{
    double min = 0;
    double median = 0;
    double max = 0;
};

Figures timeRuns(const std::function<void()> &work, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return { times.front(), times[times.size() / 2], times.back() };
}

int countProcesses()
{
    int n = 0;
    DIR *proc = ::opendir("/proc");
    while (const dirent *e = ::readdir(proc)) {
        n += e->d_name[0] >= '1' && e->d_name[0] <= '9' ? 1 : 0;
    }
    ::closedir(proc);
    return n;
}

// The limit: one stat per process.
void statEachProcess()
{
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *list = ::fdopendir(::dup(proc));
    while (const dirent *e = ::readdir(list)) {
        if (e->d_name[0] >= '1' && e->d_name[0] <= '9') {
            struct stat st
            {
            };
            ::fstatat(proc, e->d_name, &st, 0);
        }
    }
    ::closedir(list);
    ::close(proc);
}

void print(const char *what, const Figures &f, const Figures &limit, int processes, double allowedMsPer1000)
{
    const double per = 1000.0 / processes * 1e3; // ms per 1,000 processes
    std::printf("%-44s %7.3f / %7.3f / %7.3f ms per 1,000 processes  %5.2f x a stat per process%s\n", what,
        f.min * per, f.median * per, f.max * per, f.median / limit.median,
        allowedMsPer1000 > 0 && f.median * per > allowedMsPer1000 ? "  OVER LIMIT" : "");
}

} // namespace

int main(int argc, char **argv)
{
    const int wanted = argc > 1 ? std::atoi(argv[1]) : 1000;
    const std::filesystem::path dir
        = std::filesystem::temp_directory_path() / ("bench_openfiles." + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "FLAGS");
    const std::string users = (dir / "USERS.DAT").string();
    std::FILE *f = std::fopen(users.c_str(), "wb");
    std::fputs("users", f);
    std::fclose(f);
    const std::string other = (dir / "OTHER.DAT").string();
    f = std::fopen(other.c_str(), "wb");
    std::fclose(f);

    std::vector<pid_t> children;
    const pid_t self = ::getpid();
    while (countProcesses() < wanted) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != self) {
                ::_exit(0);
            }
            // A few files of its own: a pipe, a file, the null device.
            int fds[2];
            if (::pipe(fds) != 0) {
                ::_exit(1);
            }
            ::open(children.empty() ? users.c_str() : other.c_str(), O_RDONLY);
            ::open("/dev/null", O_RDONLY);
            ::pause();
            ::_exit(0);
        }
        if (child < 0) {
            std::perror("fork");
            break;
        }
        children.push_back(child);
    }
    ::usleep(200 * 1000); // the children have opened their files
    const int processes = countProcesses();
    std::printf("%d processes (%zu children added)\n", processes, children.size());

    const int runs = 31;
    SetDelayHandler([](int) {}); // the watch's steps without their waits
    const Figures limit = timeRuns(statEachProcess, runs);
    const FileIdentity identity = IdentityOfPath(users);
    OpenFileQuery file;
    file.files.push_back(identity);
    const Figures first = timeRuns([&]() { ScanOpenFiles(file); }, runs);
    if (FindFileHolders(identity, users).holdersOf(0).size() != 1) {
        std::printf("the holder was not found\n");
        return 1;
    }
    const Figures again = timeRuns([&]() { FindFileHolders(identity, users); }, runs);
    OpenFileQuery board;
    board.files.push_back(identity);
    board.folder = dir.string();
    const Figures whole = timeRuns([&]() { ScanOpenFiles(board); }, runs);
    FileUseCheck check(users);
    const Figures step = timeRuns([&]() { check.watch(FileUseStepMs, FileUseStepMs); }, runs);

    print("one stat per process (the limit)", limit, limit, processes, 0);
    print("the first look for one file", first, limit, processes, 1.0);
    print("a look again, nobody opened the file since", again, limit, processes, 1.0);
    print("the look for the board (system information)", whole, limit, processes, 0);
    print("a watch of one step", step, limit, processes, 0);

    for (const pid_t child : children) {
        ::kill(child, SIGKILL);
    }
    for (const pid_t child : children) {
        ::waitpid(child, nullptr, 0);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
