// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/WaitHelpers.h"

#include <chrono>
#include <thread>

namespace korvale {

namespace {

// Keeps one delay handler and one ending flag for the whole process in function-local statics, and
// lets Delay decide by them: the ending flag comes first, then the handler, then a plain sleep.
DelayHandler &delayHandler()
{
    static DelayHandler handler;
    return handler;
}

bool &programEnding()
{
    static bool ending = false;
    return ending;
}

} // namespace

void SetDelayHandler(DelayHandler handler)
{
    delayHandler() = std::move(handler);
}

DelayHandler CurrentDelayHandler()
{
    return delayHandler();
}

void SetProgramEnding(bool ending)
{
    programEnding() = ending;
}

bool ProgramEnding()
{
    return programEnding();
}

void Delay(std::int16_t ms)
{
    if (programEnding()) {
        return;
    }
    if (delayHandler()) {
        // The handler gets ms as it is, zero and negative values included; the sleep below skips
        // those.
        delayHandler()(ms);
        return;
    }
    if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

} // namespace korvale
