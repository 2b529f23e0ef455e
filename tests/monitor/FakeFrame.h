// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A stand-in for the main window: records what the pages ask of it and runs the
// timer's steps the way the window does.

#include "app/TimerSteps.h"
#include "bbsfiles/BbsState.h"
#include "monitor/LastCallerPage.h"
#include "monitor/NodeWatcherPage.h"
#include "monitor/SystemInfoPage.h"
#include "widgets/MainFrame.h"

#include <QList>
#include <QMap>
#include <QString>

namespace korvale::test {

// Counts and records the calls pages make through MainFrame, and passes the refresh calls on to
// whichever page pointers a test has set. A timer tick hands RunTimerSteps a set of callbacks over
// the shared BbsState; its statistics step comes back through refreshStatistics() and is counted
// there. The node and last-caller steps call the page directly, so lastCallerCalls stays unchanged
// by ticks.
class FakeFrame : public MainFrame
{
public:
    explicit FakeFrame(BbsState &state)
        : m_state(state)
    {
    }

    // Held by reference, so the test's state must outlive the frame.
    BbsState &m_state;
    NodeWatcherPage *watcher = nullptr;
    LastCallerPage *callers = nullptr;
    SystemInfoPage *info = nullptr;

    QMap<std::int32_t, QString> marks;
    // Counts every write, while marks keeps the latest mark per user: two writes for user 5 give
    // one entry and a count of 2.
    int markWrites = 0;
    int setStatiCalls = 0;
    int lastCallerCalls = 0;
    int timerTicks = 0;
    int openUserCalls = 0;
    int page2Jumps = 0;
    QList<int> keys;
    QList<QWidget *> keyControls;
    QList<QWidget *> mouseControls;

    OpenResult openUser(std::int32_t number) override
    {
        ++openUserCalls;
        // The user number goes into the shared state, where a later timer tick sees it too.
        m_state.currentUserNumber = number;
        return OpenResult::Shown;
    }
    void showUserEditorPage(int page) override { page2Jumps += page == 2 ? 1 : 0; }
    void focusUserEditorPage(int) override { }
    void setUserOnlineMark(std::int32_t userNumber, const QString &mark) override
    {
        ++markWrites;
        marks[userNumber] = mark;
    }
    void runTimerTick() override
    {
        ++timerTicks;
        // A page that is not set makes its step do nothing, and the two conditions that ask a page
        // answer false.
        RunTimerSteps(m_state,
            { .refreshStatistics = [this]() { refreshStatistics(); },
                .refreshNodes =
                    [this]() {
                        if (watcher) {
                            watcher->refreshNodes();
                        }
                    },
                .refreshLastCallers =
                    [this]() {
                        if (callers) {
                            callers->refreshCallers();
                        }
                    },
                .warningsArmed = [this]() { return info && info->warningsArmed(); },
                .armWarnings =
                    [this]() {
                        if (info) {
                            info->setWarningsArmed(true);
                        }
                    },
                .statisticsDue = {},
                .lastCallersDue = [this]() { return callers && callers->refreshDue(); },
                .checkSavedUser = {},
                .applyPendingEdits = {} });
    }
    void refreshStatistics() override
    {
        ++setStatiCalls;
        if (info) {
            info->refreshStatistics();
        }
    }
    void refreshLastCallers() override
    {
        ++lastCallerCalls;
        if (callers) {
            // The page is marked due before it refreshes; the timer's callback above refreshes
            // without marking.
            callers->markDue();
            callers->refreshCallers();
        }
    }
    void switchInstallation() override { }
    void handleWindowKey(int key) override { keys.append(key); }
    void useGeneralHandlers(QWidget *control, bool keysToo, bool mouse) override
    {
        if (keysToo) {
            keyControls.append(control);
        }
        if (mouse) {
            mouseControls.append(control);
        }
    }
};

} // namespace korvale::test
