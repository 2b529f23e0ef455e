// SPDX-License-Identifier: GPL-3.0-or-later
// PENDING-<n>.JSON: a pending edit as Korvale reads it back, given as it is
// and spliced into a whole pending edit at a place the input's first byte
// picks, so that most inputs reach past the first brace.
// Seeds: Preset.Tmp BBS.DAT

#include "FuzzBoard.h"

#include "bbsfiles/PendingEditJson.h"

#include <algorithm>
#include <string>

using namespace korvale;

namespace {

void parse(const std::string &text)
{
    PendingEdit edit;
    std::string why;
    if (!PendingEditFromJson(text, edit, why)) {
        fuzz::Expect(!why.empty(), "a refused file says why");
        return;
    }
    // What was taken is written back as the same edit.
    PendingEdit again;
    fuzz::Expect(PendingEditFromJson(PendingEditToJson(edit), again, why), "a read edit is written readable");
    fuzz::Expect(again == edit, "a read edit is written unchanged");
    UserRecord base;
    UserRecord edited;
    PendingEditRecords(edit, UserRecord {}, base, edited);
    PendingFieldsNotHeld(edit, edited);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    parse(input);
    static const std::string whole = [] {
        UserRecord base;
        base.set(UserRecord::UserName, "Bert");
        UserRecord edited = base;
        edited.set(UserRecord::Location, "Moved Away");
        edited.set(UserRecord::SecurityLevel, 50);
        edited.bytes[UserRecord::ConferenceAccess.offset + 3] = 1;
        // With the optional parts too: a delete, and the state of its checks.
        PendingEdit edit = MakePendingEdit(1, base, edited, 3, 1000, "/srv/bbs");
        edit.deletes = true;
        edit.check = { 2, false, true, { "Location" } };
        return PendingEditToJson(edit);
    }();
    if (size > 0) {
        // The input replaces up to 15 characters of the whole at its place.
        const std::size_t at = whole.size() * data[0] / 256;
        const std::size_t cut = std::min(whole.size(), at + (size > 1 ? data[1] % 16 : 0));
        parse(whole.substr(0, at) + input.substr(1) + whole.substr(cut));
    }
    return 0;
}
