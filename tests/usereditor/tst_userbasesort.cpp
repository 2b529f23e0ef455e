// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"
#include "bbsfiles/UserBase.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "usereditor/UserBaseReplace.h"
#include "usereditor/UserBaseSort.h"

#include <QDir>
#include <QTest>

#include <cctype>
#include <random>

using namespace korvale;
using korvale::test::dosDir;
using korvale::test::readFile;
using korvale::test::writeFile;

namespace {

// The selection sort as the dialog describes it, on a work file in memory:
// every pass reads the rest of the work file, and the record that stood at
// the position being filled moves to where the best one was.
std::string plainDateKey(const std::string &d)
{
    // Builds the year first, then month, then day, so that comparing keys as text compares dates.
    // "03-15-96" gives "19", then "96", "03" and "15", together "19960315". The separators at
    // positions 2 and 5 are not read, so "12/31/79" and "12-31-79" share one key.
    std::string key;
    // A two-digit year counts from 1980 to 2079.
    if (d.size() >= 8 && std::isdigit(static_cast<unsigned char>(d[6]))
        && std::isdigit(static_cast<unsigned char>(d[7]))) {
        // One look at the tens digit settles the century: '7' is below '8', so 79 becomes 2079,
        // while 80 becomes 1980. The digit test above matters, because "12-31-a5" must get no
        // century and ends as "a51231".
        key += d[6] < '8' ? "20" : "19";
    }
    // Each character has a length test of its own, so a short text still gives a key from the
    // positions it has. "12/31" has five characters and yields "1231" without a year; an empty
    // text yields an empty key, which is less than any other.
    if (d.size() >= 7) {
        key += d[6];
    }
    if (d.size() >= 8) {
        key += d[7];
    }
    if (d.size() >= 1) {
        key += d[0];
    }
    if (d.size() >= 2) {
        key += d[1];
    }
    if (d.size() >= 4) {
        key += d[3];
    }
    if (d.size() >= 5) {
        key += d[4];
    }
    return key;
}

// The key the dialog describes for one order, taken from the record's fields:
// a text compared byte by byte, or a number.
struct PlainKey
{
    // Bytes count as 0 to 255 here, so a name starting with 0x8e (142) comes after one starting
    // with 'z' (122).
    std::basic_string<unsigned char> text;
    // Wide enough for the signed byte totals, down to -2147483648, as well as for the unsigned
    // file counts up to 65535, so that one comparison serves both.
    std::int64_t number = 0;
};

// Fills just one member of the key, text for orders 0 to 2 and number for the others; plainBetter
// must read the same member for the same order. The order numbers are the values the tests cast to
// SortOrder.
PlainKey plainKey(int order, const UserRecord &u)
{
    using R = UserRecord;
    const auto bytes
        = [](const std::string &s) { return std::basic_string<unsigned char>(s.begin(), s.end()); };
    PlainKey key;
    switch (order) {
    case 0:
        key.text = bytes(u.get(R::UserName));
        break;
    case 1:
        key.text = bytes(plainDateKey(u.get(R::FirstDate)));
        break;
    case 2:
        key.text = bytes(plainDateKey(u.get(R::LastDate)));
        break;
    case 3:
        key.number = u.get(R::BytesUp);
        break;
    case 4:
        key.number = u.get(R::BytesDown);
        break;
    case 5:
        key.number = u.get(R::FilesUp);
        break;
    default:
        key.number = u.get(R::FilesDown);
        break;
    }
    return key;
}

// By name and first date ascending, by last date and the counts descending.
bool plainBetter(int order, const PlainKey &probe, const PlainKey &best)
{
    // The comparisons are strict, so an equal key is not better and the first of several equal
    // records wins a pass. With >= or <= the last one would win, and the expected order of ties
    // would change.
    switch (order) {
    case 0:
    case 1:
        return probe.text < best.text;
    case 2:
        return probe.text > best.text;
    default:
        return probe.number > best.number;
    }
}

// The old number of the record at each position of the sorted base.
std::vector<std::int32_t> plainSelectionOrder(const std::vector<UserRecord> &users, int order)
{
    // Keys are worked out once and stay indexed by old record number. The passes below move
    // numbers about in work, never keys, so keys[work[q]] is right after any number of moves.
    std::vector<PlainKey> keys;
    for (const UserRecord &u : users) {
        keys.push_back(plainKey(order, u));
    }
    // work[p] is the old number of the record now standing at position p; at the start each record
    // stands at its own number.
    std::vector<std::int32_t> work(users.size());
    for (std::size_t i = 0; i < work.size(); ++i) {
        work[i] = static_cast<std::int32_t>(i);
    }
    std::vector<std::int32_t> target;
    for (std::size_t position = 0; position < work.size(); ++position) {
        const std::int32_t current = work[position];
        std::int32_t best = current;
        std::size_t bestPosition = position;
        bool found = false;
        // The search begins behind the position being filled, so slots already passed are not read
        // again.
        for (std::size_t q = position + 1; q < work.size(); ++q) {
            const std::int32_t probe = work[q];
            if (plainBetter(order, keys[probe], keys[best])) {
                best = probe;
                bestPosition = q;
                found = true;
            }
        }
        // The displaced record takes the winner's slot, which may carry it past records with the
        // same key. With last dates 95, 95, 96 for X, Z, Y, the first pass picks Y and puts X in
        // slot 2, leaving Z before X: the result is Y, Z, X. The slot at position needs no update
        // because later passes start behind it.
        if (found) {
            work[bestPosition] = current;
        }
        target.push_back(best);
    }
    return target;
}

// Applies the order to copies of the records. Working from plainSelectionOrder keeps the expected
// file and the expected new numbers in agreement.
std::vector<UserRecord> plainSelectionSort(const std::vector<UserRecord> &users, int order)
{
    std::vector<UserRecord> sorted;
    for (const std::int32_t old : plainSelectionOrder(users, order)) {
        sorted.push_back(users[old]);
    }
    return sorted;
}

// Few distinct values, so that equal keys are common.
UserRecord randomUser(std::mt19937 &random, int serial)
{
    // The names differ in letter case, in a trailing blank or only behind a long common start.
    // Compared by bytes, "ADAM" comes before "ADAM ", since a text that is the start of another is
    // the smaller one.
    const char *names[] = { "ADAM", "adam", "BERT", "Bert", "", "Zoe", "ADAM ",
        ("\x8e"
         "rger"),
        "Alexander Olsen", "Alexander Olsen Jr", "Alexandra" };
    const char *dates[] = { "01-01-95", "01-01-96", "03-15-26", "12-31-95", "12/31/79", "", "1-1-95",
        "00-00-00", "03-15-80", "12-31-a5" };
    // Both ends of the 32-bit range are here, so a comparison made by subtracting would overflow.
    // 1024 stands twice and is drawn twice as often. The lowest value is written as a difference
    // because 2147483648 does not fit an int literal.
    const std::int32_t bytes[] = { 0, 1024, -5, 2147483647, 1024, -2147483647 - 1 };
    const std::uint16_t files[] = { 0, 3, 65535, 3, 17 };
    // Each draw is a statement of its own, which fixes the order of the draws and so makes a seed
    // give the same users again. The divisors here and below must equal the lengths of the arrays:
    // a larger one would read past the end, a smaller one would leave values out.
    UserRecord u = korvale::test::makePatternUser(names[random() % 11], 10);
    u.set(UserRecord::FirstDate, dates[random() % 10]);
    u.set(UserRecord::LastDate, dates[random() % 10]);
    u.set(UserRecord::BytesUp, bytes[random() % 6]);
    u.set(UserRecord::BytesDown, bytes[random() % 6]);
    u.set(UserRecord::FilesUp, files[random() % 5]);
    u.set(UserRecord::FilesDown, files[random() % 5]);
    u.set(UserRecord::Calls, static_cast<std::uint16_t>(serial)); // tells equal keys apart
    return u;
}

// Keeps the data folder next to the Board made from it, so a test can pass the board to
// SortUserBase and then look at USERS.DAT or FLAGS directly.
struct TestBoard
{
    QString dir;
    Board board; // its own folder (index, journal) is a folder of its own
};

// Makes two new temporary folders on each call, so neither a journal nor a flag file from one
// round can affect the next. The user base is written before the board is handed out.
TestBoard makeBoard(const std::vector<UserRecord> &users)
{
    TestBoard b;
    b.dir = test::makeTempDir();
    const QString prog = test::makeTempDir();
    b.board = test::boardAt(prog, b.dir);
    test::writeUsers(b.dir, users);
    return b;
}

// Reads the names back in file order from the raw bytes of a user base.
std::vector<std::string> namesOf(const QByteArray &bytes)
{
    std::vector<std::string> names;
    // Only whole records are read: the condition needs a full UserRecord::Size left, so an empty
    // file gives no names and a shorter tail is passed over. The cast keeps the comparison signed.
    for (qsizetype at = 0; at + qsizetype(UserRecord::Size) <= bytes.size(); at += UserRecord::Size) {
        UserRecord u;
        std::copy_n(bytes.constData() + at, UserRecord::Size, reinterpret_cast<char *>(u.data()));
        names.push_back(u.get(UserRecord::UserName));
    }
    return names;
}

} // namespace

// Runs SortUserBase on real files and holds the result against an order found in memory or written
// out by hand. Ties are the main subject: the selection sort is not stable, so a stable sort by
// the same keys would give a different file. The last three tests watch what goes with the sort,
// namely the numbered flag files, a file that appears midway, and the lock on the base. Qt Test
// feeds each slot from the slot of the same name ending in _data.
class TestUserBaseSort : public QObject
{
    Q_OBJECT
private slots:
    void sameAsSelectionSort_data();
    void sameAsSelectionSort();
    void sameAsSelectionSortOverSeveralBlocks_data();
    void sameAsSelectionSortOverSeveralBlocks();
    void unstableOrders_data();
    void unstableOrders();
    void dateKeys_data();
    void dateKeys();
    void largeBases_data();
    void largeBases();
    void flaggedFilesFollowTheirUsers();
    void databaseMadeDuringTheWriteIsKept();
    void nodeIsLockedOutWhileSorting();
};

// Makes a row for each number from 0 to SortOrderCount - 1, so an added order is tested without a
// change here; plainKey and plainBetter would still need a case for it, as their default branches
// take unknown numbers as downloaded files.
void TestUserBaseSort::sameAsSelectionSort_data()
{
    QTest::addColumn<int>("order");
    for (int order = 0; order < SortOrderCount; ++order) {
        QTest::newRow(qPrintable(QStringLiteral("order %1").arg(order))) << order;
    }
}

void TestUserBaseSort::sameAsSelectionSort()
{
    QFETCH(int, order);
    // A seed for each order keeps a failure repeatable, even when a single row is run alone.
    std::mt19937 random(1000 + order);
    for (int round = 0; round < 40; ++round) {
        // The first three rounds are bases of 0, 1 and 2 users, so the smallest sizes do not
        // depend on chance; later rounds have 0 to 39.
        const int n = round < 3 ? round : static_cast<int>(random() % 40);
        std::vector<UserRecord> users;
        for (int i = 0; i < n; ++i) {
            users.push_back(randomUser(random, i));
        }
        const TestBoard b = makeBoard(users);
        const SortResult result = SortUserBase(b.board, static_cast<SortOrder>(order));
        QCOMPARE(int(result.outcome), int(RewriteOutcome::Done));
        QCOMPARE(readFile(b.dir + "/USERS.DAT"), test::recordsBytes(plainSelectionSort(users, order)));
        // The work file must be gone after a finished sort, also for the empty base.
        QVERIFY(!QFile::exists(b.dir + "/USERS.$$$"));
    }
}

void TestUserBaseSort::sameAsSelectionSortOverSeveralBlocks_data()
{
    sameAsSelectionSort_data();
}

// A base of a few blocks of records, ties in every order: every record lands
// where the selection sort puts it, and every new number is the one it gives.
void TestUserBaseSort::sameAsSelectionSortOverSeveralBlocks()
{
    QFETCH(int, order);
    // The seed does not depend on the order, so all the orders sort the same 1300 users.
    std::mt19937 random(77);
    std::vector<UserRecord> users;
    for (int i = 0; i < 1300; ++i) {
        users.push_back(randomUser(random, i));
    }
    const TestBoard b = makeBoard(users);
    const SortResult result = SortUserBase(b.board, static_cast<SortOrder>(order));
    QCOMPARE(int(result.outcome), int(RewriteOutcome::Done));
    const std::vector<std::int32_t> expected = plainSelectionOrder(users, order);
    // Turns the list round: expected gives the old number at each position, while the result gives
    // the new position of each old number. An expected order of {2, 0, 1} becomes {1, 2, 0}, since
    // old record 0 now stands at position 1.
    std::vector<std::int32_t> newNumberOf(expected.size());
    for (std::size_t position = 0; position < expected.size(); ++position) {
        newNumberOf[expected[position]] = static_cast<std::int32_t>(position);
    }
    QCOMPARE(result.newNumberOf, newNumberOf);
    QCOMPARE(readFile(b.dir + "/USERS.DAT"), test::recordsBytes(plainSelectionSort(users, order)));
}

// Small bases with the order written out by hand, which also check the rule for ties without
// relying on plainSelectionOrder.
void TestUserBaseSort::unstableOrders_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("lastDates");
    QTest::addColumn<QStringList>("sorted");
    QTest::newRow("X Z Y") << QStringList { "X", "Z", "Y" }
                           << QStringList { "01-01-95", "01-01-95", "01-01-96" }
                           << QStringList { "Y", "Z", "X" };
    // Q and R are equal, and the first pass takes Q because R is not strictly later. P moves into
    // slot 1, then the second pass finds R better than P, which gives Q, R, P.
    QTest::newRow("P Q R") << QStringList { "P", "Q", "R" }
                           << QStringList { "01-01-96", "03-01-96", "03-01-96" }
                           << QStringList { "Q", "R", "P" };
    // The keys are "19951231", "" and "19960315". The empty key is below any other, so in a
    // descending order it comes last.
    QTest::newRow("year first, short dates last")
        << QStringList { "A", "B", "C" } << QStringList { "12-31-95", "", "03-15-96" }
        << QStringList { "C", "A", "B" };
    // The keys start with 1996, 2026, 2079 and 1980, so C with year 79 leads and D with year 80
    // comes last, although the two years are neighbours as digits.
    QTest::newRow("2026 before 1996, latest first")
        << QStringList { "A", "B", "C", "D" }
        << QStringList { "03-15-96", "01-02-26", "12-31-79", "01-01-80" }
        << QStringList { "C", "B", "A", "D" };
}

void TestUserBaseSort::unstableOrders()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, lastDates);
    QFETCH(QStringList, sorted);
    std::vector<UserRecord> users;
    for (int i = 0; i < names.size(); ++i) {
        users.push_back(test::makePatternUser(names[i].toStdString(), 10, lastDates[i].toStdString()));
    }
    const TestBoard b = makeBoard(users);
    QCOMPARE(int(SortUserBase(b.board, SortOrder::LastDate).outcome), int(RewriteOutcome::Done));
    std::vector<std::string> expected;
    for (const QString &s : sorted) {
        expected.push_back(s.toStdString());
    }
    // Only names are compared, so the names within a row must differ for the order to be told.
    QCOMPARE(namesOf(readFile(b.dir + "/USERS.DAT")), expected);
}

// Checks DateKey against literal keys. The sort tests compare it only with plainDateKey, and a
// mistake made in both would not show there.
void TestUserBaseSort::dateKeys_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("key");
    QTest::newRow("1996") << "03-15-96"
                          << "19960315";
    QTest::newRow("2026") << "03-15-26"
                          << "20260315";
    QTest::newRow("79 is 2079") << "12-31-79"
                                << "20791231";
    QTest::newRow("80 is 1980") << "01-01-80"
                                << "19800101";
    // Zeros are digits like any others, so this counts as year 2000: the date sorts after those of
    // the 1990s, not before everything.
    QTest::newRow("no date") << "00-00-00"
                             << "20000000";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("short") << "12/31"
                           << "1231";
    QTest::newRow("year not digits") << "12-31-a5"
                                     << "a51231";
    // Positions are fixed, not found by the separators. Positions 0, 1, 3 and 4 hold '1', '-', '-'
    // and '9', and with six characters there is no position 6 for a year, so the key is "1--9".
    QTest::newRow("one-digit parts") << "1-1-95"
                                     << "1--9";
}

void TestUserBaseSort::dateKeys()
{
    QFETCH(QString, date);
    QFETCH(QString, key);
    QCOMPARE(QString::fromStdString(DateKey(date.toStdString())), key);
}

// 511, 512 and 513 lie just below, at and just above a power of two, where a base split into
// blocks is likely to go wrong at an edge. The row bears the count, so a failure names the size.
void TestUserBaseSort::largeBases_data()
{
    QTest::addColumn<int>("users");
    for (const int n : { 511, 512, 513, 9217, 9364, 18433, 18727 }) {
        QTest::newRow(qPrintable(QString::number(n))) << n;
    }
}

// Bases of many blocks, sorted by a count with few values so that equal keys
// are everywhere: the order is the plain selection sort's, found here on the
// keys alone, and every record arrives whole.
void TestUserBaseSort::largeBases()
{
    QFETCH(int, users);
    std::mt19937 random(users);
    std::vector<UserRecord> base;
    std::vector<std::uint16_t> work;
    for (int i = 0; i < users; ++i) {
        UserRecord u = test::makePatternUser("User " + std::to_string(i), 10);
        // Seven values for up to 18727 users means that roughly 2700 users share each count in the
        // largest base, so nearly all of the order is decided by the rule for ties.
        const auto uploads = static_cast<std::uint16_t>(random() % 7);
        u.set(UserRecord::FilesUp, uploads);
        // The sort key does not tell users apart, but this number and the name do, so a wrong
        // order among equals changes the file.
        u.set(UserRecord::Calls, static_cast<std::uint16_t>(i));
        base.push_back(u);
        work.push_back(uploads);
    }
    // at[p] is the index in base of the record now at position p, and work[p] is its key. The two
    // must move together, or a key would point to another user's record.
    std::vector<int> at(static_cast<std::size_t>(users));
    for (int i = 0; i < users; ++i) {
        at[static_cast<std::size_t>(i)] = i;
    }
    std::vector<UserRecord> expected;
    for (std::size_t p = 0; p < work.size(); ++p) {
        std::size_t best = p;
        // The search is quadratic, about 175 million comparisons for 18727 users. It is kept
        // bearable by going over an array of 16-bit keys instead of whole records.
        for (std::size_t q = p + 1; q < work.size(); ++q) {
            if (work[q] > work[best]) {
                best = q;
            }
        }
        expected.push_back(base[static_cast<std::size_t>(at[best])]);
        // As in plainSelectionOrder, the displaced entry goes to the winner's slot. If p itself
        // won, these lines assign the entry to itself.
        work[best] = work[p];
        at[best] = at[p];
    }
    const TestBoard b = makeBoard(base);
    const SortResult result = SortUserBase(b.board, SortOrder::FilesUp);
    QCOMPARE(int(result.outcome), int(RewriteOutcome::Done));
    QVERIFY(readFile(b.dir + "/USERS.DAT") == test::recordsBytes(expected));
}

void TestUserBaseSort::flaggedFilesFollowTheirUsers()
{
    const std::vector<std::string> names = { "Dora", "Bert", "Emil", "Anna", "Carl" };
    std::vector<UserRecord> users;
    for (const std::string &n : names) {
        users.push_back(test::makePatternUser(n));
    }
    const TestBoard b = makeBoard(users);
    QDir().mkpath(b.dir + "/FLAGS");
    // Every user but Emil has a database holding the user's name; one is
    // spelt in small letters.
    for (int r = 0; r < 5; ++r) {
        // File names count from 1 while r counts from 0, so Dora's database is 1.DAT. Emil has
        // none, which must remain so: at his new number 4 there may be no 5.DAT.
        if (names[r] != "Emil") {
            writeFile(b.dir + QStringLiteral("/FLAGS/%1.%2").arg(r + 1).arg(r == 3 ? "dat" : "DAT"),
                QByteArray::fromStdString(names[r]));
        }
    }
    writeFile(b.dir + "/FLAGS/99.DAT", "nobody"); // beyond the base: left alone
    // Dora goes from 1 to 4 and Anna from 4 to 1, so two databases trade numbers and a plain
    // rename in either order would meet a number still in use. Carl goes from 5 to 3, and Bert
    // stays at 2.
    const SortResult result = SortUserBase(b.board, SortOrder::UserName);
    QCOMPARE(int(result.outcome), int(RewriteOutcome::Done));
    const std::vector<std::string> sortedNames = namesOf(readFile(b.dir + "/USERS.DAT"));
    QCOMPARE(sortedNames, (std::vector<std::string> { "Anna", "Bert", "Carl", "Dora", "Emil" }));
    QStringList files = QDir(b.dir + "/FLAGS").entryList(QDir::Files, QDir::Name);
    // Anna's file was 4.dat and is now 1.DAT, so a moved file gets the extension in capitals.
    QCOMPARE(files, (QStringList { "1.DAT", "2.DAT", "3.DAT", "4.DAT", "99.DAT" }));
    for (int k = 1; k <= 4; ++k) {
        // Each file holds its owner's name, so comparing it with the record at number k shows that
        // the database went with the user.
        QCOMPARE(readFile(b.dir + QStringLiteral("/FLAGS/%1.DAT").arg(k)),
            QByteArray::fromStdString(sortedNames[k - 1]));
    }
    // Indexed by old record and counting from 0: Dora, first before, is now at 3, and Anna, fourth
    // before, is now at 0.
    QCOMPARE(result.newNumberOf, (std::vector<std::int32_t> { 3, 1, 4, 0, 2 }));
    // The journal must not outlast a completed sort and its renames.
    QVERIFY(!QFile::exists(QString::fromStdString(b.board.maintenanceJournal())));
}

void TestUserBaseSort::databaseMadeDuringTheWriteIsKept()
{
    // Anna's database is to become 1.DAT; while the sorted base is written, a
    // node makes Dora's database 1.DAT. The renames are planned beside the
    // write: whether the plan sees the new file (it then follows Dora) or not
    // (Anna's rename then finds its name taken and nothing changes), both
    // databases are kept and agree with the base that is in place.
    std::vector<UserRecord> users;
    for (const char *n : { "Dora", "Bert", "Emil", "Anna", "Carl" }) {
        users.push_back(test::makePatternUser(n));
    }
    const TestBoard b = makeBoard(users);
    QDir().mkpath(b.dir + "/FLAGS");
    writeFile(b.dir + "/FLAGS/4.DAT", "Anna");
    const QByteArray before = readFile(b.dir + "/USERS.DAT");
    // The hook can run many times, but the file is to be made once, at its first call; writing it
    // again later could overwrite a database already renamed to 1.DAT.
    bool made = false;
    SetMaintenanceStepHook([&]() {
        if (!made) {
            made = true;
            writeFile(b.dir + "/FLAGS/1.DAT", "Dora");
        }
    });
    const SortResult result = SortUserBase(b.board, SortOrder::UserName);
    // The hook refers to locals of this test, so it is taken out straight after the sort, before a
    // failing check can leave the function.
    SetMaintenanceStepHook(nullptr);
    // Without this, a hook that never ran would let the sort succeed without the case being
    // tested.
    QVERIFY(made);
    const bool sorted = result.outcome == RewriteOutcome::Done;
    if (!sorted) {
        QCOMPARE(int(result.outcome), int(RewriteOutcome::FlagsRenameFailed));
        // These numbers are those of the file names, counting from 1: Anna's 4.DAT was to become
        // 1.DAT.
        QCOMPARE(result.renameFrom, 4);
        QCOMPARE(result.renameTo, 1);
        QCOMPARE(readFile(b.dir + "/USERS.DAT"), before);
    }
    const std::vector<std::string> names = namesOf(readFile(b.dir + "/USERS.DAT"));
    // Both outcomes leave these two names. After a sort, Anna has 1.DAT and Dora 4.DAT; after a
    // refusal it is the other way round, and the loop below checks the contents against the base
    // in place.
    QCOMPARE(QDir(b.dir + "/FLAGS").entryList(QDir::Files, QDir::Name), (QStringList { "1.DAT", "4.DAT" }));
    for (int k : { 1, 4 }) {
        QCOMPARE(readFile(b.dir + QStringLiteral("/FLAGS/%1.DAT").arg(k)),
            QByteArray::fromStdString(names[static_cast<std::size_t>(k - 1)]));
    }
    QVERIFY(!QFile::exists(QString::fromStdString(b.board.maintenanceJournal())));
}

void TestUserBaseSort::nodeIsLockedOutWhileSorting()
{
    std::vector<UserRecord> users;
    // The names run from "User 1199" down to "User 0", so the base is far from sorted at the
    // start.
    for (int i = 0; i < 1200; ++i) {
        users.push_back(test::makePatternUser("User " + std::to_string(1199 - i)));
    }
    const TestBoard b = makeBoard(users);
    int tries = 0;
    int refused = 0;
    // At each step this tries to open the base for reading and writing, as another node would, and
    // counts the attempts as well as the refusals.
    SetMaintenanceStepHook([&]() {
        DosFile node;
        ++tries;
        if (node.open(b.board.userBase(), ShareMode::ReadWrite) == DosAccessDenied) {
            ++refused;
        }
    });
    int reported = 0;
    // The count must rise at each report and end at 1200. A failed QVERIFY in here leaves only the
    // lambda, not the test, though the failure is still recorded.
    const SortResult result
        = SortUserBase(b.board, SortOrder::UserName, [&](std::int32_t done, const std::string &) {
              QVERIFY(done > reported);
              reported = done;
          });
    SetMaintenanceStepHook(nullptr);
    QCOMPARE(int(result.outcome), int(RewriteOutcome::Done));
    QCOMPARE(reported, 1200);
    // Makes the next check mean something: if the hook were never called, both counts would be 0
    // and would agree.
    QVERIFY(tries >= 3);
    QCOMPARE(refused, tries); // from the first read to the replace, at every step
}

// The tests need no window, so this main creates a QCoreApplication and runs without a display.
QTEST_GUILESS_MAIN(TestUserBaseSort)
#include "tst_userbasesort.moc"
