// SPDX-License-Identifier: GPL-3.0-or-later
#include "demoboard/DemoBoard.h"

#include "bbsfiles/BbsConfig.h"
#include "bbsfiles/BbsStatsRecord.h"
#include "bbsfiles/FlaggedFileRecord.h"
#include "bbsfiles/LastCallRecord.h"
#include "bbsfiles/NodeRecord.h"
#include "bbsfiles/UserRecord.h"
#include "demoboard/DemoNames.h"
#include "demoboard/DemoRandom.h"
#include "demoboard/DszLine.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/FileHelpers.h"
#include "dos/NumberHelpers.h"
#include "dos/TextHelpers.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

namespace korvale::demo {

namespace {

using names::BpsRates;
using names::ComputerTypes;
using names::Doors;
using names::RealComputerTypes;
using names::UploadNames;

// The parts of a board, each drawn from a stream of its own.
enum Stream : std::uint64_t {
    // The numbers are part of what a seed means: inserting a name in the middle renumbers the
    // streams after it and changes every board made from the same seed. Some parts take a second
    // stream at their number + 100, which stays clear of the numbers here.
    StreamNames = 1,
    StreamUsers,
    StreamConfig,
    StreamFiles,
    StreamCalls,
    StreamNodes,
    StreamLogs,
    StreamFlags,
    StreamAnswers,
    StreamStats,
};

// --- Days and dates --------------------------------------------------------

// Days since 1970-01-01 of a civil date, and back.
int dayNumber(int y, int m, int d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day is the last day of its year.
    y -= m <= 2;
    // An era is 400 years, after which the calendar repeats. The - 399 makes the division round
    // down for negative years too.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Counts days from 1 March, using the fact that every five months from March have 153 days. 14
    // March gives (153 * 0 + 2) / 5 + 14 - 1 = 13.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 days lie between 1 March of year 0 and 1970-01-01. For
    // 1996-03-14 this is 4 * 146097 + 144649 - 719468 = 9569.
    return era * 146097 + doe - 719468;
}

std::string dateOfDay(int z)
{
    // The steps of dayNumber are undone in reverse order: 9569 becomes 729037, which is era 4 with
    // day 144649 left over.
    z += 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    // The leap days are taken out before dividing by 365, so the last day of a leap year does not
    // slip into the next year. Day 144649 gives (144649 - 99 + 3 - 0) / 365 = 396.
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so 0 to 9 are March to December and 10 and 11 are January and
    // February, whose year is one later.
    const int m = mp + (mp < 10 ? 3 : -9);
    const int y = yoe + era * 400 + (m <= 2);
    return DateText(y, m, d);
}

// The board's present day is a fixed date and not the clock's, so a seed gives the same dates
// whenever the generator is run.
const int Today = dayNumber(DemoYear, DemoMonth, DemoDay);

// A date as some BBS versions and some sysop tools left it: with slashes, or
// not a date at all. Nothing repairs these when the program reads them.
std::string oddDate(DemoRandom &rng, int day)
{
    // The question marks are split over several literals because two of them followed by a dash
    // would be a trigraph; joined, they read as three pairs of question marks with dashes between.
    // 02-30-96 has the right form but names no real day.
    static constexpr std::string_view Malformed[] = {
        "",
        "3-1-96",
        "13-45-95",
        "00-00-00",
        "?"
        "?-?"
        "?-?"
        "?",
        "1996-03",
        "02-30-96",
        "  -  -  ",
        "31.12.95",
    };
    // About two thirds of the odd dates are the real day with slashes, so a reader that accepts
    // slashes can still recover most of them.
    if (rng.chance(65)) {
        std::string d = dateOfDay(day);
        std::replace(d.begin(), d.end(), '-', '/');
        return d;
    }
    return std::string(rng.pick(Malformed));
}

std::string timeText(int secondOfDay)
{
    // The hour wraps at 24, so a value past midnight still gives a valid time. For example, 45296
    // gives 12:34:56.
    const int h = secondOfDay / 3600 % 24;
    const int m = secondOfDay / 60 % 60;
    const int s = secondOfDay % 60;
    return TwoDigitText(static_cast<std::uint16_t>(h)) + ":" + TwoDigitText(static_cast<std::uint16_t>(m))
        + ":" + TwoDigitText(static_cast<std::uint16_t>(s));
}

// --- Conferences and file areas ---------------------------------------------

struct AreaPlan
{
    // This is also the key by which the conference plans name an area.
    std::string_view folder;
    // Unused places are empty and the loops stop at the first one, so a list must not have a gap.
    // Names keep to the DOS form of eight and three characters, on which the column width in
    // FILES.BBS relies.
    std::string_view files[9];
};

// m_areas is filled in this order and the conferences refer to it by index, so the two must stay
// parallel.
constexpr AreaPlan AreaPlans[] = {
    { "UTILS",
        { "PKZ204G.EXE", "ARJ241A.EXE", "LHA213.EXE", "RAR150.ZIP", "4DOS55.ZIP", "LIST90H.ZIP",
            "SCAN212.ZIP", "QEMM75.ZIP", "DSZ0920.ZIP" } },
    { "GAMES",
        { "DOOM19S.ZIP", "WOLF3D14.ZIP", "KEEN1.ZIP", "CIVDEMO.ZIP", "TYRIAN.ZIP", "JAZZ.ZIP", "SCORCH12.ZIP",
            "LORD400.ZIP", "TW2002.ZIP" } },
    { "GFX",
        { "FRACTINT.ZIP", "POVRAY22.ZIP", "CSHOW89.ZIP", "VPIC61.ZIP", "BEACH.GIF", "EARTH.GIF",
            "MANDEL.PCX" } },
    { "DEMOS", { "SECONDR.ZIP", "UNREAL2.ZIP", "CRYSTAL.ZIP", "STARS.ZIP", "DOPE.ZIP", "HEARTQ.ZIP" } },
    { "MODS", { "SPACEDEB.MOD", "AXELF.MOD", "STARDUST.ZIP", "ELYSIUM.MOD", "GUITAROU.MOD", "KLISJE.MOD" } },
    { "PASCAL", { "SWAG9602.ZIP", "TPTOOLS.ZIP", "OBJPRO.ZIP", "TURBOVIS.ZIP", "ASMTUT.ZIP" } },
    { "AMIGA", { "WHDLOAD.LHA", "DOPUS4.LHA", "PROTRACK.LHA", "DELITR.DMS", "WB31.LHA", "ANTHROX.DMS" } },
    { "ATARI", { "STOS.ZIP", "NEOCHROM.ARC", "GEMDESK.ZIP", "UNION.ARC" } },
    { "C64", { "TURRICAN.ZIP", "GIANA.ARC", "C64EMU.ZIP", "SIDPLAY.ZIP" } },
    { "NEWUP", { "NEWSCAN.ZIP", "MAILER.ZIP", "QWKTOOL.ZIP", "ANSIDRAW.ZIP", "FONTS.RAR", "WINAMP.ZIP" } },
    { "SYSOP", { "NODELIST.A45", "BBSLIST.TXT", "FILES.LST", "DOORKIT.ZIP", "VLMUTIL.ZIP" } },
    { "TELECOM",
        { "TELIX351.ZIP", "TERMINAT.ZIP", "HSLINK12.ZIP", "HYDRA.ZIP", "MODEMFAQ.TXT", "FRONTDR.ZIP" } },
    { "TEXTS", { "JARGON30.ZIP", "PHRACK47.ZIP", "HUMOR.TXT", "COOKBOOK.ZIP", "INFORMAT.TXT" } },
    { "HAMRADIO", { "PACKET.ZIP", "CALLBOOK.ZIP", "CWTUTOR.ZIP", "QSLCARD.PCX" } },
};
constexpr int AreaCount = static_cast<int>(std::size(AreaPlans));

constexpr std::string_view FileDescriptions[] = {
    "The latest release, complete",
    "Shareware version, register for more",
    "Update with bug fixes",
    "Fast and small, DOS version",
    "Great one! Uploaded by the author",
    "Docs included",
    "Needs a 386 and 4 MB",
    "Freeware, source code included",
    "Sound Blaster support",
    "German and English version",
    "Works with DESQview and Windows",
    "Full version, virus checked",
};

struct ConferencePlan
{
    std::string_view name;
    // Goes into the conference record and is copied into every flagged file that was picked
    // through this conference.
    bool free;
    int minTier; // the lowest user tier (see UserTier) that gets access by default
    // Each name must be spelled as in AreaPlans, because planAreas leaves out a name it does not
    // find without reporting it. The position in this list, from 1, is the area number within the
    // conference.
    std::string_view areas[9];
};

// The position plus one is the conference number used in all the board's records, so inserting a
// row in the middle renumbers those after it. A lowest tier of 5 is beyond every preset, which
// leaves only the sysop with default access.
constexpr ConferencePlan ConferencePlans[] = {
    { "Main Board", false, 0, { "UTILS", "NEWUP" } },
    { "Sysop Chat", true, 4, { "SYSOP" } },
    { "PC Games and Shareware", false, 1, { "GAMES", "UTILS" } },
    { "Amiga Demo Scene & Music Disks", false, 1, { "AMIGA", "DEMOS", "MODS" } },
    { "Programming in Turbo Pascal", false, 2, { "PASCAL" } },
    { "Graphics", false, 1, { "GFX" } },
    { "Local Talk", true, 0, {} },
    { "FidoNet Netmail", false, 2, {} },
    { "Atari ST", false, 2, { "ATARI" } },
    { "C64 Nostalgia", false, 2, { "C64", "MODS" } },
    { "Ham Radio Operators", false, 2, { "HAMRADIO" } },
    { "New Uploads", true, 0, { "NEWUP" } },
    { "Modems & Telecom", false, 1, { "TELECOM" } },
    { "Trading Post", false, 1, {} },
    { "Jokes and Humour", true, 1, { "TEXTS" } },
    { "Sysop Only", true, 5, { "SYSOP" } },
    { "Everything in one place", false, 3,
        { "UTILS", "GAMES", "GFX", "DEMOS", "MODS", "PASCAL", "AMIGA", "TELECOM", "TEXTS" } },
    { "Zine Archive", false, 2, { "TEXTS" } },
};
constexpr int ConferenceCount = static_cast<int>(std::size(ConferencePlans));

// A conference number that no record of CONFER.CFG names: a few users still carry
// its access flag from a conference that was removed long ago.
constexpr int RemovedConference = 150;

struct AreaFile
{
    std::string name;
    // The exact number of bytes written to disk. The listing, the transfer logs and the flagged
    // files all quote it, so they agree with the real file.
    std::int32_t size = 0;
    int day = 0;
    std::string description;
};

struct FileArea
{
    std::string folder; // relative host folder, "FILES/UTILS"
    std::string dosDir; // as CONFER.CFG holds it
    std::vector<AreaFile> files;
};

// --- Users -----------------------------------------------------------------

// User tiers: 0 new, 1 member, 2 regular, 3 trusted, 4 co-sysop, 5 sysop. Each
// tier has its preset (1..5 for tiers 0..4) and its security level.
constexpr int TierLevel[] = { 10, 20, 50, 100, 200, 255 };
constexpr int TierTimeLimit[] = { 30, 60, 90, 120, 240, 999 };
// The 0 for the sysop means no limit, and fillUser then picks the day's bytes from a range of its
// own.
constexpr std::int32_t TierDayLimit[] = { 512000, 1048576, 2097152, 5242880, 20971520, 0 };
// The two highest tiers have ratio 0, which goes together with ratio type 3 in both the presets
// and the user records.
constexpr int TierRatio[] = { 3, 5, 8, 10, 0, 0 };

struct UserSketch
{
    std::string name;
    std::string location;
    int tier = 1;
    bool deleted = false;
    // False marks a newcomer the sysop has not let in yet; planUsers then puts the user in tier 0
    // with a recent first call.
    bool cleared = true;
    // Never later than lastCallDay once planCalls has run. fillUser depends on this, since it
    // draws days from the span between the two.
    int firstDay = 0;
    // The -1 lies below every day the generator uses, so std::max can take the latest call without
    // a special case.
    int lastCallDay = -1; // from LASTCALL.DAT, when the user called lately
};

constexpr std::string_view Languages[] = {
    "English",
    "Deutsch",
    "Français",
    "Español",
    "Svenska",
    "Nederlands",
    "Italiano",
    "Dansk",
    "Norsk",
};

// writeProtocols reads one entry for each slot of the protocol file, so the table must hold at
// least ProtocolNames::Count names.
constexpr std::string_view Protocols[] = {
    "Zmodem",
    "Zmodem-8k",
    "Ymodem",
    "Ymodem-G",
    "Xmodem",
    "Xmodem-1k",
    "HS-Link",
    "HydraCom",
    "Kermit",
    "-",
};

// These texts, like the other tables with accented letters, must pass through Cp437Text before
// they go into a record.
constexpr std::string_view BbsNames[] = {
    "Midnight Express BBS",
    "The Lighthouse",
    "Northern Lights BBS",
    "Dragon's Lair",
    "Café Modem",
    "The Underground Tavern",
    "Blue Harbour BBS",
};

constexpr std::string_view SysopNames[] = {
    "Henrik Dahl",
    "Märta Nyström",
    "Klaus Bräuer",
    "Jean-Luc Fèvre",
    "Ana Peñalver",
    "Tom Sawyer",
};

constexpr std::string_view Comments[] = {
    "Knows the sysop from the computer club",
    "Pays by postal order",
    "Asked for more time, ok",
    "Old account, moved from the other board",
    "Uploads good stuff",
    "Warned once for leeching",
    "Member of the local Amiga group",
    "Call back verified",
    "Sysop's brother",
    "Net address 2:240/1234.5",
};

// --- Writing ---------------------------------------------------------------

class BoardWriter
{
public:
    // Both arguments are kept by reference and must outlive the writer.
    BoardWriter(const DemoBoardOptions &options, DemoBoardReport &report)
        : m_options(options)
        , m_report(report)
    {
    }

    // Returns 0 for a finished board, or 1 with the reason in the report's error text.
    int run();

private:
    bool prepareFolder();
    bool makeFolder(const std::string &relative);
    void writeFile(const std::string &relative, const std::string &bytes);
    void writeNewFile(const std::string &relative, const std::string &bytes);
    std::string host(const std::string &relative) const { return m_hostDir + relative; }
    std::string dos(const std::string &relativeFolder) const;

    void planAreas();
    void planUsers();
    void planCalls();
    void writeConfig();
    void writeProtocols();
    void writeConferences();
    void writeAreaFiles();
    void writeNodes();
    void writeLastCalls();
    void writeLogs();
    void writeFlags();
    void writeAnswers();
    void writeStats();
    void generateUsers(AtomicFileWriter &out);
    void fillUser(UserRecord &rec, const UserSketch &u, int index, DemoRandom &rng);

    const AreaFile &someFile(DemoRandom &rng, int *conference = nullptr, int *area = nullptr) const;
    int someActiveUser(DemoRandom &rng) const;

    const DemoBoardOptions &m_options;
    DemoBoardReport &m_report;
    std::string m_hostDir; // absolute, ends in '/'
    std::string m_dosDir; // the same in the board's own form, ends in '\'

    std::vector<FileArea> m_areas;
    std::vector<std::vector<int>> m_conferenceAreas; // area indices per conference (0-based)
    // The index plus one is the record number in USERS.DAT and the number in the name of the
    // user's flag file.
    std::vector<UserSketch> m_users;
    std::vector<int> m_activeUsers; // not deleted, cleared
    // In the order of time. Both LASTCALL.DAT and the statistics of the day are made from this
    // list, so they agree.
    std::vector<LastCallRecord> m_calls;
    // Added up by fillUser, so it is complete only after generateUsers has gone through all the
    // users.
    std::int64_t m_totalCalls = 0;
    // Must be set before planUsers and writeConfig, which put the same name into the first user
    // record and the configuration.
    std::string m_sysopName;
};

std::string BoardWriter::dos(const std::string &relativeFolder) const
{
    return DemoDosDirectory(m_dosDir + relativeFolder);
}

bool BoardWriter::makeFolder(const std::string &relative)
{
    // An empty name stands for the board folder itself.
    const std::string path = relative.empty() ? m_hostDir : host(relative);
    if (DosDirectoryExists(path)) {
        return true;
    }
    // A failed create counts as an error only if the folder is still not there, so one that has
    // appeared in the meantime is accepted.
    if (DosMakeDirectory(path) != DosOk && !DosDirectoryExists(path)) {
        m_report.error = "cannot create the folder " + path;
        return false;
    }
    return true;
}

bool BoardWriter::prepareFolder()
{
    if (m_options.dir.empty()) {
        m_report.error = "no board folder given";
        return false;
    }
    // The limits and the path length are checked before anything is created, so a refused request
    // of this kind leaves the disk untouched.
    if (m_options.users < DemoMinUsers || m_options.users > DemoMaxUsers) {
        m_report.error = "the number of users must be from " + std::to_string(DemoMinUsers) + " to "
            + std::to_string(DemoMaxUsers) + ", not " + std::to_string(m_options.users);
        return false;
    }
    std::error_code ec;
    // The path is made absolute and its "." and ".." parts are removed, because the same path is
    // also stored in the board's own records, where a relative one would depend on the current
    // folder.
    std::filesystem::path abs = std::filesystem::absolute(m_options.dir, ec).lexically_normal();
    if (ec) {
        m_report.error = "cannot make an absolute path of " + m_options.dir;
        return false;
    }
    std::string dir = abs.string();
    // The normal form can still end in a slash. The size check keeps the root folder from becoming
    // an empty string.
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    m_hostDir = dir == "/" ? dir : dir + "/";
    m_dosDir = DemoDosDirectory(dir);
    m_report.boardDir = m_hostDir;
    // The + 1 is for the closing backslash, which m_dosDir has and the length limit does not
    // count.
    if (m_dosDir.size() > DemoMaxBoardPathLength + 1) {
        m_report.error = "the board folder " + dir + " is " + std::to_string(dir.size())
            + " characters long; its file areas would not fit the 66 characters CONFER.CFG has for a"
              " directory. Choose a folder of at most "
            + std::to_string(DemoMaxBoardPathLength) + " characters";
        return false;
    }
    // Create every missing folder on the way (mkdir -p).
    std::string partial;
    // The search starts behind the leading slash, so the first part is never empty. /srv/demo is
    // checked as /srv and then as /srv/demo.
    std::size_t pos = 1;
    while (pos <= dir.size()) {
        const std::size_t next = dir.find('/', pos);
        partial = dir.substr(0, next == std::string::npos ? dir.size() : next);
        if (!DosDirectoryExists(partial) && DosMakeDirectory(partial) != DosOk
            && !DosDirectoryExists(partial)) {
            m_report.error = "cannot create the folder " + partial;
            return false;
        }
        if (next == std::string::npos) {
            break;
        }
        pos = next + 1;
    }
    // USERS.DAT is the last file to appear, so it marks a finished board. A folder left by a run
    // that broke off has none and can be filled again without the force option.
    if (!m_options.force && FileExists(host("USERS.DAT"))) {
        m_report.error = dir + " already holds a USERS.DAT; refusing to overwrite a board (use --force)";
        return false;
    }
    return true;
}

void BoardWriter::writeFile(const std::string &relative, const std::string &bytes)
{
    DosFile file;
    const int code = file.open(host(relative), ShareMode::Exclusive, CreateMode::Truncate);
    if (code != DosOk) {
        throw IoError(code, host(relative));
    }
    // Empty contents skip the write, but the open has already created or emptied the file.
    if (!bytes.empty()) {
        file.writeAt(0, bytes.data(), bytes.size());
    }
    file.close();
    // A file enters the report only after it has been closed, so the list holds no file whose
    // writing failed.
    m_report.files.push_back(relative);
}

// Thousands of new files in one folder (FLAGS\): the DOS layer would list the
// folder again for every name it has not seen, so these are written with plain
// calls under the exact name the generator chose.
void BoardWriter::writeNewFile(const std::string &relative, const std::string &bytes)
{
    const std::string path = host(relative);
    // An existing flag file is emptied first, so under the force option no old entries are left
    // behind the new ones.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        throw IoError(DosErrorFromErrno(errno), path);
    }
    std::size_t done = 0;
    // write may take fewer bytes than it was offered, so the loop goes on from the part already
    // done.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal that arrived before any byte was written is no failure, and the same piece is
        // tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero bytes counts as a failure too, since the loop would otherwise never end.
        if (n <= 0) {
            ::close(fd);
            throw IoError(DosWriteError, path);
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result is checked as well.
    if (::close(fd) != 0) {
        throw IoError(DosWriteError, path);
    }
    m_report.files.push_back(relative);
}

template <class Record> void appendRecord(std::string &out, const Record &rec)
{
    // The board's record files are the raw bytes of their records one after another, with no
    // header or separator, so a record is found by its number times its size.
    out.append(reinterpret_cast<const char *>(rec.data()), Record::Size);
}

// --- Plans -----------------------------------------------------------------

void BoardWriter::planAreas()
{
    DemoRandom rng = DemoRandom::stream(m_options.seed, StreamFiles);
    for (const AreaPlan &plan : AreaPlans) {
        FileArea area;
        area.folder = "FILES/" + std::string(plan.folder);
        area.dosDir = dos(area.folder);
        for (std::string_view name : plan.files) {
            // The first empty name ends the list, as the array is filled up with empty ones.
            if (name.empty()) {
                break;
            }
            // Most areas hold most of their files; a few are left out per board.
            if (!area.files.empty() && rng.chance(15)) {
                // The chance is asked only once the area holds a file, so the first name of every
                // plan is kept and no area comes out empty. someFile needs this to find something
                // to return.
                continue;
            }
            AreaFile f;
            f.name = std::string(name);
            // About one file in ten is tiny, from 90 to 2000 bytes, and the rest have 2 KB to 48
            // KB, which keeps the whole board small on disk.
            f.size = static_cast<std::int32_t>(
                rng.chance(10) ? rng.range(90, 2000) : rng.range(2048, 48 * 1024));
            f.day = Today - rng.between(0, 1400);
            f.description = std::string(rng.pick(FileDescriptions));
            area.files.push_back(std::move(f));
        }
        m_areas.push_back(std::move(area));
    }
    for (const ConferencePlan &plan : ConferencePlans) {
        std::vector<int> areas;
        for (std::string_view folder : plan.areas) {
            if (folder.empty()) {
                break;
            }
            for (int a = 0; a < AreaCount; ++a) {
                if (AreaPlans[a].folder == folder) {
                    // Stores the index into AreaPlans, which is also the index into m_areas. The
                    // order of the plan is kept because it gives the area numbers.
                    areas.push_back(a);
                }
            }
        }
        m_conferenceAreas.push_back(std::move(areas));
    }
}

void BoardWriter::planUsers()
{
    DemoRandom rng = DemoRandom::stream(m_options.seed, StreamNames);
    const int count = m_options.users;
    m_users.resize(static_cast<std::size_t>(count));
    std::unordered_set<std::string> taken;
    taken.reserve(static_cast<std::size_t>(count) * 2);
    // Names are compared without regard to letter case, so two drawn names can't differ by case
    // alone.
    auto key = [](const std::string &name) { return UpperText(name); };
    for (int i = 0; i < count; ++i) {
        UserSketch &u = m_users[static_cast<std::size_t>(i)];
        // The first records are the cases a sysop tool must handle; the rest are drawn.
        switch (i) {
        // The cases here and in the switch below are indexes from 0, so case 0 is the first record
        // of USERS.DAT.
        case 0:
            u.name = m_sysopName;
            break;
        case 11:
            u.name = "JOHN DOE";
            break;
        case 12:
            u.name = "John Doe"; // the same name as record 11 but for the letter case
            break;
        case 13:
            u.name = "Maximilian Alexander Hohenberg"; // 30 characters, the whole room
            break;
        default:
            break;
        }
        // Only users without a fixed name draw one, so the cases above stay exactly as given.
        if (u.name.empty()) {
            // The empty name makes the loop run at least once; after that it repeats only while
            // the name is taken, six times at most.
            for (int attempt = 0; attempt < 6 && (u.name.empty() || taken.count(key(u.name))); ++attempt) {
                u.name = MakeUserName(rng);
            }
            if (taken.count(key(u.name))) {
                const std::string suffix = " " + std::to_string(i);
                // The base is cut to leave room for the suffix within the 30 characters of a name.
                // For user 1234 the suffix takes 5, so at most 25 of the drawn name are kept.
                std::string base = u.name.substr(0, 30 - std::min<std::size_t>(30, suffix.size()));
                u.name = base + suffix;
            }
        }
        if (i != 11) {
            taken.insert(key(u.name));
        }
        u.location = MakeLocation(rng);
        const int roll = rng.between(0, 999);
        // Of 1000 rolls, 60 give tier 0, 440 tier 1, 350 tier 2, 135 tier 3 and 15 tier 4. Tier 5
        // is never drawn; only the first user gets it.
        u.tier = roll < 60 ? 0 : roll < 500 ? 1 : roll < 850 ? 2 : roll < 985 ? 3 : 4;
        u.deleted = rng.chancePerMille(30);
        u.cleared = !rng.chancePerMille(40);
        u.firstDay = Today - static_cast<int>(rng.skewed(1500)) - rng.between(0, 30);
        // A user still waiting to be cleared can't have an old account or a higher tier, so both
        // are replaced: tier 0 and a first call within the last 20 days.
        if (!u.cleared) {
            u.tier = 0;
            u.firstDay = Today - rng.between(0, 20);
        }
        // The fixed cases are set after the draws and replace their results, so they do not shift
        // what the following users draw.
        switch (i) {
        case 0:
            u.tier = 5;
            u.deleted = false;
            u.cleared = true;
            u.firstDay = Today - 1800;
            u.location = Cp437Text("Sysop's desk");
            break;
        case 1:
            u.tier = 4;
            u.deleted = false;
            u.cleared = true;
            break;
        case 3:
        // This user also gets the NoKill flag in fillUser, so every board has a record that is
        // both deleted and marked that way.
        case 4:
            u.deleted = true;
            break;
        case 5:
            u.cleared = false;
            u.tier = 0;
            u.deleted = false;
            u.firstDay = Today - 1;
            break;
        default:
            break;
        }
    }
    // The list is built only now because the switch above can still change both flags.
    for (int i = 0; i < count; ++i) {
        if (!m_users[static_cast<std::size_t>(i)].deleted && m_users[static_cast<std::size_t>(i)].cleared) {
            m_activeUsers.push_back(i);
        }
    }
    if (m_activeUsers.empty()) {
        m_activeUsers.push_back(0);
    }
}

int BoardWriter::someActiveUser(DemoRandom &rng) const
{
    // A third of the calls come from a small group of regulars.
    const std::size_t n = m_activeUsers.size();
    if (rng.chance(35)) {
        // The regulars are the first twelve active users, or all of them on a smaller board. The
        // sysop, as the first, is among them.
        return m_activeUsers[static_cast<std::size_t>(rng.next() % std::min<std::size_t>(n, 12))];
    }
    return m_activeUsers[static_cast<std::size_t>(rng.next() % n)];
}

const AreaFile &BoardWriter::someFile(DemoRandom &rng, int *conference, int *area) const
{
    // Draws again until an area with files comes up. This ends because several conferences have
    // areas and planAreas leaves no area empty.
    for (;;) {
        const int c = rng.between(0, ConferenceCount - 1);
        // The conference is drawn first, so an area that belongs to several conferences, such as
        // UTILS, is picked more often.
        const std::vector<int> &areas = m_conferenceAreas[static_cast<std::size_t>(c)];
        if (areas.empty()) {
            continue;
        }
        const int a = rng.between(0, static_cast<int>(areas.size()) - 1);
        const FileArea &fa = m_areas[static_cast<std::size_t>(areas[static_cast<std::size_t>(a)])];
        if (fa.files.empty()) {
            continue;
        }
        // Both numbers are handed out counted from 1, as the board's records hold them, and only
        // to callers that ask for them.
        if (conference) {
            *conference = c + 1;
        }
        if (area) {
            *area = a + 1;
        }
        // The reference points into m_areas, so it stays good only while the areas are left
        // unchanged, as they are after planAreas.
        return fa.files[static_cast<std::size_t>(rng.next() % fa.files.size())];
    }
}

void BoardWriter::planCalls()
{
    DemoRandom rng = DemoRandom::stream(m_options.seed, StreamCalls);
    const int count = rng.between(240, 360);
    // The calls of the last days, oldest first; today's end in the afternoon.
    const int firstDay = Today - 11;
    // Twelve days less six hours: the last possible moment is 11 * 86400 + 64800, which is today
    // at 18:00.
    const int span = 12 * 86400 - 6 * 3600;
    std::vector<int> moments;
    for (int i = 0; i < count; ++i) {
        moments.push_back(rng.between(0, span));
    }
    // Sorting the moments before the records are made is what puts the file in the order of time.
    std::sort(moments.begin(), moments.end());
    for (int i = 0; i < count; ++i) {
        LastCallRecord rec;
        const int day = firstDay + moments[static_cast<std::size_t>(i)] / 86400;
        const int on = moments[static_cast<std::size_t>(i)] % 86400;
        const int length = rng.between(60, 5400);
        int user = someActiveUser(rng);
        if (rng.chancePerMille(15)) {
            // Drawn from all the users and not just the active ones, so a deleted or uncleared
            // name can turn up among the calls.
            user = static_cast<int>(rng.next() % m_users.size()); // a caller deleted since
        }
        UserSketch &u = m_users[static_cast<std::size_t>(user)];
        // Only the sysop can log on locally. Such a call gets node 0 and the speed text LOCAL,
        // while all the others get a node from 1 up.
        const bool local = user == 0 && rng.chance(70);
        const int node = local ? 0 : rng.between(1, NodeCount - 1);
        rec.set(LastCallRecord::CallerNode, static_cast<std::uint8_t>(node));
        rec.set(LastCallRecord::CallerName, u.name);
        rec.setStringAt(32, 30, u.location);
        rec.set(LastCallRecord::CallDate, dateOfDay(day));
        rec.set(LastCallRecord::CallTimeOn, timeText(on));
        // A record has a single date, so a call is cut off at 23:59:59. One that starts at 23:50
        // and would last an hour ends there instead of showing an earlier time.
        rec.set(LastCallRecord::CallTimeOff, timeText(std::min(on + length, 86399)));
        rec.set(LastCallRecord::CallBps, local ? std::string("LOCAL") : std::to_string(rng.pick(BpsRates)));
        std::int32_t down = 0;
        std::int32_t up = 0;
        for (const LastCallRecord::ActionFlag &flag : LastCallRecord::ActionFlags) {
            const int odds = flag.letter == 'D' ? 45 : flag.letter == 'U' ? 15 : flag.letter == 'R' ? 60 : 12;
            if (rng.chance(odds)) {
                rec.setByteAt(flag.offset, rng.chance(97) ? 1 : 2); // 2 is not shown as set
            }
        }
        // Bytes go with the flag only when it is exactly 1; a call whose flag is 2 or not set
        // keeps zero bytes.
        if (rec.byteAt(99) == 1) {
            down = static_cast<std::int32_t>(rng.range(1000, 4 * 1024 * 1024));
        }
        if (rec.byteAt(100) == 1) {
            up = static_cast<std::int32_t>(rng.range(500, 2 * 1024 * 1024));
        }
        rec.set(LastCallRecord::CallDownBytes, down);
        rec.set(LastCallRecord::CallUpBytes, up);
        // Remembered so that fillUser can give the user record the same last date as this list.
        u.lastCallDay = std::max(u.lastCallDay, day);
        m_calls.push_back(rec);
        // A caller who dropped and called right back: the same line twice.
        if (rng.chancePerMille(8)) {
            // The copy is a call of its own to the rest of the program, so writeStats counts it
            // and its bytes again.
            m_calls.push_back(rec);
        }
    }
    // A drawn first call can fall after the user's latest one. It is moved back here, because
    // fillUser would otherwise draw from a span of negative length.
    for (UserSketch &u : m_users) {
        if (u.lastCallDay >= 0 && u.firstDay > u.lastCallDay) {
            u.firstDay = u.lastCallDay;
        }
    }
    // One call the BBS logged without a name (a line noise logon).
    if (m_calls.size() > 20) {
        // A copy of the middle record, placed right before it, keeps the times in order. It has to
        // be a copy, since the insert can move the elements of the list.
        LastCallRecord blank = m_calls[m_calls.size() / 2];
        blank.set(LastCallRecord::CallerName, "");
        m_calls.insert(m_calls.begin() + static_cast<std::ptrdiff_t>(m_calls.size() / 2), blank);
    }
}

// --- Configuration -----------------------------------------------------------

void BoardWriter::writeConfig()
{
    DemoRandom rng = DemoRandom::stream(m_options.seed, StreamConfig);
    BbsConfig cfg;
    cfg.set(BbsConfig::BbsName, Cp437Text(rng.pick(BbsNames)));
    cfg.set(BbsConfig::SysopName, m_sysopName);
    // Computer types are numbered from 0 but languages from 1, and fillUser follows the same
    // numbering; there, language 0 is none of the table.
    for (int t = 0; t < static_cast<int>(std::size(ComputerTypes)); ++t) {
        cfg.setComputerTypeName(t, Cp437Text(ComputerTypes[t]));
    }
    for (int l = 1; l <= static_cast<int>(std::size(Languages)); ++l) {
        cfg.setLanguageName(l, Cp437Text(Languages[l - 1]));
    }
    // This is the folder where writeAnswers puts Answers.Txt, so the two must name the same one.
    cfg.setAnswerDir(dos("TEXT"));
    for (int p = 1; p <= BbsConfig::PresetCount; ++p) {
        // Preset p describes tier p - 1, so the sysop's tier has no preset.
        const int tier = p - 1;
        cfg.setPresetSecurityLevel(p, static_cast<std::uint8_t>(TierLevel[tier]));
        for (int c = 1; c <= ConferenceCount; ++c) {
            // The same rule gives the users their access in fillUser, so most of a user's flags
            // agree with the preset of the tier.
            cfg.setPresetConferenceAccess(p, c, ConferencePlans[c - 1].minTier <= tier);
        }
        cfg.setPresetRatio(p, static_cast<std::uint16_t>(TierRatio[tier]));
        // Tiers 0 to 3 get the types 0, 1, 2 and 0 so that several occur, and tier 4 gets 3, the
        // type that goes with its ratio of 0.
        cfg.setPresetRatioType(p, static_cast<std::uint8_t>(tier == 4 ? 3 : tier % 3));
        cfg.setPresetTimeLimit(p, static_cast<std::uint16_t>(TierTimeLimit[tier]));
        cfg.setPresetDayLimit(p, TierDayLimit[tier]);
    }
    writeFile("Velmora.Cf0", std::string(reinterpret_cast<const char *>(cfg.data()), BbsConfig::Size));
}

void BoardWriter::writeProtocols()
{
    ProtocolNames protocols;
    for (int i = 1; i <= ProtocolNames::Count; ++i) {
        protocols.setName(i, std::string(Protocols[i - 1]));
    }
    writeFile(
        "PROTOCOL.CFG", std::string(reinterpret_cast<const char *>(protocols.data()), ProtocolNames::Size));
}

void BoardWriter::writeConferences()
{
    std::string out;
    for (int c = 0; c < ConferenceCount; ++c) {
        ConferenceRecord rec;
        // Names longer than the 16 characters the program shows are stored
        // whole, their length byte covering the bytes after the field, as the
        // BBS's own editor leaves them.
        const std::string name = Cp437Text(ConferencePlans[c].name);
        // The length byte comes first and the letters follow from byte 1. "Everything in one
        // place" has 23 letters, so 7 of them lie behind the 16 that are shown. The name goes in
        // before the other fields, whose setters then have the last word over their own bytes.
        rec.setByteAt(0, static_cast<std::uint8_t>(name.size()));
        std::copy(name.begin(), name.end(), rec.bytes.begin() + 1);
        const std::vector<int> &areas = m_conferenceAreas[static_cast<std::size_t>(c)];
        for (std::size_t a = 0; a < areas.size(); ++a) {
            // Directories are numbered from 1, the same numbers that someFile hands out as areas.
            rec.setFileDir(static_cast<int>(a) + 1, m_areas[static_cast<std::size_t>(areas[a])].dosDir);
        }
        rec.setFreeDownloads(ConferencePlans[c].free);
        appendRecord(out, rec);
    }
    writeFile("CONFER.CFG", out);
}

void BoardWriter::writeAreaFiles()
{
    // The contents come from a second stream, so drawing them does not change which files
    // planAreas picked.
    DemoRandom rng = DemoRandom::stream(m_options.seed, StreamFiles + 100);
    for (const FileArea &area : m_areas) {
        std::string list;
        // A body starts with two lines of text and the byte 0x1a, which DOS takes as the end of a
        // text, so typing the file there shows only those lines.
        for (const AreaFile &f : area.files) {
            // An archive-like body: a header and bytes that do not compress away.
            std::string body
                = "DEMO " + f.name + " " + dateOfDay(f.day) + "\r\n" + f.description + "\r\n\x1a";
            body.reserve(static_cast<std::size_t>(f.size));
            // Each draw gives eight bytes, lowest first, and the inner check stops in the middle
            // of one so that the body ends at exactly the planned size.
            while (body.size() < static_cast<std::size_t>(f.size)) {
                const std::uint64_t v = rng.next();
                for (int k = 0; k < 8 && body.size() < static_cast<std::size_t>(f.size); ++k) {
                    body.push_back(static_cast<char>((v >> (8 * k)) & 0xff));
                }
            }
            body.resize(static_cast<std::size_t>(f.size));
            writeFile(area.folder + "/" + f.name, body);
            std::string line = f.name;
            // Thirteen columns hold the longest DOS name of 12 characters and one space, so the
            // sizes line up.
            line.resize(13, ' ');
            line += DszRightAligned(f.size, 8) + "  " + dateOfDay(f.day) + "  " + f.description + "\r\n";
            list += line;
        }
        writeFile(area.folder + "/FILES.BBS", list);
    }
}

// --- Nodes, calls, logs, statistics --------------------------------------------

void BoardWriter::writeNodes()
{
    DemoRandom rng = DemoRandom::stream(m_options.seed, StreamNodes);
    // What each node does: a user on it (with an activity), waiting, cleared with
    // "-", resetting, or a new caller filling in the questionnaire.
    enum Role { Online, Waiting, Dash, Resetting, NewCaller };
    // One role for each node, in the order of their numbers. A missing entry would be zero and so
    // count as Online.
    const Role roles[NodeCount]
        = { Online, Online, Waiting, Online, Online, Dash, Resetting, NewCaller, Waiting, Online };
    std::vector<int> used;
    std::string out;
    for (int r = 0; r < NodeCount; ++r) {
        NodeRecord rec;
        // Each record starts as a waiting node without a connection, and the roles change only
        // what differs. Leaving the switch early therefore gives a correct waiting node.
        rec.set(NodeRecord::NodeNumber, static_cast<std::uint8_t>(r));
        rec.set(NodeRecord::NodeBps, NodeRecord::NoConnectionBps);
        rec.setAction(NodeRecord::ActionWaiting);
        switch (roles[r]) {
        case Online: {
            int user = r == 0 ? 0 : someActiveUser(rng);
            // Tries up to 20 times to find a user who is not on another node yet, since nobody
            // should appear on two nodes at once. Node 0 is the sysop's and needs no second draw.
            for (int attempt = 0; attempt < 20 && std::find(used.begin(), used.end(), user) != used.end();
                 ++attempt) {
                user = someActiveUser(rng);
            }
            if (std::find(used.begin(), used.end(), user) != used.end()) {
                break; // a board with fewer users than busy nodes: this one waits
            }
            used.push_back(user);
            const UserSketch &u = m_users[static_cast<std::size_t>(user)];
            rec.set(NodeRecord::NodeUserName, u.name);
            rec.set(NodeRecord::NodeLocation, u.location);
            rec.set(NodeRecord::NodeBps, static_cast<std::uint16_t>(r == 0 ? 0 : rng.pick(BpsRates)));
            rec.set(NodeRecord::NodeByte64, 1);
            rec.set(NodeRecord::NodeConference, static_cast<std::int16_t>(rng.between(1, ConferenceCount)));
            // Numbers that stand here twice, 2 and 4, come up twice as often.
            static constexpr int Actions[]
                = { 0, 1, 2, 2, 3, 4, 4, 5, 6, 7, 8, 10, 11, 12, 13, 17, 18, 20, 21, 23 };
            // Nodes 0, 1 and 3 have fixed actions, so a board shows a node with a file name
            // (action 2) and one with a door (action 4) whatever the seed, as long as there are
            // users for them.
            const int action = r == 0 ? 6 : r == 1 ? 2 : r == 3 ? 4 : rng.pick(Actions);
            rec.setAction(action);
            std::string detail;
            // Only these actions have a detail text; for the others it is stored empty.
            switch (action) {
            case 1:
                detail = std::string(rng.pick(UploadNames));
                break;
            case 2:
            case 10:
            case 11:
            case 12:
                detail = someFile(rng).name;
                break;
            case 4:
                detail = std::string(rng.pick(Doors));
                break;
            case 7:
                detail = rng.chance(50) ? "Voting Booth" : "Reading Bulletin #3";
                break;
            default:
                break;
            }
            rec.set(NodeRecord::NodeActionDetail, detail);
            break;
        }
        case Waiting:
            break;
        case Dash:
            rec.set(NodeRecord::NodeUserName, "-");
            rec.set(NodeRecord::NodeLocation, "-");
            break;
        case Resetting:
            rec.set(NodeRecord::NodeUserName, "-");
            rec.set(NodeRecord::NodeLocation, "-");
            rec.setAction(NodeRecord::ActionResetting);
            break;
        case NewCaller: {
            // The number of tries for a free name depends on the user base. A stream of its own
            // keeps that from shifting what the later nodes draw.
            DemoRandom names = DemoRandom::stream(m_options.seed, StreamNodes + 100);
            // Somebody who is not in the user base yet.
            std::string name = MakeUserName(names);
            for (int attempt = 0; attempt < 20; ++attempt) {
                // The case is ignored, as in planUsers, so a name that differs only in its
                // letters' case counts as taken.
                const auto same = [&](const UserSketch &u) { return UpperText(u.name) == UpperText(name); };
                if (std::none_of(m_users.begin(), m_users.end(), same)) {
                    break;
                }
                name = MakeUserName(names);
            }
            rec.set(NodeRecord::NodeUserName, name);
            rec.set(NodeRecord::NodeLocation, MakeLocation(names));
            rec.set(NodeRecord::NodeBps, static_cast<std::uint16_t>(rng.pick(BpsRates)));
            rec.set(NodeRecord::NodeConference, 1);
            rec.setAction(9);
            rec.set(NodeRecord::NodeActionDetail, "Questionnaire");
            break;
        }
        }
        // The records are written in node order, so the position in the file is the node number.
        appendRecord(out, rec);
    }
    writeFile("NODE.CFG", out);
}

void BoardWriter::writeLastCalls()
{
    std::string out;
    out.reserve(m_calls.size() * LastCallRecord::Size);
    for (const LastCallRecord &rec : m_calls) {
        appendRecord(out, rec);
    }
    writeFile("LASTCALL.DAT", out);
}

void BoardWriter::writeLogs()
{
    DemoRandom rng = DemoRandom::stream(m_options.seed, StreamLogs);
    const int quiet = rng.between(0, NodeCount - 1); // a node without any transfer yet
    for (int n = 0; n < NodeCount; ++n) {
        if (n == quiet) {
            // No log file is written for this node, so readers of the logs meet a file that does
            // not exist.
            continue;
        }
        const int lines = rng.between(3, 60);
        std::string out;
        for (int i = 0; i < lines; ++i) {
            // The kinds listed more than once come up more often, which makes plain Zmodem
            // downloads the most frequent.
            static constexpr DszKind Kinds[] = { DszKind::ZmodemDown, DszKind::ZmodemDown,
                DszKind::ZmodemDown, DszKind::ZmodemUp, DszKind::HsLinkDown, DszKind::HsLinkUp,
                DszKind::HydraDown, DszKind::HydraDownAlt, DszKind::HydraUp, DszKind::HydraUpR,
                DszKind::ErrorDown, DszKind::ErrorUp, DszKind::Aborted };
            DszTransfer t;
            t.kind = rng.pick(Kinds);
            t.bps = n == 0 ? 57600 : rng.pick(BpsRates);
            // The speed reached depends on both the line speed and the kind, so both have to be
            // set first.
            t.cps = DszCps(rng, t.bps, t.kind);
            t.errors = rng.chance(80) ? 0 : rng.between(1, 12);
            t.blockSize = rng.chance(70) ? 1024 : rng.chance(50) ? 2048 : 8192;
            t.serial = rng.between(1000, 9999);
            t.paddedSpeed = rng.chance(6);
            if (DszIsUpload(t.kind)) {
                // Uploads by Hydra land in another folder than the rest. Both folders are created
                // in run, though the uploaded files themselves are never written.
                const std::string folder = DszIsHydra(t.kind) ? "PLAYPEN" : "UPLOAD";
                t.path = dos(folder) + std::string(rng.pick(UploadNames));
                t.size = static_cast<std::int32_t>(rng.range(2000, 900000));
            } else {
                int conference = 0;
                int area = 0;
                const AreaFile &f = someFile(rng, &conference, &area);
                // someFile counts from 1, so both numbers are reduced by one to reach the area and
                // its directory. The logged path and size are then those of a file that is on the
                // board.
                const std::vector<int> &areas = m_conferenceAreas[static_cast<std::size_t>(conference - 1)];
                t.path = m_areas[static_cast<std::size_t>(areas[static_cast<std::size_t>(area - 1)])].dosDir
                    + f.name;
                t.size = f.size;
            }
            if (t.kind == DszKind::HsLinkDown && rng.chance(40)) {
                // Applies to some of the lines only, so a reader of these logs has to accept both
                // forms of a path.
                std::replace(t.path.begin(), t.path.end(), '\\', '/'); // HS-Link logs with slashes
            }
            out += DszLogLine(t) + "\r\n";
        }
        writeFile("DSZLOG." + std::to_string(n), out);
    }
}

void BoardWriter::writeStats()
{
    DemoRandom rng = DemoRandom::stream(m_options.seed, StreamStats);
    BbsStatsRecord rec;
    const std::string today = dateOfDay(Today);
    int todayCalls = 0;
    int filesDown = 0;
    int filesUp = 0;
    std::int64_t bytesDown = 0;
    std::int64_t bytesUp = 0;
    for (const LastCallRecord &call : m_calls) {
        // The dates are compared as text, which works because planCalls wrote them with the same
        // function.
        if (call.get(LastCallRecord::CallDate) != today) {
            continue;
        }
        ++todayCalls;
        // Summed in 64 bits, since many calls of a few megabytes each could pass the range of the
        // 32-bit fields.
        bytesDown += call.get(LastCallRecord::CallDownBytes);
        bytesUp += call.get(LastCallRecord::CallUpBytes);
        // A call that moved bytes counts at least one file, and one that moved none counts zero,
        // so the file and byte totals can't contradict each other.
        filesDown += call.get(LastCallRecord::CallDownBytes) > 0 ? rng.between(1, 6) : 0;
        filesUp += call.get(LastCallRecord::CallUpBytes) > 0 ? rng.between(1, 3) : 0;
    }
    // The field is a signed 32-bit number, so a larger sum is stored as 2147483647 instead of
    // turning negative.
    rec.set(BbsStatsRecord::TotalCalls,
        static_cast<std::int32_t>(std::min<std::int64_t>(m_totalCalls, 0x7FFFFFFF)));
    rec.set(BbsStatsRecord::TodayCalls, static_cast<std::uint16_t>(todayCalls));
    rec.set(BbsStatsRecord::TodayMessages, static_cast<std::uint16_t>(rng.between(0, 40)));
    rec.set(BbsStatsRecord::TodaySysopMessages, static_cast<std::uint16_t>(rng.between(0, 4)));
    rec.set(BbsStatsRecord::TodayFilesDown, static_cast<std::uint16_t>(filesDown));
    rec.set(BbsStatsRecord::TodayFilesUp, static_cast<std::uint16_t>(filesUp));
    rec.set(BbsStatsRecord::TodayBytesDown,
        static_cast<std::int32_t>(std::min<std::int64_t>(bytesDown, 0x7FFFFFFF)));
    rec.set(
        BbsStatsRecord::TodayBytesUp, static_cast<std::int32_t>(std::min<std::int64_t>(bytesUp, 0x7FFFFFFF)));
    rec.set(BbsStatsRecord::TodayPrivateUploads, static_cast<std::uint16_t>(rng.between(0, 2)));
    rec.set(BbsStatsRecord::TodaySysopPagings, static_cast<std::uint16_t>(rng.between(0, 5)));
    rec.set(BbsStatsRecord::SecondCalls, static_cast<std::uint16_t>(todayCalls + rng.between(0, 30)));
    rec.set(BbsStatsRecord::SecondMessages, static_cast<std::uint16_t>(rng.between(0, 60)));
    rec.set(BbsStatsRecord::SecondSysopMessages, static_cast<std::uint16_t>(rng.between(1, 5)));
    rec.set(BbsStatsRecord::SecondPrivateUploads, static_cast<std::uint16_t>(rng.between(0, 2)));
    rec.set(BbsStatsRecord::SecondSysopPagings, static_cast<std::uint16_t>(rng.between(0, 8)));
    writeFile("BBS.DAT", std::string(reinterpret_cast<const char *>(rec.data()), BbsStatsRecord::Size));
}

// --- Flagged files and answers ------------------------------------------------

void BoardWriter::writeFlags()
{
    DemoRandom rng = DemoRandom::stream(m_options.seed, StreamFlags);
    const int count = static_cast<int>(m_users.size());
    for (int r = 0; r < count; ++r) {
        const UserSketch &u = m_users[static_cast<std::size_t>(r)];
        int entries = 0;
        if (r == 0) {
            entries = 6;
        } else if (r == 9) {
            entries = 20; // a full page and one more row
        } else if (!u.deleted && rng.chance(5)) {
            entries = rng.between(1, 14);
        } else {
            // Users without flagged files get no file at all, rather than an empty one.
            continue;
        }
        std::string out;
        std::vector<std::string> seen;
        // Repeated picks are dropped, so there are three tries for each entry wanted. If too few
        // different files turn up, the list is shorter and the loop still ends.
        for (int e = 0; e < entries * 3 && static_cast<int>(seen.size()) < entries; ++e) {
            int conference = 0;
            int area = 0;
            const AreaFile &f = someFile(rng, &conference, &area);
            // The same file seen through another conference or area is an entry of its own,
            // because both numbers are part of the record.
            const std::string id = f.name + "/" + std::to_string(conference) + "/" + std::to_string(area);
            if (std::find(seen.begin(), seen.end(), id) != seen.end()) {
                continue;
            }
            seen.push_back(id);
            FlaggedFileRecord rec;
            rec.set(FlaggedFileRecord::FlaggedName, f.name);
            rec.set(FlaggedFileRecord::FlaggedConference, static_cast<std::int16_t>(conference));
            rec.set(FlaggedFileRecord::FlaggedSize, f.size);
            rec.set(FlaggedFileRecord::FlaggedArea, static_cast<std::int16_t>(area));
            // Whether a file is free depends on the conference through which it was flagged, not
            // on the file.
            rec.set(FlaggedFileRecord::FlaggedFree, ConferencePlans[conference - 1].free);
            // Now and then the BBS marks an entry as already sent.
            rec.set(
                FlaggedFileRecord::FlaggedSkip, static_cast<std::uint8_t>(r != 9 && rng.chance(4) ? 1 : 0));
            appendRecord(out, rec);
        }
        // The file is named by record number, counted from 1: the long list of index 9 is in
        // FLAGS/10.DAT.
        writeNewFile("FLAGS/" + std::to_string(r + 1) + ".DAT", out);
    }
}

void BoardWriter::writeAnswers()
{
    DemoRandom rng = DemoRandom::stream(m_options.seed, StreamAnswers);
    // The last one, 0xfe, is a small filled square in code page 437 and not a letter, so a reader
    // can't expect plain ASCII at the start of a heading.
    static constexpr char Lead[] = { ' ', '*', '>', '#', '\xfe' };
    // Every user not yet cleared has a block; of the others, those whose answers
    // the sysop has not purged yet, and the sysop's own test logon first.
    std::vector<int> answered;
    for (int r = 0; r < static_cast<int>(m_users.size()); ++r) {
        // The first user is taken without a draw, so the list is never empty and answered.back()
        // below is valid.
        if (r == 0 || !m_users[static_cast<std::size_t>(r)].cleared || rng.chance(12)) {
            answered.push_back(r);
        }
    }
    std::string out;
    int blocks = 0;
    for (int r : answered) {
        const UserSketch &u = m_users[static_cast<std::size_t>(r)];
        const int node = rng.between(1, NodeCount - 1);
        // The answers are dated on the user's first day, and the time is cut to hours and minutes,
        // so 12:34:56 becomes 12:34.
        out += AnswerHeading(rng.pick(Lead), u.name, dateOfDay(u.firstDay),
            timeText(rng.between(0, 86399)).substr(0, 5), node);
        // The line after the heading always belongs to the block, even a "---".
        out += blocks == 1 ? "---\r\n" : "========================================\r\n";
        // Block 3 holds an answer longer than a line can be read.
        out += AnswerQuestions(rng, u.name, u.location, blocks == 2);
        // The BBS writes the closing line when the next caller registers; the
        // newest block has none yet.
        if (r != answered.back()) {
            out += "---\r\n";
        }
        ++blocks;
    }
    writeFile("TEXT/Answers.Txt", out);
}

// --- Users -----------------------------------------------------------------

void BoardWriter::fillUser(UserRecord &rec, const UserSketch &u, int index, DemoRandom &rng)
{
    // generateUsers uses one record for all the users, so it must be cleared or fields left unset
    // here would keep the previous user's values.
    rec.bytes.fill(0);
    // Now and then a field held a longer text before: its bytes stay behind the
    // new length, as the BBS leaves them.
    if (rng.chance(10)) {
        // This must come before the real texts are set, as the remains of the long one can only
        // show behind a shorter one written over it.
        rec.set(UserRecord::Location, Cp437Text("Formerly somewhere far away"));
        rec.set(UserRecord::Comment, Cp437Text("Old note from the previous sysop tool, obsolete"));
    }
    if (rng.chance(25)) {
        // Fills bytes 139 to 938 with noise, eight from each draw. It must come before the fields
        // are set, so that their setters have the last word.
        for (std::size_t off = 139; off < 939; off += 8) {
            const std::uint64_t v = rng.next();
            for (int k = 0; k < 8 && off + k < 939; ++k) {
                rec.bytes[off + k] = static_cast<std::uint8_t>((v >> (8 * k)) & 0xff);
            }
        }
    }
    rec.set(UserRecord::UserName, u.name);
    rec.set(UserRecord::Location, u.location);
    rec.set(UserRecord::Password, MakePassword(rng));
    switch (rng.between(0, 3)) {
    case 0:
        rec.set(UserRecord::Phone,
            "0" + std::to_string(rng.between(30, 999)) + "-" + std::to_string(rng.between(100000, 9999999)));
        break;
    case 1:
        rec.set(UserRecord::Phone,
            "+49 " + std::to_string(rng.between(30, 99)) + " " + std::to_string(rng.between(100000, 999999)));
        break;
    case 2:
        rec.set(UserRecord::Phone,
            "(" + std::to_string(rng.between(201, 989)) + ") 555-" + std::to_string(rng.between(1000, 9999)));
        break;
    default:
        break; // no phone given
    }

    const int firstDay = u.firstDay;
    // A user in the list of calls gets the day of the latest one; anyone else gets a day between
    // the first call and today.
    int lastDay
        = u.lastCallDay >= 0 ? u.lastCallDay : firstDay + static_cast<int>(rng.range(0, Today - firstDay));
    // The list of calls covers today and the 11 days before it, so Today - 12 is the latest day
    // for a user who is not in it. Someone whose first call is more recent keeps that day, because
    // the last call must not lie before the first.
    if (u.lastCallDay < 0 && lastDay > Today - 12) {
        lastDay = Today - 12 - rng.between(0, 30); // the recent callers are the ones in LASTCALL.DAT
        lastDay = std::max(lastDay, firstDay);
    }
    // The second argument is how many dates in a thousand come out in an odd form.
    auto date = [&](int day, int oddPerMille) {
        return rng.chancePerMille(oddPerMille) ? oddDate(rng, day) : dateOfDay(day);
    };
    std::string lastDate = date(lastDay, 30);
    // These two indexes have a date with slashes and an impossible date on every board, so tests
    // need not rely on a lucky draw.
    if (index == 7) {
        lastDate = dateOfDay(lastDay);
        std::replace(lastDate.begin(), lastDate.end(), '-', '/');
    } else if (index == 8) {
        lastDate = "13-45-95";
    }
    rec.set(UserRecord::LastDate, lastDate);
    rec.set(UserRecord::FirstDate, date(firstDay, 15));
    // The day stops at 28, which every month has, so no impossible date arises here by accident.
    // About one user in ten has none.
    rec.set(UserRecord::BirthDate,
        rng.chance(10)
            ? std::string()
            : date(dayNumber(rng.between(1940, 1982), rng.between(1, 12), rng.between(1, 28)), 25));
    if (rng.chance(30)) {
        rec.set(UserRecord::SubscriptionDate,
            date(firstDay + static_cast<int>(rng.range(0, Today - firstDay)), 20));
    }
    // Lies between the first and the last call, which works only because lastDay is never before
    // firstDay.
    rec.set(UserRecord::LastPasswordChange,
        date(firstDay + static_cast<int>(rng.range(0, lastDay - firstDay)), 20));

    const int tier = u.tier;
    int level = TierLevel[tier];
    // Some levels are moved off their tier's value, so tier 1 can have 15 to 35 instead of 20.
    // Programs can't take the level for a preset number. New users, co-sysops and the sysop keep
    // theirs.
    if (tier > 0 && tier < 4 && rng.chance(20)) {
        level += rng.between(-5, 15);
    }
    if (index == 10 || (tier == 3 && rng.chancePerMille(20))) {
        level = rng.chance(50) ? 300 : 1000; // levels above 255 the BBS allows
    }
    rec.set(UserRecord::SecurityLevel, static_cast<std::uint16_t>(level));
    const int calls = index == 0 ? 4211
        : u.cleared              ? static_cast<int>(rng.skewed(3000)) + 1
                                 : rng.between(1, 3);
    rec.set(UserRecord::Calls, static_cast<std::uint16_t>(calls));
    // Collected for writeStats, so the board's total is the sum of the calls in the user records,
    // up to the limit of its field.
    m_totalCalls += calls;
    // The counts build on each other: no more posts than calls, sent messages at most a third of
    // the posts plus 2, and uploads at most a quarter of the downloads plus 1.
    const int posted = static_cast<int>(rng.range(0, calls));
    rec.set(UserRecord::MessagesPosted, static_cast<std::uint16_t>(posted));
    rec.set(UserRecord::MessagesSent, static_cast<std::uint16_t>(rng.range(0, posted / 3 + 2)));
    const int filesDown = static_cast<int>(rng.range(0, calls * 3L));
    const int filesUp = static_cast<int>(rng.range(0, filesDown / 4 + 1));
    rec.set(UserRecord::FilesDown, static_cast<std::uint16_t>(std::min(filesDown, 65535)));
    rec.set(UserRecord::FilesUp, static_cast<std::uint16_t>(std::min(filesUp, 65535)));
    // The product needs 64 bits: 4211 calls allow 12633 files, and at 400000 bytes each that is
    // 5053200000. Such a total is stored as 2147483647.
    const std::int64_t bytesDown = static_cast<std::int64_t>(filesDown) * rng.range(20000, 400000);
    const std::int64_t bytesUp = static_cast<std::int64_t>(filesUp) * rng.range(20000, 600000);
    rec.set(UserRecord::BytesDown, static_cast<std::int32_t>(std::min<std::int64_t>(bytesDown, 0x7FFFFFFF)));
    rec.set(UserRecord::BytesUp, static_cast<std::int32_t>(std::min<std::int64_t>(bytesUp, 0x7FFFFFFF)));
    // The month is drawn from within the total and the week from within the month, so the three
    // figures never contradict each other.
    const std::int32_t monthDown
        = static_cast<std::int32_t>(rng.range(0, std::min<std::int64_t>(bytesDown, 30000000)));
    const std::int32_t monthUp
        = static_cast<std::int32_t>(rng.range(0, std::min<std::int64_t>(bytesUp, 10000000)));
    rec.set(UserRecord::MonthDown, monthDown);
    rec.set(UserRecord::MonthUp, monthUp);
    rec.set(UserRecord::WeekDown, static_cast<std::int32_t>(rng.range(0, monthDown)));
    rec.set(UserRecord::WeekUp, static_cast<std::int32_t>(rng.range(0, monthUp)));
    rec.set(UserRecord::Ratio,
        static_cast<std::uint16_t>(TierRatio[std::min(tier, 5)] + (rng.chance(10) ? rng.between(1, 10) : 0)));
    rec.set(UserRecord::RatioType, static_cast<std::uint16_t>(tier >= 4 ? 3 : rng.between(0, 3)));
    static constexpr int ScreenLengths[] = { 24, 24, 25, 25, 25, 43, 50 };
    rec.set(UserRecord::ScreenLength, static_cast<std::uint16_t>(rng.pick(ScreenLengths)));
    rec.set(UserRecord::ComputerType, static_cast<std::uint16_t>(rng.between(0, RealComputerTypes - 1)));
    const int timeLimit = TierTimeLimit[tier];
    rec.set(UserRecord::TimeLimit, static_cast<std::uint16_t>(timeLimit));
    // Drawn up to the limit of the tier, so the time left is never more than the time allowed.
    rec.set(UserRecord::TimeLeft, static_cast<std::uint16_t>(rng.between(0, timeLimit)));
    rec.set(UserRecord::LastConference,
        static_cast<std::int16_t>(rng.chance(60) ? 1 : rng.between(0, ConferenceCount)));
    for (int c = 1; c <= ConferenceCount; ++c) {
        // Starts from the tier's default and flips about one flag in 25, so users differ from the
        // preset in both directions.
        bool on = ConferencePlans[c - 1].minTier <= tier;
        if (rng.chance(4)) {
            on = !on;
        }
        rec.setConferenceAccess(c, on);
    }
    if (rng.chancePerMille(15)) {
        rec.setConferenceAccess(RemovedConference, true);
    }
    const std::int32_t dayLimit = TierDayLimit[tier];
    rec.set(UserRecord::DayLimit, dayLimit);
    // Only a user whose last call is today can have bytes for today. They stay within the day
    // limit, or within 5000000 where the limit is 0.
    rec.set(UserRecord::TodayBytes,
        lastDay == Today ? static_cast<std::int32_t>(rng.range(0, dayLimit > 0 ? dayLimit : 5000000)) : 0);

    rec.set(UserRecord::Cleared, u.cleared);
    rec.set(UserRecord::Hidden, index == 0 || rng.chance(1));
    rec.set(UserRecord::Deleted, u.deleted);
    rec.set(UserRecord::Elite, tier >= 3 || rng.chance(5));
    rec.set(UserRecord::PauseBetweenMessages, rng.chance(50));
    rec.set(UserRecord::SendClearScreen, rng.chance(70));
    rec.set(UserRecord::NoKill, index == 0 || index == 4 || index == 6 || rng.chance(4));
    rec.set(UserRecord::FullScreenEditor, rng.chance(60));
    rec.set(UserRecord::FileListColors, rng.chance(70));
    rec.set(UserRecord::OverrideTransferLimits, tier >= 4 || rng.chance(2));
    rec.set(UserRecord::Vip, index == 0 || rng.chance(3));
    // Older BBS versions wrote 2 and 255 for "on"; the program reads any non-zero value as on.
    if (index == 14 || rng.chancePerMille(5)) {
        // Written as raw bytes after the ordinary setters, which would otherwise replace them with
        // a plain on or off.
        rec.setByteAt(UserRecord::Elite.offset, 2);
        rec.setByteAt(UserRecord::FileListColors.offset, 255);
    }
    if (rng.chance(12) || index == 0) {
        rec.set(UserRecord::Comment, index == 0 ? std::string("Sysop") : Cp437Text(rng.pick(Comments)));
    }
    rec.set(UserRecord::ExpirePreset, static_cast<std::uint8_t>(rng.chance(70) ? 0 : rng.between(1, 5)));
    const int bestBps = rng.pick(BpsRates);
    // A serial line sends ten bits for each byte, so a tenth of the line speed is the best rate
    // possible: 28800 gives at most 2880 and here at least 2304. Without any download the rate is
    // 0.
    rec.set(UserRecord::TopDownCps,
        static_cast<std::uint16_t>(filesDown > 0 ? bestBps / 10 - rng.between(0, bestBps / 50) : 0));
    rec.set(UserRecord::TopUpCps,
        static_cast<std::uint16_t>(filesUp > 0 ? bestBps / 10 - rng.between(0, bestBps / 40) : 0));
    rec.set(UserRecord::Protocol,
        static_cast<std::uint8_t>(rng.between(0, static_cast<int>(std::size(Protocols)) - 1)));
    rec.set(UserRecord::HackedTimes, static_cast<std::uint8_t>(rng.chance(3) ? rng.between(1, 5) : 0));
    rec.set(UserRecord::ResetTime, rng.chance(5));
    rec.set(UserRecord::ResetBytes, rng.chance(5));
    if (rng.chance(5)) {
        rec.set(UserRecord::SentBy, Cp437Text("Sent by ") + u.name);
    }
    // The names are numbered from 1 as in the configuration, and about one user in ten has 0,
    // which is none of them.
    rec.set(UserRecord::Language,
        static_cast<std::uint8_t>(
            rng.chance(10) ? 0 : rng.between(1, static_cast<int>(std::size(Languages)))));
    rec.set(UserRecord::MailScanType, static_cast<std::uint8_t>(rng.chance(60) ? 1 : 0));
}

void BoardWriter::generateUsers(AtomicFileWriter &out)
{
    DemoRandom rng = DemoRandom::stream(m_options.seed, StreamUsers);
    // The records go out in blocks, so memory use stays the same for a large user base and there
    // is one write for each 2048 users.
    constexpr int Block = 2048;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(Block) * UserRecord::Size);
    UserRecord rec;
    const int count = static_cast<int>(m_users.size());
    for (int start = 0; start < count; start += Block) {
        const int end = std::min(count, start + Block);
        for (int i = start; i < end; ++i) {
            // All users draw from the same stream one after another, so an added or removed draw
            // in fillUser changes every user after it.
            fillUser(rec, m_users[static_cast<std::size_t>(i)], i, rng);
            std::copy(rec.bytes.begin(), rec.bytes.end(),
                buffer.begin() + static_cast<std::ptrdiff_t>(i - start) * UserRecord::Size);
        }
        // The last block can be shorter, and only the part filled in this round is written, not
        // what the previous round left behind it.
        out.write(buffer.data(), static_cast<std::size_t>(end - start) * UserRecord::Size);
    }
}

int BoardWriter::run()
{
    // This check stands outside the try block because it reports its own error text and throws no
    // IoError.
    if (!prepareFolder()) {
        return 1;
    }
    try {
        DemoRandom rng = DemoRandom::stream(m_options.seed, StreamConfig + 100);
        m_sysopName = Cp437Text(rng.pick(SysopNames));
        // FILES has to exist before the area folders inside it are made further down.
        for (const char *folder : { "FILES", "FLAGS", "TEXT", "UPLOAD", "PLAYPEN" }) {
            if (!makeFolder(folder)) {
                return 1;
            }
        }
        // The plans come before all the writers because they share their results: planCalls needs
        // the users and also changes their dates, and the logs, nodes and flags pick files from
        // the areas.
        planAreas();
        for (const FileArea &area : m_areas) {
            if (!makeFolder(area.folder)) {
                return 1;
            }
        }
        planUsers();
        planCalls();
        writeConfig();
        writeProtocols();
        writeConferences();
        writeAreaFiles();
        writeNodes();
        writeLastCalls();
        writeLogs();
        writeFlags();
        writeAnswers();
        // USERS.DAT comes last and appears in one piece: a board with a
        // USERS.DAT is a complete board.
        AtomicFileWriter users;
        const int code = users.open(host("USERS.DAT"));
        if (code != DosOk) {
            throw IoError(code, host("USERS.DAT"));
        }
        generateUsers(users);
        // Comes after generateUsers, which adds up the total calls, and before the commit, so that
        // the statistics are on disk when USERS.DAT appears.
        writeStats();
        // Until this succeeds there is no new USERS.DAT, and an error leaves the run reported as
        // failed.
        const int committed = users.commit();
        if (committed != DosOk) {
            throw IoError(committed, host("USERS.DAT"));
        }
        // AtomicFileWriter bypasses writeFile, so the name is added to the report by hand, and
        // only after the commit.
        m_report.files.push_back("USERS.DAT");
    } catch (const IoError &e) {
        m_report.error = "cannot write " + e.fileName() + " (DOS error " + std::to_string(e.code()) + ")";
        return 1;
    }
    return 0;
}

} // namespace

int GenerateDemoBoard(const DemoBoardOptions &options, DemoBoardReport *report)
{
    DemoBoardReport local;
    // A caller that passes no report still gets the result code, while the error text goes into
    // the local one and is dropped.
    DemoBoardReport &r = report ? *report : local;
    // The report is emptied first, so one that is used again shows no files or error from an
    // earlier run.
    r = DemoBoardReport();
    BoardWriter writer(options, r);
    return writer.run();
}

std::string MakeTestBoard(const std::string &parentDir, int users, std::uint32_t seed)
{
    DemoBoardOptions options;
    options.dir = parentDir + "/board-" + std::to_string(users) + "-" + std::to_string(seed);
    // Looks for the first folder without a USERS.DAT, so calls with the same arguments get boards
    // of their own: board-50-7, then board-50-7-2, then board-50-7-3.
    for (int n = 2; FileExists(options.dir + "/USERS.DAT"); ++n) {
        options.dir = parentDir + "/board-" + std::to_string(users) + "-" + std::to_string(seed) + "-"
            + std::to_string(n);
    }
    options.users = users;
    options.seed = seed;
    DemoBoardReport report;
    if (GenerateDemoBoard(options, &report) != 0) {
        // Thrown rather than returned, so a test can't go on with a board that was not finished.
        throw std::runtime_error("demo board: " + report.error);
    }
    // This is the absolute path and ends in a slash, so a file name can be appended directly.
    return report.boardDir;
}

} // namespace korvale::demo
