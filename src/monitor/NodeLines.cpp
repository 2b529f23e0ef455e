// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/NodeLines.h"

#include "bbsfiles/UserIndex.h"
#include "dos/NumberHelpers.h"
#include "dos/TextHelpers.h"
#include "monitor/MonitorText.h"

#include <algorithm>

namespace korvale {

namespace {

// Formats one node's record as a fixed-width line and finds the users of several nodes in the user
// index. NodeLine puts the columns together, with NodeActionText wording the action code and
// NodeHasUser telling a real name from a placeholder. Its userFound argument comes from the
// caller; FindUsersInSnapshot can supply such an answer for many names in one pass over the index.
constexpr std::size_t UserWidth = 18;
constexpr std::size_t LocationWidth = 16;
constexpr std::size_t SpeedWidth = 6;
constexpr std::size_t ConferenceWidth = 3;
constexpr std::size_t ActionWidth = 29;

// "Waiting" and 14 blanks: three characters wider than the user column.
const std::string WaitingText = "Waiting              ";

} // namespace

// A "-" is not empty but is no user either: NodeLine still shows its speed and action and leaves
// the conference blank.
bool NodeHasUser(const std::string &name)
{
    return !name.empty() && name != "-";
}

// Texts ending in a colon take detail behind them, and code 7 shows detail alone. An unknown code
// gives an empty text, which NodeLine pads to a blank column.
std::string NodeActionText(int code, const std::string &detail)
{
    switch (code) {
    case 0:
        return "Browsing";
    case 1:
        return "U/Load: " + detail;
    case 2:
        return "D/Load: " + detail;
    case 3:
        return "Chatting";
    case 4:
        return "Door: " + detail;
    case 5:
        return "Reading Mail";
    case 6:
        return "Config";
    case 7:
        return detail;
    case 8:
        return "Scanning Mail";
    case 9:
        return "Newuser: " + detail;
    case 10:
        return "Filecheck: " + detail;
    case 11:
        return "FileId: " + detail;
    case 12:
        return "View: " + detail;
    case 13:
        return "View Bulltins";
    case 14:
        return "Dosshell";
    case 15:
        return "Receiving Fax";
    case 16:
        return "Logging Off";
    case 17:
        return "Scan new files";
    case 18:
        return "Watching Filelist";
    case 19:
        return "Paging Sysop";
    case 20:
        return "Flagging Files";
    case 21:
        return "Writing Mail";
    case 22:
        return "Contacting Sysop";
    case 23:
        return "Search in Mail";
    case 24:
        return "Scanning Mail";
    case 25:
        return "Voice connect";
    case 26:
        return "Terminal started";
    case NodeRecord::ActionResetting:
        return "Resetting node";
    case NodeRecord::ActionWaiting:
        return "Waiting for call";
    default:
        return std::string();
    }
}

std::string NodeLine(int node, const NodeRecord &rec, bool userFound)
{
    const std::string name = rec.get(NodeRecord::NodeUserName);
    // Behind the node number and its blank come 18 + 17 + 6 + 4 + 29 = 74 characters when there is
    // a name and the conference has at most three digits; WaitingText makes that 77.
    std::string line = " " + IntToText(node) + " ";
    line += name.empty() ? WaitingText : FitText(name, UserWidth);
    line += FitText(rec.get(NodeRecord::NodeLocation), LocationWidth) + " ";

    const std::uint16_t bps = rec.get(NodeRecord::NodeBps);
    std::string speed = IntToText(bps);
    if (bps == NodeRecord::LocalBps) {
        speed = "LOCAL";
    } else if (bps == NodeRecord::NoConnectionBps) {
        speed = "-";
    }
    // Comes after the other speed cases so that a node without a name shows a blank speed,
    // whatever its record holds.
    if (name.empty()) {
        speed = " ";
    }
    line += FitText(speed, SpeedWidth);

    std::string conference = "   ";
    if (NodeHasUser(name) && userFound) {
        conference = AlignRight(IntToText(rec.get(NodeRecord::NodeConference)), ConferenceWidth);
    }
    line += conference + " ";

    const std::string action
        = name.empty() ? std::string() : NodeActionText(rec.action(), rec.get(NodeRecord::NodeActionDetail));
    line += FitText(action, ActionWidth);
    return line;
}

// Returns, in the order of names, the position of the first index entry that matches each, or -1.
// Letter case is ignored for a to z only. A name given twice gets the same position twice, because
// an entry is compared with all pending names before the matched ones are removed.
std::vector<std::int32_t> FindUsersInSnapshot(
    const UserIndexSnapshot &index, const std::vector<std::string> &names)
{
    std::vector<std::int32_t> found(names.size(), -1);
    if (!index.valid()) {
        return found;
    }
    constexpr std::size_t Room = UserIndexRecord::IndexName.room;
    const auto upper
        = [](std::uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 32) : c; };
    // The length and the last two letters of a name, folded into 16 bits. Names
    // of one length often share their beginning ("User 1", "User 2"), so this
    // rules out nearly every entry before a single name is compared.
    const auto signature = [](std::size_t len, std::uint8_t last, std::uint8_t before) {
        // "AL" gives 2 * 0x9E37 = 0x13C6E, then 0x17D22 with both letters folded in, cut to
        // 0x7D22. Different names may share a value, so a hit still needs the full comparison.
        return static_cast<std::uint16_t>((len * 0x9E37u) ^ (unsigned(before) << 8) ^ last);
    };
    std::vector<std::string> keys(names.size());
    std::vector<std::size_t> pending;
    for (std::size_t k = 0; k < names.size(); ++k) {
        keys[k] = UpperText(names[k]);
        // keySignature reads the last character, so an empty key must not get in. A key longer
        // than Room could not match, since entry lengths are capped there; names left out keep -1.
        if (NodeHasUser(names[k]) && keys[k].size() <= Room) {
            pending.push_back(k);
        }
    }
    const auto keySignature = [&](const std::string &key) {
        const std::size_t len = key.size();
        return signature(len, static_cast<std::uint8_t>(key[len - 1]),
            len > 1 ? static_cast<std::uint8_t>(key[len - 2]) : 0);
    };
    std::vector<bool> wanted(65536);
    const auto markPending = [&]() {
        std::fill(wanted.begin(), wanted.end(), false);
        for (std::size_t k : pending) {
            wanted[keySignature(keys[k])] = true;
        }
    };
    markPending();

    const auto &entries = index.entries();
    for (std::size_t i = 0; i < entries.size() && !pending.empty(); ++i) {
        const std::uint8_t *e = entries[i].data();
        // Byte 0 holds the length and the characters start at e[1]. The cap keeps a length beyond
        // the field from leading the reads past it.
        const std::size_t len = std::min<std::size_t>(e[0], Room);
        if (len == 0 || !wanted[signature(len, upper(e[len]), len > 1 ? upper(e[len - 1]) : 0)]) {
            continue;
        }
        bool matched = false;
        for (std::size_t k : pending) {
            const std::string &key = keys[k];
            if (key.size() != len) {
                continue;
            }
            // Compares from the end backwards; key counts from 0 and the entry from 1, hence key[c
            // - 1] against e[c]. Reaching 0 means that all characters agree.
            std::size_t c = len;
            while (c > 0 && upper(e[c]) == static_cast<std::uint8_t>(key[c - 1])) {
                --c;
            }
            if (c == 0) {
                found[k] = static_cast<std::int32_t>(i);
                matched = true;
            }
        }
        if (matched) {
            std::erase_if(pending, [&](std::size_t k) { return found[k] >= 0; });
            // The marks are rebuilt instead of clearing one, because another pending name may
            // share the signature. The loop ends early once no name is pending.
            markPending();
        }
    }
    return found;
}

} // namespace korvale
