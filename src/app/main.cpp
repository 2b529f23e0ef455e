// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLineGui.h"
#include "app/DisplayCheck.h"
#include "app/KorvaleApplication.h"
#include "app/StartBoard.h"
#include "app/Startup.h"
#include "app/TTabbedNotebookDlg.h"
#include "dos/DosFile.h"
#include "dos/DosPath.h"
#include "widgets/LoggingGui.h"
#include "widgets/MainPagesGui.h"

#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

void print(std::FILE *stream, const QString &text)
{
    if (!text.isEmpty()) {
        std::fputs(text.toLocal8Bit().constData(), stream);
    }
}

// Saves a picture of the window once it has started, on the page that `page`
// picks as its key would (1 for F1, MainPages), and ends the program afterwards
// when quitAfter is set.
void scheduleScreenshot(korvale::TTabbedNotebookDlg &window, const QString &path, int page, bool quitAfter)
{
    if (korvale::PageForKey(page)) {
        QTimer::singleShot(1500, &window, [&window, page]() { window.jumpToPage(page); });
    }
    QTimer::singleShot(3000, &window, [&window, path, quitAfter]() {
        const bool saved = window.grab().save(path);
        std::fprintf(stderr, saved ? "Screenshot saved to %s\n" : "Could not save the screenshot to %s\n",
            qPrintable(path));
        if (quitAfter) {
            QCoreApplication::exit(saved ? 0 : 1);
        }
    });
}

} // namespace

int main(int argc, char *argv[])
{
    // A write beyond a file size limit fails and is undone; it never ends the
    // program half way through a record.
    korvale::IgnoreFileSizeSignal();
    // The command line is read before the application object exists: --help,
    // --version and a mistake answer without a display and before any window.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const korvale::CommandLine commandLine = korvale::ParseCommandLine(arguments);
    if (!commandLine.run) {
        print(stdout, commandLine.output);
        print(stderr, commandLine.error);
        return commandLine.exitCode;
    }
    // Read and printed without an application object: over ssh, from cron.
    if (commandLine.options.history) {
        const korvale::CommandLine history = korvale::RunHistoryCommand(commandLine.options);
        print(stdout, history.output);
        print(stderr, history.error);
        return history.exitCode;
    }
    if (commandLine.options.check) {
        // The board check runs over ssh and from cron: no application object, no display.
        korvale::InstallLoggingGui();
        korvale::ApplyCommandLine(commandLine.options);
        return korvale::RunBoardCheck(commandLine.options);
    }

    // Without a window system the application object could only abort: say
    // what to do instead. (What runs without a window is answered above.)
    if (!korvale::DisplayGiven(argc, argv)) {
        print(stderr, QString::fromStdString(korvale::NoDisplayText()));
        return korvale::NoDisplayExit;
    }

    korvale::InstallLoggingGui();
    korvale::ApplyCommandLine(commandLine.options);
    // A screenshot run ends by itself, often where nobody sees the window: it
    // cannot wait in the start dialog for a board.
    const char *shotVariable = std::getenv("KORVALE_SCREENSHOT");
    if (!commandLine.options.screenshot.isEmpty()
        || (shotVariable && *shotVariable && std::getenv("KORVALE_SCREENSHOT_EXIT"))) {
        korvale::DosPath::setDeviceRoot(korvale::DefaultProgramDir());
        const std::string problem = korvale::UnattendedStartProblem(korvale::StartBoardFromProcess());
        if (!problem.empty()) {
            print(stderr, QString::fromLocal8Bit(problem.c_str()));
            return 2;
        }
    }
    korvale::KorvaleApplication app(argc, argv);
    // The application's title. It is not set as the display name, which the
    // window system would append to the main window's own caption.
    korvale::KorvaleApplication::setApplicationName(QStringLiteral("Korvale " KORVALE_VERSION));
    // Ties the window to the installed desktop entry and its icon.
    korvale::KorvaleApplication::setDesktopFileName(QStringLiteral("korvale"));
    QIcon icon;
    for (const int size : { 48, 128, 256 }) {
        icon.addFile(QStringLiteral(":/icons/korvale-%1.png").arg(size), QSize(size, size));
    }
    korvale::KorvaleApplication::setWindowIcon(icon);
    const korvale::CommandLineOptions &options = commandLine.options;
    return app.runMainWindow([&options](korvale::TTabbedNotebookDlg &window) {
        if (!options.screenshot.isEmpty()) {
            scheduleScreenshot(window, options.screenshot, options.page, true);
        } else if (const char *shot = std::getenv("KORVALE_SCREENSHOT"); shot && *shot) {
            // The same through the environment; the program goes on unless
            // KORVALE_SCREENSHOT_EXIT is set.
            scheduleScreenshot(window, QString::fromLocal8Bit(shot),
                qEnvironmentVariableIntValue("KORVALE_SCREENSHOT_PAGE"),
                std::getenv("KORVALE_SCREENSHOT_EXIT") != nullptr);
        }
    });
}
