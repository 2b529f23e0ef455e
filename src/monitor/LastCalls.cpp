// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/LastCalls.h"

#include "bbsfiles/LastCallFile.h"
#include "dos/NumberHelpers.h"
#include "dos/TextHelpers.h"
#include "monitor/MonitorText.h"

namespace korvale {

namespace {

std::string firstFive(const std::string &text)
{
    return text.substr(0, 5);
}

// Whole kilobytes, the rest dropped: 2047 bytes give 1.
std::string kilobytesText(std::int32_t bytes, std::size_t width)
{
    return AlignRight(IntToText(bytes / 1024), width);
}

} // namespace

// The columns add up to 71 characters for a node number of one digit: 3 for the node, 18 name, 7
// speed, 6 date, 12 for the two times, 9 flags and a blank, 8 and 7 for the kilobytes.
std::string LastCallerLine(const LastCallRecord &call)
{
    std::string line = " " + IntToText(call.get(LastCallRecord::CallerNode)) + " ";
    line += FitText(call.get(LastCallRecord::CallerName), 18);
    line += AlignRight(call.get(LastCallRecord::CallBps), 6) + " ";
    line += firstFive(call.get(LastCallRecord::CallDate)) + " ";
    line += firstFive(call.get(LastCallRecord::CallTimeOn)) + "-";
    line += firstFive(call.get(LastCallRecord::CallTimeOff)) + " ";
    for (const auto &flag : LastCallRecord::ActionFlags) {
        line += call.byteAt(flag.offset) == 1 ? flag.letter : '-';
    }
    line += " ";
    // Seven columns each; a number wider than that keeps only its last digits.
    line += RightText(kilobytesText(call.get(LastCallRecord::CallUpBytes), 7) + " ", 8);
    line += RightText(kilobytesText(call.get(LastCallRecord::CallDownBytes), 7), 7);
    return line;
}

LastCallLoad LoadLastCalls(const Board &board, bool update, std::string &lastTopLine)
{
    LastCallLoad load;
    // An update uses only the newest call; a full load the newest 101.
    const LastCallRead read = ReadNewestCalls(board, update ? 1 : FullLoadLimit + 1);
    if (!read.opened) {
        return load;
    }
    load.opened = true;

    if (!update) {
        // Every full load starts afresh: a newest line left over from an earlier
        // list (another installation) must not hide the same call now.
        lastTopLine.clear();
    }
    if (!read.complete) {
        return load;
    }
    std::string previous;
    for (std::size_t i = 0; i < read.calls.size(); ++i) {
        const LastCallRecord &call = read.calls[i];
        const std::string line = LastCallerLine(call);
        if (call.get(LastCallRecord::CallerName).empty() || line == lastTopLine) {
            continue;
        }
        if (update) {
            load.lines.push_back(line);
            load.callerNames.push_back(call.get(LastCallRecord::CallerName));
            lastTopLine = line;
            continue;
        }
        if (i == 0) {
            lastTopLine = line;
        }
        if (line != previous) {
            load.lines.push_back(line);
            load.callerNames.push_back(call.get(LastCallRecord::CallerName));
        }
        previous = line;
    }
    load.complete = true;
    return load;
}

} // namespace korvale
