// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/AddFileFolder.h"

#include "bbsfiles/BbsConfig.h"
#include "dos/DosFile.h"
#include "dos/LockRetry.h"

#include <vector>

namespace korvale {

// Runs one search up to twice over a single reading of the conference records, first limited to
// the user's conferences and then over them all, and falls back to the BBS directory. An empty
// string means nothing was found and leads on to the next step.
std::string AddFileStartFolder(const Board &board, const UserRecord &user)
{
    std::vector<ConferenceRecord> conferences;
    {
        const SingleAttemptScope once;
        conferences = ReadConferenceRecords(board);
    }
    const auto firstArea = [&conferences, &user](bool userConferencesOnly) -> std::string {
        for (std::size_t m = 0; m < conferences.size(); ++m) {
            const int conference = static_cast<int>(m) + 1;
            // Record m is conference m + 1. A number above ConferenceCount is skipped before
            // conferenceAccess is asked, so the flag lookup stays in range.
            if (userConferencesOnly
                && (conference > UserRecord::ConferenceCount || !user.conferenceAccess(conference))) {
                continue;
            }
            for (int a = 1; a <= ConferenceRecord::FileAreaCount; ++a) {
                const std::string dir = conferences[m].fileDir(a);
                if (!dir.empty() && DosDirectoryExists(dir)) {
                    return DosRealPath(dir);
                }
            }
        }
        return {};
    };
    std::string folder = firstArea(true);
    if (folder.empty()) {
        folder = firstArea(false);
    }
    if (folder.empty() && DosDirectoryExists(board.bbsDir())) {
        folder = DosRealPath(board.bbsDir());
    }
    return folder;
}

} // namespace korvale
