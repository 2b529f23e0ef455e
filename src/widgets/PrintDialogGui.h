// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QPrinter;
class QWidget;

namespace korvale {

// The print dialog and the print preview of the program go through here, so
// tests can answer them.
class PrintDialogGui
{
public:
    enum class Kind { Print, Preview };
    // Draws the pages onto a printer.
    using Paint = std::function<void(QPrinter *printer)>;
    // Print: true when the sysop chose to print (the printer holds the choices).
    // Preview: paint draws what the preview shows; the result is not used.
    using Handler = std::function<bool(Kind kind, QPrinter &printer, const Paint &paint)>;

    static void setHandler(Handler handler);
    static void resetHandler();

    // The print dialog; true when it was accepted.
    static bool exec(QWidget *parent, QPrinter &printer);
    // The preview of what paint draws; its print button prints through the
    // print dialog.
    static void preview(QWidget *parent, QPrinter &printer, const Paint &paint);
};

} // namespace korvale
