// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

#include <string>

namespace korvale {

// A text field for BBS texts: it refuses a character that code page 437 cannot
// hold, and converts to and from the record's bytes.
class Cp437Edit : public QLineEdit
{
    Q_OBJECT
public:
    explicit Cp437Edit(int maxLength, QWidget *parent = nullptr);

    void setBytes(const std::string &bytes);
    std::string bytes() const;

protected:
    QSize sizeHint() const override;
};

} // namespace korvale
