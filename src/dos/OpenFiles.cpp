// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/OpenFiles.h"

#include "dos/Diagnostics.h"
#include "dos/DosPath.h"
#include "dos/FileStamp.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace korvale {

namespace {

// A descriptor closed when it goes out of scope.
class Fd
{
public:
    // Takes over the descriptor. The negative result of a failed open is accepted too, so callers
    // test get() before they use it.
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
    // A copy would close the same number twice, and the second close could hit a descriptor opened
    // in between.
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// A process number as /proc lists it: digits only, no leading zero.
long processNumber(const char *name)
{
    // 0 stands for "not a process", which is what the other entries of /proc, such as "self" or
    // "meminfo", give.
    if (name[0] < '1' || name[0] > '9') {
        return 0;
    }
    long pid = 0;
    for (const char *c = name; *c; ++c) {
        // The bound is tested before the multiplication, so the number stays near 1000000000 at
        // most and fits even a 32-bit long.
        if (*c < '0' || *c > '9' || pid > 100000000L) {
            return 0;
        }
        pid = pid * 10 + (*c - '0');
    }
    return pid;
}

// A single read, so at most the first 4096 bytes come back, with any line end still on them. A
// file that cannot be opened or read looks the same as an empty one.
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
    // Worked out on the first call and kept for the life of the process; a later remount of /proc
    // is not noticed.
    static const bool hides = []() {
        if (::geteuid() == 0) {
            return false;
        }
        std::ifstream mounts("/proc/self/mountinfo");
        std::string line;
        while (std::getline(mounts, line)) {
            // "26 32 0:24 / /proc rw,relatime - proc proc rw,hidepid=invisible"
            std::istringstream fields(line);
            // The mount point is the fifth field of a mountinfo line.
            std::string id, parent, device, root, point;
            fields >> id >> parent >> device >> root >> point;
            if (point != "/proc") {
                continue;
            }
            // The number of optional fields before " - " varies, so the search starts at the dash,
            // after which the file system type, the source and its options follow.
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
    // Tried on this process, which has at least the descriptor of /proc open: a size of 0 here can
    // only mean that the kernel does not report the count.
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
    // The kernel adds this to the link text of a file that was deleted while open; without it the
    // path compares as it did before.
    static const std::string deleted = " (deleted)";
    if (path.size() > deleted.size()
        && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0) {
        path.resize(path.size() - deleted.size());
    }
    // The character after the prefix must be a '/': with the folder "/srv/bbs", "/srv/bbs/a" and
    // "/srv/bbs" itself match, but "/srv/bbs2/a" does not.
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
        // Only a refusal for missing rights counts as "cannot be looked at". Other errors, such as
        // the entry having vanished since /proc was listed, are taken as a process that holds
        // nothing.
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
        // Each call fills the buffer with as many whole records as fit; 0 is the end of the
        // folder, and an error ends the loop the same way.
        const ssize_t n = ::getdents64(dir.get(), entries, sizeof entries);
        if (n <= 0) {
            break;
        }
        for (ssize_t offset = 0; offset < n;) {
            const auto *entry = reinterpret_cast<const struct dirent64 *>(entries + offset);
            // Moved on before the entry is examined, so that each continue below goes to the next
            // record instead of staying on this one.
            offset += entry->d_reclen;
            if (entry->d_name[0] == '.') {
                continue;
            }
            // Cached attributes are enough for the identity, and a file on a
            // network share that does not answer cannot stop the look.
            struct statx target
            {
            };
            // Follows the link in /proc to the open file itself, so the identity is right even
            // when the file's name is gone or now belongs to another file.
            if (::statx(dir.get(), entry->d_name, AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO, &target) != 0) {
                continue; // closed meanwhile
            }
            const dev_t dev = makedev(target.stx_dev_major, target.stx_dev_minor);
            // The loop does not stop at a match: if a query lists the same file twice, both places
            // in holds are marked.
            for (std::size_t i = 0; i < query.files.size(); ++i) {
                if (query.files[i].ino == target.stx_ino && query.files[i].dev == dev) {
                    found.holds[i] = true;
                    found.descriptors.push_back(std::atoi(entry->d_name));
                }
            }
            // The link text is read only while it can still change the answer, and only for
            // regular files and folders; sockets and pipes have no path to compare.
            if (!query.folder.empty() && !found.inFolder
                && (S_ISREG(target.stx_mode) || S_ISDIR(target.stx_mode))) {
                char link[4096];
                // readlinkat writes no terminating zero, so the text is built from the returned
                // length.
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
        // A remembered scan still carries the process count of the look it was copied from, so the
        // line leaves that figure out and gives only the time of the check.
        if (scan.remembered) {
            std::snprintf(figures, sizeof figures, "; as at the last look, nobody opened it since (%.3f ms)",
                scan.seconds * 1e3);
        } else {
            std::snprintf(figures, sizeof figures, "; %d processes looked at in %.2f ms",
                scan.processesLooked, scan.seconds * 1e3);
        }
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

// The last looks at single files, each with a watch on its file.
struct RememberedLook
{
    FileIdentity file;
    // The inotify watch number, or -1 while the file is not watched.
    int watch = -1;
    // Whether scan may be given out again. An entry can be stale and still keep its watch for the
    // next look.
    bool valid = false;
    OpenFileScan scan;
    // The value of LookMemory::clock at the last use; the entry with the smallest one is dropped
    // when room is needed.
    std::uint64_t used = 0;
};

struct LookMemory
{
    // FindFileHolders holds this from its first use of the memory until it returns, the look
    // through /proc included, so the functions it calls here must not lock it again.
    std::mutex mutex;
    // Opened by the first look that needs it and then kept open for all later watches.
    int notify = -1;
    std::vector<RememberedLook> looks;
    // Not a time but a counter that goes up with each use, enough to order the looks.
    std::uint64_t clock = 0;
};

// Limits the entries kept, and with them the watches held at one time.
constexpr std::size_t RememberedLooks = 8;

LookMemory &lookMemory()
{
    static LookMemory memory;
    return memory;
}

// Every open of a watched file since the last look makes that look stale.
void readOpens(LookMemory &memory)
{
    alignas(struct inotify_event) char events[4096];
    for (;;) {
        // The descriptor is non-blocking: once the queue is empty the read fails and the loop
        // ends, rather than waiting for the next open.
        const ssize_t n = ::read(memory.notify, events, sizeof events);
        if (n <= 0) {
            return;
        }
        for (ssize_t offset = 0; offset < n;) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(events + offset);
            // Records differ in length, because len bytes of name can follow the fixed part.
            offset += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
            for (RememberedLook &look : memory.looks) {
                // An overflow means the kernel dropped events without saying for which files, so
                // every look has to be taken as stale.
                if ((event->mask & IN_Q_OVERFLOW) || look.watch == event->wd) {
                    look.valid = false;
                    // The kernel has already removed this watch; -1 makes the next look at the
                    // file set a new one.
                    if (event->mask & IN_IGNORED) {
                        look.watch = -1; // the file is gone
                    }
                }
            }
        }
    }
}

// Whether every process of the look still has one of its descriptors on the file.
bool stillHeld(const OpenFileScan &scan, const FileIdentity &file)
{
    // The watch reports opens but not closes, so a holder that let go is found only here. With no
    // holders there is nothing to check and the look stands.
    for (const OpenFileProcess &p : scan.processes) {
        bool holds = false;
        for (const int fd : p.descriptors) {
            char path[64];
            std::snprintf(path, sizeof path, "/proc/%ld/fd/%d", p.process.pid, fd);
            struct statx target
            {
            };
            // Both parts of the identity are compared because the descriptor number, or even the
            // process number, may have been reused for something else since.
            if (::statx(AT_FDCWD, path, AT_STATX_DONT_SYNC, STATX_INO, &target) == 0
                && target.stx_ino == file.ino
                && makedev(target.stx_dev_major, target.stx_dev_minor) == file.dev) {
                holds = true;
                break;
            }
        }
        if (!holds) {
            return false;
        }
    }
    return true;
}

// A query for one file and no folder, so its answer stands at index 0 of each holds.
OpenFileScan lookFor(const FileIdentity &file, const std::string &label)
{
    OpenFileQuery query;
    query.files.push_back(file);
    query.label = label;
    return ScanOpenFiles(query);
}

} // namespace

std::vector<OpenFileHolder> OpenFileScan::holdersOf(std::size_t file) const
{
    std::vector<OpenFileHolder> holders;
    for (const OpenFileProcess &p : processes) {
        // An index outside the query gives an empty list.
        if (file < p.holds.size() && p.holds[file]) {
            holders.push_back(p.process);
        }
    }
    return holders;
}

// No test of holds is needed: ScanOpenFiles keeps only processes for which holdsAnything was true.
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
    // Set before /proc is opened, so that the early return below carries it as well.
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
            // One flag for each file of the query; scanProcess writes to them by index without
            // growing the list.
            found.holds.assign(query.files.size(), false);
            // A false answer comes before any descriptor was examined, so nothing found is lost by
            // skipping the process.
            if (!scanProcess(proc.get(), entry->d_name, counts, query, found)) {
                ++scan.hiddenProcesses;
                continue;
            }
            // The name and folder cost further reads in /proc, so they are fetched only for
            // processes that are reported.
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

OpenFileScan FindFileHolders(const FileIdentity &file, const std::string &dosPath)
{
    // A missing file gives an empty scan with no hidden processes, for which seesAll() is true.
    if (!file.known()) {
        return {};
    }
    // A watch is set through a path, so the memory is of use only while the path leads to this
    // very file. Otherwise the look is made directly and not kept.
    if (dosPath.empty() || !(IdentityOfPath(dosPath) == file)) {
        return lookFor(file, dosPath);
    }
    const auto start = std::chrono::steady_clock::now();
    LookMemory &memory = lookMemory();
    const std::lock_guard<std::mutex> guard(memory.mutex);
    if (memory.notify < 0) {
        memory.notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (memory.notify < 0) {
            return lookFor(file, dosPath); // no watches left: every look is a whole one
        }
    }
    // Must come before valid is tested: opens since the last look are still waiting in the queue,
    // and an outdated answer would otherwise be given out.
    readOpens(memory);
    auto look = std::find_if(memory.looks.begin(), memory.looks.end(),
        [&file](const RememberedLook &l) { return l.file == file; });
    // stillHeld comes last because it costs a stat for each descriptor tried, wasted on a look
    // that is already stale.
    if (look != memory.looks.end() && look->valid && stillHeld(look->scan, file)) {
        look->used = ++memory.clock;
        // A copy, so that the remembered mark and the short time do not end up in the stored look.
        OpenFileScan scan = look->scan;
        scan.remembered = true;
        scan.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        OpenFileQuery query;
        query.label = dosPath;
        logScan(query, scan);
        return scan;
    }
    if (look == memory.looks.end()) {
        if (memory.looks.size() >= RememberedLooks) {
            auto oldest = std::min_element(memory.looks.begin(), memory.looks.end(),
                [](const RememberedLook &a, const RememberedLook &b) { return a.used < b.used; });
            // The number is kept only in this entry, so the watch has to go before the entry is
            // erased.
            if (oldest->watch >= 0) {
                ::inotify_rm_watch(memory.notify, oldest->watch);
            }
            memory.looks.erase(oldest);
        }
        memory.looks.push_back(RememberedLook());
        // Erasing and adding can both move the entries, so the iterator is taken afresh here.
        look = memory.looks.end() - 1;
        look->file = file;
    }
    look->used = ++memory.clock;
    // Stays false until the new look is complete, so that an early return below leaves no old
    // answer marked as good.
    look->valid = false;
    if (look->watch < 0) {
        // The watch comes first: an open while /proc is looked through makes
        // the look stale at once.
        look->watch = ::inotify_add_watch(memory.notify, DosPath::resolve(dosPath).c_str(), IN_OPEN);
        // The path is looked up again by inotify_add_watch, so it may have led to another file by
        // then; watching that one would say nothing about opens of this one.
        if (look->watch >= 0 && !(IdentityOfPath(dosPath) == file)) {
            ::inotify_rm_watch(memory.notify, look->watch); // replaced meanwhile
            look->watch = -1;
        }
        // Without a watch no open would be reported, so this answer is not stored. The entry
        // remains, and the next call tries to watch again.
        if (look->watch < 0) {
            return lookFor(file, dosPath);
        }
    }
    // Opens during this look wait in the queue, and readOpens marks the look stale at the start of
    // the next call.
    look->scan = lookFor(file, dosPath);
    // A look that could not read /proc found nobody for lack of access, so it is not reused.
    look->valid = !look->scan.unavailable;
    return look->scan;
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
            // Only the last name is joined with " and ", which for two holders is also the first
            // separator.
            text += i + 1 == holders.size() ? " and " : ", ";
        }
        text += HolderText(holders[i]);
    }
    return text;
}

// Each detail is read on its own: if the process ends meanwhile or its folder may not be read,
// that field stays empty and the number is still given.
OpenFileHolder DescribeProcess(long pid)
{
    OpenFileHolder holder;
    holder.pid = pid;
    const std::string base = "/proc/" + std::to_string(pid);
    holder.program = readSmallFile(base + "/comm");
    // The kernel ends comm with a line feed, which would otherwise land in the middle of the
    // messages.
    while (!holder.program.empty() && (holder.program.back() == '\n' || holder.program.back() == '\0')) {
        holder.program.pop_back();
    }
    char cwd[4096];
    const ssize_t length = ::readlink((base + "/cwd").c_str(), cwd, sizeof cwd);
    // A length that fills the whole buffer may be a path cut short, so the folder is left empty
    // instead of naming a wrong one.
    if (length > 0 && static_cast<std::size_t>(length) < sizeof cwd) {
        holder.folder.assign(cwd, static_cast<std::size_t>(length));
    }
    return holder;
}

} // namespace korvale
