// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BoardFixture.h"
#include "TestSupport.h"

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

    // What a person reads and does on the form: a field's text, the user number
    // panel, a click on a button, a field typed anew.
    QString text(const char *name) const;
    QString userNumber() const;
    void click(const char *button) const;
    void retype(const char *field, const QString &value) const;

    std::unique_ptr<BoardEnvironment> environment;
    std::unique_ptr<TTabbedNotebookDlg> window;
    QStringList messages;
    int delays = 0;

protected:
    // Called after the window is made and before it is shown.
    virtual void prepare() {}
};

// The running window over a small board of these users in a fresh folder.
class BoardWindow : public RunningWindow
{
public:
    explicit BoardWindow(const std::vector<UserRecord> &users);

    QString usersPath() const { return board + QStringLiteral("/USERS.DAT"); }

    const QString board;
};

} // namespace korvale::test
