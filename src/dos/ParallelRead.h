// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>

namespace korvale {

// A large file that is already in memory (the page cache) is read as fast as
// it can be copied; a few threads, each reading a stretch of it, share that
// out. Reads from one open file at different offsets need no lock.

// How many threads such a read uses: the cores there are, 1 to 4.
std::size_t ReaderThreads();

// Runs work(0) .. work(count - 1) at once, the last on the calling thread (and
// any whose thread cannot be started), and returns when all are done. An IoError (or any exception) of one of
// them is thrown here then, with its DOS failure noted for this thread as that one noted it.
void RunInParallel(std::size_t count, const std::function<void(std::size_t)> &work);

// The part [from, to) of `total` items that worker `index` of `count` takes.
inline std::size_t StretchBegin(std::size_t total, std::size_t index, std::size_t count)
{
    return total * index / count;
}

} // namespace korvale
