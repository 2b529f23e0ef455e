#include "app/KorvaleApplication.h"

#include "dos/DosError.h"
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
    if (reporter()) {
        reporter()(text);
        return;
    }
    MessageBoxGui::error(activeWindow(), text);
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
    return false;
}

} // namespace korvale
