// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/UserSheet.h"

#include "dos/NumberHelpers.h"
#include "usereditor/SheetCanvas.h"

namespace korvale {

namespace {

// Prints users as blocks of four text rows, page after page, onto a canvas. start() resets the
// page and slot state and draws the first header, so it comes before the first addUser().
// addUser() gives each user the next slot and leaves the drawing to UserPrint(), which breaks the
// page itself when a block would not fit and reports that it did. The caller's page and slot catch
// up with such a break on the next addUser().
constexpr int LineHeight = 35;
constexpr int BlockFontHeight = 35;
constexpr int PageNumberFontHeight = 60;
constexpr int TitleFontHeight = 40;
constexpr int LabelX = 150;
constexpr int ValueX = 400;
constexpr int RightLabelX = 1100;
constexpr int RightValueX = 1500;
constexpr int BarRight = 1720;
constexpr int FirstTitleX = 700;
constexpr int LaterTitleX = 770;

} // namespace

UserSheet::UserSheet(SheetCanvas &canvas)
    : m_canvas(canvas)
{
}

double UserSheet::usableHeight(int printableHeight)
{
    // A printable height of 2700 leaves 2446.74: slot 12 still fits (35 * 66 = 2310), slot 13 (35
    // * 71 = 2485) goes to a new page.
    return printableHeight - printableHeight * 9.38 / 100.0;
}

void UserSheet::header(int page, int titleX)
{
    m_canvas.setFont(FontFamily, PageNumberFontHeight);
    m_canvas.drawText(LabelX, 0, "- PAGE " + IntToText(page) + " -");
    m_canvas.setFont(FontFamily, TitleFontHeight);
    m_canvas.drawText(titleX, 0, Title);
}

void UserSheet::start()
{
    m_page = 1;
    m_slot = 0;
    m_newPage = false;
    m_canvas.drawText(0, 0, " ");
    header(1, FirstTitleX);
}

bool UserSheet::UserPrint(int slot, std::int32_t number, int page, const UserRecord &user)
{
    using R = UserRecord;
    int q = 1 + 5 * slot;
    bool started = false;
    if (LineHeight * (q + 5) > usableHeight(m_canvas.printableHeight())) {
        // One job throughout: a page break, not a new job per page.
        m_canvas.newPage();
        started = true;
        // The row of slot 1 (1 + 5 * 1), whatever slot was asked for.
        q = 6;
        m_canvas.drawText(0, 0, " ");
        header(page + 1, LaterTitleX);
    }
    m_canvas.setPenWidth(1);
    // Must follow the page break, because header() leaves the larger title font set.
    m_canvas.setFont(FontFamily, BlockFontHeight);
    const int base = LineHeight * q;
    m_canvas.drawRectangle(LabelX, base - 121, BarRight, base - 117);

    m_canvas.drawText(LabelX, base - 105, "USERNUMBER");
    m_canvas.drawText(ValueX, base - 105, ":  " + IntToText(number));

    m_canvas.drawText(LabelX, base - 70, "USERNAME");
    m_canvas.drawText(ValueX, base - 70, ":  " + user.get(R::UserName));
    m_canvas.drawText(RightLabelX, base - 70, "UPLOADED   BYTES");
    m_canvas.drawText(RightValueX, base - 70, ":  " + BytesFieldText(user.get(R::BytesUp)));

    m_canvas.drawText(LabelX, base - 35, "PASSWORD");
    m_canvas.drawText(ValueX, base - 35, std::string(":  ") + PasswordMask);
    m_canvas.drawText(RightLabelX, base - 35, "DOWNLOADED BYTES");
    m_canvas.drawText(RightValueX, base - 35, ":  " + BytesFieldText(user.get(R::BytesDown)));

    m_canvas.drawText(LabelX, base, "LOCATION");
    m_canvas.drawText(ValueX, base, ":  " + user.get(R::Location));
    m_canvas.drawText(RightLabelX, base, "LAST CALL");
    m_canvas.drawText(RightValueX, base, ":  " + user.get(R::LastDate));
    return started;
}

void UserSheet::addUser(std::int32_t number, const UserRecord &user)
{
    if (m_newPage) {
        // The last block already took slot 1 of the next page while m_page and m_slot still
        // described the old one; the increment below then gives this user slot 2.
        m_slot = 1;
        ++m_page;
    }
    ++m_slot;
    m_newPage = UserPrint(m_slot, number, m_page, user);
}

} // namespace korvale
