// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

namespace korvale {

// The name a screen reader gives a control, from the caption the sysop reads
// on it or beside it: without the mnemonic '&', without the blanks that pad
// the caption out and without a closing ':' ("    E&xit      " gives "Exit",
// "All Conferences:" gives "All Conferences").
QString AccessibleNameFromCaption(const QString &caption);
// Names a control after its caption or label that way.
void NameAfterCaption(QWidget *control, const QString &caption);

} // namespace korvale
