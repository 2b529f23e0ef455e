// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardFixture.h"

#include "TestSupport.h"
#include "bbsfiles/BbsHome.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

namespace korvale::test {

namespace {

// sampleUsers indexes both tables modulo 16, so each must keep at least sixteen entries.
const char *const FirstNames[] = { "Alice", "Bert", "Carla", "Dirk", "Elena", "Fritz", "Greta", "Hugo",
    "Ines", "Jonas", "Karin", "Lars", "Mona", "Nils", "Olga", "Paul" };
const char *const LastNames[] = { "Moreau", "Olsen", "Brandt", "Keller", "Varga", "Lindqvist", "Haas",
    "Novak", "Fischer", "Jansen", "Weber", "Costa", "Berg", "Sauer", "Mertens", "Dahl" };

// N is deduced from the record's FixedRecord base, so the bytes written are exactly one record
// long, with no separator or padding added.
template <std::size_t N> QByteArray recordBytes(const FixedRecord<N> &record)
{
    return QByteArray(reinterpret_cast<const char *>(record.data()), static_cast<qsizetype>(N));
}

} // namespace

// Only the name and the level vary between users; the other values are constants, so a test can
// compare a stored record with one made afresh from the same arguments.
UserRecord makeUser(const std::string &name, std::uint16_t level)
{
    using R = UserRecord;
    UserRecord u;
    u.set(R::UserName, name);
    u.set(R::Location, "Harbour Town");
    u.set(R::Password, "SECRET");
    u.set(R::Phone, "0421-555123");
    u.set(R::LastDate, "03-14-96");
    u.set(R::FirstDate, "11-02-94");
    u.set(R::BirthDate, "07-21-70");
    u.set(R::SubscriptionDate, "01-01-97");
    u.set(R::LastPasswordChange, "02-10-96");
    u.set(R::SecurityLevel, level);
    u.set(R::Calls, 42);
    u.set(R::FilesUp, 3);
    u.set(R::FilesDown, 17);
    u.set(R::Ratio, 5);
    u.set(R::RatioType, 1);
    u.set(R::ScreenLength, 24);
    u.set(R::TimeLimit, 60);
    u.set(R::TimeLeft, 45);
    u.set(R::LastConference, 2);
    u.set(R::BytesUp, 1048576);
    u.set(R::BytesDown, 2097152);
    u.set(R::DayLimit, 512000);
    u.set(R::TodayBytes, 1024);
    u.set(R::WeekUp, 20480);
    u.set(R::WeekDown, 40960);
    u.set(R::MonthUp, 81920);
    u.set(R::MonthDown, 163840);
    u.set(R::MessagesSent, 12);
    u.set(R::MessagesPosted, 7);
    u.set(R::TopUpCps, 1650);
    u.set(R::TopDownCps, 1720);
    u.set(R::Cleared, true);
    u.set(R::Comment, "regular caller");
    u.set(R::SentBy, "sysop");
    u.set(R::ExpirePreset, 2);
    u.set(R::Protocol, 2);
    u.set(R::Language, 1);
    u.set(R::ComputerType, 1);
    u.set(R::MailScanType, 1);
    u.set(R::HackedTimes, 0);
    u.setConferenceAccess(1, true);
    u.setConferenceAccess(2, true);
    // Reserved stretches hold bytes this program never looks at.
    for (std::size_t i = 0; i < 9; ++i) {
        // Writes 0xA0 to 0xA8, one distinct value per byte, so a rewrite that clears, drops or
        // shifts this stretch shows up when records are compared.
        u.bytes[R::Reserved94.offset + i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    u.bytes[R::Reserved1342.offset + 7] = 0x5A;
    return u;
}

std::vector<UserRecord> sampleUsers(int n)
{
    std::vector<UserRecord> users;
    for (int i = 0; i < n; ++i) {
        // The last name moves on by one for each block of 16: user 0 is Alice Moreau, user 16 is
        // Alice Olsen and user 17 is Bert Brandt. That gives 256 distinct pairs. User 256 would be
        // Alice Moreau again, so from there on the index is added to the name.
        std::string name = std::string(FirstNames[i % 16]) + " " + LastNames[(i / 16 + i) % 16];
        if (i >= 256) {
            name += " " + std::to_string(i);
        }
        // Levels run 10, 20 up to 90 and then start over, so user 8 has 90 and user 9 has 10
        // again.
        users.push_back(makeUser(name, static_cast<std::uint16_t>(10 + (i % 9) * 10)));
    }
    return users;
}

BbsConfig sampleConfig(const std::string &sysopName)
{
    BbsConfig config;
    config.set(BbsConfig::BbsName, "Harbour Lights");
    config.set(BbsConfig::SysopName, sysopName);
    const char *types[] = { "IBM PC", "Amiga", "Atari ST", "Mac", "C64" };
    for (int t = 0; t < 5; ++t) {
        config.setComputerTypeName(t, types[t]);
    }
    const char *languages[] = { "English", "Deutsch", "Francais" };
    // Languages are numbered from 1, while the computer types above are numbered from 0; hence the
    // l - 1 into the array.
    for (int l = 1; l <= 3; ++l) {
        config.setLanguageName(l, languages[l - 1]);
    }
    // Each preset gets values derived from its number so that a mix-up shows. Preset 3 has level
    // 60, conferences 1 to 6, ratio 4, ratio type 3, time limit 90 and day limit 300000. Preset 4
    // is the one whose ratio type wraps to 0.
    for (int p = 1; p <= 5; ++p) {
        config.setPresetSecurityLevel(p, static_cast<std::uint8_t>(20 * p));
        for (int k = 1; k <= 200; ++k) {
            // All 200 flags are written, the false ones too, so the result does not depend on what
            // a new configuration holds.
            config.setPresetConferenceAccess(p, k, k <= p * 2);
        }
        config.setPresetRatio(p, static_cast<std::uint16_t>(p + 1));
        config.setPresetRatioType(p, static_cast<std::uint8_t>(p % 4));
        config.setPresetTimeLimit(p, static_cast<std::uint16_t>(30 * p));
        config.setPresetDayLimit(p, 100000 * p);
    }
    return config;
}

ProtocolNames sampleProtocols()
{
    ProtocolNames protocols;
    const char *names[] = { "Zmodem", "Xmodem", "Ymodem", "Kermit" };
    // Protocol numbers start at 1 here, so number 1 is Zmodem.
    for (int i = 1; i <= 4; ++i) {
        protocols.setName(i, names[i - 1]);
    }
    return protocols;
}

std::vector<std::string> sampleConferenceNames(int count)
{
    const char *names[] = { "General", "Files", "Programming", "Amiga", "Games", "Music", "Trading", "Local",
        "Net News", "Sysops", "Art", "Help" };
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) {
        // Names repeat after twelve: with a count of 13 the last one is "General" again, so names
        // are unique only up to 12.
        result.emplace_back(names[i % 12]);
    }
    return result;
}

void writeConfig(const QString &dir, const BbsConfig &config)
{
    writeFile(dir + QStringLiteral("/Velmora.Cf0"), recordBytes(config));
}

void writeProtocols(const QString &dir, const ProtocolNames &protocols)
{
    writeFile(dir + QStringLiteral("/PROTOCOL.CFG"), recordBytes(protocols));
}

// Records are joined in list order, so a conference's place in the file is its index in names. An
// empty list leaves an empty file.
void writeConferences(const QString &dir, const std::vector<std::string> &names)
{
    QByteArray bytes;
    for (const std::string &name : names) {
        ConferenceRecord record;
        record.setConfName(name);
        bytes += recordBytes(record);
    }
    writeFile(dir + QStringLiteral("/CONFER.CFG"), bytes);
}

void writeBoard(const QString &dir, const std::vector<UserRecord> &users, const BbsConfig &config)
{
    // writeFile creates files but no folders, so the folder has to exist before the first write.
    QDir().mkpath(dir);
    writeUsers(dir, users);
    writeConfig(dir, config);
    writeProtocols(dir, sampleProtocols());
    writeConferences(dir, sampleConferenceNames());
}

// n counts from 0, in the order the users were given to writeUsers.
UserRecord readUser(const QString &dir, int n)
{
    const QByteArray bytes = fileBytes(dir + QStringLiteral("/USERS.DAT"));
    UserRecord u;
    const qsizetype offset = static_cast<qsizetype>(n) * static_cast<qsizetype>(UserRecord::Size);
    // The whole record has to fit: with three records in the file, n = 3 would end one record past
    // it. A missing or too short file therefore gives a default UserRecord instead of an error.
    if (offset + static_cast<qsizetype>(UserRecord::Size) <= bytes.size()) {
        std::memcpy(u.data(), bytes.constData() + offset, UserRecord::Size);
    }
    return u;
}

// A file that cannot be opened and an empty file both give an empty array.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

// The old values are taken in the initialiser list, before the body overwrites them. Environments
// that overlap must be destroyed in reverse order, since each one puts back what it found. The
// variables belong to the whole process, so children forked meanwhile inherit them.
BoardEnvironment::BoardEnvironment(const QString &boardDir)
    : m_oldVelmora(qgetenv("VELMORA"))
    , m_oldState(qgetenv("XDG_STATE_HOME"))
    , m_stateHome(makeTempDir())
    , m_board(boardDir)
{
    qputenv("VELMORA", boardDir.toLocal8Bit());
    qputenv("XDG_STATE_HOME", m_stateHome.toLocal8Bit());
}

// Creates the program folder as a side effect, then asks BoardFolderFor with the board path in the
// trailing-slash form of dosDir.
QString BoardEnvironment::boardFolder() const
{
    QDir().mkpath(programDir());
    return QString::fromStdString(BoardFolderFor(programDir().toStdString(), dosDir(m_board)));
}

BoardEnvironment::~BoardEnvironment()
{
    qputenv("VELMORA", m_oldVelmora);
    qputenv("XDG_STATE_HOME", m_oldState);
}

} // namespace korvale::test
