#pragma once

#include <QString>

#include <string>

class QListWidget;

namespace korvale {

// Code page 437 bytes to a message text, keeping carriage returns and line feeds
// as line ends instead of showing their glyphs.
QString messageTextFromCp437(const std::string &bytes);
// A single-selection list of fixed-width lines under a column header.
void setUpColumnList(QListWidget *list);

} // namespace korvale
