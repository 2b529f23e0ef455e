// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>

namespace korvale {

// Waiting. Delay hands the wait to the installed handler: the window installs one
// that keeps processing window messages; tests install one that counts; the
// default (tools) simply sleeps.
using DelayHandler = std::function<void(int ms)>;
void SetDelayHandler(DelayHandler handler);
// The handler installed now (empty for the default): a test wraps the window's
// to count its waits.
DelayHandler CurrentDelayHandler();
void Delay(std::int16_t ms);

// The program is ending (Exit, Esc, the window closed): from then on Delay
// returns at once and every wait for a locked file ends as cancelled, so the
// running operation unwinds within moments. A long loop asks ProgramEnding()
// at each step and stops.
void SetProgramEnding(bool ending);
bool ProgramEnding();

} // namespace korvale
