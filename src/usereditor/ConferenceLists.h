// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace korvale {

class UserRecord;
struct ConferenceNames;

// The two parallel lists of the conference page: line k-1 of either list belongs
// to conference k (1..200). For every conference one list holds its named line
// ('007 : General') and the other its placeholder ('007 : ').
struct ConferenceLines
{
    std::vector<std::string> all; // "All Conferences:"
    std::vector<std::string> sel; // "Access to Conference:"
};

std::string ConferenceNamedLine(int conference, const std::string &name);
std::string ConferencePlaceholderLine(int conference);

ConferenceLines FillConferenceLists(const UserRecord &user, const ConferenceNames &names);

// The four buttons. Each changes the flags of user and the lines, and returns the
// 0-based lines it replaced (in both lists): a replaced line is not selected
// afterwards. selected holds the selection of the list the button takes from.
// A conference without a name can never be granted: Add and AddAll leave or
// put its flag off.
std::vector<int> AddConferences(UserRecord &user, const ConferenceNames &names,
    const std::vector<bool> &selectedAll, ConferenceLines &lines);
std::vector<int> DelConferences(UserRecord &user, const ConferenceNames &names,
    const std::vector<bool> &selectedSel, ConferenceLines &lines);
std::vector<int> AddAllConferences(UserRecord &user, const ConferenceNames &names, ConferenceLines &lines);
std::vector<int> DelAllConferences(UserRecord &user, const ConferenceNames &names, ConferenceLines &lines);

} // namespace korvale
