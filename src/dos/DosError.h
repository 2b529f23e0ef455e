// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

namespace korvale {

// DOS / Turbo Pascal error codes the program reasons with.
enum DosErrorCode : int {
    DosOk = 0,
    DosFileNotFound = 2,
    DosPathNotFound = 3,
    DosTooManyOpenFiles = 4,
    DosAccessDenied = 5,
    DosInvalidHandle = 6,
    DosInvalidDrive = 15,
    DosReadError = 100,
    DosWriteError = 101,
    DosHardwareFailure = 162,
};

// The one mapping of errno values to DOS codes.
int DosErrorFromErrno(int err);

// Why a call of the file layer failed, beyond its DOS code. Code 5 stands for
// a lock a node holds as well as for missing rights or a read-only disk; only
// the lock is waited for, and the sysop is told which one it was.
enum class DosCause {
    None,
    Locked, // a node holds the file locked
    NoPermission, // the rights of the file or its folder forbid it
    ReadOnlyFileSystem,
    ReadOnlyBoard, // this Korvale only reads the board (another one works on it)
    Directory, // a folder stands where a file should be
    Fifo, // a named pipe stands where a file should be
    Device, // a device or a socket stands where a file should be
    Link, // a symbolic link stands where Korvale writes or replaces a file
    Exists, // the name is taken, and nothing is replaced
    OwnerNotKept, // the new file could not be given the owner of the one it replaces
    DiskFull, // no room left on the disk
    SizeLimit, // the file would grow beyond the largest size allowed here (ulimit -f, the file system's own)
    NotFound, // no such file
    FolderNotFound, // no such folder
    TooLarge, // beyond what the file's format can hold
    Other,
};

// The last failure of the file layer on this thread, as errno is for the system:
// read it right after the call that failed. The path is the file as the program
// names it.
struct DosFailure
{
    int code = DosOk;
    DosCause cause = DosCause::None;
    std::string path;
    bool writing = false; // the failed call was to write, create, rename or delete
    std::string detail; // a text of the cause's own, where it has one (the read-only board's reason)
};

const DosFailure &LastDosFailure();
void ClearDosFailure();
// Notes a failure and returns its code, for the file layer and for callers that
// refuse a file themselves (a format limit).
int NoteDosFailure(
    int code, DosCause cause, const std::string &path, bool writing, const std::string &detail = {});
// The cause of an errno value, for a call that reads (writing false) or writes.
DosCause DosCauseFromErrno(int err);
// Whether a code 5 just returned is a lock refusal, the one failure worth waiting for.
bool DosRefusedByLock(int code);

// What the sysop is told: "no permission to write /SRV/BBS\USERS.DAT", "/SRV/BBS\USERS.DAT
// is a folder, not a file". Empty for a failure without a known cause.
std::string DescribeDosFailure(const DosFailure &failure);
// The sysop's text for the cause of the failure just noted, or empty when there
// is nothing to add: no known cause, or a lock (the wait window named it).
std::string LastFailureCause();

// An input/output error in the middle of a file that did open. It travels up to
// the running event handler, where the application shows it in an error box.
class IoError : public std::runtime_error
{
public:
    IoError(int code, const std::string &fileName);
    // With the sysop's explanation of the cause on a line of its own.
    IoError(int code, const std::string &fileName, const std::string &cause);
    // The error of the failure just noted for fileName (its cause told when known).
    static IoError fromLastFailure(int code, const std::string &fileName);
    int code() const { return m_code; }
    const std::string &fileName() const { return m_fileName; }
    const std::string &cause() const { return m_cause; }

private:
    int m_code;
    std::string m_fileName;
    std::string m_cause;
};

} // namespace korvale
