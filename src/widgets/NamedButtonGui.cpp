// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/NamedButtonGui.h"

#include <QPushButton>

namespace korvale {

QPushButton *NamedPushButton(const QString &caption, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    return button;
}

} // namespace korvale
