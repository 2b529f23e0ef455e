// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzBoard.h"

#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/WaitHelpers.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace korvale::fuzz {

// Makes a temporary folder that lives as long as the object and fills files below it through
// DosFile; a folder or file that cannot be made aborts the process.
FuzzBoard::FuzzBoard()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvale-fuzz-XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern must be a writable string that ends in
    // them.
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    // The slash comes only now, and put() relies on it: it appends names directly.
    m_dir = pattern + "/";
    // A file a harness reads is never locked; should a wait come up, it is not slept.
    SetDelayHandler([](int) {});
}

FuzzBoard::~FuzzBoard()
{
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::filesystem::remove_all(m_dir, ignored);
}

void FuzzBoard::put(const std::string &name, const std::uint8_t *data, std::size_t size) const
{
    const std::filesystem::path path = m_dir + name;
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    DosFile file;
    if (file.open(path.string(), ShareMode::Exclusive, CreateMode::Truncate) != DosOk) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::abort();
    }
    // For size 0 the truncating open has already left the file empty.
    if (size > 0) {
        file.writeAt(0, data, size);
    }
}

} // namespace korvale::fuzz
