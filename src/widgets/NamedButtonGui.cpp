// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/NamedButtonGui.h"

#include "widgets/AccessibleNameGui.h"

#include <QPushButton>

namespace korvale {

QPushButton *NamedPushButton(const QString &caption, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    // A caption padded out with blanks ("    E&xit      ") is read without them.
    if (caption.trimmed() != caption) {
        NameAfterCaption(button, caption);
    }
    return button;
}

} // namespace korvale
