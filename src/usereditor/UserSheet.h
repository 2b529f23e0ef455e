// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/UserRecord.h"

#include <cstdint>
#include <string>

namespace korvale {

class SheetCanvas;

// The data sheet of users: a header on every page and one block of four rows
// under a thin bar per user, laid out in tenths of a millimetre.
class UserSheet
{
public:
    static constexpr const char *FontFamily = "Arial";
    static constexpr const char *Title = "Velmora Korvale v.1.14";
    // Row 3 in place of the password: the same for every user, so that it tells
    // neither the password nor its length.
    static constexpr const char *PasswordMask = "**********";

    explicit UserSheet(SheetCanvas &canvas);

    // The space a page offers the blocks: the printable height less 9.38 %.
    static double usableHeight(int printableHeight);

    // Starts the sheet: page 1 and its header.
    void start();
    // Prints the block of `user` with the number shown in slot `slot` of the
    // current page `page`, or in slot 1 of a new page when it does not fit there.
    // True when it started a new page.
    bool UserPrint(int slot, std::int32_t number, int page, const UserRecord &user);

    // The walk over the whole user base: the next user goes into the next slot,
    // or into slot 1 of the next page.
    void addUser(std::int32_t number, const UserRecord &user);
    // The page the last block went to.
    int page() const { return m_newPage ? m_page + 1 : m_page; }

private:
    void header(int page, int titleX);

    SheetCanvas &m_canvas;
    int m_page = 1;
    int m_slot = 0;
    bool m_newPage = false;
};

} // namespace korvale
