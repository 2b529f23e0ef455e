// SPDX-License-Identifier: GPL-3.0-or-later
// A crunch or a sort killed at any step leaves USERS.DAT the old or the new
// base, byte for byte, and the next start brings the flagged-files databases
// into agreement with whichever base is in place. One that cannot have the base
// changes nothing.
#include "ChildLock.h"
#include "TestSupport.h"
#include "bbsfiles/UserBase.h"
#include "demoboard/DemoBoard.h"
#include "dos/DosFile.h"
#include "dos/DosFolder.h"
#include "dos/FileHelpers.h"
#include "usereditor/UserBaseCrunch.h"
#include "usereditor/UserBaseReplace.h"
#include "usereditor/UserBaseSort.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvale;
using korvale::test::dosDir;
using korvale::test::readFile;
using korvale::test::writeFile;

namespace {

using Files = QMap<QString, QByteArray>;

// Maps each file name in FLAGS to its content, so that one == between two maps catches a lost,
// extra, renamed or altered database. Hidden files are listed too, because a leftover with a dot
// name would otherwise go unseen.
Files flagsOf(const QString &boardDir)
{
    Files files;
    const QDir flags(boardDir + "/FLAGS");
    for (const QString &name : flags.entryList(QDir::Files | QDir::Hidden)) {
        files.insert(name, readFile(flags.filePath(name)));
    }
    return files;
}

void copyBoard(const QString &from, const QString &to)
{
    QDir().mkpath(to + "/FLAGS");
    QFile::copy(from + "/USERS.DAT", to + "/USERS.DAT");
    QFile::copy(from + "/USERS.BAK", to + "/USERS.BAK");
    const QDir flags(from + "/FLAGS");
    for (const QString &name : flags.entryList(QDir::Files)) {
        QFile::copy(flags.filePath(name), to + "/FLAGS/" + name);
    }
}

// link(2) on a file system without second names (FAT, an SMB share).
int noHardLinks(const char *, const char *)
{
    errno = EPERM;
    return -1;
}

// 0: the crunch, 1: the sort, 2: the crunch where the board has no hard links
// (its backup is then a copy of the old base).
RewriteOutcome runOperation(int op, const Board &board)
{
    if (op == 1) {
        return SortUserBase(board, SortOrder::LastDate).outcome;
    }
    SetLinkCall(op == 2 ? noHardLinks : nullptr);
    const RewriteOutcome outcome = CrunchUserBase(board).outcome;
    SetLinkCall(nullptr);
    return outcome;
}

} // namespace

class TestMaintenanceCrash : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void killedAtEveryStep_data();
    void killedAtEveryStep();
    void backupCopyKilledMidway();
    void lockedBaseAborts_data();
    void lockedBaseAborts();

private:
    QString m_board;
};

void TestMaintenanceCrash::initTestCase()
{
    // A demo board whose every second user has a database naming its user,
    // and every seventh user deleted.
    const std::string demo = demo::MakeTestBoard(test::makeTempDir().toStdString(), 50, 7);
    m_board = test::makeTempDir();
    QDir().mkpath(m_board + "/FLAGS");
    QByteArray users = readFile(QString::fromStdString(demo) + "USERS.DAT");
    const int count = int(users.size() / qsizetype(UserRecord::Size));
    for (int r = 0; r < count; ++r) {
        char *record = users.data() + qsizetype(r) * qsizetype(UserRecord::Size);
        if (r % 7 == 2) {
            record[UserRecord::Deleted.offset] = 1;
        }
        if (r % 2 == 0) {
            writeFile(
                m_board + QStringLiteral("/FLAGS/%1.DAT").arg(r + 1), QByteArray(record + 1, record[0]));
        }
    }
    writeFile(m_board + "/USERS.DAT", users);
    writeFile(m_board + "/USERS.BAK", "the backup of an earlier crunch");
}

void TestMaintenanceCrash::killedAtEveryStep_data()
{
    QTest::addColumn<int>("op");
    QTest::newRow("crunch") << 0;
    QTest::newRow("sort") << 1;
    QTest::newRow("crunch without hard links") << 2;
}

void TestMaintenanceCrash::killedAtEveryStep()
{
    QFETCH(int, op);
    const QByteArray oldBase = readFile(m_board + "/USERS.DAT");
    const QByteArray oldBackup = readFile(m_board + "/USERS.BAK");
    const Files oldFlags = flagsOf(m_board);

    // A run to the end gives the new base and its databases, and the steps.
    const QString done = test::makeTempDir();
    copyBoard(m_board, done);
    int steps = 0;
    SetMaintenanceStepHook([&]() { ++steps; });
    runOperation(op, test::boardAt(test::makeTempDir(), done));
    SetMaintenanceStepHook(nullptr);
    const QByteArray newBase = readFile(done + "/USERS.DAT");
    const Files newFlags = flagsOf(done);
    QVERIFY(newBase != oldBase);
    QVERIFY(newFlags != oldFlags);
    QVERIFY(steps > 20);

    int sawOld = 0;
    int sawNew = 0;
    for (int stop = 1; stop <= steps; ++stop) {
        const QString board = test::makeTempDir();
        const Board files = test::boardAt(test::makeTempDir(), board);
        copyBoard(m_board, board);
        const pid_t child = ::fork();
        if (child == 0) {
            int step = 0;
            SetMaintenanceStepHook([&]() {
                if (++step == stop) {
                    ::kill(::getpid(), SIGKILL);
                }
            });
            runOperation(op, files);
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, qPrintable(QString::number(stop)));

        // The next start, with its removal of the temporaries of processes
        // that are gone (the copy of the base where there are no hard links).
        QVERIFY(RecoverUserBaseMaintenance(files));
        RecoverUserBaseBackup(files);
        DosFolder bbs;
        QCOMPARE(bbs.open(files.bbsDir()), 0);
        bbs.removeDeadTemporaries();
        bbs.close();
        QVERIFY(!QFile::exists(QString::fromStdString(files.maintenanceJournal())));
        const QByteArray base = readFile(board + "/USERS.DAT");
        Files flags = flagsOf(board);
        // USERS.BAK is never a second name of the live base (a write to it
        // would change the base), and the older backup stays until the new
        // base is in place; then the crunch's backup is the previous base.
        QVERIFY2(!BackupIsUserBase(files), qPrintable(QStringLiteral("alias, step %1").arg(stop)));
        QCOMPARE(QDir(board).entryList(QDir::Files | QDir::Hidden).filter("korvale"), QStringList());
        const QByteArray backup = readFile(board + "/USERS.BAK");
        if (base == oldBase) {
            ++sawOld;
            QVERIFY2(flags == oldFlags, qPrintable(QStringLiteral("old base, step %1").arg(stop)));
            QVERIFY2(backup == oldBackup, qPrintable(QStringLiteral("backup, step %1").arg(stop)));
        } else {
            ++sawNew;
            QVERIFY2(base == newBase, qPrintable(QStringLiteral("step %1").arg(stop)));
            QVERIFY2(flags == newFlags, qPrintable(QStringLiteral("new base, step %1").arg(stop)));
            QVERIFY2(backup == (op == 1 ? oldBackup : oldBase),
                qPrintable(QStringLiteral("backup, step %1").arg(stop)));
        }
    }
    QVERIFY(sawOld > 0);
    QVERIFY(sawNew > 0);
}

void TestMaintenanceCrash::lockedBaseAborts_data()
{
    killedAtEveryStep_data();
}

void TestMaintenanceCrash::lockedBaseAborts()
{
    // A node holds USERS.DAT for longer than the operation's attempts last.
    QFETCH(int, op);
    const QString board = test::makeTempDir();
    copyBoard(m_board, board);
    const QByteArray before = readFile(board + "/USERS.DAT");
    const QByteArray backup = readFile(board + "/USERS.BAK");
    const Files flags = flagsOf(board);
    test::ChildLock node(board + "/USERS.DAT");
    QVERIFY(node.held());
    test::WaitCounter waits;
    waits.start();
    const RewriteOutcome outcome = runOperation(op, test::boardAt(test::makeTempDir(), board));
    waits.stop();
    QCOMPARE(int(outcome), int(RewriteOutcome::Aborted));
    QCOMPARE(waits.count(), 39); // between its 40 attempts
    QCOMPARE(readFile(board + "/USERS.DAT"), before);
    QCOMPARE(readFile(board + "/USERS.BAK"), backup);
    QCOMPARE(flagsOf(board), flags);
    QVERIFY(!QFile::exists(board + "/USERS.$$$"));
}

void TestMaintenanceCrash::backupCopyKilledMidway()
{
    // The sort dialog's copy of the base dies halfway (its file size limit
    // ends it as a full disk would a node's emulator): the older USERS.BAK
    // stays whole, and the next start takes away the part of the copy.
    const QString board = test::makeTempDir();
    copyBoard(m_board, board);
    const QByteArray oldBackup = readFile(board + "/USERS.BAK");
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        struct rlimit limit
        {
        };
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 20 * UserRecord::Size;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        CopyDataFile(dosDir(board) + "USERS.DAT", dosDir(board) + "USERS.BAK");
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
    QCOMPARE(readFile(board + "/USERS.BAK"), oldBackup);
    const QStringList parts = QDir(board).entryList(QDir::Files | QDir::Hidden).filter("korvale-new");
    QCOMPARE(parts.size(), 1);
    DosFolder folder;
    QCOMPARE(folder.open(dosDir(board)), 0);
    QCOMPARE(folder.removeDeadTemporaries(), std::vector<std::string> { parts[0].toStdString() });
    QCOMPARE(readFile(board + "/USERS.BAK"), oldBackup);
}

QTEST_GUILESS_MAIN(TestMaintenanceCrash)
#include "tst_maintenancecrash.moc"
