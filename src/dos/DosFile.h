#pragma once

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
    Truncate,     // create it, or empty an existing one
};

// One open file of the BBS, with DOS behaviour: case-insensitive paths, share
// modes as locks, DOS error codes. This and the free functions below are the only
// code that calls open/read/write/rename/unlink for BBS files.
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
    // cannot be had, for a directory, or for missing rights).
    int open(const std::string &dosPath, ShareMode mode, CreateMode create = CreateMode::OpenExisting);
    bool isOpen() const { return m_fd >= 0; }
    void close();

    // Length in bytes; throws IoError on failure.
    std::int64_t size() const;
    // Reads up to count bytes at offset; returns the number read (short at the
    // end of the file). Throws IoError(100) when the read itself fails.
    std::size_t readAt(std::int64_t offset, void *buffer, std::size_t count) const;
    // Writes all count bytes at offset; throws IoError(101) on failure.
    void writeAt(std::int64_t offset, const void *buffer, std::size_t count);
    // The same, reporting the DOS code instead of throwing.
    int tryWriteAt(std::int64_t offset, const void *buffer, std::size_t count);
    void truncate(std::int64_t length);
    // Flushes to the disk; throws IoError(101).
    void sync();

    const std::string &name() const { return m_name; }
    int descriptor() const { return m_fd; }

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

// Writes a whole new version of a file beside it and puts it in place with one
// atomic rename: at every moment the file is either the old or the new one. The
// new file is discarded unless commit() succeeds.
class AtomicFileWriter
{
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    // Creates the temporary file in the target's folder. 0 or the DOS code.
    int open(const std::string &targetDosPath);
    // Throws IoError(101) on failure.
    void write(const void *buffer, std::size_t count);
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

} // namespace korvale

namespace korvale {

// Puts a complete file in place of another in one atomic rename: the target, when
// it exists, is replaced, and at every moment it is either the old or the new
// file. The rename is made durable. 0 or the DOS code.
int DosReplace(const std::string &fromDosPath, const std::string &toDosPath);
// Gives a file a second name (a hard link); fails (code 5) when the new name
// exists. 0 or the DOS code.
int DosLink(const std::string &fromDosPath, const std::string &toDosPath);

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
