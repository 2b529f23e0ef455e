// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor's readers and writers of the BBS's files: share modes, retries,
// short files, and what each leaves behind.

#include "MonitorFixture.h"

#include "bbsfiles/BbsStatsFile.h"
#include "bbsfiles/NodeStatus.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/FileHelpers.h"
#include "dos/WaitHelpers.h"
#include "monitor/LastCalls.h"
#include "monitor/NodeScan.h"
#include "monitor/OnlineMessage.h"
#include "monitor/SystemStats.h"
#include "monitor/TransferLog.h"

#include <QTest>

using namespace korvale;
using namespace korvale::test;

namespace {

// Counts the waits; releases a lock after a given number of them.
struct DelayCounter
{
    int delays = 0;
    // The count never reaches -1, so by default the lock is held through every wait.
    int releaseAfter = -1;
    DosFile *lock = nullptr;
    DelayCounter()
    {
        // The handler captures this object and is shared by all waiting code, so one counter at a
        // time can be in use.
        SetDelayHandler([this](int) {
            ++delays;
            // The count is raised before it is compared, so releaseAfter = 3 closes the lock
            // during the third wait and the try that follows it finds the file free. The count
            // runs on over several calls until a test resets it.
            if (lock && delays == releaseAfter) {
                lock->close();
            }
        });
    }
    // Without this, a wait in a later test would call a handler whose object is gone.
    ~DelayCounter() { SetDelayHandler(nullptr); }
};

// Holds a file write-locked the way a node does.
void lockFile(DosFile &lock, const MonitorBoard &board, const QString &name)
{
    // The lock lasts until the caller's DosFile is closed. A failed QCOMPARE leaves this helper
    // but not the test that called it.
    QCOMPARE(lock.open(board.path + name.toStdString(), ShareMode::Exclusive), 0);
}

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data supplies the
// rows for the slot it is named after. Each test makes its own MonitorBoard, so no files carry
// over from one to the next.
class TestMonitorFiles : public QObject
{
    Q_OBJECT

private slots:
    void nodeStatusReads();
    void nodeStatusWaitsForALock_data();
    void nodeStatusWaitsForALock();
    void scanLooksUpNodeUsers();
    void clearingANode_data();
    void clearingANode();
    void clearingNeedsAnExistingFile();

    void lastCallsFullLoad();
    void lastCallsLeaveOutRepeats();
    void lastCallsUpdate();
    void lastCallsMissingOrShort();

    void bbsStatsRead();
    void bbsStatsKeepsTheLastRecord();

    void onlineMessagesAppend();
    void onlineMessageLockedFileIsNotCut();

    void transferLogAppendsOnlyNewLines();
    void transferLogMissingAndLocked();
    void transferLogBiggerThanOneRead();
};

void TestMonitorFiles::nodeStatusReads()
{
    MonitorBoard board;
    QVERIFY(!ReadNodeStatus(board.files()).opened);

    std::vector<NodeRecord> nodes = idleNodes();
    nodes[2] = busyNode("Ann", 0);
    // Cutting the list to three leaves the busy node as the last whole record, right before the
    // partial one. Reading its name shows that the partial bytes neither count nor disturb it.
    nodes.resize(3);
    QByteArray bytes = MonitorBoard::bytesOf(nodes);
    bytes.append(100, 'x'); // a record being written: not whole
    board.writeBytes(QStringLiteral("NODE.CFG"), bytes);
    NodeStatusRead read = ReadNodeStatus(board.files());
    QVERIFY(read.opened);
    QCOMPARE(read.count, 3);
    QCOMPARE(read.records[2].get(NodeRecord::NodeUserName), std::string("Ann"));

    nodes = idleNodes();
    nodes.resize(12); // records past the tenth are not read
    board.writeNodes(nodes);
    read = ReadNodeStatus(board.files());
    QCOMPARE(read.count, 10);
}

void TestMonitorFiles::nodeStatusWaitsForALock_data()
{
    QTest::addColumn<int>("releaseAfter");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<int>("delays");
    QTest::newRow("released after three waits") << 3 << true << 3;
    // The lock goes during the fortieth wait and the read still succeeds, so the file has to be
    // tried once more after the last wait.
    QTest::newRow("released at the last retry") << 40 << true << 40;
    QTest::newRow("held throughout") << -1 << false << 40;
}

void TestMonitorFiles::nodeStatusWaitsForALock()
{
    QFETCH(int, releaseAfter);
    QFETCH(bool, opened);
    QFETCH(int, delays);
    MonitorBoard board;
    board.writeNodes(idleNodes());
    DosFile lock;
    lockFile(lock, board, QStringLiteral("NODE.CFG"));
    // Declared after the lock, so it is destroyed first and its handler is removed while the lock
    // still exists.
    DelayCounter counter;
    counter.lock = &lock;
    counter.releaseAfter = releaseAfter;
    QCOMPARE(ReadNodeStatus(board.files()).opened, opened);
    QCOMPARE(counter.delays, delays);
}

void TestMonitorFiles::scanLooksUpNodeUsers()
{
    MonitorBoard board;
    board.writeUsers({ "Zed", "Ann", "Bob" });
    std::vector<NodeRecord> nodes = idleNodes();
    // The lower-case name has to find "Ann", record 1, and "BOB" below has to find "Bob", record
    // 2. "Stranger" has no user record and "-" stands for no user, so both get -1 and usersOnline
    // is 2.
    nodes[1] = busyNode("ann", 2, "GAME.ZIP", 14400, 7);
    nodes[4] = busyNode("Stranger", 0);
    nodes[6] = busyNode("-", -1);
    nodes[8] = busyNode("BOB", 4, "LORD");
    board.writeNodes(nodes);
    NodeUserCache cache;
    const NodeScan scan = ScanNodes(board.files(), cache);
    QVERIFY(scan.opened);
    QCOMPARE(scan.count, 10);
    QCOMPARE(scan.usersOnline, 2);
    QCOMPARE(scan.nodes[1].userRecord, 1);
    QCOMPARE(scan.nodes[4].userRecord, -1);
    QCOMPARE(scan.nodes[6].userRecord, -1);
    QCOMPARE(scan.nodes[8].userRecord, 2);
    // The name is kept as NODE.CFG spells it, not as the user record does.
    QCOMPARE(scan.nodes[1].userName, std::string("ann"));
    QCOMPARE(scan.nodes[1].action, 2);
    QCOMPARE(scan.nodes[1].detail, std::string("GAME.ZIP"));
    // The 19 characters hold conference 7 right-aligned in three places, a space, and the first 15
    // characters of the action text, so they end just before the P of GAME.ZIP.
    QCOMPARE(scan.nodes[1].line.substr(44, 19), std::string("  7 D/Load: GAME.ZI"));
    // The record holds conference 1, yet its three places are blank on this line.
    QCOMPARE(scan.nodes[4].line.substr(44, 12), std::string("    Browsing"));

    // Answers are kept while the index stays as it is, and found anew when it changes.
    QCOMPARE(ScanNodes(board.files(), cache).nodes[8].userRecord, 2);
    // NODE.CFG is left alone and the cache is the same; the new index alone moves Bob from record
    // 2 to 0 and Ann from 1 to 2. A cache that kept its old answers would fail here.
    board.writeUsers({ "Bob", "Zed", "Ann" });
    const NodeScan moved = ScanNodes(board.files(), cache);
    QCOMPARE(moved.nodes[8].userRecord, 0);
    QCOMPARE(moved.nodes[1].userRecord, 2);
    QCOMPARE(moved.usersOnline, 2);

    // Without an index nobody is online, but the names are still known.
    QVERIFY(EraseFile(board.programDir + "KORVALE.IDX"));
    const NodeScan blind = ScanNodes(board.files(), cache);
    QCOMPARE(blind.usersOnline, 0);
    QCOMPARE(blind.nodes[8].userName, std::string("BOB"));
}

void TestMonitorFiles::clearingANode_data()
{
    QTest::addColumn<bool>("dash");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("delete") << false << QByteArray();
    QTest::newRow("insert") << true << QByteArray("-");
}

void TestMonitorFiles::clearingANode()
{
    QFETCH(bool, dash);
    QFETCH(QByteArray, name);
    MonitorBoard board;
    std::vector<NodeRecord> nodes(10);
    for (int r = 0; r < 10; ++r) {
        nodes[r] = busyNode("User " + std::to_string(r), 2, "FILE.ZIP");
        // With every byte set to 0xAA, a byte the clearing leaves untouched cannot pass for a
        // cleared one. The name is set after the fill, which would otherwise overwrite it.
        nodes[r].bytes.fill(0xAA);
        nodes[r].set(NodeRecord::NodeUserName, "User");
    }
    board.writeNodes(nodes);
    const QByteArray before = board.readBytes(QStringLiteral("NODE.CFG"));

    DosFile reader; // a node reading the file does not stop the write
    QCOMPARE(reader.open(board.path + "NODE.CFG", ShareMode::ReadShared), 0);
    QCOMPARE(WriteClearedNode(board.files(), 4, dash), 0);
    reader.close();

    const QByteArray after = board.readBytes(QStringLiteral("NODE.CFG"));
    QCOMPARE(after.size(), before.size());
    // A record is 346 bytes, so node 4 takes bytes 1384 to 1729. Everything before and after that
    // range must be as it was, since other nodes own those records.
    QCOMPARE(after.left(4 * 346), before.left(4 * 346));
    QCOMPARE(after.mid(5 * 346), before.mid(5 * 346));
    NodeRecord cleared;
    std::memcpy(cleared.data(), after.constData() + 4 * 346, 346);
    QCOMPARE(QByteArray::fromStdString(cleared.get(NodeRecord::NodeUserName)), name);
    QCOMPARE(QByteArray::fromStdString(cleared.get(NodeRecord::NodeLocation)), name);
    QCOMPARE(cleared.get(NodeRecord::NodeBps), std::uint16_t(255));
    QCOMPARE(cleared.action(), -1);
    QCOMPARE(cleared.byteAt(321), std::uint8_t(255));
    QCOMPARE(cleared.get(NodeRecord::NodeNumber), std::uint8_t(4));
    QCOMPARE(cleared.get(NodeRecord::NodeActionDetail), std::string());
    // Every other byte of the record is 0.
    NodeRecord expected;
    // The expected record is built with the same setters on a fresh record, so comparing whole
    // records also catches stray bytes in fields not checked one by one above.
    expected.set(NodeRecord::NodeUserName, name.toStdString());
    expected.set(NodeRecord::NodeLocation, name.toStdString());
    expected.set(NodeRecord::NodeBps, 255);
    expected.setAction(-1);
    expected.set(NodeRecord::NodeNumber, 4);
    QVERIFY(cleared == expected);
}

void TestMonitorFiles::clearingNeedsAnExistingFile()
{
    MonitorBoard board;
    // Clearing a node reports a missing NODE.CFG and must not create one, which would hold a
    // single node's record at best.
    QCOMPARE(WriteClearedNode(board.files(), 4, false), int(DosFileNotFound));
    QVERIFY(!FileExists(board.path + "NODE.CFG"));

    board.writeNodes(idleNodes());
    DosFile lock;
    lockFile(lock, board, QStringLiteral("NODE.CFG"));
    DelayCounter counter;
    // The counter has no lock to release yet, so the write gives up after 40 waits.
    QCOMPARE(WriteClearedNode(board.files(), 4, false), int(DosAccessDenied));
    QCOMPARE(counter.delays, 40);
    counter.lock = &lock;
    // The count already stands at 40 from the failed write, so 42 releases the lock during the
    // second wait of the next one.
    counter.releaseAfter = 42;
    QCOMPARE(WriteClearedNode(board.files(), 4, false), 0);
    QCOMPARE(counter.delays, 42);
}

void TestMonitorFiles::lastCallsFullLoad()
{
    MonitorBoard board;
    std::vector<LastCallRecord> calls;
    for (int i = 0; i < 3; ++i) {
        calls.push_back(call(i, "Caller " + std::to_string(i)));
    }
    board.writeCalls(calls);
    std::string top;
    // With false the whole list is loaded. The last argument is both read and written: it receives
    // the newest line, which a later update compares with.
    LastCallLoad load = LoadLastCalls(board.files(), false, top);
    QVERIFY(load.opened && load.complete);
    QCOMPARE(load.lines.size(), std::size_t(3));
    QCOMPARE(load.lines[0], LastCallerLine(calls[2]));
    QCOMPARE(load.lines[2], LastCallerLine(calls[0]));
    QCOMPARE(load.callerNames[0], std::string("Caller 2"));
    QCOMPARE(top, load.lines[0]);

    calls.clear();
    for (int i = 0; i < 250; ++i) {
        calls.push_back(call(i % 10, "Caller " + std::to_string(i)));
    }
    board.writeCalls(calls);
    load = LoadLastCalls(board.files(), false, top);
    // A full load stops at 101 lines: of callers 0 to 249 it keeps 249 down to 149.
    QCOMPARE(load.lines.size(), std::size_t(101));
    QCOMPARE(load.callerNames.front(), std::string("Caller 249"));
    QCOMPARE(load.callerNames.back(), std::string("Caller 149"));

    // A full load after another list (the installation switch) starts afresh.
    top = LastCallerLine(calls.back());
    // The given top line equals the newest call. In an update that would mean nothing new; a full
    // load must not let it stop the list.
    load = LoadLastCalls(board.files(), false, top);
    QCOMPARE(load.callerNames.front(), std::string("Caller 249"));
}

void TestMonitorFiles::lastCallsLeaveOutRepeats()
{
    MonitorBoard board;
    // Oldest first: A, (no name), B, B, A, C -- and the newest equal to an old one.
    std::vector<LastCallRecord> calls = { call(1, "Newest"), call(1, "A"), call(1, ""), call(2, "B"),
        call(2, "B"), call(1, "A"), call(3, "C"), call(1, "Newest") };
    board.writeCalls(calls);
    std::string top;
    const LastCallLoad load = LoadLastCalls(board.files(), false, top);
    // Read from the end: Newest, C, A and B are listed, the second B repeats the line just listed,
    // and the nameless call is skipped. The older A is kept because B stands between, but the
    // oldest record equals the top line and is left out.
    QCOMPARE(load.callerNames, (std::vector<std::string> { "Newest", "C", "A", "B", "A" }));
}

void TestMonitorFiles::lastCallsUpdate()
{
    MonitorBoard board;
    std::vector<LastCallRecord> calls = { call(1, "A"), call(2, "B") };
    board.writeCalls(calls);
    std::string top;
    QCOMPARE(LoadLastCalls(board.files(), false, top).lines.size(), std::size_t(2));

    // Nothing new: nothing to add.
    QVERIFY(LoadLastCalls(board.files(), true, top).lines.empty());

    // Two new calls between updates: only the newer one is put on top.
    calls.push_back(call(3, "C"));
    calls.push_back(call(4, "D"));
    board.writeCalls(calls);
    // The update gives D alone although C is new as well, and moves the top line to D, so the next
    // update finds nothing.
    LastCallLoad load = LoadLastCalls(board.files(), true, top);
    QVERIFY(load.complete);
    QCOMPARE(load.callerNames, (std::vector<std::string> { "D" }));
    QCOMPARE(top, LastCallerLine(calls.back()));
    QVERIFY(LoadLastCalls(board.files(), true, top).lines.empty());

    // A newest call without a name is left out.
    calls.push_back(call(5, ""));
    board.writeCalls(calls);
    QVERIFY(LoadLastCalls(board.files(), true, top).lines.empty());
}

void TestMonitorFiles::lastCallsMissingOrShort()
{
    MonitorBoard board;
    // A marker text: a load that cannot open the file has to leave the caller's top line as it is.
    std::string top = "kept";
    LastCallLoad load = LoadLastCalls(board.files(), false, top);
    QVERIFY(!load.opened && !load.complete);
    QCOMPARE(top, std::string("kept"));

    board.writeBytes(QStringLiteral("LASTCALL.DAT"), QByteArray(100, 'x')); // less than one record
    load = LoadLastCalls(board.files(), false, top);
    // A file too short for one record is still a complete load, with an empty list. A caller can
    // tell this from a file it could not open.
    QVERIFY(load.opened && load.complete);
    QVERIFY(load.lines.empty());

    // A locked file (a node writing it) is not waited for.
    board.writeCalls({ call(1, "A") });
    DosFile lock;
    lockFile(lock, board, QStringLiteral("LASTCALL.DAT"));
    DelayCounter counter;
    QVERIFY(!LoadLastCalls(board.files(), false, top).opened);
    QCOMPARE(counter.delays, 0);
}

void TestMonitorFiles::bbsStatsRead()
{
    MonitorBoard board;
    BbsStatsRecord stats;
    // The 77 shows whether a failed read touches the caller's record; only a successful one may
    // replace it.
    stats.set(BbsStatsRecord::TotalCalls, 77);
    QCOMPARE(ReadBbsStats(board.files(), stats), int(DosFileNotFound));
    QCOMPARE(stats.get(BbsStatsRecord::TotalCalls), 77);

    BbsStatsRecord written;
    written.set(BbsStatsRecord::TotalCalls, 1234);
    written.set(BbsStatsRecord::SecondSysopPagings, 9);
    board.writeStats(written);
    // A record is 139 bytes, so this adds exactly one more whole record. Its bytes differ from the
    // first, and reading it instead would fail the final comparison.
    board.appendBytes(QStringLiteral("BBS.DAT"), QByteArray(139, '\x55')); // later records are not read
    DosFile lock;
    lockFile(lock, board, QStringLiteral("BBS.DAT"));
    DelayCounter counter;
    counter.lock = &lock;
    counter.releaseAfter = 5;
    QCOMPARE(ReadBbsStats(board.files(), stats), 0);
    QCOMPARE(counter.delays, 5);
    QVERIFY(stats == written);
}

void TestMonitorFiles::bbsStatsKeepsTheLastRecord()
{
    MonitorBoard board;
    BbsStatsRecord stats;
    stats.set(BbsStatsRecord::TodayCalls, 5);
    board.writeBytes(QStringLiteral("BBS.DAT"), QByteArray(138, '\x01')); // one byte short
    // With 138 of 139 bytes there is a read error, and the bytes that were there must not reach
    // the caller's record: the 5 stays.
    QCOMPARE(ReadBbsStats(board.files(), stats), int(DosReadError));
    QCOMPARE(stats.get(BbsStatsRecord::TodayCalls), std::uint16_t(5));

    // The file is whole this time, so the lock is the one reason left for the read to fail.
    board.writeStats(BbsStatsRecord());
    DosFile lock;
    lockFile(lock, board, QStringLiteral("BBS.DAT"));
    DelayCounter counter;
    QCOMPARE(ReadBbsStats(board.files(), stats), int(DosAccessDenied));
    QCOMPARE(counter.delays, 40);
    QCOMPARE(stats.get(BbsStatsRecord::TodayCalls), std::uint16_t(5));
}

void TestMonitorFiles::onlineMessagesAppend()
{
    MonitorBoard board;
    const std::string first = OnlineMessageText("Sysop", { "first" });
    const std::string second = OnlineMessageText("Sysop", { "second" });
    AppendOnlineMessage(board.files(), 3, first);
    QCOMPARE(board.readBytes(QStringLiteral("VLMNODE3.TXT")), QByteArray::fromStdString(first));
    AppendOnlineMessage(board.files(), 3, second);
    // The second message follows the first directly, with nothing put between them, so each text
    // has to bring its own line ends.
    QCOMPARE(board.readBytes(QStringLiteral("VLMNODE3.TXT")), QByteArray::fromStdString(first + second));

    // A file the BBS has not picked up yet, in whatever case it was created.
    board.writeBytes(QStringLiteral("vlmnode7.txt"), "pending\r\n");
    // The name is matched without regard to case, so the message joins the waiting lower-case file
    // and no second file appears beside it.
    AppendOnlineMessage(board.files(), 7, first);
    QCOMPARE(
        board.readBytes(QStringLiteral("vlmnode7.txt")), "pending\r\n" + QByteArray::fromStdString(first));
}

void TestMonitorFiles::onlineMessageLockedFileIsNotCut()
{
    MonitorBoard board;
    board.writeBytes(QStringLiteral("VLMNODE1.TXT"), "unread\r\n");
    DosFile lock;
    lockFile(lock, board, QStringLiteral("VLMNODE1.TXT"));
    DelayCounter counter;
    // The flag is needed because the check inside the catch block does not run when nothing is
    // thrown, and the test would then pass unnoticed.
    bool thrown = false;
    try {
        AppendOnlineMessage(board.files(), 1, OnlineMessageText("Sysop", { "x" }));
    } catch (const IoError &error) {
        thrown = true;
        QCOMPARE(error.code(), int(DosAccessDenied));
    }
    QVERIFY(thrown);
    QCOMPARE(counter.delays, 40);
    lock.close();
    QCOMPARE(board.readBytes(QStringLiteral("VLMNODE1.TXT")), QByteArray("unread\r\n"));

    // A node that takes the file only for a moment: the message waits for it.
    lockFile(lock, board, QStringLiteral("VLMNODE1.TXT"));
    // Counting starts again from 0, so the lock is released during the second wait of this call
    // and not compared with the 40 before it.
    counter.delays = 0;
    counter.lock = &lock;
    counter.releaseAfter = 2;
    AppendOnlineMessage(board.files(), 1, "m");
    QCOMPARE(board.readBytes(QStringLiteral("VLMNODE1.TXT")), QByteArray("unread\r\nm"));

    // No BBS directory to write into: an error, not a silent loss.
    thrown = false;
    try {
        AppendOnlineMessage(Board::ofBbsDir(board.path + "missing/"), 1, "m");
    } catch (const IoError &) {
        thrown = true;
    }
    QVERIFY(thrown);
}

void TestMonitorFiles::transferLogAppendsOnlyNewLines()
{
    MonitorBoard board;
    const QByteArray line = "Z  46532 2400 bps 231 cps   0 errors  1024 C:\\FILES\\DEMO.ZIP 1234\r\n";
    board.writeBytes(QStringLiteral("DSZLOG.5"), line + line + line);
    TransferLogView view;
    TransferLogView::Update update = view.load(board.files(), 5);
    QVERIFY(update.changed && update.restart);
    // The title is filled with blanks to 75 characters: 32 of text and 43 spaces.
    QCOMPARE(QByteArray::fromStdString(update.title),
        QByteArray(" DSZ-Logfile Viewer for Node # 5") + QByteArray(43, ' '));
    QCOMPARE(update.append.size(), std::size_t(3));
    // The folder is dropped and DEMO.ZIP is filled with dots to 12 places. 46532 gets a dot for
    // the thousands and is filled to 12 places as well, 231 to six.
    QCOMPARE(
        update.append[0], std::string("00001: ....DEMO.ZIP ......46.532 Bytes ...231 Cps U/Load w/ Z-Modem"));
    QCOMPARE(update.append[2].substr(0, 7), std::string("00003: "));
    // The selection is a zero-based index into the whole list, so the last of three lines is 2.
    QCOMPARE(update.select, std::optional<int>(2));

    update = view.load(board.files(), 5);
    // An unchanged log still reports changed, because that flag tells that the log was read;
    // whether there are lines to add is seen from append alone.
    QVERIFY(update.changed && !update.restart);
    QVERIFY(update.append.empty());
    QVERIFY(view.load(board.files(), 5).append.empty());

    board.appendBytes(QStringLiteral("DSZLOG.5"), line + "L\r\n");
    update = view.load(board.files(), 5);
    QCOMPARE(update.append.size(), std::size_t(2));
    QCOMPARE(update.append[0].substr(0, 7), std::string("00004: "));
    // A line that cannot be understood is shown as an error and still takes a number, so the
    // numbers keep matching the lines of the file.
    QCOMPARE(update.append[1], std::string("00005: Error "));
    QCOMPARE(update.select, std::optional<int>(4));

    // Another node starts from its first line; coming back starts again too.
    board.writeBytes(QStringLiteral("DSZLOG.2"), line);
    update = view.load(board.files(), 2);
    QVERIFY(update.restart);
    QCOMPARE(update.append.size(), std::size_t(1));
    QCOMPARE(view.lastNode(), 2);
    update = view.load(board.files(), 5);
    QVERIFY(update.restart);
    QCOMPARE(update.append.size(), std::size_t(5));

    // A log the BBS emptied adds nothing until it is longer again.
    board.writeBytes(QStringLiteral("DSZLOG.5"), line);
    update = view.load(board.files(), 5);
    QVERIFY(update.append.empty());
    // The view counts the lines it has listed, not those now in the file: five stay listed
    // although the log has one.
    QCOMPARE(view.shownLines(5), 5);
}

void TestMonitorFiles::transferLogMissingAndLocked()
{
    MonitorBoard board;
    const QByteArray line = "z 100 1200 bps 90 cps 0 errors 1 C:\\A\\B.TXT 1\r\n";
    board.writeBytes(QStringLiteral("DSZLOG.1"), line + line);
    TransferLogView view;
    QCOMPARE(view.load(board.files(), 1).append.size(), std::size_t(2));

    DosFile lock;
    lockFile(lock, board, QStringLiteral("DSZLOG.1"));
    DelayCounter counter;
    QVERIFY(!view.load(board.files(), 1).changed);
    QCOMPARE(view.shownLines(1), 2);
    QCOMPARE(counter.delays, 0);
    lock.close();

    QVERIFY(EraseFile(board.path + "DSZLOG.1"));
    QVERIFY(!view.load(board.files(), 1).changed);
    // A missing log also reports no change but sets the count back to 0. With the old count of 2,
    // the new one-line log below would add nothing.
    QCOMPARE(view.shownLines(1), 0);

    // The next log of the node is listed from its first line.
    board.writeBytes(QStringLiteral("DSZLOG.1"), line);
    const TransferLogView::Update update = view.load(board.files(), 1);
    QVERIFY(update.restart);
    QCOMPARE(update.append.size(), std::size_t(1));
}

void TestMonitorFiles::transferLogBiggerThanOneRead()
{
    // A log of about 200 kB, read in pieces of 64 kB: the first line is made so
    // much longer that the CR LF of a later line falls across the first cut.
    MonitorBoard board;
    const QByteArray line = "Z  46532 2400 bps 231 cps   0 errors  1024 C:\\FILES\\DEMO.ZIP 123456\r\n";
    // The line is 69 bytes, so pad is (65535 - 67 - 69) % 69 = 56 and the first line becomes 125
    // bytes. After 948 more lines the next one starts at 65537, which puts the CR before it at
    // byte 65535 and its LF at 65536, the first byte of the second piece.
    const qsizetype pad = (65535 - (line.size() - 2) - line.size()) % line.size();
    const QByteArray first = line.left(line.size() - 2) + " " + QByteArray(pad - 1, 'x') + "\r\n";
    const int count = 3000;
    // The first line, 2998 equal ones and an "L" without a line end make 3000 lines, about 207 kB.
    const QByteArray log = first + line.repeated(count - 2) + "L";
    // Guards the sum above: if the sample line changes and the CR LF no longer falls across the
    // cut, the test says so here.
    QCOMPARE(log.mid(65535, 2), QByteArray("\r\n"));
    board.writeBytes(QStringLiteral("DSZLOG.3"), log);
    TransferLogView view;
    TransferLogView::Update update = view.load(board.files(), 3);
    QCOMPARE(update.append.size(), std::size_t(count));
    // The last line is left out because it is the "L", which is shown as an error. Writing i + 1 <
    // size also avoids going below zero on an empty list.
    for (std::size_t i = 0; i + 1 < update.append.size(); ++i) {
        QVERIFY(update.append[i].ends_with("U/Load w/ Z-Modem"));
    }
    QCOMPARE(update.append.back(), std::string("03000: Error "));
    QCOMPARE(update.select, std::optional<int>(count - 1));

    // Refreshes of the unchanged log add nothing and keep the last line selected;
    // what the log gains afterwards is found.
    for (int again = 0; again < 2; ++again) {
        // The last line has no line end yet, and a refresh must not take it for a new line.
        update = view.load(board.files(), 3);
        QVERIFY(update.changed && !update.restart && update.append.empty());
        QCOMPARE(update.select, std::optional<int>(count - 1));
    }
    // The CR LF ends the "L" that is already listed, so one line is new, number 3001, and not two.
    board.appendBytes(QStringLiteral("DSZLOG.3"), "\r\n" + line);
    update = view.load(board.files(), 3);
    QCOMPARE(update.append.size(), std::size_t(1));
    QCOMPARE(update.append[0].substr(0, 7), std::string("03001: "));
    QCOMPARE(view.shownLines(3), count + 1);

    // Only the lines after the skipped ones are kept in memory.
    const TransferLogRead read = ReadTransferLog(board.files(), 3, count - 1);
    QCOMPARE(read.result, TransferLogRead::Result::Read);
    QCOMPARE(read.count, count + 1);
    // Skipping 2999 of 3001 lines leaves the "L" and the line added after it, while count still
    // covers the whole file.
    QCOMPARE(read.lines.size(), std::size_t(2));
    QCOMPARE(read.lines[0], std::string("L"));
}

// The tests work on files alone, so they run with a core application and need no display.
QTEST_GUILESS_MAIN(TestMonitorFiles)
#include "tst_monitorfiles.moc"
