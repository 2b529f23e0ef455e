#pragma once

// A stand-in for the main window: records what the pages ask of it and runs the
// timer's steps the way the window does.

#include "bbsfiles/UserIndex.h"
#include "monitor/LastCallerPage.h"
#include "monitor/NodeWatcherPage.h"
#include "monitor/SystemInfoPage.h"
#include "shell/BbsState.h"
#include "shell/Helpers.h"
#include "shell/MainFrame.h"

#include <QList>
#include <QMap>
#include <QString>

namespace korvale::test {

class FakeFrame : public MainFrame
{
public:
    explicit FakeFrame(BbsState &state)
        : m_state(state)
    {
    }

    BbsState &m_state;
    NodeWatcherPage *watcher = nullptr;
    LastCallerPage *callers = nullptr;
    SystemInfoPage *info = nullptr;

    QMap<std::int32_t, QString> marks;
    int markWrites = 0;
    int setStatiCalls = 0;
    int lastCallerCalls = 0;
    int timerTicks = 0;
    int openUserCalls = 0;
    int page2Jumps = 0;
    QList<int> keys;
    QList<QWidget *> keyControls;
    QList<QWidget *> mouseControls;

    void goNodewatcher() override { }
    void goLastCaller() override { }
    void goSystemInfo() override { }
    void goPage1() override { }
    void goPage2() override { }
    void goPage3() override { }
    void goPage4() override { }
    void goPage5() override { }
    void RestorePage5() override { }
    void Timer1Timer() override
    {
        ++timerTicks;
        runTimerSteps(m_state);
    }
    void useGeneralHandlers(QWidget *control, bool keysToo, bool mouse) override
    {
        if (keysToo) {
            keyControls.append(control);
        }
        if (mouse) {
            mouseControls.append(control);
        }
    }
    void keycheck(int key) override { keys.append(key); }
    void InstallSwitchClick() override { }
    void OpenUser() override { ++openUserCalls; }
    void showUserEditorPage(int page) override { page2Jumps += page == 2 ? 1 : 0; }
    void DisplayUsersList() override { }
    int UpdateIndex() override { return 0; }
    void setUserOnlineMark(std::int32_t userNumber, const QString &mark) override
    {
        ++markWrites;
        marks[userNumber] = mark;
    }
    void NodeWatcher() override
    {
        if (watcher) {
            watcher->NodeWatcher();
        }
    }
    void LastCaller() override
    {
        ++lastCallerCalls;
        if (callers) {
            callers->LastCaller();
        }
    }
    void SetStati() override
    {
        ++setStatiCalls;
        if (info) {
            info->SetStati();
        }
    }
};

} // namespace korvale::test
