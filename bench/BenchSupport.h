// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace korvale::bench {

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
    return times[times.size() / 2];
}

inline void printRatio(const std::string &what, double seconds, double limitSeconds, const std::string &limitName,
                       double allowed)
{
    const double ratio = seconds / limitSeconds;
    std::printf("%-58s %8.3f x %s (%.2f ms / %.2f ms)%s\n", what.c_str(), ratio, limitName.c_str(), seconds * 1e3,
                limitSeconds * 1e3, allowed > 0 && ratio > allowed ? "  OVER LIMIT" : "");
}

} // namespace korvale::bench
