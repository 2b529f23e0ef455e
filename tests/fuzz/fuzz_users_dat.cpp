// SPDX-License-Identifier: GPL-3.0-or-later
// USERS.DAT: the user count, single records as the form and the user list show
// them, and the name index rebuilt from the whole file.
// Seeds: USERS.DAT

#include "FuzzBoard.h"

#include "bbsfiles/BbsConfig.h"
#include "bbsfiles/UserBase.h"
#include "bbsfiles/UserIndex.h"
#include "dos/DosError.h"
#include "dos/NumberHelpers.h"
#include "dos/TextHelpers.h"
#include "usereditor/ConferenceLists.h"
#include "usereditor/QuickSearch.h"
#include "usereditor/UserFormRules.h"
#include "usereditor/UserListRows.h"

#include <chrono>

using namespace korvale;

namespace {

// What the user form computes from a record it shows.
void showRecord(std::int32_t n, std::int32_t count, const UserRecord &user, const ConferenceNames &names)
{
    DateFieldText(user.get(UserRecord::LastDate));
    DateFieldText(user.get(UserRecord::BirthDate));
    DateFieldText(user.get(UserRecord::LastPasswordChange));
    BytesFieldText(user.get(UserRecord::BytesUp));
    BytesFieldText(user.get(UserRecord::DayLimit));
    NumberFieldText(user.get(UserRecord::SecurityLevel), 5);
    NumberFieldText(user.get(UserRecord::LastConference), 3);
    BytesFieldText(KbBeforeUp(user));
    UserNumberPanelText(n, count);
    UserListRowFromRecord(n, user);
    FillConferenceLists(user, names);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const fuzz::FuzzBoard board;
    static const ConferenceNames names = [] {
        ConferenceNames n;
        for (int c = 1; c <= ConferenceNames::Count; c += 3) {
            n.names[c] = "Conference " + std::to_string(c);
        }
        return n;
    }();
    // Never trust an earlier rebuild: every input is indexed afresh.
    SetUserBaseQuietTime(std::chrono::hours(24 * 365));
    return fuzz::ReadInput(board, "USERS.DAT", data, size, [&] {
        const std::int32_t count = CountUsers(board.files());
        fuzz::Expect(
            count == static_cast<std::int32_t>(size / UserRecord::Size), "every whole record counts");
        for (std::int32_t n : { 0, 1, count / 2, count - 1, count, -1 }) {
            UserRecord user;
            if (ReadUserRecord(board.files(), n, user)) {
                showRecord(n, count, user, names);
            }
        }
        std::uint16_t newUsers = 0;
        if (BuildUserIndex(board.files(), newUsers) == DosOk) {
            const auto index = LoadUserIndex(board.files());
            fuzz::Expect(index->entries().size() == static_cast<std::size_t>(count), "one entry per record");
            QuickSearchEntries(index->entries(), "JOHN");
            index->find("John Doe");
        }
    });
}
