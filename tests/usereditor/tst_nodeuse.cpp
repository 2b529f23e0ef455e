// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardFixture.h"
#include "ChildOpen.h"
#include "TestSupport.h"

#include "bbsfiles/FlagDatabase.h"
#include "bbsfiles/FlaggedFileRecord.h"
#include "bbsfiles/UserBase.h"
#include "dos/FileUseCheck.h"
#include "usereditor/NodeUseText.h"
#include "usereditor/SavedUserCheck.h"
#include "usereditor/UserBaseCrunch.h"
#include "usereditor/UserBaseReplace.h"
#include "usereditor/UserBaseSort.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace korvale;
using namespace korvale::test;

namespace {

using Clock = SavedUserCheck::Clock;
// The length of one user record as a signed 64-bit value for file offsets. As records are stored
// from 0 without gaps, it is also the offset at which record 1 starts.
constexpr std::int64_t Record = UserRecord::Size;

struct TestBoard
{
    QString dir;
    Board board; // its own folder (index, journal) is a folder of its own
    QString users() const { return dir + "/USERS.DAT"; }
    // Databases are numbered from 1 while records count from 0, so record 0 belongs to
    // FLAGS/1.DAT.
    QString flags(int n) const { return dir + QStringLiteral("/FLAGS/%1.DAT").arg(n); }
};

// Three users, the second deleted (a crunch drops it), each with a database.
TestBoard makeBoard()
{
    TestBoard b;
    b.dir = makeTempDir();
    const std::string folder = dosDir(makeTempDir());
    // Keeping the index and journal outside the board folder means that the checks on files there
    // see only what the operation leaves beside USERS.DAT.
    b.board = Board(folder, dosDir(b.dir), folder);
    // The names are not in alphabetical order and one user is deleted, so both a sort by name and
    // a crunch have real work to do and would change the base if they went through.
    std::vector<UserRecord> users { makeUser("Carl"), makeUser("Bert"), makeUser("Anna") };
    users[1].set(UserRecord::Deleted, 1);
    writeUsers(b.dir, users);
    QDir().mkpath(b.dir + "/FLAGS");
    for (int n = 1; n <= 3; ++n) {
        // Each database is filled with its own digit, such as "111..." for 1.DAT, so a renumbered
        // or swapped file shows up in its contents.
        writeFile(b.flags(n), QByteArray(23, char('0' + n)));
    }
    return b;
}

OpenFileHolder holder(long pid)
{
    return { pid, "dosbox", "/srv/bbs/NODE1" };
}

// The record is taken by value, so the caller's copy stays as it was and can still serve as the
// base of a save.
UserRecord withLocation(UserRecord user, const std::string &location)
{
    user.set(UserRecord::Location, location);
    return user;
}

} // namespace

class TestNodeUse : public QObject
{
    Q_OBJECT
private slots:
    // Runs even when a check ends a test early. The hook refers to local variables of the test,
    // which are gone by then, so it must not stay set for the next one.
    void cleanup() { SetMaintenanceStepHook({}); }

    void rewriteStopsRightBeforeTheReplace_data();
    void rewriteStopsRightBeforeTheReplace();
    void flagDatabaseChangesStop_data();
    void flagDatabaseChangesStop();
    void texts_data();
    void texts();
    void undoneSaveIsTold();
    void savedRecordIsWatchedOnlyWithNodes();
    void aNodesOwnChangeIsNoUndo();
    void mergeNoticeTellsAnOlderCopyFromAChange_data();
    void mergeNoticeTellsAnOlderCopyFromAChange();
};

void TestNodeUse::rewriteStopsRightBeforeTheReplace_data()
{
    QTest::addColumn<bool>("sort");
    QTest::addColumn<bool>("writer"); // a write by a program that cannot be seen, else a node that opens it
    QTest::newRow("crunch, a node starts") << false << false;
    QTest::newRow("crunch, a write") << false << true;
    QTest::newRow("sort, a node starts") << true << false;
    QTest::newRow("sort, a write") << true << true;
}

void TestNodeUse::rewriteStopsRightBeforeTheReplace()
{
    QFETCH(bool, sort);
    QFETCH(bool, writer);
    const TestBoard b = makeBoard();
    const QByteArray before = readFile(b.users());
    FileUseCheck use(b.board.userBase());
    // The watch has to start before the operation, and on an unused file: later rechecks are only
    // meaningful against this starting point.
    QVERIFY(!use.watch(0).inUse());
    std::unique_ptr<ChildOpen> node;
    // While the new base is written, a node opens the old one (or it is written).
    SetMaintenanceStepHook([&]() {
        // The hook is called at every step of the rewrite, but the disturbance is to happen only
        // once.
        if (node || use.use().changed) {
            return;
        }
        if (writer) {
            QFile file(b.users());
            // Byte Record + 40 lies inside record 1, so the length of the base stays the same and
            // only its contents and times give the write away.
            QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(Record + 40) && file.write("Z", 1) == 1);
            file.close();
            writeFile(b.users(), readFile(b.users())); // and its times move on
        } else {
            node = std::make_unique<ChildOpen>(b.users());
        }
        SetMaintenanceStepHook({});
    });
    // The operation asks this just before it replaces the base. A false answer must make it give
    // up with InUse.
    const MayReplaceUserBase mayReplace = [&use]() { return !use.recheck().inUse(); };
    const RewriteOutcome outcome = sort ? SortUserBase(b.board, SortOrder::UserName, {}, mayReplace).outcome
                                        : CrunchUserBase(b.board, {}, mayReplace).outcome;
    QCOMPARE(outcome, RewriteOutcome::InUse);
    // The contents are compared only for the node that opens the file; in the other case the test
    // itself has changed a byte. The holder must be exactly the child process started by the hook.
    if (!writer) {
        QVERIFY(node && node->opened());
        QCOMPARE(use.use().holders.size(), std::size_t(1));
        QCOMPARE(use.use().holders[0].pid, long(node->pid()));
        QCOMPARE(readFile(b.users()), before);
    }
    // Nothing changed: no new base left, no backup made, every database in place.
    QVERIFY(!QFile::exists(b.dir + "/USERS.$$$"));
    // makeBoard() creates no USERS.BAK, so one found here could only come from the stopped
    // operation.
    QVERIFY(!QFile::exists(b.dir + "/USERS.BAK"));
    for (int n = 1; n <= 3; ++n) {
        QCOMPARE(readFile(b.flags(n)), QByteArray(23, char('0' + n)));
    }
    QVERIFY(!QFile::exists(QString::fromStdString(b.board.maintenanceJournal())));
}

void TestNodeUse::flagDatabaseChangesStop_data()
{
    QTest::addColumn<bool>("deleteAll");
    QTest::newRow("delete an entry") << false;
    QTest::newRow("delete the database") << true;
}

void TestNodeUse::flagDatabaseChangesStop()
{
    QFETCH(bool, deleteAll);
    const TestBoard b = makeBoard();
    FlaggedFileRecord entry;
    entry.set(FlaggedFileRecord::FlaggedName, std::string("A.ZIP"));
    QByteArray bytes(reinterpret_cast<const char *>(entry.data()), FlaggedFileRecord::Size);
    // Two equal entries, so that deleting one leaves a database that still has content and must
    // remain on disk.
    bytes += bytes;
    writeFile(b.flags(1), bytes);
    const std::string path = (b.flags(1)).toStdString();
    FileUseCheck use(path);
    QVERIFY(!use.watch(0).inUse());
    ChildOpen node(b.flags(1)); // a node opens the database after the watch
    QVERIFY(node.opened());
    // The node came after the first watch, so only the recheck made from inside the delete call
    // can notice it.
    const MayChangeFlagDatabase mayChange = [&use]() { return !use.recheck().inUse(); };
    const int code
        = deleteAll ? DeleteFlagDatabase(path, mayChange) : DeleteFlaggedFile(path, 1, entry, mayChange);
    QCOMPARE(code, FlagDatabaseInUse);
    QCOMPARE(readFile(b.flags(1)), bytes);
    // makeBoard() made three databases, and a leftover file would raise the count.
    QCOMPARE(QDir(b.dir + "/FLAGS").entryList(QDir::Files).size(), 3); // no temporary left
    // With the node gone the change goes ahead.
    node.stop();
    // A new check with its own watch is needed, as the first one was started before the node came
    // and went.
    FileUseCheck again(path);
    QVERIFY(!again.watch(0).inUse());
    const MayChangeFlagDatabase mayNow = [&again]() { return !again.recheck().inUse(); };
    QCOMPARE(deleteAll ? DeleteFlagDatabase(path, mayNow) : DeleteFlaggedFile(path, 1, entry, mayNow), 0);
    // Deleting one of two entries keeps the file, while deleting the database removes it.
    QCOMPARE(QFile::exists(b.flags(1)), !deleteAll);
}

void TestNodeUse::texts_data()
{
    QTest::addColumn<int>("holders");
    QTest::addColumn<int>("unseen");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    QTest::newRow("one node, crunch")
        << 1 << 0 << false << int(NodeUseAction::Crunch) << "USERS.DAT"
        << "dosbox (pid 4177) has USERS.DAT open: end the nodes first, then crunch";
    // The holders are numbered upwards from pid 4177, so two of them give 4177 and 4178, joined by
    // "and", and the verb changes from "has" to "have".
    QTest::newRow("two nodes, sort")
        << 2 << 0 << false << int(NodeUseAction::Sort) << "USERS.DAT"
        << "dosbox (pid 4177) and dosbox (pid 4178) have USERS.DAT open: end the "
           "nodes first, then sort";
    // Three opens were noticed but no process was caught holding the file, so the text names no
    // program and leaves out the number.
    QTest::newRow("opened now and then")
        << 0 << 3 << false << int(NodeUseAction::DeleteFlaggedFile) << "FLAGS\\12.DAT"
        << "A program opened FLAGS\\12.DAT during the check and closed it again: end the nodes first, then "
           "delete the entry";
    // No holder and no open is known here; the changed mark alone must be enough to produce a
    // text.
    QTest::newRow("written") << 0 << 0 << true << int(NodeUseAction::DeleteFlagDatabase) << "FLAGS\\12.DAT"
                             << "A program wrote FLAGS\\12.DAT during the check: end the nodes first, then "
                                "delete the flagged files";
}

void TestNodeUse::texts()
{
    QFETCH(int, holders);
    QFETCH(int, unseen);
    QFETCH(bool, changed);
    QFETCH(int, action);
    QFETCH(QString, file);
    QFETCH(QString, text);
    FileUse use;
    for (int i = 0; i < holders; ++i) {
        use.holders.push_back(holder(4177 + i));
    }
    use.unseenOpens = unseen;
    use.changed = changed;
    QCOMPARE(QString::fromStdString(InUseText(use, file.toStdString(), NodeUseAction(action))), text);
}

void TestNodeUse::undoneSaveIsTold()
{
    const TestBoard b = makeBoard();
    // A node keeps USERS.DAT open with its copy of Bert (record 1) and writes
    // the copy back every 150 ms.
    ChildOpen::Plan plan;
    plan.path = b.users();
    // Skipping one record length puts the child at record 1, and the length of one record keeps
    // its writes away from the neighbours.
    plan.offset = Record;
    plan.length = int(Record);
    plan.writeMs = 150;
    ChildOpen node(plan);
    QVERIFY(node.opened());
    // This is the record as the form opened it. The save is judged against it, and it is also the
    // older copy that the node keeps writing back.
    const UserRecord base = readUser(b.dir, 1);
    UserRecordMerge merge;
    QCOMPARE(SaveUserRecord(b.board, 1, base, withLocation(base, "Moved Away"), merge), 0);
    SavedUserCheck check;
    const Clock::time_point saved = Clock::now();
    // The first save of a user has no earlier one to compare with, so there is no notice, but the
    // open node makes the check keep watching.
    QCOMPARE(check.noteSave(b.board, 1, base, merge, saved), std::string());
    QVERIFY(check.pending());
    // Waits for the child to really overwrite the save. The ticks below get made-up times based on
    // the moment of the save, so the test need not sleep for them.
    QTRY_VERIFY(readUser(b.dir, 1).get(UserRecord::Location) != "Moved Away");
    // A tick right after the save is too early and does not count.
    QCOMPARE(check.tick(saved + std::chrono::milliseconds(300)), std::string());
    QVERIFY(check.pending());
    // At 1500 ms the tick rereads the record, finds the location from before the save and names
    // that field in the message.
    QCOMPARE(QString::fromStdString(check.tick(saved + std::chrono::milliseconds(1500))),
        QStringLiteral(
            "A node wrote an older copy of Bert over your save (LOCATION): that node keeps the user "
            "base open; edit this user when they are not online."));
    QVERIFY(!check.pending()); // told once
    QCOMPARE(check.tick(saved + std::chrono::milliseconds(3000)), std::string());
}

void TestNodeUse::savedRecordIsWatchedOnlyWithNodes()
{
    const TestBoard b = makeBoard();
    const UserRecord base = readUser(b.dir, 1);
    UserRecordMerge merge;
    QCOMPARE(SaveUserRecord(b.board, 1, base, withLocation(base, "Moved Away"), merge), 0);
    SavedUserCheck check;
    const Clock::time_point saved = Clock::now();
    check.noteSave(b.board, 1, base, merge, saved);
    // Nobody has the base open and the save met no foreign change, so there is no node to expect
    // an older copy from. Even the old record written back next must then give no message.
    QVERIFY(!check.pending());
    QCOMPARE(WriteUserRecord(b.board, 1, base), 0);
    QCOMPARE(check.tick(saved + std::chrono::milliseconds(1500)), std::string());

    // A node that changed the user while it was in the form (it opens the base
    // only for its updates) is watched for all the same.
    UserRecord byNode = base;
    // Raising the call count by one makes the file differ from base before the save, which is how
    // the merge can tell that a node was active.
    byNode.set(UserRecord::Calls, static_cast<std::uint16_t>(base.get(UserRecord::Calls) + 1));
    QCOMPARE(WriteUserRecord(b.board, 1, byNode), 0);
    QCOMPARE(SaveUserRecord(b.board, 1, base, withLocation(base, "Moved Away"), merge), 0);
    check.noteSave(b.board, 1, base, merge, saved);
    QVERIFY(check.pending());
    // This record still has the location from before the save, so writing it undoes "Moved Away"
    // although no process keeps the file open.
    QCOMPARE(WriteUserRecord(b.board, 1, byNode), 0); // its older copy
    QVERIFY(!check.tick(saved + std::chrono::milliseconds(1500)).empty());
}

void TestNodeUse::aNodesOwnChangeIsNoUndo()
{
    const TestBoard b = makeBoard();
    ChildOpen node(b.users());
    QVERIFY(node.opened());
    const UserRecord base = readUser(b.dir, 1);
    UserRecordMerge merge;
    QCOMPARE(SaveUserRecord(b.board, 1, base, withLocation(base, "Moved Away"), merge), 0);
    SavedUserCheck check;
    const Clock::time_point saved = Clock::now();
    check.noteSave(b.board, 1, base, merge, saved);
    QVERIFY(check.pending());
    // The node writes a value of its own, not the one from before the save.
    QCOMPARE(WriteUserRecord(b.board, 1, withLocation(base, "Somewhere Else")), 0);
    QCOMPARE(check.tick(saved + std::chrono::milliseconds(1500)), std::string());
    QCOMPARE(check.tick(saved + std::chrono::milliseconds(3000)), std::string());
    QVERIFY(!check.pending()); // two ticks, then done
}

void TestNodeUse::mergeNoticeTellsAnOlderCopyFromAChange_data()
{
    QTest::addColumn<QString>("fileNow"); // the location the next save finds in the file
    QTest::addColumn<QString>("typed"); // the location the sysop saves next
    QTest::addColumn<QString>("notice");
    // The first save turned "Old Town" into "New Town". Finding "Old Town" again reveals an older
    // copy, and as "Newer Town" was typed, the typed value wins.
    QTest::newRow("an older copy, typed again")
        << "Old Town"
        << "Newer Town"
        << "<<< A node wrote an older copy of this user back over your last save; your values were saved "
           "again in: LOCATION >>>";
    // The typed value equals what the form already showed, so the merge sees no edit and keeps the
    // "Old Town" found in the file. The notice has to say so, as the last save is lost.
    QTest::newRow("an older copy, not typed again")
        << "Old Town"
        << "New Town"
        << "<<< A node wrote an older copy of this user back over your last save; the older values it wrote "
           "were kept in: LOCATION >>>";
    // "Node Town" is neither the value before the first save nor the one after it, so this is
    // reported as an ordinary change by a node.
    QTest::newRow("a node's change") << "Node Town"
                                     << "Newer Town"
                                     << "<<< A node changed this user while it was open; your values were "
                                        "saved over the node's in: LOCATION >>>";
    // The file still holds the result of the first save, so the second one meets no conflict and
    // the notice is empty.
    QTest::newRow("nobody") << "New Town"
                            << "Newer Town"
                            << "";
}

void TestNodeUse::mergeNoticeTellsAnOlderCopyFromAChange()
{
    QFETCH(QString, fileNow);
    QFETCH(QString, typed);
    QFETCH(QString, notice);
    const TestBoard b = makeBoard();
    UserRecord original = withLocation(readUser(b.dir, 0), "Old Town");
    QCOMPARE(WriteUserRecord(b.board, 0, original), 0);
    SavedUserCheck check;
    UserRecordMerge first;
    QCOMPARE(SaveUserRecord(b.board, 0, original, withLocation(original, "New Town"), first), 0);
    // This call must come between the two saves: it remembers the values before and after the
    // first one, without which the second could not tell an older copy from a new change.
    check.noteSave(b.board, 0, original, first);
    // The form now shows the save; meanwhile the file gets fileNow.
    QCOMPARE(WriteUserRecord(b.board, 0, withLocation(first.merged, fileNow.toStdString())), 0);
    UserRecordMerge second;
    // The base is now first.merged, the record the form shows after the first save, so only what
    // was typed since then counts as an edit.
    QCOMPARE(
        SaveUserRecord(b.board, 0, first.merged, withLocation(first.merged, typed.toStdString()), second), 0);
    QCOMPARE(QString::fromStdString(check.noteSave(b.board, 0, first.merged, second)), notice);
}

QTEST_GUILESS_MAIN(TestNodeUse)
#include "tst_nodeuse.moc"
