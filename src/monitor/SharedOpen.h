#pragma once

#include "shell/DosFile.h"

#include <string>

namespace korvale {

// Retries after a refused open (code 5) of a file a node holds locked.
constexpr int NodeFileRetries = 40;

// Opens a BBS file, waiting 100 ms (Delay) and trying again while a node holds it
// locked, at most `retries` times; any other error ends the attempts at once.
// 0 or the DOS code of the last attempt.
int OpenWithRetries(DosFile &file, const std::string &path, ShareMode mode,
    CreateMode create = CreateMode::OpenExisting, int retries = NodeFileRetries);

} // namespace korvale
