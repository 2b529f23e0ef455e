#pragma once

#include "BoardFixture.h"

#include "app/TTabbedNotebookDlg.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace korvale::test {

// One running main window over a board: VELMORA and the program folder point at
// test folders, message boxes are answered and recorded, and waits between
// retries are counted instead of slept.
class RunningWindow
{
public:
    RunningWindow() = default;
    ~RunningWindow();
    RunningWindow(const RunningWindow &) = delete;
    RunningWindow &operator=(const RunningWindow &) = delete;

    // Opens the window on boardDir and waits until its start-up has run.
    void start(const QString &boardDir);

    template <typename T = QWidget>
    T *find(const char *name) const
    {
        T *w = window->findChild<T *>(QString::fromLatin1(name));
        if (!w) {
            qFatal("no control %s", name);
        }
        return w;
    }

    std::unique_ptr<BoardEnvironment> environment;
    std::unique_ptr<TTabbedNotebookDlg> window;
    QStringList messages;
    int delays = 0;

protected:
    // Called after the window is made and before it is shown.
    virtual void prepare() {}
};

} // namespace korvale::test
