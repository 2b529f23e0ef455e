// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/PopupMenuWidget.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvale {

namespace {
// Builds a menu as a horizontal row of vertical columns, in which each item is a QAction paired
// with a flat button that fires it. Items go into the column m_column points to, so addColumn has
// to run before the first addItem. popup sizes, places and shows the frame, then gives the first
// button the keyboard, from where keyPressEvent moves the focus.
constexpr int ItemTextWidth = 15;
} // namespace

PopupMenuWidget::PopupMenuWidget(QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
}

void PopupMenuWidget::addColumn(const QString &heading)
{
    // The cast is unchecked: it holds because the constructor installs a QHBoxLayout on this
    // widget.
    auto *row = static_cast<QHBoxLayout *>(layout());
    if (m_column) {
        auto *bar = new QFrame(this);
        bar->setFrameShape(QFrame::VLine);
        bar->setFrameShadow(QFrame::Sunken);
        row->addWidget(bar);
    }
    m_column = new QVBoxLayout;
    m_column->setSpacing(0);
    auto *title = new QLabel(QStringLiteral(" ") + heading, this);
    title->setEnabled(false);
    title->setMinimumHeight(20);
    m_column->addWidget(title);
    row->addLayout(m_column);
    m_column->addStretch(1);
}

QAction *PopupMenuWidget::addItem(const QString &objectName, const QString &text, const QString &keyText)
{
    auto *action = new QAction(text, this);
    action->setObjectName(objectName);
    addAction(action);
    auto *button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Pads the text to 15 characters so that the keys start at one column: a text of 4 characters
    // gets 11 spaces. A text of 15 or more gets none.
    button->setText(keyText.isEmpty() ? text : text.leftJustified(ItemTextWidth, u' ') + keyText);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setMinimumHeight(20);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setStyleSheet(QStringLiteral("QToolButton { text-align: left; padding: 1px 6px; }"));
    connect(button, &QToolButton::clicked, this, [this, action]() {
        // The menu closes before the action runs, so a window the action opens does not come up
        // under an open popup.
        hide();
        action->trigger();
    });
    // The stretch stays last in the column.
    m_column->insertWidget(m_column->count() - 1, button);
    m_items.append(button);
    return action;
}

void PopupMenuWidget::popup(const QPoint &globalPosition)
{
    adjustSize();
    QPoint position = globalPosition;
    if (const QScreen *screen = QApplication::screenAt(globalPosition)) {
        const QRect area = screen->availableGeometry();
        // Moves the menu left or up when it would pass the screen's edge: 200 wide, with right()
        // at 1919, it starts at 1719 at most.
        position.setX(std::min(position.x(), area.right() - width()));
        position.setY(std::min(position.y(), area.bottom() - height()));
    }
    move(position);
    show();
    if (!m_items.isEmpty()) {
        m_items.first()->setFocus(Qt::PopupFocusReason);
    }
}

void PopupMenuWidget::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        hide();
        return;
    case Qt::Key_Down:
    case Qt::Key_Right:
        focusNextChild();
        return;
    case Qt::Key_Up:
    case Qt::Key_Left:
        focusPreviousChild();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // click() emits the same signal as the mouse, so Enter also hides the menu before the
        // action is triggered.
        if (auto *button = qobject_cast<QToolButton *>(focusWidget())) {
            button->click();
        }
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

} // namespace korvale
