// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace korvale {

struct BbsState;

// What one tick of the main timer refreshes, in the order the tick runs it.
struct TimerStepTargets
{
    std::function<void()> refreshStatistics;
    std::function<void()> refreshNodes;
    std::function<void()> refreshLastCallers;
    // Whether the statistics warnings are armed, and arming them.
    std::function<bool()> warningsArmed;
    std::function<void()> armWarnings;
    // Whether the last statistics refresh could not read them (may be empty).
    std::function<bool()> statisticsDue;
    // Whether the last callers are to be refreshed: not read whole yet, or due.
    std::function<bool()> lastCallersDue;
    std::function<void()> checkSavedUser; // may be empty
    // Applies and checks the edits that wait for their users' logoff, once
    // the nodes were refreshed (may be empty).
    std::function<void()> applyPendingEdits;
};

// The steps of one timer tick: rebuild a missing name index, arm the statistics
// warnings once, refresh the nodes, load the last callers until they are loaded
// (and while a load that could not read them is due), and look whether a node
// wrote an older copy back over the last save, and apply the pending edits
// whose users logged off. Each file is tried once.
void RunTimerSteps(BbsState &state, const TimerStepTargets &targets);

} // namespace korvale
