// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ForkedChild.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace korvale::test {

// A program that has a file open without any lock, as a node does in an
// emulator that takes no host locks: a plain read/write open, under a program
// name of its own ("dosbox" unless told otherwise) and in a working folder of
// its own. The constructor returns once the child has opened the file.
class ChildOpen
{
public:
    struct Plan
    {
        QString path; // may be written as the BBS writes it
        QByteArray program = "dosbox";
        QString folder; // its working folder; empty: the test's
        // Keeps the file open (openMs < 0), or opens it every periodMs for
        // openMs, as a node that opens the file for each update.
        int openMs = -1;
        int periodMs = 0;
        // A node's copy of a record: `length` bytes at `offset`, read at the
        // first open and written back every writeMs while the file is open,
        // the first time writeMs after the first open (0: never written).
        qint64 offset = 0;
        int length = 0;
        int writeMs = 0;
    };

    // Keeps the file open as "dosbox".
    explicit ChildOpen(const QString &path);
    explicit ChildOpen(const Plan &plan);

    // Whether the child opened the file.
    bool opened() const { return m_child.ready(); }
    pid_t pid() const { return m_child.pid(); }
    // Ends the child at once.
    void stop();

private:
    void start(const Plan &plan);

    ForkedChild m_child;
};

} // namespace korvale::test
