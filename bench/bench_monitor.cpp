// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the system monitor on a big board. First in the running main window
// on the demo board at 65,535 users, ten of them online: timer ticks posted to
// the window's event queue, handler and repaint timed apart, each a ratio to a
// read measured in the same run. Then the direct calls on a plain board, named
// so: one tick of the node watcher, the node scan right after a rebuild, the
// last callers and the transfer log.
#include "BenchSupport.h"
#include "WindowBench.h"
#include "bench_userlist_board.h"
// The stand-in main window of the monitor tests: it only records what is asked.
#include "../tests/monitor/FakeFrame.h"

#include "app/TTabbedNotebookDlg.h"
#include "bbsfiles/BbsState.h"
#include "bbsfiles/LastCallRecord.h"
#include "bbsfiles/NodeRecord.h"
#include "bbsfiles/UserIndex.h"
#include "bbsfiles/UserRecord.h"
#include "dos/FileHelpers.h"
#include "monitor/LastCalls.h"
#include "monitor/NodeScan.h"
#include "monitor/NodeWatcherPage.h"
#include "monitor/TransferLog.h"
#include "widgets/DelayGui.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace korvale;
using namespace korvale::bench;
using korvale::bench::writeNodes;

namespace {

// One read of length bytes at offset into memory.
void readPart(const std::string &path, off_t offset, std::size_t length)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::vector<char> buffer(length);
    if (::pread(fd, buffer.data(), buffer.size(), offset) < 0) {
        std::perror("read");
    }
    ::close(fd);
}

off_t fileSize(const std::string &path)
{
    return static_cast<off_t>(std::filesystem::file_size(path));
}

template <typename Record> void writeRecords(const std::string &path, const std::vector<Record> &records)
{
    std::vector<std::uint8_t> bytes;
    for (const Record &r : records) {
        bytes.insert(bytes.end(), r.bytes.begin(), r.bytes.end());
    }
    writeWholeFile(path, bytes.data(), bytes.size());
}

// Timer ticks in the running window on the demo board.
void windowTicks(TimedApplication &app)
{
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/kvm-XXXXXX"));
    const std::string board = makeBoard(root.path().toStdString());
    qputenv("VELMORA", QByteArray::fromStdString(board));
    qputenv("XDG_STATE_HOME", (root.path() + QStringLiteral("/state")).toLocal8Bit());
    TTabbedNotebookDlg window;
    showActive(window);
    while (!window.started()) {
        QCoreApplication::processEvents();
    }
    window.timer().stop(); // the ticks below are the posted ones only
    TimedApplication::settle(200);
    app.postCall(&window, [&window] { window.runTimerTick(); }); // the first tick's once-only work
    if (window.state().usersOnline != 10) {
        std::fprintf(stderr, "expected 10 users online, found %d\n", window.state().usersOnline);
        std::exit(1);
    }
    const std::string index = window.state().board.userIndex();
    const std::string users = board + "USERS.DAT";
    const auto readIndex = [&] { benchboard::readWhole(index); };
    const auto readUsers = [&] { benchboard::readWhole(users); };
    const int runs = std::max(9, qEnvironmentVariableIntValue("BENCH_RUNS"));
    const auto tick = [&](Figures &figures, const std::function<void()> &limit) {
        const double l = app.timeAfterIdle(limit);
        const TimedApplication::Timing t = app.postCall(&window, [&window] { window.runTimerTick(); });
        figures.add(t.handler, t.repaint, l);
        if (window.nodeWatcherPage()->shownUsersOnline() != window.state().usersOnline) {
            std::fprintf(stderr, "the tick did not see the online count\n");
            std::exit(1);
        }
    };

    Figures steady;
    for (int i = 0; i < runs; ++i) {
        tick(steady, readIndex);
    }
    // A caller logs off or on: the online count changes, so the tick refreshes
    // the statistics, asks for a rebuild of the index and reloads the callers.
    // USERS.DAT has not changed, so the rebuild finds the index up to date.
    Figures changedCount;
    int online = 10;
    const auto changeOnline = [&] {
        online = online == 10 ? 9 : 10;
        writeNodes(board, online);
    };
    for (int i = 0; i < runs; ++i) {
        changeOnline();
        tick(changedCount, readIndex);
    }
    // The same ticks against reads of USERS.DAT, one after each of them.
    Figures changedCountUsers = changedCount;
    for (double &limit : changedCountUsers.limit) {
        limit = app.timeAfterIdle(readUsers);
    }
    // The same, and a node has written a user record meanwhile: a real rebuild.
    Figures rebuilt;
    const UserRecord record = readRecord(board, 4711);
    for (int i = 0; i < runs; ++i) {
        changeOnline();
        DosFile file;
        if (file.open(users, ShareMode::ReadWrite) != 0) {
            std::fprintf(stderr, "cannot write USERS.DAT\n");
            std::exit(1);
        }
        file.writeAt(4711LL * UserRecord::Size, record.data(), UserRecord::Size);
        file.close();
        tick(rebuilt, readUsers);
    }
    std::printf("In the running window (%s), demo board of %d users, 10 online:\n",
        qPrintable(QGuiApplication::platformName()), BoardUsers);
    printFigures("Timer tick, 10 online, steady", steady, "one read of KORVALE.IDX", 2);
    printFigures(
        "Timer tick, online count changed, USERS.DAT unchanged", changedCount, "one read of KORVALE.IDX", 0);
    printFigures("  the same ticks", changedCountUsers, "one read of USERS.DAT", 0);
    printFigures("Timer tick, online count changed, USERS.DAT written", rebuilt, "one read of USERS.DAT", 0);
    std::printf("\nDirect calls on a plain board (no window):\n");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv(
        "QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    TimedApplication app(argc, argv);
    InstallGuiDelay();
    answerMessageBoxes();
    windowTicks(app);
    const int users = 65535;
    const std::string root
        = std::filesystem::temp_directory_path() / ("korvale-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root + "/bbs");
    std::filesystem::create_directories(root + "/prog");
    const std::string bbsDir = root + "/bbs/";
    const std::string programDir = root + "/prog/";
    const Board board(programDir, bbsDir, programDir); // its index in the program folder

    std::vector<UserRecord> base(users);
    for (int i = 0; i < users; ++i) {
        base[i].set(UserRecord::UserName, "User Number " + std::to_string(i));
        base[i].set(UserRecord::LastDate, "12-24-95");
        base[i].set(UserRecord::Cleared, true);
    }
    writeRecords(bbsDir + "USERS.DAT", base);
    std::uint16_t fresh = 0;
    BuildUserIndex(board, fresh);

    // Ten users online, spread over the user base, the last one at its very end.
    std::vector<NodeRecord> nodes(10);
    for (int r = 0; r < 10; ++r) {
        const int user = r == 9 ? users - 1 : (users / 10) * r + 17;
        nodes[r].set(NodeRecord::NodeUserName, "user number " + std::to_string(user));
        nodes[r].set(NodeRecord::NodeLocation, "Somewhere");
        nodes[r].set(NodeRecord::NodeBps, 28800);
        nodes[r].setAction(r % 3 == 0 ? 21 : 0);
        nodes[r].set(NodeRecord::NodeConference, static_cast<std::int16_t>(r));
    }
    writeRecords(bbsDir + "NODE.CFG", nodes);

    std::printf("Board of %d users, 10 of them online\n", users);
    const std::string indexPath = board.userIndex();
    const double readIndex
        = medianSeconds([&] { readPart(indexPath, 0, static_cast<std::size_t>(fileSize(indexPath))); });

    BbsState state;
    state.board = board; // where the index above was built
    state.userCount = users;
    test::FakeFrame frame(state);
    NodeWatcherPage page(state, frame);
    page.refreshNodes();
    if (state.usersOnline != 10) {
        std::printf("expected 10 users online, found %d\n", state.usersOnline);
        return 1;
    }
    // A tick: the index check of the timer, then the refresh (the count is unchanged).
    const double tick = medianSeconds(
        [&] {
            FileExists(indexPath);
            page.refreshNodes();
        },
        21);
    printRatio("Timer tick: node watcher, 10 users online", tick, readIndex, "read KORVALE.IDX", 2.0);

    // Right after the index was rewritten (once per change of the online count), a
    // refresh reads it once into memory and finds all ten in one pass over it.
    std::vector<double> rebuilt;
    for (int i = 0; i < 7; ++i) {
        // Touched, so that the rebuild is a real one and rewrites the index.
        ::utime((bbsDir + "USERS.DAT").c_str(), nullptr);
        BuildUserIndex(board, fresh);
        rebuilt.push_back(medianSeconds(
            [&] {
                NodeUserCache cache;
                ScanNodes(board, cache);
            },
            1));
    }
    std::sort(rebuilt.begin(), rebuilt.end());
    printRatio("Node scan right after the index was rebuilt", rebuilt[3], readIndex, "read KORVALE.IDX", 3.0);

    // LASTCALL.DAT with 10,000 calls: a full load reads the 101 it can show.
    std::vector<LastCallRecord> calls(10000);
    for (int i = 0; i < 10000; ++i) {
        calls[i].set(LastCallRecord::CallerNode, static_cast<std::uint8_t>(i % 10));
        calls[i].set(LastCallRecord::CallerName, "User Number " + std::to_string(i * 7 % users));
        calls[i].set(LastCallRecord::CallDate, "02-07-96");
        calls[i].set(LastCallRecord::CallTimeOn, "14:05:33");
        calls[i].set(LastCallRecord::CallTimeOff, "14:40:12");
        calls[i].set(LastCallRecord::CallBps, "28800");
        calls[i].set(LastCallRecord::CallUpBytes, i * 1000);
    }
    const std::string callPath = bbsDir + "LASTCALL.DAT";
    writeRecords(callPath, calls);
    const double readAll
        = medianSeconds([&] { readPart(callPath, 0, static_cast<std::size_t>(fileSize(callPath))); }, 21);
    std::string top;
    const double fullLoad = medianSeconds([&] { LoadLastCalls(board, false, top); }, 21);
    printRatio("LastCaller full load, 10,000 calls", fullLoad, readAll, "read all of LASTCALL.DAT", 1.0);
    // The same load on a file of just the 101 calls it shows: the rest of a big
    // file must cost nothing.
    const std::string smallDir = root + "/small/";
    std::filesystem::create_directories(smallDir);
    writeRecords(smallDir + "LASTCALL.DAT", std::vector<LastCallRecord>(calls.end() - 101, calls.end()));
    const double smallLoad = medianSeconds([&] { LoadLastCalls(Board::ofBbsDir(smallDir), false, top); }, 21);
    printRatio("LastCaller full load, 10,000 calls", fullLoad, smallLoad, "full load of the 101 shown", 1.5);
    const double update = medianSeconds([&] { LoadLastCalls(board, true, top); }, 21);
    printRatio("LastCaller update, 10,000 calls", update, smallLoad, "full load of the 101 shown", 1.0);

    // A transfer log of 10 MB on a busy, selected node: every refresh loads it.
    // Unchanged, it is not read again; grown by a line, it is read once, in pieces,
    // and split into lines (about ten times the cost of the bare read).
    const std::string logPath = board.transferLog(4);
    {
        std::string log;
        const std::string line = "Z  46532 28800 bps 3210 cps   0 errors  1024 C:\\FILES\\DEMO.ZIP 1234\r\n";
        while (log.size() < 10u * 1024 * 1024) {
            log += line;
        }
        writeWholeFile(logPath, log.data(), log.size());
    }
    const double readLog
        = medianSeconds([&] { readPart(logPath, 0, static_cast<std::size_t>(fileSize(logPath))); }, 11);
    TransferLogView view;
    view.load(board, 4);
    const double unchangedLog = medianSeconds([&] { view.load(board, 4); }, 21);
    printRatio("Transfer log refresh, 10 MB, unchanged", unchangedLog, readLog, "read DSZLOG.4", 0.1);
    const double grownLog = medianSeconds(
        [&] {
            const int fd = ::open(logPath.c_str(), O_WRONLY | O_APPEND);
            if (::write(fd, "z 1 2400 bps 1 cps X\r\n", 22) < 0) {
                std::perror("write");
            }
            ::close(fd);
            view.load(board, 4);
        },
        11);
    printRatio("Transfer log refresh, 10 MB, one line more", grownLog, readLog, "read DSZLOG.4", 15.0);

    std::filesystem::remove_all(root);
    return 0;
}
