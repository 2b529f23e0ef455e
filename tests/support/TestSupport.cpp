#include "TestSupport.h"

#include "dos/Helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvale::test {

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

void WaitCounter::start()
{
    m_count = 0;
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
    // With the signal ignored, a write past the limit fails with an error; its default action
    // would end the test process.
    m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered, so the destructor can raise it again without extra rights.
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

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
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
    // The fill comes first because the set() calls below must overwrite it. With a name of 8
    // letters, byte 10 becomes (310 + 8) & 255 = 62.
    for (std::size_t i = 0; i < UserRecord::Size; ++i) {
        user.bytes[i] = static_cast<std::uint8_t>((i * 31 + name.size()) & 0xff);
    }
    user.set(UserRecord::UserName, name);
    user.set(UserRecord::LastDate, lastDate);
    user.set(UserRecord::SecurityLevel, level);
    user.set(UserRecord::Cleared, cleared);
    return user;
}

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
