#include "dos/OpenFiles.h"

#include "dos/Diagnostics.h"
#include "dos/FileStamp.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace korvale {

namespace {

// A descriptor closed when it goes out of scope.
class Fd
{
public:
    explicit Fd(int fd)
        : m_fd(fd)
    {
    }
    ~Fd()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// A process number as /proc lists it: digits only, no leading zero.
long processNumber(const char *name)
{
    if (name[0] < '1' || name[0] > '9') {
        return 0;
    }
    long pid = 0;
    for (const char *c = name; *c; ++c) {
        if (*c < '0' || *c > '9' || pid > 100000000L) {
            return 0;
        }
        pid = pid * 10 + (*c - '0');
    }
    return pid;
}

std::string readSmallFile(const std::string &path)
{
    const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return {};
    }
    char buffer[4096];
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// Whether /proc is mounted so that other users' processes are not listed at
// all (hidepid=2 or hidepid=invisible), for a user who is not root.
bool procHidesOthers()
{
    static const bool hides = []() {
        if (::geteuid() == 0) {
            return false;
        }
        std::ifstream mounts("/proc/self/mountinfo");
        std::string line;
        while (std::getline(mounts, line)) {
            // "26 32 0:24 / /proc rw,relatime - proc proc rw,hidepid=invisible"
            std::istringstream fields(line);
            std::string id, parent, device, root, point;
            fields >> id >> parent >> device >> root >> point;
            if (point != "/proc") {
                continue;
            }
            const std::size_t dash = line.find(" - ");
            const std::string super = dash == std::string::npos ? std::string() : line.substr(dash);
            return super.find("hidepid=2") != std::string::npos
                || super.find("hidepid=invisible") != std::string::npos;
        }
        return false;
    }();
    return hides;
}

// Whether a stat of /proc/<pid>/fd gives the number of open files as its size
// (Linux 6.2 and newer): then a process without open files costs one stat.
bool procCountsOpenFiles(int proc)
{
    static const bool counts = [proc]() {
        struct stat st
        {
        };
        return ::fstatat(proc, "self/fd", &st, 0) == 0 && st.st_size > 0;
    }();
    return counts;
}

bool belowFolder(std::string path, const std::string &folder)
{
    static const std::string deleted = " (deleted)";
    if (path.size() > deleted.size()
        && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0) {
        path.resize(path.size() - deleted.size());
    }
    return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0
        && (path.size() == folder.size() || path[folder.size()] == '/');
}

// Looks through the open files of one process. False when they cannot be
// looked at (another user's process); a process gone meanwhile holds nothing.
bool scanProcess(
    int proc, const char *pidName, bool counts, const OpenFileQuery &query, OpenFileProcess &found)
{
    // pidName is a process number: at most a few digits.
    char fdPath[300];
    std::snprintf(fdPath, sizeof fdPath, "%s/fd", pidName);
    struct stat dirStat
    {
    };
    if (::fstatat(proc, fdPath, &dirStat, 0) != 0) {
        return errno != EACCES && errno != EPERM;
    }
    if (counts && dirStat.st_size == 0) {
        return true; // no open file (a kernel thread, most often)
    }
    const Fd dir(::openat(proc, fdPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        return errno != EACCES && errno != EPERM;
    }
    char entries[8192];
    for (;;) {
        const ssize_t n = ::getdents64(dir.get(), entries, sizeof entries);
        if (n <= 0) {
            break;
        }
        for (ssize_t offset = 0; offset < n;) {
            const auto *entry = reinterpret_cast<const struct dirent64 *>(entries + offset);
            offset += entry->d_reclen;
            if (entry->d_name[0] == '.') {
                continue;
            }
            // Cached attributes are enough for the identity, and a file on a
            // network share that does not answer cannot stop the look.
            struct statx target
            {
            };
            if (::statx(dir.get(), entry->d_name, AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO, &target) != 0) {
                continue; // closed meanwhile
            }
            const dev_t dev = makedev(target.stx_dev_major, target.stx_dev_minor);
            for (std::size_t i = 0; i < query.files.size(); ++i) {
                if (query.files[i].ino == target.stx_ino && query.files[i].dev == dev) {
                    found.holds[i] = true;
                }
            }
            if (!query.folder.empty() && !found.inFolder
                && (S_ISREG(target.stx_mode) || S_ISDIR(target.stx_mode))) {
                char link[4096];
                const ssize_t length = ::readlinkat(dir.get(), entry->d_name, link, sizeof link);
                if (length > 0
                    && belowFolder(std::string(link, static_cast<std::size_t>(length)), query.folder)) {
                    found.inFolder = true;
                }
            }
        }
    }
    return true;
}

bool holdsAnything(const OpenFileProcess &process)
{
    if (process.inFolder) {
        return true;
    }
    for (const bool holds : process.holds) {
        if (holds) {
            return true;
        }
    }
    return false;
}

void logScan(const OpenFileQuery &query, const OpenFileScan &scan)
{
    Log(LogArea::Nodes, LogLevel::Info, [&]() {
        std::string line
            = "open files of " + (query.label.empty() ? std::string("a file") : query.label) + ": ";
        const std::vector<OpenFileHolder> users = scan.users();
        line += users.empty() ? std::string("no other program") : HoldersText(users);
        char figures[96];
        std::snprintf(figures, sizeof figures, "; %d processes looked at in %.2f ms", scan.processesLooked,
            scan.seconds * 1e3);
        line += figures;
        if (scan.hiddenProcesses > 0) {
            line += "; " + std::to_string(scan.hiddenProcesses) + " processes of other users not visible";
        }
        if (scan.hiddenByMount) {
            line += "; /proc hides other users' processes (hidepid)";
        }
        if (scan.unavailable) {
            line += "; /proc cannot be read";
        }
        return line;
    });
}

} // namespace

std::vector<OpenFileHolder> OpenFileScan::holdersOf(std::size_t file) const
{
    std::vector<OpenFileHolder> holders;
    for (const OpenFileProcess &p : processes) {
        if (file < p.holds.size() && p.holds[file]) {
            holders.push_back(p.process);
        }
    }
    return holders;
}

std::vector<OpenFileHolder> OpenFileScan::users() const
{
    std::vector<OpenFileHolder> users;
    for (const OpenFileProcess &p : processes) {
        users.push_back(p.process);
    }
    return users;
}

OpenFileScan ScanOpenFiles(const OpenFileQuery &query)
{
    const auto start = std::chrono::steady_clock::now();
    OpenFileScan scan;
    scan.hiddenByMount = procHidesOthers();
    const Fd proc(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (proc.get() < 0) {
        scan.unavailable = true;
        logScan(query, scan);
        return scan;
    }
    const bool counts = procCountsOpenFiles(proc.get());
    const long self = static_cast<long>(::getpid());
    char entries[16384];
    for (;;) {
        const ssize_t n = ::getdents64(proc.get(), entries, sizeof entries);
        if (n <= 0) {
            break;
        }
        for (ssize_t offset = 0; offset < n;) {
            const auto *entry = reinterpret_cast<const struct dirent64 *>(entries + offset);
            offset += entry->d_reclen;
            const long pid = processNumber(entry->d_name);
            if (pid == 0 || pid == self) {
                continue;
            }
            ++scan.processesLooked;
            OpenFileProcess found;
            found.holds.assign(query.files.size(), false);
            if (!scanProcess(proc.get(), entry->d_name, counts, query, found)) {
                ++scan.hiddenProcesses;
                continue;
            }
            if (holdsAnything(found)) {
                found.process = DescribeProcess(pid);
                scan.processes.push_back(std::move(found));
            }
        }
    }
    scan.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    logScan(query, scan);
    return scan;
}

FileIdentity IdentityOfPath(const std::string &dosPath)
{
    const FileStamp stamp = FileStamp::ofPath(dosPath);
    if (!stamp.known()) {
        return {};
    }
    return { stamp.dev, stamp.ino };
}

OpenFileScan FindFileHolders(const FileIdentity &file, const std::string &label)
{
    if (!file.known()) {
        return {};
    }
    OpenFileQuery query;
    query.files.push_back(file);
    query.label = label;
    return ScanOpenFiles(query);
}

OpenFileScan FindFileHolders(const std::string &dosPath)
{
    return FindFileHolders(IdentityOfPath(dosPath), dosPath);
}

std::string HolderText(const OpenFileHolder &holder)
{
    const std::string program = holder.program.empty() ? std::string("a program") : holder.program;
    return program + " (pid " + std::to_string(holder.pid) + ")";
}

std::string HoldersText(const std::vector<OpenFileHolder> &holders)
{
    std::string text;
    for (std::size_t i = 0; i < holders.size(); ++i) {
        if (i > 0) {
            text += i + 1 == holders.size() ? " and " : ", ";
        }
        text += HolderText(holders[i]);
    }
    return text;
}

OpenFileHolder DescribeProcess(long pid)
{
    OpenFileHolder holder;
    holder.pid = pid;
    const std::string base = "/proc/" + std::to_string(pid);
    holder.program = readSmallFile(base + "/comm");
    while (!holder.program.empty() && (holder.program.back() == '\n' || holder.program.back() == '\0')) {
        holder.program.pop_back();
    }
    char cwd[4096];
    const ssize_t length = ::readlink((base + "/cwd").c_str(), cwd, sizeof cwd);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof cwd) {
        holder.folder.assign(cwd, static_cast<std::size_t>(length));
    }
    return holder;
}

} // namespace korvale
