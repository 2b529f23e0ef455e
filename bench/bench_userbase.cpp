// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the user base and the name index at the size of a big board.
#include "BenchSupport.h"

#include "bbsfiles/UserBase.h"
#include "bbsfiles/UserIndex.h"
#include "dos/DosFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace korvale;
using namespace korvale::bench;

namespace {

// One pass over a file in large blocks: the limit of a scan of the user base.
void streamWholeFile(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::vector<char> buffer(4 << 20);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
}

// One read of a whole file into memory: the physical limit of anything that
// has to look at all of it.
void readWholeFile(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    const off_t size = ::lseek(fd, 0, SEEK_END);
    std::vector<char> buffer(static_cast<std::size_t>(size));
    if (::pread(fd, buffer.data(), buffer.size(), 0) < 0) {
        std::perror("read");
    }
    ::close(fd);
}

} // namespace

int main(int argc, char **argv)
{
    const int users = argc > 1 ? std::atoi(argv[1]) : 65535;
    // Every rebuild timed here must really read the user base: an unchanged,
    // quiet user base would otherwise let later rebuilds be skipped.
    SetUserBaseQuietTime(std::chrono::hours(24));
    const std::string root = std::filesystem::temp_directory_path() / ("korvale-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root + "/bbs");
    std::filesystem::create_directories(root + "/prog");
    const std::string bbsDir = root + "/bbs/";
    const std::string programDir = root + "/prog/";
    const Board board(programDir, bbsDir, programDir); // its index in the program folder

    std::vector<char> base(static_cast<std::size_t>(users) * UserRecord::Size);
    for (int i = 0; i < users; ++i) {
        UserRecord u;
        u.set(UserRecord::UserName, "User Number " + std::to_string(i));
        u.set(UserRecord::LastDate, "12-24-95");
        u.set(UserRecord::SecurityLevel, static_cast<std::uint16_t>(i % 300));
        u.set(UserRecord::Cleared, i % 7 != 0);
        std::copy(u.bytes.begin(), u.bytes.end(), base.begin() + static_cast<std::ptrdiff_t>(i) * UserRecord::Size);
    }
    writeWholeFile(bbsDir + "USERS.DAT", base);
    std::printf("Board of %d users (%zu bytes of USERS.DAT)\n", users, base.size());

    const double readUsers = medianSeconds([&] { streamWholeFile(bbsDir + "USERS.DAT"); });
    const std::vector<char> indexSized(static_cast<std::size_t>(users) * UserIndexRecord::Size, 'i');
    const double writeIndex = medianSeconds([&] { writeWholeFile(root + "/prog/plain.idx", indexSized); });
    std::uint16_t fresh = 0;
    // Every rebuild timed here is a real one: USERS.DAT is touched before it (not
    // timed), so no rebuild finds it as the last one left it.
    const auto touchUsers = [&] { ::utime((bbsDir + "USERS.DAT").c_str(), nullptr); };
    const auto realRebuild = [&] {
        std::vector<double> times;
        for (int i = 0; i < 7; ++i) {
            touchUsers();
            times.push_back(medianSeconds([&] { BuildUserIndex(board, fresh); }, 1));
        }
        std::sort(times.begin(), times.end());
        return times[3];
    };
    const double build = realRebuild();
    printRatio("BuildUserIndex", build, readUsers + writeIndex, "(read USERS.DAT + write index)", 1.5);
    SetUserBaseQuietTime(std::chrono::milliseconds(0));
    BuildUserIndex(board, fresh); // seen unchanged from now on
    const double skipped = medianSeconds([&] { BuildUserIndex(board, fresh); });
    printRatio("BuildUserIndex, user base unchanged since the last", skipped, readUsers + writeIndex,
               "(read USERS.DAT + write index)", 1.5);
    SetUserBaseQuietTime(std::chrono::hours(24));

    const double count = medianSeconds([&] { CountUsers(board); });
    printRatio("CountUsers (reads no record)", count, readUsers, "read USERS.DAT", 0.01);

    const double readIndex = medianSeconds([&] { readWholeFile(programDir + "KORVALE.IDX"); });
    const std::string last = "user number " + std::to_string(users - 1);
    // A lookup right after the index was written must read it; later ones find it unchanged.
    std::vector<double> freshTimes;
    for (int i = 0; i < 7; ++i) {
        touchUsers();
        BuildUserIndex(board, fresh);
        freshTimes.push_back(medianSeconds([&] { FindUserInIndex(board, last); }, 1));
    }
    std::sort(freshTimes.begin(), freshTimes.end());
    printRatio("FindUserInIndex, last user, index just rewritten", freshTimes[3], readIndex, "read KORVALE.IDX",
               1.5);
    const double findCached = medianSeconds([&] { FindUserInIndex(board, last); });
    printRatio("FindUserInIndex, last user, index unchanged", findCached, readIndex, "read KORVALE.IDX", 1.5);
    const double findMissing = medianSeconds([&] { FindUserInIndex(board, "Nobody At All"); });
    printRatio("FindUserInIndex, no such user", findMissing, readIndex, "read KORVALE.IDX", 1.5);

    std::filesystem::remove_all(root);
    return 0;
}
