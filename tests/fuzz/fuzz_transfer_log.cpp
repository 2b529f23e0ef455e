// SPDX-License-Identifier: GPL-3.0-or-later
// DSZLOG.<n>: a node's transfer log as the viewer reads it, whole and from a
// line on, and the shown form of every line.
// Seeds: DSZLOG.*

#include "FuzzBoard.h"

#include "monitor/TransferLog.h"

using namespace korvale;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const fuzz::FuzzBoard board;
    constexpr int Node = 4;
    return fuzz::ReadInput(board, "DSZLOG." + std::to_string(Node), data, size, [&] {
        TransferLogView view;
        view.load(board.files(), Node);
        const TransferLogRead whole = ReadTransferLog(board.files(), Node);
        fuzz::Expect(whole.lines.size() == static_cast<std::size_t>(whole.count), "every line is kept");
        for (const std::string &line : whole.lines) {
            fuzz::Expect(line.size() <= 255, "a line holds at most 255 characters");
            FormatLogLine(line);
        }
        const TransferLogRead half = ReadTransferLog(board.files(), Node, whole.count / 2);
        fuzz::Expect(half.count == whole.count, "a partial read counts every line");
        fuzz::Expect(half.lines.size() == static_cast<std::size_t>(whole.count - whole.count / 2),
            "a partial read keeps the lines after the skipped ones");
        view.apply(Node, whole);
        view.load(board.files(), Node);
    });
}
