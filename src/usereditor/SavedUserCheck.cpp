// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/SavedUserCheck.h"

#include "bbsfiles/UserBase.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/OpenFiles.h"
#include "usereditor/UserFormRules.h"

#include <algorithm>

namespace korvale {

namespace {

bool contains(const std::vector<std::string> &names, const std::string &name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<std::string> inBoth(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    std::vector<std::string> both;
    for (const std::string &name : a) {
        if (contains(b, name)) {
            both.push_back(name);
        }
    }
    return both;
}

std::vector<std::string> without(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    std::vector<std::string> rest;
    for (const std::string &name : a) {
        if (!contains(b, name)) {
            rest.push_back(name);
        }
    }
    return rest;
}

// One read of record n, shared with the nodes and without a retry.
bool readOnce(const std::string &userBase, std::int32_t n, UserRecord &record)
{
    DosFile file;
    if (file.open(userBase, ShareMode::ReadShared) != DosOk) {
        return false;
    }
    try {
        return file.readAt(static_cast<std::int64_t>(n) * static_cast<std::int64_t>(UserRecord::Size),
                   record.data(), UserRecord::Size)
            == UserRecord::Size;
    } catch (const IoError &) {
        return false;
    }
}

} // namespace

std::string SavedUserCheck::noteSave(const Board &board, std::int32_t number, const UserRecord &base,
    const UserRecordMerge &merge, Clock::time_point now)
{
    const bool sameRecord = m_number == number && m_userBase == board.userBase() && !m_deleted;
    if (!sameRecord) {
        m_undone = false;
    }
    m_deleted = false;
    const std::string notice
        = SaveMergeNotice(merge, base, sameRecord ? &m_before : nullptr, sameRecord ? &m_saved : nullptr);
    m_userBase = board.userBase();
    m_number = number;
    m_before = merge.stored;
    m_saved = merge.merged;
    m_savedAt = now;
    // A node that opens the base for each update may not have it open at
    // this moment; one that changed this user since the form read it is at
    // work on it all the same.
    const bool nodeAtWork = !merge.keptFromNode.empty() || !merge.overwritten.empty();
    m_checksLeft = nodeAtWork || !FindFileHolders(m_userBase).holdersOf(0).empty() ? Checks : 0;
    return notice;
}

void SavedUserCheck::noteDelete(const Board &board, std::int32_t number, const UserRecord &before,
    const UserRecord &deleted, bool userOnline, Clock::time_point now)
{
    m_userBase = board.userBase();
    m_number = number;
    m_before = before;
    m_saved = deleted;
    m_savedAt = now;
    m_undone = false; // a later save of this record asks nothing for it
    m_deleted = true;
    m_checksLeft = userOnline || !FindFileHolders(m_userBase).holdersOf(0).empty() ? Checks : 0;
}

std::string SavedUserCheck::tick(Clock::time_point now, bool userOnline)
{
    if (m_checksLeft <= 0 || now - m_savedAt < FirstCheckAfter) {
        return {};
    }
    // A deleted user still online: the node writes its copy at the logoff,
    // so the reads go on until two ticks after it.
    if (!(m_deleted && userOnline)) {
        --m_checksLeft;
    }
    UserRecord current;
    if (!readOnce(m_userBase, m_number, current)) {
        return {};
    }
    // Only while the record is still this user's (a crunch or a sort may have
    // given the number to another one).
    const std::string name = current.get(UserRecord::UserName);
    if (name != m_saved.get(UserRecord::UserName) && name != m_before.get(UserRecord::UserName)) {
        m_checksLeft = 0;
        return {};
    }
    const std::vector<std::string> fields = RevertedFields(m_before, m_saved, current);
    if (fields.empty()) {
        return {};
    }
    m_checksLeft = 0;
    if (m_deleted) {
        return UndoneDeleteText(m_before.get(UserRecord::UserName));
    }
    m_undone = true;
    return UndoneSaveText(m_saved.get(UserRecord::UserName), fields);
}

std::string SaveMergeNotice(const UserRecordMerge &merge, const UserRecord &base,
    const UserRecord *previousBefore, const UserRecord *previousSaved)
{
    // Fields a node set back to what they held before the sysop's last save,
    // while the form still showed that save's values.
    std::vector<std::string> reverted;
    if (previousBefore && previousSaved) {
        reverted = without(RevertedFields(*previousBefore, *previousSaved, merge.stored),
            DifferingFields(base, *previousSaved));
    }
    std::vector<std::string> lines;
    const std::vector<std::string> changed = without(merge.overwritten, reverted);
    if (!changed.empty()) {
        lines.push_back(NodeChangeNotice(changed));
    }
    const std::vector<std::string> savedAgain = inBoth(merge.overwritten, reverted);
    if (!savedAgain.empty()) {
        lines.push_back("<<< A node wrote an older copy of this user back over your last save; your values "
                        "were saved again in: "
            + FieldCaptionsText(savedAgain) + " >>>");
    }
    const std::vector<std::string> olderKept = inBoth(merge.keptFromNode, reverted);
    if (!olderKept.empty()) {
        lines.push_back("<<< A node wrote an older copy of this user back over your last save; the older "
                        "values it wrote were kept in: "
            + FieldCaptionsText(olderKept) + " >>>");
    }
    std::string text;
    for (const std::string &line : lines) {
        text += (text.empty() ? "" : "\r\n") + line;
    }
    return text;
}

std::string UndoneSaveText(const std::string &userName, const std::vector<std::string> &fields)
{
    return "A node wrote an older copy of " + userName + " over your save (" + FieldCaptionsText(fields)
        + "): that node keeps the user base open; edit this user when they are not online.";
}

std::string UndoneDeleteText(const std::string &userName)
{
    return "A node wrote its copy of " + userName + " back over your delete: " + userName
        + " is a user again. Delete them when they are not online.";
}

} // namespace korvale
