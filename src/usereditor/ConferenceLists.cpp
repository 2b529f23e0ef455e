// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/ConferenceLists.h"

#include "bbsfiles/BbsConfig.h"
#include "bbsfiles/UserRecord.h"
#include "dos/NumberHelpers.h"

namespace korvale {

namespace {

// Keeps the user's conference flags and two lists of display lines in step. FillConferenceLists
// builds both lists from the flags; the four button functions then change flags and lines together
// in those same vectors. They return the indexes they rewrote, so that the page needs to refresh
// only those rows. The lines must be filled first, because grantLines and revokeLines write by
// index and do not grow the vectors.
constexpr int Count = UserRecord::ConferenceCount;

// Writes index k - 1 in both lists, so conference 12 changes index 11 of each; revokeLines is the
// mirror image.
void grantLines(ConferenceLines &lines, const ConferenceNames &names, int k)
{
    lines.sel[k - 1] = ConferenceNamedLine(k, names.name(k));
    lines.all[k - 1] = ConferencePlaceholderLine(k);
}

void revokeLines(ConferenceLines &lines, const ConferenceNames &names, int k)
{
    lines.all[k - 1] = ConferenceNamedLine(k, names.name(k));
    lines.sel[k - 1] = ConferencePlaceholderLine(k);
}

// A selection vector shorter than the conference count is allowed: the conferences beyond its end
// count as not selected.
bool isSelected(const std::vector<bool> &selected, int k)
{
    return static_cast<std::size_t>(k - 1) < selected.size() && selected[static_cast<std::size_t>(k - 1)];
}

} // namespace

std::string ConferenceNamedLine(int conference, const std::string &name)
{
    return ConferencePlaceholderLine(conference) + name;
}

std::string ConferencePlaceholderLine(int conference)
{
    return ZeroPadText(static_cast<std::uint16_t>(conference), 3) + " : ";
}

ConferenceLines FillConferenceLists(const UserRecord &user, const ConferenceNames &names)
{
    ConferenceLines lines;
    lines.all.resize(Count);
    lines.sel.resize(Count);
    for (int k = 1; k <= Count; ++k) {
        if (user.conferenceAccess(k)) {
            grantLines(lines, names, k);
        } else {
            revokeLines(lines, names, k);
        }
    }
    return lines;
}

std::vector<int> AddConferences(UserRecord &user, const ConferenceNames &names,
    const std::vector<bool> &selectedAll, ConferenceLines &lines)
{
    std::vector<int> replaced;
    for (int k = 1; k <= Count; ++k) {
        if (!isSelected(selectedAll, k)) {
            continue;
        }
        // A selected conference without a name gets its flag switched off. grantLines then yields
        // the bare placeholder in both lists, and the index is still returned so that the row
        // loses its selection.
        user.setConferenceAccess(k, !names.name(k).empty());
        grantLines(lines, names, k);
        replaced.push_back(k - 1);
    }
    return replaced;
}

std::vector<int> DelConferences(UserRecord &user, const ConferenceNames &names,
    const std::vector<bool> &selectedSel, ConferenceLines &lines)
{
    std::vector<int> replaced;
    for (int k = 1; k <= Count; ++k) {
        if (!isSelected(selectedSel, k)) {
            continue;
        }
        user.setConferenceAccess(k, false);
        revokeLines(lines, names, k);
        replaced.push_back(k - 1);
    }
    return replaced;
}

std::vector<int> AddAllConferences(UserRecord &user, const ConferenceNames &names, ConferenceLines &lines)
{
    std::vector<int> replaced;
    for (int k = 1; k <= Count; ++k) {
        // Nameless conferences lose the flag but are not reported: their two lines are the same
        // placeholder whether granted or not.
        if (names.name(k).empty()) {
            user.setConferenceAccess(k, false);
            continue;
        }
        user.setConferenceAccess(k, true);
        grantLines(lines, names, k);
        replaced.push_back(k - 1);
    }
    return replaced;
}

std::vector<int> DelAllConferences(UserRecord &user, const ConferenceNames &names, ConferenceLines &lines)
{
    std::vector<int> replaced;
    for (int k = 1; k <= Count; ++k) {
        // The flag goes off for every conference, named or not, so a flag left on a nameless one
        // is cleared too, although no line changes for it.
        user.setConferenceAccess(k, false);
        if (!names.name(k).empty()) {
            revokeLines(lines, names, k);
            replaced.push_back(k - 1);
        }
    }
    return replaced;
}

} // namespace korvale
