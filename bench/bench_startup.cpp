// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up on the demo board at 65,535 users with ten users online. Every start
// runs in a fresh process, from the entry point until the main window has
// painted its first state (the notebooks shown, the node watcher filled); the
// limit, measured in the same run and in fresh processes too, is an empty Qt
// window of the same size until it has painted, plus one read of USERS.DAT.
// Runs are taken in rounds (empty window, read, Korvale) so that a change of the
// machine's speed during the run touches all three alike; each start is a ratio
// to its own round's limit. The Korvale start also reports how often it rebuilt
// the name index, and its peak memory is set against the empty window's.

#include "BenchSupport.h"
#include "WindowBench.h"
#include "bench_userlist_board.h"

#include "app/KorvaleApplication.h"
#include "app/TTabbedNotebookDlg.h"
#include "bbsfiles/UserIndex.h"
#include "widgets/DelayGui.h"
#include "widgets/MessageBoxGui.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace {

long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Counts the paint passes of one window and takes the time each one ended: a
// call posted at the window's paint event runs once the pass that painted the
// window and its controls and flushed them is done, before anything posted
// later in that pass (the window's own work after its first paint).
class PaintWatch : public QObject
{
public:
    PaintWatch(QWidget *window, const QElapsedTimer &timer)
        : m_window(window)
        , m_timer(timer)
    {
        window->installEventFilter(this);
    }
    int paints = 0;
    qint64 paintedAt = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint) {
            QMetaObject::invokeMethod(
                this,
                [this]() {
                    paintedAt = m_timer.nsecsElapsed();
                    ++paints;
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget *m_window;
    const QElapsedTimer &m_timer;
};

void report(qint64 nsecs, std::uint64_t rebuilds)
{
    std::printf("%.6f %ld %llu\n", static_cast<double>(nsecs) / 1e9, peakKilobytes(),
        static_cast<unsigned long long>(rebuilds));
}

// One read of USERS.DAT in a fresh process, timed the way the starts are.
int runReadChild(const std::string &users)
{
    QElapsedTimer timer;
    timer.start();
    benchboard::readWhole(users);
    report(timer.nsecsElapsed(), 0);
    return 0;
}

int runEmptyChild(int argc, char **argv)
{
    QElapsedTimer timer;
    timer.start();
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(659, 521);
    PaintWatch watch(&window, timer);
    window.show();
    while (watch.paints == 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    report(watch.paintedAt, 0);
    return 0;
}

int runKorvaleChild(int argc, char **argv)
{
    QElapsedTimer timer;
    timer.start();
    korvale::KorvaleApplication app(argc, argv);
    korvale::InstallGuiDelay();
    korvale::bench::answerMessageBoxes();
    korvale::TTabbedNotebookDlg window;
    PaintWatch watch(&window, timer);
    window.show();
    while (!window.firstPageShown()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // The first state is on the screen once the window has painted after
    // start-up has shown its first page; the pages not shown are built after.
    const int before = watch.paints;
    while (watch.paints == before) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    report(watch.paintedAt, korvale::UserIndexRebuildCount());
    return 0;
}

struct Start
{
    double seconds = 0;
    double peakMegabytes = 0;
    int rebuilds = 0;
};

// boardDir, when given, is the VELMORA of that child alone.
Start runChild(const QString &program, const char *mode, const QString &boardDir = {})
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!boardDir.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA"), boardDir);
        child.setProcessEnvironment(env);
    }
    child.start(program, { QString::fromLatin1(mode) });
    child.waitForFinished(120000);
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 3) {
        std::fprintf(stderr, "the %s start failed\n", mode);
        std::exit(1);
    }
    return { fields[0].toDouble(), fields[1].toDouble() / 1024.0, fields[2].toInt() };
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (argc == 2 && std::strcmp(argv[1], "--empty") == 0) {
        return runEmptyChild(argc, argv);
    }
    if (argc == 2 && std::strcmp(argv[1], "--korvale") == 0) {
        return runKorvaleChild(argc, argv);
    }
    if (argc == 2 && std::strcmp(argv[1], "--read") == 0) {
        return runReadChild(qEnvironmentVariable("VELMORA").toStdString() + "USERS.DAT");
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/kvs-XXXXXX"));
    // BENCH_KEEP=1 leaves the board behind (its path on stderr), for a profiler
    // to run one start on: VELMORA and XDG_STATE_HOME as printed, then --korvale.
    if (qEnvironmentVariableIntValue("BENCH_KEEP") != 0) {
        root.setAutoRemove(false);
    }
    const std::string board = korvale::bench::makeBoard(root.path().toStdString());
    if (!root.autoRemove()) {
        std::fprintf(stderr, "board kept: VELMORA=%s XDG_STATE_HOME=%s/state\n", board.c_str(),
            qPrintable(root.path()));
    }
    const std::string users = board + "USERS.DAT";
    qputenv("VELMORA", QByteArray::fromStdString(board));
    qputenv("XDG_STATE_HOME", (root.path() + QStringLiteral("/state")).toLocal8Bit());

    const QString self = QCoreApplication::applicationFilePath();
    // The same board with no users: what the window costs without the user base
    // (its pages, fonts, first paint, the node pass and the last callers), a
    // share of start-up that the limit does not count.
    const QString bare = root.path() + QStringLiteral("/bare/");
    QDir().mkpath(bare);
    for (const QString &name : QDir(QString::fromStdString(board)).entryList(QDir::Files)) {
        QFile::copy(QString::fromStdString(board) + name, bare + name);
    }
    QFile::resize(bare + QStringLiteral("USERS.DAT"), 0);
    runChild(self, "--korvale"); // warms the caches for all three
    const int rounds = std::max(7, qEnvironmentVariableIntValue("BENCH_RUNS"));
    std::vector<double> empty, read, korvale, ratios, bareStarts, bareRatios;
    double peakKorvale = 0;
    double peakEmpty = 0;
    int minRebuilds = 1 << 30;
    int maxRebuilds = 0;
    for (int i = 0; i < rounds; ++i) {
        const Start e = runChild(self, "--empty");
        const Start r = runChild(self, "--read");
        const Start k = runChild(self, "--korvale");
        const Start b = runChild(self, "--korvale", bare);
        bareStarts.push_back(b.seconds);
        bareRatios.push_back(b.seconds / (e.seconds + r.seconds));
        empty.push_back(e.seconds);
        read.push_back(r.seconds);
        korvale.push_back(k.seconds);
        ratios.push_back(k.seconds / (e.seconds + r.seconds));
        peakKorvale = std::max(peakKorvale, k.peakMegabytes);
        peakEmpty = std::max(peakEmpty, e.peakMegabytes);
        minRebuilds = std::min(minRebuilds, k.rebuilds);
        maxRebuilds = std::max(maxRebuilds, k.rebuilds);
    }
    using korvale::bench::spreadOf;
    const auto ms = [](const korvale::bench::Spread &s) {
        return QStringLiteral("%1 ms (%2 .. %3)")
            .arg(s.median * 1e3, 0, 'f', 2)
            .arg(s.min * 1e3, 0, 'f', 2)
            .arg(s.max * 1e3, 0, 'f', 2);
    };
    std::printf("users: %d, 10 online, USERS.DAT %lld bytes (%s); %d rounds, medians (min .. max)\n",
        korvale::bench::BoardUsers, static_cast<long long>(QFile(QString::fromStdString(users)).size()),
        qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM")), rounds);
    std::printf("empty window until painted: %s\n", qPrintable(ms(spreadOf(empty))));
    std::printf("one read of USERS.DAT:      %s\n", qPrintable(ms(spreadOf(read))));
    std::printf("Korvale until painted:      %s\n", qPrintable(ms(spreadOf(korvale))));
    const korvale::bench::Spread r = spreadOf(ratios);
    std::printf("start-up until shown: %.2f x (empty window + one read of USERS.DAT), min %.2f, max %.2f "
                "(target 2)%s\n",
        r.median, r.min, r.max, r.median > 2 ? "  OVER TARGET" : "");
    const korvale::bench::Spread b = spreadOf(bareRatios);
    std::printf("the same board with no users: %s = %.2f x the limit, min %.2f, max %.2f (the window's own "
                "share)\n",
        qPrintable(ms(spreadOf(bareStarts))), b.median, b.min, b.max);
    std::printf("index rebuilds per start: %d .. %d (target 1)\n", minRebuilds, maxRebuilds);
    std::printf(
        "peak memory: %.1f MB against an empty window's %.1f MB: %.1f MB more = %.2f x 40 MB (limit 1)\n",
        peakKorvale, peakEmpty, peakKorvale - peakEmpty, (peakKorvale - peakEmpty) / 40.0);

    // The same board with USERS.DAT a sparse file of a terabyte: only the
    // records a user base can hold are loaded, so the start costs what the
    // full base's does.
    const off_t fullSize = static_cast<off_t>(QFile(QString::fromStdString(users)).size());
    if (::truncate(users.c_str(), 1LL << 40) != 0) {
        std::printf("sparse USERS.DAT of 1 TB: not possible on this file system\n");
        return 0;
    }
    std::vector<double> sparse;
    double peakSparse = 0;
    for (int i = 0; i < 3; ++i) {
        const Start k = runChild(self, "--korvale");
        sparse.push_back(k.seconds);
        peakSparse = std::max(peakSparse, k.peakMegabytes);
    }
    const double sparseRatio = spreadOf(sparse).median / spreadOf(korvale).median;
    std::printf("sparse USERS.DAT of 1 TB: %s = %.2f x the full base's start (target 1.2), peak %.1f MB more "
                "than an empty window's = %.2f x 40 MB (limit 1)%s\n",
        qPrintable(ms(spreadOf(sparse))), sparseRatio, peakSparse - peakEmpty,
        (peakSparse - peakEmpty) / 40.0, sparseRatio > 1.2 ? "  OVER TARGET" : "");
    if (::truncate(users.c_str(), fullSize) != 0) {
        std::perror("truncate");
    }
    return 0;
}
