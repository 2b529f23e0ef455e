// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/FileOwner.h"

#include "dos/DosError.h"
#include "dos/DosPath.h"
#include "dos/WriteGate.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace korvale {

namespace {

// Reads, applies and predicts the owner, group and mode of a file that is replaced by a new one.
// ApplyOwner puts a recorded FileOwner on an open descriptor and refuses if something is lost,
// unless an OwnerChangeConsent object is alive. PredictOwnerChange works out the same result
// beforehand without touching the file, and OwnersNotKept words it for the paths this process
// could replace. The two must follow the same rules, or the warning will not match what happens.
// The consent count is shared by the whole process, so one object speaks for every thread.
std::atomic<int> &consents()
{
    static std::atomic<int> count = 0;
    return count;
}

bool inOurGroups(gid_t gid)
{
    // Tested by itself because getgroups need not include the effective group.
    if (gid == ::getegid()) {
        return true;
    }
    // A size of 0 only asks for the number of groups. If the second call fails, got is -1 and the
    // loop does not run.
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
    // A missing entry is no error to getpwuid_r: it returns 0 and leaves found null, so both are
    // tested. The name points into buffer and must be copied out before returning.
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

std::string octalMode(mode_t mode)
{
    char text[8];
    // The mask leaves at most four octal digits: 0644 prints as "0644", set-group-ID with 0755 as
    // "2755".
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string> &items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // For three items the separators are "", ", " and " and ". The i == 0 test comes first so
        // that a single item gets no " and ".
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    }
    return text;
}

std::string folderOf(const std::string &hostPath)
{
    const std::size_t slash = hostPath.rfind('/');
    // "/x" must give "/", as the plain substr would give an empty path.
    return slash == std::string::npos ? std::string(".")
        : slash == 0                  ? std::string("/")
                                      : hostPath.substr(0, slash);
}

// Whether this process could put a new file in place of the one at the host
// path: it may write the folder, and a sticky folder lets it replace the file.
bool canReplace(const std::string &hostPath, const std::string &dosPath, const FileOwner &old)
{
    const std::string folder = folderOf(hostPath);
    // A board this Korvale only reads is refused before anything else; the
    // question must leave the last failure as it was.
    const DosFailure before = LastDosFailure();
    const bool gated = CheckWritable(hostPath, dosPath) != DosOk;
    NoteDosFailure(before.code, before.cause, before.path, before.writing, before.detail);
    // AT_EACCESS tests the effective ids, which also decide when the file is really created; the
    // default would test the real ones. Replacing a name needs both write and search permission on
    // the folder.
    if (gated || ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return false;
    }
    struct stat st
    {
    };
    if (::stat(folder.c_str(), &st) != 0) {
        return false;
    }
    const uid_t me = ::geteuid();
    // In a sticky folder only root, the folder's owner or the file's owner may replace a file.
    return !(st.st_mode & S_ISVTX) || me == 0 || st.st_uid == me || old.uid == me;
}

} // namespace

std::string DescribeUserId(uid_t uid)
{
    const std::string name = userName(uid);
    return "uid " + std::to_string(uid) + (name.empty() ? std::string() : " (" + name + ")");
}

std::string DescribeGroupId(gid_t gid)
{
    const std::string name = groupName(gid);
    return "group " + std::to_string(gid) + (name.empty() ? std::string() : " (" + name + ")");
}

FileOwner OwnerOfHostPath(const std::string &hostPath)
{
    struct stat st
    {
    };
    // A link is not followed and is no regular file, so it gets the default FileOwner, just like a
    // missing file.
    if (::lstat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return {};
    }
    return { true, st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777) };
}

FileOwner DosOwnerOf(const std::string &dosPath)
{
    return dosPath.empty() ? FileOwner {} : OwnerOfHostPath(DosPath::resolve(dosPath));
}

std::string DescribeOwner(const FileOwner &owner)
{
    return DescribeUserId(owner.uid) + ", " + DescribeGroupId(owner.gid);
}

int ApplyOwner(int fd, const FileOwner &owner, const std::string &dosPath)
{
    // With no recorded owner there is nothing to carry over, and the file stays as it was created.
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
        // The call fails as a whole when only the owner may not be given away, hence the second
        // try with uid -1, which leaves the owner alone. kept stays false even if that try
        // succeeds.
        if (::fchown(fd, owner.uid, owner.gid) != 0) {
            kept = false;
            // The group alone may still be ours to give.
            if (st.st_gid != owner.gid) {
                (void)::fchown(fd, static_cast<uid_t>(-1), owner.gid);
            }
        }
    }
    // After the owner: a change of owner may clear the set-id bits. The system
    // drops the set-group-ID bit of a file in a group that is not ours without
    // a word, so that bit is looked at again.
    if (::fchmod(fd, owner.mode) != 0
        || ((owner.mode & S_ISGID) && (::fstat(fd, &st) != 0 || !(st.st_mode & S_ISGID)))) {
        kept = false;
    }
    // The refusal comes after the attempts, so with consent the file still carries whatever could
    // be kept.
    if (!kept && consents() == 0) {
        return NoteDosFailure(DosAccessDenied, DosCause::OwnerNotKept, dosPath, true, DescribeOwner(owner));
    }
    return DosOk;
}

OwnerChangeConsent::OwnerChangeConsent()
{
    // Counting instead of a flag lets consents nest: refusals return only when the last object is
    // gone.
    ++consents();
}

OwnerChangeConsent::~OwnerChangeConsent()
{
    --consents();
}

OwnerChange PredictOwnerChange(const std::string &dosPath)
{
    OwnerChange change;
    change.path = dosPath;
    if (dosPath.empty()) {
        return change;
    }
    const std::string host = DosPath::resolve(dosPath);
    change.old = OwnerOfHostPath(host);
    // made starts as a copy of old, so both early cases, no regular file there and a process
    // running as root, predict no change.
    change.made = change.old;
    if (!change.old.known || ::geteuid() == 0) {
        return change;
    }
    const FileOwner &old = change.old;
    // The new file: this user's, in this user's group or in the group a
    // set-group-ID folder hands on.
    gid_t created = ::getegid();
    struct stat folder
    {
    };
    if (::stat(folderOf(host).c_str(), &folder) == 0 && (folder.st_mode & S_ISGID)) {
        created = folder.st_gid;
    }
    change.made.uid = ::geteuid();
    // With old group 50 and a new file created in group 100, a member of 50 can hand the file back
    // to 50; anyone else leaves it in 100.
    change.made.gid = created == old.gid || inOurGroups(old.gid) ? old.gid : created;
    // Foretells the bit that ApplyOwner finds dropped by fchmod: mode 2755 becomes 0755 when the
    // resulting group is not one of ours.
    if ((old.mode & S_ISGID) && !inOurGroups(change.made.gid)) {
        change.made.mode = old.mode & ~static_cast<mode_t>(S_ISGID);
    }
    return change;
}

std::string DescribeOwnerChange(const OwnerChange &change)
{
    const FileOwner &old = change.old;
    const FileOwner &made = change.made;
    std::string text = change.path + " belongs to " + DescribeOwner(old) + ", mode " + octalMode(old.mode);
    if (change.keepsAll()) {
        return text + ": the new one keeps them.";
    }
    std::vector<std::string> changed;
    std::vector<std::string> kept;
    (change.ownerKept() ? kept : changed)
        .push_back(change.ownerKept() ? "owner" : "be owned by " + DescribeUserId(made.uid));
    (change.groupKept() ? kept : changed)
        .push_back(change.groupKept() ? "group" : "be in " + DescribeGroupId(made.gid));
    (change.modeKept() ? kept : changed)
        .push_back(change.modeKept() ? "mode" : "have mode " + octalMode(made.mode));
    // A changed owner and mode with the group kept reads "the new one will be owned by uid 1000
    // and have mode 0755; its group is kept."
    text += ": the new one will " + listed(changed);
    if (!kept.empty()) {
        text += "; its " + listed(kept) + (kept.size() == 1 ? " is kept" : " are kept");
    }
    text += '.';
    // The old owner loses its owner's rights: say what is left of its writing.
    if (!change.ownerKept() && (old.mode & S_IWUSR) && !(made.mode & S_IWOTH)) {
        text += ' ' + DescribeUserId(old.uid)
            + ((made.mode & S_IWGRP)
                    ? " can go on writing it only as a member of " + DescribeGroupId(made.gid) + '.'
                    : std::string(" can no longer write it."));
    }
    return text;
}

std::vector<std::string> OwnersNotKept(const std::vector<std::string> &dosPaths)
{
    std::vector<std::string> lost;
    for (const std::string &path : dosPaths) {
        const OwnerChange change = PredictOwnerChange(path);
        // Paths this process could not replace anyway are left out, since no change of owner can
        // come about there.
        if (!change.keepsAll() && canReplace(DosPath::resolve(path), path, change.old)) {
            lost.push_back(DescribeOwnerChange(change));
        }
    }
    return lost;
}

} // namespace korvale
