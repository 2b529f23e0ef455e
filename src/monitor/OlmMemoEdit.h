// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPlainTextEdit>

#include <string>
#include <vector>

namespace korvale {

// The online-message memo: a plain multi-line edit that refuses characters code
// page 437 cannot hold, since the message file is written in that code page.
class OlmMemoEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit OlmMemoEdit(QWidget *parent = nullptr);

    // The memo's lines as code page 437 bytes. An empty memo has no lines, and the
    // empty line after a final line end is not a line of its own.
    std::vector<std::string> memoLines() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
};

} // namespace korvale
