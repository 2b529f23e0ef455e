// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/DelayGui.h"

#include "dos/WaitHelpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <vector>

namespace korvale {

namespace {

// The waits running now, innermost last.
struct RunningDelay
{
    QEventLoop *loop = nullptr;
    bool interrupted = false;
};
std::vector<RunningDelay *> s_running;
int s_waitDepth = 0;

} // namespace

GuiWaitScope::GuiWaitScope()
{
    ++s_waitDepth;
}

GuiWaitScope::~GuiWaitScope()
{
    --s_waitDepth;
}

bool GuiWaitRunning()
{
    return s_waitDepth > 0;
}

void InstallGuiDelay()
{
    SetDelayHandler([](int ms) {
        const GuiWaitScope scope;
        if (ms <= 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            return;
        }
        RunningDelay running;
        s_running.push_back(&running);
        // A timer may fire a little early; wait again for what is left, so the
        // wait lasts at least ms milliseconds.
        QElapsedTimer elapsed;
        elapsed.start();
        for (qint64 left = ms; left > 0 && !running.interrupted && !ProgramEnding();
             left = ms - elapsed.elapsed()) {
            QEventLoop loop;
            running.loop = &loop;
            QTimer::singleShot(static_cast<int>(left), Qt::PreciseTimer, &loop, &QEventLoop::quit);
            const int code = loop.exec(QEventLoop::AllEvents);
            running.loop = nullptr;
            if (code < 0) {
                // The event loops are ending (the application quits): waiting
                // on would spin without end.
                SetProgramEnding(true);
            }
        }
        s_running.pop_back();
    });
}

void InterruptGuiDelays()
{
    for (RunningDelay *running : s_running) {
        running->interrupted = true;
        if (running->loop) {
            running->loop->quit();
        }
    }
}

} // namespace korvale
