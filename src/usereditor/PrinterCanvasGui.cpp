// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/PrinterCanvasGui.h"

#include "widgets/Cp437Gui.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QPrinter>

#include <cmath>

namespace korvale {

// Draws the sheet through a painter on a printer, converting tenths of a millimetre to dots. An
// inch is 254 tenths, so 600 dots per inch give about 2.36 dots per tenth. The resolution is read
// once, here, so it must be set before. Painter and printer are borrowed and must outlive the
// canvas; setFont has to precede drawText, which uses its ascent.
PrinterCanvasGui::PrinterCanvasGui(QPainter &painter, QPrinter &printer)
    : m_painter(painter)
    , m_printer(printer)
    , m_dotsPerTenth(printer.resolution() / 254.0)
{
    m_painter.setBrush(Qt::NoBrush);
}

double PrinterCanvasGui::dots(int tenths) const
{
    return tenths * m_dotsPerTenth;
}

int PrinterCanvasGui::printableHeight() const
{
    // Millimetres times ten, rounded so that a product just under a whole number does not lose a
    // tenth.
    return static_cast<int>(
        std::lround(m_printer.pageLayout().paintRect(QPageLayout::Millimeter).height() * 10.0));
}

void PrinterCanvasGui::setFont(const std::string &family, int height)
{
    // Family and height together identify a cached font, so each pair is measured only once.
    const QString key = QString::fromStdString(family) + QLatin1Char('/') + QString::number(height);
    auto it = m_fonts.find(key);
    if (it == m_fonts.end()) {
        // The height asked for is the character cell (ascent and descent); a
        // font's pixel size is its em, so measure once and scale.
        const double cell = dots(height);
        QFont font(QString::fromStdString(family));
        font.setStyleHint(QFont::SansSerif);
        const int probe = std::max(1, static_cast<int>(std::lround(cell)));
        font.setPixelSize(probe);
        const double measured = QFontMetricsF(font, &m_printer).height();
        if (measured > 0) {
            // For a cell of 100 dots, a probe of 100 pixels that measures 115 is set to 87. The
            // minimum of 1 is there because Qt rejects a pixel size of 0.
            font.setPixelSize(std::max(1, static_cast<int>(std::lround(probe * cell / measured))));
        }
        it = m_fonts.insert(key, font);
        m_ascents.insert(key, QFontMetricsF(font, &m_printer).ascent());
    }
    m_painter.setFont(it.value());
    m_ascent = m_ascents.value(key);
}

void PrinterCanvasGui::setPenWidth(int width)
{
    QPen pen(Qt::black);
    pen.setWidthF(dots(width));
    m_painter.setPen(pen);
}

void PrinterCanvasGui::drawText(int x, int d, const std::string &text)
{
    // Qt places text by its baseline, while d is the top of the cell; adding the ascent moves from
    // one to the other.
    m_painter.drawText(QPointF(dots(x), dots(d) + m_ascent), fromCp437(text));
}

void PrinterCanvasGui::drawRectangle(int left, int top, int right, int bottom)
{
    m_painter.drawRect(QRectF(QPointF(dots(left), dots(top)), QPointF(dots(right), dots(bottom))));
}

void PrinterCanvasGui::newPage()
{
    m_printer.newPage();
}

} // namespace korvale
