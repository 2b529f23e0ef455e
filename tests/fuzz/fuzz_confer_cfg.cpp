// SPDX-License-Identifier: GPL-3.0-or-later
// CONFER.CFG: the conference names, the records with their file areas, and the
// conference page's lists and buttons over them.
// Seeds: CONFER.CFG

#include "FuzzBoard.h"

#include "bbsfiles/BbsConfig.h"
#include "bbsfiles/UserRecord.h"
#include "usereditor/ConferenceLists.h"

using namespace korvale;

// Reads the input back as CONFER.CFG and calls the getters of every record found, then takes one
// user through the page's lists and its four buttons in turn; no result is compared here, so the
// calls themselves are the test.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const fuzz::FuzzBoard board;
    return fuzz::ReadInput(board, "CONFER.CFG", data, size, [&] {
        ConferenceNames names;
        ReadConferenceNames(board.files(), names);
        for (const ConferenceRecord &conference : ReadConferenceRecords(board.files())) {
            conference.confName();
            conference.freeDownloads();
            for (int a = 1; a <= ConferenceRecord::FileAreaCount; ++a) {
                conference.fileDir(a);
            }
        }
        UserRecord user;
        // Steps by two, so conferences 1, 3, 5 and so on are granted and the even ones are not:
        // the lists start from a mix.
        for (int c = 1; c <= UserRecord::ConferenceCount; c += 2) {
            user.setConferenceAccess(c, true);
        }
        ConferenceLines lines = FillConferenceLists(user, names);
        // One flag per possible name, all set; the same selection serves the add and then the
        // delete.
        std::vector<bool> every(ConferenceNames::Count, true);
        AddConferences(user, names, every, lines);
        DelConferences(user, names, every, lines);
        AddAllConferences(user, names, lines);
        DelAllConferences(user, names, lines);
    });
}
