// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardFixture.h"
#include "ChildLock.h"
#include "TestSupport.h"

#include "bbsfiles/BbsConfig.h"
#include "bbsfiles/FlagDatabase.h"
#include "bbsfiles/FlaggedFileRecord.h"
#include "dos/DosError.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace korvale;

namespace {

using F = FlaggedFileRecord;

// Builds one flag entry field by field. The defaults give a visible, not free entry of size 1000
// in area 1, so a test names only the values it depends on. A nonzero skip makes the entry hidden,
// which ReadFlagListing leaves out of its list.
FlaggedFileRecord entry(const std::string &name, int conference, int area = 1, std::int32_t size = 1000,
    std::uint8_t free = 0, std::uint8_t skip = 0)
{
    FlaggedFileRecord e;
    e.set(F::FlaggedName, name);
    e.set(F::FlaggedConference, static_cast<std::int16_t>(conference));
    e.set(F::FlaggedSize, size);
    e.set(F::FlaggedArea, static_cast<std::int16_t>(area));
    // The free flag goes in as a raw byte, so a value such as 2 reaches the file unchanged.
    // switchTurnsOnlyTheFreeByte needs that to test a flag that is neither 0 nor 1.
    e.setByteAt(F::FlaggedFree.offset, free);
    e.set(F::FlaggedSkip, skip);
    return e;
}

// Lays the entries end to end with no header or separator, which is the layout of a database on
// disk: entry i, counted from 0, starts at byte i * 23.
QByteArray entriesBytes(const std::vector<FlaggedFileRecord> &entries)
{
    QByteArray bytes;
    for (const FlaggedFileRecord &e : entries) {
        bytes.append(reinterpret_cast<const char *>(e.data()), F::Size);
    }
    return bytes;
}

// Reads back the name of each whole entry, hidden ones included, so a test sees what is stored and
// not just what a listing would show.
std::vector<std::string> names(const QByteArray &bytes)
{
    std::vector<std::string> result;
    // The bound asks for a full entry after off, so a torn tail is ignored: in 30 bytes the entry
    // at 0 is read, and the 7 bytes from 23 on are not.
    for (qsizetype off = 0; off + qsizetype(F::Size) <= bytes.size(); off += F::Size) {
        FlaggedFileRecord e;
        std::memcpy(e.data(), bytes.constData() + off, F::Size);
        result.push_back(e.get(F::FlaggedName));
    }
    return result;
}

// A board with a FLAGS folder and conferences whose file areas are real folders.
struct FlagBoard
{
    // Must stay declared before board: members are initialised in declaration order, and board is
    // built from this path.
    QString dir = test::makeTempDir();
    Board board = test::bbsBoard(dir);

    FlagBoard() { QDir(dir).mkpath(QStringLiteral("FLAGS")); }
    // Records count from 0 and file names from 1, so record 0 is FLAGS/1.DAT and record 4 is
    // FLAGS/5.DAT. The tests prepare and inspect the file through this path, while the code under
    // test gets the one from dbPath; both have to name the same file.
    QString database(int record) const { return dir + QStringLiteral("/FLAGS/%1.DAT").arg(record + 1); }
    std::string dbPath(int record) const { return board.flaggedFiles(record); }
    // A file in a folder below the board; returns its host path.
    QString addFile(const QString &folder, const QString &name, int size)
    {
        // Creates the missing parent folders too, and does no harm when the folder already exists,
        // so several files can be added to one folder.
        QDir(dir).mkpath(folder);
        const QString path = dir + QLatin1Char('/') + folder + QLatin1Char('/') + name;
        test::writeFile(path, QByteArray(size, 'x'));
        return path;
    }
    // Conferences, each with its nine area directories as given ("" for none).
    void writeConferences(
        const std::vector<std::vector<std::string>> &areas, const std::vector<bool> &free = {})
    {
        QByteArray bytes;
        for (std::size_t m = 0; m < areas.size(); ++m) {
            ConferenceRecord record;
            record.setConfName("Conference " + std::to_string(m + 1));
            for (std::size_t a = 0; a < areas[m].size(); ++a) {
                // Areas are numbered from 1 in the record but from 0 in the vector, so the third
                // string given becomes area 3.
                record.setFileDir(static_cast<int>(a) + 1, areas[m][a]);
            }
            // The free list may be shorter than the list of conferences; those beyond its end are
            // written as not free. With no list at all, no conference is free.
            record.setFreeDownloads(m < free.size() && free[m]);
            bytes.append(reinterpret_cast<const char *>(record.data()), ConferenceRecord::Size);
        }
        test::writeFile(dir + QStringLiteral("/CONFER.CFG"), bytes);
    }
    // The board's folder as a DOS directory with backslashes and in upper case.
    std::string dosFolder(const QString &folder) const
    {
        // The whole path is upper-cased, the temporary folder included, so it matches the folder
        // on a case-sensitive host only when compared without regard to case. The trailing slash
        // is added here and becomes the closing backslash of the area directory.
        std::string path = (dir + QLatin1Char('/') + folder + QLatin1Char('/')).toUpper().toStdString();
        for (char &c : path) {
            if (c == '/') {
                c = '\\';
            }
        }
        return path;
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Each test builds its own FlagBoard in a new temporary folder, so no test
// depends on files left by another or on the order in which they run.
class TestFlagDatabase : public QObject
{
    Q_OBJECT
private slots:
    void listingSkipsHiddenEntries();
    void deleteKeepsWhatTheBbsAdded();
    void deleteFindsTheChosenEntry_data();
    void deleteFindsTheChosenEntry();
    void deleteLastEntryLeavesEmptyFile();
    void deleteWaitsForANode();
    void switchTurnsOnlyTheFreeByte();
    void deleteWholeDatabase();
    void findFileAdds();
    void findFileRules_data();
    void findFileRules();
    void findFileCreatesOnlyAMissingDatabase();
    void findFileWithoutConferences();
    void findFileStoresCodePage437_data();
    void findFileStoresCodePage437();
    void databaseNeverWrittenThroughALink_data();
    void databaseNeverWrittenThroughALink();
    void databaseBeyondItsBound_data();
    void databaseBeyondItsBound();
};

void TestFlagDatabase::listingSkipsHiddenEntries()
{
    FlagBoard b;
    // Nothing has been written yet, so this is the missing database: it is reported through
    // exists, with an empty list.
    FlagListing none = ReadFlagListing(b.dbPath(0));
    QVERIFY(!none.exists);
    QVERIFY(none.shown.empty());
    // A torn entry at the end is not read.
    test::writeFile(b.database(0),
        entriesBytes({ entry("A.ZIP", 1), entry("HIDDEN.ZIP", 1, 1, 5, 0, 3), entry("B.ZIP", 2) })
            + QByteArray(7, 'z'));
    const FlagListing listing = ReadFlagListing(b.dbPath(0));
    QVERIFY(listing.exists);
    QCOMPARE(listing.code, 0);
    QCOMPARE(listing.shown.size(), std::size_t(2));
    // Index 1 is B.ZIP although it is the third entry in the file, because positions in shown
    // count visible entries only. The delete and switch calls take the same kind of position, but
    // starting from 1.
    QCOMPARE(listing.shown[1].get(F::FlaggedName), std::string("B.ZIP"));
}

void TestFlagDatabase::deleteKeepsWhatTheBbsAdded()
{
    FlagBoard b;
    test::writeFile(b.database(4), entriesBytes({ entry("A.ZIP", 1), entry("B.ZIP", 1), entry("C.ZIP", 1) }));
    const FlagListing listing = ReadFlagListing(b.dbPath(4));
    // While the list is shown, the BBS appends an entry and marks one hidden.
    test::writeFile(b.database(4),
        entriesBytes(
            { entry("A.ZIP", 1), entry("B.ZIP", 1), entry("C.ZIP", 1, 1, 1000, 0, 1), entry("D.ZIP", 2) }));
    // The entry is named twice: by its place in the list, 2, and by the record that was shown
    // there. The file is read again for the change, so D.ZIP, which the listing never saw,
    // survives.
    QCOMPARE(DeleteFlaggedFile(b.dbPath(4), 2, listing.shown[1]), 0);
    // C.ZIP is gone as well as B.ZIP: entries marked hidden are dropped when a delete rewrites the
    // database.
    QCOMPARE(names(test::readFile(b.database(4))), (std::vector<std::string> { "A.ZIP", "D.ZIP" }));
    // The file was replaced as a whole: nothing is left beside it.
    QCOMPARE(QDir(b.dir + QStringLiteral("/FLAGS")).entryList(QDir::Files | QDir::Hidden),
        QStringList { "5.DAT" });
}

void TestFlagDatabase::deleteFindsTheChosenEntry_data()
{
    QTest::addColumn<QByteArray>("now");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("left");
    // The list showed A, B, C; the sysop deletes B (shown as entry 2).
    QTest::newRow("unchanged") << entriesBytes({ entry("A.ZIP", 1), entry("B.ZIP", 1), entry("C.ZIP", 1) })
                               << 0 << QStringList { "A.ZIP", "C.ZIP" };
    // B.ZIP has moved up to position 1, and position 2 now holds C.ZIP. Deleting by position alone
    // would remove the wrong entry, so the record has to decide.
    QTest::newRow("an entry before it went away")
        << entriesBytes({ entry("B.ZIP", 1), entry("C.ZIP", 1) }) << 0 << QStringList { "C.ZIP" };
    // Position 2 exists but holds C.ZIP, and B.ZIP is nowhere in the file. The delete must report
    // that the entry is gone and leave both others in place.
    QTest::newRow("it went away") << entriesBytes({ entry("A.ZIP", 1), entry("C.ZIP", 1) })
                                  << int(FlagEntryGone) << QStringList { "A.ZIP", "C.ZIP" };
}

void TestFlagDatabase::deleteFindsTheChosenEntry()
{
    // QFETCH looks a column up by the variable's name and checks its type, so both must agree with
    // the addColumn calls in the _data slot.
    QFETCH(QByteArray, now);
    QFETCH(int, code);
    QFETCH(QStringList, left);
    FlagBoard b;
    test::writeFile(b.database(0), now);
    // The same request, position 2 and B.ZIP, is made for each row; only the content of the file
    // differs.
    QCOMPARE(DeleteFlaggedFile(b.dbPath(0), 2, entry("B.ZIP", 1)), code);
    QStringList got;
    for (const std::string &n : names(test::readFile(b.database(0)))) {
        got << QString::fromStdString(n);
    }
    QCOMPARE(got, left);
}

void TestFlagDatabase::deleteLastEntryLeavesEmptyFile()
{
    FlagBoard b;
    test::writeFile(b.database(0), entriesBytes({ entry("A.ZIP", 1) }));
    QCOMPARE(DeleteFlaggedFile(b.dbPath(0), 1, entry("A.ZIP", 1)), 0);
    // An empty database is kept as a file of 0 bytes; only DeleteFlagDatabase removes the file
    // itself.
    QVERIFY(QFile::exists(b.database(0)));
    QCOMPARE(QFileInfo(b.database(0)).size(), 0);
    // A database that is gone cannot be opened for a change.
    QCOMPARE(DeleteFlaggedFile(b.dbPath(1), 1, entry("A.ZIP", 1)), int(DosFileNotFound));
}

void TestFlagDatabase::deleteWaitsForANode()
{
    FlagBoard b;
    test::writeFile(b.database(0), entriesBytes({ entry("A.ZIP", 1), entry("B.ZIP", 1) }));
    {
        // Held for a while: the change waits and then goes through.
        test::ChildLock node(b.database(0), 400);
        QVERIFY(node.held());
        // The lock is still held when the call starts, so success here shows that the change is
        // tried again after a refusal.
        QCOMPARE(DeleteFlaggedFile(b.dbPath(0), 1, entry("A.ZIP", 1)), 0);
    }
    QCOMPARE(names(test::readFile(b.database(0))), std::vector<std::string> { "B.ZIP" });
    {
        // Held longer than all attempts: nothing changes.
        test::WaitCounter waits;
        test::ChildLock node(b.database(0), 1500);
        // Counting starts after the lock has been set up, so that only the waits of the three
        // calls below are counted.
        waits.start();
        QCOMPARE(DeleteFlaggedFile(b.dbPath(0), 1, entry("B.ZIP", 1)), int(DosAccessDenied));
        QCOMPARE(SwitchFlaggedFree(b.dbPath(0), 1, entry("B.ZIP", 1)), int(DosAccessDenied));
        QCOMPARE(DeleteFlagDatabase(b.dbPath(0)), int(DosAccessDenied));
        waits.stop();
        // Each of the three calls gives up after 39 waits, 117 in total. A change to the number of
        // attempts in the code under test has to be followed here, and the lock above must still
        // outlast all of them.
        QCOMPARE(waits.count(), 3 * 39);
    }
    QCOMPARE(names(test::readFile(b.database(0))), std::vector<std::string> { "B.ZIP" });
}

void TestFlagDatabase::switchTurnsOnlyTheFreeByte()
{
    FlagBoard b;
    // H.ZIP is hidden and stands before B.ZIP, so positions in the list and in the file differ:
    // B.ZIP is second in the list but third in the file.
    const QByteArray before = entriesBytes({ entry("A.ZIP", 1), entry("H.ZIP", 1, 1, 5, 0, 9),
        entry("B.ZIP", 1, 2, 77, 0), entry("C.ZIP", 2, 1, 5, 2) });
    test::writeFile(b.database(0), before);
    QCOMPARE(SwitchFlaggedFree(b.dbPath(0), 2, entry("B.ZIP", 1, 2, 77, 0)), 0);
    QByteArray expected = before;
    // The free flag is byte 21 of a 23-byte entry. B.ZIP is at index 2 in the file, so its flag is
    // byte 2 * 23 + 21 = 67. Comparing the whole file then shows that no other byte changed and
    // that, unlike a delete, the switch keeps the hidden entry.
    expected[2 * 23 + 21] = 1;
    QCOMPARE(test::readFile(b.database(0)), expected);
    // A free byte of 2 counts as free: turned over it becomes 0.
    QCOMPARE(SwitchFlaggedFree(b.dbPath(0), 3, entry("C.ZIP", 2, 1, 5, 2)), 0);
    expected[3 * 23 + 21] = 0;
    QCOMPARE(test::readFile(b.database(0)), expected);
}

void TestFlagDatabase::deleteWholeDatabase()
{
    FlagBoard b;
    test::writeFile(b.database(0), entriesBytes({ entry("A.ZIP", 1) }));
    QCOMPARE(DeleteFlagDatabase(b.dbPath(0)), 0);
    QVERIFY(!QFile::exists(b.database(0)));
    // The file is already gone, so a second delete has to report a failure; which code it gives is
    // left open.
    QVERIFY(DeleteFlagDatabase(b.dbPath(0)) != 0);
}

void TestFlagDatabase::findFileAdds()
{
    FlagBoard b;
    const QString chosen = b.addFile(QStringLiteral("files/utils"), QStringLiteral("tool.zip"), 4321);
    // Areas written in upper case with backslashes, as a DOS board writes them;
    // the board's folders on this host are in lower case.
    b.writeConferences(
        { { "C:\\NOWHERE\\" },
            { "", b.dosFolder(QStringLiteral("files/games")), b.dosFolder(QStringLiteral("files/utils")) } },
        { false, true });
    // Record 6 has no database yet, so the call also has to create 7.DAT. It gets the host path in
    // lower case and must match it to the upper-case DOS directory.
    const FoundFile found = FindFile(b.board, 6, chosen.toStdString());
    QCOMPARE(int(found.result), int(FindFileResult::Added));
    QCOMPARE(found.fileName, std::string("TOOL.ZIP"));
    const QByteArray bytes = test::readFile(b.database(6));
    QCOMPARE(bytes.size(), 23);
    FlaggedFileRecord e;
    std::memcpy(e.data(), bytes.constData(), F::Size);
    QCOMPARE(e.get(F::FlaggedName), std::string("TOOL.ZIP"));
    QCOMPARE(int(e.get(F::FlaggedConference)), 2);
    QCOMPARE(int(e.get(F::FlaggedArea)), 3);
    QCOMPARE(e.get(F::FlaggedSize), 4321);
    QCOMPARE(int(e.byteAt(F::FlaggedFree.offset)), 1);
    QCOMPARE(int(e.get(F::FlaggedSkip)), 0);
}

void TestFlagDatabase::findFileRules_data()
{
    // The columns folder and file say what is chosen, and database is the content beforehand,
    // where empty means that no file is written. The other four are expectations; conference and
    // area are 0 when nothing matches, and entries counts what is stored afterwards.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("database");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("conference");
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("entries");
    // Conference 1: area 1 = files/utils, area 2 = files/games; conference 2
    // area 1 = files/utils again.
    QTest::newRow("first match wins") << "files/utils"
                                      << "a.zip" << QByteArray() << int(FindFileResult::Added) << 1 << 1 << 1;
    QTest::newRow("already flagged") << "files/utils"
                                     << "a.zip" << entriesBytes({ entry("A.ZIP", 1, 1) })
                                     << int(FindFileResult::AlreadyFlagged) << 1 << 1 << 1;
    // A hidden entry is missing from the listing but still blocks a second flag for the same file,
    // so the check for duplicates has to look at the stored entries and not at the visible ones.
    QTest::newRow("hidden entry counts as flagged")
        << "files/utils"
        << "a.zip" << entriesBytes({ entry("A.ZIP", 1, 1, 1, 0, 1) }) << int(FindFileResult::AlreadyFlagged)
        << 1 << 1 << 1;
    // The name alone does not make a duplicate: A.ZIP is flagged in area 1, and the one in area 2
    // is added as a second entry.
    QTest::newRow("same name in another area")
        << "files/games"
        << "a.zip" << entriesBytes({ entry("A.ZIP", 1, 1) }) << int(FindFileResult::Added) << 1 << 2 << 2;
    // The file has 23 + 7 = 30 bytes. The new entry starts at byte 23, over the torn tail, and the
    // result is 46 bytes. Appending at byte 30 would shift the entry off the 23-byte grid and make
    // it unreadable.
    QTest::newRow("a torn entry at the end is written over")
        << "files/utils"
        << "a.zip" << entriesBytes({ entry("B.ZIP", 1, 1) }) + QByteArray(7, 'z')
        << int(FindFileResult::Added) << 1 << 1 << 2;
    QTest::newRow("outside every area")
        << "upload"
        << "a.zip" << entriesBytes({ entry("A.ZIP", 1, 1) }) << int(FindFileResult::NotInArea) << 0 << 0 << 1;
    // The name has 13 characters, one more than the 12 that fit. The file does lie in an area
    // folder, yet it counts as not in an area, and no database is created.
    QTest::newRow("long name cut to 12")
        << "files/games"
        << "abcdefghijklm" << QByteArray() << int(FindFileResult::NotInArea) << 0 << 0 << 0;
}

void TestFlagDatabase::findFileRules()
{
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QFETCH(QByteArray, database);
    QFETCH(int, result);
    QFETCH(int, conference);
    QFETCH(int, area);
    QFETCH(int, entries);
    FlagBoard b;
    const QString chosen = b.addFile(folder, file, 10);
    // These two files only make sure that both area folders exist on the host, whichever folder
    // the row itself uses.
    b.addFile(QStringLiteral("files/utils"), QStringLiteral("other"), 1);
    b.addFile(QStringLiteral("files/games"), QStringLiteral("other"), 1);
    b.writeConferences(
        { { b.dosFolder(QStringLiteral("files/utils")), b.dosFolder(QStringLiteral("files/games")) },
            { b.dosFolder(QStringLiteral("files/utils")) } });
    if (!database.isEmpty()) {
        test::writeFile(b.database(0), database);
    }
    const FoundFile found = FindFile(b.board, 0, chosen.toStdString());
    QCOMPARE(int(found.result), result);
    QCOMPARE(found.conference, conference);
    QCOMPARE(found.area, area);
    const QByteArray after = test::readFile(b.database(0));
    QCOMPARE(int(after.size()), 23 * entries);
    // A refused file must not leave an empty database behind: with 0 entries expected, the file
    // must not exist at all.
    QCOMPARE(QFile::exists(b.database(0)), entries > 0);
    if (result == int(FindFileResult::Added)) {
        // New entries go to the end, so the last name is the one just added.
        QCOMPARE(QString::fromStdString(names(after).back()), file.toUpper());
    }
}

void TestFlagDatabase::findFileCreatesOnlyAMissingDatabase()
{
    FlagBoard b;
    const QString chosen = b.addFile(QStringLiteral("files"), QStringLiteral("new.arj"), 3);
    b.writeConferences({ { b.dosFolder(QStringLiteral("files")) } });
    // A database a node holds through every attempt is neither emptied nor created anew.
    const QByteArray held = entriesBytes({ entry("KEEP.ZIP", 1) });
    test::writeFile(b.database(2), held);
    {
        test::WaitCounter waits;
        test::ChildLock node(b.database(2), 1500);
        waits.start();
        // The folder matches an area, so the held database is the only obstacle. The result names
        // the step that failed, and code carries the DOS error behind it.
        const FoundFile found = FindFile(b.board, 2, chosen.toStdString());
        waits.stop();
        QCOMPARE(int(found.result), int(FindFileResult::DatabaseUnreadable));
        QCOMPARE(found.code, int(DosAccessDenied));
    }
    QCOMPARE(test::readFile(b.database(2)), held);
    // The lock object is gone after the block above, and the same call now appends to the kept
    // entry. This shows that the refusal came from the lock alone.
    QCOMPARE(int(FindFile(b.board, 2, chosen.toStdString()).result), int(FindFileResult::Added));
    QCOMPARE(names(test::readFile(b.database(2))), (std::vector<std::string> { "KEEP.ZIP", "NEW.ARJ" }));
    // Without a FLAGS folder the folder and the database are made.
    QDir(b.dir + QStringLiteral("/FLAGS")).removeRecursively();
    QCOMPARE(int(FindFile(b.board, 0, chosen.toStdString()).result), int(FindFileResult::Added));
    QCOMPARE(names(test::readFile(b.database(0))), std::vector<std::string> { "NEW.ARJ" });
}

void TestFlagDatabase::findFileWithoutConferences()
{
    FlagBoard b;
    const QString chosen = b.addFile(QStringLiteral("files"), QStringLiteral("x.zip"), 3);
    // CONFER.CFG has not been written at this point, so there are no areas to compare with. That
    // is reported as its own result and not as a file outside every area.
    QCOMPARE(
        int(FindFile(b.board, 0, chosen.toStdString()).result), int(FindFileResult::ConferencesUnreadable));
    // The comparison as the board writes it: a DOS path that is not on this host.
    b.writeConferences({ { "C:\\BBS\\FILES\\" } });
    const FoundFile found = FindFile(b.board, 0, "c:\\bbs\\files\\x.zip");
    QCOMPARE(int(found.result), int(FindFileResult::Added));
    QCOMPARE(found.fileName, std::string("X.ZIP"));
    // Without a closing backslash the last part is taken as the file name: this is a file FILES in
    // C:\BBS\, which is not an area, even though the area directory starts with the same text.
    QCOMPARE(int(FindFile(b.board, 0, "C:\\BBS\\FILES").result), int(FindFileResult::NotInArea));
}

void TestFlagDatabase::findFileStoresCodePage437_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("stored"); // empty: refused
    // The literal is split after \x9A because a hex escape takes in every hex digit that follows,
    // and the B and E of BER would be read as part of it. The other rows are split for the same
    // reason.
    QTest::newRow("a capital umlaut") << QString::fromUtf8("ÜBER.ZIP")
                                      << QByteArray("\x9A"
                                                    "BER.ZIP");
    // Only 'a'..'z' are upper-cased, as everywhere.
    QTest::newRow("a small umlaut") << QString::fromUtf8("über.zip")
                                    << QByteArray("\x81"
                                                  "BER.ZIP");
    // The name takes 15 bytes in UTF-8 but 12 in code page 437, just what fits. The length
    // therefore has to be checked after the conversion; counting host bytes would refuse a valid
    // name.
    QTest::newRow("twelve characters, more bytes") << QString::fromUtf8("ÄÖÜABCDE.ZIP")
                                                   << QByteArray("\x8E\x99\x9A"
                                                                 "ABCDE.ZIP");
    QTest::newRow("a character code page 437 lacks") << QString::fromUtf8("€URO.ZIP") << QByteArray();
}

void TestFlagDatabase::findFileStoresCodePage437()
{
    // The BBS stores names in code page 437; the host names files in UTF-8.
    QFETCH(QString, file);
    QFETCH(QByteArray, stored);
    FlagBoard b;
    const QString chosen = b.addFile(QStringLiteral("files"), file, 12);
    b.writeConferences({ { b.dosFolder(QStringLiteral("files")) } });
    const FoundFile found = FindFile(b.board, 0, QFile::encodeName(chosen).toStdString());
    if (stored.isEmpty()) {
        QCOMPARE(int(found.result), int(FindFileResult::NameNotInCodePage));
        // The name is refused before anything is written, so no database appears.
        QVERIFY(!QFile::exists(b.database(0)));
        return;
    }
    QCOMPARE(int(found.result), int(FindFileResult::Added));
    // fileName holds code page 437 bytes, so it is compared as bytes; reading it as UTF-8 text
    // would garble the umlauts.
    QCOMPARE(QByteArray::fromStdString(found.fileName), stored);
    QCOMPARE(names(test::readFile(b.database(0))), std::vector<std::string> { stored.toStdString() });
    // The size is 4 bytes at offset 15, lowest byte first, so 12 is stored as 0C 00 00 00. The
    // explicit length 4 is needed because QByteArray would otherwise stop at the first zero byte.
    QCOMPARE(test::readFile(b.database(0)).mid(15, 4), QByteArray("\x0C\x00\x00\x00", 4)); // its size
    // Chosen again, it is found as flagged.
    QCOMPARE(int(FindFile(b.board, 0, QFile::encodeName(chosen).toStdString()).result),
        int(FindFileResult::AlreadyFlagged));
}

void TestFlagDatabase::databaseNeverWrittenThroughALink_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("delete an entry") << "delete";
    QTest::newRow("switch free and pay") << "switch";
    QTest::newRow("add a file") << "add";
    QTest::newRow("add a file through a dangling link") << "add-dangling";
}

void TestFlagDatabase::databaseNeverWrittenThroughALink()
{
    // FLAGS\1.DAT is a link planted to a file outside the board: every change
    // is refused and says why; the file outside stays as it was, and nothing
    // is made where a dangling link points.
    QFETCH(QString, change);
    FlagBoard b;
    const QString outside = test::makeTempDir();
    const QByteArray victim = entriesBytes({ entry("A.ZIP", 1) });
    test::writeFile(outside + "/victim", victim);
    const bool dangling = change == "add-dangling";
    // The link takes the place of 1.DAT. It points to the existing victim or, for the dangling
    // row, to a name that does not exist, where opening for creation would otherwise make a new
    // file.
    QVERIFY(QFile::link(outside + (dangling ? "/made" : "/victim"), b.database(0)));
    const QString chosen = b.addFile(QStringLiteral("files"), QStringLiteral("b.zip"), 3);
    b.writeConferences({ { b.dosFolder(QStringLiteral("files")) } });
    int code = DosOk;
    if (change == "delete") {
        code = DeleteFlaggedFile(b.dbPath(0), 1, entry("A.ZIP", 1));
    } else if (change == "switch") {
        code = SwitchFlaggedFree(b.dbPath(0), 1, entry("A.ZIP", 1));
    } else {
        const FoundFile found = FindFile(b.board, 0, chosen.toStdString());
        QCOMPARE(int(found.result), int(FindFileResult::DatabaseUnreadable));
        code = found.code;
    }
    QCOMPARE(code, int(DosAccessDenied));
    // The code alone is the same as for a locked database; the recorded cause tells the two apart.
    // It describes the latest failure, so it is read before any further call that could fail.
    QCOMPARE(int(LastDosFailure().cause), int(DosCause::Link));
    QVERIFY(QString::fromStdString(LastFailureCause())
                .endsWith("is a symbolic link; Korvale does not write through links"));
    QCOMPARE(test::readFile(outside + "/victim"), victim);
    QVERIFY(!QFile::exists(outside + "/made"));
    // The link itself must survive too. A delete that replaces the file as a whole could put a
    // regular file in its place without touching the victim, and the check of the victim would not
    // notice.
    QVERIFY(QFileInfo(b.database(0)).isSymLink());
}

void TestFlagDatabase::databaseBeyondItsBound_data()
{
    QTest::addColumn<qint64>("entries");
    QTest::newRow("one entry more than the bound") << qint64(MaxFlagEntries + 1);
    // 92,000,000 bytes divided by 23 is exactly 4,000,000, so the file ends on a whole entry and
    // its size can be checked as entries * 23.
    QTest::newRow("a sparse file of 92 MB") << qint64(92) * 1000 * 1000 / 23;
}

void TestFlagDatabase::databaseBeyondItsBound()
{
    // A database far beyond what a user flags is shown in part, never read
    // whole, and changed only as a whole (deleted).
    QFETCH(qint64, entries);
    FlagBoard b;
    const QByteArray first = entriesBytes({ entry("FIRST.ZIP", 1) });
    test::writeFile(b.database(0), first);
    // Growing the file with truncate fills it with zero bytes without writing them out, so a huge
    // database costs little time or disk space. The zero entries have a skip byte of 0 and
    // therefore count as visible.
    QVERIFY(::truncate(QFile::encodeName(b.database(0)).constData(), entries * 23) == 0);
    const FlagListing listing = ReadFlagListing(b.dbPath(0));
    QCOMPARE(listing.code, int(DosOk));
    QVERIFY(listing.partial);
    // The full number of entries is reported although only MaxFlagEntries of them are listed, so
    // the caller can tell how much is not shown.
    QCOMPARE(listing.entries, entries);
    QCOMPARE(qint64(listing.shown.size()), qint64(MaxFlagEntries));
    QCOMPARE(listing.shown.front().get(F::FlaggedName), std::string("FIRST.ZIP"));

    // The entry is the very first one and would be found at once, but a rewrite needs the whole
    // file, so the change is refused on the size alone.
    QCOMPARE(DeleteFlaggedFile(b.dbPath(0), 1, listing.shown.front()), int(DosAccessDenied));
    QCOMPARE(int(LastDosFailure().cause), int(DosCause::TooLarge));
    QVERIFY(QString::fromStdString(LastFailureCause()).contains(QString::number(entries) + " entries"));
    QCOMPARE(SwitchFlaggedFree(b.dbPath(0), 1, listing.shown.front()), int(DosAccessDenied));
    const QString chosen = b.addFile(QStringLiteral("files"), QStringLiteral("b.zip"), 3);
    b.writeConferences({ { b.dosFolder(QStringLiteral("files")) } });
    QCOMPARE(int(FindFile(b.board, 0, chosen.toStdString()).result), int(FindFileResult::DatabaseUnreadable));
    QCOMPARE(QFileInfo(b.database(0)).size(), entries * 23);
    QFile stored(b.database(0));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    // Together with the unchanged size, this shows that none of the three refused changes cut the
    // file short or touched its first entry.
    QCOMPARE(stored.read(23), first);
    stored.close();
    // Deleting the database does not depend on the number of entries, so it remains the way out
    // for one that is too large to edit.
    QCOMPARE(DeleteFlagDatabase(b.dbPath(0)), int(DosOk));
    QVERIFY(!QFile::exists(b.database(0)));
}

// The tests need no windows, so they run with a QCoreApplication and without a display. The moc
// include has to stay below, because the class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestFlagDatabase)
#include "tst_flagdatabase.moc"
