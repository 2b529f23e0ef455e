// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace korvale {

// Installs the window's way of waiting: a nested event loop with a timer, so the
// window keeps painting while a locked file is retried. While it runs the
// operation guard holds back input and ticks (one operation at a time); once the
// program ends it returns at once.
void InstallGuiDelay();

// Ends the waits of Delay that are running now (Cancel of a wait window, Exit).
void InterruptGuiDelays();

// Marks a wait while it lasts (a pass of Delay, a wait for a lock): while one
// runs, the operation guard holds back input and ticks.
class GuiWaitScope
{
public:
    GuiWaitScope();
    ~GuiWaitScope();
    GuiWaitScope(const GuiWaitScope &) = delete;
    GuiWaitScope &operator=(const GuiWaitScope &) = delete;
};

// True while a wait marked by GuiWaitScope runs.
bool GuiWaitRunning();

} // namespace korvale
