// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/PendingEditText.h"

#include "dos/CodePage437.h"
#include "usereditor/UserFormRules.h"

namespace korvale {

// Turns pending edits into text for the sysop: the fields, the notice of an outcome, the age and
// the status. Each function depends only on its arguments. A delete has no fields to name, so the
// functions that could list fields treat it separately.
std::string PendingEditFields(const PendingEdit &edit)
{
    return edit.deletes ? std::string("DELETE USER") : FieldCaptionsText(edit.fieldNames());
}

std::string PendingEditNotice(const PendingEdits::Report &report)
{
    using Kind = PendingEdits::Report::Kind;
    // The name is stored in code page 437 while the notice is UTF-8. Reasons are inserted
    // unconverted, so they must already be UTF-8.
    const std::string name = Cp437ToUtf8(report.edit.userName);
    switch (report.kind) {
    case Kind::Applied: {
        std::string text = (report.edit.deletes ? "Deleted " : "Applied the pending changes to ") + name;
        if (report.afterLogoff) {
            text += " after the logoff";
            // Node 0 counts as a node; only a negative number leaves the node out, giving just
            // "after the logoff".
            if (report.edit.node >= 0) {
                text += " from node " + std::to_string(report.edit.node);
            }
        }
        if (report.edit.deletes) {
            text += ".";
        } else {
            text += ": " + FieldCaptionsText(report.fields);
        }
        // Overwritten fields matter only for changed values, so a delete never mentions them.
        if (!report.overwritten.empty() && !report.edit.deletes) {
            text += " (a node had changed " + FieldCaptionsText(report.overwritten)
                + " too: your values were written over the node's)";
        }
        if (!report.reason.empty()) {
            text += " (" + report.reason + ")";
        }
        return text;
    }
    case Kind::KeptPending:
        if (report.edit.deletes) {
            return "The delete of " + name
                + " stays pending: a node wrote its copy of the user back twice. It is done again after the "
                  "next logoff, or by \"Apply now\".";
        }
        return "The pending changes to " + name + " stay pending: a node wrote older values back twice ("
            + FieldCaptionsText(report.fields)
            + "). They are applied again after the next logoff, or by \"Apply now\".";
    case Kind::Failed: {
        const std::string what = report.edit.deletes ? "The pending delete of " : "The pending changes to ";
        // The reason follows the name directly, so it has to read as a predicate. A node number of
        // 0 or more promises the next try after that node's logoff, a negative one at the next
        // tick.
        if (report.waitsForNode >= 0) {
            return what + name + " " + report.reason + "; " + (report.edit.deletes ? "it is" : "they are")
                + " applied after the logoff from node " + std::to_string(report.waitsForNode) + ".";
        }
        return what + name + " " + report.reason + "; " + (report.edit.deletes ? "it is" : "they are")
            + " tried again at the next tick.";
    }
    case Kind::SetAside:
    case Kind::Removed:
        // Here the reason is the whole notice; an empty reason gives an empty notice.
        return report.reason;
    }
    return {};
}

std::string PendingEditAge(std::int64_t seconds)
{
    if (seconds < 60) {
        return "just now"; // also a clock set back since
    }
    // Divisions round down, so 3599 seconds are "59 min" and 3600 are "1 h".
    const std::int64_t minutes = seconds / 60;
    if (minutes < 60) {
        return std::to_string(minutes) + " min";
    }
    const std::int64_t hours = minutes / 60;
    if (hours < 24) {
        // Whole hours drop the minutes: 7200 seconds give "2 h", while 11100 are 185 minutes and
        // give "3 h 5 min".
        return std::to_string(hours) + " h"
            + (minutes % 60 ? " " + std::to_string(minutes % 60) + " min" : "");
    }
    // From a day on the hours are dropped too, so 47 hours read "1 d".
    return std::to_string(hours / 24) + " d";
}

std::string PendingEditStatus(PendingEdits::State state, const std::string &reason)
{
    switch (state) {
    case PendingEdits::State::Waiting:
        return reason.empty() ? "waits for the logoff" : "waits: " + reason;
    case PendingEdits::State::Applying:
        return reason.empty() ? "being applied" : "being applied: " + reason;
    case PendingEdits::State::Checking:
        return "applied, being checked";
    case PendingEdits::State::Held:
        // Unlike the waiting and applying states, a held edit has no wording without a reason, so
        // one must be supplied.
        return "held: " + reason;
    }
    return {};
}

} // namespace korvale
