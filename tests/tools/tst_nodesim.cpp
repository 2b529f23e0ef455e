// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardChecks.h"
#include "TestSupport.h"

#include "bbsfiles/BbsConfig.h"
#include "bbsfiles/BbsStatsRecord.h"
#include "bbsfiles/LastCallRecord.h"
#include "bbsfiles/NodeRecord.h"
#include "bbsfiles/UserBase.h"
#include "bbsfiles/UserRecord.h"
#include "demoboard/DemoBoard.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/FileHelpers.h"
#include "dos/TextHelpers.h"
#include "dos/WaitHelpers.h"
#include "nodesim/NodeSimulator.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <set>

using namespace korvale;
using namespace korvale::nodesim;

namespace {

QString q(const std::string &s)
{
    return QString::fromStdString(s);
}

// A simulator that holds its locks only for an instant, so that many steps run fast.
NodeSimOptions quickOptions(const std::string &board, std::uint32_t seed)
{
    NodeSimOptions o;
    o.boardDir = board;
    o.seed = seed;
    o.holdPercent = 30;
    o.holdMinMs = 0;
    o.holdMaxMs = 2;
    return o;
}

// The name is appended to board directly, so board must end with a slash. A missing file gives an
// empty list, and at(0) on that throws instead of reading past the end.
template <class Record> std::vector<Record> fileRecords(const std::string &board, const char *name)
{
    return test::recordsOf<Record>(test::readWhole(board + name));
}

} // namespace

// Runs the node simulator against boards in temporary folders and reads the files back to see what
// it wrote. Most tests make a board, call step() a fixed number of times, call releaseHeldLocks()
// and then compare the files with the simulator's own statistics; the last one uses run() with its
// callbacks. As the events come from a seed, the loops are long enough for the wanted events to
// occur, and checks on the statistics make sure that they did.
class TestNodeSim : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after every test, also a failed one. A delay handler may hold references
    // to local variables of its test, so it must not stay set once that test has returned.
    void cleanup() { SetDelayHandler({}); }
    void stepsKeepTheFilesWellFormed();
    void onlineMessagesArePickedUp();
    void writesHoldWriteLocks();
    void aFileLockedTooLongIsLeftAlone();
    void missingFilesAreCreated();
    void answersStayInsideTheBoard_data();
    void answersStayInsideTheBoard();
    void theSameSeedPlaysTheSameEvents();
    void runStopsWhenAsked();
};

void TestNodeSim::stepsKeepTheFilesWellFormed()
{
    const std::string board = demo::MakeTestBoard(test::makeTempDir().toStdString(), 200, 5);
    // A demo board comes with calls and totals of its own, so both are noted first and the growth
    // is compared later.
    const auto callsBefore = fileRecords<LastCallRecord>(board, "LASTCALL.DAT").size();
    const auto statsBefore = fileRecords<BbsStatsRecord>(board, "BBS.DAT").at(0);
    NodeSimulator sim(quickOptions(board, 3));
    for (int i = 0; i < 800; ++i) {
        sim.step();
    }
    // The last step may leave a lock held, which has to be let go before the files are opened for
    // the checks.
    sim.releaseHeldLocks();
    const NodeSimStats &s = sim.stats();
    // Without enough events of each sort the checks below would pass with nothing to look at.
    QVERIFY(s.logons > 20 && s.logoffs > 20 && s.transfers > 20 && s.newUsers > 0);
    QCOMPARE(s.skippedWrites, 0);

    QCOMPARE(QFileInfo(q(board) + "NODE.CFG").size(), qint64(3460));
    QCOMPARE(QFileInfo(q(board) + "USERS.DAT").size() % 1781, qint64(0));
    // Registering is the one thing that lengthens the user base: 200 users and 7 registrations
    // must make 207.
    QCOMPARE(CountUsers(Board::ofBbsDir(board)), 200 + s.newUsers);
    QCOMPARE(QFileInfo(q(board) + "LASTCALL.DAT").size() % 124, qint64(0));
    const auto calls = fileRecords<LastCallRecord>(board, "LASTCALL.DAT");
    // A call is recorded when the caller logs off, so callers still online at the end are in
    // neither count.
    QCOMPARE(calls.size(), callsBefore + std::size_t(s.logoffs));
    const auto stats = fileRecords<BbsStatsRecord>(board, "BBS.DAT").at(0);
    QCOMPARE(stats.get(BbsStatsRecord::TotalCalls), statsBefore.get(BbsStatsRecord::TotalCalls) + s.logoffs);

    // Every log line keeps the form the viewer reads.
    for (int n = 0; n < 10; ++n) {
        QList<QByteArray> lines;
        QVERIFY(test::dosLines(test::readWhole(board + "DSZLOG." + std::to_string(n)), lines));
        for (const QByteArray &l : lines) {
            QVERIFY2(test::dszLinePattern().match(QString::fromLatin1(l)).hasMatch(), l.constData());
        }
    }

    // The callers of the new calls were brought up to date; new users registered
    // with a record that is not yet cleared and a block in the answers file.
    const auto users = fileRecords<UserRecord>(board, "USERS.DAT");
    std::set<std::string> calledToday;
    // New calls are appended, so the records from callsBefore on are those the simulator wrote.
    for (std::size_t i = callsBefore; i < calls.size(); ++i) {
        QCOMPARE(calls[i].get(LastCallRecord::CallDate), TodayText());
        calledToday.insert(calls[i].get(LastCallRecord::CallerName));
    }
    int updated = 0;
    for (const UserRecord &u : users) {
        if (calledToday.count(u.get(UserRecord::UserName)) && u.get(UserRecord::LastDate) == TodayText()) {
            ++updated;
        }
    }
    // A lower bound is enough here: the same user may call several times, and the set holds such a
    // name once.
    QVERIFY(updated > 10);
    BbsConfig config;
    ReadBbsConfig(Board::ofBbsDir(board), 0, config);
    QList<QByteArray> answers;
    QVERIFY(
        test::dosLines(test::readWhole(q(config.answerDir()).replace('\\', '/') + "Answers.Txt"), answers));
    // The demo board filled records 0 to 199, so whatever follows was registered by the simulator.
    for (std::size_t i = 200; i < users.size(); ++i) {
        QVERIFY(!users[i].get(UserRecord::Cleared));
        QCOMPARE(users[i].get(UserRecord::FirstDate), TodayText());
        const QByteArray key = QByteArray::fromStdString(users[i].get(UserRecord::UserName) + " - ");
        bool found = false;
        for (const QByteArray &l : answers) {
            found = found || l.indexOf(key) == 1;
        }
        QVERIFY2(found, key.constData());
    }

    // The nodes show only callers of the user base or callers registering.
    for (const NodeRecord &n : fileRecords<NodeRecord>(board, "NODE.CFG")) {
        const std::string name = n.get(NodeRecord::NodeUserName);
        if (name.empty() || name == "-") {
            // A node with nobody on it must have a negative action; the actions of callers start
            // at 0.
            QVERIFY(n.action() < 0);
            continue;
        }
        bool known = false;
        for (const UserRecord &u : users) {
            known = known || u.get(UserRecord::UserName) == name;
        }
        QVERIFY(known || n.action() == 9);
    }
}

void TestNodeSim::onlineMessagesArePickedUp()
{
    const std::string board = demo::MakeTestBoard(test::makeTempDir().toStdString(), 50, 2);
    // Node 0 of a demo board has the sysop on it.
    QVERIFY(!fileRecords<NodeRecord>(board, "NODE.CFG").at(0).get(NodeRecord::NodeUserName).empty());
    const std::string message = "\r\n@X94 Hello from the sysop\r\n";
    {
        // The inner block ends the life of this file object before the simulator starts, so that
        // its exclusive open does not stand in the way of the pickup.
        DosFile f;
        QCOMPARE(f.open(board + "VLMNODE0.TXT", ShareMode::Exclusive, CreateMode::Truncate), 0);
        f.writeAt(0, message.data(), message.size());
    }
    NodeSimulator sim(quickOptions(board, 1));
    // Stops as soon as the message file is gone. The limit of 500 steps keeps a message that is
    // never picked up from hanging the test.
    for (int i = 0; i < 500 && FileExists(board + "VLMNODE0.TXT"); ++i) {
        sim.step();
    }
    sim.releaseHeldLocks();
    QVERIFY(!FileExists(board + "VLMNODE0.TXT"));
    QCOMPARE(sim.stats().messagesPickedUp, 1);
    // The message must arrive byte for byte, with its color code and line ends.
    QCOMPARE(sim.stats().lastMessage, message);
}

void TestNodeSim::writesHoldWriteLocks()
{
    const std::string board = demo::MakeTestBoard(test::makeTempDir().toStdString(), 100, 4);
    NodeSimOptions o = quickOptions(board, 7);
    o.holdPercent = 100;
    o.holdMaxMs = 0;
    std::set<int> codes;
    std::set<std::string> files;
    // Called while the simulator holds a lock. It tries the shared open that a reader would use
    // and notes the error code and the file's name.
    o.whileLocked = [&](const std::string &path) {
        DosFile probe;
        codes.insert(probe.open(path, ShareMode::ReadShared));
        // Cuts off the board folder, which leaves the bare name: for a board in /tmp/b/, the path
        // /tmp/b/NODE.CFG becomes NODE.CFG.
        files.insert(path.substr(board.size()));
    };
    NodeSimulator sim(o);
    for (int i = 0; i < 300; ++i) {
        sim.step();
    }
    sim.releaseHeldLocks();
    // The set must hold this one code: a single open that succeeded would add 0, and a callback
    // that never ran would leave it empty.
    QCOMPARE(codes, std::set<int>({ DosAccessDenied }));
    for (const char *name : { "NODE.CFG", "USERS.DAT", "LASTCALL.DAT", "BBS.DAT" }) {
        QVERIFY2(files.count(name), name);
    }
    QVERIFY(sim.stats().locksHeld > 20);
    // Once the lock is let go, Korvale's shared open succeeds.
    DosFile after;
    QCOMPARE(after.open(board + "NODE.CFG", ShareMode::ReadShared), 0);
}

void TestNodeSim::aFileLockedTooLongIsLeftAlone()
{
    const std::string board = demo::MakeTestBoard(test::makeTempDir().toStdString(), 30, 6);
    const QByteArray before = test::readWhole(board + "NODE.CFG");
    int waits = 0;
    SetDelayHandler([&](int ms) {
        // A failed QCOMPARE returns from the handler only, but the test is still marked as failed.
        QCOMPARE(ms, 100);
        ++waits;
    });
    DosFile node; // a node that keeps NODE.CFG locked
    // Held through all steps below, so no attempt of the simulator to open NODE.CFG can succeed.
    QCOMPARE(node.open(board + "NODE.CFG", ShareMode::Exclusive), 0);
    NodeSimOptions o = quickOptions(board, 2);
    // Few attempts, so that the simulator gives up soon. The handler above takes the place of the
    // real waits.
    o.openAttempts = 3;
    NodeSimulator sim(o);
    for (int i = 0; i < 20; ++i) {
        sim.step();
    }
    sim.releaseHeldLocks();
    // A write that is given up must be counted, and the waits show that the simulator tried again
    // before it did so.
    QVERIFY(sim.stats().skippedWrites > 0);
    QVERIFY(waits > 0);
    // Closed before the file is read back, since the exclusive open could shut out this read too;
    // it would then come back empty and fail the comparison.
    node.close();
    QCOMPARE(test::readWhole(board + "NODE.CFG"), before);
}

void TestNodeSim::missingFilesAreCreated()
{
    // An empty folder instead of a demo board: the simulator has to make each file it needs.
    const std::string board = test::makeTempDir().toStdString() + "/";
    NodeSimulator sim(quickOptions(board, 9));
    for (int i = 0; i < 300; ++i) {
        sim.step();
    }
    sim.releaseHeldLocks();
    QVERIFY(sim.stats().newUsers > 0);
    QCOMPARE(QFileInfo(q(board) + "NODE.CFG").size(), qint64(3460));
    // The user base starts from nothing, so its count equals the registrations, and LASTCALL.DAT
    // holds exactly 124 bytes per logoff.
    QCOMPARE(CountUsers(Board::ofBbsDir(board)), sim.stats().newUsers);
    QCOMPARE(QFileInfo(q(board) + "LASTCALL.DAT").size(), qint64(sim.stats().logoffs) * 124);
    QCOMPARE(QFileInfo(q(board) + "BBS.DAT").size(), qint64(139));
    // No configuration names an answer directory here, so the answers file goes into the board
    // folder itself and not into TEXT.
    QVERIFY(QFileInfo(q(board) + "Answers.Txt").size() > 0);
}

void TestNodeSim::answersStayInsideTheBoard_data()
{
    QTest::addColumn<QString>("answerDir"); // %1: the board folder, %2: a folder beside it
    QTest::addColumn<bool>("written");
    QTest::newRow("inside") << "%1TEXT\\" << true;
    QTest::newRow("another folder") << "%2" << false;
    // The first step up leads from TEXT to the board folder, the second to the folder that holds
    // the board; the check on the parent folder is for this row.
    QTest::newRow("climbing out") << "%1TEXT\\..\\..\\" << false;
}

void TestNodeSim::answersStayInsideTheBoard()
{
    // The answer directory is read from the board's Velmora.Cf0: a crafted one
    // must not make the simulator write elsewhere.
    QFETCH(QString, answerDir);
    QFETCH(bool, written);
    const QString parent = test::makeTempDir();
    const std::string board = demo::MakeTestBoard(parent.toStdString(), 20, 5);
    const QString outside = test::makeTempDir() + "/";
    const QString dir = QString(answerDir).replace("%1", q(board)).replace("%2", outside);
    // The demo board already has an answers file. With that gone, finding one afterwards shows
    // that the simulator wrote it.
    QFile::remove(q(board) + "TEXT/Answers.Txt");
    QFile cf(q(board) + "Velmora.Cf0");
    QVERIFY(cf.open(QIODevice::ReadWrite));
    BbsConfig config;
    // The whole record is read, changed in one field and written back over the same bytes, so the
    // rest of the configuration and the size of the file stay as they were.
    QCOMPARE(cf.read(reinterpret_cast<char *>(config.data()), BbsConfig::Size), qint64(BbsConfig::Size));
    config.setAnswerDir(dir.toStdString());
    QVERIFY(cf.seek(0));
    cf.write(reinterpret_cast<const char *>(config.data()), BbsConfig::Size);
    // Closing flushes the changed record to disk before the simulator reads the configuration.
    cf.close();

    NodeSimulator sim(quickOptions(board, 9));
    // One registration is enough, as that is what writes to the answers file. The check after the
    // loop catches the case where 300 steps brought none.
    for (int i = 0; i < 300 && sim.stats().newUsers == 0; ++i) {
        sim.step();
    }
    sim.releaseHeldLocks();
    QVERIFY(sim.stats().newUsers > 0);
    QCOMPARE(QFileInfo::exists(q(board) + "TEXT/Answers.Txt"), written);
    QVERIFY(!QFileInfo::exists(outside + "Answers.Txt"));
    QVERIFY(!QFileInfo::exists(parent + "/Answers.Txt"));
    // A refused answer directory does not stop the registration: the user is still added, and the
    // answers block counts as one skipped write per new user.
    QCOMPARE(sim.stats().skippedWrites, written ? 0 : sim.stats().newUsers);
}

void TestNodeSim::theSameSeedPlaysTheSameEvents()
{
    std::vector<std::string> boards;
    for (int k = 0; k < 2; ++k) {
        boards.push_back(demo::MakeTestBoard(test::makeTempDir().toStdString(), 80, 12));
        NodeSimOptions o = quickOptions(boards.back(), 21);
        // Held locks take real time, so they are switched off to leave the outcome to the seed
        // alone.
        o.holdPercent = 0;
        NodeSimulator sim(o);
        for (int i = 0; i < 300; ++i) {
            sim.step();
        }
    }
    QCOMPARE(test::readWhole(boards[0] + "NODE.CFG"), test::readWhole(boards[1] + "NODE.CFG"));
    QCOMPARE(CountUsers(Board::ofBbsDir(boards[0])), CountUsers(Board::ofBbsDir(boards[1])));
    const auto a = fileRecords<LastCallRecord>(boards[0], "LASTCALL.DAT");
    const auto b = fileRecords<LastCallRecord>(boards[1], "LASTCALL.DAT");
    // The sizes must match before the loop, which uses an index of a for b as well. QCOMPARE
    // leaves the test if they differ.
    QCOMPARE(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        QCOMPARE(a[i].get(LastCallRecord::CallerName), b[i].get(LastCallRecord::CallerName));
        QCOMPARE(a[i].get(LastCallRecord::CallDownBytes), b[i].get(LastCallRecord::CallDownBytes));
    }
}

void TestNodeSim::runStopsWhenAsked()
{
    const std::string board = demo::MakeTestBoard(test::makeTempDir().toStdString(), 20, 3);
    NodeSimOptions o = quickOptions(board, 5);
    o.rate = 500;
    NodeSimulator sim(o);
    int seen = 0;
    // The second argument is asked whether to stop, and the third is given a line of text for each
    // event. They share seen, so the run ends through what its own output has counted.
    sim.run(
        0, [&] { return seen >= 7; },
        [&](const std::string &line) {
            // A line without the node's name fails the test and is not counted, because QVERIFY
            // returns from the callback before seen goes up.
            QVERIFY(line.find("node ") != std::string::npos);
            ++seen;
        });
    // Exactly 7 and not more: the stop question must be asked again after each event, before the
    // next one is played.
    QCOMPARE(seen, 7);
    QCOMPARE(sim.stats().events, 7);
    // Every lock is let go when run() returns.
    DosFile f;
    QCOMPARE(f.open(board + "NODE.CFG", ShareMode::ReadShared), 0);
}

QTEST_GUILESS_MAIN(TestNodeSim)
#include "tst_nodesim.moc"
