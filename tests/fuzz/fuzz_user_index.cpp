// SPDX-License-Identifier: GPL-3.0-or-later
// KORVALE.IDX: the snapshot the user list, the quick search and the node watcher
// read, and the rows the list shows from it.
// Seeds: KORVALE.IDX

#include "FuzzBoard.h"

#include "bbsfiles/UserIndex.h"
#include "monitor/NodeLines.h"
#include "usereditor/QuickSearch.h"
#include "usereditor/UserListRows.h"

#include <algorithm>

using namespace korvale;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The index is kept in memory while its file seems unchanged; two folders
    // taken in turn make every input a different file.
    static const fuzz::FuzzBoard boards[2];
    static int turn = 0;
    const fuzz::FuzzBoard &board = boards[turn ^= 1];
    return fuzz::ReadInput(board, "KORVALE.IDX", data, size, [&] {
        const auto index = LoadUserIndex(board.files());
        const auto &entries = index->entries();
        fuzz::Expect(
            index->valid() && entries.size() == size / UserIndexRecord::Size, "every whole entry is read");
        const std::size_t shown = std::min<std::size_t>(entries.size(), 64);
        for (std::size_t i = 0; i < shown; ++i) {
            UserListRowFromIndex(static_cast<std::int32_t>(i), entries[i]);
        }
        // Names taken from the input itself, so that matches happen.
        std::vector<std::string> names { "", "-", "SYSOP", "John Doe" };
        if (!entries.empty()) {
            names.push_back(entries.front().get(UserIndexRecord::IndexName));
            names.push_back(entries.back().get(UserIndexRecord::IndexName));
        }
        FindUsersInSnapshot(*index, names);
        for (const std::string &name : names) {
            QuickSearchEntries(entries, name);
            QuickSearchEntries(entries, name.substr(0, name.size() / 2));
        }
        FindUserInIndex(board.files(), names.back());
    });
}
