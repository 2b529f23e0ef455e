// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/Diagnostics.h"

namespace korvale {

namespace {

// Built on first use, so logging from another file's static initialisation finds it ready.
LogSink &logSink()
{
    static LogSink sink;
    return sink;
}

} // namespace

void SetLogSink(LogSink sink)
{
    logSink() = std::move(sink);
}

bool LogEnabled(LogArea area, LogLevel level)
{
    const LogSink &sink = logSink();
    // Without an enabled function every line is wanted; without write, none is.
    return sink.write && (!sink.enabled || sink.enabled(area, level));
}

void WriteLog(LogArea area, LogLevel level, const std::string &line)
{
    const LogSink &sink = logSink();
    if (sink.write) {
        sink.write(area, level, line);
    }
}

} // namespace korvale
