#pragma once

#include <QApplication>

#include <functional>

namespace korvale {

// The application: no exception may cross the event loop. An I/O error raised by
// any handler ends up here and is shown in an error box; the program goes on.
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
};

} // namespace korvale
