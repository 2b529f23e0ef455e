// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/DosPath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <mutex>
#include <unordered_map>

namespace korvale {

namespace {

// Turns DOS-style paths into host paths one component at a time, taking the exact name where it
// exists and otherwise a match from a cached, case-folded directory listing. resolve first swaps
// in the preferred spelling of a directory, then picks a base (drive, root or current folder),
// then walks the components. The listing cache is shared by the whole process under its own mutex.
// The device root and the spelling are plain statics without a lock, so set them before other
// threads resolve paths.
std::string upperAscii(const std::string &s)
{
    std::string r = s;
    for (char &c : r) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return r;
}

struct Listing {
    timespec mtime {};
    std::chrono::steady_clock::time_point listedAt;
    bool fresh = false; // listed long enough after the last change to trust a miss
    std::unordered_map<std::string, std::string> byUpperName;
};

// Cache of directory listings, keyed by the host path of the folder and checked
// against the folder's modification time, so that a FLAGS folder of many
// thousand files is read once and not on every lookup.
class ListingCache
{
public:
    // The real name in dir that equals name ignoring ASCII case, or empty.
    std::string find(const std::string &dir, const std::string &name)
    {
        struct stat st {};
        // The time is read before the folder is listed, so a change made during the listing shows
        // as a different mtime at the next lookup. stat follows links, so a linked folder is
        // judged by its target.
        if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            return {};
        }
        std::lock_guard<std::mutex> guard(m_mutex);
        const std::string key = upperAscii(name);
        auto it = m_listings.find(dir);
        // While the mtime is unchanged a hit is taken from any listing, but a miss only from a
        // fresh one; otherwise control falls through and the folder is read again.
        if (it != m_listings.end() && sameTime(it->second.mtime, st.st_mtim)) {
            auto hit = it->second.byUpperName.find(key);
            if (hit != it->second.byUpperName.end()) {
                return hit->second;
            }
            if (it->second.fresh) {
                return {};
            }
        }
        Listing &listing = m_listings[dir];
        list(dir, st.st_mtim, listing);
        auto hit = listing.byUpperName.find(key);
        return hit != listing.byUpperName.end() ? hit->second : std::string();
    }

    void clear()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_listings.clear();
    }

private:
    static bool sameTime(const timespec &a, const timespec &b)
    {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }

    static void list(const std::string &dir, const timespec &mtime, Listing &listing)
    {
        listing.byUpperName.clear();
        listing.mtime = mtime;
        listing.listedAt = std::chrono::steady_clock::now();
        // A change within the file system's timestamp granularity after our
        // listing would not move the mtime; trust a miss only when the listing
        // was taken clearly after the last recorded change.
        timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        // Whole seconds are subtracted, so 2 means more than one second has really passed: a
        // change at 100.9 listed at 101.95 gives 1 and is not fresh, listed at 102.0 it gives 2
        // and is.
        listing.fresh = (now.tv_sec - mtime.tv_sec) >= 2;
        DIR *d = ::opendir(dir.c_str());
        if (!d) {
            return;
        }
        while (dirent *e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            // The first name listed wins when two differ only in case.
            listing.byUpperName.emplace(upperAscii(name), name);
        }
        ::closedir(d);
    }

    std::mutex m_mutex;
    std::unordered_map<std::string, Listing> m_listings;
};

ListingCache &cache()
{
    static ListingCache instance;
    return instance;
}

std::string &deviceRootStorage()
{
    static std::string root;
    return root;
}

bool exists(const std::string &path)
{
    struct stat st {};
    // lstat makes a dangling link count as existing, so its exact name is kept and no other letter
    // case is searched for.
    return ::lstat(path.c_str(), &st) == 0;
}

struct Spelling {
    std::string dosDir;    // with '/' separators and a trailing '/'
    std::string asWritten; // likewise
};

Spelling &spellingStorage()
{
    static Spelling spelling;
    return spelling;
}

std::string withSlashes(const std::string &path)
{
    std::string r = path;
    for (char &c : r) {
        if (c == '\\') {
            c = '/';
        }
    }
    // The closing slash makes the prefix test in resolve end at a component border: "/SRV/BBS/"
    // does not match "/SRV/BBS2/X".
    if (!r.empty() && r.back() != '/') {
        r += '/';
    }
    return r;
}

} // namespace

void DosPath::preferSpelling(const std::string &dosDir, const std::string &asWritten)
{
    Spelling &spelling = spellingStorage();
    if (dosDir.empty() || asWritten.empty()) {
        spelling = {};
        return;
    }
    spelling = { withSlashes(dosDir), withSlashes(asWritten) };
}

void DosPath::setDeviceRoot(const std::string &dir)
{
    deviceRootStorage() = dir;
}

std::string DosPath::deviceRoot()
{
    return deviceRootStorage();
}

void DosPath::clearCache()
{
    cache().clear();
}

std::string DosPath::resolve(const std::string &dosPath)
{
    std::string path = dosPath;
    for (char &c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    const Spelling &spelling = spellingStorage();
    // With dosDir "/SRV/BBS/" and asWritten "/srv/bbs/", the path "/SRV/BBS/FLAGS/12.DAT" becomes
    // "/srv/bbs/FLAGS/12.DAT". The comparison is case-sensitive.
    if (!spelling.dosDir.empty() && spelling.dosDir != spelling.asWritten
        && path.compare(0, spelling.dosDir.size(), spelling.dosDir) == 0) {
        const std::string written = spelling.asWritten + path.substr(spelling.dosDir.size());
        struct stat st {};
        if (::stat(spelling.asWritten.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            path = written;
        }
    }
    std::string base;
    std::size_t pos = 0;
    const bool hasDrive = path.size() >= 2 && path[1] == ':'
        && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (hasDrive) {
        char letter = path[0];
        if (letter >= 'A' && letter <= 'Z') {
            letter = static_cast<char>(letter - 'A' + 'a');
        }
        std::string root = deviceRootStorage();
        if (root.empty()) {
            root = ".";
        }
        while (root.size() > 1 && (root.back() == '/' || root.back() == '\\')) {
            root.pop_back();
        }
        // "N:\BBS2" starts at <root>/dosdevices/n: and the walk goes on after the colon. "N:X"
        // resolves like "N:\X", as no current folder per drive is kept.
        base = root + "/dosdevices/" + letter + ":";
        pos = 2;
    } else if (!path.empty() && path[0] == '/') {
        base = "";
        pos = 0;
    } else {
        // An empty path has no components to walk and so comes out as ".".
        base = ".";
    }

    std::string result = base;
    // Turns false at the first component that matches nothing. Nothing can exist below it, so the
    // rest is appended as written, without lookups.
    bool resolving = true;
    const bool trailingSlash = !path.empty() && path.back() == '/';
    while (pos < path.size()) {
        // Skipping each separator by itself folds runs such as "//" into one.
        if (path[pos] == '/') {
            ++pos;
            continue;
        }
        const std::size_t end = path.find('/', pos);
        const std::string comp = path.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? path.size() : end;
        const std::string dir = result.empty() ? "/" : result;
        std::string candidate = result + "/" + comp;
        // "." and ".." are passed on for the system to interpret. An exact name wins over one that
        // differs in case, and costs no listing.
        if (resolving && comp != "." && comp != ".." && !exists(candidate)) {
            const std::string real = cache().find(dir, comp);
            if (!real.empty()) {
                candidate = result + "/" + real;
            } else {
                resolving = false;
            }
        }
        result = candidate;
    }
    if (result.empty()) {
        result = "/";
    } else if (trailingSlash && result.back() != '/') {
        result += '/';
    }
    // Takes off the "./" that the relative base added, so "users.dat" does not come back as
    // "./users.dat". A drive path keeps it, since there it comes from the device root, and so does
    // a path the caller began with "./".
    if (result.rfind("./", 0) == 0 && !hasDrive && !(dosPath.size() >= 2 && dosPath.substr(0, 2) == "./")) {
        result.erase(0, 2);
        if (result.empty()) {
            result = ".";
        }
    }
    return result;
}

} // namespace korvale
