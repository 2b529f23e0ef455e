// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <string>

namespace korvale {

// BBS bytes to the text a control shows, and back.
QString fromCp437(const std::string &bytes);
// False (and bytes untouched) when a character has no code page 437 byte.
bool toCp437(const QString &text, std::string &bytes);
// The same, dropping the characters code page 437 cannot hold.
std::string toCp437(const QString &text);
bool isCp437(QChar character);

} // namespace korvale
