// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildLock.h"
#include "TestSupport.h"

#include "bbsfiles/ChangeHistory.h"
#include "bbsfiles/PendingEdits.h"
#include "bbsfiles/UserBase.h"
#include "dos/DosError.h"
#include "dos/LockRetry.h"
#include "dos/WriteGate.h"

#include <QDir>
#include <QtTest>

using namespace korvale;
using namespace korvale::test;

namespace {

using R = UserRecord;
using Kind = PendingEdits::Report::Kind;

// A board of three users with a folder of its own, and the node users the
// watcher would have read from NODE.CFG.
struct Board3
{
    // The default initialisers below have run by now, so the folders exist. Records are numbered
    // from 0 in this order: Carl is 0, Bert 1 and Anna 2, and the tests count on Bert being 1.
    Board3()
    {
        writeUsers(bbs, { makePatternUser("Carl"), makePatternUser("Bert", 20), makePatternUser("Anna") });
    }

    // Reads the record from disk at each call, so a test sees what was really written. QCOMPARE
    // cannot be used here, as it leaves with a plain return and this method returns a value;
    // qFatal ends the whole run instead.
    UserRecord user(std::int32_t n) const
    {
        UserRecord record;
        if (!ReadUserRecord(board, n, record)) {
            qFatal("record %d not read", n);
        }
        return record;
    }
    // A failed QCOMPARE leaves only this helper. The test that called it is marked as failed but
    // goes on with its next line.
    void writeUser(std::int32_t n, const UserRecord &record) const
    {
        QCOMPARE(WriteUserRecord(board, n, record), 0);
    }
    // The sysop's edit of Bert: a new location and security level.
    PendingEdit bertEdit(int node = 3) const
    {
        // The base is the record as it is on disk at the time of the call, and the edit is what
        // differs from it. The malformed-file rows look for this node, time and location in the
        // saved text, so a change here must be made there too.
        const UserRecord base = user(1);
        UserRecord edited = base;
        edited.set(R::Location, "Moved Away");
        edited.set(R::SecurityLevel, 50);
        return MakePendingEdit(1, base, edited, node, 1000, PendingEdits::boardPathOf(board));
    }
    // Puts the user on one node and empties all others, so a second call moves the user rather
    // than adding one. The node is not checked and must be below NodeCount.
    void online(const std::string &name, int node = 3)
    {
        nodes.fill("");
        nodes[static_cast<std::size_t>(node)] = name;
    }
    void offline() { nodes.fill(""); }
    std::vector<PendingEdits::Report> tick(PendingEdits &edits) const
    {
        // Needs a name to live until the return: an unnamed object would be gone before the tick
        // runs. With it the tick tries a locked file once, as the real watcher does, and leaves it
        // for the next tick.
        const SingleAttemptScope background;
        return edits.tick(board, nodes);
    }
    // The board folder's files but the history, which every write adds to.
    QStringList files() const
    {
        QStringList names = QDir(folder).entryList(QDir::Files);
        names.removeIf([](const QString &name) { return name.startsWith(QLatin1String("history")); });
        return names;
    }
    QString file(const std::string &id) const
    {
        return folder + QLatin1Char('/') + QString::fromStdString(id);
    }

    // Members are initialised in the order they are declared. The board is made from both folders,
    // so it has to stay below them.
    QString bbs = makeTempDir();
    QString folder = makeTempDir();
    Board board = boardAt(folder, bbs);
    std::array<std::string, NodeCount> nodes {};
};

// Keeps the order of the reports, so comparing with a list checks at once how many there were, of
// which kind and in which sequence.
std::vector<Kind> kinds(const std::vector<PendingEdits::Report> &reports)
{
    std::vector<Kind> result;
    for (const PendingEdits::Report &report : reports) {
        result.push_back(report.kind);
    }
    return result;
}

} // namespace

// Most tests here count ticks. With the user offline, the first tick only waits, the second writes
// the edit, and the third and fourth read the record again; the fourth reports Applied. Each test
// builds its own Board3, so none depends on what another left on disk. Qt Test runs a slot ending
// in _data first, to supply the rows of the test with the same name.
class TestPendingEdits : public QObject
{
    Q_OBJECT
private slots:
    void fileKeepsEveryByte();
    void filesThatAreNoPendingEditAreSetAside_data();
    void filesThatAreNoPendingEditAreSetAside();
    void landsAfterTheLogoffThroughTheMerge();
    void valuesThatGoBack_data();
    void valuesThatGoBack();
    void aUserWhoLogsOnAgainKeepsItPending();
    void aLockedBaseIsTriedAtTheNextTick();
    void survivesARestart();
    void anAppliedEditIsNotAppliedAgainAfterAReload_data();
    void anAppliedEditIsNotAppliedAgainAfterAReload();
    void aRecordOfAnotherUserIsNotWritten();
    void crunchAndSortCarryTheEdits();
    void aLaterEditJoinsTheEarlierOne();
    void aPendingDeleteTakesTheEditsPlace_data();
    void aPendingDeleteTakesTheEditsPlace();
    void applyNowAndDiscard();
    void aBoardThisKorvaleOnlyReadsTakesNone();
};

void TestPendingEdits::fileKeepsEveryByte()
{
    Board3 b;
    UserRecord base = b.user(1);
    // A byte above 127, quotes and a backslash: characters that JSON text must escape or that are
    // not valid UTF-8 alone. This base lives in memory only and is never written to the board.
    base.set(R::UserName, "J\x81rgen \"Q\" \\");
    UserRecord edited = base;
    // The length is given because these are raw bytes rather than text; all three must come back
    // unchanged.
    edited.set(R::Comment, std::string("\x01\xff\x9a", 3));
    const std::size_t flag = R::ConferenceAccess.offset + 7;
    // Flips one byte inside the field, whatever it held before, so the field is sure to differ
    // from the base.
    edited.bytes[flag] = base.bytes[flag] ? 0 : 1;
    PendingEdit edit = MakePendingEdit(1, base, edited, -1, 1234567890, "/srv/b\"bs");
    // Comment was set first but is listed last: the names do not follow the order in which the
    // fields were changed.
    QCOMPARE(edit.fieldNames(), (std::vector<std::string> { "ConferenceAccess", "Comment" }));
    PendingEdit read;
    std::string why;
    QVERIFY(PendingEditFromJson(PendingEditToJson(edit), read, why));
    QCOMPARE(read, edit);
    // An edit written and waiting for its checks keeps that too.
    edit.check = { 1, true, false, { "Comment", "ConferenceAccess" } };
    QVERIFY(PendingEditFromJson(PendingEditToJson(edit), read, why));
    QCOMPARE(read, edit);
}

void TestPendingEdits::filesThatAreNoPendingEditAreSetAside_data()
{
    QTest::addColumn<QByteArray>("from"); // text of a good file ...
    QTest::addColumn<QByteArray>("to"); // ... with this replaced
    // The two ways of damaging a file exclude each other in these rows: a row either replaces text
    // and has -1 here, or cuts and leaves both texts empty.
    QTest::addColumn<int>("cut"); // or cut to this length (-1: whole)
    QTest::addColumn<QString>("why");

    QTest::newRow("torn") << QByteArray() << QByteArray() << 120 << "torn";
    QTest::newRow("empty") << QByteArray() << QByteArray() << 0 << "torn";
    QTest::newRow("another format") << QByteArray("korvale-pending-edit") << QByteArray("notes") << -1
                                    << "no pending edit of this program";
    QTest::newRow("another version") << QByteArray("\"version\": 1") << QByteArray("\"version\": 2") << -1
                                     << "another version";
    // Puts a folder in front of the stored path, so the file stays well formed and only its board
    // is wrong.
    QTest::newRow("another board") << QByteArray("\"board\": \"") << QByteArray("\"board\": \"/elsewhere")
                                   << -1 << "another board";
    QTest::newRow("unknown field") << QByteArray("\"name\": \"Location\"") << QByteArray("\"name\": \"Shoe\"")
                                   << -1 << "not one of a user record";
    // Takes the first byte, two hex digits, off the stored location. That byte is 0a, which is 10,
    // the length of "Moved Away"; another text in bertEdit would need another pattern here.
    QTest::newRow("value of the wrong size")
        << QByteArray("\"value\": \"0a") << QByteArray("\"value\": \"") << -1 << "wrong size";
    QTest::newRow("no such node") << QByteArray("\"node\": 3") << QByteArray("\"node\": 12") << -1 << "torn";
    QTest::newRow("no record number")
        << QByteArray("\"record\": 1") << QByteArray("\"record\": -1") << -1 << "torn";
    // Numbers must be whole: 1000.5 is refused rather than rounded to 1000.
    QTest::newRow("a number with a fraction")
        << QByteArray("\"created\": 1000") << QByteArray("\"created\": 1000.5") << -1 << "torn";
    // The pattern is the end of the field list and of the file, with the exact line breaks and
    // indentation of the writer. The check put in after the list has 9 reads left, where an
    // applied edit is read again only twice.
    QTest::newRow("checks beyond the two") << QByteArray("\n  ]\n}")
                                           << QByteArray("\n  ], \"check\": { \"left\": 9, \"again\": 0, "
                                                         "\"afterLogoff\": 1, \"overwritten\": [] }\n}")
                                           << -1 << "torn";
    // The 500 brackets are never closed, so the reader must give up with a reason instead of
    // following them down.
    QTest::newRow("deeply nested") << QByteArray("\"fields\": [")
                                   << QByteArray("\"x\": " + QByteArray(500, '[') + "\"fields\": [") << -1
                                   << "torn";
}

void TestPendingEdits::filesThatAreNoPendingEditAreSetAside()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(int, cut);
    QFETCH(QString, why);
    Board3 b;
    PendingEdits edits;
    QCOMPARE(edits.add(b.board, b.bertEdit()), 0);
    const std::string id = edits.edits().at(0).id;
    QByteArray text = readFile(b.file(id));
    // Guards the row itself. If the writer's format changed and the pattern were no longer found,
    // the replacement would do nothing and the test would be trying a good file.
    QVERIFY(from.isEmpty() || text.contains(from));
    text.replace(from, to);
    writeFile(b.file(id), cut >= 0 ? text.left(cut) : text);

    const UserRecord before = b.user(1);
    // A second object knows only what is on disk. The first one still holds the good edit in
    // memory, so it must not be ticked from here on.
    PendingEdits restarted;
    const std::vector<PendingEdits::Report> reports = restarted.load(b.board);
    QCOMPARE(kinds(reports), std::vector<Kind> { Kind::SetAside });
    QVERIFY2(QString::fromStdString(reports[0].reason).contains(why), reports[0].reason.c_str());
    QVERIFY(restarted.edits().empty());
    // Renamed, never deleted; and never applied.
    QCOMPARE(b.files(), QStringList { QString::fromStdString(id) + ".BAD" });
    QCOMPARE(readFile(b.file(id + ".BAD")), cut >= 0 ? text.left(cut) : text);
    b.offline();
    // An edit that had been loaded after all would be written at the second tick, so four are
    // enough to show it.
    for (int i = 0; i < 4; ++i) {
        QVERIFY(b.tick(restarted).empty());
    }
    QCOMPARE(b.user(1), before);
}

// Follows one edit through its whole life, tick by tick, with the node changing one field the
// sysop changed too and one the sysop did not.
void TestPendingEdits::landsAfterTheLogoffThroughTheMerge()
{
    Board3 b;
    PendingEdits edits;
    // The record says Bert, so names must match whatever their case. If they did not, the tick
    // below would already count as the first without the user, and the one after the logoff would
    // write too early.
    b.online("BERT"); // as NODE.CFG writes it
    // Taken before the edit is added, like the copy a node keeps in memory from the logon.
    UserRecord nodeCopy = b.user(1);
    QCOMPARE(edits.add(b.board, b.bertEdit()), 0);
    QCOMPARE(b.files().size(), 1);
    QVERIFY(b.tick(edits).empty());
    // At the logoff the node writes its copy: one call more, and a location
    // of its own, which the sysop changed too.
    nodeCopy.set(R::Calls, nodeCopy.get(R::Calls) + 1);
    nodeCopy.set(R::Location, "Node Town");
    b.writeUser(1, nodeCopy);
    b.offline();
    // The first tick without the user lets the logoff write finish.
    QVERIFY(b.tick(edits).empty());
    QCOMPARE(b.user(1), nodeCopy);
    QVERIFY(b.tick(edits).empty());
    const UserRecord applied = b.user(1);
    // The sysop's value wins where both changed a field. Calls is not part of the edit, so the
    // node's count stays.
    QCOMPARE(applied.get(R::Location), std::string("Moved Away"));
    QCOMPARE(applied.get(R::SecurityLevel), std::uint16_t(50));
    QCOMPARE(applied.get(R::Calls), nodeCopy.get(R::Calls));
    // The write is a line of the history: the fields it changed over the
    // node's copy, and not the node's own change.
    const HistoryRead history = ReadHistory(b.board);
    QCOMPARE(history.entries.size(), std::size_t(1));
    const HistoryEntry &line = history.entries.front();
    QCOMPARE(line.operation, std::string(HistoryOperation::Pending));
    QCOMPARE(line.user, 1);
    QCOMPARE(line.name, applied.get(R::UserName));
    QCOMPARE(line.changes.size(), std::size_t(2));
    QCOMPARE(line.changes[0].field, std::string("Location"));
    // The old text is what the write replaced on disk, not the location the edit was based on.
    QCOMPARE(line.changes[0].oldText, std::string("Node Town"));
    QCOMPARE(line.changes[0].newText, std::string("Moved Away"));
    QCOMPARE(line.changes[1].field, std::string("SecurityLevel"));
    QCOMPARE(line.changes[1].newNumber, std::int64_t(50));
    QCOMPARE(edits.stateOf(edits.edits().at(0).id), PendingEdits::State::Checking);
    // Told once it held through the two reads after it.
    QVERIFY(b.tick(edits).empty());
    const std::vector<PendingEdits::Report> reports = b.tick(edits);
    QCOMPARE(kinds(reports), std::vector<Kind> { Kind::Applied });
    QCOMPARE(reports[0].fields, (std::vector<std::string> { "Location", "SecurityLevel" }));
    // Only Location is named: the node had changed it since the base was read. SecurityLevel was
    // still as in the base, so nothing of the node's was lost there.
    QCOMPARE(reports[0].overwritten, std::vector<std::string> { "Location" });
    QCOMPARE(reports[0].edit.node, 3);
    QVERIFY(reports[0].afterLogoff);
    QVERIFY(edits.edits().empty());
    QVERIFY(b.files().isEmpty());
    QVERIFY(b.tick(edits).empty());
    QCOMPARE(b.user(1), applied);
}

void TestPendingEdits::valuesThatGoBack_data()
{
    QTest::addColumn<int>("staleWrites"); // a node's older copy written after each apply
    QTest::addColumn<bool>("held"); // a node holds the base at the tick that reads it again
    QTest::newRow("once: applied again, and it holds") << 1 << false;
    QTest::newRow("once, the base held at that check: the tick after") << 1 << true;
    QTest::newRow("twice: kept pending") << 2 << false;
}

void TestPendingEdits::valuesThatGoBack()
{
    QFETCH(int, staleWrites);
    QFETCH(bool, held);
    Board3 b;
    PendingEdits edits;
    // Bert before the edit. Writing this back puts every edited field to its old value, as a late
    // write from a node would.
    const UserRecord stale = b.user(1);
    QCOMPARE(edits.add(b.board, b.bertEdit()), 0);
    b.offline();
    b.tick(edits);
    b.tick(edits); // applied
    std::vector<Kind> told;
    for (int i = 0; i < 6; ++i) {
        std::unique_ptr<ChildLock> lock;
        // The count is tested first for a reason: once the edit is done the list is empty, and
        // at(0) would throw. With two stale writes the edit must be Checking again right after the
        // first, so the tick that finds the old values also writes them anew.
        if (i < staleWrites && edits.stateOf(edits.edits().at(0).id) == PendingEdits::State::Checking) {
            b.writeUser(1, stale);
            if (held) {
                // That tick cannot read it: the check waits for the next.
                lock = std::make_unique<ChildLock>(b.bbs + "/USERS.DAT", ChildLock::Kind::Record);
                QVERIFY(lock->held());
            }
        }
        for (Kind kind : kinds(b.tick(edits))) {
            told.push_back(kind);
        }
    }
    // One stale write costs one more apply, then two good reads. With the lock in the way it all
    // happens a tick later: ticks 1 to 4 of the 6.
    if (staleWrites == 1) {
        QCOMPARE(told, std::vector<Kind> { Kind::Applied });
        QCOMPARE(b.user(1).get(R::Location), std::string("Moved Away"));
        QVERIFY(edits.edits().empty());
        return;
    }
    QCOMPARE(told, std::vector<Kind> { Kind::KeptPending });
    // The remaining ticks have left the stale record alone: a held edit is not tried again just
    // because the user is offline.
    QCOMPARE(b.user(1), stale);
    QCOMPARE(edits.edits().size(), std::size_t(1));
    QCOMPARE(edits.stateOf(edits.edits().at(0).id), PendingEdits::State::Held);
    QVERIFY(!edits.reasonOf(edits.edits().at(0).id).empty());
    QCOMPARE(b.files().size(), 1);
    // Held until the user's next logoff.
    b.online("Bert");
    b.tick(edits);
    b.offline();
    b.tick(edits);
    b.tick(edits);
    QCOMPARE(b.user(1).get(R::Location), std::string("Moved Away"));
}

void TestPendingEdits::aUserWhoLogsOnAgainKeepsItPending()
{
    Board3 b;
    PendingEdits edits;
    const UserRecord before = b.user(1);
    QCOMPARE(edits.add(b.board, b.bertEdit()), 0);
    b.online("Bert");
    b.tick(edits);
    b.offline();
    b.tick(edits);
    // One tick without the user has passed, so the next would have written. The logon must stop
    // that, and the edit must now follow node 5 instead of 3.
    b.online("Bert", 5); // back before the edit was applied, on another node
    for (int i = 0; i < 3; ++i) {
        QVERIFY(b.tick(edits).empty());
    }
    QCOMPARE(b.user(1), before);
    QCOMPARE(edits.edits().at(0).node, 5);
    b.offline();
    b.tick(edits);
    b.tick(edits);
    QCOMPARE(b.user(1).get(R::Location), std::string("Moved Away"));
}

void TestPendingEdits::aLockedBaseIsTriedAtTheNextTick()
{
    Board3 b;
    PendingEdits edits;
    QCOMPARE(edits.add(b.board, b.bertEdit()), 0);
    b.offline();
    // Uses up the waiting tick, so that the next one, under the lock, is the one that tries to
    // write.
    b.tick(edits);
    const UserRecord before = b.user(1);
    {
        ChildLock node(b.bbs + "/USERS.DAT");
        QVERIFY(node.held());
        // Started once the lock is held, so that only waits made by the tick itself are counted.
        WaitCounter waits;
        waits.start();
        QVERIFY(b.tick(edits).empty());
        waits.stop();
        QCOMPARE(waits.count(), 0); // a tick never waits
        QCOMPARE(edits.stateOf(edits.edits().at(0).id), PendingEdits::State::Applying);
    }
    QCOMPARE(b.user(1), before);
    // The lock ended with the block above. The edit is still due, so this single tick writes it
    // without waiting for another logoff.
    b.tick(edits);
    QCOMPARE(b.user(1).get(R::Location), std::string("Moved Away"));
}

void TestPendingEdits::survivesARestart()
{
    Board3 b;
    {
        // Nothing is saved when this object goes away; the file written by add is all the next one
        // has.
        PendingEdits edits;
        QCOMPARE(edits.add(b.board, b.bertEdit()), 0);
        b.online("Bert");
        b.tick(edits);
    }
    // Korvale ended (or crashed) while the user was online.
    PendingEdits restarted;
    QVERIFY(restarted.load(b.board).empty());
    QCOMPARE(restarted.edits().size(), std::size_t(1));
    QCOMPARE(
        restarted.edits().at(0).fieldNames(), (std::vector<std::string> { "Location", "SecurityLevel" }));
    b.offline();
    std::vector<Kind> told;
    // Exactly as many ticks as are needed: wait, write, and two reads.
    for (int i = 0; i < 4; ++i) {
        for (Kind kind : kinds(b.tick(restarted))) {
            told.push_back(kind);
        }
    }
    QCOMPARE(told, std::vector<Kind> { Kind::Applied });
    QCOMPARE(b.user(1).get(R::SecurityLevel), std::uint16_t(50));
}

void TestPendingEdits::anAppliedEditIsNotAppliedAgainAfterAReload_data()
{
    QTest::addColumn<bool>("restart"); // read by a new Korvale rather than again by this one
    QTest::addColumn<bool>("stateLost"); // the file does not tell that it was written
    QTest::newRow("read again (a switch of installation)") << false << false;
    QTest::newRow("a restart") << true << false;
    QTest::newRow("a file that lost its state: applied again, changing nothing") << false << true;
}

void TestPendingEdits::anAppliedEditIsNotAppliedAgainAfterAReload()
{
    QFETCH(bool, restart);
    QFETCH(bool, stateLost);
    Board3 b;
    PendingEdits edits;
    QCOMPARE(edits.add(b.board, b.bertEdit()), 0);
    b.offline();
    b.tick(edits);
    QVERIFY(b.tick(edits).empty()); // written: its reads follow
    // A copy, since the edit it comes from is replaced by the load and gone at the end.
    const std::string id = edits.edits().at(0).id;
    QCOMPARE(edits.stateOf(id), PendingEdits::State::Checking);
    const UserRecord applied = b.user(1);
    if (stateLost) {
        PendingEdit plain = *edits.byId(id);
        // Clears the record of the write and saves the edit over its own file. The load then takes
        // it for one not yet applied and starts again at Waiting.
        plain.check = {};
        QFile file(b.file(id));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(PendingEditToJson(plain)));
    }
    PendingEdits restarted;
    // Loading into the object that already holds the edit must replace its list: a second copy
    // would give a second report below.
    PendingEdits &reloaded = restart ? restarted : edits;
    QVERIFY(reloaded.load(b.board).empty());
    QCOMPARE(reloaded.stateOf(id), stateLost ? PendingEdits::State::Waiting : PendingEdits::State::Checking);
    std::vector<PendingEdits::Report> told;
    // The row that lost its state needs four ticks, the others only the two reads. The fifth would
    // show an edit reported twice.
    for (int i = 0; i < 5; ++i) {
        for (const PendingEdits::Report &report : b.tick(reloaded)) {
            told.push_back(report);
        }
    }
    QCOMPARE(told.size(), std::size_t(1));
    QCOMPARE(told[0].kind, Kind::Applied);
    // No node changed a field: the notice says none did.
    QVERIFY(told[0].overwritten.empty());
    QVERIFY(reloaded.edits().empty());
    QVERIFY(b.files().isEmpty());
    QCOMPARE(b.user(1), applied);
    // One write that changed the record, one line.
    QCOMPARE(ReadHistory(b.board).entries.size(), std::size_t(1));
}

void TestPendingEdits::aRecordOfAnotherUserIsNotWritten()
{
    Board3 b;
    PendingEdits edits;
    QCOMPARE(edits.add(b.board, b.bertEdit()), 0);
    const std::string id = edits.edits().at(0).id;
    UserRecord other = b.user(1);
    // Stands for a user base rearranged behind the edit's back: the number is still valid but
    // belongs to someone else.
    other.set(R::UserName, "Zed");
    b.writeUser(1, other);
    b.offline();
    b.tick(edits);
    // The name is compared only when the edit is due to be written, at this second tick. A
    // mismatch sets the file aside and leaves the record alone.
    const std::vector<PendingEdits::Report> reports = b.tick(edits);
    QCOMPARE(kinds(reports), std::vector<Kind> { Kind::SetAside });
    QVERIFY(QString::fromStdString(reports[0].reason).contains("now holds Zed, not Bert"));
    QCOMPARE(b.user(1), other);
    QCOMPARE(b.files(), QStringList { QString::fromStdString(id) + ".BAD" });
}

void TestPendingEdits::aPendingDeleteTakesTheEditsPlace_data()
{
    QTest::addColumn<bool>("editFirst"); // the edit pending before the delete, or after it
    QTest::newRow("an edit, then the delete") << true;
    QTest::newRow("the delete, then an edit") << false;
}

void TestPendingEdits::aPendingDeleteTakesTheEditsPlace()
{
    QFETCH(bool, editFirst);
    Board3 b;
    PendingEdits edits;
    const UserRecord before = b.user(1);
    UserRecord deleted = before;
    deleted.set(R::UserName, "<<Deleted User>>");
    deleted.set(R::SecurityLevel, 1);
    deleted.set(R::Deleted, true);
    PendingEdit deleting = MakePendingEdit(1, before, deleted, 3, 1000, PendingEdits::boardPathOf(b.board));
    // Set by hand: the two records alone would make this an ordinary edit of name, level and flag.
    deleting.deletes = true;
    if (editFirst) {
        QCOMPARE(edits.add(b.board, b.bertEdit()), 0);
    }
    QCOMPARE(edits.add(b.board, deleting), 0);
    if (!editFirst) {
        // The result is still 0: an edit dropped in favour of the delete is no failure for the
        // caller.
        QCOMPARE(edits.add(b.board, b.bertEdit()), 0); // not kept: Bert goes
    }
    QCOMPARE(edits.edits().size(), std::size_t(1));
    QCOMPARE(b.files().size(), 1);
    // The file holds the delete, across a restart.
    PendingEdits restarted;
    QVERIFY(restarted.load(b.board).empty());
    QCOMPARE(restarted.edits().size(), std::size_t(1));
    QVERIFY(restarted.edits().at(0).deletes);
    b.online("Bert");
    b.tick(restarted);
    UserRecord nodeCopy = before;
    nodeCopy.set(R::Calls, nodeCopy.get(R::Calls) + 1);
    b.writeUser(1, nodeCopy);
    b.offline();
    std::vector<PendingEdits::Report> told;
    for (int i = 0; i < 5; ++i) {
        for (const PendingEdits::Report &report : b.tick(restarted)) {
            told.push_back(report);
        }
    }
    QCOMPARE(told.size(), std::size_t(1));
    QCOMPARE(told[0].kind, Kind::Applied);
    QVERIFY(told[0].edit.deletes);
    const UserRecord after = b.user(1);
    QCOMPARE(after.get(R::UserName), std::string("<<Deleted User>>"));
    QVERIFY(after.get(R::Deleted));
    // The delete's level of 1, not the 50 of Bert's edit, whichever of the two was added first.
    QCOMPARE(after.get(R::SecurityLevel), std::uint16_t(1));
    // Nothing of the edit was written over the deleted record.
    QCOMPARE(after.get(R::Location), before.get(R::Location));
    const HistoryRead history = ReadHistory(b.board);
    QCOMPARE(history.entries.size(), std::size_t(1));
    QCOMPARE(history.entries[0].operation, std::string(HistoryOperation::Delete));
    // The name from before the write. The record itself now holds the marker, which would not tell
    // who was deleted.
    QCOMPARE(history.entries[0].name, std::string("Bert"));
    QVERIFY(b.files().isEmpty());
}

void TestPendingEdits::crunchAndSortCarryTheEdits()
{
    Board3 b;
    PendingEdits edits;
    QCOMPARE(edits.add(b.board, b.bertEdit()), 0);
    UserRecord carl = b.user(0);
    UserRecord carlEdited = carl;
    carlEdited.set(R::Comment, "gone soon");
    QCOMPARE(
        edits.add(b.board, MakePendingEdit(0, carl, carlEdited, 1, 1000, PendingEdits::boardPathOf(b.board))),
        0);
    // Carl is removed, Bert becomes user 0.
    const std::vector<PendingEdits::Report> reports = edits.renumber(b.board, { -1, 0, 1 });
    QCOMPARE(kinds(reports), std::vector<Kind> { Kind::Removed });
    QCOMPARE(reports[0].edit.userName, std::string("Carl"));
    QCOMPARE(edits.edits().size(), std::size_t(1));
    QCOMPARE(edits.edits().at(0).number, 0);
    QCOMPARE(b.files().filter(".BAD").size(), 1);
    // The file says so too.
    PendingEdits restarted;
    restarted.load(b.board);
    QCOMPARE(restarted.edits().size(), std::size_t(1));
    QCOMPARE(restarted.edits().at(0).number, 0);
    QCOMPARE(restarted.edits().at(0).userName, std::string("Bert"));
}

void TestPendingEdits::aLaterEditJoinsTheEarlierOne()
{
    Board3 b;
    PendingEdits edits;
    QCOMPARE(edits.add(b.board, b.bertEdit()), 0);
    // The first edit is not written yet, so this base still has the old level and location. The
    // joined edit must therefore keep the level of 50 from the first, while the later location
    // replaces the earlier one.
    const UserRecord base = b.user(1);
    UserRecord edited = base;
    edited.set(R::Location, "Moved Again");
    edited.set(R::Comment, "second thoughts");
    QCOMPARE(
        edits.add(b.board, MakePendingEdit(1, base, edited, 3, 2000, PendingEdits::boardPathOf(b.board))), 0);
    QCOMPARE(edits.edits().size(), std::size_t(1));
    QCOMPARE(b.files().size(), 1);
    QCOMPARE(edits.edits().at(0).fieldNames(),
        (std::vector<std::string> { "Location", "SecurityLevel", "Comment" }));
    b.offline();
    b.tick(edits);
    b.tick(edits);
    const UserRecord applied = b.user(1);
    QCOMPARE(applied.get(R::Location), std::string("Moved Again"));
    QCOMPARE(applied.get(R::Comment), std::string("second thoughts"));
    QCOMPARE(applied.get(R::SecurityLevel), std::uint16_t(50));
}

void TestPendingEdits::applyNowAndDiscard()
{
    Board3 b;
    PendingEdits edits;
    const UserRecord nodeCopy = b.user(1);
    QCOMPARE(edits.add(b.board, b.bertEdit()), 0);
    b.online("Bert");
    // Written at once, whoever is online ...
    QVERIFY(edits.applyNow(b.board, edits.edits().at(0).id, b.nodes).empty());
    QCOMPARE(b.user(1).get(R::Location), std::string("Moved Away"));
    // ... and kept for the logoff, where the node writes its older copy.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(b.tick(edits).empty());
    }
    QCOMPARE(edits.edits().size(), std::size_t(1));
    // Undoes the write made above, so the value found at the end can only come from the second
    // write, after the logoff.
    b.writeUser(1, nodeCopy);
    b.offline();
    std::vector<PendingEdits::Report> reports;
    for (int i = 0; i < 4; ++i) {
        for (const PendingEdits::Report &report : b.tick(edits)) {
            reports.push_back(report);
        }
    }
    QCOMPARE(kinds(reports), std::vector<Kind> { Kind::Applied });
    QVERIFY(reports[0].afterLogoff);
    QCOMPARE(b.user(1).get(R::Location), std::string("Moved Away"));

    // Nobody online: written and checked, then done.
    UserRecord before = b.user(1);
    UserRecord edited = before;
    edited.set(R::Comment, "now");
    QCOMPARE(
        edits.add(b.board, MakePendingEdit(1, before, edited, 3, 3000, PendingEdits::boardPathOf(b.board))),
        0);
    // The edit names node 3, but no node has a user now. No waiting tick is needed, so the second
    // tick already reports it, and not as written after a logoff.
    QVERIFY(edits.applyNow(b.board, edits.edits().at(0).id, b.nodes).empty());
    b.tick(edits);
    reports = b.tick(edits);
    QCOMPARE(kinds(reports), std::vector<Kind> { Kind::Applied });
    QVERIFY(!reports[0].afterLogoff);
    QCOMPARE(b.user(1).get(R::Comment), std::string("now"));

    before = b.user(1);
    edited = before;
    edited.set(R::Comment, "never");
    QCOMPARE(
        edits.add(b.board, MakePendingEdit(1, before, edited, 3, 3000, PendingEdits::boardPathOf(b.board))),
        0);
    // Discarding deletes the file, where setting aside would rename it to .BAD; the empty folder
    // below shows the difference.
    QCOMPARE(edits.discard(b.board, edits.edits().at(0).id), 0);
    QVERIFY(edits.edits().empty());
    QVERIFY(b.files().isEmpty());
    b.tick(edits);
    b.tick(edits);
    QCOMPARE(b.user(1), before);
}

void TestPendingEdits::aBoardThisKorvaleOnlyReadsTakesNone()
{
    Board3 b;
    // This setting outlives the test's own objects and goes by the folder of the user base, not
    // the board's. Reading still works under it, as bertEdit reads Bert's record below.
    SetReadOnlyBoard(dosDir(b.bbs), "Another Korvale (process 4242) works on this board.");
    PendingEdits edits;
    const int code = edits.add(b.board, b.bertEdit());
    // Fetched right after add, before another file call can replace it.
    const DosFailure failure = LastDosFailure();
    // Cleared before the first comparison: a failed one returns at once and would leave the
    // setting on for whatever runs next.
    ClearReadOnlyBoard();
    QCOMPARE(code, int(DosAccessDenied));
    QCOMPARE(failure.cause, DosCause::ReadOnlyBoard);
    QVERIFY(edits.edits().empty());
    QVERIFY(b.files().isEmpty());
}

// Needs no display, as nothing here uses a window. The moc file is included below because the
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPendingEdits)
#include "tst_pendingedits.moc"
