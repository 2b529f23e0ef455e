// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>

#include <string>

namespace korvale {

// A file's identity, size and both change times: what tells that a file is
// still the one last read. A default stamp stands for "not known" and equals no
// stamp taken of a real file.
struct FileStamp
{
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    timespec mtime {};
    timespec ctime {};
    bool regular = false; // a plain file, not a folder, a device or a pipe

    bool known() const { return size >= 0; }
    // The same file, whatever its name and whether it changed since.
    bool sameFile(const FileStamp &o) const { return known() && o.known() && dev == o.dev && ino == o.ino; }
    bool operator==(const FileStamp &o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec
            && mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec
            && ctime.tv_nsec == o.ctime.tv_nsec;
    }
    bool operator!=(const FileStamp &o) const { return !(*this == o); }

    static FileStamp of(const struct stat &st)
    {
        return { st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, S_ISREG(st.st_mode) };
    }
    // The stamp of an open descriptor; an unknown stamp when fstat fails.
    static FileStamp ofDescriptor(int fd);
    // The stamp of a file named as the BBS names it; an unknown stamp when it does not exist.
    static FileStamp ofPath(const std::string &dosPath);
};

} // namespace korvale
