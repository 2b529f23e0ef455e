// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/Cp437Edit.h"

#include "widgets/Cp437Gui.h"

#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>

namespace korvale {

namespace {

// Keeps a line edit to code page 437: the validator checks what is typed or pasted, and the edit
// converts its text from and to bytes.
class Cp437Validator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        for (QChar c : input) {
            if (!isCp437(c)) {
                return Invalid;
            }
        }
        return Acceptable;
    }
};

} // namespace

Cp437Edit::Cp437Edit(int maxLength, QWidget *parent)
    : QLineEdit(parent)
{
    setMaxLength(maxLength);
    // QLineEdit does not take ownership of a validator; the edit as its parent deletes it.
    setValidator(new Cp437Validator(this));
    // Right-button presses then reach the widget as mouse events instead of opening Qt's edit
    // menu.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void Cp437Edit::setBytes(const std::string &bytes)
{
    setText(fromCp437(bytes));
    setCursorPosition(0);
}

std::string Cp437Edit::bytes() const
{
    return toCp437(text());
}

QSize Cp437Edit::sizeHint() const
{
    const QFontMetrics fm(font());
    QStyleOptionFrame option;
    initStyleOption(&option);
    // One wide letter more than the limit: a maxLength of 25 asks for 26 times 'M' plus 8 pixels.
    const int width = fm.horizontalAdvance(QString(maxLength() + 1, u'M')) + 8;
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, fm.height() + 2), this);
}

} // namespace korvale
