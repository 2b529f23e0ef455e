// Start-up at 65,535 users. Each start runs in a fresh process, from the entry
// point until the window shows its first state: Korvale's main window against
// an empty Qt window of the same size plus one read of USERS.DAT. Peak memory of
// the Korvale process against the empty window's.

#include "BenchSupport.h"
#include "bench_userlist_board.h"

#include "widgets/DelayGui.h"
#include "widgets/FixedsysGui.h"
#include "app/TTabbedNotebookDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One read of USERS.DAT in a fresh process, timed the way the starts are: a
// fresh process is what start-up pays (cold caches, a core not yet at speed).
int runReadChild(const std::string &users)
{
    QElapsedTimer timer;
    timer.start();
    benchboard::readWhole(users);
    std::printf("%.6f %ld\n", static_cast<double>(timer.nsecsElapsed()) / 1e9, peakKilobytes());
    return 0;
}

// The child: one start, printing "<seconds> <peak KB>".
int runChild(int argc, char **argv, bool korvaleWindow)
{
    QElapsedTimer timer;
    timer.start();
    QApplication app(argc, argv);
    if (korvaleWindow) {
        korvale::InstallGuiDelay();
        korvale::TTabbedNotebookDlg window;
        window.show();
        while (!window.started()) {
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        std::printf("%.6f %ld\n", static_cast<double>(timer.nsecsElapsed()) / 1e9, peakKilobytes());
    } else if (qEnvironmentVariableIsSet("BENCH_WITH_TEXT")) {
        QLabel window(QStringLiteral("Korvale"));
        window.setFont(korvale::fixedsysFont());
        window.setFixedSize(659, 521);
        window.show();
        QCoreApplication::processEvents();
        std::printf("%.6f %ld\n", static_cast<double>(timer.nsecsElapsed()) / 1e9, peakKilobytes());
    } else {
        QWidget window;
        window.setFixedSize(659, 521);
        window.show();
        QCoreApplication::processEvents();
        std::printf("%.6f %ld\n", static_cast<double>(timer.nsecsElapsed()) / 1e9, peakKilobytes());
    }
    return 0;
}

struct Start
{
    double seconds = 1e300;
    double peakMegabytes = 0;
};

Start bestStart(const QString &program, const char *mode, int runs)
{
    Start best;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.start(program, { QString::fromLatin1(mode) });
        child.waitForFinished(120000);
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        if (fields.size() != 2) {
            std::fprintf(stderr, "the %s start failed\n", mode);
            std::exit(1);
        }
        best.seconds = std::min(best.seconds, fields[0].toDouble());
        best.peakMegabytes = std::max(best.peakMegabytes, fields[1].toDouble() / 1024.0);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (argc == 2 && std::strcmp(argv[1], "--empty") == 0) {
        return runChild(argc, argv, false);
    }
    if (argc == 2 && std::strcmp(argv[1], "--korvale") == 0) {
        return runChild(argc, argv, true);
    }
    if (argc == 2 && std::strcmp(argv[1], "--read") == 0) {
        return runReadChild(qEnvironmentVariable("VELMORA").toStdString() + "/USERS.DAT");
    }
    constexpr int Users = 65535;
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    const QString board = root.path() + QStringLiteral("/board");
    QDir().mkpath(board);
    benchboard::writeUsers(board, Users);
    const std::string users = (board + QStringLiteral("/USERS.DAT")).toStdString();
    qputenv("VELMORA", board.toLocal8Bit());
    qputenv("XDG_STATE_HOME", (root.path() + QStringLiteral("/state")).toLocal8Bit());

    const QString self = QCoreApplication::applicationFilePath();
    bestStart(self, "--korvale", 1); // warms the caches for both sides
    const Start empty = bestStart(self, "--empty", 5);
    const Start korvale = bestStart(self, "--korvale", 5);
    qputenv("BENCH_WITH_TEXT", "1");
    const Start text = bestStart(self, "--empty", 5);
    qunsetenv("BENCH_WITH_TEXT");
    const double readUsers = bestStart(self, "--read", 5).seconds;
    const double readUsersWarm = korvale::bench::medianSeconds([&] { benchboard::readWhole(users); });

    std::printf("users: %d, USERS.DAT %lld bytes\n", Users,
        static_cast<long long>(QFile(QString::fromStdString(users)).size()));
    std::printf("empty window start %.2f ms, one read of USERS.DAT %.2f ms in a fresh process (%.2f ms in a warm "
                "loop)\n",
        empty.seconds * 1e3, readUsers * 1e3, readUsersWarm * 1e3);
    korvale::bench::printRatio("start-up until shown", korvale.seconds, empty.seconds + readUsers,
        "(empty window start + one read of USERS.DAT)", 2);
    std::printf("(for reference: a window with one line of text starts in %.2f ms; the toolkit's fonts are "
                "loaded with the first text)\n",
        text.seconds * 1e3);
    std::printf(
        "peak memory: %.1f MB against an empty window's %.1f MB: %.1f MB more = %.2f x 40 MB (limit 1)\n",
        korvale.peakMegabytes, empty.peakMegabytes, korvale.peakMegabytes - empty.peakMegabytes,
        (korvale.peakMegabytes - empty.peakMegabytes) / 40.0);
    return 0;
}
