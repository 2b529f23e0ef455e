#include "widgets/DelayGui.h"

#include "dos/Helpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace korvale {

void InstallGuiDelay()
{
    SetDelayHandler([](int ms) {
        if (ms <= 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            return;
        }
        // A timer may fire a little early; wait again for what is left, so the
        // wait lasts at least ms milliseconds.
        QElapsedTimer elapsed;
        elapsed.start();
        for (qint64 left = ms; left > 0; left = ms - elapsed.elapsed()) {
            QEventLoop loop;
            QTimer::singleShot(static_cast<int>(left), Qt::PreciseTimer, &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::AllEvents);
        }
    });
}

} // namespace korvale
