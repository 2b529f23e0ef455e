// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>

#include <functional>

namespace korvale {

// The application: no exception may cross the event loop. An I/O error raised by
// any handler ends up here and is shown in an error box; the program goes on.
class TTabbedNotebookDlg;

class KorvaleApplication : public QApplication
{
    Q_OBJECT
public:
    KorvaleApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // How a caught error is shown (an error box by default; tests record it).
    using ErrorReporter = std::function<void(const QString &text)>;
    static void setErrorReporter(ErrorReporter reporter);
    static void reportError(const QString &text);

    // Runs the program: the window's way of waiting, the board (the start
    // dialog when none is given: its Exit ends the program with 0), the main
    // window, the message loop until Exit, Esc or the window's close ends it.
    // prepare runs on the window before the loop starts. The exit code.
    int runMainWindow(const std::function<void(TTabbedNotebookDlg &window)> &prepare = {});
};

} // namespace korvale
