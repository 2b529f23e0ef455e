// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardChecks.h"
#include "TestSupport.h"

#include "bbsfiles/BbsConfig.h"
#include "bbsfiles/BbsStatsRecord.h"
#include "bbsfiles/FlaggedFileRecord.h"
#include "bbsfiles/LastCallRecord.h"
#include "bbsfiles/NodeRecord.h"
#include "bbsfiles/UserBase.h"
#include "bbsfiles/UserIndex.h"
#include "bbsfiles/UserRecord.h"
#include "demoboard/DemoBoard.h"
#include "dos/DosFile.h"
#include "dos/FileHelpers.h"
#include "dos/TextHelpers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTest>

#include <set>

using namespace korvale;
using namespace korvale::demo;

namespace {

// A file that cannot be opened reads as empty bytes, just as an empty file does, so a test that
// must tell the two apart checks the size or the existence itself.
QByteArray readAll(const QString &path)
{
    return test::readWhole(path);
}

// Every file of a board, by its path relative to the board folder.
QMap<QString, QByteArray> snapshot(const QString &dir)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are paths relative to dir, so snapshots of different folders can be compared. QMap
        // keeps them sorted, which makes keys() independent of the order in which the directory is
        // walked.
        files.insert(QDir(dir).relativeFilePath(path), readAll(path));
    }
    return files;
}

// The number of records is the file size divided by the record size, rounded down, so a broken
// tail is dropped in silence: with user records of 1781 bytes, 5343 bytes give 3 records and so do
// 5400. Tests that care about a tail check the file size as well.
template <class Record> std::vector<Record> records(const QByteArray &bytes)
{
    return test::recordsOf<Record>(bytes);
}

bool isDashDate(const std::string &d)
{
    // Month 01 to 12, day 01 to 31 and a year of two digits, with no look at the length of the
    // month: 02-31-95 passes, while 13-01-95 and 01/02/95 do not.
    static const QRegularExpression re(QStringLiteral("^(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])-[0-9]{2}$"));
    return re.match(QString::fromLatin1(d.c_str())).hasMatch();
}

// Decodes as UTF-8, which suits paths and plain ASCII names. Names with code page 437 letters
// would not survive it, so those are compared as raw bytes.
QString q(const std::string &s)
{
    return QString::fromStdString(s);
}

} // namespace

// Generates demo boards in temporary folders and checks them in two ways: by the raw sizes and
// records of their files, and through the program's own readers, so that the generator and the
// program must agree on the formats. Most tests use MakeTestBoard, which answers the path of a new
// board with a trailing slash; those that need the error code, the report or a folder of their own
// choice call GenerateDemoBoard. The tests share no board, so they may run in any order.
class TestDemoBoard : public QObject
{
    Q_OBJECT

private slots:
    void sameSeedGivesTheSameBoard();
    void differentSeedsGiveDifferentBoards();
    void filesHaveTheirRecordSizes_data();
    void filesHaveTheirRecordSizes();
    void usersAreVaried();
    void configurationReadsBack();
    void flaggedFilesReferenceExistingFiles();
    void nodesAreRealistic();
    void logsAndAnswersHaveTheirForms();
    void badOptionsAreRefused_data();
    void badOptionsAreRefused();
    void anExistingBoardIsNotOverwritten();
    void makeTestBoardGivesFreshFolders();
};

void TestDemoBoard::sameSeedGivesTheSameBoard()
{
    // Paths inside the files name the board folder, so both runs use the same one.
    const QString dir = test::makeTempDir() + QStringLiteral("/same");
    // The fields are the folder, the number of users, the seed and whether an existing board may
    // be overwritten.
    DemoBoardOptions options { dir.toStdString(), 700, 42, false };
    QCOMPARE(GenerateDemoBoard(options), 0);
    const auto first = snapshot(dir);
    // The second run has to start without a board: overwriting is off in these options, and a
    // leftover file would also hide one that the second run failed to write.
    QVERIFY(QDir(dir).removeRecursively());
    QCOMPARE(GenerateDemoBoard(options), 0);
    const auto second = snapshot(dir);
    // The key lists are compared first because the loop goes through the files of the first run
    // alone and would miss an extra file in the second.
    QCOMPARE(second.keys(), first.keys());
    for (auto it = first.begin(); it != first.end(); ++it) {
        // Compared with == inside QVERIFY2 so that a failure prints the name of the file instead
        // of its bytes.
        QVERIFY2(second.value(it.key()) == it.value(), qPrintable(it.key()));
    }
}

void TestDemoBoard::differentSeedsGiveDifferentBoards()
{
    const std::string a = MakeTestBoard(test::makeTempDir().toStdString(), 200, 1);
    const std::string b = MakeTestBoard(test::makeTempDir().toStdString(), 200, 2);
    // Files that could not be read would both come back empty and so count as equal, which fails
    // here; the inequality therefore also shows that at least one of the two has content.
    for (const char *name : { "USERS.DAT", "NODE.CFG", "LASTCALL.DAT", "BBS.DAT", "TEXT/Answers.Txt" }) {
        QVERIFY2(readAll(q(a) + name) != readAll(q(b) + name), name);
    }
}

void TestDemoBoard::filesHaveTheirRecordSizes_data()
{
    QTest::addColumn<int>("users");
    // One user is the lowest number the generator accepts, where anything that picks among users
    // has a single choice.
    QTest::newRow("one user") << 1;
    QTest::newRow("a few thousand") << 3000;
}

void TestDemoBoard::filesHaveTheirRecordSizes()
{
    QFETCH(int, users);
    const std::string board = MakeTestBoard(test::makeTempDir().toStdString(), users, 9);
    const QString dir = q(board);
    // The paths below are made by appending a file name directly, so the trailing slash is part of
    // what MakeTestBoard promises.
    QVERIFY(board.back() == '/');

    // The program's own count and the raw size must agree: 3000 users make 3000 * 1781 = 5343000
    // bytes.
    QCOMPARE(CountUsers(Board::ofBbsDir(board)), users);
    QCOMPARE(QFileInfo(dir + "USERS.DAT").size(), qint64(users) * 1781);
    QCOMPARE(QFileInfo(dir + "NODE.CFG").size(), qint64(10 * 346));
    QCOMPARE(QFileInfo(dir + "BBS.DAT").size(), qint64(139));
    QCOMPARE(QFileInfo(dir + "Velmora.Cf0").size(), qint64(15211));
    QCOMPARE(QFileInfo(dir + "PROTOCOL.CFG").size(), qint64(380));
    const qint64 confer = QFileInfo(dir + "CONFER.CFG").size();
    // A missing or empty file has size 0, and 0 % 718 is 0, so the size must be checked to be
    // above zero as well.
    QVERIFY(confer > 0 && confer % 718 == 0);
    const qint64 calls = QFileInfo(dir + "LASTCALL.DAT").size();
    QVERIFY(calls % 124 == 0);
    // Between 200 and 400 calls, that is 24800 to 49600 bytes. The lower bound also rules out a
    // missing file, which the remainder check would let through.
    QVERIFY2(calls / 124 >= 200 && calls / 124 <= 400, qPrintable(QString::number(calls / 124)));
    QVERIFY(QFileInfo(dir + "TEXT/Answers.Txt").size() > 0);

    int logs = 0;
    for (int n = 0; n < 10; ++n) {
        // A node may lack a transfer log, so the logs are counted, and half of the ten nodes must
        // have one. No node may start with an online message waiting.
        logs += QFileInfo::exists(dir + QStringLiteral("DSZLOG.%1").arg(n)) ? 1 : 0;
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("VLMNODE%1.TXT").arg(n)));
    }
    QVERIFY(logs >= 5);

    const QStringList flags = QDir(dir + "FLAGS").entryList(QDir::Files);
    QVERIFY(flags.contains(QStringLiteral("1.DAT")));
    for (const QString &f : flags) {
        const qint64 size = QFileInfo(dir + "FLAGS/" + f).size();
        QVERIFY2(size > 0 && size % 23 == 0, qPrintable(f));
        // The part before the dot is a user number counted from 1, so on the board with one user
        // 1.DAT is the only name allowed. A name that is no number gives 0 from toInt and fails
        // the range check.
        const int number = f.section('.', 0, 0).toInt();
        QVERIFY2(number >= 1 && number <= users, qPrintable(f));
    }
}

void TestDemoBoard::usersAreVaried()
{
    const std::string board = MakeTestBoard(test::makeTempDir().toStdString(), 3000, 3);
    const auto users = records<UserRecord>(readAll(q(board) + "USERS.DAT"));
    QCOMPARE(users.size(), std::size_t(3000));
    // The loop counts each kind of oddity over all records, and the checks after it ask for ranges
    // rather than exact numbers, so the generator may change its mix without breaking the test.
    int dashDates = 0;
    int slashDates = 0;
    int deleted = 0;
    int noKill = 0;
    int notCleared = 0;
    int highBytes = 0;
    int overLevel255 = 0;
    int removedConference = 0;
    std::set<std::string> names;
    std::set<int> levels;
    for (const UserRecord &u : users) {
        const std::string name = u.get(UserRecord::UserName);
        QVERIFY(!name.empty());
        // Folded to upper case, so that names differing only in case fall together in the set.
        names.insert(UpperText(name));
        // The bytes are read as unsigned char because plain char may be signed, and then no byte
        // would ever compare as 0x80 or more.
        for (unsigned char c : name) {
            highBytes += c >= 0x80 ? 1 : 0;
        }
        const std::string last = u.get(UserRecord::LastDate);
        if (isDashDate(last)) {
            ++dashDates;
        } else if (last.size() == 8 && last[2] == '/' && last[5] == '/') {
            // Only the length and the places of the slashes are looked at. Whatever is neither
            // this nor a valid dash date counts as no date at all in the check below.
            ++slashDates;
        }
        deleted += u.get(UserRecord::Deleted) ? 1 : 0;
        noKill += u.get(UserRecord::NoKill) ? 1 : 0;
        notCleared += u.get(UserRecord::Cleared) ? 0 : 1;
        // A level above 255 does not fit in one byte, so such users show up code that cuts the
        // level to its low byte.
        overLevel255 += u.get(UserRecord::SecurityLevel) > 255 ? 1 : 0;
        levels.insert(u.get(UserRecord::SecurityLevel));
        // Conference 150 lies far beyond the conferences a demo board names, so access to it
        // stands for a right to a conference that is gone.
        removedConference += u.conferenceAccess(150) ? 1 : 0;
    }
    QVERIFY(dashDates > 2700); // mostly valid
    QVERIFY(slashDates > 5); // some with slashes
    QVERIFY(3000 - dashDates - slashDates > 5); // some not dates at all
    QVERIFY(deleted > 30 && deleted < 300);
    QVERIFY(noKill > 30);
    QVERIFY(notCleared > 30);
    QVERIFY(highBytes > 100); // code page 437 letters
    QVERIFY(overLevel255 > 0);
    QVERIFY(removedConference > 0);
    QVERIFY(levels.size() > 10);
    // Names are unique but for the planted pair that differs only in case.
    QCOMPARE(names.size(), std::size_t(2999));
    // These records sit at fixed places, counted from 0, so that other tests can rely on them.
    // Moving one means changing the numbers here and wherever else they are used.
    QCOMPARE(q(users[11].get(UserRecord::UserName)), QStringLiteral("JOHN DOE"));
    QCOMPARE(q(users[12].get(UserRecord::UserName)), QStringLiteral("John Doe"));
    QCOMPARE(users[13].get(UserRecord::UserName).size(), std::size_t(30));
    // Read as the stored byte, so that the exact value 2 is checked and not what the field makes
    // of it.
    QCOMPARE(users[14].byteAt(UserRecord::Elite.offset), std::uint8_t(2));
    QVERIFY(users[3].get(UserRecord::Deleted));
    QVERIFY(users[4].get(UserRecord::Deleted) && users[4].get(UserRecord::NoKill));
    QVERIFY(!users[5].get(UserRecord::Cleared));

    // The index the program builds agrees: one new-user count, the pair found first.
    const std::string programDir = test::makeTempDir().toStdString() + "/";
    std::uint16_t newUsers = 0;
    // The index is built with a program folder of its own, apart from the board. A result of 0
    // means success.
    QCOMPARE(BuildUserIndex(Board(programDir, board, programDir), newUsers), 0);
    QCOMPARE(int(newUsers), notCleared);
    // The name is asked for in lower case, which matches neither spelling exactly. Records 11 and
    // 12 both fit without regard to case, and the lower one must be the answer.
    QCOMPARE(FindUserInIndex(Board(programDir, board, programDir), "john doe"), 11);
}

void TestDemoBoard::configurationReadsBack()
{
    const std::string board = MakeTestBoard(test::makeTempDir().toStdString(), 50, 4);
    BbsConfig config;
    ReadBbsConfig(Board::ofBbsDir(board), 0, config);
    QVERIFY(!config.get(BbsConfig::BbsName).empty());
    UserRecord sysop;
    // Record 0 is the sysop, whose name must be the one the configuration gives.
    QVERIFY(ReadUserRecord(Board::ofBbsDir(board), 0, sysop));
    QCOMPARE(config.get(BbsConfig::SysopName), sysop.get(UserRecord::UserName));
    QCOMPARE(int(sysop.get(UserRecord::SecurityLevel)), 255);
    QVERIFY(config.computerTypeName(0).size() >= 2);
    QCOMPARE(config.computerTypeName(13).size(), std::size_t(1)); // a one-letter entry the form leaves out
    QVERIFY(config.languageName(1).size() >= 2);
    int lastLevel = 0;
    for (int p = 1; p <= 5; ++p) {
        // Each preset must lie strictly above the one before. As lastLevel starts at 0, the first
        // must be above zero, and two equal levels fail.
        QVERIFY(config.presetSecurityLevel(p) > lastLevel);
        lastLevel = config.presetSecurityLevel(p);
        QVERIFY(config.presetConferenceAccess(p, 1));
        QVERIFY(config.presetTimeLimit(p) > 0);
    }
    QVERIFY(!config.presetConferenceAccess(1, 16)); // the sysop conference is not for new users
    // The file name is appended directly, so the answer directory must come back with its trailing
    // separator.
    QVERIFY(FileSizeOf(config.answerDir() + "Answers.Txt") > 0);

    ProtocolNames protocols;
    ReadProtocolNames(Board::ofBbsDir(board), protocols);
    QCOMPARE(q(protocols.name(1)), QStringLiteral("Zmodem"));
    QCOMPARE(protocols.name(10).size(), std::size_t(1));

    ConferenceNames conferences;
    ReadConferenceNames(Board::ofBbsDir(board), conferences);
    QCOMPARE(q(conferences.name(1)), QStringLiteral("Main Board"));
    QCOMPARE(q(conferences.name(4)), QStringLiteral("Amiga Demo Scene")); // a longer name, cut to 16
    // The board has names up to conference 18. Asking for the one after it gives an empty name.
    QVERIFY(!conferences.name(18).empty());
    QVERIFY(conferences.name(19).empty());
}

void TestDemoBoard::flaggedFilesReferenceExistingFiles()
{
    const std::string board = MakeTestBoard(test::makeTempDir().toStdString(), 1500, 6);
    const std::vector<ConferenceRecord> conferences = ReadConferenceRecords(Board::ofBbsDir(board));
    QVERIFY(conferences.size() >= 10);
    const QStringList flags = QDir(q(board) + "FLAGS").entryList(QDir::Files);
    QVERIFY(flags.size() > 20);
    int entries = 0;
    int skipped = 0;
    int free = 0;
    for (const QString &f : flags) {
        for (const FlaggedFileRecord &rec : records<FlaggedFileRecord>(readAll(q(board) + "FLAGS/" + f))) {
            ++entries;
            const int conference = rec.get(FlaggedFileRecord::FlaggedConference);
            const int area = rec.get(FlaggedFileRecord::FlaggedArea);
            // This check comes before the list is indexed: QVERIFY leaves the test when it fails,
            // so a wrong number is never used as an index. Conferences count from 1, so conference
            // 4 is conferences[3].
            QVERIFY(conference >= 1 && conference <= int(conferences.size()));
            QVERIFY(area >= 1 && area <= 9);
            const ConferenceRecord &c = conferences[std::size_t(conference - 1)];
            const std::string path = c.fileDir(area) + rec.get(FlaggedFileRecord::FlaggedName);
            QVERIFY2(FileExists(path), path.c_str());
            QCOMPARE(FileSizeOf(path), rec.get(FlaggedFileRecord::FlaggedSize));
            // The free mark of an entry must follow the setting of its conference, not a choice
            // made per file.
            QCOMPARE(rec.get(FlaggedFileRecord::FlaggedFree), c.freeDownloads());
            skipped += rec.get(FlaggedFileRecord::FlaggedSkip) != 0 ? 1 : 0;
            free += rec.get(FlaggedFileRecord::FlaggedFree) ? 1 : 0;
        }
    }
    // Some entries are marked to be skipped, but fewer than a fifth. The division rounds down:
    // with 104 entries the limit is 20, so at most 19 may be marked.
    QVERIFY(skipped > 0 && skipped < entries / 5);
    QVERIFY(free > 0 && free < entries);
    // User 10 always gets exactly 20 flagged files, 460 bytes in all.
    QCOMPARE(QFileInfo(q(board) + "FLAGS/10.DAT").size(), qint64(20 * 23));
}

void TestDemoBoard::nodesAreRealistic()
{
    // The nodes must look right even when the user base has a single user to put on them.
    for (int users : { 1, 400 }) {
        const std::string board = MakeTestBoard(test::makeTempDir().toStdString(), users, 8);
        const auto userRecords = records<UserRecord>(readAll(q(board) + "USERS.DAT"));
        std::set<std::string> known;
        for (const UserRecord &u : userRecords) {
            known.insert(u.get(UserRecord::UserName));
        }
        const auto nodes = records<NodeRecord>(readAll(q(board) + "NODE.CFG"));
        QCOMPARE(nodes.size(), std::size_t(10));
        int online = 0;
        int waiting = 0;
        int resetting = 0;
        int local = 0;
        int unknown = 0;
        for (std::size_t r = 0; r < nodes.size(); ++r) {
            const NodeRecord &n = nodes[r];
            // The number stored in a record equals its place in the file, from 0 to 9.
            QCOMPARE(int(n.get(NodeRecord::NodeNumber)), int(r));
            const std::string name = n.get(NodeRecord::NodeUserName);
            waiting += name.empty() && n.action() == NodeRecord::ActionWaiting ? 1 : 0;
            resetting += n.action() == NodeRecord::ActionResetting ? 1 : 0;
            // An empty name and a dash both mean that nobody is on the node, so such nodes are
            // left out of the counts of callers.
            if (name.empty() || name == "-") {
                continue;
            }
            if (known.count(name)) {
                ++online;
                // A speed of 0 marks a local logon; one known caller must have it.
                local += n.get(NodeRecord::NodeBps) == 0 ? 1 : 0;
                QVERIFY(n.action() >= 0 && n.action() <= 26);
            } else {
                ++unknown;
                QCOMPARE(n.action(), 9); // a new caller registering
            }
        }
        // With one user there may be just one known caller; the larger board must keep at least
        // half of its ten nodes busy.
        QVERIFY(online >= (users == 1 ? 1 : 5));
        QVERIFY(waiting >= 2);
        QCOMPARE(resetting, 1);
        QCOMPARE(local, 1);
        QCOMPARE(unknown, 1);
    }
}

void TestDemoBoard::logsAndAnswersHaveTheirForms()
{
    const std::string board = MakeTestBoard(test::makeTempDir().toStdString(), 300, 11);
    const QRegularExpression &line = test::dszLinePattern();
    std::set<QString> kinds;
    int hydraPlaypen = 0;
    for (int n = 0; n < 10; ++n) {
        QList<QByteArray> log;
        // A node without a log passes here: the missing file reads as empty, and dosLines accepts
        // empty text with no lines.
        QVERIFY(test::dosLines(readAll(q(board) + QStringLiteral("DSZLOG.%1").arg(n)), log));
        for (const QByteArray &l : log) {
            const QString text = QString::fromLatin1(l);
            const auto m = line.match(text);
            QVERIFY2(m.hasMatch(), qPrintable(text));
            // The kind is the letter of the line, with -1 added when it has no serial number, so z
            // and z-1 count as two kinds.
            kinds.insert(m.captured(1) + (m.captured(6) == QLatin1String("-1") ? "-1" : ""));
            hydraPlaypen
                += text.contains(QLatin1String("\\PLAYPEN\\")) && m.captured(6) == QLatin1String("-1");
            if (text[0] == 'z') {
                // A download names a file of the board with its real size.
                const std::string path = (m.captured(4) + m.captured(5)).toStdString();
                QCOMPARE(FileSizeOf(path), m.captured(2).toInt());
            }
        }
    }
    QVERIFY(kinds.size() >= 8);
    QVERIFY(hydraPlaypen > 0);

    // Every user not yet cleared has a block whose heading has the name at its
    // second character followed by " - ".
    const auto users = records<UserRecord>(readAll(q(board) + "USERS.DAT"));
    BbsConfig config;
    ReadBbsConfig(Board::ofBbsDir(board), 0, config);
    // Qt takes the forward slash as separator on every platform, so the backslashes of the stored
    // directory are turned before QFile gets the path.
    QFile answers(q(config.answerDir()).replace('\\', '/') + "Answers.Txt");
    QVERIFY(answers.open(QIODevice::ReadOnly));
    QList<QByteArray> lines;
    QVERIFY(test::dosLines(answers.readAll(), lines));
    const int closing = static_cast<int>(lines.count("---"));
    QVERIFY(!lines.isEmpty() && lines.last() != "---"); // the newest block is still open
    int checked = 0;
    for (const UserRecord &u : users) {
        if (u.get(UserRecord::Cleared)) {
            continue;
        }
        // Built from raw bytes, not through q(), so that a name with code page 437 letters still
        // matches the bytes in the file.
        const QByteArray key = QByteArray::fromStdString(u.get(UserRecord::UserName) + " - ");
        bool found = false;
        for (const QByteArray &l : lines) {
            found = found || l.indexOf(key) == 1;
        }
        QVERIFY2(found, key.constData());
        ++checked;
    }
    QVERIFY(checked > 0);
    // There are more closed blocks than users waiting to be cleared, so the file is not made up of
    // their blocks alone.
    QVERIFY(closing > checked);
}

void TestDemoBoard::badOptionsAreRefused_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<int>("users");
    QTest::addColumn<QString>("message");
    const QString tmp = test::makeTempDir();
    QTest::newRow("no folder") << QString() << 10 << "no board folder";
    // The two user counts lie just outside the accepted range, one below 1 and one above 65535.
    QTest::newRow("no users") << tmp + "/a" << 0 << "from 1 to 65535";
    QTest::newRow("too many users") << tmp + "/b" << 65536 << "from 1 to 65535";
    // Sixty characters after the temporary folder are over the limit of 50 however short that
    // folder's own path is.
    QTest::newRow("path too long") << tmp + "/" + QString(60, 'x') << 10 << "at most 50 characters";
}

void TestDemoBoard::badOptionsAreRefused()
{
    QFETCH(QString, dir);
    QFETCH(int, users);
    QFETCH(QString, message);
    DemoBoardReport report;
    QVERIFY(GenerateDemoBoard({ dir.toStdString(), users, 1, false }, &report) != 0);
    QVERIFY2(q(report.error).contains(message), report.error.c_str());
    // With an empty folder name the path would be /USERS.DAT in the root, which says nothing about
    // the generator, so that row skips the check.
    QVERIFY(dir.isEmpty() || !QFileInfo::exists(dir + "/USERS.DAT"));
}

void TestDemoBoard::anExistingBoardIsNotOverwritten()
{
    const std::string board = MakeTestBoard(test::makeTempDir().toStdString(), 30, 1);
    const QByteArray before = readAll(q(board) + "USERS.DAT");
    DemoBoardReport report;
    // The count and the seed both differ from the first board, so a write that slipped through
    // would change USERS.DAT.
    QVERIFY(GenerateDemoBoard({ board, 40, 2, false }, &report) != 0);
    QVERIFY(q(report.error).contains("--force"));
    QCOMPARE(readAll(q(board) + "USERS.DAT"), before);
    QCOMPARE(GenerateDemoBoard({ board, 40, 2, true }, &report), 0);
    // The forced run replaces the 30 old users; 70 here would mean that the new ones were
    // appended.
    QCOMPARE(CountUsers(Board::ofBbsDir(board)), 40);
}

void TestDemoBoard::makeTestBoardGivesFreshFolders()
{
    const std::string parent = test::makeTempDir().toStdString();
    const std::string a = MakeTestBoard(parent, 5, 3);
    const std::string b = MakeTestBoard(parent, 5, 3);
    QVERIFY(a != b);
    // The same seed gives the same users in both folders. Only USERS.DAT is compared, since other
    // files may hold the path of their board.
    QCOMPARE(readAll(q(a) + "USERS.DAT"), readAll(q(b) + "USERS.DAT"));
    // MakeTestBoard has no error code to answer with, so a refused option, here zero users, comes
    // out as an exception.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, MakeTestBoard(parent, 0, 3));
}

QTEST_GUILESS_MAIN(TestDemoBoard)
#include "tst_demoboard.moc"
