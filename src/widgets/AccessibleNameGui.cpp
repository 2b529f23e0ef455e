// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/AccessibleNameGui.h"

#include <QWidget>

namespace korvale {

// Turns a visible caption into a plain name in one pass over its characters, then tidies the
// blanks and the closing colon.
QString AccessibleNameFromCaption(const QString &caption)
{
    QString name;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // "&&" is a shown '&'; a single one marks the mnemonic.
        if (caption.at(i) == u'&') {
            if (i + 1 < caption.size() && caption.at(i + 1) == u'&') {
                name += u'&';
                ++i;
            }
            continue;
        }
        name += caption.at(i);
    }
    // Blanks go first, so that padding after the colon cannot hide it; the last trim takes a blank
    // before it ("Name : " gives "Name").
    name = name.simplified();
    if (name.endsWith(u':')) {
        name.chop(1);
    }
    return name.trimmed();
}

void NameAfterCaption(QWidget *control, const QString &caption)
{
    control->setAccessibleName(AccessibleNameFromCaption(caption));
}

} // namespace korvale
