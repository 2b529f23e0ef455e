// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/UserFormRules.h"

#include "bbsfiles/BbsConfig.h"
#include "bbsfiles/UserRecord.h"
#include "dos/NumberHelpers.h"

namespace korvale {

namespace {

// Turns user record values into the texts and lists of the form, and turns edited controls back
// into values to store, without touching a widget or keeping state. Both read-back functions first
// compare what the display put in a control with what it holds now, return the stored value when
// the two agree, and send anything else through ClampFieldValue. The three name lists share one
// filter, and the last functions turn field names into captions for a notice.
std::vector<std::string> longNames(int first, int last, const auto &nameOf)
{
    std::vector<std::string> names;
    for (int i = first; i <= last; ++i) {
        std::string name = nameOf(i);
        // A skipped entry moves all later names up: if entry 1 is "-" and entry 2 is "Zmodem",
        // then "Zmodem" stands at position 0. A position is therefore not a table number.
        if (name.size() >= 2) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

} // namespace

std::int32_t FieldTextToInt(const std::string &text)
{
    std::string digits;
    for (char c : text) {
        // The fill characters go wherever they stand, so "1.234_" and "1 234" both become "1234".
        // A minus sign is kept and reaches TextToInt.
        if (c != ' ' && c != '.' && c != '_') {
            digits += c;
        }
    }
    return TextToInt(digits);
}

std::int32_t ClampFieldValue(std::int32_t value, std::int32_t limit)
{
    if (value > limit) {
        return limit;
    }
    // Zero passes unchanged, only values below it become 1. With a limit of 255, 300 gives 255, -5
    // gives 1 and 0 stays 0.
    if (value < 0) {
        return 1;
    }
    return value;
}

std::int32_t NumberFieldReadBack(
    const std::string &shown, const std::string &current, std::int32_t stored, std::int32_t limit)
{
    // Texts are compared, not numbers: "007" typed over "7" counts as a change. Without this test
    // a stored -1 would come back from the clamp as 1.
    if (current == shown) {
        return stored;
    }
    return ClampFieldValue(FieldTextToInt(current), limit);
}

std::int32_t KbBeforeUp(const UserRecord &user)
{
    // Each division drops its remainder before the ratio applies, so 1023 bytes up count as 0 at
    // any ratio. The arithmetic is unsigned because signed overflow is undefined; the cast
    // restores the sign: 3072 KB up at ratio 2 with 10240 KB down gives -4096.
    const std::uint32_t up = static_cast<std::uint32_t>(user.get(UserRecord::BytesUp) / 1024);
    const std::uint32_t down = static_cast<std::uint32_t>(user.get(UserRecord::BytesDown) / 1024);
    const std::uint32_t ratio = user.get(UserRecord::Ratio);
    return static_cast<std::int32_t>(up * ratio - down);
}

std::string UserNumberPanelText(std::int32_t currentUserNumber, std::int32_t userCount)
{
    return "User # " + IntToText(currentUserNumber + 1) + " / " + IntToText(userCount);
}

std::vector<std::string> LanguageListNames(const BbsConfig &config)
{
    return longNames(1, BbsConfig::LanguageCount, [&](int l) { return config.languageName(l); });
}

std::vector<std::string> ProtocolListNames(const ProtocolNames &protocols)
{
    return longNames(1, ProtocolNames::Count, [&](int i) { return protocols.name(i); });
}

std::vector<std::string> ComputerTypeListNames(const BbsConfig &config)
{
    // Computer types count from 0, so the last index is one below the count, while languages and
    // protocols run from 1 up to the count.
    return longNames(0, BbsConfig::ComputerTypeCount - 1, [&](int t) { return config.computerTypeName(t); });
}

std::int32_t ListReadBack(
    int selectedPosition, int shownPosition, int offset, std::int32_t stored, std::int32_t limit)
{
    // A stored value with no entry in the list survives here, as both positions are then the same.
    // Otherwise position 2 with offset 1 stores 3, and a deselected list with offset 0 gives -1,
    // which the clamp turns into 1.
    if (selectedPosition == shownPosition) {
        return stored;
    }
    return ClampFieldValue(selectedPosition + offset, limit);
}

namespace {

// The form's caption of a record field, for the sysop's eyes.
struct FieldCaption
{
    const char *field;
    const char *caption;
};

// The first string must match the layout name exactly, including case. A field without an entry is
// shown under its layout name.
constexpr FieldCaption FieldCaptions[] = {
    { "UserName", "USERNAME" }, { "Location", "LOCATION" }, { "Password", "PASSWORD" },
    { "Phone", "PHONENR." }, { "LastDate", "LASTDATE" }, { "FirstDate", "FIRSTDATE" },
    { "BirthDate", "BIRTHDAY" }, { "SubscriptionDate", "SUBDATE" }, { "MessagesSent", "MESSAGES SEND" },
    { "MessagesPosted", "MESSAGES POSTED" }, { "SecurityLevel", "SECURITY LEVEL" },
    { "Calls", "CALLS TO BBS" }, { "FilesUp", "FILES UP" }, { "FilesDown", "FILES DOWN" },
    { "Ratio", "RATIO 1:X" }, { "RatioType", "RATIO TYPE" }, { "ScreenLength", "SCREENLENGTH" },
    { "ComputerType", "COMPUTERTYPE" }, { "TimeLimit", "TIME LIMIT" }, { "TimeLeft", "TIME LEFT" },
    { "LastConference", "REJOIN" }, { "ConferenceAccess", "Conference Access" }, { "DayLimit", "DAY LIMIT" },
    { "TodayBytes", "TODAY BYTES" }, { "BytesUp", "BYTES UP" }, { "BytesDown", "BYTES DOWN" },
    { "Cleared", "Cleared for Access" }, { "Hidden", "Hidden User" }, { "Deleted", "Deleted User" },
    { "Elite", "Elite/Expert User" }, { "PauseBetweenMessages", "Pause between Msg" },
    { "SendClearScreen", "Send Clear Screen" }, { "NoKill", "No Kill" },
    { "FullScreenEditor", "Full screen editor" }, { "FileListColors", "Filelist in Color" },
    { "OverrideTransferLimits", "Override Xfer Limits" }, { "Vip", "VIP User" }, { "Comment", "COMMENT" },
    { "WeekUp", "WEEK UL" }, { "WeekDown", "WEEK DL" }, { "ExpirePreset", "EXPIREPRESET" },
    { "TopUpCps", "UP CPS" }, { "TopDownCps", "DO CPS" }, { "MonthUp", "MONTH UL" },
    { "MonthDown", "MONTH DL" }, { "Protocol", "PROTOCOL" }, { "HackedTimes", "HACKED TIMES" },
    { "ResetTime", "Reset Time" }, { "ResetBytes", "Reset Bytes" }, { "SentBy", "SEND BY STRING" },
    { "Language", "LANGUAGE" }, { "MailScanType", "MAILSCAN" }, { "LastPasswordChange", "PWCHANGE" },
};

std::string captionOf(const std::string &field)
{
    for (const FieldCaption &c : FieldCaptions) {
        if (field == c.field) {
            return c.caption;
        }
    }
    return field;
}

} // namespace

std::string FieldCaptionsText(const std::vector<std::string> &fields)
{
    std::string names;
    for (const std::string &field : fields) {
        // The separator is chosen while names still holds only the earlier captions, so none leads
        // the text. "Location" and an unlisted "Foo" give "LOCATION, Foo"; an empty list gives an
        // empty text.
        names += (names.empty() ? "" : ", ") + captionOf(field);
    }
    return names;
}

std::string NodeChangeNotice(const std::vector<std::string> &fields)
{
    return "<<< A node changed this user while it was open; your values were saved over the node's in: "
        + FieldCaptionsText(fields) + " >>>";
}

} // namespace korvale
