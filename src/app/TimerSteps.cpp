#include "app/TimerSteps.h"

#include "bbsfiles/BbsState.h"
#include "bbsfiles/UserIndex.h"
#include "dos/Helpers.h"

namespace korvale {

void RunTimerSteps(BbsState &state, const TimerStepTargets &targets)
{
    if (!FileExists(UserIndexPath(state.programDir))) {
        BuildUserIndex(state.programDir, state.bbsDir, state.newUserCount);
    }
    if (!state.warningsArmed) {
        state.warningsArmed = true;
        targets.refreshStatistics();
    }
    targets.refreshNodes();
    if (!state.lastCallersLoaded) {
        targets.refreshLastCallers();
    }
    if (targets.checkSavedUser) {
        targets.checkSavedUser();
    }
}

} // namespace korvale
