// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/UserPresets.h"

#include "bbsfiles/BbsConfig.h"
#include "bbsfiles/UserRecord.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/FileHelpers.h"
#include "dos/NumberHelpers.h"

#include <vector>

namespace korvale {

namespace {

// Turbo Pascal's "invalid numeric format" for a text file read.
constexpr int InvalidNumericFormat = 106;

// Deletes the file when the scope is left, by return or by throw. It holds only a reference, so
// the string has to outlive it.
struct EraseOnExit
{
    const std::string &path;
    ~EraseOnExit() { EraseFile(path); }
};

} // namespace

bool WritePresetChoice(const std::string &path, int choice)
{
    DosFile file;
    // Korvale's own file: never written through a link planted at its name.
    if (file.open(path, ShareMode::ReadWrite, CreateMode::Truncate, LinkPolicy::Refuse) != DosOk) {
        return false;
    }
    const std::string line = IntToText(choice) + "\r\n";
    return file.tryWriteAt(0, line.data(), line.size()) == DosOk;
}

int ReadPresetChoice(const std::string &path)
{
    DosFile file;
    // Any failure to open gives 255, not only a missing file. Nothing is deleted then, as the
    // guard is set up only after a successful open.
    if (file.open(path, ShareMode::ReadShared) != DosOk) {
        return 255;
    }
    const EraseOnExit erase { path };
    const std::int64_t size = file.size();
    std::vector<char> text(static_cast<std::size_t>(size < 64 ? size : 64));
    const std::size_t got = text.empty() ? 0 : file.readAt(0, text.data(), text.size());
    // The guard is declared after file and so destroyed before it; without this close the delete
    // would run on a file still open.
    file.close();
    std::size_t i = 0;
    while (i < got && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) {
        ++i;
    }
    if (i == got) {
        // An empty file reads as 0, which is no preset.
        return 0;
    }
    unsigned value = 0;
    bool digits = false;
    while (i < got && text[i] >= '0' && text[i] <= '9') {
        // The mask makes a long number wrap instead of overflowing: 65537 becomes 1.
        value = (value * 10 + static_cast<unsigned>(text[i] - '0')) & 0xFFFFu;
        digits = true;
        ++i;
    }
    // Only the character right behind the digits is checked: "3x" and "-1" throw, "3 x" reads as
    // 3.
    if (!digits || (i < got && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n')) {
        throw IoError(InvalidNumericFormat, path);
    }
    return static_cast<int>(value & 0xFFu);
}

// p has to be checked before the call, since ReadPresetChoice can also return 0, 255 or another
// byte outside 1..5.
void ApplyUserPreset(UserRecord &user, const BbsConfig &config, int p)
{
    using R = UserRecord;
    user.set(R::SecurityLevel, config.presetSecurityLevel(p));
    for (int k = 1; k <= R::ConferenceCount; ++k) {
        user.setConferenceAccess(k, config.presetConferenceAccess(p, k));
    }
    user.set(R::RatioType, config.presetRatioType(p));
    user.set(R::Ratio, config.presetRatio(p));
    user.set(R::TimeLimit, config.presetTimeLimit(p));
    user.set(R::TimeLeft, config.presetTimeLimit(p));
    user.set(R::DayLimit, config.presetDayLimit(p));
    user.set(R::Cleared, true);
}

} // namespace korvale
