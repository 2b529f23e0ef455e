// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>

class QAction;
class QVBoxLayout;

namespace korvale {

// A popup menu in columns: each column starts with a disabled heading, and a bar
// separates the columns. Items are QActions (found by objectName in tests);
// choosing one triggers it and closes the menu.
class PopupMenuWidget : public QFrame
{
    Q_OBJECT
public:
    explicit PopupMenuWidget(QWidget *parent = nullptr);

    // Starts a new column (after a bar when it is not the first) with its heading.
    void addColumn(const QString &heading);
    // An item of the current column: its text, and the text of its key in a
    // column of its own beside it (none when empty, as for an item whose text
    // names its key).
    QAction *addItem(const QString &objectName, const QString &text, const QString &keyText);
    // Opens the menu at a point in screen coordinates.
    void popup(const QPoint &globalPosition);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QVBoxLayout *m_column = nullptr;
    QList<QWidget *> m_items;
};

} // namespace korvale
