// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/UserMaintenance.h"

#include "bbsfiles/UserBase.h"
#include "dos/DosError.h"
#include "dos/LockRetry.h"
#include "dos/TextHelpers.h"

namespace korvale {

// Prepares user records for adding, deleting and copying, and appends them to the user base.
// NewUserDefaults() changes a record in place, and MakeDeletedUser() builds on it, so the caller
// must pass a record whose remaining bytes are worth keeping. AppendUserRecord() works on the file
// alone: the caller has to reload its own state afterwards.
void NewUserDefaults(UserRecord &user)
{
    using R = UserRecord;
    user.set(R::UserName, "NewUser");
    for (const StringField field : { R::Location, R::Password, R::Phone, R::LastDate, R::BirthDate,
             R::SubscriptionDate, R::SentBy, R::LastPasswordChange }) {
        user.bytes[field.offset] = 0; // length 0; the characters stay
    }
    user.set(R::FirstDate, TodayText());
    user.set(R::SecurityLevel, 1);
    for (const U16Field field : { R::Calls, R::FilesUp, R::FilesDown, R::MessagesSent, R::MessagesPosted,
             R::ComputerType, R::TimeLimit, R::TimeLeft, R::TopUpCps, R::TopDownCps }) {
        user.set(field, 0);
    }
    user.set(R::Ratio, 3);
    user.set(R::RatioType, 2);
    user.set(R::ScreenLength, 24);
    user.set(R::LastConference, 1);
    // Conferences are numbered from 1, so the upper bound is included.
    for (int conference = 1; conference <= R::ConferenceCount; ++conference) {
        user.setConferenceAccess(conference, false);
    }
    for (const I32Field field : { R::DayLimit, R::TodayBytes, R::BytesUp, R::BytesDown, R::WeekUp,
             R::WeekDown, R::MonthUp, R::MonthDown }) {
        user.set(field, 0);
    }
    for (const FlagField field : { R::Cleared, R::Hidden, R::Deleted, R::Elite, R::PauseBetweenMessages,
             R::SendClearScreen, R::NoKill, R::FullScreenEditor, R::FileListColors, R::OverrideTransferLimits,
             R::Vip, R::ResetTime, R::ResetBytes }) {
        user.set(field, false);
    }
    user.set(R::ExpirePreset, 0);
    user.set(R::HackedTimes, 0);
    user.set(R::Protocol, 1);
    user.set(R::Language, 1);
    user.set(R::MailScanType, 1);
    user.set(R::Comment, "User created by Korvale");
}

void MakeDeletedUser(UserRecord &user)
{
    // Must come first: it clears the Deleted flag and writes its own name and comment, which the
    // lines below replace.
    NewUserDefaults(user);
    user.set(UserRecord::UserName, "<<Deleted User>>");
    user.set(UserRecord::Comment, "User deleted by Korvale");
    user.set(UserRecord::Deleted, true);
}

std::string CopiedUserName(const std::string &name)
{
    // The result has at most 30 characters: a name of 28 is kept whole and becomes 30, one of 29
    // is cut to 27 and becomes 29.
    return (name.size() > 28 ? name.substr(0, 27) : name) + "_2";
}

int AppendUserRecord(const Board &board, const UserRecord &user, std::int32_t &number)
{
    const std::string path = board.userBase();
    // Each attempt opens the file afresh and measures it again, so a record added while waiting is
    // counted.
    return RetryWhileLocked(path, LockAttempts, [&]() -> int {
        DosFile file;
        const int code = file.open(path, ShareMode::ReadWrite, CreateMode::OpenExisting, LinkPolicy::Refuse);
        if (code != DosOk) {
            return code;
        }
        // The open holds the file against the nodes' writes: the length read
        // here is the length the record lands behind.
        std::int64_t records = 0;
        try {
            // The division drops an incomplete record at the end, and the new one is written over
            // it. This keeps every record at a multiple of the record size.
            records = file.size() / static_cast<std::int64_t>(UserRecord::Size);
        } catch (const IoError &error) {
            // Turned into a code because RetryWhileLocked() works with returned codes.
            return error.code();
        }
        // The format counts users in 16 bits: a base that holds as many gets
        // no record more, and nothing lands behind records never loaded.
        if (records >= MaxUserRecords) {
            return NoteDosFailure(DosWriteError, DosCause::TooLarge, path, true,
                path + " holds as many users as it can (" + std::to_string(MaxUserRecords) + ")");
        }
        const int written = file.tryWriteAt(
            records * static_cast<std::int64_t>(UserRecord::Size), user.data(), UserRecord::Size);
        if (written == DosOk) {
            // Numbers start at 0: behind 10 records the new one is number 10. After a failure the
            // caller's number is unchanged.
            number = static_cast<std::int32_t>(records);
        }
        return written;
    });
}

} // namespace korvale
