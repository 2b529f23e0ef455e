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
    if (::stat(DosPath::resolve(dosPath).c_str(), &st) != 0) {
        return {};
    }
    return of(st);
}

} // namespace korvale
