// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace korvale {

// Turns a DOS-style path ("N:\BBS2\USERS.DAT", "/SRV/BBS\FLAGS\12.DAT") into the
// path of the file on this host. Both '\' and '/' separate components; each
// component that does not exist under its exact name is matched without regard to
// ASCII letter case. A leading drive letter X: resolves through
// <device root>/dosdevices/x: (a symlink or folder, as Wine keeps them); without
// one the path does not exist. Components that match nothing are kept as given,
// so a file about to be created gets the name as written.
class DosPath
{
public:
    static std::string resolve(const std::string &dosPath);

    // The folder that holds dosdevices/ (the program directory). Set once at start.
    static void setDeviceRoot(const std::string &dir);
    static std::string deviceRoot();

    // A directory the program names in another spelling than the one it was
    // given in (the BBS directory, which is kept in upper case): paths under
    // dosDir resolve under asWritten first, when that folder exists, so that a
    // sibling folder differing only in letter case is never taken for it. An
    // empty dosDir forgets the spelling.
    static void preferSpelling(const std::string &dosDir, const std::string &asWritten);

    // Forgets every cached directory listing (tests that rename folders under us).
    static void clearCache();
};

} // namespace korvale
