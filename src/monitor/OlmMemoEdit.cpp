// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/OlmMemoEdit.h"

#include "widgets/Cp437Gui.h"

#include <QKeyEvent>
#include <QMimeData>

namespace korvale {

namespace {

// Printable characters must have a code page 437 byte; control characters (line
// ends, tabs) are the edit's own business.
bool writable(const QString &text)
{
    for (QChar ch : text) {
        // U+2029 is the Unicode paragraph separator. It passes like the control characters,
        // although it lies above 32.
        if (ch.unicode() >= 32 && ch != QChar(0x2029) && !isCp437(ch)) {
            return false;
        }
    }
    return true;
}

} // namespace

OlmMemoEdit::OlmMemoEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
    // Tab moves to the next control instead of entering a tab character.
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::NoWrap);
}

std::vector<std::string> OlmMemoEdit::memoLines() const
{
    std::vector<std::string> lines;
    const QString text = toPlainText();
    if (text.isEmpty()) {
        return lines;
    }
    // Only one empty part at the end is dropped, so blank lines typed before it stay: "a\n\n"
    // gives "a" and an empty line.
    QStringList parts = text.split(QLatin1Char('\n'));
    if (parts.size() > 1 && parts.last().isEmpty()) {
        parts.removeLast();
    }
    for (const QString &part : parts) {
        lines.push_back(toCp437(part));
    }
    return lines;
}

void OlmMemoEdit::keyPressEvent(QKeyEvent *event)
{
    // A refused key is accepted as handled, so that it does not travel on to the parent widget.
    // Keys without text, such as the arrows, go to the base class.
    if (!event->text().isEmpty() && !writable(event->text())) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool OlmMemoEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void OlmMemoEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasText()) {
        return;
    }
    QString text = source->text();
    // A paste is filtered rather than refused: characters without a code page byte drop out, and
    // line ends and tabs stay.
    text.removeIf([](QChar ch) { return ch.unicode() >= 32 && !isCp437(ch); });
    insertPlainText(text);
}

} // namespace korvale
