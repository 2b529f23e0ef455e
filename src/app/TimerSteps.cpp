// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TimerSteps.h"

#include "bbsfiles/BbsState.h"
#include "bbsfiles/UserIndex.h"
#include "dos/DosError.h"
#include "dos/FileHelpers.h"
#include "dos/LockRetry.h"

namespace korvale {

void RunTimerSteps(BbsState &state, const TimerStepTargets &targets)
{
    // Nobody asked for this refresh: it never waits for a file a node holds,
    // so the window takes the sysop's input at once; what it could not read
    // the next tick reads.
    const SingleAttemptScope background;
    const std::string indexPath = state.board.userIndex();
    if (!FileExists(indexPath) && BuildUserIndex(state.board, state.newUserCount) == DosAccessDenied) {
        // A rebuild that found USERS.DAT held leaves no empty index behind:
        // the index is still missing, so the next tick builds it.
        EraseFile(indexPath);
    }
    if (!targets.warningsArmed() || (targets.statisticsDue && targets.statisticsDue())) {
        targets.armWarnings();
        targets.refreshStatistics();
    }
    targets.refreshNodes();
    // Callers that could not be read are still due.
    if (targets.lastCallersDue()) {
        targets.refreshLastCallers();
    }
    if (targets.checkSavedUser) {
        targets.checkSavedUser();
    }
    // NODE.CFG was read above: who is on which node now.
    if (targets.applyPendingEdits) {
        targets.applyPendingEdits();
    }
}

} // namespace korvale
