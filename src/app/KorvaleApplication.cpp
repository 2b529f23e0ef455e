// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/KorvaleApplication.h"

#include "app/StartDialog.h"
#include "app/Startup.h"
#include "app/TTabbedNotebookDlg.h"
#include "bbsfiles/UserIndex.h"
#include "dos/DosError.h"
#include "dos/DosPath.h"
#include "dos/FileHelpers.h"
#include "widgets/DelayGui.h"
#include "widgets/MessageBoxGui.h"

namespace korvale {

namespace {
KorvaleApplication::ErrorReporter &reporter()
{
    static KorvaleApplication::ErrorReporter r;
    return r;
}
} // namespace

KorvaleApplication::KorvaleApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

void KorvaleApplication::setErrorReporter(ErrorReporter r)
{
    reporter() = std::move(r);
}

void KorvaleApplication::reportError(const QString &text)
{
    // An empty reporter, which is also the initial state, falls back to the error box over the
    // active window.
    if (reporter()) {
        reporter()(text);
        return;
    }
    MessageBoxGui::error(activeWindow(), text);
}

int KorvaleApplication::runMainWindow(const std::function<void(TTabbedNotebookDlg &window)> &prepare)
{
    InstallGuiDelay();
    // The board first: without one the sysop chooses it, or ends the program
    // here. Drive letters in a board's name lead through the program folder.
    const std::string programDir = DefaultProgramDir();
    DosPath::setDeviceRoot(programDir);
    if (!ChooseStartBoard(programDir)) {
        return 0;
    }
    TTabbedNotebookDlg window;
    bool exitAsked = false;
    QObject::connect(&window, &TTabbedNotebookDlg::exitRequested, this, [&exitAsked](int code) {
        exitAsked = true;
        QCoreApplication::exit(code);
    });
    if (prepare) {
        prepare(window);
    }
    window.show();
    const int code = exec();
    if (exitAsked && window.state().board.hasFolder()) {
        // The operation that was waiting when Exit came unwound after the index
        // was deleted; it may have begun a new one.
        EraseFile(window.state().board.userIndex());
    }
    return code;
}

bool KorvaleApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const IoError &error) {
        reportError(QString::fromLocal8Bit(error.what()));
    } catch (const std::exception &error) {
        reportError(QString::fromLocal8Bit(error.what()));
    }
    // A handler that threw did not finish, so its event is reported as not handled.
    return false;
}

} // namespace korvale
