// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

namespace korvale {

// Diagnostics of the file layer and the name index for a sysop chasing a lock
// problem. The core only produces lines; where they go, and whether they are
// wanted at all, is the sink's decision. Silent until a sink is set.
enum class LogArea {
    Files, // opens, lock refusals and waits, renames and replacements
    Index, // rebuilds of the name index and rebuilds skipped
    Nodes, // looks through /proc for the programs that have the board's files open
};

enum class LogLevel {
    Debug, // every event (each open)
    Info, // the events worth a sysop's attention (refusals, waits, rebuilds)
};

struct LogSink
{
    std::function<bool(LogArea area, LogLevel level)> enabled;
    std::function<void(LogArea area, LogLevel level, const std::string &line)> write;
};

// Installs the sink; an empty one makes the core silent again.
void SetLogSink(LogSink sink);
bool LogEnabled(LogArea area, LogLevel level);
void WriteLog(LogArea area, LogLevel level, const std::string &line);

// Writes the line that text() makes, which is called only when the line is
// wanted: nothing is formatted while the area is silent.
template <typename MakeText> void Log(LogArea area, LogLevel level, MakeText &&text)
{
    if (LogEnabled(area, level)) {
        WriteLog(area, level, text());
    }
}

} // namespace korvale
