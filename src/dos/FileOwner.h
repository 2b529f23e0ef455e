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
// Whether this process can give a new file that owner and group: as root, or
// when the owner is this user and the group one of its groups.
bool CanGiveOwner(const FileOwner &owner);
// "uid 4242 (bbs), group 4242 (bbs)".
std::string DescribeOwner(const FileOwner &owner);
// The owner a new file of this process gets: "uid 4343 (sysop), group 4343 (sysop)".
std::string DescribeOwnUser();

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

// The files among dosPaths whose owner a replacement could not keep, each with
// the text the sysop is asked about: "/SRV/BBS\USERS.DAT belongs to uid 4242 (bbs), group 4242 (bbs)".
std::vector<std::string> OwnersNotKept(const std::vector<std::string> &dosPaths);

} // namespace korvale
