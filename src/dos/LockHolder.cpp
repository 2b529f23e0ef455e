#include "dos/LockHolder.h"

#include "dos/OpenFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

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
// again, and asking its process first spares a walk through all of /proc. A
// holder that could not be found is not looked for again for a while either
// (it is on another machine, most likely).
struct LastHolder
{
    std::mutex mutex;
    dev_t dev = 0;
    ino_t ino = 0;
    long pid = 0;
    std::chrono::steady_clock::time_point searched;
};

constexpr auto MissRemembered = std::chrono::seconds(2);

LastHolder &lastHolder()
{
    static LastHolder last;
    return last;
}

// The process whose open file holds a lock on the inode, searched among the
// processes /proc lets us read. 0 when none is visible.
long findOfdHolder(dev_t dev, ino_t ino)
{
    char field[64];
    std::snprintf(field, sizeof field, "%02x:%02x:%lu ", static_cast<unsigned>(major(dev)),
        static_cast<unsigned>(minor(dev)), static_cast<unsigned long>(ino));
    const LockedInode inode { field, "ino:\t" + std::to_string(static_cast<unsigned long>(ino)) };
    LastHolder &last = lastHolder();
    {
        std::lock_guard<std::mutex> guard(last.mutex);
        if (last.dev == dev && last.ino == ino) {
            if (last.pid > 0 && processHoldsLock(std::to_string(last.pid).c_str(), inode)) {
                return last.pid;
            }
            if (last.pid == 0 && std::chrono::steady_clock::now() - last.searched < MissRemembered) {
                return 0;
            }
        }
    }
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
    std::lock_guard<std::mutex> guard(last.mutex);
    last.dev = dev;
    last.ino = ino;
    last.pid = found;
    last.searched = std::chrono::steady_clock::now();
    return found;
}

} // namespace

std::string DescribeLockHolder(int fd)
{
    struct flock probe
    {
    };
    probe.l_type = F_WRLCK; // conflicts with every lock, so the first one is reported
    probe.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0) {
        return "a lock whose holder cannot be asked for";
    }
    if (probe.l_type == F_UNLCK) {
        return "a lock released meanwhile";
    }
    const std::string kind = probe.l_type == F_WRLCK ? "a write lock" : "a read lock";
    // A classic record lock names its process; an open-file-description lock
    // (what the nodes take) gives -1 and is looked up.
    if (probe.l_pid > 0) {
        return kind + " held by " + holderText(probe.l_pid);
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) == 0) {
        if (const long pid = findOfdHolder(st.st_dev, st.st_ino)) {
            return kind + " held by " + holderText(pid);
        }
    }
    return kind + " held by a process not visible here (another user's, or on another machine)";
}

} // namespace korvale
