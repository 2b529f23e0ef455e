// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <string>

class QLabel;
class QListWidget;
class QWidget;

namespace korvale {

// Code page 437 bytes to a message text, keeping carriage returns and line feeds
// as line ends instead of showing their glyphs.
QString messageTextFromCp437(const std::string &bytes);
// A single-selection list of fixed-width lines under a column header.
void setUpColumnList(QListWidget *list);
// The raised, fixed-width column header over such a list.
QLabel *makeColumnHeader(const QString &caption, const QString &name, QWidget *parent);

} // namespace korvale
