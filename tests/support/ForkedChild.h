// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <sys/types.h>

namespace korvale::test {

// A child process of a test, standing for another program on the board (a
// node, another Korvale). It runs its setup, tells the test whether the setup
// worked, then runs its body; start() returns once the child has answered.
// The child ends when its body returns, when it is stopped, or when the test
// process is gone. Everything the child needs is best made before start():
// after the fork only the calling thread exists.
class ForkedChild
{
public:
    ForkedChild() = default;
    ~ForkedChild();
    ForkedChild(const ForkedChild &) = delete;
    ForkedChild &operator=(const ForkedChild &) = delete;

    // An empty body: the child waits until it is stopped.
    void start(const std::function<bool()> &setUp, const std::function<void()> &body = {});

    // Whether the child's setup worked.
    bool ready() const { return m_ready; }
    pid_t pid() const { return m_pid; }
    // Ends the child at once (it holds nothing that needs an orderly end).
    void stop();
    // Waits until the child has ended by itself.
    void wait();

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

} // namespace korvale::test
