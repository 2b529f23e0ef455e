// SPDX-License-Identifier: GPL-3.0-or-later
// What the history costs a save: the save of the form (the merge under the
// lock, the write of the record and of its index entry) with its history line
// against the same save without one, on a user base of a big board; and, for
// comparison, against the write of the record alone.
#include "BenchSupport.h"

#include "bbsfiles/ChangeHistory.h"
#include "bbsfiles/UserBase.h"
#include "bbsfiles/UserIndex.h"
#include "bbsfiles/UserRecordMerge.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace korvale;
using namespace korvale::bench;

namespace {

constexpr double Target = 1.1;

} // namespace

int main(int argc, char **argv)
{
    const int users = argc > 1 ? std::atoi(argv[1]) : 65535;
    const int savesPerRun = 400;
    const int runs = 15;
    const std::string root
        = std::filesystem::temp_directory_path() / ("korvale-bench-history-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root + "/bbs");
    std::filesystem::create_directories(root + "/prog/board");
    const Board board(root + "/prog/", root + "/bbs/", root + "/prog/board/");

    std::vector<char> base(static_cast<std::size_t>(users) * UserRecord::Size);
    for (int i = 0; i < users; ++i) {
        UserRecord u;
        u.set(UserRecord::UserName, "User Number " + std::to_string(i));
        u.set(UserRecord::Location, "Harbour Town");
        u.set(UserRecord::SecurityLevel, static_cast<std::uint16_t>(i % 300));
        std::copy(
            u.bytes.begin(), u.bytes.end(), base.begin() + static_cast<std::ptrdiff_t>(i) * UserRecord::Size);
    }
    writeWholeFile(root + "/bbs/USERS.DAT", base);
    std::printf("Board of %d users; %d runs of %d saves each way\n", users, runs, savesPerRun);

    std::uint16_t fresh = 0;
    BuildUserIndex(board, fresh);
    // The saves of one run: the sysop changes two fields of users spread over
    // the base. The record as the form read it comes from memory: reading a
    // user into the form is no part of the save. withIndex: the save as the
    // form makes it, the record and then its entry of the name index.
    int serial = 0;
    const auto saves = [&](bool withHistory, bool withIndex) {
        for (int i = 0; i < savesPerRun; ++i) {
            const std::int32_t n = static_cast<std::int32_t>((static_cast<long>(serial) * 7919) % users);
            ++serial;
            UserRecord read;
            std::copy_n(base.begin() + static_cast<std::ptrdiff_t>(n) * UserRecord::Size, UserRecord::Size,
                read.bytes.begin());
            UserRecord edited = read;
            edited.set(UserRecord::SecurityLevel, static_cast<std::uint16_t>(serial % 255));
            edited.set(UserRecord::Comment, "Changed in run " + std::to_string(serial));
            UserRecordMerge merge;
            SaveUserRecord(board, n, read, edited, merge);
            if (withHistory) {
                AppendHistory(board, HistoryOperation::Save, n, merge.merged.get(UserRecord::UserName),
                    RecordChanges(merge.stored, merge.merged));
            }
            if (withIndex) {
                UserRecord current = merge.merged;
                UpdateIndexEntry(board, n, current);
            }
            std::copy(merge.merged.bytes.begin(), merge.merged.bytes.end(),
                base.begin() + static_cast<std::ptrdiff_t>(n) * UserRecord::Size);
        }
    };
    const auto compare = [&](const char *what, bool withIndex, bool judged) {
        saves(true, withIndex); // warm: the files open once, the caches filled
        std::vector<double> ratios;
        double plainTotal = 0;
        double historyTotal = 0;
        for (int run = 0; run < runs; ++run) {
            // Alternating, so that a busy moment of the machine meets both alike.
            const double plain = medianSeconds([&] { saves(false, withIndex); }, 3);
            const double withHistory = medianSeconds([&] { saves(true, withIndex); }, 3);
            plainTotal += plain;
            historyTotal += withHistory;
            ratios.push_back(withHistory / plain);
        }
        std::sort(ratios.begin(), ratios.end());
        const double median = ratios[ratios.size() / 2];
        std::printf("%s: %.1f us without the history, %.1f us with its line\n", what,
            plainTotal / runs / savesPerRun * 1e6, historyTotal / runs / savesPerRun * 1e6);
        std::printf("  with history / without: %.3f x (min %.3f, max %.3f over %d runs)%s\n", median,
            ratios.front(), ratios.back(), runs,
            judged ? (median <= Target ? "  PASS" : "  OVER TARGET") : "  (for comparison)");
    };
    compare("The form's save (the record, then its index entry)", true, true);
    compare("The record's write alone", false, false);
    CloseHistory();
    const std::string history = HistoryFile(board);
    std::printf("history written: %lld bytes\n", static_cast<long long>(std::filesystem::file_size(history)));
    // The History view reads the whole file: against one read of it.
    const double readOnce = medianSeconds([&] {
        const int fd = ::open(history.c_str(), O_RDONLY);
        std::vector<char> bytes(std::filesystem::file_size(history));
        if (::read(fd, bytes.data(), bytes.size()) < 0) {
            std::perror("read");
        }
        ::close(fd);
    });
    std::size_t lines = 0;
    const double view = medianSeconds([&] {
        const HistoryRead read = ReadHistory(board);
        lines = UserHistory(read.entries, 7919 % users).size();
    });
    printRatio("History view of one user (" + std::to_string(lines) + " lines of theirs)", view, readOnce,
        "read the history", 0);
    std::filesystem::remove_all(root);
    return 0;
}
