// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dos/FileStamp.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvale {

// How a file is shared with the BBS's nodes while it is open. Each open takes an
// open-file-description lock on the whole file, released at close.
enum class ShareMode {
    ReadShared, // read-only, deny none: a read lock
    ReadWrite,  // read/write, compatibility mode: a read lock
    Exclusive,  // read/write, deny all: a write lock
};

enum class CreateMode {
    OpenExisting, // the file must exist
    OpenOrCreate, // create it when missing, keep what it holds
    Truncate, // create it, or empty an existing one
    CreateNew, // create it; fails (code 5, cause Exists) when the name is taken, a link included
};

// Whether a symbolic link at the file's own name is followed. The files Korvale
// itself replaces (the user base, its backup and temporary, the flagged-files
// databases, the name index) are never written through a link planted at their
// name: such an open for writing fails (code 5, cause Link). The nodes' own
// files may be links the BBS set up, and reading always follows.
enum class LinkPolicy { Follow, Refuse };

// One open file of the BBS, with DOS behaviour: case-insensitive paths, share
// modes as locks, DOS error codes. This and the free functions below are the only
// code that calls open/read/write/rename/unlink for BBS files. Every failure is
// also noted with its cause (LastDosFailure), so that a lock can be told from
// missing rights.
class DosFile
{
public:
    DosFile() = default;
    ~DosFile();
    DosFile(const DosFile &) = delete;
    DosFile &operator=(const DosFile &) = delete;
    DosFile(DosFile &&other) noexcept;
    DosFile &operator=(DosFile &&other) noexcept;

    // 0 when the file is open, otherwise the DOS error code (5 for a lock that
    // cannot be had, for a directory, a FIFO or a device, or for missing rights).
    // Opening never blocks, not even on a FIFO.
    int open(const std::string &dosPath, ShareMode mode, CreateMode create = CreateMode::OpenExisting,
        LinkPolicy links = LinkPolicy::Follow);
    bool isOpen() const { return m_fd >= 0; }
    void close();

    // Length in bytes; throws IoError on failure.
    std::int64_t size() const;
    // Reads up to count bytes at offset; returns the number read (short at the
    // end of the file). Throws IoError(100) when the read itself fails.
    std::size_t readAt(std::int64_t offset, void *buffer, std::size_t count) const;
    // Writes all count bytes at offset; throws IoError(101) on failure.
    void writeAt(std::int64_t offset, const void *buffer, std::size_t count);
    // The same, reporting the DOS code instead of throwing. A write that fails
    // (a full disk) leaves the file at the length it had: nothing of a record
    // that could not be appended whole stays behind.
    int tryWriteAt(std::int64_t offset, const void *buffer, std::size_t count);
    // Appends at `length`, the file's length as the caller knows it (a file
    // only this process writes), without asking the file for it: a look at
    // the file before each write makes the file system stamp every write
    // finely, which costs more than the write. A failure cuts the file back
    // to length.
    int tryAppendAt(std::int64_t length, const void *buffer, std::size_t count);
    void truncate(std::int64_t length);
    // Flushes to the disk; throws IoError(101).
    void sync();
    // Asks the disk to start writing what was written in this range, without
    // waiting for it, so that a later sync() waits for less. Only a hint: a
    // file system that cannot do it loses nothing.
    void startWriteBack(std::int64_t offset, std::int64_t length);
    // Asks the file system for the blocks of the first length bytes before
    // they are written, so that the writes find them allocated; the size stays
    // what is written. Only a hint: where it cannot be done, the writes
    // allocate as they go and report what fails.
    void reserve(std::int64_t length);

    const std::string &name() const { return m_name; }
    int descriptor() const { return m_fd; }
    // The open file's identity, size and times; unknown when it is not open.
    FileStamp stamp() const { return FileStamp::ofDescriptor(m_fd); }

private:
    int m_fd = -1;
    std::string m_name;
};

// Deletes a file. 0 or the DOS code.
int DosErase(const std::string &dosPath);
// Renames a file; fails (code 5) when the target exists, and never replaces it.
int DosRename(const std::string &fromDosPath, const std::string &toDosPath);
// Whether the path names an existing directory.
bool DosDirectoryExists(const std::string &dosPath);
// Whether the path names an existing regular file. Unlike an open, this holds
// while a node keeps the file locked.
bool DosFileExists(const std::string &dosPath);
// The host path of the file with every link and "." or ".." resolved, so two
// names of one file compare equal; empty when the file does not exist.
std::string DosRealPath(const std::string &dosPath);
// Creates a directory (one level). 0 or the DOS code.
int DosMakeDirectory(const std::string &dosPath);
// Removes an empty directory. 0 or the DOS code.
int DosRemoveDirectory(const std::string &dosPath);

// A name Korvale is about to create or replace: 0 when it is free or holds a
// regular file. A symbolic link, a folder, a FIFO or a device there is never
// written through nor removed: 5, with the cause noted, so the sysop is told.
int DosCheckReplaceable(const std::string &dosPath);
// Frees a name Korvale creates anew (a leftover USERS.$$$): a regular file
// there is deleted. 0, or the answer of DosCheckReplaceable.
int DosRemoveLeftover(const std::string &dosPath);

// Writes a whole new version of a file beside it and puts it in place with one
// atomic rename: at every moment the file is either the old or the new one. The
// new file is discarded unless commit() succeeds. It is made exclusively under a
// name of Korvale's own (never through a link), and gets the owner, group and
// mode of the file it replaces before it takes its name.
class AtomicFileWriter
{
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    // Creates the temporary file in the target's folder. 0 or the DOS code: 5
    // when the target is a link or not a regular file, or when its owner cannot
    // be kept (see OwnerChangeConsent). A target that does not exist yet takes
    // the owner of ownerOf when that is given (a backup takes its original's).
    int open(const std::string &targetDosPath, const std::string &ownerOf = {});
    // Throws IoError(101) on failure.
    void write(const void *buffer, std::size_t count);
    // Writes the first length bytes of source, the way that costs least: a
    // clone sharing the source's blocks where the file system can (a later
    // change of the source does not reach it), else a copy the kernel makes,
    // else read and written here. Throws IoError: 100 when the source ends
    // sooner or cannot be read, 101 when the copy cannot be written.
    void copyFrom(const DosFile &source, std::int64_t length);
    // Flushes, closes and renames over the target. 0 or the DOS code. A file
    // the program can always build again (its own cache) may skip the flushes
    // to the disk (durable false): the rename still makes it whole or absent.
    int commit(bool durable = true);
    void discard();

private:
    int m_fd = -1;
    std::string m_tempPath;
    std::string m_targetPath;
    std::string m_targetName;
};

// Korvale's own temporary names, beside the file they stand for:
// ".<name>.korvale-new-<pid>-<n>". A crash leaves them behind; the next start
// removes those whose process is gone.
std::string TemporaryNameFor(const std::string &name, long pid, int n);
// Whether name is such a temporary name; its process id then goes to pid.
bool ParseTemporaryName(const std::string &name, long &pid);
// Whether a process of this id runs on this machine.
bool ProcessAlive(long pid);
// Lets a write beyond this process's file size limit (ulimit -f) fail with
// EFBIG, a write error the caller undoes and reports, instead of the signal
// SIGXFSZ ending the program in the middle of a record. Start-up calls it
// before anything is written.
void IgnoreFileSizeSignal();

} // namespace korvale

namespace korvale {

// Puts a complete file in place of another in one atomic rename: the target, when
// it exists, is replaced, and at every moment it is either the old or the new
// file. The rename is made durable. The file put in place must be a regular file
// (never a link), so the target never becomes a link. 0 or the DOS code.
int DosReplace(const std::string &fromDosPath, const std::string &toDosPath);
// Gives a file a second name (a hard link); fails (code 5) when the new name
// exists. 0 or the DOS code.
int DosLink(const std::string &fromDosPath, const std::string &toDosPath);
// The system call DosLink makes (link(2) when none is set): tests set one that
// fails as on a file system without second names (FAT, SMB shares).
using LinkCall = int (*)(const char *from, const char *to);
void SetLinkCall(LinkCall call);

// Which file a name stands for: the same identity means the same file, also
// under another name.
struct DosFileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    bool operator==(const DosFileIdentity &other) const = default;
};
// False when the name does not stand for a regular file.
bool DosIdentityOf(const std::string &dosPath, DosFileIdentity &identity);
bool DosIdentityOf(const DosFile &file, DosFileIdentity &identity);

} // namespace korvale
