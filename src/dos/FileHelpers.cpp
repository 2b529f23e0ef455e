// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/FileHelpers.h"

#include "dos/DosError.h"
#include "dos/DosFile.h"

#include <vector>

namespace korvale {

bool FileExists(const std::string &name)
{
    if (name.empty()) {
        return false;
    }
    DosFile file;
    return file.open(name, ShareMode::ReadShared) == DosOk;
}

std::int32_t FileSizeOf(const std::string &name)
{
    DosFile file;
    if (file.open(name, ShareMode::ReadShared) != DosOk) {
        return 0;
    }
    const std::int64_t size = file.size();
    return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(size);
}

bool EraseFile(const std::string &name)
{
    if (name.empty()) {
        return false;
    }
    return DosErase(name) == DosOk;
}

void CopyDataFile(const std::string &source, const std::string &destination)
{
    DosFile in;
    int code = in.open(source, ShareMode::ReadShared);
    if (code != DosOk) {
        throw IoError::fromLastFailure(code, source);
    }
    // The source under another spelling of its own name is no copy.
    const std::string real = DosRealPath(source);
    if (!real.empty() && real == DosRealPath(destination)) {
        NoteDosFailure(DosAccessDenied, DosCause::Other, destination, true, "the same file as " + source);
        throw IoError::fromLastFailure(DosAccessDenied, destination);
    }
    // The copy is written beside the destination and takes its name only when
    // complete, so that a failure or a kill never leaves a part of it in place
    // of the older file; a new destination takes the source's owner and mode.
    // A destination that is a second name (a hard link) of the source is
    // replaced, never written into.
    AtomicFileWriter out;
    code = out.open(destination, source);
    if (code != DosOk) {
        throw IoError::fromLastFailure(code, destination);
    }
    // A clone or a copy the kernel makes where it can.
    out.copyFrom(in, in.size());
    in.close();
    code = out.commit();
    if (code != DosOk) {
        throw IoError::fromLastFailure(code, destination);
    }
}

int WriteWholeFile(const std::string &name, const std::string &text)
{
    AtomicFileWriter writer;
    if (const int code = writer.open(name); code != DosOk) {
        return code;
    }
    try {
        writer.write(text.data(), text.size());
    } catch (const IoError &error) {
        return error.code();
    }
    return writer.commit();
}

} // namespace korvale
