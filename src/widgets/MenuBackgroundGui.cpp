// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/MenuBackgroundGui.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>

namespace korvale {

namespace {

QColor menuBackground(QPalette::ColorGroup group)
{
    return QApplication::palette("QMenu").color(group, QPalette::Window);
}

constexpr QPalette::ColorGroup Groups[] = { QPalette::Active, QPalette::Inactive, QPalette::Disabled };

// Only the background is the view's own: the text and the selection colours
// stay those of the palette it inherits. Nothing is set when the background
// is the menus' already (so the palette change that setting sends ends here).
void applyMenuBackground(QAbstractItemView *view)
{
    QPalette palette = view->palette();
    bool changed = false;
    for (const QPalette::ColorGroup group : Groups) {
        if (palette.color(group, QPalette::Base) != menuBackground(group)) {
            palette.setColor(group, QPalette::Base, menuBackground(group));
            changed = true;
        }
    }
    if (changed) {
        view->setPalette(palette);
    }
}

class MenuBackgroundKeeper : public QObject
{
public:
    explicit MenuBackgroundKeeper(QAbstractItemView *view)
        : QObject(view)
        , m_view(view)
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The palette the view inherits (the application's, a theme's) or
        // its style changed: the menus' colour may have too.
        if (watched == m_view
            && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange
                || event->type() == QEvent::StyleChange)) {
            applyMenuBackground(m_view);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView *m_view;
};

} // namespace

void UseMenuBackground(QAbstractItemView *view)
{
    applyMenuBackground(view);
    new MenuBackgroundKeeper(view);
}

} // namespace korvale
