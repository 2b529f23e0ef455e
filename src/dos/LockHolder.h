// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <string>

namespace korvale {

// Which process holds the lock that refused an open of the file open on fd (a
// descriptor of that file holding no lock itself), for the sysop's diagnostics:
// "a write lock held by process 4242 (dosbox, in /srv/bbs/node3)". Only the
// process number, its program name and its working folder are given, never its
// arguments, which may carry secrets.
//
// A node's open-file-description lock records no process; its holder is found
// among the open files that /proc shows for this user's processes. A node's
// lock is often short, so the lock is asked again after a search that found
// nobody: a lock gone meanwhile is named so, never taken for an invisible one.
// A holder in another user's process or on another machine (a network share,
// whose locks /proc/locks does not list) cannot be seen, and the text says
// which. Meant for a log line only: it reads /proc, which costs.
std::string DescribeLockHolder(int fd);

// The process that holds an flock() on the file or folder of this device and
// inode, as /proc/locks names it; 0 when none is visible here (a holder in
// another pid namespace). Where the file system shows /proc/locks another
// device than stat() does (btrfs), a holder of the same inode number is named
// only when its open files show that it has this very file open.
long FlockHolder(dev_t dev, ino_t ino);

} // namespace korvale
