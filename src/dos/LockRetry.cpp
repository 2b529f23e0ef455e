// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/LockRetry.h"

#include "dos/Diagnostics.h"
#include "dos/DosError.h"
#include "dos/WaitHelpers.h"

namespace korvale {

namespace {

// One handler is shared by the whole program and made on first use. It stays empty until
// SetLockWaitHandler fills it, and WaitForLock falls back to Delay while it is empty.
LockWaitHandler &lockWaitHandler()
{
    static LockWaitHandler handler;
    return handler;
}

// Goes up and is not reset: each WaitCancelWatch compares it with the value it saw at its own
// start, so several watches can be alive at once.
unsigned long &cancelledWaits()
{
    static unsigned long count = 0;
    return count;
}

// A depth rather than a flag, so that the end of an inner scope leaves an outer one in force.
int s_singleAttemptDepth = 0;

} // namespace

void SetLockWaitHandler(LockWaitHandler handler)
{
    lockWaitHandler() = std::move(handler);
}

bool WaitForLock(const LockWait &wait)
{
    Log(LogArea::Files, LogLevel::Info, [&] {
        return wait.path + ": attempt " + std::to_string(wait.attempt) + " of "
            + std::to_string(wait.attempts) + " refused, retrying in " + std::to_string(wait.ms) + " ms";
    });
    // The handler is asked last: when the program is ending or a SingleAttemptScope lives, it is
    // not called and so cannot wait or show anything.
    if (ProgramEnding() || s_singleAttemptDepth > 0 || (lockWaitHandler() && !lockWaitHandler()(wait))) {
        ++cancelledWaits();
        return false;
    }
    if (!lockWaitHandler()) {
        Delay(static_cast<std::int16_t>(wait.ms));
    }
    return true;
}

SingleAttemptScope::SingleAttemptScope()
{
    ++s_singleAttemptDepth;
}

SingleAttemptScope::~SingleAttemptScope()
{
    --s_singleAttemptDepth;
}

WaitCancelWatch::WaitCancelWatch()
    : m_start(cancelledWaits())
{
}

bool WaitCancelWatch::cancelled() const
{
    return cancelledWaits() != m_start;
}

int RetryWhileLocked(const std::string &path, int attempts, const std::function<int()> &attempt, int firstAttempt)
{
    // The answer when no attempt runs here, as when firstAttempt is above 1 and the first wait is
    // cancelled.
    int code = DosAccessDenied;
    for (int n = firstAttempt; n <= attempts; ++n) {
        // The wait comes before an attempt, not after a refusal: with 3 attempts there are waits
        // before the second and third, and none after the last.
        if (n > 1 && !WaitForLock(LockWait { path, n - 1, attempts, LockRetryWaitMs })) {
            Log(LogArea::Files, LogLevel::Info,
                [&] { return path + ": still locked, the wait was cancelled"; });
            return code;
        }
        ClearDosFailure();
        code = attempt();
        // Only a node's lock goes away by waiting: missing rights, a read-only
        // disk, a folder or a FIFO where the file should be fail at once.
        if (!DosRefusedByLock(code)) {
            return code;
        }
    }
    Log(LogArea::Files, LogLevel::Info,
        [&] { return path + ": still locked, gave up after the last attempt"; });
    return code;
}

int OpenWithRetries(
    DosFile &file, const std::string &path, ShareMode mode, CreateMode create, int attempts, LinkPolicy links)
{
    return RetryWhileLocked(path, attempts, [&]() { return file.open(path, mode, create, links); });
}

} // namespace korvale
