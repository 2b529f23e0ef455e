// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/MaskEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFrame>

namespace korvale {

namespace {
// Keeps a line edit's text in a fixed shape whose characters change only at the positions marked
// '#'. keyPressEvent sends digits and pastes to typeDigits and deletions to blankRange, and both
// rewrite the whole text through setText without changing its length. As setText drops the
// selection and moves the cursor to the end, selection bounds are read before an edit and the
// cursor is set after it. Which positions may change is decided from m_shape, not from the text
// shown.
constexpr QChar SlotMark = u'#';
constexpr QChar Blank = u'_';
} // namespace

MaskEdit::MaskEdit(const QString &shape, QWidget *parent)
    : QLineEdit(parent)
    , m_shape(shape)
{
    setMaxLength(static_cast<int>(shape.size()));
    // Drops, input methods and the context menu would edit the text without passing through
    // keyPressEvent, and so could overwrite literals.
    setDragEnabled(false);
    setAcceptDrops(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    // An empty text blanks each slot, so the full shape stands before the first key; typeDigits
    // takes its bounds from that text.
    setFieldText(QString());
}

bool MaskEdit::isSlot(int position) const
{
    return position >= 0 && position < m_shape.size() && m_shape.at(position) == SlotMark;
}

void MaskEdit::setFieldText(const QString &text)
{
    // A number field shows the sign of a negative stored value (it cannot be typed).
    const bool showSign = !m_shape.contains(u'-');
    QString shaped = m_shape;
    for (int i = 0; i < shaped.size(); ++i) {
        if (!isSlot(i)) {
            continue;
        }
        // Text and shape are matched by index, literals included: "123" in "#.###" gives "1.3__",
        // as the 2 falls on the dot.
        const QChar c = i < text.size() ? text.at(i) : Blank;
        shaped[i] = ((c >= u'0' && c <= u'9') || (showSign && c == u'-')) ? c : Blank;
    }
    setText(shaped);
    setCursorPosition(0);
}

// Returns position itself when it is a slot, and the shape's size or more when no slot follows.
int MaskEdit::nextSlot(int position) const
{
    while (position < m_shape.size() && !isSlot(position)) {
        ++position;
    }
    return position;
}

// Searches strictly before position; -1 means there is no slot to the left.
int MaskEdit::previousSlot(int position) const
{
    --position;
    while (position >= 0 && !isSlot(position)) {
        --position;
    }
    return position;
}

// The range is half-open, and literals inside it stay.
void MaskEdit::blankRange(int from, int to)
{
    QString t = text();
    for (int i = from; i < to && i < t.size(); ++i) {
        if (isSlot(i)) {
            t[i] = Blank;
        }
    }
    setText(t);
}

void MaskEdit::typeDigits(const QString &digits)
{
    int position = cursorPosition();
    if (hasSelectedText()) {
        position = selectionStart();
        blankRange(selectionStart(), selectionEnd());
    }
    QString t = text();
    for (QChar c : digits) {
        // Literals are stepped over, so in "#.###" a digit typed at 1 lands at 2. Digits beyond
        // the last slot are dropped.
        position = nextSlot(position);
        if (position >= t.size()) {
            break;
        }
        t[position] = c;
        ++position;
    }
    setText(t);
    // In "##-##-##" a digit at 1 leaves the cursor at 3, past the hyphen; after the last slot it
    // stays behind that slot.
    setCursorPosition(nextSlot(position) < t.size() ? nextSlot(position) : position);
}

void MaskEdit::keyPressEvent(QKeyEvent *event)
{
    if (isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Keypad digits carry a modifier of their own, which must not stop them from counting as plain
    // digits.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (event == QKeySequence::Paste) {
        QString digits;
        for (QChar c : QApplication::clipboard()->text()) {
            if (c >= u'0' && c <= u'9') {
                digits += c;
            }
        }
        typeDigits(digits);
        return;
    }
    if (event == QKeySequence::Cut) {
        // Copied first, because blanking loses the selection.
        copy();
        const int start = selectionStart();
        blankRange(start, start + static_cast<int>(selectedText().size()));
        setCursorPosition(start);
        return;
    }
    if (event == QKeySequence::Copy || event == QKeySequence::SelectAll) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        QLineEdit::keyPressEvent(event);
        return;
    case Qt::Key_Backspace: {
        if (hasSelectedText()) {
            const int start = selectionStart();
            blankRange(start, selectionEnd());
            setCursorPosition(start);
            return;
        }
        // With the cursor at 3 in "##-##-##" this finds slot 1, and the hyphen stays.
        const int slot = previousSlot(cursorPosition());
        if (slot >= 0) {
            blankRange(slot, slot + 1);
            setCursorPosition(slot);
        }
        return;
    }
    case Qt::Key_Delete: {
        if (hasSelectedText()) {
            const int start = selectionStart();
            blankRange(start, selectionEnd());
            setCursorPosition(start);
            return;
        }
        const int position = cursorPosition();
        const int slot = nextSlot(position);
        if (slot < m_shape.size()) {
            blankRange(slot, slot + 1);
        }
        // The cursor stays put, so a repeated Delete meets the same slot again.
        setCursorPosition(position);
        return;
    }
    default:
        break;
    }
    const QString typed = event->text();
    if (mods == Qt::NoModifier && typed.size() == 1 && typed.at(0) >= u'0' && typed.at(0) <= u'9') {
        typeDigits(typed);
        return;
    }
    if (mods == Qt::NoModifier && !typed.isEmpty() && typed.at(0).isPrint()) {
        // Nothing but digits go into a slot; the shape stays as it is.
        return;
    }
    // Everything else (Tab, Enter, function keys) is not the field's.
    event->ignore();
}

void MaskEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // QLineEdit selects everything on Tab focus, and the first digit typed would then blank every
    // slot. A click keeps the cursor where it landed.
    if (event->reason() != Qt::MouseFocusReason) {
        setCursorPosition(0);
        deselect();
    }
}

QSize MaskEdit::sizeHint() const
{
    const QFontMetrics fm(font());
    QStyleOptionFrame option;
    initStyleOption(&option);
    // One digit wider than the shape: "##-##-##" gets the width of nine zeros plus 8 pixels.
    const int width = fm.horizontalAdvance(QString(static_cast<int>(m_shape.size()) + 1, u'0')) + 8;
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, fm.height() + 2), this);
}

QSize MaskEdit::minimumSizeHint() const
{
    return sizeHint();
}

} // namespace korvale
