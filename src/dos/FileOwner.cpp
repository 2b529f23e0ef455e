#include "dos/FileOwner.h"

#include "dos/DosError.h"
#include "dos/DosPath.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace korvale {

namespace {

std::atomic<int> &consents()
{
    static std::atomic<int> count = 0;
    return count;
}

bool inOurGroups(gid_t gid)
{
    if (gid == ::getegid()) {
        return true;
    }
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) {
        return false;
    }
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[static_cast<std::size_t>(i)] == gid) {
            return true;
        }
    }
    return false;
}

std::string userName(uid_t uid)
{
    struct passwd entry
    {
    };
    struct passwd *found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name) {
        return found->pw_name;
    }
    return {};
}

std::string groupName(gid_t gid)
{
    struct group entry
    {
    };
    struct group *found = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->gr_name) {
        return found->gr_name;
    }
    return {};
}

std::string describe(uid_t uid, gid_t gid)
{
    const std::string user = userName(uid);
    const std::string group = groupName(gid);
    return "uid " + std::to_string(uid) + (user.empty() ? std::string() : " (" + user + ")") + ", group "
        + std::to_string(gid) + (group.empty() ? std::string() : " (" + group + ")");
}

} // namespace

FileOwner OwnerOfHostPath(const std::string &hostPath)
{
    struct stat st
    {
    };
    if (::lstat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return {};
    }
    return { true, st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777) };
}

FileOwner DosOwnerOf(const std::string &dosPath)
{
    return dosPath.empty() ? FileOwner {} : OwnerOfHostPath(DosPath::resolve(dosPath));
}

bool CanGiveOwner(const FileOwner &owner)
{
    if (!owner.known || ::geteuid() == 0) {
        return true;
    }
    return owner.uid == ::geteuid() && inOurGroups(owner.gid);
}

std::string DescribeOwner(const FileOwner &owner)
{
    return describe(owner.uid, owner.gid);
}

std::string DescribeOwnUser()
{
    return describe(::geteuid(), ::getegid());
}

int ApplyOwner(int fd, const FileOwner &owner, const std::string &dosPath)
{
    if (!owner.known) {
        return DosOk;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) {
        return NoteDosFailure(DosWriteError, DosCause::Other, dosPath, true);
    }
    bool kept = true;
    if (st.st_uid != owner.uid || st.st_gid != owner.gid) {
        if (::fchown(fd, owner.uid, owner.gid) != 0) {
            kept = false;
            // The group alone may still be ours to give.
            if (st.st_gid != owner.gid) {
                (void)::fchown(fd, static_cast<uid_t>(-1), owner.gid);
            }
        }
    }
    // After the owner: a change of owner may clear the set-id bits.
    if (::fchmod(fd, owner.mode) != 0) {
        kept = false;
    }
    if (!kept && consents() == 0) {
        return NoteDosFailure(DosAccessDenied, DosCause::OwnerNotKept, dosPath, true, DescribeOwner(owner));
    }
    return DosOk;
}

OwnerChangeConsent::OwnerChangeConsent()
{
    ++consents();
}

OwnerChangeConsent::~OwnerChangeConsent()
{
    --consents();
}

std::vector<std::string> OwnersNotKept(const std::vector<std::string> &dosPaths)
{
    std::vector<std::string> lost;
    for (const std::string &path : dosPaths) {
        const FileOwner owner = DosOwnerOf(path);
        if (owner.known && !CanGiveOwner(owner)) {
            lost.push_back(path + " belongs to " + DescribeOwner(owner));
        }
    }
    return lost;
}

} // namespace korvale
