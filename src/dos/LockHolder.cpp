// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/LockHolder.h"

#include "dos/OpenFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace korvale {

namespace {

bool allDigits(const char *s)
{
    if (!*s) {
        return false;
    }
    for (; *s; ++s) {
        if (*s < '0' || *s > '9') {
            return false;
        }
    }
    return true;
}

std::string holderText(long pid)
{
    std::string text = "process " + std::to_string(pid);
    if (pid == static_cast<long>(::getpid())) {
        return text + " (Korvale itself)";
    }
    // The program and the folder it runs in: a node's emulator usually runs in
    // that node's folder, which tells the sysop which node it is.
    const OpenFileHolder process = DescribeProcess(pid);
    std::string about = process.program;
    if (!process.folder.empty()) {
        about += (about.empty() ? "in " : ", in ") + process.folder;
    }
    return about.empty() ? text : text + " (" + about + ")";
}

// Whether an fdinfo text shows a lock of this open file description on the
// inode: a line "lock:\t1: OFDLCK ADVISORY  WRITE -1 fe:00:10953263 0 EOF".
bool fdinfoHoldsLock(const std::string &fdinfo, const std::string &inodeField)
{
    std::istringstream lines(fdinfo);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("lock:", 0) == 0 && line.find(inodeField) != std::string::npos) {
            return true;
        }
    }
    return false;
}

struct LockedInode
{
    std::string inodeField; // "fe:00:10953263 " as lock lines show it
    std::string inoLine; // "ino:\t10953263" as fdinfo shows it
};

// Whether one of the process's open files holds a lock on the inode.
bool processHoldsLock(const char *pid, const LockedInode &inode)
{
    const std::string fdinfoDir = std::string("/proc/") + pid + "/fdinfo";
    DIR *fds = ::opendir(fdinfoDir.c_str());
    if (!fds) {
        return false; // another user's process, or gone
    }
    bool holds = false;
    while (const dirent *fd = ::readdir(fds)) {
        if (!allDigits(fd->d_name)) {
            continue;
        }
        std::ifstream in(fdinfoDir + "/" + fd->d_name);
        std::stringstream text;
        text << in.rdbuf();
        const std::string info = text.str();
        // Kernels that show the inode let most descriptors be passed over at once.
        if (info.find("\nino:") != std::string::npos
            && info.find(inode.inoLine + "\n") == std::string::npos) {
            continue;
        }
        if (fdinfoHoldsLock(info, inode.inodeField)) {
            holds = true;
            break;
        }
    }
    ::closedir(fds);
    return holds;
}

// The holder found last: a node that keeps a file locked is refused again and
// again, and asking its process first spares a walk through all of /proc.
struct LastHolder
{
    std::mutex mutex;
    dev_t dev = 0;
    ino_t ino = 0;
    long pid = 0;
};

LastHolder &lastHolder()
{
    static LastHolder last;
    return last;
}

// Whether a lock on the inode is held on this machine at all: /proc/locks lists
// every lock the kernel here knows of, in one small file. A node on another
// machine (a network share) holds its lock elsewhere, and no walk through
// /proc could find it.
bool lockedOnThisMachine(const LockedInode &inode)
{
    std::ifstream locks("/proc/locks");
    if (!locks) {
        return true; // cannot tell: look among the processes
    }
    const std::string field = " " + inode.inodeField;
    std::string line;
    while (std::getline(locks, line)) {
        if (line.find(field) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The process whose open file holds a lock on the inode, searched among the
// processes /proc lets us read. 0 when none is visible.
long searchOfdHolder(const LockedInode &inode)
{
    DIR *proc = ::opendir("/proc");
    if (!proc) {
        return 0;
    }
    long found = 0;
    while (const dirent *process = ::readdir(proc)) {
        if (allDigits(process->d_name) && processHoldsLock(process->d_name, inode)) {
            found = std::atol(process->d_name);
            break;
        }
    }
    ::closedir(proc);
    return found;
}

// How a lock that refused an open is held right now.
enum class LockState { Released, Write, Read };

LockState probeLock(int fd, pid_t *pid = nullptr)
{
    struct flock probe
    {
    };
    probe.l_type = F_WRLCK; // conflicts with every lock, so the first one is reported
    probe.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) {
        return LockState::Released;
    }
    if (pid) {
        *pid = probe.l_pid;
    }
    return probe.l_type == F_WRLCK ? LockState::Write : LockState::Read;
}

// The holder of an open-file-description lock. A node's lock may be short: it
// can be gone, or taken over by the next node, by the time the processes have
// been looked through, and a miss then says nothing about where the holder
// was. So a miss is never remembered for later refusals; the lock is asked
// again, and while a lock is still held on this machine the processes are
// looked through once more.
std::string describeOfdHolder(int fd, dev_t dev, ino_t ino, const std::string &kind)
{
    char field[64];
    std::snprintf(field, sizeof field, "%02x:%02x:%lu ", static_cast<unsigned>(major(dev)),
        static_cast<unsigned>(minor(dev)), static_cast<unsigned long>(ino));
    const LockedInode inode { field, "ino:\t" + std::to_string(static_cast<unsigned long>(ino)) };
    LastHolder &last = lastHolder();
    long cached = 0;
    {
        std::lock_guard<std::mutex> guard(last.mutex);
        if (last.dev == dev && last.ino == ino) {
            cached = last.pid;
        }
    }
    if (cached > 0 && processHoldsLock(std::to_string(cached).c_str(), inode)) {
        return kind + " held by " + holderText(cached);
    }
    for (int search = 0; search < 2; ++search) {
        if (!lockedOnThisMachine(inode)) {
            break;
        }
        if (const long pid = searchOfdHolder(inode)) {
            std::lock_guard<std::mutex> guard(last.mutex);
            last.dev = dev;
            last.ino = ino;
            last.pid = pid;
            return kind + " held by " + holderText(pid);
        }
        if (probeLock(fd) == LockState::Released) {
            return kind + " released meanwhile";
        }
    }
    if (probeLock(fd) == LockState::Released) {
        return kind + " released meanwhile";
    }
    if (!lockedOnThisMachine(inode)) {
        return kind + " held on another machine (the folder is shared over the network)";
    }
    return kind + " held by a process not visible here (another user's)";
}

// Whether one of the process's descriptors stands for the file of this device
// and inode (a folder included).
bool processHasOpen(long pid, dev_t dev, ino_t ino)
{
    const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
    DIR *fds = ::opendir(fdDir.c_str());
    if (!fds) {
        return false; // another user's process, or gone
    }
    bool found = false;
    while (const dirent *fd = ::readdir(fds)) {
        struct stat st
        {
        };
        if (allDigits(fd->d_name) && ::stat((fdDir + "/" + fd->d_name).c_str(), &st) == 0 && st.st_dev == dev
            && st.st_ino == ino) {
            found = true;
            break;
        }
    }
    ::closedir(fds);
    return found;
}

} // namespace

long FlockHolder(dev_t dev, ino_t ino)
{
    std::ifstream locks("/proc/locks");
    if (!locks) {
        return 0;
    }
    char field[64];
    std::snprintf(field, sizeof field, "%02x:%02x:%lu", static_cast<unsigned>(major(dev)),
        static_cast<unsigned>(minor(dev)), static_cast<unsigned long>(ino));
    const std::string inodeEnd = ":" + std::to_string(static_cast<unsigned long>(ino));
    std::vector<long> sameInode;
    std::string line;
    // "1: FLOCK  ADVISORY  WRITE 4242 fe:00:10960966 0 EOF"; a request that
    // waits for the lock is listed as "1: -> FLOCK ..." and holds nothing.
    while (std::getline(locks, line)) {
        std::istringstream words(line);
        std::string number, kind, advisory, access, pid, inode;
        if (!(words >> number >> kind >> advisory >> access >> pid >> inode) || kind != "FLOCK") {
            continue;
        }
        const long holder = allDigits(pid.c_str()) && pid.size() < 10 ? std::atol(pid.c_str()) : 0;
        if (inode == field) {
            return holder;
        }
        if (holder > 0 && inode.size() > inodeEnd.size()
            && inode.compare(inode.size() - inodeEnd.size(), inodeEnd.size(), inodeEnd) == 0) {
            sameInode.push_back(holder);
        }
    }
    for (const long pid : sameInode) {
        if (processHasOpen(pid, dev, ino)) {
            return pid;
        }
    }
    return 0;
}

std::string DescribeLockHolder(int fd)
{
    pid_t pid = 0;
    const LockState state = probeLock(fd, &pid);
    if (state == LockState::Released) {
        return "a lock released meanwhile";
    }
    const std::string kind = state == LockState::Write ? "a write lock" : "a read lock";
    // A classic record lock names its process; an open-file-description lock
    // (what the nodes take) gives -1 and is looked up.
    if (pid > 0) {
        return kind + " held by " + holderText(pid);
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) {
        return kind + " whose holder cannot be asked for";
    }
    return describeOfdHolder(fd, st.st_dev, st.st_ino, kind);
}

} // namespace korvale
