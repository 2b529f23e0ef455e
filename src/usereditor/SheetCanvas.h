// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace korvale {

// Where a user data sheet is drawn. Every position and size is in tenths of a
// millimetre from the top-left corner of the printable area, x to the right and
// d downwards; a text is placed by the top-left corner of its character cell.
// Texts are bytes of the BBS's code page.
class SheetCanvas
{
public:
    virtual ~SheetCanvas() = default;

    // The height of the printable area.
    virtual int printableHeight() const = 0;
    // A font by family and character cell height.
    virtual void setFont(const std::string &family, int height) = 0;
    virtual void setPenWidth(int width) = 0;
    virtual void drawText(int x, int d, const std::string &text) = 0;
    // The outline of a rectangle, drawn with the pen.
    virtual void drawRectangle(int left, int top, int right, int bottom) = 0;
    // Ends the current page and starts the next one of the same job.
    virtual void newPage() = 0;
};

} // namespace korvale
