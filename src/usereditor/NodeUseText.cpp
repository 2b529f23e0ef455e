// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/NodeUseText.h"

namespace korvale {

namespace {

// Builds the sentences the sysop reads when other programs use a file: a refusal before the
// operation, a warning after it, and a notice about processes that could not be examined. The
// functions only turn check results into text; the verb chosen here ends the refusal.
const char *verbOf(NodeUseAction action)
{
    switch (action) {
    case NodeUseAction::Crunch:
        return "crunch";
    case NodeUseAction::Sort:
        return "sort";
    case NodeUseAction::DeleteFlaggedFile:
        return "delete the entry";
    case NodeUseAction::DeleteFlagDatabase:
        return "delete the flagged files";
    }
    // Reached only by a value outside the enum. Without a default case the compiler can warn when
    // a new operation has no verb.
    return "";
}

} // namespace

std::string InUseText(const FileUse &use, const std::string &fileName, NodeUseAction action)
{
    const std::string then = ": end the nodes first, then " + std::string(verbOf(action));
    // The most telling finding wins: named holders first, then opens that were noticed without a
    // holder, and last a write.
    if (!use.holders.empty()) {
        return HoldersText(use.holders) + (use.holders.size() == 1 ? " has " : " have ") + fileName + " open"
            + then;
    }
    if (use.unseenOpens > 0) {
        return "A program opened " + fileName + " during the check and closed it again" + then;
    }
    // The remaining case is not tested, so call this only for a use whose inUse() is true;
    // otherwise it would report a write nobody saw.
    return "A program wrote " + fileName + " during the check" + then;
}

std::string StillOpenText(
    const std::vector<OpenFileHolder> &holders, const std::string &fileName, NodeUseAction action)
{
    // Steers verb, pronoun and closing sentence together. An empty list would give a plural
    // sentence without a subject, so WarnOldFileHolders checks for that first.
    const bool one = holders.size() == 1;
    std::string text = HoldersText(holders) + (one ? " still has the old " : " still have the old ")
        + fileName + " open: " + (one ? "its" : "their") + " writes go into the old ";
    switch (action) {
    case NodeUseAction::Crunch:
        text += "base, kept as USERS.BAK (untouched until the next crunch or sort), not into the new one.";
        break;
    case NodeUseAction::Sort:
        text += "base, which is no longer on disk, not into the new one.";
        break;
    case NodeUseAction::DeleteFlaggedFile:
    case NodeUseAction::DeleteFlagDatabase:
        text += "database, which is no longer on disk.";
        break;
    }
    return text + (one ? " End that node now." : " End those nodes now.");
}

std::string ProcessesHiddenText(const FileUse &use)
{
    std::string what;
    // The mount option takes precedence because it hides processes as a whole; the count is used
    // only without it, as in "the open files of 3 processes of other users".
    if (use.hiddenByMount) {
        what = "/proc hides the processes of other users (hidepid)";
    } else {
        what = "Korvale cannot look at the open files of " + std::to_string(use.hiddenProcesses)
            + (use.hiddenProcesses == 1 ? " process" : " processes") + " of other users";
    }
    return what
        + ": a node that runs under another user is not seen. Run the nodes under your own user, or make "
          "sure "
          "they are stopped before you crunch, sort or delete flagged files.";
}

} // namespace korvale
