// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildLock.h"
#include "TestSupport.h"

#include "bbsfiles/UserBase.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/DosFolder.h"
#include "dos/DosPath.h"
#include "dos/FileHelpers.h"
#include "dos/FileOwner.h"
#include "dos/LockRetry.h"
#include "dos/TextHelpers.h"
#include "dos/WaitHelpers.h"
#include "dos/WriteGate.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>

#include <unistd.h>

using namespace korvale;

using test::bbsBoard;
using test::dosDir;
using test::readFile;
using test::writeFile;

// One call of the file layer, answering its DOS code.
using FileStep = std::function<int()>;
// Checks the DOS-style file layer on real temporary folders: names found in any letter case, share
// modes enforced by locks, waiting for a locked file, failures with code and cause, and writes
// that land whole or leave the old file. Tests prepare the disk with Qt or POSIX calls, run the
// layer on a DOS path and mostly look at the disk from outside again. Delay handler, device root,
// read-only board and last failure are shared state, so a test resets what it set and reads the
// failure before the next call of the layer. Some rows need root or a mounted file system and are
// skipped without.
Q_DECLARE_METATYPE(FileStep)

class TestDosFile : public QObject
{
    Q_OBJECT
private slots:
    // The delay handlers of these tests refer to local variables, so they must be gone once the
    // test has returned, also when a check ended it early.
    void cleanup() { SetDelayHandler(nullptr); }

    void caseInsensitivePaths_data();
    void caseInsensitivePaths();
    void oldFoldersShowTheirChanges_data();
    void oldFoldersShowTheirChanges();
    void driveLetters();
    void lockedFileRefusesSharedOpen();
    void sharedOpensDoNotConflict();
    void retryWaitsBetweenAttempts();
    void retrySucceedsWhenLockGoesAway();
    void openErrors_data();
    void openErrors();
    void onlyLocksAreWaitedFor_data();
    void onlyLocksAreWaitedFor();
    void failedWriteKeepsTheLength_data();
    void failedWriteKeepsTheLength();
    void replacementsKeepTheOwner();
    void ownerQuestionSaysWhatIsKept_data();
    void ownerQuestionSaysWhatIsKept();
    void readOnlyBoardRefusesEveryWrite();
    void temporaryNames_data();
    void temporaryNames();
    void emptyNameIsNoFile_data();
    void emptyNameIsNoFile();
    void renameNeverReplaces();
    void atomicReplace();
    void wholeFileWrite_data();
    void wholeFileWrite();
    void truncateWaitsForTheLock();
};

void TestDosFile::caseInsensitivePaths_data()
{
    QTest::addColumn<QString>("onDisk");
    QTest::addColumn<QString>("asked");

    // Columns are the name as it stands on disk and the name a caller asks for, both relative to
    // the board folder.
    QTest::newRow("upper-cased board finds lower-case file") << "flags/12.dat"
                                                             << "FLAGS\\12.DAT";
    QTest::newRow("mixed separators") << "Sub/Dir/File.Txt"
                                      << "sub\\DIR/file.TXT";
    QTest::newRow("exact name") << "USERS.DAT"
                                << "USERS.DAT";
    QTest::newRow("repeated separators") << "a/b.dat"
                                         << "A\\\\B.DAT";
}

void TestDosFile::caseInsensitivePaths()
{
    QFETCH(QString, onDisk);
    QFETCH(QString, asked);
    // The mixed-case Board folder makes sure that the upper-cased root differs from what is on
    // disk.
    const QString root = test::makeTempDir() + "/Board";
    QDir().mkpath(QFileInfo(root + "/" + onDisk).path());
    writeFile(root + "/" + onDisk, "x");

    // The board directory itself is named in upper case, as VELMORA comes in.
    const std::string upperRoot = UpperText(QFileInfo(root).absoluteFilePath().toStdString());
    QVERIFY(FileExists(upperRoot + "\\" + asked.toStdString()));
    // The result must carry the spelling on disk in every part of the path, including the folders
    // above the board.
    QCOMPARE(QString::fromStdString(DosPath::resolve(upperRoot + "\\" + asked.toStdString())),
        QFileInfo(root + "/" + onDisk).absoluteFilePath());
}

void TestDosFile::oldFoldersShowTheirChanges_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("asked");

    // A name is empty where no file stands; the name found is the one as given then.
    QTest::newRow("a file created") << ""
                                    << "new.dat"
                                    << "NEW.DAT";
    // Only the letters' case differs, so the path asked for matches before and after; what must
    // change is the spelling returned, from old.dat to Old.Dat.
    QTest::newRow("a file renamed to other letters") << "old.dat"
                                                     << "Old.Dat"
                                                     << "OLD.DAT";
    QTest::newRow("a file deleted") << "gone.dat"
                                    << ""
                                    << "GONE.DAT";
}

// A folder last changed long ago (every listing of it is trusted at once) is
// looked at, a node changes a file in it, and the next look sees the change.
void TestDosFile::oldFoldersShowTheirChanges()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, asked);
    const QString folder = test::makeTempDir() + "/FLAGS";
    QVERIFY(QDir().mkpath(folder));
    if (!before.isEmpty()) {
        writeFile(folder + "/" + before, "x");
    }
    timespec now {};
    QCOMPARE(::clock_gettime(CLOCK_REALTIME, &now), 0);
    const timespec anHourAgo[2] = { { now.tv_sec - 3600, 0 }, { now.tv_sec - 3600, 0 } };
    // This comes after the first file is written, since creating an entry would set the folder's
    // time back to now.
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), anHourAgo, 0), 0);
    const std::string path = dosDir(folder) + asked.toStdString();
    const QString found = QString::fromStdString(DosPath::resolve(path));
    // This first look gives the layer a chance to remember the listing. A name with no file behind
    // it comes back with the letters it was asked with.
    QCOMPARE(found, folder + "/" + (before.isEmpty() ? asked : before));

    // Both names given means a rename, only the new one a creation, only the old one a deletion.
    if (!before.isEmpty() && !after.isEmpty()) {
        QVERIFY(QFile::rename(folder + "/" + before, folder + "/" + after));
    } else if (!after.isEmpty()) {
        writeFile(folder + "/" + after, "x");
    } else {
        QVERIFY(QFile::remove(folder + "/" + before));
    }
    // A listing remembered from the first look would give the old spelling here, or miss a new
    // file.
    QCOMPARE(
        QString::fromStdString(DosPath::resolve(path)), folder + "/" + (after.isEmpty() ? asked : after));
    QCOMPARE(FileExists(path), !after.isEmpty());
}

void TestDosFile::driveLetters()
{
    const QString programDir = test::makeTempDir();
    const QString target = test::makeTempDir() + "/bbs2";
    QDir().mkpath(target);
    // A user record is 1781 bytes long, so this file counts as one user.
    writeFile(target + "/users.dat", QByteArray(1781, 'u'));
    QDir().mkpath(programDir + "/dosdevices");
    QVERIFY(QFile::link(target, programDir + "/dosdevices/n:"));

    DosPath::setDeviceRoot(dosDir(programDir));
    QCOMPARE(CountUsers(Board::ofBbsDir("N:\\BBS2\\")), 0); // the link is the drive root, not the folder
    QCOMPARE(CountUsers(Board::ofBbsDir("N:\\")), 1);
    QVERIFY(!FileExists("Q:\\USERS.DAT")); // no such drive: the path does not exist
    // The root is set for the whole program; left in place, later tests would look up drives in
    // this test's folder.
    DosPath::setDeviceRoot(std::string());
}

void TestDosFile::lockedFileRefusesSharedOpen()
{
    const QString dir = test::makeTempDir();
    writeFile(dir + "/NODE.CFG", QByteArray(346, 0));
    DosFile node;
    // Both files are opened by this one process and still conflict, so the lock has to belong to
    // the open file. Classic record locks belong to the process and would let the second open
    // through.
    QCOMPARE(node.open(dosDir(dir) + "NODE.CFG", ShareMode::Exclusive), int(DosOk));

    DosFile reader;
    QCOMPARE(reader.open(dosDir(dir) + "node.cfg", ShareMode::ReadShared), int(DosAccessDenied));
    QCOMPARE(reader.open(dosDir(dir) + "node.cfg", ShareMode::ReadWrite), int(DosAccessDenied));
    node.close();
    // The reader object that was refused twice can be used again without closing it first.
    QCOMPARE(reader.open(dosDir(dir) + "node.cfg", ShareMode::ReadShared), int(DosOk));
}

void TestDosFile::sharedOpensDoNotConflict()
{
    const QString dir = test::makeTempDir();
    writeFile(dir + "/USERS.DAT", QByteArray(1781, 0));
    DosFile a;
    DosFile b;
    QCOMPARE(a.open(dosDir(dir) + "USERS.DAT", ShareMode::ReadShared), int(DosOk));
    // Opening for reading and writing still shares the file; it is Exclusive that keeps others
    // out.
    QCOMPARE(b.open(dosDir(dir) + "USERS.DAT", ShareMode::ReadWrite), int(DosOk));
    // But a node that wants the file for itself is refused while we read it.
    DosFile node;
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
    // The handler takes the place of the real delay, so the 39 waits cost no time.
    SetDelayHandler([&](int ms) {
        ++waits;
        lengths << ms;
    });
    UserRecord record;
    QVERIFY(!ReadUserRecord(bbsBoard(dir), 0, record));
    QCOMPARE(waits, 39); // 40 attempts, a 100 ms wait between two of them
    QVERIFY(std::all_of(lengths.begin(), lengths.end(), [](int ms) { return ms == 100; }));

    waits = 0;
    // The record was never filled, because the read failed; its content does not matter, as the
    // write is refused before it could land.
    QCOMPARE(WriteUserRecord(bbsBoard(dir), 0, record), int(DosAccessDenied));
    QCOMPARE(waits, 39);
    waits = 0;
    // A base that stays locked through the attempts counts as 0 users, although the file holds two
    // records.
    QCOMPARE(CountUsers(bbsBoard(dir)), 0);
    QCOMPARE(waits, 39);
}

void TestDosFile::retrySucceedsWhenLockGoesAway()
{
    const QString dir = test::makeTempDir();
    QByteArray bytes(1781 * 2, 0);
    // The second record starts at byte 1781. Its first byte is the length of the name, 5, and the
    // letters follow from 1782.
    bytes[1781] = 5;
    memcpy(bytes.data() + 1782, "Alice", 5);
    writeFile(dir + "/USERS.DAT", bytes);
    DosFile node;
    QCOMPARE(node.open(dosDir(dir) + "USERS.DAT", ShareMode::Exclusive), int(DosOk));

    int waits = 0;
    SetDelayHandler([&](int) {
        // The lock goes during wait 10, so attempt 11 opens the file and no further wait is made.
        if (++waits == 10) {
            node.close();
        }
    });
    UserRecord record;
    QVERIFY(ReadUserRecord(bbsBoard(dir), 1, record));
    QCOMPARE(waits, 10);
    QCOMPARE(record.get(UserRecord::UserName), std::string("Alice"));
}

// Modes, link policies and codes travel as int and are cast back in the test. The cause is
// compared for failing rows only.
void TestDosFile::openErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("create");
    QTest::addColumn<int>("links");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("cause");

    const int read = int(ShareMode::ReadShared);
    const int write = int(ShareMode::ReadWrite);
    const int existing = int(CreateMode::OpenExisting);
    const int follow = int(LinkPolicy::Follow);
    const int refuse = int(LinkPolicy::Refuse);
    QTest::newRow("missing file") << "missing.dat" << read << existing << follow << int(DosFileNotFound)
                                  << int(DosCause::NotFound);
    // A missing folder on the way has a code of its own, different from a missing file in an
    // existing folder.
    QTest::newRow("missing folder") << "nowhere/missing.dat" << read << existing << follow
                                    << int(DosPathNotFound) << int(DosCause::FolderNotFound);
    QTest::newRow("folder as a file")
        << "adir" << read << existing << follow << int(DosAccessDenied) << int(DosCause::Directory);
    QTest::newRow("folder opened for writing")
        << "adir" << write << existing << follow << int(DosAccessDenied) << int(DosCause::Directory);
    QTest::newRow("empty name") << "" << read << existing << follow << int(DosFileNotFound)
                                << int(DosCause::NotFound);
    // A FIFO where a file should be is refused at once instead of blocking the open.
    QTest::newRow("fifo read") << "apipe" << read << existing << follow << int(DosAccessDenied)
                               << int(DosCause::Fifo);
    QTest::newRow("fifo write") << "apipe" << write << existing << follow << int(DosAccessDenied)
                                << int(DosCause::Fifo);
    // A link planted where Korvale writes is never written through; reading follows.
    QTest::newRow("link read") << "alink" << read << existing << refuse << int(DosOk) << int(DosCause::None);
    // The same link that may be read under Refuse is turned down as soon as the open asks for
    // writing.
    QTest::newRow("link written") << "alink" << write << existing << refuse << int(DosAccessDenied)
                                  << int(DosCause::Link);
    // With Follow the write goes through the link, so the policy decides here, not the link
    // itself.
    QTest::newRow("link of a node's file written")
        << "alink" << write << existing << follow << int(DosOk) << int(DosCause::None);
    QTest::newRow("link emptied") << "alink" << write << int(CreateMode::Truncate) << refuse
                                  << int(DosAccessDenied) << int(DosCause::Link);
    // The link's target does not exist, but the name is taken by the link, and CreateNew wants a
    // free name. Following it would make a file outside the folder.
    QTest::newRow("made anew over a dangling link")
        << "dangling" << write << int(CreateMode::CreateNew) << follow << int(DosAccessDenied)
        << int(DosCause::Exists);
    QTest::newRow("made anew over a file") << "afile" << write << int(CreateMode::CreateNew) << follow
                                           << int(DosAccessDenied) << int(DosCause::Exists);
}

void TestDosFile::openErrors()
{
    QFETCH(QString, name);
    QFETCH(int, mode);
    QFETCH(int, create);
    QFETCH(int, links);
    QFETCH(int, code);
    QFETCH(int, cause);
    const QString dir = test::makeTempDir();
    const QString outside = test::makeTempDir();
    QDir().mkpath(dir + "/adir");
    // A plain blocking open of a FIFO waits until the other end is opened too, which would hang
    // the test.
    QCOMPARE(::mkfifo(QFile::encodeName(dir + "/apipe").constData(), 0600), 0);
    writeFile(outside + "/target", "outside");
    writeFile(dir + "/afile", "inside");
    QVERIFY(QFile::link(outside + "/target", dir + "/alink"));
    QVERIFY(QFile::link(outside + "/made", dir + "/dangling"));
    // Clears what an earlier row left, so that a cause found below comes from this open.
    ClearDosFailure();
    DosFile file;
    // An empty name is handed over as an empty path; with the folder in front it would name the
    // folder instead.
    const std::string path = name.isEmpty() ? std::string() : dosDir(dir) + name.toStdString();
    QCOMPARE(file.open(path, static_cast<ShareMode>(mode), static_cast<CreateMode>(create),
                 static_cast<LinkPolicy>(links)),
        code);
    QCOMPARE(file.isOpen(), code == DosOk);
    if (code != DosOk) {
        QCOMPARE(int(LastDosFailure().cause), cause);
        // The failure keeps the path as the caller gave it, not the resolved one.
        QCOMPARE(LastDosFailure().path, path);
    }
    file.close();
    // Nothing outside the folder changed, nothing was made there.
    QCOMPARE(readFile(outside + "/target"), QByteArray("outside"));
    // This is the target of the dangling link, which must not come into being.
    QVERIFY(!QFile::exists(outside + "/made"));
    QCOMPARE(readFile(dir + "/afile"), QByteArray("inside"));
}

void TestDosFile::onlyLocksAreWaitedFor_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("waits");
    QTest::addColumn<int>("cause");
    QTest::addColumn<QString>("told");
    // The 39 waits are the gaps between 40 attempts. The %1 in the text is replaced by the path as
    // it was asked for.
    QTest::newRow("a node's lock") << "lock" << 39 << int(DosCause::Locked) << "a node holds %1 locked";
    QTest::newRow("a folder") << "folder" << 0 << int(DosCause::Directory) << "%1 is a folder, not a file";
    QTest::newRow("a FIFO") << "fifo" << 0 << int(DosCause::Fifo) << "%1 is a named pipe (FIFO), not a file";
    QTest::newRow("a read-only file system")
        << "read-only" << 0 << int(DosCause::ReadOnlyFileSystem) << "%1 lies on a read-only file system";
    QTest::newRow("no permission") << "permission" << 0 << int(DosCause::NoPermission)
                                   << "no permission to write %1";
}

void TestDosFile::onlyLocksAreWaitedFor()
{
    // The user base opened for writing, 40 attempts: only a node's lock is worth
    // a wait; everything else fails at once and says what it is.
    QFETCH(QString, what);
    QFETCH(int, waits);
    QFETCH(int, cause);
    QFETCH(QString, told);
    // The permission row opens the file as another user, who needs a folder he can reach.
    QString dir = what == "permission" ? test::makeSharedTempDir() : test::makeTempDir();
    std::unique_ptr<test::SmallDisk> disk;
    if (what == "read-only") {
        // The row gets a file system of its own, because making a shared one read-only would hit
        // everything else on it.
        disk = std::make_unique<test::SmallDisk>(64 * 1024);
        if (!disk->mounted()) {
            QSKIP("no file system of its own can be mounted here");
        }
        dir = disk->path();
    }
    const QString users = dir + "/USERS.DAT";
    if (what == "folder") {
        QDir().mkpath(users);
    } else if (what == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(users).constData(), 0666), 0);
    } else {
        writeFile(users, QByteArray(1781, 'u'));
        ::chmod(QFile::encodeName(users).constData(), 0644);
    }
    if (disk) {
        // The file has to be written first; afterwards nothing can be created there.
        QVERIFY(disk->makeReadOnly());
    }
    // Declared outside the branch so that the child keeps its lock while the attempts run.
    std::unique_ptr<test::ChildLock> node;
    if (what == "lock") {
        node = std::make_unique<test::ChildLock>(users);
        QVERIFY(node->held());
    }
    const std::string path = dosDir(dir) + "USERS.DAT";
    // Returns the code, the waits and a copy of the last failure together, since a later call of
    // the layer could replace that failure.
    const auto attempt = [&]() {
        int counted = 0;
        SetDelayHandler([&](int) { ++counted; });
        DosFile file;
        const int code = OpenWithRetries(file, path, ShareMode::ReadWrite, CreateMode::OpenExisting, 40);
        // The handler refers to the counter of this call, so it is removed before the lambda
        // returns.
        SetDelayHandler(nullptr);
        return std::tuple { code, counted, LastDosFailure() };
    };
    if (what == "permission") {
        // Root passes the ordinary permission checks, so the refusal can be provoked only by
        // giving up root, and giving it up needs root to begin with.
        if (::geteuid() != 0) {
            QSKIP("another user's process needs root to make");
        }
        // The file belongs to root: another user may read it, not write it.
        const int answer = test::runAsUser(4343, 4343, [&]() {
            const auto [code, counted, failure] = attempt();
            // The other user's run hands back just a number, so the four conditions are folded
            // into one answer: 0 when they all hold.
            const bool right = code == DosAccessDenied && counted == waits && int(failure.cause) == cause
                && DescribeDosFailure(failure) == told.arg(QString::fromStdString(path)).toStdString();
            return right ? 0 : 1;
        });
        QCOMPARE(answer, 0);
        return;
    }
    const auto [code, counted, failure] = attempt();
    QCOMPARE(code, int(DosAccessDenied));
    QCOMPARE(counted, waits);
    QCOMPARE(int(failure.cause), cause);
    QCOMPARE(QString::fromStdString(DescribeDosFailure(failure)), told.arg(QString::fromStdString(path)));
    // A held lock leaves this text empty; the other causes fill it.
    QCOMPARE(QString::fromStdString(LastFailureCause()).isEmpty(), what == "lock");
}

void TestDosFile::failedWriteKeepsTheLength_data()
{
    QTest::addColumn<bool>("fullDisk"); // else a file size limit
    QTest::newRow("a file size limit") << false;
    QTest::newRow("a full disk") << true;
}

void TestDosFile::failedWriteKeepsTheLength()
{
    // Two records, then a third that does not fit whole: the part that fitted
    // goes again, and the file is two whole records as before.
    QFETCH(bool, fullDisk);
    // Declared before the DosFile, so it is destroyed after it even if a check ends the test
    // early.
    std::unique_ptr<test::SmallDisk> disk;
    QString dir = test::makeTempDir();
    if (fullDisk) {
        disk = std::make_unique<test::SmallDisk>(256 * 1024);
        if (!disk->mounted()) {
            QSKIP("no file system of its own can be mounted here");
        }
        dir = disk->path();
    }
    const QByteArray two(2 * 1781, 'o');
    writeFile(dir + "/USERS.DAT", two);
    DosFile file;
    QCOMPARE(file.open(dosDir(dir) + "USERS.DAT", ShareMode::ReadWrite), int(DosOk));
    const QByteArray third(1781, 'n');
    int code = DosOk;
    if (fullDisk) {
        // 3562 bytes take one page of 4096: 534 bytes of the record fit.
        disk->fill();
        code = file.tryWriteAt(2 * 1781, third.constData(), 1781);
    } else {
        // The limit is 3562 + 1000 = 4562 bytes, so 1000 of the record's 1781 bytes fit. The
        // object lives in this block only, which ends the limit right after the one write.
        const test::FileSizeLimit full(2 * 1781 + 1000);
        code = file.tryWriteAt(2 * 1781, third.constData(), 1781);
    }
    QCOMPARE(code, int(DosWriteError));
    // Both rows end with the same code; the cause alone tells a full disk from a size limit.
    QCOMPARE(int(LastDosFailure().cause), int(fullDisk ? DosCause::DiskFull : DosCause::SizeLimit));
    file.close();
    // The length alone would not do: the comparison also proves that the first two records kept
    // their bytes.
    QCOMPARE(readFile(dir + "/USERS.DAT"), two);
}

void TestDosFile::replacementsKeepTheOwner()
{
    if (::geteuid() != 0) {
        QSKIP("a file of another owner needs root to make");
    }
    // The board belongs to the BBS account (4242:4242, 0664).
    const QString dir = test::makeSharedTempDir();
    const QString db = dir + "/1.DAT";
    writeFile(db, "old");
    const QByteArray host = QFile::encodeName(db);
    QCOMPARE(::chown(host.constData(), 4242, 4242), 0);
    QCOMPARE(::chmod(host.constData(), 0664), 0);
    // Gives the code of the step that failed: a refused open is returned as it is, and the commit
    // is not tried.
    const auto replace = [&](const QByteArray &bytes) {
        AtomicFileWriter writer;
        int code = writer.open(dosDir(dir) + "1.DAT");
        if (code == DosOk) {
            writer.write(bytes.constData(), std::size_t(bytes.size()));
            code = writer.commit();
        }
        return code;
    };
    const auto ownerOf = [](const QString &path) {
        struct stat st
        {
        };
        ::lstat(QFile::encodeName(path).constData(), &st);
        // The mask drops the file type and keeps the permission bits along with set-user-ID,
        // set-group-ID and sticky.
        return std::tuple { st.st_uid, st.st_gid, st.st_mode & 07777 };
    };
    // Root can give the new file its owner: it is kept.
    QCOMPARE(replace("new"), int(DosOk));
    QCOMPARE(readFile(db), QByteArray("new"));
    QCOMPARE(ownerOf(db), std::tuple(uid_t(4242), gid_t(4242), mode_t(0664)));
    // A copy made anew takes its source's owner.
    CopyDataFile(dosDir(dir) + "1.DAT", dosDir(dir) + "1.BAK");
    QCOMPARE(ownerOf(dir + "/1.BAK"), std::tuple(uid_t(4242), gid_t(4242), mode_t(0664)));

    // The sysop (4343, not in the BBS group) cannot: without consent nothing is
    // replaced, and the failure says so; with it, the mode is kept at least.
    const int refused = test::runAsUser(4343, 4343, [&]() {
        const int code = replace("sysop");
        // OwnersNotKept has to agree with the refusal: it must have something to say about the
        // same file that the replacement just turned down.
        return code == DosAccessDenied && LastDosFailure().cause == DosCause::OwnerNotKept
                && !OwnersNotKept({ dosDir(dir) + "1.DAT" }).empty()
            ? 0
            : 1;
    });
    QCOMPARE(refused, 0);
    QCOMPARE(readFile(db), QByteArray("new"));
    QCOMPARE(ownerOf(db), std::tuple(uid_t(4242), gid_t(4242), mode_t(0664)));
    // The two are 1.DAT and 1.BAK; hidden files are listed because the temporary names begin with
    // a dot.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary left
    const int agreed = test::runAsUser(4343, 4343, [&]() {
        // Consent lasts as long as this object, so it needs a name: an unnamed temporary would be
        // destroyed before the replacement starts.
        const OwnerChangeConsent consent;
        return replace("sysop") == DosOk ? 0 : 1;
    });
    QCOMPARE(agreed, 0);
    QCOMPARE(readFile(db), QByteArray("sysop"));
    // Owner and group are now the sysop's, since he is in no group of the account here, while the
    // mode 0664 is carried over.
    QCOMPARE(ownerOf(db), std::tuple(uid_t(4343), gid_t(4343), mode_t(0664)));
}

void TestDosFile::ownerQuestionSaysWhatIsKept_data()
{
    // The file 1.DAT of the board, its folder, and what the sysop (uid 4343,
    // also a member of the BBS account's group 4242) is told before it is
    // replaced; empty when nothing is asked. {u4242}, {g4000} ... stand for
    // the ids with their names where this machine has them.
    QTest::addColumn<uint>("uid");
    QTest::addColumn<uint>("gid");
    QTest::addColumn<uint>("mode");
    QTest::addColumn<QString>("folder"); // plain, setgid (group 4000), not writable, sticky
    QTest::addColumn<QString>("told"); // after "<file> belongs to ..., mode ...: "

    // Used where the old owner loses the file but the mode lets a group write it; the row adds
    // which group that is.
    const QString writesAsGroup = QStringLiteral(" {u4242} can go on writing it only as a member of ");
    // The sysop is a member of group 4242, so he can give the new file that group, but not the
    // owner 4242. The + binds tighter than <<, so the pieces form one cell.
    QTest::newRow("the owner is not kept") << 4242u << 4242u << 0664u << "plain"
                                           << "the new one will be owned by {u4343}; its group and mode are "
                                              "kept."
            + writesAsGroup + "{g4242}.";
    // Group 4000 is not one of the sysop's, so the new file falls to his own group 4343, and the
    // old owner would need that membership to write.
    QTest::newRow("neither owner nor group") << 4242u << 4000u << 0664u << "plain"
                                             << "the new one will be owned by {u4343} and be in {g4343}; its "
                                                "mode is kept."
            + writesAsGroup + "{g4343}.";
    // The file is already the sysop's, so no sentence about a former owner follows.
    QTest::newRow("the group is not kept") << 4343u << 4000u << 0640u << "plain"
                                           << "the new one will be in {g4343}; its owner and mode are kept.";
    QTest::newRow("everything is kept") << 4343u << 4242u << 0664u << "plain"
                                        << "";
    // Mode 0644 gives the group no write bit, so keeping group 4242 does not help the old owner.
    QTest::newRow("the owner is not kept, no group write")
        << 4242u << 4242u << 0644u << "plain"
        << "the new one will be owned by {u4343}; its group and mode are kept. {u4242} can no longer write "
           "it.";
    // With 0666 the old owner goes on writing as anybody else does, so nothing is added about him.
    QTest::newRow("the owner is not kept, everybody writes")
        << 4242u << 4242u << 0666u << "plain"
        << "the new one will be owned by {u4343}; its group and mode are kept.";
    // The folder passes its group 4000 on to new files, so the group is kept without the sysop
    // being a member. But a chmod by someone outside the file's group clears the set-group-ID bit,
    // which turns 02664 into 0664.
    QTest::newRow("the set-group-ID bit is not kept")
        << 4343u << 4000u << 02664u << "setgid"
        << "the new one will have mode 0664; its owner and group are kept.";
    QTest::newRow("a folder the sysop cannot write") << 4242u << 4242u << 0664u << "not writable"
                                                     << "";
    // In a sticky folder a name may be replaced by the owner of the file, the owner of the folder
    // or root. The sysop is none of them, so there is nothing to ask.
    QTest::newRow("a sticky folder of another") << 4242u << 4242u << 0664u << "sticky"
                                                << "";
}

void TestDosFile::ownerQuestionSaysWhatIsKept()
{
    // What the question says is what a replacement then really does: each
    // file's owner, group and mode as the sysop's replacement leaves them. A
    // file that cannot be replaced at all is not asked about; its replacement
    // fails at once and says why.
    QFETCH(uint, uid);
    QFETCH(uint, gid);
    QFETCH(uint, mode);
    QFETCH(QString, folder);
    QFETCH(QString, told);
    if (::geteuid() != 0) {
        QSKIP("a file of another owner needs root to make");
    }
    // The report lies outside the board, because the sysop cannot write the board folder in every
    // row.
    const QString report = test::makeSharedTempDir() + "/told";
    const QString dir = test::makeSharedTempDir() + "/board";
    QVERIFY(QDir().mkpath(dir));
    const QByteArray host = QFile::encodeName(dir);
    if (folder == "setgid") {
        QCOMPARE(::chown(host.constData(), 0, 4000), 0);
    }
    // The folder belongs to root, so for the sysop the last digit counts: 0755 keeps him from
    // creating anything, the other three let him.
    QCOMPARE(::chmod(host.constData(),
                 folder == "setgid"       ? 02777
                     : folder == "sticky" ? 01777
                     : folder == "plain"  ? 0777
                                          : 0755),
        0);
    writeFile(dir + "/1.DAT", "old");
    const QByteArray file = QFile::encodeName(dir + "/1.DAT");
    // The owner is set before the mode, because chown may clear the set-group-ID bit that one row
    // needs.
    QCOMPARE(::chown(file.constData(), uid, gid), 0);
    QCOMPARE(::chmod(file.constData(), mode), 0);
    const std::string path = dosDir(dir) + "1.DAT";

    // The answers tell where it went wrong: 10 for the report, 1 for a replacement not refused
    // without consent, 2 for the wrong failure in a closed folder, 3 for a result other than
    // predicted, 0 for success.
    const int answer = test::runAsUser(4343, 4343, { 4343, 4242 }, [&]() {
        const std::vector<std::string> lines = OwnersNotKept({ path });
        QFile out(report);
        if (!out.open(QIODevice::WriteOnly) || lines.size() > 1) {
            return 10;
        }
        out.write(lines.empty() ? QByteArray() : QByteArray::fromStdString(lines[0]));
        out.close();
        // The prediction reads the file as it is now, so it must be made before a replacement
        // changes the owner.
        const OwnerChange change = PredictOwnerChange(path);
        const auto replace = [&]() {
            AtomicFileWriter writer;
            int code = writer.open(path);
            if (code == DosOk) {
                writer.write("new", 3);
                code = writer.commit();
            }
            return code;
        };
        // Without the sysop's consent a replacement that would not keep
        // everything is refused; with it, the new file is as told.
        const int refused = replace();
        // A question was due, so the replacement without consent must fail, and for this reason.
        // Where nothing is asked, its result is judged further down.
        if (!lines.empty()
            && (refused != DosAccessDenied || LastDosFailure().cause != DosCause::OwnerNotKept)) {
            return 1;
        }
        const OwnerChangeConsent consent;
        // If nothing was asked and the first replacement went through, the work is done and is not
        // repeated. In the other cases it is tried again, now with consent.
        const int code = lines.empty() && refused == DosOk ? DosOk : replace();
        if (folder == "not writable" || folder == "sticky") {
            // Consent covers a change of owner, not missing rights in the folder: the second try
            // fails there as well.
            return code == DosAccessDenied && LastDosFailure().cause == DosCause::NoPermission ? 0 : 2;
        }
        const FileOwner now = OwnerOfHostPath(DosPath::resolve(path));
        return code == DosOk && now.uid == change.made.uid && now.gid == change.made.gid
                && now.mode == change.made.mode
            ? 0
            : 3;
    });
    QCOMPARE(answer, 0);
    QString expected;
    if (!told.isEmpty()) {
        // The mode is printed as at least four octal digits: 0664 becomes "0664" and 02664 becomes
        // "2664".
        expected = QString::fromStdString(path) + " belongs to {u" + QString::number(uid) + "}, {g"
            + QString::number(gid) + "}, mode " + QString::asprintf("%04o", mode) + ": " + told;
        for (const uint id : { 4000u, 4242u, 4343u }) {
            // The names depend on the machine's accounts, so the same functions that word the
            // question fill them in here too.
            expected.replace("{u" + QString::number(id) + "}", QString::fromStdString(DescribeUserId(id)));
            expected.replace("{g" + QString::number(id) + "}", QString::fromStdString(DescribeGroupId(id)));
        }
    }
    // For a row without a question both sides are empty.
    QCOMPARE(QString::fromLocal8Bit(readFile(report)), expected);
}

void TestDosFile::readOnlyBoardRefusesEveryWrite()
{
    // While another Korvale works on the board, nothing here writes it: every
    // kind of write is refused at once with the reason; reading goes on, and
    // the program's own folder stays writable.
    const QString board = test::makeTempDir();
    const QString elsewhere = test::makeTempDir();
    QDir().mkpath(board + "/flags");
    writeFile(board + "/USERS.DAT", "users");
    writeFile(board + "/flags/1.DAT", "flags");
    QDir().mkpath(elsewhere + "/linked");
    writeFile(elsewhere + "/linked/2.DAT", "linked");
    // The board reaches this folder by a link, so the file 2.DAT lies outside it on disk.
    QVERIFY(QFile::link(elsewhere + "/linked", board + "/LINKED"));
    const std::string bbs = dosDir(board);
    SetReadOnlyBoard(bbs, "read only here");
    // Has to wrap the call directly: it reads the last failure, which the next refused call would
    // replace. The text must be the one handed to SetReadOnlyBoard.
    const auto refused = [&](int code) {
        return code == DosAccessDenied && LastDosFailure().cause == DosCause::ReadOnlyBoard
            && LastFailureCause() == "read only here";
    };
    DosFile file;
    QVERIFY(refused(file.open(bbs + "USERS.DAT", ShareMode::ReadWrite)));
    // Exclusive counts as writing here, although nothing was written yet.
    QVERIFY(refused(file.open(bbs + "USERS.DAT", ShareMode::Exclusive)));
    QVERIFY(refused(file.open(bbs + "NEW.DAT", ShareMode::ReadWrite, CreateMode::OpenOrCreate)));
    // The way to the file leads through the board, and that is enough for the refusal even though
    // the link leaves it.
    QVERIFY(refused(file.open(bbs + "LINKED\\2.DAT", ShareMode::ReadWrite)));
    QVERIFY(refused(DosErase(bbs + "FLAGS\\1.DAT")));
    QVERIFY(refused(DosRename(bbs + "USERS.DAT", bbs + "USERS.OLD")));
    QVERIFY(refused(DosLink(bbs + "USERS.DAT", bbs + "USERS.BAK")));
    QVERIFY(refused(DosMakeDirectory(bbs + "MORE")));
    AtomicFileWriter writer;
    QVERIFY(refused(writer.open(bbs + "USERS.DAT")));
    DosFolder flags;
    // Opening a folder for listing is reading and stays possible; the changes made through it are
    // refused.
    QCOMPARE(flags.open(bbs + "FLAGS"), int(DosOk));
    QVERIFY(refused(flags.rename("1.DAT", "2.DAT")));
    QVERIFY(refused(flags.erase("1.DAT")));
    QCOMPARE(file.open(bbs + "USERS.DAT", ShareMode::ReadShared), int(DosOk));
    file.close();
    QCOMPARE(writer.open(dosDir(elsewhere) + "KORVALE.IDX"), int(DosOk));
    // Drops the unfinished file, so KORVALE.IDX is not created.
    writer.discard();
    ClearReadOnlyBoard();
    QCOMPARE(readFile(board + "/USERS.DAT"), QByteArray("users"));
    QCOMPARE(readFile(board + "/flags/1.DAT"), QByteArray("flags"));
    QCOMPARE(readFile(elsewhere + "/linked/2.DAT"), QByteArray("linked"));
    // The three are USERS.DAT, flags and the link LINKED: no new file, folder or temporary was
    // left behind.
    QCOMPARE(QDir(board).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 3);
    // The open refused at the start now succeeds, so the refusals came from the read-only setting
    // and not from the file.
    QCOMPARE(file.open(bbs + "USERS.DAT", ShareMode::ReadWrite), int(DosOk));
}

void TestDosFile::temporaryNames_data()
{
    QTest::addColumn<QString>("name");
    // The cells are written with an L because the column type is long, and Qt Test wants the
    // cell's type to match it exactly.
    QTest::addColumn<long>("pid"); // 0: not one of Korvale's temporary names
    QTest::newRow("the index's") << ".KORVALE.IDX.korvale-new-4242-0" << 4242L;
    // A name is made of a dot, the file's name, the marker, the process id and the number of the
    // attempt; here these are 1.DAT, 17 and 3.
    QTest::newRow("a database's") << ".1.DAT.korvale-new-17-3" << 17L;
    QTest::newRow("the file itself") << "1.DAT" << 0L;
    QTest::newRow("no dot in front") << "1.DAT.korvale-new-17-3" << 0L;
    QTest::newRow("no number") << ".1.DAT.korvale-new--3" << 0L;
    QTest::newRow("letters for the number") << ".1.DAT.korvale-new-abc-3" << 0L;
    QTest::newRow("no attempt") << ".1.DAT.korvale-new-17" << 0L;
    QTest::newRow("another program's") << ".1.DAT.other-new-17-3" << 0L;
    // 0 is no process id that could have made a file, so the name is rejected although its form is
    // right.
    QTest::newRow("process 0") << ".1.DAT.korvale-new-0-1" << 0L;
}

void TestDosFile::temporaryNames()
{
    QFETCH(QString, name);
    QFETCH(long, pid);
    long parsed = 0;
    QCOMPARE(ParseTemporaryName(name.toStdString(), parsed), pid != 0);
    if (pid != 0) {
        QCOMPARE(parsed, pid);
        // Takes the name apart and has it built again: in ".1.DAT.korvale-new-17-3" the marker
        // starts at 6, so mid(1, 5) gives "1.DAT", and the part after the last dash gives 3.
        QCOMPARE(QString::fromStdString(
                     TemporaryNameFor(name.mid(1, name.indexOf(".korvale-new-") - 1).toStdString(), pid,
                         name.section('-', -1).toInt())),
            name);
    }
}

void TestDosFile::emptyNameIsNoFile_data()
{
    // Every way the file layer makes, changes or lists something, given an
    // empty name (a board's file that has no folder yet): refused, and
    // nothing happens in the current folder instead.
    QTest::addColumn<FileStep>("step");
    // The cast to FileStep is needed because each lambda has a type of its own, which would not
    // match the column.
    QTest::newRow("a file created") << FileStep([]() {
        DosFile file;
        return file.open({}, ShareMode::ReadWrite, CreateMode::Truncate, LinkPolicy::Refuse);
    });
    QTest::newRow("a file written whole") << FileStep([]() {
        AtomicFileWriter writer;
        return writer.open({});
    });
    QTest::newRow("a file erased") << FileStep([]() { return DosErase({}); });
    QTest::newRow("a leftover removed") << FileStep([]() { return DosRemoveLeftover({}); });
    // MOVED and KEEP are relative names, so they mean the current folder, which the test sets to
    // its temporary one.
    QTest::newRow("renamed from") << FileStep([]() { return DosRename({}, "MOVED"); });
    QTest::newRow("renamed to") << FileStep([]() { return DosRename("KEEP", {}); });
    QTest::newRow("replaced by") << FileStep([]() { return DosReplace("KEEP", {}); });
    QTest::newRow("linked to") << FileStep([]() { return DosLink("KEEP", {}); });
    QTest::newRow("a folder made") << FileStep([]() { return DosMakeDirectory({}); });
    QTest::newRow("a folder removed") << FileStep([]() { return DosRemoveDirectory({}); });
    QTest::newRow("a folder listed") << FileStep([]() {
        DosFolder folder;
        return folder.open({});
    });
}

void TestDosFile::emptyNameIsNoFile()
{
    QFETCH(FileStep, step);
    const QString dir = test::makeTempDir();
    writeFile(dir + "/KEEP", "kept");
    // With a file and an empty folder at hand, a step that took the empty name for the current
    // folder would have something to change.
    QDir().mkpath(dir + "/EMPTY");
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir));
    // Goes back to the former folder when the test returns, also after a failed check, so later
    // rows do not run inside this one.
    const auto back = qScopeGuard([&before]() { QDir::setCurrent(before); });
    const int code = step();
    QVERIFY2(code == DosFileNotFound || code == DosPathNotFound, qPrintable(QString::number(code)));
    // The listing is sorted by name, hence EMPTY before KEEP. The brackets around the list keep
    // the macro from splitting it at the comma.
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        (QStringList { QStringLiteral("EMPTY"), QStringLiteral("KEEP") }));
    QCOMPARE(readFile(dir + "/KEEP"), QByteArray("kept"));
}

void TestDosFile::renameNeverReplaces()
{
    const QString dir = test::makeTempDir();
    writeFile(dir + "/USERS.DAT", "new");
    writeFile(dir + "/USERS.BAK", "old");
    // The target is asked for as users.bak and still collides with USERS.BAK. Compared letter by
    // letter the name would look free, and a second file would appear beside it.
    QCOMPARE(DosRename(dosDir(dir) + "USERS.DAT", dosDir(dir) + "users.bak"), int(DosAccessDenied));
    QCOMPARE(readFile(dir + "/USERS.DAT"), QByteArray("new"));
    QCOMPARE(readFile(dir + "/USERS.BAK"), QByteArray("old"));

    QCOMPARE(DosRename(dosDir(dir) + "users.dat", dosDir(dir) + "USERS.$$$"), int(DosOk));
    // The new name keeps the letters it was given, as no file of that name stood there before.
    QCOMPARE(readFile(dir + "/USERS.$$$"), QByteArray("new"));
    QVERIFY(!QFile::exists(dir + "/USERS.DAT"));
    QCOMPARE(DosRename(dosDir(dir) + "gone.dat", dosDir(dir) + "x.dat"), int(DosFileNotFound));
}

void TestDosFile::atomicReplace()
{
    const QString dir = test::makeTempDir();
    writeFile(dir + "/users.dat", "old contents");
    {
        // The inner block ends the writer's life without a commit, which is what the checks after
        // it look at.
        AtomicFileWriter writer;
        QCOMPARE(writer.open(dosDir(dir) + "USERS.DAT"), int(DosOk));
        writer.write("half", 4);
        // Dropped without commit: the old file stays, no temporary is left.
    }
    QCOMPARE(readFile(dir + "/users.dat"), QByteArray("old contents"));
    // Hidden files are counted because a temporary's name begins with a dot.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 1);

    AtomicFileWriter writer;
    QCOMPARE(writer.open(dosDir(dir) + "USERS.DAT"), int(DosOk));
    writer.write("new contents", 12);
    QCOMPARE(writer.commit(), int(DosOk));
    QCOMPARE(readFile(dir + "/users.dat"), QByteArray("new contents"));
    // The writer was asked for USERS.DAT while users.dat is on disk; a single file proves that it
    // took the place of that one and made no second spelling.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestDosFile::wholeFileWrite_data()
{
    // What stands at the name before the write, and whether the write lands.
    QTest::addColumn<QString>("before"); // "file", "link", "folder"
    QTest::addColumn<bool>("sizeLimit"); // the write meets a file size limit
    QTest::addColumn<bool>("lands");
    QTest::newRow("a file: replaced whole, its mode kept") << "file" << false << true;
    QTest::newRow("a link planted at the name: refused") << "link" << false << false;
    QTest::newRow("a folder at the name: refused") << "folder" << false << false;
    QTest::newRow("a file size limit: the old bytes stay") << "file" << true << false;
}

void TestDosFile::wholeFileWrite()
{
    QFETCH(QString, before);
    QFETCH(bool, sizeLimit);
    QFETCH(bool, lands);
    const QString dir = test::makeTempDir();
    const QString path = dir + "/KORVALE.JNL";
    const QString outside = test::makeTempDir() + "/elsewhere";
    writeFile(outside, "not the board's");
    if (before == "file") {
        writeFile(path, "old bytes");
        // 0640 is set by hand so that the mode found later can be told from one a new file might
        // get by default.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    } else if (before == "link") {
        QCOMPARE(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(path).constData()), 0);
    } else {
        QVERIFY(QDir(dir).mkdir("KORVALE.JNL"));
    }
    // 64 KiB lies far above the limit of 1000 bytes, so the limited row breaks off in the middle
    // of the write.
    const std::string text(64 * 1024, 'n');
    auto full = sizeLimit ? std::make_unique<test::FileSizeLimit>(1000) : nullptr;
    const int code = WriteWholeFile(dosDir(dir) + "KORVALE.JNL", text);
    // The limit is lifted before the checks, so that it affects nothing but the one write.
    full.reset();
    QCOMPARE(code == DosOk, lands);
    QCOMPARE(readFile(outside), QByteArray("not the board's"));
    struct stat st
    {
    };
    // lstat looks at the link itself; stat would follow it and show a regular file even where the
    // link still stands.
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
    if (before == "file") {
        QVERIFY(S_ISREG(st.st_mode));
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
        QCOMPARE(readFile(path), lands ? QByteArray::fromStdString(text) : QByteArray("old bytes"));
    } else {
        // The link must still be a link and the folder still no link: a refused write leaves in
        // place what stood at the name.
        QCOMPARE(before == "link", S_ISLNK(st.st_mode));
    }
    // Whatever happened, no temporary file of the write is left beside it.
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
}

void TestDosFile::truncateWaitsForTheLock()
{
    // Creating a file anew must not empty it while a node holds it.
    const QString dir = test::makeTempDir();
    writeFile(dir + "/KORVALE.IDX", "entries");
    DosFile node;
    QCOMPARE(node.open(dosDir(dir) + "KORVALE.IDX", ShareMode::Exclusive), int(DosOk));
    DosFile again;
    // The lock has to be had before the file is emptied. An open that truncates by itself would
    // already have wiped the contents by the time the lock is refused.
    QCOMPARE(again.open(dosDir(dir) + "KORVALE.IDX", ShareMode::ReadWrite, CreateMode::Truncate),
        int(DosAccessDenied));
    QCOMPARE(readFile(dir + "/KORVALE.IDX"), QByteArray("entries"));
}

QTEST_GUILESS_MAIN(TestDosFile)
#include "tst_dosfile.moc"
