/*
 * Runs one timer tick on the shared state; warningsArmed is set before SetStati, so that call
 * already finds it true and later ticks skip it.
 */
#include "shell/MainFrame.h"

#include "bbsfiles/UserIndex.h"
#include "shell/BbsState.h"
#include "shell/Helpers.h"

namespace korvale {

void MainFrame::runTimerSteps(BbsState &state)
{
    if (!FileExists(UserIndexPath(state.programDir))) {
        BuildUserIndex(state.programDir, state.bbsDir, state.newUserCount);
    }
    if (!state.warningsArmed) {
        state.warningsArmed = true;
        SetStati();
    }
    NodeWatcher();
    if (!state.lastCallersLoaded) {
        LastCaller();
    }
}

} // namespace korvale
