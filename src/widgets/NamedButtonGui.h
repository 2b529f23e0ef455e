// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace korvale {

// A push button of a form: its caption, its control name as the objectName,
// and no default-button role, so that Return in a field never clicks it.
QPushButton *NamedPushButton(const QString &caption, const QString &objectName, QWidget *parent);

} // namespace korvale
