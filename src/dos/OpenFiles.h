// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace korvale {

// Which other processes have a file, or any file below a folder, open. Nodes
// that run in an emulator taking no host locks (DOSBox) cannot be seen by
// their locks; they are seen by their open files, as /proc lists them. A
// file is matched by its device and inode, so every name it has and every
// mount it is reached through counts, and so does a file deleted or renamed
// since it was opened. Korvale's own process is never a holder.
//
// Only a process's number, its program name and its working folder are told,
// never its arguments, which may carry secrets.

struct OpenFileHolder
{
    long pid = 0;
    std::string program; // the program name the system keeps for it ("dosbox")
    std::string folder; // the folder it runs in (empty when not readable)
};

// A file looked for, by its device and inode.
struct FileIdentity
{
    dev_t dev = 0;
    ino_t ino = 0;
    bool known() const { return dev != 0 || ino != 0; }
    bool operator==(const FileIdentity &other) const = default;
};

struct OpenFileQuery
{
    std::vector<FileIdentity> files;
    // A host folder (absolute, no trailing '/'): any file or folder below it
    // that a process has open counts. Empty for none.
    std::string folder;
    // What the diagnostics call the look ("USERS.DAT", "the board").
    std::string label;
};

struct OpenFileProcess
{
    OpenFileHolder process;
    std::vector<bool> holds; // per file of the query
    bool inFolder = false; // has something below the folder open
    std::vector<int> descriptors; // its descriptors that hold a file of the query
};

struct OpenFileScan
{
    // The processes that have something asked about open, by process number.
    std::vector<OpenFileProcess> processes;
    // Processes that have files open but whose files this user may not look at
    // (another user's, or /proc mounted with hidepid=noaccess).
    int hiddenProcesses = 0;
    // /proc lists no other user's processes at all (hidepid=invisible).
    bool hiddenByMount = false;
    // There is no /proc to look at.
    bool unavailable = false;
    int processesLooked = 0;
    double seconds = 0;
    // Answered from the last look at the same file: nobody opened it since,
    // and every process that held it still does.
    bool remembered = false;

    // Whether every process that could hold a file was looked at: only then
    // does "no holder" mean the file is free.
    bool seesAll() const { return hiddenProcesses == 0 && !hiddenByMount && !unavailable; }
    // The processes that have file i of the query open.
    std::vector<OpenFileHolder> holdersOf(std::size_t file) const;
    // The processes that have any file of the query or anything below its folder open.
    std::vector<OpenFileHolder> users() const;
};

// One look through /proc. Each process is asked once; a process with no open
// file costs one stat.
OpenFileScan ScanOpenFiles(const OpenFileQuery &query);

// The identity of a file named as the BBS names it; unknown when it is missing.
FileIdentity IdentityOfPath(const std::string &dosPath);
// The other processes that have this file open (a path as the BBS names it).
// Nobody when it does not exist.
//
// A look at a file is remembered, with a watch (inotify) on the file: as long
// as nobody opened the file since (every way to a new descriptor of it but
// one inherited or handed over by a holder is an open, Korvale's own opens
// included) and every holder still holds it, the next look is answered from
// the last one, at the cost of a stat per holder. Otherwise it looks through
// /proc again.
OpenFileScan FindFileHolders(const std::string &dosPath);
// The same for a file by its identity; dosPath names it in the diagnostics,
// and the look is remembered only while dosPath still names this file (the
// file a replace put away is looked for afresh each time).
OpenFileScan FindFileHolders(const FileIdentity &file, const std::string &dosPath);

// "dosbox (pid 4177)".
std::string HolderText(const OpenFileHolder &holder);
// "dosbox (pid 4177)", "dosbox (pid 4177) and dosbox (pid 4180)",
// "a, b and c".
std::string HoldersText(const std::vector<OpenFileHolder> &holders);
// The number, program name and working folder of a process.
OpenFileHolder DescribeProcess(long pid);

} // namespace korvale
