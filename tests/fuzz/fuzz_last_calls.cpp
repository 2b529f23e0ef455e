// SPDX-License-Identifier: GPL-3.0-or-later
// LASTCALL.DAT: a full load of the last callers and the update of the top line.
// Seeds: LASTCALL.DAT

#include "FuzzBoard.h"

#include "monitor/LastCalls.h"

using namespace korvale;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const fuzz::FuzzBoard board;
    return fuzz::ReadInput(board, "LASTCALL.DAT", data, size, [&] {
        std::string top;
        const LastCallLoad full = LoadLastCalls(board.files(), false, top);
        fuzz::Expect(full.lines.size() <= FullLoadLimit + 1, "a full load lists at most 101 calls");
        fuzz::Expect(full.lines.size() == full.callerNames.size(), "every line has its caller");
        const LastCallLoad update = LoadLastCalls(board.files(), true, top);
        fuzz::Expect(update.lines.empty(), "an unchanged top line is not listed again");
        std::string none;
        fuzz::Expect(
            LoadLastCalls(board.files(), true, none).lines.size() <= UpdateLimit, "an update adds one line");
    });
}
