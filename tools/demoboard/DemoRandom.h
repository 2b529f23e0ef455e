// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace korvale::demo {

// A small, fast generator (splitmix64) that gives the same numbers for the same
// seed on every host, so that a board is reproducible from its seed alone.
class DemoRandom
{
public:
    explicit DemoRandom(std::uint64_t seed = 0)
        : m_state(seed)
    {
    }

    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // A number from lo to hi, both included.
    std::int64_t range(std::int64_t lo, std::int64_t hi)
    {
        if (hi <= lo) {
            return lo;
        }
        const std::uint64_t span = static_cast<std::uint64_t>(hi - lo) + 1;
        return lo + static_cast<std::int64_t>(next() % span);
    }
    int between(int lo, int hi) { return static_cast<int>(range(lo, hi)); }

    // True in about percent of a hundred calls (tenths: per mille).
    bool chance(int percent) { return static_cast<int>(next() % 100) < percent; }
    bool chancePerMille(int perMille) { return static_cast<int>(next() % 1000) < perMille; }

    // A number that is small most of the time and large now and then: the first
    // pick chooses the order of magnitude.
    std::int64_t skewed(std::int64_t max)
    {
        std::int64_t top = 1;
        const int steps = between(0, 9);
        for (int i = 0; i < steps && top < max; ++i) {
            top = top * 4 > max ? max : top * 4;
        }
        return range(0, top);
    }

    template <class Array> const auto &pick(const Array &items)
    {
        return items[static_cast<std::size_t>(next() % std::size(items))];
    }

    std::uint8_t byte() { return static_cast<std::uint8_t>(next() & 0xff); }

    // The generator of one part of a board (users, calls, logs, ...): each part
    // draws from a stream of its own, so that a change to one part leaves the
    // others as they were.
    static DemoRandom stream(std::uint64_t seed, std::uint64_t part)
    {
        DemoRandom mixer(seed * 0xD1B54A32D192ED03ULL + part);
        return DemoRandom(mixer.next());
    }

private:
    std::uint64_t m_state;
};

} // namespace korvale::demo
