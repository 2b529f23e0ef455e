// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "usereditor/SheetCanvas.h"

#include <QFont>
#include <QHash>

class QPainter;
class QPrinter;

namespace korvale {

// The sheet's canvas on a printer (a real one, a PDF file, the preview): tenths
// of a millimetre become printer dots, fonts are sized by their character cell.
// "Arial" is found through the font configuration (Liberation Sans on Linux).
class PrinterCanvasGui : public SheetCanvas
{
public:
    // The painter is active on the printer.
    PrinterCanvasGui(QPainter &painter, QPrinter &printer);

    int printableHeight() const override;
    void setFont(const std::string &family, int height) override;
    void setPenWidth(int width) override;
    void drawText(int x, int d, const std::string &text) override;
    void drawRectangle(int left, int top, int right, int bottom) override;
    void newPage() override;

private:
    double dots(int tenths) const;

    QPainter &m_painter;
    QPrinter &m_printer;
    double m_dotsPerTenth = 1.0;
    double m_ascent = 0.0;
    QHash<QString, QFont> m_fonts;
    QHash<QString, double> m_ascents;
};

} // namespace korvale
