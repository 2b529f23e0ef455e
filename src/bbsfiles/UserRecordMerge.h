#pragma once

#include "bbsfiles/UserRecord.h"

#include <string>
#include <vector>

namespace korvale {

// A save of the form merged with what a node wrote to the record meanwhile.
struct UserRecordMerge
{
    UserRecord merged;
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

} // namespace korvale
