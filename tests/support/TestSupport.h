// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"
#include "bbsfiles/UserRecord.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace korvale::test {

// A fresh temporary folder for one test, removed at the end of the test run.
QString makeTempDir();
// The folder as the program names directories: with a trailing separator.
std::string dosDir(const QString &dir);
// The board in the folder bbs with only the BBS's own files: no program folder.
Board bbsBoard(const QString &bbs);
// The board in the folder bbs whose own folder (its index and journal) is the
// folder `folder`, as start-up would have claimed it in the program folder there.
Board boardAt(const QString &folder, const QString &bbs);
// A board known by its own folder alone: enough for its name index.
Board folderBoard(const QString &folder);

// Stands in for the wait between two retries of a locked file: counts the waits
// instead of sleeping, from start() until stop().
class WaitCounter
{
public:
    void start();
    void stop();
    int count() const { return m_count; }

private:
    int m_count = 0;
};

// A disk that fills up: no file this process writes may grow beyond bytes (a
// write past it fails) until the limit is destroyed.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    long m_old = -1;
    void (*m_oldSignal)(int) = nullptr;
};

// A small file system of its own (a tmpfs of `bytes`) in a fresh folder, where
// the test may mount one (as root); mounted() is false elsewhere, and the test
// then uses FileSizeLimit or skips. Unmounted when destroyed.
class SmallDisk
{
public:
    explicit SmallDisk(long bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_path; }
    // Fills what room is left with one file.
    void fill() const;
    // Makes the file system read-only; false when it cannot be.
    bool makeReadOnly() const;

private:
    QString m_path;
    bool m_mounted = false;
};

// A fresh folder every user may write, for tests that run a part as another user.
QString makeSharedTempDir();
// Runs body in a child process that has become uid and gid (the test must run
// as root) and answers what body returned (0..255); -1 when the child could
// not become that user or did not end normally.
int runAsUser(uid_t uid, gid_t gid, const std::function<int()> &body);
// The same with the supplementary groups `groups` (a member of the BBS account's group).
int runAsUser(uid_t uid, gid_t gid, const std::vector<gid_t> &groups, const std::function<int()> &body);
// Runs body in a child process without privileges, so that file permissions
// hold for it: as root, the child becomes the user nobody (65534); otherwise it
// stays the test's user. Answers as runAsUser does.
int runUnprivileged(const std::function<int()> &body);
// Runs body in a child process and answers what body returned (0..255), or
// minus the number of the signal that ended the child (-256 when it could
// not be started).
int runInChild(const std::function<int()> &body);

void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// A user record with a name, a level and a last date; every other byte filled
// with a pattern, so that a writer that touches bytes it should not is caught.
UserRecord makePatternUser(const std::string &name, std::uint16_t level = 10, const std::string &lastDate = "01-02-95",
                    bool cleared = true);
QByteArray recordsBytes(const std::vector<UserRecord> &users);
void writeUsers(const QString &dir, const std::vector<UserRecord> &users);

} // namespace korvale::test
