// SPDX-License-Identifier: GPL-3.0-or-later
// history.jsonl: the reader of the history of changes, a user's lines through
// the renumberings, the undo's choice of a save and what it would put back.
// Seeds: history.jsonl

#include "FuzzBoard.h"

#include "bbsfiles/ChangeHistory.h"
#include "bbsfiles/HistoryUndo.h"

#include <string>
#include <vector>

using namespace korvale;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const fuzz::FuzzBoard board;
    return fuzz::ReadInput(board, "history.jsonl", data, size, [&] {
        const HistoryRead read = ReadHistory(board.files());
        for (const HistoryEntry &entry : read.entries) {
            for (const unsigned char c : DescribeHistoryEntry(entry)) {
                fuzz::Expect(c >= 0x20 && c != 0x7f, "a shown line carries no control byte");
            }
            // What was read is written back as a line that reads the same.
            const std::string line = FormatHistoryLine(entry);
            HistoryEntry again;
            fuzz::Expect(ParseHistoryLine(line, again), "a line as written reads again");
            fuzz::Expect(FormatHistoryLine(again) == line, "a line read again is the same line");
        }
        UserRecord user;
        user.set(UserRecord::UserName, "Alice");
        for (const std::int32_t number : { 0, 1, 2, 65534 }) {
            const std::vector<HistoryEntry> lines = UserHistory(read.entries, number);
            if (const HistoryEntry *save = LastUndoableSave(lines)) {
                std::vector<std::string> kept;
                bool passwordKept = false;
                UndoneRecord(user, *save, kept, passwordKept);
            }
        }
    });
}
