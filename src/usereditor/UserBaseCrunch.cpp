// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/UserBaseCrunch.h"

#include "bbsfiles/ChangeHistory.h"
#include "bbsfiles/UserBase.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "usereditor/UserBaseReplace.h"

#include <vector>

namespace korvale {

namespace {

// Rewrites the user base without its deleted records and with its date fields in one form.
// CrunchUserBase holds the old base, copies the surviving records block by block into a new file
// and notes each record's new number on the way. Only then does it ask whether it may replace the
// base, swap the files and log the renumbering. A block is 512 records, read and written in one
// go.
constexpr std::size_t BlockRecords = 512;

} // namespace

bool AnyUserOnline(const std::array<std::string, NodeCount> &nodeUsers)
{
    for (const std::string &name : nodeUsers) {
        if (!name.empty() && name != "-") {
            return true;
        }
    }
    return false;
}

// Only the length, underscores and the two separators are looked at: "01/02/99" becomes
// "01-02-99", while an empty or half-filled date becomes "00-00-00".
std::string NormalizeDate(const std::string &date)
{
    if (date.size() != 8 || date.find('_') != std::string::npos) {
        return "00-00-00";
    }
    std::string normal = date;
    normal[2] = '-';
    normal[5] = '-';
    return normal;
}

// NoKill outweighs Deleted: a record with both flags stays in the base.
bool CrunchDropsRecord(const UserRecord &user)
{
    return user.get(UserRecord::Deleted) && !user.get(UserRecord::NoKill);
}

CrunchResult CrunchUserBase(
    const Board &board, const CrunchProgress &progress, const MayReplaceUserBase &mayReplace)
{
    CrunchResult result;
    DosFile base;
    if (!HoldUserBase(board, base, true)) {
        result.cause = LastFailureCause();
        return result;
    }
    // Declared outside the block because the map is needed after out has gone out of scope, which
    // happens before the files are swapped.
    std::vector<std::int32_t> newNumberOf;
    {
        DosFile out;
        CreateNewUserBase(board, out);
        const std::int64_t records = base.size() / static_cast<std::int64_t>(UserRecord::Size);
        newNumberOf.resize(static_cast<std::size_t>(records));
        std::vector<std::uint8_t> in(BlockRecords * UserRecord::Size);
        std::vector<std::uint8_t> kept;
        kept.reserve(in.size());
        std::int64_t written = 0;
        UserRecord record;
        for (std::int64_t first = 0; first < records; first += BlockRecords) {
            // The last block may be short: 1000 records are read as 512 and then 488.
            const auto count
                = static_cast<std::size_t>(std::min<std::int64_t>(BlockRecords, records - first));
            const std::size_t bytes = count * UserRecord::Size;
            if (base.readAt(first * static_cast<std::int64_t>(UserRecord::Size), in.data(), bytes) != bytes) {
                throw IoError(DosReadError, base.name());
            }
            kept.clear();
            for (std::size_t i = 0; i < count; ++i) {
                std::copy_n(in.data() + i * UserRecord::Size, UserRecord::Size, record.bytes.begin());
                for (const StringField date :
                    { UserRecord::LastDate, UserRecord::FirstDate, UserRecord::BirthDate,
                        UserRecord::SubscriptionDate, UserRecord::LastPasswordChange }) {
                    record.set(date, NormalizeDate(record.get(date)));
                }
                const auto r = static_cast<std::size_t>(first) + i;
                if (CrunchDropsRecord(record)) {
                    newNumberOf[r] = -1;
                    ++result.deletedCount;
                    continue;
                }
                // Kept records close up in their old order: if the second of three is dropped, the
                // map reads 0, -1, 1.
                newNumberOf[r] = result.keptCount++;
                kept.insert(kept.end(), record.bytes.begin(), record.bytes.end());
            }
            MaintenanceStep();
            out.writeAt(written, kept.data(), kept.size());
            written += static_cast<std::int64_t>(kept.size());
            if (progress) {
                progress(static_cast<std::int32_t>(first + static_cast<std::int64_t>(count)));
            }
        }
        out.sync();
    }

    if (mayReplace && !mayReplace()) {
        // Another program uses USERS.DAT: it would go on with the old file.
        DosErase(board.newUserBase());
        result.outcome = RewriteOutcome::InUse;
        return result;
    }
    // Assigns only the RewriteResult part, so the kept and deleted counts gathered above survive.
    static_cast<RewriteResult &>(result) = ReplaceUserBase(board, newNumberOf, &base);
    if (result.outcome == RewriteOutcome::Done) {
        // The history entry needs the map, so it is written before the map is moved into the
        // result.
        AppendRenumbering(board, HistoryOperation::Crunch, newNumberOf);
        result.newNumberOf = std::move(newNumberOf);
    }
    return result;
}

} // namespace korvale
