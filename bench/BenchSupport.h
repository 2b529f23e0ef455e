// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace korvale::bench {

// Writes a file of the bench's own board plainly, past Korvale's file layer:
// what the bench sets up is not what it times.
inline void writeWholeFile(const std::string &path, const void *bytes, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes, size) < 0) {
        std::perror(path.c_str());
    }
    if (fd >= 0) {
        ::close(fd);
    }
}

inline void writeWholeFile(const std::string &path, const std::vector<char> &bytes)
{
    writeWholeFile(path, bytes.data(), bytes.size());
}

// Median wall time of a few runs, in seconds.
inline double medianSeconds(const std::function<void()> &work, int runs = 7)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    // Runs must be at least 1; an even count gives the upper middle time, index 2 of 4.
    return times[times.size() / 2];
}

// With allowed at 0 the ratio is only reported; 6 ms against 2 ms prints 3.000.
inline void printRatio(const std::string &what, double seconds, double limitSeconds, const std::string &limitName,
                       double allowed)
{
    const double ratio = seconds / limitSeconds;
    std::printf("%-58s %8.3f x %s (%.2f ms / %.2f ms)%s\n", what.c_str(), ratio, limitName.c_str(), seconds * 1e3,
                limitSeconds * 1e3, allowed > 0 && ratio > allowed ? "  OVER LIMIT" : "");
}

} // namespace korvale::bench
