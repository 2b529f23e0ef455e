// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/FileUseCheck.h"

#include "dos/DosPath.h"
#include "dos/WaitHelpers.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace korvale {

namespace {

bool &hiddenNoticeGiven()
{
    static bool given = false;
    return given;
}

} // namespace

FileUseCheck::FileUseCheck(std::string path)
    : m_path(std::move(path))
{
}

FileUseCheck::~FileUseCheck()
{
    if (m_notify >= 0) {
        ::close(m_notify);
    }
    if (m_pin >= 0) {
        ::close(m_pin);
    }
}

void FileUseCheck::look()
{
    const OpenFileScan scan = FindFileHolders(m_identity, m_path);
    for (const OpenFileHolder &holder : scan.holdersOf(0)) {
        const bool known = std::any_of(m_use.holders.begin(), m_use.holders.end(),
            [&holder](const OpenFileHolder &h) { return h.pid == holder.pid; });
        if (!known) {
            m_use.holders.push_back(holder);
        }
    }
    m_use.hiddenProcesses = std::max(m_use.hiddenProcesses, scan.hiddenProcesses);
    m_use.hiddenByMount = m_use.hiddenByMount || scan.hiddenByMount;
}

int FileUseCheck::drainOpens()
{
    if (m_notify < 0) {
        return 0;
    }
    int opens = 0;
    alignas(struct inotify_event) char events[4096];
    for (;;) {
        const ssize_t n = ::read(m_notify, events, sizeof events);
        if (n <= 0) {
            return opens;
        }
        for (ssize_t offset = 0; offset < n;) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(events + offset);
            offset += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
            // Events lost to a full queue may have been opens.
            if (event->mask & (IN_OPEN | IN_Q_OVERFLOW)) {
                ++opens;
            }
        }
    }
}

const FileUse &FileUseCheck::watch(int windowMs, int stepMs)
{
    m_use = FileUse();
    if (m_pin >= 0) {
        ::close(m_pin);
    }
    // A descriptor that can neither read nor write (and takes no lock, and
    // is no open a watch reports) keeps the file itself alive: after a
    // replace or a delete its inode number cannot go to another file, so the
    // programs that still have the old file open are told apart from those
    // that have a new file of the same number open.
    m_pin = ::open(DosPath::resolve(m_path).c_str(), O_PATH | O_CLOEXEC);
    struct stat st
    {
    };
    if (m_pin < 0 || ::fstat(m_pin, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_stamp = FileStamp();
        return m_use; // nothing there that a program could be cut off from
    }
    m_stamp = FileStamp::of(st);
    m_use.exists = true;
    m_identity = { m_stamp.dev, m_stamp.ino };
    if (m_notify >= 0) {
        ::close(m_notify);
    }
    // The watch is set before the first look, so that no open between the
    // look and the first step goes unnoticed. Without inotify (its limits
    // reached) the looks alone remain.
    m_notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_notify >= 0 && ::inotify_add_watch(m_notify, DosPath::resolve(m_path).c_str(), IN_OPEN) < 0) {
        ::close(m_notify);
        m_notify = -1;
    }
    look();
    const int steps = stepMs > 0 ? windowMs / stepMs : 0;
    for (int step = 0; step < steps && !m_use.inUse(); ++step) {
        Delay(static_cast<std::int16_t>(stepMs));
        if (ProgramEnding()) {
            m_use.cancelled = true;
            break;
        }
        const int opens = drainOpens();
        if (opens > 0) {
            const std::size_t before = m_use.holders.size();
            look();
            if (m_use.holders.size() == before) {
                m_use.unseenOpens += opens;
            }
        }
    }
    if (FileStamp::ofPath(m_path) != m_stamp) {
        m_use.changed = true;
    }
    if (m_notify >= 0) {
        ::close(m_notify);
        m_notify = -1;
    }
    return m_use;
}

const FileUse &FileUseCheck::recheck()
{
    if (!m_use.exists) {
        return m_use;
    }
    look();
    if (FileStamp::ofPath(m_path) != m_stamp) {
        m_use.changed = true;
    }
    return m_use;
}

std::vector<OpenFileHolder> FileUseCheck::oldFileHolders() const
{
    if (!m_use.exists) {
        return {};
    }
    return FindFileHolders(m_identity, m_path).holdersOf(0);
}

bool FirstTimeProcessesHidden(const FileUse &use)
{
    if (use.seesAll() || hiddenNoticeGiven()) {
        return false;
    }
    hiddenNoticeGiven() = true;
    return true;
}

void SetProcessesHiddenNoticeGiven(bool given)
{
    hiddenNoticeGiven() = given;
}

} // namespace korvale
