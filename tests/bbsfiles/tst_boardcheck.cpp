// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardFixture.h"
#include "ChildLock.h"
#include "ChildOpen.h"
#include "TestSupport.h"

#include "bbsfiles/BbsConfig.h"
#include "bbsfiles/BoardCheck.h"
#include "bbsfiles/FlaggedFileRecord.h"
#include "bbsfiles/LastCallRecord.h"
#include "bbsfiles/NodeRecord.h"
#include "bbsfiles/NodeStatus.h"
#include "bbsfiles/UserIndex.h"
#include "bbsfiles/UserRecord.h"
#include "dos/DosPath.h"
#include "dos/WriteGate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvale;

namespace {

// A process number no process can have: Korvale's temporary names of it are left over.
const QString DeadPid = QStringLiteral("999999999");

// The bytes are copied, so the record may be a local that ends before the array is used.
QByteArray recordBytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// A small board as the BBS keeps it, with nothing wrong: six users, the
// configuration, a conference whose first file area holds TOOL.ZIP, user 2's
// database flagging it, ten idle nodes, two calls, the statistics, and the
// name index in the board's folder.
struct CheckBoardFixture
{
    QString bbs = test::makeTempDir() + QStringLiteral("/bbs");
    QString folder = test::makeTempDir() + QStringLiteral("/folder");
    Board board;

    // Files that depend on others come after them: the conference names the folder of TOOL.ZIP,
    // the flagged entry names that conference and area, and the index is built from USERS.DAT
    // last. The steps here do not write Velmora.Cf0 and PROTOCOL.CFG themselves; the tests that
    // cut them short count on writeBoard for both.
    CheckBoardFixture()
    {
        QDir().mkpath(folder);
        board = test::boardAt(folder, bbs);
        test::writeBoard(bbs, test::sampleUsers(6));
        QDir(bbs).mkpath(QStringLiteral("FILES/UTILS"));
        QDir(bbs).mkpath(QStringLiteral("FLAGS"));
        test::writeFile(path("FILES/UTILS/TOOL.ZIP"), QByteArray(321, 'z'));
        QByteArray conferences;
        for (int k = 1; k <= 12; ++k) {
            ConferenceRecord record;
            record.setConfName("Conference " + std::to_string(k));
            if (k == 1) {
                // Only conference 1 gets a file area, so taking away TOOL.ZIP leaves no second
                // place where the check could find it.
                record.setFileDir(1, board.bbsDir() + "FILES\\UTILS\\");
            }
            conferences += recordBytes(record.data(), ConferenceRecord::Size);
        }
        test::writeFile(path("CONFER.CFG"), conferences);
        FlaggedFileRecord entry;
        // The size agrees with the 321 bytes of TOOL.ZIP, and conference 1, area 1 with the folder
        // it lies in, so the entry gives no finding.
        entry.set(FlaggedFileRecord::FlaggedName, std::string("TOOL.ZIP"));
        entry.set(FlaggedFileRecord::FlaggedConference, std::int16_t(1));
        entry.set(FlaggedFileRecord::FlaggedArea, std::int16_t(1));
        entry.set(FlaggedFileRecord::FlaggedSize, 321);
        test::writeFile(path("FLAGS/2.DAT"), recordBytes(entry.data(), FlaggedFileRecord::Size));
        QByteArray nodes;
        for (int n = 0; n < NodeCount; ++n) {
            const NodeRecord node = ClearedNodeRecord(n, false);
            nodes += recordBytes(node.data(), NodeRecord::Size);
        }
        test::writeFile(path("NODE.CFG"), nodes);
        LastCallRecord call;
        call.set(LastCallRecord::CallerName, std::string("Alice Moreau"));
        call.set(LastCallRecord::CallDate, std::string("03-14-96"));
        // One record repeated makes two calls of 124 bytes each, so a test reaches the second by
        // adding 124 to a field's offset.
        test::writeFile(path("LASTCALL.DAT"), recordBytes(call.data(), LastCallRecord::Size).repeated(2));
        test::writeFile(path("BBS.DAT"), QByteArray(139, '\0'));
        std::uint16_t newUsers = 0;
        // The index matches the base as it stands now. A test that renames a user later leaves it
        // behind, so its report may hold a finding on KORVALE.IDX as well.
        BuildUserIndex(board, newUsers);
    }

    QString path(const char *name) const { return bbs + QLatin1Char('/') + QLatin1String(name); }
    QString index() const { return QString::fromStdString(board.userIndex()); }

    // Changes user n (from 0) in place.
    void patchUser(int n, const std::function<void(UserRecord &)> &change) const
    {
        // The whole record is read, changed and written back at its place. Opening for reading and
        // writing keeps the other users; opening for writing alone would empty the file. n counts
        // from 0 while reports count from 1, so patchUser(2) gives findings on user 3.
        UserRecord user = test::readUser(bbs, n);
        change(user);
        QFile file(path("USERS.DAT"));
        file.open(QIODevice::ReadWrite);
        file.seek(qint64(n) * qint64(UserRecord::Size));
        file.write(reinterpret_cast<const char *>(user.data()), UserRecord::Size);
    }
    void append(const char *name, const QByteArray &bytes) const { appendTo(path(name), bytes); }
    void appendTo(const QString &file, const QByteArray &bytes) const
    {
        QFile out(file);
        out.open(QIODevice::Append);
        out.write(bytes);
    }
    // Also grows a file: the new part reads as zeros and, where the file system allows holes,
    // takes next to no disk space. The rows of 65536 users and of 64 GiB are made this way.
    void truncate(const char *name, qint64 size) const { QFile::resize(path(name), size); }
    // Sets byte `at` of a file to value.
    void poke(const char *name, qint64 at, char value) const
    {
        // Overwrites one byte and leaves the length of the file alone. At a text field's offset it
        // hits the length byte in front of the characters, which can then claim more of them than
        // the field has.
        QFile file(path(name));
        file.open(QIODevice::ReadWrite);
        file.seek(at);
        file.write(&value, 1);
    }
};

using Change = std::function<void(CheckBoardFixture &)>;

QString reportText(const Board &board, const BoardCheckReport &report)
{
    QStringList lines;
    for (const std::string &line : BoardCheckReportLines(board, report)) {
        lines << QString::fromStdString(line);
    }
    return lines.join(QLatin1Char('\n'));
}

// The finding whose text holds `text`, or null.
const BoardFinding *findingWith(const BoardCheckReport &report, const QString &text)
{
    // The first match wins, and the pointer leads into report.findings: it holds only as long as
    // the report lives and its list is not changed.
    for (const BoardFinding &finding : report.findings) {
        if (QString::fromStdString(finding.text).contains(text)) {
            return &finding;
        }
    }
    return nullptr;
}

} // namespace

// A QTest column needs its type known to Qt's meta-type system, std::function too. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(Change)

class TestBoardCheck : public QObject
{
    Q_OBJECT
private slots:
    // QTest runs the slots as declared, and calls the one named with _data first to fill the table
    // for its partner.
    void cleanBoardIsClean();
    void brokenBoards_data();
    void brokenBoards();
    void notAFile_data();
    void notAFile();
    void repairs_data();
    void repairs();
    void crashDuringRepair_data();
    void crashDuringRepair();
    void tornTailWaitsForTheNodes();
    void repairsKeepWhatIsNotLeftOver();
    void noBoardCannotBeChecked();
    void lockedFiles();
    void filesInUseStay();
};

// The ground for the tests below: as the untouched fixture gives no finding, whatever they find
// comes from their own change. A clean board gives exit code 0, one with findings 1, and one that
// could not be checked 2.
void TestBoardCheck::cleanBoardIsClean()
{
    CheckBoardFixture f;
    const BoardCheckReport report = CheckBoard(f.board);
    QVERIFY2(report.clean(), qPrintable(reportText(f.board, report)));
    QCOMPARE(BoardCheckExitCode(report), 0);
    QCOMPARE(QString::fromStdString(BoardCheckReportLines(f.board, report).back()),
        QStringLiteral("No problems found."));
}

void TestBoardCheck::brokenBoards_data()
{
    // `finding` is part of a finding's text and has to match to the letter; other findings may
    // stand beside it. `repairable` says whether a repair is offered, not whether one is tried: no
    // repair runs in this test.
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("finding");
    QTest::addColumn<bool>("repairable");

    using F = CheckBoardFixture;
    using R = UserRecord;
    QTest::newRow("torn tail") << Change([](F &f) { f.append("USERS.DAT", QByteArray(100, 'x')); })
                               << "USERS.DAT: 100 bytes after the last whole record (user 6): a torn tail"
                               << true;
    // One record more than the 65535 allowed, at 1781 bytes each. The records after the six users
    // are zeros, so they also count as users with empty names.
    QTest::newRow("more records than a base holds")
        << Change([](F &f) { f.truncate("USERS.DAT", 65536LL * 1781); })
        << "USERS.DAT: 65536 records, more than the 65535 a user base holds" << false;
    QTest::newRow("level above the form's")
        << Change([](F &f) { f.patchUser(2, [](R &u) { u.set(R::SecurityLevel, std::uint16_t(300)); }); })
        << "USERS.DAT user 3 \"Carla Brandt\": SECURITY LEVEL 300 is above 255" << false;
    QTest::newRow("time limit above the form's")
        << Change([](F &f) { f.patchUser(0, [](R &u) { u.set(R::TimeLimit, std::uint16_t(1440)); }); })
        << "TIME LIMIT 1440 is above 999" << false;
    QTest::newRow("malformed birthday")
        << Change([](F &f) { f.patchUser(1, [](R &u) { u.set(R::BirthDate, std::string("1-5-95")); }); })
        << "BIRTHDAY \"1-5-95\" is no date MM-DD-YY (the form shows it blank)" << false;
    QTest::newRow("month 13") << Change(
        [](F &f) { f.patchUser(1, [](R &u) { u.set(R::LastDate, std::string("13-01-96")); }); })
                              << "LASTDATE \"13-01-96\" is no date MM-DD-YY" << false;
    QTest::newRow("empty name") << Change(
        [](F &f) { f.patchUser(3, [](R &u) { u.set(R::UserName, std::string()); }); })
                                << "USERS.DAT user 4: the name is empty" << false;
    // The name carries an escape sequence that would clear a terminal; the report has to spell the
    // byte out as \x1B instead of passing it on.
    QTest::newRow("control byte in a name")
        << Change([](F &f) { f.patchUser(3, [](R &u) { u.set(R::UserName, std::string("Bo\x1b[2Jb")); }); })
        << "USERS.DAT user 4 \"Bo\\x1B[2Jb\": the name holds control bytes" << false;
    QTest::newRow("negative byte counter")
        << Change([](F &f) { f.patchUser(4, [](R &u) { u.set(R::BytesUp, -5); }); })
        << "BYTES UP -5 is below 0" << false;
    QTest::newRow("rejoin beyond the conferences")
        << Change([](F &f) { f.patchUser(4, [](R &u) { u.set(R::LastConference, std::int16_t(201)); }); })
        << "REJOIN 201 is no conference from 0 to 200" << false;
    // User 1 is the first record, so the field's offset alone is its place in the file; the length
    // byte there then claims 40 characters where 30 fit.
    QTest::newRow("text longer than its field")
        << Change([](F &f) { f.poke("USERS.DAT", R::Location.offset, 40); })
        << "USERS.DAT user 1 \"Alice Moreau\": LOCATION holds 40 characters in a field of 30" << false;
    // Names are compared without regard to case, so user 5 clashes with user 1 though the letters
    // are written differently.
    QTest::newRow("two users of one name")
        << Change([](F &f) { f.patchUser(4, [](R &u) { u.set(R::UserName, std::string("ALICE moreau")); }); })
        << "USERS.DAT users 1 and 5: the same name \"ALICE MOREAU\": a search by name finds only user 1"
        << false;
    // A hard link gives one file two names: whatever is written into USERS.DAT would change the
    // backup too.
    QTest::newRow("backup that is the base") << Change(
        [](F &f) { QVERIFY(::link(qPrintable(f.path("USERS.DAT")), qPrintable(f.path("USERS.BAK"))) == 0); })
                                             << "USERS.BAK: a second name of USERS.DAT" << false;
    QTest::newRow("new base left over")
        << Change([](F &f) { test::writeFile(f.path("USERS.$$$"), QByteArray(1781, 'n')); })
        << "USERS.$$$: the new user base of a crunch or a sort that did not end" << true;
    // The name holds the number of the process that made it; with DeadPid nobody can still be
    // writing it, so it may be deleted. repairsKeepWhatIsNotLeftOver has the same kind of name
    // with a running process.
    QTest::newRow("temporary file left over") << Change([](F &f) {
        test::writeFile(f.bbs + QStringLiteral("/.USERS.DAT.korvale-new-%1-0").arg(DeadPid), "half");
    }) << ".USERS.DAT.korvale-new-999999999-0: a temporary file of Korvale's, left by a process that is gone"
                                              << true;
    // The backups a crunch keeps under a name of its own until its end: the
    // next start settles them, a repair never removes them.
    QTest::newRow("crunch backup linked, crunch cut short") << Change([](F &f) {
        test::writeFile(f.bbs + QStringLiteral("/.USERS.BAK.korvale-old-%1").arg(DeadPid), "old base");
    }) << ".USERS.BAK.korvale-old-999999999: the backup of a crunch that did not end"
                                                            << false;
    QTest::newRow("crunch backup copied, crunch cut short") << Change([](F &f) {
        test::writeFile(f.bbs + QStringLiteral("/.USERS.BAK.korvale-copy-%1").arg(DeadPid), "old base");
    }) << ".USERS.BAK.korvale-copy-999999999: the backup of a crunch that did not end"
                                                            << false;
    QTest::newRow("journal left over")
        << Change([](F &f) { test::writeFile(QString::fromStdString(f.board.maintenanceJournal()), "x"); })
        << "KORVALE.JNL: a crunch or a sort was cut short" << false;
    // Entries have 46 bytes, so this keeps the first five whole ones and loses user 6's.
    QTest::newRow("index short of the base") << Change([](F &f) { QFile::resize(f.index(), 5 * 46); })
                                             << "KORVALE.IDX: 5 entries for 6 records of USERS.DAT" << true;
    QTest::newRow("index torn") << Change([](F &f) { f.appendTo(f.index(), QByteArray(20, 'x')); })
                                << "KORVALE.IDX: 20 bytes after the last whole entry: a torn entry, not read"
                                << true;
    // The base is changed without its index: the counts still agree, and only comparing the
    // entries shows that number 3 is stale.
    QTest::newRow("index behind a change of name")
        << Change([](F &f) { f.patchUser(2, [](R &u) { u.set(R::UserName, std::string("Carla Weber")); }); })
        << "KORVALE.IDX: entry 3 does not match USERS.DAT user 3 \"Carla Weber\"" << true;
    QTest::newRow("database beyond the users")
        << Change([](F &f) { test::writeFile(f.path("FLAGS/9.DAT"), QByteArray(23, '\0')); })
        << "FLAGS\\9.DAT: the database of user 9, beyond the 6 users" << true;
    // Written as 4.dat in small letters, the file has to be taken for user 4's database all the
    // same, and reported as it stands on disk.
    QTest::newRow("database of a deleted user") << Change([](F &f) {
        f.patchUser(3, [](R &u) { u.set(R::Deleted, true); });
        test::writeFile(f.path("FLAGS/4.dat"), QByteArray(23, '\0'));
    }) << "FLAGS\\4.dat: the database of user 4, who is deleted"
                                                << true;
    QTest::newRow("torn database entry")
        << Change([](F &f) { f.append("FLAGS/2.DAT", QByteArray(5, 'x')); })
        << "FLAGS\\2.DAT: 5 bytes after the last whole entry (entry 1): a torn entry" << false;
    QTest::newRow("flagged file gone from the areas")
        << Change([](F &f) { QFile::remove(f.path("FILES/UTILS/TOOL.ZIP")); })
        << "FLAGS\\2.DAT entry 1 \"TOOL.ZIP\": the file is in none of the conferences' file areas" << false;
    QTest::newRow("interrupted database rewrite") << Change([](F &f) {
        test::writeFile(f.bbs + QStringLiteral("/FLAGS/.2.DAT.korvale-new-%1-3").arg(DeadPid), "x");
    }) << "FLAGS\\.2.DAT.korvale-new-999999999-3: left from an interrupted rewrite"
                                                  << true;
    QTest::newRow("database parked by a crunch")
        << Change([](F &f) { test::writeFile(f.path("FLAGS/3.$MV"), QByteArray(23, '\0')); })
        << "FLAGS\\3.$MV: a database parked by a crunch or a sort that did not end" << true;
    QTest::newRow("configuration missing")
        << Change([](F &f) { QFile::remove(f.path("Velmora.Cf0")); }) << "Velmora.Cf0: missing" << false;
    QTest::newRow("configuration short")
        << Change([](F &f) { f.truncate("Velmora.Cf0", 1000); })
        << "Velmora.Cf0: 1000 bytes, shorter than its record of 15211: nothing of it is read" << false;
    QTest::newRow("second configuration short")
        << Change([](F &f) { test::writeFile(f.path("Velmora.Cf3"), QByteArray(20, 'c')); })
        << "Velmora.Cf3: 20 bytes, shorter than its record" << false;
    // Preset 1 lies at the field's own offset, so one byte on is preset 2.
    QTest::newRow("preset of no ratio type")
        << Change([](F &f) { f.poke("Velmora.Cf0", BbsConfig::PresetRatioTypes.offset + 1, 7); })
        << "Velmora.Cf0: preset 2 has the ratio type 7" << false;
    // Slots of 21 bytes, counted from 0 in the record and from 1 in the report: 42 bytes in is the
    // third language.
    QTest::newRow("language name too long")
        << Change([](F &f) { f.poke("Velmora.Cf0", BbsConfig::LanguageNames.offset + 21 * 2, 25); })
        << "Velmora.Cf0: language 3 holds 25 characters in a field of 20" << false;
    QTest::newRow("protocols short") << Change([](F &f) { f.truncate("PROTOCOL.CFG", 100); })
                                     << "PROTOCOL.CFG: 100 bytes, shorter than its record of 380" << false;
    QTest::newRow("conference torn") << Change([](F &f) {
        f.append("CONFER.CFG", QByteArray(10, 'c'));
    }) << "CONFER.CFG: 10 bytes after the last whole record (conference 12): a torn record"
                                     << false;
    // 67 bytes on is the length byte of the second area, as a slot takes one byte for the length
    // and 66 for the text.
    QTest::newRow("file area too long")
        << Change([](F &f) { f.poke("CONFER.CFG", ConferenceRecord::ConfFileDirs.offset + 67, 70); })
        << "CONFER.CFG conference 1: file area 2 holds 70 characters in a field of 66" << false;
    QTest::newRow("node status short") << Change([](F &f) { f.truncate("NODE.CFG", 9 * 346); })
                                       << "NODE.CFG: 9 whole records of the 10 nodes" << false;
    QTest::newRow("node status torn") << Change([](F &f) { f.append("NODE.CFG", QByteArray(3, 'n')); })
                                      << "NODE.CFG: 3 bytes after the last whole record" << false;
    // Nodes count from 0 in the file and in the report: byte 692 begins the third record, node 2.
    QTest::newRow("node user name too long")
        << Change([](F &f) { f.poke("NODE.CFG", 2 * 346 + NodeRecord::NodeUserName.offset, 40); })
        << "NODE.CFG node 2: NodeUserName holds 40 characters in a field of 30" << false;
    QTest::newRow("last calls torn") << Change([](F &f) { f.append("LASTCALL.DAT", QByteArray(7, 'l')); })
                                     << "LASTCALL.DAT: 7 bytes after the last whole record" << false;
    QTest::newRow("caller's date too long")
        << Change([](F &f) { f.poke("LASTCALL.DAT", 124 + LastCallRecord::CallDate.offset, 12); })
        << "LASTCALL.DAT call 2: CallDate holds 12 characters in a field of 8" << false;
    // Files far beyond what Korvale reads cost no more than the part it reads.
    QTest::newRow("last calls of 64 GiB") << Change([](F &f) { f.truncate("LASTCALL.DAT", 64LL << 30); })
                                          << "LASTCALL.DAT: 64 bytes after the last whole record" << false;
    // 2 to the power of 36 bytes make 95709577 whole records of 718 bytes. The number comes from
    // the file's length, while the records beyond 200 are left unread.
    QTest::newRow("conferences of 64 GiB")
        << Change([](F &f) { f.truncate("CONFER.CFG", 64LL << 30); })
        << "CONFER.CFG: 95709577 conferences: those beyond 200 are not read" << false;
    QTest::newRow("statistics short")
        << Change([](F &f) { f.truncate("BBS.DAT", 100); })
        << "BBS.DAT: 100 bytes, shorter than its record of 139: the statistics are not read" << false;
}

// Each row damages a fresh clean board, runs the check and looks for one finding by its text. The
// check has to reach its end whatever the damage, hence `checked` comes first; the repair offered
// and the exit code 1 for findings follow.
void TestBoardCheck::brokenBoards()
{
    QFETCH(Change, change);
    QFETCH(QString, finding);
    QFETCH(bool, repairable);
    CheckBoardFixture f;
    change(f);
    const BoardCheckReport report = CheckBoard(f.board);
    const QString text = reportText(f.board, report);
    QVERIFY2(report.checked, qPrintable(text));
    const BoardFinding *found = findingWith(report, finding);
    QVERIFY2(found, qPrintable(text));
    QCOMPARE(found->repair != BoardRepair::None, repairable);
    QCOMPARE(BoardCheckExitCode(report), 1);
    // One line each, and none carries a control byte of the board's.
    for (const BoardFinding &f : report.findings) {
        // A board can hold any byte in a name, and the report is made of lines: a line feed would
        // fake a second one, and an escape byte would steer the terminal.
        QVERIFY(std::none_of(f.text.begin(), f.text.end(), [](char c) { return c == '\n' || c == '\x1b'; }));
    }
    // A fault that repeats in every record is listed a hundred times and counted.
    if (QTest::currentDataTag() == QByteArray("more records than a base holds")) {
        // 65535 records are looked at, the most a base holds; without the six users 65529 have
        // empty names. 100 of them are listed, which leaves 65429 for the summing-up line.
        QVERIFY2(
            findingWith(report, QStringLiteral("USERS.DAT names: 65429 more empty names")), qPrintable(text));
        QVERIFY(report.findings.size() < 120);
    }
}

void TestBoardCheck::notAFile_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("cause");

    using F = CheckBoardFixture;
    // The file has to go first, as mkfifo refuses a name that exists. The returned change outlives
    // this call and copies only the pointer, which is enough for the string literals passed in.
    const auto fifo = [](const char *name) {
        return Change([name](F &f) {
            QFile::remove(f.path(name));
            QVERIFY(::mkfifo(qPrintable(f.path(name)), 0644) == 0);
        });
    };
    // Also used for FLAGS/9.DAT, which the fixture does not have: the removal then does nothing
    // and the folder is simply made.
    const auto folder = [](const char *name) {
        return Change([name](F &f) {
            QFile::remove(f.path(name));
            QVERIFY(QDir().mkpath(f.path(name)));
        });
    };
    // A plain open of a FIFO would wait for a writer: the check must not.
    QTest::newRow("node status a FIFO") << fifo("NODE.CFG") << "NODE.CFG"
                                        << "is a named pipe (FIFO), not a file";
    QTest::newRow("node status a folder") << folder("NODE.CFG") << "NODE.CFG"
                                          << "is a folder, not a file";
    QTest::newRow("database a FIFO") << fifo("FLAGS/2.DAT") << "FLAGS\\2.DAT"
                                     << "is a named pipe (FIFO), not a file";
    // Beyond the users, a file would be an orphan to move: a folder is not moved.
    QTest::newRow("database a folder, beyond the users") << folder("FLAGS/9.DAT") << "FLAGS\\9.DAT"
                                                         << "is a folder, not a file";
    QTest::newRow("configuration a FIFO") << fifo("Velmora.Cf0") << "Velmora.Cf0"
                                          << "is a named pipe (FIFO), not a file";
    QTest::newRow("protocols a folder") << folder("PROTOCOL.CFG") << "PROTOCOL.CFG"
                                        << "is a folder, not a file";
    QTest::newRow("conferences a FIFO") << fifo("CONFER.CFG") << "CONFER.CFG"
                                        << "is a named pipe (FIFO), not a file";
    QTest::newRow("statistics a folder") << folder("BBS.DAT") << "BBS.DAT"
                                         << "is a folder, not a file";
    // The check looks through the symbolic link at what it leads to, so a database linked to
    // /dev/null counts as a device.
    QTest::newRow("database a device")
        << Change([](F &f) { QVERIFY(QFile::link(QStringLiteral("/dev/null"), f.path("FLAGS/3.DAT"))); })
        << "FLAGS\\3.DAT"
        << "is a device or a socket, not a file";
}

void TestBoardCheck::notAFile()
{
    // `file` is the name as the report spells it, with DOS backslashes; `cause` is the end of the
    // line, after the path on disk.
    QFETCH(Change, change);
    QFETCH(QString, file);
    QFETCH(QString, cause);
    CheckBoardFixture f;
    change(f);
    const BoardCheckReport report = CheckBoard(f.board);
    const QString text = reportText(f.board, report);
    QVERIFY2(report.checked, qPrintable(text));
    // One line, in the words of any file that cannot be read, and no repair.
    std::vector<const BoardFinding *> found;
    // Collects the findings on the file instead of stopping at the first, because one that cannot
    // be read must not also be reported as short, torn or orphaned.
    for (const BoardFinding &finding : report.findings) {
        if (QString::fromStdString(finding.text).contains(file)) {
            found.push_back(&finding);
        }
    }
    QVERIFY2(found.size() == 1, qPrintable(text));
    const QString line = QString::fromStdString(found[0]->text);
    // DOS error 5 means access denied. The start has to match the report's spelling to the letter;
    // the end is compared without case, since the letters on disk may differ from it.
    QVERIFY2(
        line.startsWith(file + ": could not be read (DOS error 5): ")
            && line.endsWith(file + " " + cause, Qt::CaseInsensitive), // the path as it stands on disk
        qPrintable(line));
    QCOMPARE(found[0]->repair, BoardRepair::None);
    QCOMPARE(BoardCheckExitCode(report), 1);
}

void TestBoardCheck::repairs_data()
{
    // `finding` picks what to repair, and `done` is part of the sentence the repair answers with.
    // In `Cut 10 bytes` the 10 is the length of `torn bytes`.
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("finding");
    QTest::addColumn<QString>("done");

    using F = CheckBoardFixture;
    QTest::newRow("torn tail")
        << Change([](F &f) { f.append("USERS.DAT", QByteArray("torn bytes")); }) << "a torn tail"
        << "Cut 10 bytes after the last whole record of USERS.DAT; they are kept in USERS.TORN";
    QTest::newRow("new base left over")
        << Change([](F &f) { test::writeFile(f.path("USERS.$$$"), "n"); }) << "USERS.$$$"
        << "Deleted the leftover";
    QTest::newRow("temporary file left over") << Change([](F &f) {
        test::writeFile(f.bbs + QStringLiteral("/.USERS.DAT.korvale-new-%1-0").arg(DeadPid), "half");
    }) << "korvale-new"
                                              << "Deleted the leftover";
    QTest::newRow("temporary file in the board's folder") << Change([](F &f) {
        test::writeFile(f.folder + QStringLiteral("/.KORVALE.IDX.korvale-new-%1-0").arg(DeadPid), "x");
    }) << "korvale-new"
                                                          << "Deleted the leftover";
    QTest::newRow("index short of the base") << Change([](F &f) {
        QFile::remove(f.index());
        test::writeFile(f.index(), QByteArray(46, '\0'));
    }) << "KORVALE.IDX"
                                             << "Rebuilt the name index KORVALE.IDX";
    QTest::newRow("index torn") << Change([](F &f) { f.appendTo(f.index(), QByteArray(20, 'x')); })
                                << "KORVALE.IDX"
                                << "Rebuilt the name index KORVALE.IDX";
    QTest::newRow("database beyond the users")
        << Change([](F &f) { test::writeFile(f.path("FLAGS/9.DAT"), "nine's flags"); }) << "FLAGS\\9.DAT"
        << "Moved FLAGS\\9.DAT to FLAGS\\ORPHANED\\9.DAT";
    // ORPHANED already has a 9.DAT, and a move must not replace it: the newcomer gets the name
    // 9~1.DAT.
    QTest::newRow("second orphan of one number") << Change([](F &f) {
        QDir(f.bbs).mkpath(QStringLiteral("FLAGS/ORPHANED"));
        test::writeFile(f.path("FLAGS/ORPHANED/9.DAT"), "an earlier nine");
        test::writeFile(f.path("FLAGS/9.DAT"), "nine's flags");
    }) << "FLAGS\\9.DAT"
                                                 << "Moved FLAGS\\9.DAT to FLAGS\\ORPHANED\\9~1.DAT";
    QTest::newRow("database parked by a crunch")
        << Change([](F &f) { test::writeFile(f.path("FLAGS/3.$MV"), "parked"); }) << "FLAGS\\3.$MV"
        << "Moved FLAGS\\3.$MV to FLAGS\\ORPHANED\\3.$MV";
}

void TestBoardCheck::repairs()
{
    QFETCH(Change, change);
    QFETCH(QString, finding);
    QFETCH(QString, done);
    CheckBoardFixture f;
    // Read before the change, this is the base that has to be back after the repair, byte for
    // byte; changedUsers below still has the torn tail.
    const QByteArray users = test::fileBytes(f.path("USERS.DAT"));
    change(f);
    const QByteArray changedUsers = test::fileBytes(f.path("USERS.DAT"));
    // Taken before the repair moves the file. It is empty for rows without a FLAGS/9.DAT, and the
    // comparison below is then skipped.
    const QByteArray nine = test::fileBytes(f.path("FLAGS/9.DAT"));
    const BoardCheckReport report = CheckBoard(f.board);
    const BoardFinding *found = findingWith(report, finding);
    QVERIFY2(found && found->repair != BoardRepair::None, qPrintable(reportText(f.board, report)));
    const BoardRepairResult result = RepairBoardFinding(f.board, *found);
    QVERIFY2(result.done, result.text.c_str());
    QVERIFY2(QString::fromStdString(result.text).contains(done), result.text.c_str());

    // The check has to accept what the repair leaves behind too: neither USERS.TORN nor the files
    // in ORPHANED may show up as findings.
    const BoardCheckReport after = CheckBoard(f.board);
    QVERIFY2(after.clean(), qPrintable(reportText(f.board, after)));
    // Nothing of the data is lost: the base keeps its records, a cut tail is
    // kept beside it, a database is moved whole.
    QCOMPARE(test::fileBytes(f.path("USERS.DAT")), users);
    if (QTest::currentDataTag() == QByteArray("torn tail")) {
        QCOMPARE(users + test::fileBytes(f.path("USERS.TORN")), changedUsers);
    }
    if (!nine.isEmpty()) {
        QCOMPARE(test::fileBytes(f.path(done.endsWith(QLatin1String("9~1.DAT")) ? "FLAGS/ORPHANED/9~1.DAT"
                                                                                : "FLAGS/ORPHANED/9.DAT")),
            nine);
    }
    // A second repair of the same finding finds it gone and changes nothing.
    QVERIFY(RepairBoardFinding(f.board, *found).done);
}

void TestBoardCheck::crashDuringRepair_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("finding");
    // Counts the calls of the repair's step hook; the process is killed at that call, before the
    // step named in the row is done.
    QTest::addColumn<int>("killAtStep");

    using F = CheckBoardFixture;
    const Change torn = [](F &f) { f.append("USERS.DAT", QByteArray("a torn record's start")); };
    const Change orphan = [](F &f) { test::writeFile(f.path("FLAGS/9.DAT"), "nine's flags"); };
    QTest::newRow("tail: before the side file") << torn << "a torn tail" << 1;
    QTest::newRow("tail: before the cut") << torn << "a torn tail" << 2;
    QTest::newRow("orphan: before the folder") << orphan << "FLAGS\\9.DAT" << 1;
    QTest::newRow("orphan: before the rename") << orphan << "FLAGS\\9.DAT" << 2;
}

void TestBoardCheck::crashDuringRepair()
{
    QFETCH(Change, change);
    QFETCH(QString, finding);
    QFETCH(int, killAtStep);
    CheckBoardFixture f;
    change(f);
    const QByteArray users = test::fileBytes(f.path("USERS.DAT"));
    const QByteArray nine = test::fileBytes(f.path("FLAGS/9.DAT"));
    const BoardCheckReport report = CheckBoard(f.board);
    const BoardFinding *found = findingWith(report, finding);
    QVERIFY(found);
    const BoardFinding chosen = *found;
    // The repair runs in a child process because SIGKILL cannot be caught: no destructor or
    // clean-up gets to run, as in a real crash. The hook is set in the child, so the repairs
    // further down run without it.
    const int answer = test::runInChild([&]() {
        int step = 0;
        SetBoardRepairStepHook([&]() {
            if (++step == killAtStep) {
                ::raise(SIGKILL);
            }
        });
        return RepairBoardFinding(f.board, chosen).done ? 0 : 1;
    });
    // The child has to die by the signal; 0 or 1 would mean that the repair ended before it came
    // to the chosen step.
    QCOMPARE(answer, -SIGKILL);

    // As before or repaired, and every byte still there.
    const QByteArray base = test::fileBytes(f.path("USERS.DAT"));
    // `users` has the torn tail here, as it is read after the change. A base that differs means
    // that the cut was made, and then the side file must have the rest already.
    if (base != users) {
        QCOMPARE(base + test::fileBytes(f.path("USERS.TORN")), users);
    }
    if (!nine.isEmpty()) {
        const QByteArray moved = test::fileBytes(f.path("FLAGS/ORPHANED/9.DAT"));
        // With two booleans != means exactly one of them: the database may be neither in both
        // places nor in none.
        QVERIFY(QFile::exists(f.path("FLAGS/9.DAT")) != QFile::exists(f.path("FLAGS/ORPHANED/9.DAT")));
        QCOMPARE(QFile::exists(f.path("FLAGS/9.DAT")) ? test::fileBytes(f.path("FLAGS/9.DAT")) : moved, nine);
    }
    // The next check and repair finish the job.
    const BoardCheckReport again = CheckBoard(f.board);
    if (const BoardFinding *left = findingWith(again, finding)) {
        const BoardRepairResult result = RepairBoardFinding(f.board, *left);
        QVERIFY2(result.done, result.text.c_str());
    }
    const BoardCheckReport after = CheckBoard(f.board);
    QVERIFY2(after.clean(), qPrintable(reportText(f.board, after)));
    if (!nine.isEmpty()) {
        QCOMPARE(test::fileBytes(f.path("FLAGS/ORPHANED/9.DAT")), nine);
    } else {
        // Killed before the cut, the repair can leave a USERS.TORN behind. The second run must get
        // past it when it holds the same tail, unlike the foreign one in tornTailWaitsForTheNodes,
        // and must not add the tail twice.
        QCOMPARE(test::fileBytes(f.path("USERS.DAT")) + test::fileBytes(f.path("USERS.TORN")), users);
    }
}

void TestBoardCheck::tornTailWaitsForTheNodes()
{
    CheckBoardFixture f;
    f.append("USERS.DAT", QByteArray(50, 't'));
    const QByteArray users = test::fileBytes(f.path("USERS.DAT"));
    // Somebody is online on node 4: the tail may be the start of a record a node is writing.
    NodeRecord online = ClearedNodeRecord(4, false);
    // A name in the node's record is what counts as being online; the rest of the record stays
    // that of an idle node.
    online.set(NodeRecord::NodeUserName, std::string("Bert Olsen"));
    {
        QFile nodes(f.path("NODE.CFG"));
        nodes.open(QIODevice::ReadWrite);
        nodes.seek(4 * 346);
        nodes.write(reinterpret_cast<const char *>(online.data()), NodeRecord::Size);
    }
    const BoardFinding *found = nullptr;
    const BoardCheckReport report = CheckBoard(f.board);
    found = findingWith(report, QStringLiteral("a torn tail"));
    QVERIFY(found);
    // The finding was made once, but the nodes are looked at when the repair starts: the same
    // finding is refused here because of the caller and passes that test further down, after node
    // 4 is cleared.
    BoardRepairResult result = RepairBoardFinding(f.board, *found);
    QVERIFY(!result.done);
    QCOMPARE(QString::fromStdString(result.text),
        QStringLiteral(
            "\"Bert Olsen\" is online on node 4: cut the torn tail of USERS.DAT while nobody is online"));
    QCOMPARE(test::fileBytes(f.path("USERS.DAT")), users);
    QVERIFY(!QFile::exists(f.path("USERS.TORN")));

    // A USERS.TORN of an earlier cut is never overwritten.
    WriteClearedNode(f.board, 4, false);
    test::writeFile(f.path("USERS.TORN"), "an earlier cut");
    // With node 4 cleared, the side file is the one reason left to refuse, and the answer names
    // it. Both files have to keep their bytes.
    result = RepairBoardFinding(f.board, *found);
    QVERIFY(!result.done);
    QCOMPARE(QString::fromStdString(result.text),
        QStringLiteral("USERS.TORN holds an earlier cut: move it away first, then repair again"));
    QCOMPARE(test::fileBytes(f.path("USERS.TORN")), QByteArray("an earlier cut"));
    QCOMPARE(test::fileBytes(f.path("USERS.DAT")), users);
}

void TestBoardCheck::repairsKeepWhatIsNotLeftOver()
{
    CheckBoardFixture f;
    // A temporary file of a process that runs (this one) is not left over.
    const QString live = f.bbs + QStringLiteral("/.USERS.DAT.korvale-new-%1-0").arg(::getpid());
    test::writeFile(live, "in the making");
    QVERIFY(CheckBoard(f.board).clean());
    // Made by hand, as the check above gives no finding for a running process's file. The repair
    // has to look at the process again by itself instead of relying on the finding.
    BoardFinding leftover;
    leftover.repair = BoardRepair::RemoveLeftover;
    leftover.path = f.board.inBbsDir(QFileInfo(live).fileName().toStdString());
    QVERIFY(!RepairBoardFinding(f.board, leftover).done);
    QVERIFY(QFile::exists(live));
    // A database that became a user's own again stays.
    test::writeFile(f.path("FLAGS/6.DAT"), "six");
    BoardFinding orphan;
    orphan.repair = BoardRepair::MoveOrphan;
    // flaggedFiles counts users from 0 and `user` from 1, so both stand for user 6, the last of
    // the six.
    orphan.path = f.board.flaggedFiles(5);
    orphan.user = 6;
    const BoardRepairResult result = RepairBoardFinding(f.board, orphan);
    QVERIFY(!result.done);
    QCOMPARE(
        QString::fromStdString(result.text), QStringLiteral("FLAGS\\6.DAT belongs to user 6 now: it stays"));
    QVERIFY(QFile::exists(f.path("FLAGS/6.DAT")));
    // A link planted at FLAGS\ORPHANED would carry the database out of the board.
    test::writeFile(f.path("FLAGS/9.DAT"), "nine");
    const QString elsewhere = test::makeTempDir();
    QVERIFY(QFile::link(elsewhere, f.path("FLAGS/ORPHANED")));
    orphan.path = f.board.flaggedFiles(8);
    orphan.user = 9;
    const BoardRepairResult linked = RepairBoardFinding(f.board, orphan);
    QVERIFY(!linked.done);
    QCOMPARE(QString::fromStdString(linked.text),
        QStringLiteral("FLAGS\\ORPHANED leads out of the FLAGS folder (a link): FLAGS\\9.DAT stays"));
    QVERIFY(QFile::exists(f.path("FLAGS/9.DAT")));
    QVERIFY(QDir(elsewhere).isEmpty());
    // Removes the link, not the folder it leads to. The very same finding is then carried out,
    // with a real ORPHANED folder made on the way.
    QFile::remove(f.path("FLAGS/ORPHANED"));
    QVERIFY(RepairBoardFinding(f.board, orphan).done);
    QCOMPARE(test::readFile(f.path("FLAGS/ORPHANED/9.DAT")), QByteArray("nine"));
    // A board another Korvale works on is only read: no repair changes it.
    test::writeFile(f.path("USERS.$$$"), "n");
    const BoardCheckReport report = CheckBoard(f.board);
    const BoardFinding *found = findingWith(report, QStringLiteral("USERS.$$$"));
    QVERIFY(found);
    // The mark outlasts this test unless it is taken back, and a failed QVERIFY returns from the
    // function at once. It is therefore cleared right after the repair and before the first check,
    // or it would stay set for the tests that follow.
    SetReadOnlyBoard(f.board.bbsDir(), "Another Korvale (process 4242) works on this board.");
    const BoardRepairResult refused = RepairBoardFinding(f.board, *found);
    ClearReadOnlyBoard();
    QVERIFY(!refused.done);
    QVERIFY2(QString::fromStdString(refused.text).contains(QStringLiteral("Another Korvale (process 4242)")),
        refused.text.c_str());
    QVERIFY(QFile::exists(f.path("USERS.$$$")));
}

void TestBoardCheck::noBoardCannotBeChecked()
{
    CheckBoardFixture f;
    // Without USERS.DAT there are no users to hold the other files against, so the check ends with
    // `checked` false and exit code 2 instead of a list of findings.
    QFile::remove(f.path("USERS.DAT"));
    const BoardCheckReport report = CheckBoard(f.board);
    QVERIFY(!report.checked);
    QCOMPARE(BoardCheckExitCode(report), 2);
    QCOMPARE(QString::fromStdString(BoardCheckReportLines(f.board, report).back()),
        QStringLiteral("Could not check the board: there is no USERS.DAT in ")
            + QString::fromStdString(f.board.bbsDir()));
}

void TestBoardCheck::lockedFiles()
{
    CheckBoardFixture f;
    test::WaitCounter waits;
    waits.start();
    {
        // A node holds a database through every attempt: the rest is checked.
        test::ChildLock node(f.path("FLAGS/2.DAT"));
        // The lock has to be in force before the check starts, or the result would depend on
        // chance.
        QVERIFY(node.held());
        const BoardCheckReport report = CheckBoard(f.board);
        QVERIFY(report.checked);
        // One finding and no more: the locked database is skipped, and what was not read gives no
        // follow-up finding.
        QCOMPARE(report.findings.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(report.findings[0].text),
            QStringLiteral("FLAGS\\2.DAT: could not be read: a node held it locked through every attempt"));
    }
    // 40 attempts have 39 waits between them. The sum covers the whole check, so no other file was
    // waited for and the database had one round of attempts.
    QCOMPARE(waits.count(), 39);
    {
        // Without the user base there is no check.
        test::ChildLock node(f.path("USERS.DAT"));
        QVERIFY(node.held());
        const BoardCheckReport report = CheckBoard(f.board);
        QVERIFY(!report.checked);
        QCOMPARE(BoardCheckExitCode(report), 2);
        QCOMPARE(QString::fromStdString(report.failure),
            QString::fromStdString(f.board.userBase())
                + QStringLiteral(": could not be read: a node held it locked through every attempt"));
    }
    waits.stop();
}

void TestBoardCheck::filesInUseStay()
{
    // A node in an emulator that takes no locks has the files open: neither
    // the tail is cut nor the orphan moved.
    CheckBoardFixture f;
    f.append("USERS.DAT", QByteArray(30, 't'));
    test::writeFile(f.path("FLAGS/9.DAT"), "nine's flags");
    const QByteArray users = test::fileBytes(f.path("USERS.DAT"));
    const BoardCheckReport report = CheckBoard(f.board);
    const BoardFinding *tail = findingWith(report, QStringLiteral("a torn tail"));
    const BoardFinding *orphan = findingWith(report, QStringLiteral("FLAGS\\9.DAT"));
    // Both findings are made before other processes open the files, so the refusals below come
    // from the repair itself looking at who has the file open.
    QVERIFY(tail && orphan);
    test::ChildOpen base(f.path("USERS.DAT"));
    test::ChildOpen database(f.path("FLAGS/9.DAT"));
    const BoardRepairResult cut = RepairBoardFinding(f.board, *tail);
    QVERIFY(!cut.done);
    // The child passes for an emulator named dosbox, and the answer names it with its process
    // number, so that the user knows what to end.
    QVERIFY2(QString::fromStdString(cut.text).contains(QStringLiteral("dosbox (pid %1)").arg(base.pid()))
            && QString::fromStdString(cut.text).endsWith(
                QStringLiteral("has USERS.DAT open: end the nodes first, then cut the tail")),
        cut.text.c_str());
    QCOMPARE(test::fileBytes(f.path("USERS.DAT")), users);
    // No side file either: the open base has to be noticed before the tail is copied, not just
    // before the cut.
    QVERIFY(!QFile::exists(f.path("USERS.TORN")));
    const BoardRepairResult move = RepairBoardFinding(f.board, *orphan);
    QVERIFY(!move.done);
    QVERIFY2(QString::fromStdString(move.text).endsWith(QStringLiteral("has FLAGS\\9.DAT open: it stays")),
        move.text.c_str());
    QCOMPARE(test::fileBytes(f.path("FLAGS/9.DAT")), QByteArray("nine's flags"));
}

QTEST_GUILESS_MAIN(TestBoardCheck)
#include "tst_boardcheck.moc"
