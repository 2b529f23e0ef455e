/*
 * Turns the newest records of LASTCALL.DAT into list lines. LoadLastCalls reads the tail of the
 * file in one block, walks it from the last record back and formats each call with LastCallerLine.
 * The caller keeps lastTopLine between loads: an update compares the newest call with it and
 * yields a line only when the two differ.
 */
#include "monitor/LastCalls.h"

#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/Helpers.h"
#include "monitor/MonitorText.h"

#include <algorithm>
#include <cstring>

namespace korvale {

namespace {

constexpr std::int64_t RecordSize = static_cast<std::int64_t>(LastCallRecord::Size);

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

std::string LastCallPath(const std::string &bbsDir)
{
    return bbsDir + "LASTCALL.DAT";
}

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

LastCallLoad LoadLastCalls(const std::string &bbsDir, bool update, std::string &lastTopLine)
{
    LastCallLoad load;
    DosFile file;
    if (file.open(LastCallPath(bbsDir), ShareMode::ReadShared) != DosOk) {
        return load;
    }
    load.opened = true;
    // The division leaves out an unfinished record at the end of the file.
    const std::int64_t records = file.size() / RecordSize;
    // An update uses only the newest call; a full load the newest 101.
    const std::int64_t wanted = std::min<std::int64_t>(update ? 1 : FullLoadLimit + 1, records);
    // With 250 records a full load wants 101 and starts at record 149; an update starts at 249.
    const std::int64_t first = records - wanted;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(wanted * RecordSize));
    const std::size_t got = block.empty() ? 0 : file.readAt(first * RecordSize, block.data(), block.size());
    file.close();

    if (!update) {
        // Every full load starts afresh: a newest line left over from an earlier
        // list (another installation) must not hide the same call now.
        lastTopLine.clear();
    }
    std::string previous;
    LastCallRecord call;
    for (std::int64_t i = 0; i < wanted; ++i) {
        const std::int64_t at = (wanted - 1 - i) * RecordSize;
        // The newest record lies last in the block and is taken first, so a short read ends here
        // in the first round, with no lines and complete still false.
        if (at + RecordSize > static_cast<std::int64_t>(got)) {
            return load; // the file was shortened while we read it
        }
        std::memcpy(call.data(), block.data() + at, LastCallRecord::Size);
        const std::string line = LastCallerLine(call);
        // In a full load lastTopLine holds the newest line from the first round on, so this also
        // drops later repeats of it.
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
        // Skipped calls do not get here, so lines are compared across them: N, A, N, A lists only
        // N and A.
        previous = line;
    }
    load.complete = true;
    return load;
}

} // namespace korvale
