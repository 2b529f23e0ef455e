// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/UserRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvale {

// One field of a pending edit: its layout name, the bytes it held when the
// sysop read the user (the base a later merge compares with) and the bytes
// the sysop gave it.
struct PendingField
{
    std::string name;
    std::string base;
    std::string value;
    bool operator==(const PendingField &other) const = default;
};

// Where an edit stands once it has been written to the user base: the reads
// that check it are still to come. Kept in the edit's file, so that reading
// the edits again (a switch of installation, a restart) goes on checking it
// instead of applying it once more.
struct PendingCheck
{
    int checksLeft = 0; // 0: not written yet
    bool reapplied = false; // written a second time after values went back
    bool afterLogoff = true; // by the watch, not by "Apply now"
    std::vector<std::string> overwritten; // fields a node had changed too
    bool operator==(const PendingCheck &other) const = default;
};

// The sysop's changes to a user who was online, kept until the node has
// written its own copy back at logoff.
struct PendingEdit
{
    // The name of its file in the board's folder.
    std::string id;
    std::int32_t number = -1; // 0-based record
    std::string userName; // code page 437, as the record held it
    int node = -1; // the node the user was on; -1 when not known
    std::int64_t createdAt = 0; // seconds since 1970
    std::string boardPath; // the BBS directory's real path
    std::vector<PendingField> fields;
    // A delete that waits for the logoff: the fields are the values of the
    // deleted record, and a later edit of the user does not join it.
    bool deletes = false;
    PendingCheck check;

    // The layout names of the fields, in layout order.
    std::vector<std::string> fieldNames() const;
    bool operator==(const PendingEdit &other) const = default;
};

// The fields in which edited differs from base (as a save's merge compares
// them), with both values. Empty fields: nothing to wait for.
PendingEdit MakePendingEdit(std::int32_t number, const UserRecord &base, const UserRecord &edited, int node,
    std::int64_t createdAt, const std::string &boardPath);
// A later edit of the same user joins an earlier one: a field in both keeps
// the earlier base and takes the later value.
void JoinPendingEdit(PendingEdit &earlier, const PendingEdit &later);
// The records a merge over current takes: current with the fields' bases and
// current with their values. Every other field is current's, so the merge
// keeps what the node wrote there.
void PendingEditRecords(
    const PendingEdit &edit, const UserRecord &current, UserRecord &base, UserRecord &edited);
// The fields (layout names) whose values the record does not hold; a
// conference flag counts only where the edit turned it on or off.
std::vector<std::string> PendingFieldsNotHeld(const PendingEdit &edit, const UserRecord &record);

// The file's text (JSON, UTF-8) and back. Parsing fails (why says how) for
// anything that is not one whole pending edit of this format: a torn file,
// another file, an unknown field, a value of the wrong size. The id is not
// part of the text.
std::string PendingEditToJson(const PendingEdit &edit);
bool PendingEditFromJson(const std::string &text, PendingEdit &edit, std::string &why);

} // namespace korvale
