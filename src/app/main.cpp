#include "app/KorvaleApplication.h"
#include "app/TTabbedNotebookDlg.h"

#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    korvale::KorvaleApplication app(argc, argv);
    // The application's title. It is not set as the display name, which the
    // window system would append to the main window's own caption.
    korvale::KorvaleApplication::setApplicationName(QStringLiteral("Korvale 1.14"));
    return app.runMainWindow([](korvale::TTabbedNotebookDlg &window) {
        // On a machine without a screen the run script asks for a picture of the
        // window, so a newcomer can see it work; KORVALE_SCREENSHOT_EXIT ends the
        // program once the picture is taken.
        const char *shot = std::getenv("KORVALE_SCREENSHOT");
        if (!shot || !*shot) {
            return;
        }
        const QString path = QString::fromLocal8Bit(shot);
        // KORVALE_SCREENSHOT_PAGE picks the page as its key would: 1..3 the Tools
        // pages (F1..F3), 4..8 the user editor's pages (F4..F8).
        const int page = qEnvironmentVariableIntValue("KORVALE_SCREENSHOT_PAGE");
        if (page >= 1 && page <= 8) {
            QTimer::singleShot(1500, &window, [&window, page]() { window.jumpToPage(page); });
        }
        const bool quitAfter = std::getenv("KORVALE_SCREENSHOT_EXIT") != nullptr;
        QTimer::singleShot(3000, &window, [&window, path, quitAfter]() {
            if (window.grab().save(path)) {
                std::fprintf(stderr, "Screenshot saved to %s\n", qPrintable(path));
            } else {
                std::fprintf(stderr, "Could not save the screenshot to %s\n", qPrintable(path));
            }
            if (quitAfter) {
                QCoreApplication::exit(0);
            }
        });
    });
}
