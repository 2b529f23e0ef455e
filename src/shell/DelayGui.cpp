/*
 * Installs a delay handler that waits in a nested Qt event loop, so the window keeps reacting;
 * zero or less only handles pending events.
 */
#include "shell/DelayGui.h"

#include "shell/Helpers.h"

#include <QCoreApplication>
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
        QEventLoop loop;
        QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::AllEvents);
    });
}

} // namespace korvale
