// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dos/DosFile.h"

#include <functional>
#include <string>

namespace korvale {

// The two counts of attempts at a BBS file; each file keeps its own.
// A first try and 40 retries: the rule for the files the nodes write most
// (NODE.CFG, BBS.DAT, the messages, the name index's reads of USERS.DAT), and
// the count of the back-to-back reads of a configuration record and of the
// reload's index rebuilds and user counts.
constexpr int SharedFileAttempts = 41;
// 40 attempts in all: USERS.DAT, the flagged-files databases and CONFER.CFG,
// and the repeated read of one user record.
constexpr int LockAttempts = 40;
// The wait between two attempts, in milliseconds.
constexpr int LockRetryWaitMs = 100;

// One wait between two attempts at a file a node holds locked.
struct LockWait
{
    std::string path; // the file as the program names it
    int attempt = 0;  // the attempt that was just refused, counted from 1
    int attempts = 0; // attempts in all
    int ms = LockRetryWaitMs;
};

// Waits out one refused attempt. False when the wait was cancelled (by the
// handler, or because the program is ending): the attempts then end as if they
// had run out. The default waits through Delay and
// is never cancelled; the window installs one that the sysop can see and end.
using LockWaitHandler = std::function<bool(const LockWait &wait)>;
void SetLockWaitHandler(LockWaitHandler handler);
bool WaitForLock(const LockWait &wait);

// A refresh the sysop did not start (a tick of the main timer) tries each file
// once: while a scope lives, a refused attempt is not waited for, nothing is
// shown and no Delay runs; the attempts end as if they had run out (and count
// as a cancelled wait), and the next refresh tries again.
class SingleAttemptScope
{
public:
    SingleAttemptScope();
    ~SingleAttemptScope();
    SingleAttemptScope(const SingleAttemptScope &) = delete;
    SingleAttemptScope &operator=(const SingleAttemptScope &) = delete;
};

// Every wait that ended cancelled (by the sysop, or because the program ends) is
// counted. A sequence of several runs of attempts that is to stop as a whole
// when one of its waits was cancelled (the reload of the BBS data) takes a watch
// at its start and asks it after each run.
class WaitCancelWatch
{
public:
    WaitCancelWatch();
    bool cancelled() const;

private:
    unsigned long m_start;
};

// Runs attempt() while it answers DosAccessDenied because a node holds the file
// (DosRefusedByLock), at most `attempts` times in all, waiting between two of
// them; any other answer, code 5 for missing rights included, ends the attempts
// at once. firstAttempt > 1 goes on with a run of attempts
// started elsewhere, whose last one was refused: it waits first. 0 or the DOS
// code of the last attempt.
int RetryWhileLocked(const std::string &path, int attempts, const std::function<int()> &attempt,
    int firstAttempt = 1);

// Opens a BBS file under the rule above.
int OpenWithRetries(DosFile &file, const std::string &path, ShareMode mode,
    CreateMode create = CreateMode::OpenExisting, int attempts = SharedFileAttempts,
    LinkPolicy links = LinkPolicy::Follow);

} // namespace korvale
