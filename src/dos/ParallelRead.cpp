// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/ParallelRead.h"

#include "dos/DosError.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace korvale {

std::size_t ReaderThreads()
{
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
}

void RunInParallel(std::size_t count, const std::function<void(std::size_t)> &work)
{
    if (count == 0) {
        return;
    }
    std::vector<std::exception_ptr> errors(count);
    // The failure notes are per thread: a worker's is carried over to this one.
    std::vector<DosFailure> failures(count);
    const auto guarded = [&](std::size_t t) {
        try {
            work(t);
        } catch (...) {
            errors[t] = std::current_exception();
            failures[t] = LastDosFailure();
        }
    };
    std::vector<std::thread> threads;
    // Work whose thread could not be started (a limit on threads) is done here.
    std::vector<std::size_t> here;
    for (std::size_t t = 0; t + 1 < count; ++t) {
        try {
            threads.emplace_back(guarded, t);
        } catch (const std::system_error &) {
            here.push_back(t);
        }
    }
    here.push_back(count - 1);
    for (const std::size_t t : here) {
        guarded(t);
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    for (std::size_t t = 0; t < count; ++t) {
        if (errors[t]) {
            const DosFailure &f = failures[t];
            NoteDosFailure(f.code, f.cause, f.path, f.writing, f.detail);
            std::rethrow_exception(errors[t]);
        }
    }
}

} // namespace korvale
