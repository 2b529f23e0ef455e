/*
 * Checks that file access follows DOS rules on the host's file system: names match in any case,
 * drive letters go through links, share modes exclude each other, and failures come back as DOS
 * error codes. The tests lay out files with plain Qt calls, act through DosFile, DosRename,
 * AtomicFileWriter or the user base functions, and then look at the result on disk. Lock conflicts
 * are made inside one process, with two or more DosFile objects on the same file. Retry tests
 * replace the real wait by a delay handler, which cleanup() removes after each test.
 */
#include "TestSupport.h"

#include "bbsfiles/UserBase.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/DosPath.h"
#include "dos/Helpers.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>

#include <algorithm>

#include <unistd.h>

using namespace korvale;

using test::dosDir;
using test::readFile;
using test::writeFile;

class TestDosFile : public QObject
{
    Q_OBJECT
private slots:
    // The handlers set by the retry tests refer to their locals, so none may stay installed once
    // the test has returned.
    void cleanup() { SetDelayHandler(nullptr); }

    void caseInsensitivePaths_data();
    void caseInsensitivePaths();
    void driveLetters();
    void lockedFileRefusesSharedOpen();
    void sharedOpensDoNotConflict();
    void retryWaitsBetweenAttempts();
    void retrySucceedsWhenLockGoesAway();
    void openErrors_data();
    void openErrors();
    void renameNeverReplaces();
    void atomicReplace();
    void truncateWaitsForTheLock();
};

// onDisk is created exactly as written and asked is looked up. In the last row "A\\\\B.DAT" is A,
// two backslashes and B.DAT, and it still finds a/b.dat: a run of separators counts as one.
void TestDosFile::caseInsensitivePaths_data()
{
    QTest::addColumn<QString>("onDisk");
    QTest::addColumn<QString>("asked");

    QTest::newRow("upper-cased board finds lower-case file") << "flags/12.dat" << "FLAGS\\12.DAT";
    QTest::newRow("mixed separators") << "Sub/Dir/File.Txt" << "sub\\DIR/file.TXT";
    QTest::newRow("exact name") << "USERS.DAT" << "USERS.DAT";
    QTest::newRow("repeated separators") << "a/b.dat" << "A\\\\B.DAT";
}

void TestDosFile::caseInsensitivePaths()
{
    QFETCH(QString, onDisk);
    QFETCH(QString, asked);
    const QString root = test::makeTempDir() + "/Board";
    // The folders inside the name, such as Sub/Dir, must exist before the file can be written.
    QDir().mkpath(QFileInfo(root + "/" + onDisk).path());
    writeFile(root + "/" + onDisk, "x");

    // The board directory itself is named in upper case, as VELMORA comes in.
    const std::string upperRoot = UpperText(QFileInfo(root).absoluteFilePath().toStdString());
    QVERIFY(FileExists(upperRoot + "\\" + asked.toStdString()));
    // resolve() gives back the spelling on disk, not the one asked for: FLAGS\12.DAT under the
    // upper-cased root becomes .../Board/flags/12.dat.
    QCOMPARE(QString::fromStdString(DosPath::resolve(upperRoot + "\\" + asked.toStdString())),
             QFileInfo(root + "/" + onDisk).absoluteFilePath());
}

void TestDosFile::driveLetters()
{
    const QString programDir = test::makeTempDir();
    const QString target = test::makeTempDir() + "/bbs2";
    QDir().mkpath(target);
    // 1781 bytes is one user record, which is why the drive root counts 1 user below.
    writeFile(target + "/users.dat", QByteArray(1781, 'u'));
    QDir().mkpath(programDir + "/dosdevices");
    // The link is called "n:" in lower case, while the paths below ask for "N:".
    QVERIFY(QFile::link(target, programDir + "/dosdevices/n:"));

    DosPath::setDeviceRoot(dosDir(programDir));
    QCOMPARE(CountUsers("N:\\BBS2\\"), 0); // the link is the drive root, not the folder
    QCOMPARE(CountUsers("N:\\"), 1);
    QVERIFY(!FileExists("Q:\\USERS.DAT")); // no such drive: the path does not exist
    // The device root applies to the whole process; later tests must not look up drives in this
    // test's folder.
    DosPath::setDeviceRoot(std::string());
}

void TestDosFile::lockedFileRefusesSharedOpen()
{
    const QString dir = test::makeTempDir();
    writeFile(dir + "/NODE.CFG", QByteArray(346, 0));
    DosFile node;
    // Both handles belong to this process. A classic record lock belongs to the process and would
    // not refuse the second open, so the lock has to belong to the open file.
    QCOMPARE(node.open(dosDir(dir) + "NODE.CFG", ShareMode::Exclusive), int(DosOk));

    DosFile reader;
    QCOMPARE(reader.open(dosDir(dir) + "node.cfg", ShareMode::ReadShared), int(DosAccessDenied));
    QCOMPARE(reader.open(dosDir(dir) + "node.cfg", ShareMode::ReadWrite), int(DosAccessDenied));
    node.close();
    // The same object is used after two refused opens: a failed open must leave it ready for
    // another try.
    QCOMPARE(reader.open(dosDir(dir) + "node.cfg", ShareMode::ReadShared), int(DosOk));
}

void TestDosFile::sharedOpensDoNotConflict()
{
    const QString dir = test::makeTempDir();
    writeFile(dir + "/USERS.DAT", QByteArray(1781, 0));
    DosFile a;
    DosFile b;
    QCOMPARE(a.open(dosDir(dir) + "USERS.DAT", ShareMode::ReadShared), int(DosOk));
    QCOMPARE(b.open(dosDir(dir) + "USERS.DAT", ShareMode::ReadWrite), int(DosOk));
    // But a node that wants the file for itself is refused while we read it.
    DosFile node;
    // a and b are both still open here, and either one is enough to refuse an exclusive open.
    QCOMPARE(node.open(dosDir(dir) + "USERS.DAT", ShareMode::Exclusive), int(DosAccessDenied));
}

void TestDosFile::retryWaitsBetweenAttempts()
{
    const QString dir = test::makeTempDir();
    writeFile(dir + "/USERS.DAT", QByteArray(1781 * 2, 0));
    DosFile node;
    QCOMPARE(node.open(dosDir(dir) + "USERS.DAT", ShareMode::Exclusive), int(DosOk));

    int waits = 0;
    QList<int> lengths;
    // The handler only takes notes and returns at once, so 39 waits of 100 ms do not cost 3.9 real
    // seconds.
    SetDelayHandler([&](int ms) {
        ++waits;
        lengths << ms;
    });
    UserRecord record;
    QVERIFY(!ReadUserRecord(dosDir(dir), 0, record));
    QCOMPARE(waits, 39); // 40 attempts, a 100 ms wait between two of them
    // all_of also holds for an empty list; the count of 39 checked before it rules that out.
    QVERIFY(std::all_of(lengths.begin(), lengths.end(), [](int ms) { return ms == 100; }));

    waits = 0;
    QCOMPARE(WriteUserRecord(dosDir(dir), 0, record), int(DosAccessDenied));
    QCOMPARE(waits, 39);
    waits = 0;
    // CountUsers has no error code to return: a locked file gives 0, just like a missing one. The
    // 39 waits show that it did try.
    QCOMPARE(CountUsers(dosDir(dir)), 0);
    QCOMPARE(waits, 39);
}

void TestDosFile::retrySucceedsWhenLockGoesAway()
{
    const QString dir = test::makeTempDir();
    QByteArray bytes(1781 * 2, 0);
    // Record 1 starts at byte 1781. Its first field is the user name, stored as a length byte (5)
    // followed by the characters from byte 1782 on.
    bytes[1781] = 5;
    memcpy(bytes.data() + 1782, "Alice", 5);
    writeFile(dir + "/USERS.DAT", bytes);
    DosFile node;
    QCOMPARE(node.open(dosDir(dir) + "USERS.DAT", ShareMode::Exclusive), int(DosOk));

    int waits = 0;
    // The node lets go during the tenth wait. Ten attempts were refused by then, the eleventh
    // succeeds, and no further wait is made.
    SetDelayHandler([&](int) {
        if (++waits == 10) {
            node.close();
        }
    });
    UserRecord record;
    QVERIFY(ReadUserRecord(dosDir(dir), 1, record));
    QCOMPARE(waits, 10);
    QCOMPARE(record.get(UserRecord::UserName), std::string("Alice"));
}

void TestDosFile::openErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("code");

    QTest::newRow("missing file") << "missing.dat" << int(ShareMode::ReadShared) << int(DosFileNotFound);
    // A missing last part of the path is "file not found", while a missing folder before it is
    // "path not found".
    QTest::newRow("missing folder") << "nowhere/missing.dat" << int(ShareMode::ReadShared) << int(DosPathNotFound);
    QTest::newRow("folder as a file") << "adir" << int(ShareMode::ReadShared) << int(DosAccessDenied);
    QTest::newRow("folder opened for writing") << "adir" << int(ShareMode::ReadWrite) << int(DosAccessDenied);
    QTest::newRow("empty name") << "" << int(ShareMode::ReadShared) << int(DosFileNotFound);
    // A FIFO where a file should be is refused at once instead of blocking the open.
    QTest::newRow("fifo read") << "apipe" << int(ShareMode::ReadShared) << int(DosAccessDenied);
    QTest::newRow("fifo write") << "apipe" << int(ShareMode::ReadWrite) << int(DosAccessDenied);
}

void TestDosFile::openErrors()
{
    QFETCH(QString, name);
    QFETCH(int, mode);
    QFETCH(int, code);
    const QString dir = test::makeTempDir();
    QDir().mkpath(dir + "/adir");
    QCOMPARE(::mkfifo(QFile::encodeName(dir + "/apipe").constData(), 0600), 0);
    DosFile file;
    // An empty name is passed on as it is. With the folder put in front it would name the folder
    // itself and test another case.
    const std::string path = name.isEmpty() ? std::string() : dosDir(dir) + name.toStdString();
    QCOMPARE(file.open(path, static_cast<ShareMode>(mode)), code);
    // No row opens successfully, so the object must report itself closed in each of them.
    QVERIFY(!file.isOpen());
}

void TestDosFile::renameNeverReplaces()
{
    const QString dir = test::makeTempDir();
    writeFile(dir + "/USERS.DAT", "new");
    writeFile(dir + "/USERS.BAK", "old");
    // The target is asked for as users.bak but exists as USERS.BAK. On a case-sensitive disk a
    // plain rename would succeed and leave two spellings side by side.
    QCOMPARE(DosRename(dosDir(dir) + "USERS.DAT", dosDir(dir) + "users.bak"), int(DosAccessDenied));
    QCOMPARE(readFile(dir + "/USERS.DAT"), QByteArray("new"));
    QCOMPARE(readFile(dir + "/USERS.BAK"), QByteArray("old"));

    // The source is found in any case; the new name does not exist yet and is created as spelled.
    QCOMPARE(DosRename(dosDir(dir) + "users.dat", dosDir(dir) + "USERS.$$$"), int(DosOk));
    QCOMPARE(readFile(dir + "/USERS.$$$"), QByteArray("new"));
    QVERIFY(!QFile::exists(dir + "/USERS.DAT"));
    QCOMPARE(DosRename(dosDir(dir) + "gone.dat", dosDir(dir) + "x.dat"), int(DosFileNotFound));
}

void TestDosFile::atomicReplace()
{
    const QString dir = test::makeTempDir();
    writeFile(dir + "/users.dat", "old contents");
    {
        // The inner block ends the writer's life without commit(), so its destructor has to clean
        // up.
        AtomicFileWriter writer;
        QCOMPARE(writer.open(dosDir(dir) + "USERS.DAT"), int(DosOk));
        writer.write("half", 4);
        // Dropped without commit: the old file stays, no temporary is left.
    }
    QCOMPARE(readFile(dir + "/users.dat"), QByteArray("old contents"));
    // Hidden files are listed too, so a leftover temporary with a leading dot would be counted.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 1);

    AtomicFileWriter writer;
    QCOMPARE(writer.open(dosDir(dir) + "USERS.DAT"), int(DosOk));
    writer.write("new contents", 12);
    QCOMPARE(writer.commit(), int(DosOk));
    QCOMPARE(readFile(dir + "/users.dat"), QByteArray("new contents"));
    // Still one file: the temporary is gone, and the new contents went to users.dat instead of a
    // second file called USERS.DAT.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestDosFile::truncateWaitsForTheLock()
{
    // Creating a file anew must not empty it while a node holds it.
    const QString dir = test::makeTempDir();
    writeFile(dir + "/KORVALE.IDX", "entries");
    DosFile node;
    QCOMPARE(node.open(dosDir(dir) + "KORVALE.IDX", ShareMode::Exclusive), int(DosOk));
    DosFile again;
    // Opening with the system's own truncate flag would empty the file before the lock could be
    // tested, so the emptying has to wait until the lock is granted.
    QCOMPARE(again.open(dosDir(dir) + "KORVALE.IDX", ShareMode::ReadWrite, CreateMode::Truncate),
             int(DosAccessDenied));
    QCOMPARE(readFile(dir + "/KORVALE.IDX"), QByteArray("entries"));
}

QTEST_GUILESS_MAIN(TestDosFile)
#include "tst_dosfile.moc"
