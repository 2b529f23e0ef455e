// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

namespace korvale {

// A field of fixed shape: digit slots and literal characters that never move.
// The shape is written with '#' for a digit slot ("###", "#.###.###.###",
// "##-##-##"); a blank slot shows '_'. Typing overwrites the slot at the cursor
// and moves on, Backspace and Delete blank slots, and the text is always the full
// shape: what the record gets back is exactly what the field shows.
class MaskEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit MaskEdit(const QString &shape, QWidget *parent = nullptr);

    const QString &shape() const { return m_shape; }
    // Puts a text into the shape position by position: a digit stays where it
    // stands, anything else in a slot becomes a blank (a number field keeps a
    // minus sign); literals are the shape's.
    void setFieldText(const QString &text);
    bool isSlot(int position) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void typeDigits(const QString &digits);
    void blankRange(int from, int to);
    int nextSlot(int position) const;
    int previousSlot(int position) const;

    QString m_shape;
};

} // namespace korvale
