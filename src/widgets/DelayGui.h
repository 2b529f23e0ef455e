#pragma once

namespace korvale {

// Installs the window's way of waiting: a nested event loop with a timer, so the
// window keeps processing messages while a locked file is retried.
void InstallGuiDelay();

} // namespace korvale
