// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardFixture.h"
#include "ChildLock.h"
#include "TestSupport.h"
#include "bbsfiles/UserBase.h"
#include "dos/DosFile.h"
#include "usereditor/UserBaseCrunch.h"
#include "usereditor/UserBaseReplace.h"
#include "usereditor/UserMaintenanceText.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>

#include <memory>

#include <sys/wait.h>
#include <unistd.h>

using namespace korvale;
using korvale::test::dosDir;
using korvale::test::readFile;
using korvale::test::writeFile;

namespace {

// Runs the crunch of a user base, which drops deleted users and renumbers their databases, on real
// files in temporary folders. makeBoard writes USERS.DAT and gives chosen users a database holding
// their own name, so that namesIn and flagsIn can show afterwards whether each database followed
// its user. After a success the old base must be USERS.BAK; after a failure the base, the
// databases and the older backup must be as before. Some tests swap the link call or install a
// step hook. Both settings outlast a call, so they are reset straight after the crunch and before
// the first check.
struct TestBoard
{
    QString dir;
    Board board; // its own folder (index, journal) is a folder of its own
    // Database numbers start at 1: the user in record 0 of USERS.DAT owns 1.DAT.
    QString flag(int n) const { return dir + QStringLiteral("/FLAGS/%1.DAT").arg(n); }
};

// Users by name; a name starting with '-' is deleted, with '!' deleted but
// protected by No Kill. Users whose name is in `flagged` get a database
// holding their name.
TestBoard makeBoard(const QStringList &names, const QStringList &flagged)
{
    TestBoard b;
    b.dir = test::makeTempDir();
    const std::string folder = dosDir(test::makeTempDir());
    b.board = Board(folder, dosDir(b.dir), folder);
    std::vector<UserRecord> users;
    QDir().mkpath(b.dir + "/FLAGS");
    for (int i = 0; i < names.size(); ++i) {
        UserRecord u = test::makePatternUser(names[i].toStdString(), 10, "12/31/95");
        // Both marks set Deleted; only "!" sets NoKill as well. The mark stays part of the stored
        // name, so the expected lists carry it too.
        u.set(UserRecord::Deleted, names[i].startsWith('-') || names[i].startsWith('!'));
        u.set(UserRecord::NoKill, names[i].startsWith('!'));
        users.push_back(u);
        if (flagged.contains(names[i])) {
            writeFile(b.flag(i + 1), names[i].toLatin1());
        }
    }
    test::writeUsers(b.dir, users);
    return b;
}

QStringList namesIn(const QString &usersDat)
{
    const QByteArray bytes = readFile(usersDat);
    QStringList names;
    // Steps through whole records only; a shorter rest at the end of the file gives no name.
    for (qsizetype at = 0; at + qsizetype(UserRecord::Size) <= bytes.size(); at += UserRecord::Size) {
        UserRecord u;
        std::copy_n(bytes.constData() + at, UserRecord::Size, reinterpret_cast<char *>(u.data()));
        names << QString::fromStdString(u.get(UserRecord::UserName));
    }
    return names;
}

// The databases as number -> content.
QStringList flagsIn(const TestBoard &b)
{
    QStringList result;
    // Folders are listed too, since one of the tests puts a folder where a database belongs.
    // Sorting by name gives a fixed order to compare with; it is the order of text, in which
    // 10.DAT would come before 2.DAT.
    for (const QString &name :
        QDir(b.dir + "/FLAGS").entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
        const QFileInfo info(b.dir + "/FLAGS/" + name);
        result << name + "="
                + (info.isDir() ? QStringLiteral("<dir>") : QString::fromLatin1(readFile(info.filePath())));
    }
    return result;
}

// link(2) on a file system without second names (FAT, an SMB share).
int noHardLinks(const char *, const char *)
{
    // EPERM is the error link(2) gives on a file system that cannot make hard links, so the caller
    // sees the same failure as there.
    errno = EPERM;
    return -1;
}

} // namespace

class TestUserBaseCrunch : public QObject
{
    Q_OBJECT
private slots:
    void normalizeDate_data();
    void normalizeDate();
    void onlineCheck();
    void crunch_data();
    void crunch();
    void strayTargetChangesNothing();
    void pendingCopyAfterACrash_data();
    void pendingCopyAfterACrash();
    void interferenceIsUndone_data();
    void interferenceIsUndone();
    void countsUpTo16Bits_data();
    void countsUpTo16Bits();
};

void TestUserBaseCrunch::normalizeDate_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("normal");
    QTest::newRow("slashes") << "12/31/95"
                             << "12-31-95";
    QTest::newRow("dots") << "12.31.95"
                          << "12-31-95";
    // Blanks count as characters: the mask is eight long and has no underscore, so only its
    // separators change.
    QTest::newRow("blank mask") << "  .  .  "
                                << "  -  -  ";
    // A date that is not eight characters long is not padded or repaired; the whole of it becomes
    // zeros.
    QTest::newRow("seven characters") << "1-31-95"
                                      << "00-00-00";
    QTest::newRow("empty") << ""
                           << "00-00-00";
    QTest::newRow("mask blank") << "__-__-__"
                                << "00-00-00";
    // A single underscore is enough to discard the date, even with the right length and
    // separators.
    QTest::newRow("one underscore") << "12-3_-95"
                                    << "00-00-00";
}

void TestUserBaseCrunch::normalizeDate()
{
    QFETCH(QString, date);
    QFETCH(QString, normal);
    QCOMPARE(QString::fromStdString(NormalizeDate(date.toStdString())), normal);
}

void TestUserBaseCrunch::onlineCheck()
{
    std::array<std::string, NodeCount> nodes {};
    QVERIFY(!AnyUserOnline(nodes));
    // A lone "-" in a node's place stands for nobody, just like an empty name.
    nodes[4] = "-";
    QVERIFY(!AnyUserOnline(nodes));
    // The check gets no user base to look names up in, so a name counts as online whether or not
    // such a user exists.
    nodes[9] = "Somebody Unknown";
    QVERIFY(AnyUserOnline(nodes));
}

void TestUserBaseCrunch::crunch_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("flagged");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("flagsAfter");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<bool>("hardLinks");
    // Only Xena, user 3, goes, so Bert's database moves from 4 to 3. Dora is marked deleted but
    // stays under number 2 and is not counted in deleted.
    QTest::newRow("No Kill keeps a deleted user and its files")
        << QStringList { "Anna", "!Dora", "-Xena", "Bert" }
        << QStringList { "Anna", "!Dora", "-Xena", "Bert" } << QStringList { "Anna", "!Dora", "Bert" }
        << QStringList { "1.DAT=Anna", "2.DAT=!Dora", "3.DAT=Bert" } << 1 << true;
    // Bert's new name 2.DAT is Anna's old one, so it is free only once Anna's database has become
    // 1.DAT. Carl moves up without having a database to rename.
    QTest::newRow("dropping the first of three")
        << QStringList { "-Xena", "Anna", "Bert", "Carl" } << QStringList { "-Xena", "Anna", "Bert" }
        << QStringList { "Anna", "Bert", "Carl" } << QStringList { "1.DAT=Anna", "2.DAT=Bert" } << 1 << true;
    QTest::newRow("nobody to drop") << QStringList { "Anna", "Bert" } << QStringList { "Bert" }
                                    << QStringList { "Anna", "Bert" } << QStringList { "2.DAT=Bert" } << 0 << true;
    QTest::newRow("everybody dropped") << QStringList { "-Xena", "-Yves" } << QStringList { "-Yves" }
                                       << QStringList {} << QStringList {} << 2 << true;
    // The backup is then a copy of the old base; this one is larger than one
    // block of the copy.
    QStringList many { "-Xena" };
    for (int i = 0; i < 700; ++i) {
        many << QStringLiteral("User %1").arg(i);
    }
    // Xena is user 1, so "User 0" moves from 2 to 1 and Xena's own 1.DAT has to make way for it.
    QTest::newRow("no hard links, a base of more than a megabyte")
        << many << QStringList { "-Xena", "User 0" } << many.mid(1) << QStringList { "1.DAT=User 0" } << 1
        << false;
}

void TestUserBaseCrunch::crunch()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, flagged);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, flagsAfter);
    QFETCH(int, deleted);
    QFETCH(bool, hardLinks);
    const TestBoard b = makeBoard(names, flagged);
    // Read before the crunch, because the backup is later compared with the old base byte for
    // byte, deleted users included.
    const QByteArray before = readFile(b.dir + "/USERS.DAT");
    writeFile(b.dir + "/USERS.BAK", "an older backup");
    std::vector<std::int32_t> progress;
    SetLinkCall(hardLinks ? nullptr : noHardLinks);
    const CrunchResult result = CrunchUserBase(b.board, [&](std::int32_t read) { progress.push_back(read); });
    // Reset before the checks, since a failing QCOMPARE leaves the slot at once and the next row
    // would still run with the replaced call.
    SetLinkCall(nullptr);
    QCOMPARE(int(result.outcome), int(RewriteOutcome::Done));
    QCOMPARE(result.deletedCount, deleted);
    QCOMPARE(namesIn(b.dir + "/USERS.DAT"), kept);
    QCOMPARE(flagsIn(b), flagsAfter);
    QCOMPARE(readFile(b.dir + "/USERS.BAK"), before);
    // The new base is built as USERS.$$$ and takes the place of USERS.DAT, so neither it nor the
    // journal may be left after a success.
    QVERIFY(!QFile::exists(b.dir + "/USERS.$$$"));
    QVERIFY(!QFile::exists(QString::fromStdString(b.board.maintenanceJournal())));
    // Progress counts the records read, not those kept: the first row ends at 4 although only
    // three users stay.
    QCOMPARE(progress.back(), std::int32_t(names.size()));
    // Every kept record is the old one with its five dates normalised.
    for (int k = 0; k < kept.size(); ++k) {
        const UserRecord u = test::readUser(b.dir, k);
        // Builds the same pattern user again as the record before the crunch. Its name keeps the
        // mark, as in "!Dora".
        UserRecord old = test::makePatternUser(kept[k].toStdString(), 10, "12/31/95");
        QCOMPARE(u.get(UserRecord::LastDate), std::string("12-31-95"));
        for (const StringField f : { UserRecord::FirstDate, UserRecord::BirthDate,
                 UserRecord::SubscriptionDate, UserRecord::LastPasswordChange }) {
            QCOMPARE(u.get(f), NormalizeDate(old.get(f)));
        }
    }
}

void TestUserBaseCrunch::strayTargetChangesNothing()
{
    // Xena gets no database, so 1.DAT is free for the folder made below, while Anna holds 2.DAT
    // and Bert 3.DAT.
    TestBoard b = makeBoard({ "-Xena", "Anna", "Bert" }, { "Anna", "Bert" });
    // Something that is not a database of a user stands at Anna's new name.
    QDir().mkpath(b.flag(1));
    writeFile(b.dir + "/USERS.BAK", "an older backup");
    const QByteArray before = readFile(b.dir + "/USERS.DAT");
    const CrunchResult result = CrunchUserBase(b.board);
    QCOMPARE(int(result.outcome), int(RewriteOutcome::FlagsRenameFailed));
    // The message shows the DOS paths with backslashes and names the rename that failed, 2.DAT to
    // 1.DAT.
    QCOMPARE(QString::fromStdString(FlagsRenameFailedText(b.board, result.renameFrom, result.renameTo)),
        QString::fromStdString("<<< Error: RENAME " + b.board.bbsDir() + "FLAGS\\2.DAT to " + b.board.bbsDir()
            + "FLAGS\\1.DAT! >>>"));
    QCOMPARE(readFile(b.dir + "/USERS.DAT"), before);
    QCOMPARE(readFile(b.dir + "/USERS.BAK"), QByteArray("an older backup"));
    // Bert's database is still at 3 as well: one blocked rename leaves the whole set at its old
    // numbers.
    QCOMPARE(flagsIn(b), (QStringList { "1.DAT=<dir>", "2.DAT=Anna", "3.DAT=Bert" }));
    QVERIFY(!QFile::exists(b.dir + "/USERS.$$$"));
}

void TestUserBaseCrunch::pendingCopyAfterACrash_data()
{
    QTest::addColumn<bool>("replaced"); // whether the new base took the place of the old
    QTest::addColumn<bool>("held"); // whether a node holds USERS.DAT at the start
    QTest::addColumn<bool>("becomesBackup");
    QTest::addColumn<bool>("stays");
    QTest::newRow("the base was not replaced: the copy goes") << false << false << false << false;
    QTest::newRow("the base was replaced: the copy is the backup") << true << false << true << false;
    // While a node holds the base the copy is neither removed nor made the backup, although the
    // base was replaced; it stays for a later start.
    QTest::newRow("a node holds the base: the copy waits") << true << true << false << true;
}

// A crunch on a board without hard links died with its copy of the old base
// complete; the next start looks at the copy.
void TestUserBaseCrunch::pendingCopyAfterACrash()
{
    QFETCH(bool, replaced);
    QFETCH(bool, held);
    QFETCH(bool, becomesBackup);
    QFETCH(bool, stays);
    const TestBoard b = makeBoard({ "-Xena", "Anna" }, {});
    const QByteArray old = readFile(b.dir + "/USERS.DAT");
    writeFile(b.dir + "/USERS.BAK", "an older backup");
    // A process that is gone.
    const pid_t dead = ::fork();
    // The child leaves through _exit, so it does not flush the test's buffered output a second
    // time or run its exit handlers.
    if (dead == 0) {
        ::_exit(0);
    }
    // Waiting for the child also reaps it. Until then it would remain as a zombie and its process
    // number would still be in use.
    QCOMPARE(::waitpid(dead, nullptr, 0), dead);
    // The copy's name ends in the number of the process that made it; here that process no longer
    // exists.
    const QString copy = b.dir + QStringLiteral("/.USERS.BAK.korvale-copy-%1").arg(dead);
    writeFile(copy, old);
    if (replaced) {
        // Leaving out the first record gives the base as the crunch would have written it, without
        // Xena.
        writeFile(b.dir + "/USERS.DAT", old.mid(qsizetype(UserRecord::Size)));
    }
    std::unique_ptr<test::ChildLock> node;
    if (held) {
        // The pointer keeps the lock past this block, so it is still held while the recovery runs,
        // and lets it go at the end of the slot.
        node = std::make_unique<test::ChildLock>(b.dir + "/USERS.DAT");
        QVERIFY(node->held());
    }
    RecoverUserBaseBackup(b.board);
    QCOMPARE(readFile(b.dir + "/USERS.BAK"), becomesBackup ? old : QByteArray("an older backup"));
    QCOMPARE(QFile::exists(copy), stays);
    // The recovery deals with the copy and the backup only; USERS.DAT must stay as it was found in
    // each row.
    QCOMPARE(readFile(b.dir + "/USERS.DAT"), replaced ? old.mid(qsizetype(UserRecord::Size)) : old);
}

void TestUserBaseCrunch::interferenceIsUndone_data()
{
    QTest::addColumn<bool>("vanishingBase");
    QTest::addColumn<int>("outcome");
    QTest::newRow("a node creates a target database") << false << int(RewriteOutcome::FlagsRenameFailed);
    QTest::newRow("the new base is gone before the replace") << true << int(RewriteOutcome::BaseRenameFailed);
}

void TestUserBaseCrunch::interferenceIsUndone()
{
    QFETCH(bool, vanishingBase);
    QFETCH(int, outcome);
    // Xena and Yves go, so Anna's database is to move from 2 to 1 and Bert's from 4 to 2, while
    // Yves's 3.DAT is to disappear.
    TestBoard b = makeBoard({ "-Xena", "Anna", "-Yves", "Bert" }, { "-Yves", "Anna", "Bert" });
    writeFile(b.dir + "/USERS.BAK", "an older backup");
    const QByteArray before = readFile(b.dir + "/USERS.DAT");
    const QString journal = QString::fromStdString(b.board.maintenanceJournal());
    SetMaintenanceStepHook([&]() {
        // Waiting for the journal makes the foreign file appear in the middle of the crunch and
        // not before it. It takes the name that Anna's database is about to get.
        if (!vanishingBase && QFile::exists(journal) && !QFile::exists(b.flag(1))) {
            writeFile(b.flag(1), "node");
        }
        // Every database at its new name: the next step is the replace.
        if (vanishingBase && QFile::exists(b.flag(1)) && QFile::exists(b.flag(2))
            && !QFile::exists(b.dir + "/FLAGS/4.DAT")) {
            QFile::remove(b.dir + "/USERS.$$$");
        }
    });
    const CrunchResult result = CrunchUserBase(b.board);
    // The hook refers to local variables of this slot, so it must not stay installed once the slot
    // returns.
    SetMaintenanceStepHook(nullptr);
    QCOMPARE(int(result.outcome), outcome);
    QCOMPARE(readFile(b.dir + "/USERS.DAT"), before);
    // The numbers from before the crunch, including the database of the deleted Yves: undoing has
    // to bring that back as well.
    QStringList flags { "2.DAT=Anna", "3.DAT=-Yves", "4.DAT=Bert" };
    if (!vanishingBase) {
        // The node's file is not the crunch's own, so it stays with its content. It goes to the
        // front because flagsIn sorts by name.
        flags.prepend("1.DAT=node");
        QCOMPARE(result.renameFrom, 2);
        QCOMPARE(result.renameTo, 1);
    }
    QCOMPARE(flagsIn(b), flags);
    QVERIFY(!QFile::exists(journal));
    // The older backup is untouched, and no second name of the unchanged base is left.
    QVERIFY(!BackupIsUserBase(b.board));
    QCOMPARE(readFile(b.dir + "/USERS.BAK"), QByteArray("an older backup"));
    // Names beginning with a dot, like that of the copy of the base, are listed only with
    // QDir::Hidden.
    QCOMPARE(QDir(b.dir).entryList(QDir::Files | QDir::Hidden).filter("korvale"), QStringList());
}

void TestUserBaseCrunch::countsUpTo16Bits_data()
{
    QTest::addColumn<qint64>("records");
    QTest::newRow("as many as the format holds") << qint64(65535);
    QTest::newRow("one more") << qint64(65536);
}

void TestUserBaseCrunch::countsUpTo16Bits()
{
    // A full user base is crunched to its end: the first record is dropped, so
    // the last user's database goes from 65535 to 65534. One record more, and
    // the base is no user base: it is refused as it is, and nothing changes.
    QFETCH(qint64, records);
    TestBoard b = makeBoard({ "-Xena" }, {});
    const QString users = b.dir + "/USERS.DAT";
    // Lengthening the file fills it with zero bytes, so all records after Xena's are blank users
    // that are not marked deleted and are therefore kept.
    QVERIFY(::truncate(QFile::encodeName(users).constData(), records * UserRecord::Size) == 0);
    writeFile(b.flag(std::int32_t(records)), "last");
    const CrunchResult result = CrunchUserBase(b.board);
    if (records <= MaxUserRecords) {
        QCOMPARE(int(result.outcome), int(RewriteOutcome::Done));
        // With 65535 records only Xena goes, which leaves 65534 users, and the last one's database
        // takes that number.
        QCOMPARE(result.keptCount, std::int32_t(records - 1));
        QCOMPARE(QFileInfo(users).size(), (records - 1) * UserRecord::Size);
        QCOMPARE(flagsIn(b), QStringList { QStringLiteral("%1.DAT=last").arg(records - 1) });
    } else {
        // The refusal must come before anything is written: the size, the database's number 65536
        // and the absence of USERS.$$$ show that.
        QCOMPARE(int(result.outcome), int(RewriteOutcome::Aborted));
        QVERIFY2(QString::fromStdString(result.cause).contains("more than the 65535"), result.cause.c_str());
        QCOMPARE(QFileInfo(users).size(), records * UserRecord::Size);
        QCOMPARE(flagsIn(b), QStringList { QStringLiteral("%1.DAT=last").arg(records) });
        QVERIFY(!QFile::exists(b.dir + "/USERS.$$$"));
    }
}

// Creates a QCoreApplication only, so the tests run without a display.
QTEST_GUILESS_MAIN(TestUserBaseCrunch)
#include "tst_userbasecrunch.moc"
