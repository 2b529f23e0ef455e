// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "dos/WaitHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace korvale::test {

// All folders of a process share one root, which is removed when the static object is destroyed at
// exit; they are named t1, t2 and so on.
QString makeTempDir()
{
    static QTemporaryDir root;
    static int counter = 0;
    const QString dir = root.path() + QStringLiteral("/t%1").arg(++counter);
    QDir().mkpath(dir);
    return dir;
}

std::string dosDir(const QString &dir)
{
    return dir.toStdString() + "/";
}

Board bbsBoard(const QString &bbs)
{
    return Board::ofBbsDir(dosDir(bbs));
}

Board boardAt(const QString &folder, const QString &bbs)
{
    return Board(dosDir(folder), dosDir(bbs), dosDir(folder));
}

Board folderBoard(const QString &folder)
{
    return Board({}, {}, dosDir(folder));
}

void WaitCounter::start()
{
    m_count = 0;
    // The handler only counts and returns without sleeping. It captures this, so stop() has to run
    // before the counter goes away.
    SetDelayHandler([this](int) { ++m_count; });
}

void WaitCounter::stop()
{
    SetDelayHandler(nullptr);
}

FileSizeLimit::FileSizeLimit(long bytes)
{
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    m_old = static_cast<long>(limit.rlim_cur);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, the write fails
    // with an error that the code under test can handle.
    m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered; the hard one stays, so the destructor can raise the soft
    // limit again without privileges.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(m_old);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_oldSignal);
}

SmallDisk::SmallDisk(long bytes)
    : m_path(makeTempDir())
{
    const QByteArray where = QFile::encodeName(m_path);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    // Mounting needs privileges. When it fails, the path is still a usable folder, but without the
    // size limit, and m_mounted tells the two apart.
    m_mounted = ::mount("tmpfs", where.constData(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk()
{
    // The detaching unmount works even while a file on the disk is still open.
    if (m_mounted) {
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
}

void SmallDisk::fill() const
{
    // Opened for appending, so a second call goes on from the end of the filler and takes up space
    // freed in between.
    const int fd = ::open(QFile::encodeName(m_path + QStringLiteral("/filler")).constData(),
        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    const std::vector<char> block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) { }
    // The last page may take a part of a block.
    while (::write(fd, block.data(), 1) > 0) { }
    ::close(fd);
}

bool SmallDisk::makeReadOnly() const
{
    return m_mounted
        && ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr)
        == 0;
}

QString makeSharedTempDir()
{
    const QString dir = makeTempDir();
    // The test run's own temporary root above it may be passed by another user.
    QDir root(dir);
    root.cdUp();
    const QByteArray rootPath = QFile::encodeName(root.absolutePath());
    struct stat st
    {
    };
    // Adds search permission for everyone and keeps the other bits: 0700 becomes 0711, so other
    // users can pass through the root but not list it.
    if (::stat(rootPath.constData(), &st) == 0) {
        ::chmod(rootPath.constData(), (st.st_mode & 07777) | 0711);
    }
    ::chmod(QFile::encodeName(dir).constData(), 0777);
    return dir;
}

int runInChild(const std::function<int()> &body)
{
    const pid_t child = ::fork();
    // _exit skips static destructors, so the child does not delete the temporary root its parent
    // still uses. Only the low eight bits of the answer survive: 256 arrives as 0.
    if (child == 0) {
        ::_exit(body() & 0xFF);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        return -256;
    }
    // A signal comes back negative, such as -9 for SIGKILL, apart from the -256 for a failed fork
    // or wait.
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

int runAsUser(uid_t uid, gid_t gid, const std::function<int()> &body)
{
    // The empty list drops the supplementary groups of the caller, which would otherwise still
    // grant access.
    return runAsUser(uid, gid, {}, body);
}

int runAsUser(uid_t uid, gid_t gid, const std::vector<gid_t> &groups, const std::function<int()> &body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // The user id has to change last, because without root the group calls would be refused.
        // Exit code 255 is reserved for a failure here, so a body must not return it.
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
            ::_exit(255);
        }
        ::_exit(body() & 0xFF);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)
        || WEXITSTATUS(status) == 255) {
        return -1;
    }
    return WEXITSTATUS(status);
}

int runUnprivileged(const std::function<int()> &body)
{
    if (::geteuid() != 0) {
        const int answer = runInChild(body);
        // Maps signals and 255 to -1, so the answer means the same as the one from runAsUser
        // below.
        return answer < 0 || answer == 255 ? -1 : answer;
    }
    constexpr uid_t nobody = 65534;
    return runAsUser(nobody, nobody, body);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // QFAIL records the failure and returns from this function only; the calling test goes on
        // running.
        QFAIL(qPrintable(QStringLiteral("cannot write %1").arg(path)));
    }
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll();
}

UserRecord makePatternUser(const std::string &name, std::uint16_t level, const std::string &lastDate, bool cleared)
{
    UserRecord user;
    for (std::size_t i = 0; i < UserRecord::Size; ++i) {
        // Fills the whole record before the fields are set, so bytes outside them hold a known
        // pattern: byte 10 with a five-letter name is 310 + 5 = 315, stored as 59.
        user.bytes[i] = static_cast<std::uint8_t>((i * 31 + name.size()) & 0xff);
    }
    user.set(UserRecord::UserName, name);
    user.set(UserRecord::LastDate, lastDate);
    user.set(UserRecord::SecurityLevel, level);
    user.set(UserRecord::Cleared, cleared);
    return user;
}

// Records follow each other without a header, so record n starts at n * UserRecord::Size, which
// readUser relies on.
QByteArray recordsBytes(const std::vector<UserRecord> &users)
{
    QByteArray bytes;
    for (const UserRecord &u : users) {
        bytes.append(reinterpret_cast<const char *>(u.data()), UserRecord::Size);
    }
    return bytes;
}

void writeUsers(const QString &dir, const std::vector<UserRecord> &users)
{
    writeFile(dir + QStringLiteral("/USERS.DAT"), recordsBytes(users));
}

} // namespace korvale::test
