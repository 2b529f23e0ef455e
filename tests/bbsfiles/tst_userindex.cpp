// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "bbsfiles/UserBase.h"
#include "bbsfiles/UserIndex.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/TextHelpers.h"
#include "dos/WaitHelpers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>

using namespace korvale;
using namespace korvale::test;

class TestUserIndex : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_waits.start(); }
    void cleanup() { m_waits.stop(); }

    void buildWritesOneEntryPerRecord();
    void buildCountsNewUsers();
    void buildReadsLargeBasesWhole_data();
    void buildReadsLargeBasesWhole();
    void buildOnBadUserBases_data();
    void buildOnBadUserBases();
    void buildGivesUpOnALockedUserBase();
    void find_data();
    void find();
    void findWithoutIndex();
    void noIndexWithoutTheBoardsFolder();
    void findMatchesAPlainComparison();
    void findSeesAChangedFile();
    void snapshotsKeepTheirContent();
    void unchangedUserBaseIsNotReadAgain();
    void changedUserBaseIsReadAgain_data();
    void changedUserBaseIsReadAgain();
    void quietTimeCountsFromFirstSight();
    void sameFileSystemNeedsNoQuietTime_data();
    void sameFileSystemNeedsNoQuietTime();
    void lockedUserBaseWaitsWithAnEmptyIndex();
    void updateEntry();
    void updateEntryFailsWithoutTouchingTheUser();

private:
    WaitCounter m_waits;
};

void TestUserIndex::buildWritesOneEntryPerRecord()
{
    const QString bbs = makeTempDir();
    const QString prog = makeTempDir();
    writeUsers(bbs, { makePatternUser("Alice", 300, "01/31/96"), makePatternUser("Bob", 20, "") });
    std::uint16_t fresh = 99;
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), 0);
    const QByteArray idx = readFile(prog + "/KORVALE.IDX");
    QCOMPARE(idx.size(), 2 * 46);
    UserIndexRecord e;
    memcpy(e.data(), idx.constData(), 46);
    QCOMPARE(e.get(UserIndexRecord::IndexName), std::string("Alice"));
    QCOMPARE(e.get(UserIndexRecord::IndexLastDate), std::string("01/31/96"));
    QCOMPARE(int(e.get(UserIndexRecord::IndexLevel)), 300 & 0xff); // low byte: 44
    // An existing, longer index is emptied first.
    writeUsers(bbs, { makePatternUser("Alice") });
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), 0);
    QCOMPARE(readFile(prog + "/KORVALE.IDX").size(), 46);
}

void TestUserIndex::buildCountsNewUsers()
{
    const QString bbs = makeTempDir();
    const QString prog = makeTempDir();
    std::vector<UserRecord> users;
    for (int i = 0; i < 1200; ++i) { // more than one block of reading
        users.push_back(makePatternUser("U" + std::to_string(i), 10, "01-01-95", i % 3 != 0));
    }
    writeUsers(bbs, users);
    std::uint16_t fresh = 0;
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), 0);
    QCOMPARE(int(fresh), 400);
    QCOMPARE(FindUserInIndex(boardAt(prog, bbs), "u1199"), 1199);
}

void TestUserIndex::buildReadsLargeBasesWhole_data()
{
    QTest::addColumn<int>("users");
    QTest::addColumn<int>("tail"); // bytes of a partial record at the end
    for (const int n : { 2047, 4097, 8191, 9000 }) {
        QTest::newRow(qPrintable(QString::number(n))) << n << 0;
    }
    QTest::newRow("9000 and a partial record") << 9000 << 900;
}

// Large bases are read in stretches at once: every entry is in its place,
// none is missing or doubled at the seams, and the new users are counted once.
void TestUserIndex::buildReadsLargeBasesWhole()
{
    QFETCH(int, users);
    QFETCH(int, tail);
    const QString bbs = makeTempDir();
    const QString prog = makeTempDir();
    std::vector<UserRecord> base;
    int expectedFresh = 0;
    for (int i = 0; i < users; ++i) {
        const bool cleared = i % 5 != 0;
        expectedFresh += cleared ? 0 : 1;
        base.push_back(makePatternUser("U" + std::to_string(i), i % 250, "01-01-95", cleared));
    }
    writeFile(bbs + "/USERS.DAT", recordsBytes(base) + QByteArray(tail, 'x'));
    std::uint16_t fresh = 0;
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), 0);
    QCOMPARE(int(fresh), expectedFresh);
    const QByteArray idx = readFile(prog + "/KORVALE.IDX");
    QCOMPARE(idx.size(), qsizetype(users) * 46);
    for (int i = 0; i < users; ++i) {
        UserIndexRecord e;
        memcpy(e.data(), idx.constData() + qsizetype(i) * 46, 46);
        QCOMPARE(e.get(UserIndexRecord::IndexName), "U" + std::to_string(i));
    }
}

void TestUserIndex::buildOnBadUserBases_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("entries");
    QTest::newRow("empty") << QByteArray("") << 0 << 0;
    QTest::newRow("missing") << QByteArray() << int(DosFileNotFound) << 0;
    QTest::newRow("partial last record")
        << recordsBytes({ makePatternUser("A") }) + QByteArray(50, 'x') << 0 << 1;
}

void TestUserIndex::buildOnBadUserBases()
{
    QFETCH(QByteArray, content);
    QFETCH(int, result);
    QFETCH(int, entries);
    const QString bbs = makeTempDir();
    const QString prog = makeTempDir();
    if (!content.isNull()) {
        writeFile(bbs + "/USERS.DAT", content);
    }
    std::uint16_t fresh = 7;
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), result);
    QCOMPARE(readFile(prog + "/KORVALE.IDX").size(), entries * 46);
    QCOMPARE(int(fresh), result == 0 ? 0 : 7);
    QCOMPARE(FindUserInIndex(boardAt(prog, bbs), "A"), entries > 0 ? 0 : -1);
}

void TestUserIndex::buildGivesUpOnALockedUserBase()
{
    const QString bbs = makeTempDir();
    const QString prog = makeTempDir();
    writeUsers(bbs, { makePatternUser("Alice") });
    DosFile node;
    QCOMPARE(node.open(dosDir(bbs) + "USERS.DAT", ShareMode::Exclusive), 0);
    std::uint16_t fresh = 0;
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), int(DosAccessDenied));
    QCOMPARE(m_waits.count(), 40); // 41 attempts
    QVERIFY(QFile::exists(prog + "/KORVALE.IDX"));
    QCOMPARE(readFile(prog + "/KORVALE.IDX").size(), 0);
    QCOMPARE(FindUserInIndex(boardAt(prog, bbs), "Alice"), -1);
    // A program folder that cannot hold the index fails before USERS.DAT is opened.
    QCOMPARE(BuildUserIndex(boardAt(prog + "/missing", bbs), fresh), int(DosPathNotFound));
}

void TestUserIndex::find_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("record");
    QTest::newRow("first of equal names") << "john doe" << 0;
    QTest::newRow("exact") << "John Doe" << 0;
    QTest::newRow("trailing blank") << "John Doe " << -1;
    QTest::newRow("accented must match exactly") << QString::fromLatin1("J\x81rgen") << 2;
    QTest::newRow("accent case is not folded") << QString::fromLatin1("J\x9argen") << -1;
    QTest::newRow("empty name") << "" << 3;
    QTest::newRow("unknown") << "Nobody" << -1;
}

void TestUserIndex::find()
{
    QFETCH(QString, name);
    QFETCH(int, record);
    const QString bbs = makeTempDir();
    const QString prog = makeTempDir();
    writeUsers(bbs,
        { makePatternUser("JOHN DOE"), makePatternUser("John Doe"), makePatternUser("J\x81rgen"),
            makePatternUser("") });
    std::uint16_t fresh = 0;
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), 0);
    QCOMPARE(FindUserInIndex(boardAt(prog, bbs), name.toLatin1().toStdString()), record);
}

void TestUserIndex::findMatchesAPlainComparison()
{
    // Names of every length around the four bytes a lookup compares first, in
    // both cases, with blanks and bytes above 127, one entry with a damaged
    // length byte: every lookup finds what a plain comparison of the whole
    // entries finds.
    const QString bbs = makeTempDir();
    const QString prog = makeTempDir();
    const std::vector<std::string> names
        = { "A", "a", "Ab", "AB", "Abc", "Abcd", "abcd", "Abcde", "ABCDE", "Ab d", "Ab de",
              "\x81"
              "b",
              "\x9a"
              "b",
              "Abcdefghijklmnopqrstuvwxyz012345678", "" };
    std::vector<UserRecord> users;
    for (const std::string &name : names) {
        users.push_back(makePatternUser(name));
    }
    writeUsers(bbs, users);
    std::uint16_t fresh = 0;
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), 0);
    // The last entry claims 40 characters: no name of 35 or fewer equals it.
    QByteArray index = readFile(prog + "/KORVALE.IDX");
    const qsizetype damaged = static_cast<qsizetype>(names.size() - 1) * 46;
    index[damaged] = char(40);
    memcpy(index.data() + damaged + 1, "Abcdefghijklmnopqrstuvwxyz012345678", 35);
    writeFile(prog + "/KORVALE.IDX", index);
    const auto plain = [&](const std::string &name) {
        const std::string key = UpperText(name);
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::uint8_t *e = reinterpret_cast<const std::uint8_t *>(index.constData()) + i * 46;
            if (e[0] == key.size()
                && UpperText(std::string(reinterpret_cast<const char *>(e + 1), e[0])) == key) {
                return static_cast<std::int32_t>(i);
            }
        }
        return std::int32_t(-1);
    };
    std::vector<std::string> lookups = names;
    for (const char *extra : { "abcdef", "ab", "AB D", "abcdefghijklmnopqrstuvwxyz0123456789",
             "\x81"
             "B",
             "Abc " }) {
        lookups.emplace_back(extra);
    }
    for (const std::string &name : lookups) {
        QCOMPARE(FindUserInIndex(boardAt(prog, bbs), name), plain(name));
    }
    // The same once a quick search has made the index's search keys.
    LoadUserIndex(boardAt(prog, bbs))->nameKeys();
    for (const std::string &name : lookups) {
        QCOMPARE(FindUserInIndex(boardAt(prog, bbs), name), plain(name));
    }
    QCOMPARE(FindUserInIndex(boardAt(prog, bbs), "abcd"), 5);
    // A user name holds 30 characters; the damaged entry's 35 never match.
    QCOMPARE(FindUserInIndex(boardAt(prog, bbs), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"), 13);
    QCOMPARE(FindUserInIndex(boardAt(prog, bbs), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678"), -1);
}

void TestUserIndex::findWithoutIndex()
{
    const QString prog = makeTempDir();
    QCOMPARE(FindUserInIndex(folderBoard(prog), "Alice"), -1);
    writeFile(prog + "/KORVALE.IDX", "");
    QCOMPARE(FindUserInIndex(folderBoard(prog), ""), -1);
    const QString folderAsIndex = makeTempDir();
    QDir().mkpath(folderAsIndex + "/KORVALE.IDX");
    QCOMPARE(FindUserInIndex(folderBoard(folderAsIndex), ""), -1);
}

void TestUserIndex::noIndexWithoutTheBoardsFolder()
{
    // A board whose folder is not claimed yet, in a program started from
    // inside the board: its index has no path, so nothing lands in the
    // current folder (nor is one found there).
    const QString bbs = makeTempDir();
    const QString prog = makeTempDir();
    writeUsers(bbs, { makePatternUser("Alice"), makePatternUser("Bob") });
    writeFile(bbs + "/KORVALE.IDX", "not this board's index");
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(bbs));
    const auto back = qScopeGuard([&before]() { QDir::setCurrent(before); });
    for (const Board &board :
        { Board(dosDir(prog), dosDir(bbs), {}), Board(dosDir(prog), {}, {}), Board() }) {
        QVERIFY(board.userIndex().empty());
        QVERIFY(board.maintenanceJournal().empty());
        std::uint16_t fresh = 7;
        QVERIFY(BuildUserIndex(board, fresh) != DosOk);
        QCOMPARE(FindUserInIndex(board, "Bob"), -1);
        UserRecord user = makePatternUser("Bob");
        QVERIFY(UpdateIndexEntry(board, 1, user) != DosOk);
    }
    QVERIFY(Board().installMarker().empty());
    QVERIFY(Board().iniFile().empty());
    QCOMPARE(readFile(bbs + "/KORVALE.IDX"), QByteArray("not this board's index"));
    QCOMPARE(QDir(bbs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        (QStringList { QStringLiteral("KORVALE.IDX"), QStringLiteral("USERS.DAT") }));
    QVERIFY(QDir(prog).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

void TestUserIndex::findSeesAChangedFile()
{
    const QString bbs = makeTempDir();
    const QString prog = makeTempDir();
    std::uint16_t fresh = 0;
    writeUsers(bbs, { makePatternUser("Alice") });
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), 0);
    QCOMPARE(FindUserInIndex(boardAt(prog, bbs), "Bob"), -1);
    writeUsers(bbs, { makePatternUser("Alice"), makePatternUser("Bob") });
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), 0);
    QCOMPARE(FindUserInIndex(boardAt(prog, bbs), "Bob"), 1);
    QFile::remove(prog + "/KORVALE.IDX");
    QCOMPARE(FindUserInIndex(boardAt(prog, bbs), "Bob"), -1);
}

void TestUserIndex::snapshotsKeepTheirContent()
{
    // A new read may fill the memory of a snapshot nobody holds any more, never
    // one that is still held; each shows the index as it was when it was read.
    const QString prog = makeTempDir();
    const auto write = [&](const std::vector<std::string> &names) {
        QByteArray bytes;
        for (const std::string &name : names) {
            UserIndexRecord entry;
            entry.set(UserIndexRecord::IndexName, name);
            bytes.append(reinterpret_cast<const char *>(entry.data()), 46);
        }
        writeFile(prog + "/KORVALE.IDX", bytes);
    };
    const auto names = [](const std::shared_ptr<const UserIndexSnapshot> &snapshot) {
        std::vector<std::string> out;
        for (const UserIndexRecord &entry : snapshot->entries()) {
            out.push_back(entry.get(UserIndexRecord::IndexName));
        }
        return out;
    };
    const std::vector<std::vector<std::string>> versions
        = { { "Ann", "Bob", "Cy" }, { "Dee" }, { "Eve", "Fay", "Gus", "Hal" }, { "Ida", "Jo" }, {} };
    std::shared_ptr<const UserIndexSnapshot> held;
    for (std::size_t v = 0; v < versions.size(); ++v) {
        write(versions[v]);
        const auto previous = held;
        held = LoadUserIndex(folderBoard(prog));
        QCOMPARE(names(held), versions[v]);
        QCOMPARE(held->find(versions[v].empty() ? "Ann" : versions[v].back()),
            versions[v].empty() ? -1 : std::int32_t(versions[v].size() - 1));
        if (previous) {
            QVERIFY(previous != held);
            QCOMPARE(names(previous), versions[v - 1]);
        }
        QTest::qWait(5); // a new time stamp for the next version
    }
}

namespace {

void ageFile(const QString &path, int seconds)
{
    const QDateTime then = QDateTime::currentDateTime().addSecs(-seconds);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(then, QFileDevice::FileModificationTime));
}

QDateTime changeTime(const QString &path)
{
    return QFileInfo(path).metadataChangeTime();
}

dev_t deviceOf(const QString &path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(0);
}

// A program folder on another file system than the boards of makeTempDir(), so
// that only the quiet time can vouch for an unchanged user base; empty when the
// machine has no such file system at hand.
QString makeProgramDirElsewhere()
{
    static QTemporaryDir root(QStringLiteral("/dev/shm/korvale-test-XXXXXX"));
    static int counter = 0;
    if (!root.isValid() || deviceOf(root.path()) == deviceOf(makeTempDir())) {
        return {};
    }
    const QString dir = root.path() + QStringLiteral("/p%1").arg(++counter);
    QDir().mkpath(dir);
    return dir;
}

} // namespace

void TestUserIndex::unchangedUserBaseIsNotReadAgain()
{
    // A user base that has not changed since the last rebuild gives the same
    // index: it is left as it is, and the count of new users stays.
    const QString bbs = makeTempDir();
    const QString prog = makeProgramDirElsewhere();
    if (prog.isEmpty()) {
        QSKIP("no second file system for the program folder");
    }
    writeUsers(bbs, { makePatternUser("Alice", 10, "", false), makePatternUser("Bob") });
    std::uint16_t fresh = 0;
    // Just written: its time stamps cannot yet tell a later write in the same
    // clock tick, and no clock of the index's file system can vouch, so every
    // rebuild reads it again.
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), 0);
    QDateTime written = changeTime(prog + "/KORVALE.IDX");
    QTest::qWait(30);
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), 0);
    QVERIFY(changeTime(prog + "/KORVALE.IDX") != written);

    SetUserBaseQuietTime(
        std::chrono::milliseconds(0)); // the change time cannot be put back: count this file as quiet
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), 0);
    written = changeTime(prog + "/KORVALE.IDX");
    QTest::qWait(30); // beyond the file system's clock tick
    fresh = 0;
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), 0);
    QCOMPARE(int(fresh), 1);
    QCOMPARE(changeTime(prog + "/KORVALE.IDX"), written);
    QCOMPARE(FindUserInIndex(boardAt(prog, bbs), "bob"), 1);

    // The index changed behind our back: it is rebuilt.
    writeFile(prog + "/KORVALE.IDX", "garbage");
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), 0);
    QCOMPARE(readFile(prog + "/KORVALE.IDX").size(), 2 * 46);
    // A locked user base still gives the lock's answer and an empty index.
    DosFile node;
    QCOMPARE(node.open(dosDir(bbs) + "USERS.DAT", ShareMode::Exclusive), 0);
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), int(DosAccessDenied));
    QCOMPARE(readFile(prog + "/KORVALE.IDX").size(), 0);
    SetUserBaseQuietTime(std::chrono::seconds(3));
}

void TestUserIndex::changedUserBaseIsReadAgain_data()
{
    QTest::addColumn<int>("quiet");
    QTest::addColumn<bool>("restoreTime");
    QTest::newRow("changed in place, time stamp put back") << 0 << true;
    QTest::newRow("changed in place") << 0 << false;
}

void TestUserIndex::changedUserBaseIsReadAgain()
{
    QFETCH(int, quiet);
    QFETCH(bool, restoreTime);
    SetUserBaseQuietTime(std::chrono::milliseconds(quiet));
    const QString bbs = makeTempDir();
    const QString prog = makeTempDir();
    writeUsers(bbs, { makePatternUser("Alice"), makePatternUser("Bob") });
    ageFile(bbs + "/USERS.DAT", 3600);
    std::uint16_t fresh = 0;
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), 0);
    QTest::qWait(30);
    // Same size, new name: only the contents and the change time differ.
    const UserRecord robert = makePatternUser("Rob");
    DosFile users;
    QCOMPARE(users.open(dosDir(bbs) + "USERS.DAT", ShareMode::ReadWrite), 0);
    users.writeAt(1781, robert.data(), 1781);
    users.close();
    if (restoreTime) {
        ageFile(bbs + "/USERS.DAT", 3600);
    }
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), 0);
    SetUserBaseQuietTime(std::chrono::seconds(3));
    QCOMPARE(FindUserInIndex(boardAt(prog, bbs), "rob"), 1);
    QCOMPARE(FindUserInIndex(boardAt(prog, bbs), "bob"), -1);
}

void TestUserIndex::quietTimeCountsFromFirstSight()
{
    // Time stamps may come from another machine's clock: a user base long
    // unchanged by its time stamps is still read again until Korvale itself has
    // seen it unchanged for the quiet time.
    const QString bbs = makeTempDir();
    const QString prog = makeProgramDirElsewhere();
    if (prog.isEmpty()) {
        QSKIP("no second file system for the program folder");
    }
    SetUserBaseQuietTime(std::chrono::milliseconds(300));
    writeUsers(bbs, { makePatternUser("Alice"), makePatternUser("Bob") });
    QTest::qWait(400); // older than the quiet time by its own time stamps
    std::uint16_t fresh = 0;
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), 0);
    QDateTime written = changeTime(prog + "/KORVALE.IDX");
    QTest::qWait(30);
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), 0);
    QVERIFY(changeTime(prog + "/KORVALE.IDX") != written); // first seen just now: read again
    QTest::qWait(400);
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), 0); // seen long enough: remembered
    written = changeTime(prog + "/KORVALE.IDX");
    QTest::qWait(30);
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), 0);
    QCOMPARE(changeTime(prog + "/KORVALE.IDX"), written);
    SetUserBaseQuietTime(std::chrono::seconds(3));
}

void TestUserIndex::sameFileSystemNeedsNoQuietTime_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("unchanged") << 0;
    QTest::newRow("a name changed in place") << 1;
    QTest::newRow("a name changed in place, times put back") << 2;
    QTest::newRow("a user appended") << 3;
}

void TestUserIndex::sameFileSystemNeedsNoQuietTime()
{
    // The index's own file system tells that USERS.DAT last changed before the
    // rebuild: a second rebuild at once is left out, and a change made right
    // after the rebuild, in the same clock tick, is still seen.
    QFETCH(int, change);
    const QString bbs = makeTempDir();
    const QString prog = makeTempDir();
    QCOMPARE(deviceOf(bbs), deviceOf(prog));
    writeUsers(bbs, { makePatternUser("Alice"), makePatternUser("Bob") });
    ageFile(bbs + "/USERS.DAT", 3600);
    QTest::qWait(30); // beyond the file system's clock tick
    std::uint16_t fresh = 0;
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), 0);
    const std::uint64_t rebuilds = UserIndexRebuildCount();
    if (change != 0) {
        DosFile users;
        QCOMPARE(users.open(dosDir(bbs) + "USERS.DAT", ShareMode::ReadWrite), 0);
        const UserRecord robert = makePatternUser("Rob");
        users.writeAt(change == 3 ? 2 * 1781 : 1781, robert.data(), 1781);
        users.close();
        if (change == 2) {
            ageFile(bbs + "/USERS.DAT", 3600);
        }
    }
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), 0);
    QCOMPARE(UserIndexRebuildCount() - rebuilds, std::uint64_t(change == 0 ? 0 : 1));
    QCOMPARE(FindUserInIndex(boardAt(prog, bbs), "rob"), change == 0 ? -1 : change == 3 ? 2 : 1);
    QCOMPARE(FindUserInIndex(boardAt(prog, bbs), "bob"), change == 1 || change == 2 ? -1 : 1);
}

void TestUserIndex::lockedUserBaseWaitsWithAnEmptyIndex()
{
    // A skipped rebuild must not differ from a real one while it waits: a lookup
    // run by a timer tick during the wait finds the empty index a rebuild leaves.
    SetUserBaseQuietTime(std::chrono::milliseconds(0));
    const QString bbs = makeTempDir();
    const QString prog = makeTempDir();
    writeUsers(bbs, { makePatternUser("Alice"), makePatternUser("Bob") });
    std::uint16_t fresh = 0;
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), 0);
    auto node = std::make_unique<DosFile>();
    QCOMPARE(node->open(dosDir(bbs) + "USERS.DAT", ShareMode::Exclusive), 0);
    QList<int> found;
    SetDelayHandler([&](int) {
        found << FindUserInIndex(boardAt(prog, bbs), "Bob");
        if (found.size() == 3) {
            node.reset(); // the node lets go after three waits
        }
    });
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), 0);
    SetDelayHandler(nullptr);
    SetUserBaseQuietTime(std::chrono::seconds(3));
    QCOMPARE(found, QList<int>({ -1, -1, -1 }));
    QCOMPARE(FindUserInIndex(boardAt(prog, bbs), "Bob"), 1);
}

void TestUserIndex::updateEntry()
{
    const QString bbs = makeTempDir();
    const QString prog = makeTempDir();
    writeUsers(bbs, { makePatternUser("Alice"), makePatternUser("Bob") });
    std::uint16_t fresh = 0;
    QCOMPARE(BuildUserIndex(boardAt(prog, bbs), fresh), 0);

    // The BBS renamed Bob; the update rereads the record and patches entry 1 only.
    QCOMPARE(WriteUserRecord(bbsBoard(bbs), 1, makePatternUser("Robert", 301)), 0);
    UserRecord current = makePatternUser("stale");
    QCOMPARE(UpdateIndexEntry(boardAt(prog, bbs), 1, current), 0);
    QCOMPARE(current.get(UserRecord::UserName), std::string("Robert"));
    QCOMPARE(FindUserInIndex(boardAt(prog, bbs), "robert"), 1);
    QCOMPARE(FindUserInIndex(boardAt(prog, bbs), "bob"), -1);
    QCOMPARE(FindUserInIndex(boardAt(prog, bbs), "alice"), 0);

    // A user appended after the rebuild: the entry past the end extends the file.
    QCOMPARE(WriteUserRecord(bbsBoard(bbs), 2, makePatternUser("Carol")), 0);
    QCOMPARE(UpdateIndexEntry(boardAt(prog, bbs), 2, current), 0);
    QCOMPARE(readFile(prog + "/KORVALE.IDX").size(), 3 * 46);
    QCOMPARE(FindUserInIndex(boardAt(prog, bbs), "CAROL"), 2);
}

void TestUserIndex::updateEntryFailsWithoutTouchingTheUser()
{
    const QString bbs = makeTempDir();
    const QString prog = makeTempDir();
    writeUsers(bbs, { makePatternUser("Alice") });
    const UserRecord before = makePatternUser("in the form");
    UserRecord current = before;
    QCOMPARE(UpdateIndexEntry(boardAt(prog, bbs), 5, current), int(DosReadError));
    QCOMPARE(current, before);

    DosFile node;
    QCOMPARE(node.open(dosDir(bbs) + "USERS.DAT", ShareMode::Exclusive), 0);
    QCOMPARE(UpdateIndexEntry(boardAt(prog, bbs), 0, current), int(DosAccessDenied));
    QCOMPARE(m_waits.count(), 40);
    QCOMPARE(current, before);
}

QTEST_GUILESS_MAIN(TestUserIndex)
#include "tst_userindex.moc"
