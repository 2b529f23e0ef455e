#include "dos/FileStamp.h"

#include "dos/DosFile.h"
#include "dos/DosPath.h"

namespace korvale {

FileStamp FileStamp::of(const DosFile &file)
{
    struct stat st
    {
    };
    if (::fstat(file.descriptor(), &st) != 0) {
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
