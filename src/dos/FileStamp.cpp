// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/FileStamp.h"

#include "dos/DosPath.h"

namespace korvale {

FileStamp FileStamp::ofDescriptor(int fd)
{
    struct stat st
    {
    };
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        return {};
    }
    return of(st);
}

FileStamp FileStamp::ofPath(const std::string &dosPath)
{
    struct stat st
    {
    };
    // A host path whose every name is spelt as on disk needs no resolving; only
    // a DOS spelling (drive, backslashes, other letter case) does.
    const bool hostPath = dosPath.find('\\') == std::string::npos && !(dosPath.size() >= 2 && dosPath[1] == ':');
    if ((!hostPath || ::stat(dosPath.c_str(), &st) != 0) && ::stat(DosPath::resolve(dosPath).c_str(), &st) != 0) {
        return {};
    }
    return of(st);
}

} // namespace korvale
