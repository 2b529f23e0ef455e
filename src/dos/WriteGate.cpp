// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/WriteGate.h"

#include "dos/DosError.h"
#include "dos/DosPath.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>

namespace korvale {

namespace {

struct Gate
{
    std::mutex mutex;
    std::string root; // the board's folder on this host, every link resolved; empty: no gate
    std::string written; // the same as the board's name leads there, links left in
    std::string reason;
};

Gate &gate()
{
    static Gate g;
    return g;
}

std::string absolute(const std::string &hostPath)
{
    std::string path = hostPath;
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd)) {
            path = std::string(cwd) + "/" + (hostPath == "." ? std::string() : hostPath);
        }
    }
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

bool under(const std::string &place, const std::string &root)
{
    return place == root
        || (place.size() > root.size() && place.compare(0, root.size(), root) == 0
            && (root == "/" || place[root.size()] == '/'));
}

std::string real(const std::string &hostPath)
{
    char *resolved = ::realpath(hostPath.empty() ? "." : hostPath.c_str(), nullptr);
    if (!resolved) {
        return absolute(hostPath);
    }
    std::string result(resolved);
    std::free(resolved);
    return result;
}

// The file's place with its folder's links resolved: a link in the board that
// leads elsewhere is followed, as the write through it would be.
std::string realPlaceOf(const std::string &hostPath)
{
    std::string path = hostPath;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    const std::size_t slash = path.find_last_of('/');
    const std::string folder
        = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string realFolder = real(folder);
    return realFolder == "/" ? "/" + name : realFolder + "/" + name;
}

} // namespace

void SetReadOnlyBoard(const std::string &dosDir, const std::string &reason)
{
    const std::string host = DosPath::resolve(dosDir.empty() ? std::string(".") : dosDir);
    const std::string root = real(host);
    const std::string written = absolute(host);
    std::lock_guard<std::mutex> guard(gate().mutex);
    gate().root = root;
    gate().written = written;
    gate().reason = reason;
}

void ClearReadOnlyBoard()
{
    std::lock_guard<std::mutex> guard(gate().mutex);
    gate().root.clear();
    gate().written.clear();
    gate().reason.clear();
}

bool BoardReadOnly()
{
    std::lock_guard<std::mutex> guard(gate().mutex);
    return !gate().root.empty();
}

std::string ReadOnlyBoardReason()
{
    std::lock_guard<std::mutex> guard(gate().mutex);
    return gate().reason;
}

int CheckWritable(const std::string &hostPath, const std::string &dosPath)
{
    std::string root;
    std::string written;
    std::string reason;
    {
        std::lock_guard<std::mutex> guard(gate().mutex);
        if (gate().root.empty()) {
            return DosOk;
        }
        root = gate().root;
        written = gate().written;
        reason = gate().reason;
    }
    // Below the board by its name (a FLAGS folder that is a link to elsewhere
    // is still the board's) or where the name leads.
    if (!under(absolute(hostPath), written) && !under(realPlaceOf(hostPath), root)) {
        return DosOk;
    }
    return NoteDosFailure(DosAccessDenied, DosCause::ReadOnlyBoard, dosPath, true, reason);
}

} // namespace korvale
