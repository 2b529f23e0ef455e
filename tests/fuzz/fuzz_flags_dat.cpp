// SPDX-License-Identifier: GPL-3.0-or-later
// FLAGS\<n>.DAT: a user's flagged files as page 5 lists them, and the changes
// the page makes to the database: delete one entry, switch free and pay.
// Seeds: FLAGS/*.DAT

#include "FuzzBoard.h"

#include "bbsfiles/FlagDatabase.h"
#include "dos/DosError.h"
#include "usereditor/FlagGrid.h"

using namespace korvale;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const fuzz::FuzzBoard board;
    const std::string path = board.files().flaggedFiles(10);
    return fuzz::ReadInput(board, "FLAGS/11.DAT", data, size, [&] {
        const FlagListing listing = ReadFlagListing(path);
        fuzz::Expect(listing.shown.size() <= size / FlaggedFileRecord::Size, "only whole entries are shown");
        for (std::size_t k = 0; k < listing.shown.size(); ++k) {
            FlagRowCells(static_cast<int>(k + 1), listing.shown[k]);
        }
        if (!listing.shown.empty()) {
            const int last = static_cast<int>(listing.shown.size());
            fuzz::Expect(SwitchFlaggedFree(path, last, listing.shown.back()) == DosOk, "the shown entry is found");
            const FlagListing switched = ReadFlagListing(path);
            fuzz::Expect(switched.shown.size() == listing.shown.size(), "a switch keeps every entry");
            fuzz::Expect(DeleteFlaggedFile(path, 1, switched.shown.front()) == DosOk, "the first entry is found");
            fuzz::Expect(ReadFlagListing(path).shown.size() + 1 == switched.shown.size(), "a delete drops one entry");
        }
    });
}
