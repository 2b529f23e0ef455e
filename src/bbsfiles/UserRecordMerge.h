// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/UserRecord.h"

#include <string>
#include <vector>

namespace korvale {

// A save of the form merged with what a node wrote to the record meanwhile.
struct UserRecordMerge
{
    UserRecord merged;
    // The record as the file held it when it was merged.
    UserRecord stored;
    // Fields (layout names) the node changed and the sysop did not: the node's
    // values were kept.
    std::vector<std::string> keptFromNode;
    // Fields both changed, to different values: the sysop's values were written
    // over the node's.
    std::vector<std::string> overwritten;
};

// base: the record as it was read into the form; edited: base with the sysop's
// changes; current: the record in the file now. Every field of the layout a
// node changed and the sysop did not takes current's value, every other field
// edited's (a field both changed is the sysop's); the
// conference flags are merged one conference at a time. A text field counts as
// changed when its text differs, a flag when it turned on or off.
UserRecordMerge MergeUserRecord(const UserRecord &base, const UserRecord &edited, const UserRecord &current);

// The fields (layout names) a write of `saved` over `before` changed and that
// `now` holds with their values from before again: a node wrote an older copy
// of the record back. Fields compare as the merge compares them; a conference
// flag that went back names "ConferenceAccess".
std::vector<std::string> RevertedFields(
    const UserRecord &before, const UserRecord &saved, const UserRecord &now);
// The fields in which two records differ, compared the same way.
std::vector<std::string> DifferingFields(const UserRecord &a, const UserRecord &b);

} // namespace korvale
