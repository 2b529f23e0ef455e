// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dos/FileStamp.h"
#include "dos/OpenFiles.h"

#include <string>
#include <vector>

namespace korvale {

// How long a check that must be sure watches a file, and its steps. A node
// that opens the file for each update has it open only part of the time; one
// that updates about once a second opens it within the window.
constexpr int FileUseWindowMs = 1500;
constexpr int FileUseStepMs = 100;

// What a check saw of the other programs that use a file.
struct FileUse
{
    bool exists = false;
    // Other processes seen with the file open.
    std::vector<OpenFileHolder> holders;
    // Opens of the file by a process that had closed it again (or could not be
    // seen) when it was looked for.
    int unseenOpens = 0;
    // The file was written, or another file took its name, while it was watched.
    bool changed = false;
    // Processes whose open files could not be looked at, and whether /proc
    // hides other users' processes altogether: "nobody" then means "nobody seen".
    int hiddenProcesses = 0;
    bool hiddenByMount = false;
    // The program is ending: the check stopped early.
    bool cancelled = false;

    bool inUse() const { return !holders.empty() || unseenOpens > 0 || changed; }
    bool seesAll() const { return hiddenProcesses == 0 && !hiddenByMount; }
};

// The check that no other program uses a file, for an operation that would cut
// such a program off from it (a whole-file replacement, a delete): watched over
// a short window when the operation starts, and looked at again right before it
// acts. Every open of the file while it is watched is noticed (inotify) and its
// opener looked for at once, so a node that opens the file only now and then is
// caught as well. The window's waits go through Delay: the window keeps
// painting and no other handler starts.
class FileUseCheck
{
public:
    // path: the file as the BBS names it.
    explicit FileUseCheck(std::string path);
    ~FileUseCheck();
    FileUseCheck(const FileUseCheck &) = delete;
    FileUseCheck &operator=(const FileUseCheck &) = delete;

    // The check when the operation starts: a look at once and, while nobody is
    // seen, for windowMs more in steps of stepMs. Korvale itself must not open
    // the file meanwhile: every open counts.
    const FileUse &watch(int windowMs = FileUseWindowMs, int stepMs = FileUseStepMs);
    // Right before the operation acts: whether another process has the file
    // open now, and whether it was written or replaced since the watch.
    const FileUse &recheck();
    // After the file was replaced or deleted: the processes that still have the
    // file that was watched open (their writes no longer reach the new one).
    std::vector<OpenFileHolder> oldFileHolders() const;

    const FileUse &use() const { return m_use; }
    const std::string &path() const { return m_path; }

private:
    void look();
    int drainOpens();

    std::string m_path;
    FileIdentity m_identity;
    FileStamp m_stamp;
    int m_notify = -1;
    int m_pin = -1; // the watched file, held so that its identity stays its own
    FileUse m_use;
};

// Whether the sysop has been told that processes of other users cannot be
// seen: true the first time it is asked in this run of the program, when
// Korvale could not look at every process, so that it is said once.
bool FirstTimeProcessesHidden(const FileUse &use);
// Whether it counts as said (tests: windows that are not about it).
void SetProcessesHiddenNoticeGiven(bool given);

} // namespace korvale
