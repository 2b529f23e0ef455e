// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace korvale {

// Who owns a file and with which rights. A file Korvale replaces by a new one
// (a rewritten flagged-files database, the crunched or sorted user base, a
// backup) hands these to its successor before the successor takes its name, so
// that the BBS account that owns the board can go on writing it.
struct FileOwner
{
    bool known = false; // a regular file was found
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0; // permission bits
};

// The owner of the regular file at the host path (links are not followed); an
// unknown owner when there is none.
FileOwner OwnerOfHostPath(const std::string &hostPath);
FileOwner DosOwnerOf(const std::string &dosPath);
// "uid 4242 (bbs)", "group 4242 (bbs)" (the name where the system has one),
// and both: "uid 4242 (bbs), group 4242 (bbs)".
std::string DescribeUserId(uid_t uid);
std::string DescribeGroupId(gid_t gid);
std::string DescribeOwner(const FileOwner &owner);

// Gives the new file open on fd the owner, group and mode. 0; or, when the
// owner or group cannot be given and no consent is alive, the failure is noted
// for dosPath (cause OwnerNotKept) and 5 returned. With a consent, what can be
// kept is (the group where it is one of ours, always the mode).
int ApplyOwner(int fd, const FileOwner &owner, const std::string &dosPath);

// The sysop agreed that the files replaced while this object lives may belong
// to this user afterwards (Korvale was asked to go on although it cannot keep
// their owner). One per operation, made after the question.
class OwnerChangeConsent
{
public:
    OwnerChangeConsent();
    ~OwnerChangeConsent();
    OwnerChangeConsent(const OwnerChangeConsent &) = delete;
    OwnerChangeConsent &operator=(const OwnerChangeConsent &) = delete;
};

// What replacing a file by a new one that this process makes beside it does to
// its owner, group and mode: the new file is this user's, in this user's group
// (or the folder's, where the folder hands its group on), and then takes what
// it may of the old one (ApplyOwner): the owner only as root, the group where
// it is one of this user's, the mode always, but for the set-group-ID bit on
// a group that is not this user's.
struct OwnerChange
{
    std::string path; // the file, as the program names it
    FileOwner old; // unknown when there is no such regular file
    FileOwner made; // what the new file will have
    bool ownerKept() const { return made.uid == old.uid; }
    bool groupKept() const { return made.gid == old.gid; }
    bool modeKept() const { return made.mode == old.mode; }
    bool keepsAll() const { return !old.known || (ownerKept() && groupKept() && modeKept()); }
};
OwnerChange PredictOwnerChange(const std::string &dosPath);
// The sysop's line for a change that does not keep everything: "/SRV/BBS\USERS.DAT
// belongs to uid 4242 (bbs), group 4242 (bbs), mode 0664: the new one will be
// owned by uid 4343 (sysop); its group and mode are kept. uid 4242 (bbs) can
// go on writing it only as a member of group 4242 (bbs)."
std::string DescribeOwnerChange(const OwnerChange &change);

// The files among dosPaths whose owner, group or mode a replacement could not
// keep, each with its line (DescribeOwnerChange). A file this process cannot
// replace at all is left out, so the sysop is not asked about it: its folder
// cannot be written (missing rights, a read-only file system, a board this
// Korvale only reads), or the folder is sticky and neither it nor the file is
// this user's. The replacement then fails at once and says why.
std::vector<std::string> OwnersNotKept(const std::vector<std::string> &dosPaths);

} // namespace korvale
