// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/FixedsysGui.h"

namespace korvale {

// Builds the two screen fonts, each with a style hint that guides Qt's substitute when the named
// family is not installed.
QFont fixedsysFont()
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    font.setFixedPitch(true);
    // Sized in pixels, so the screen's DPI setting does not change it.
    font.setPixelSize(12);
    return font;
}

QFont systemBoldFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}

} // namespace korvale
