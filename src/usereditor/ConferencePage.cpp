// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/ConferencePage.h"

#include "bbsfiles/BbsConfig.h"
#include "widgets/AccessibleNameGui.h"
#include "widgets/Cp437Gui.h"
#include "widgets/NamedButtonGui.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvale {

// Shows the user's conferences as two lists with four buttons between them. A button handler
// passes the user, the names and m_lines to the matching list function, which changes flags and
// lines; apply() then copies the rewritten lines to both widgets. fill() has to run before the
// buttons are used, since it gives m_lines and the widgets their rows. The page keeps references
// to the user and the names, so both must outlive it.
ConferencePage::ConferencePage(UserRecord &currentUser, const ConferenceNames &names, QWidget *parent)
    : UserFieldsPage(parent)
    , m_user(currentUser)
    , m_names(names)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    m_page = new QGroupBox(this);
    m_page->setObjectName(QStringLiteral("TUPage2"));
    outer->addWidget(m_page);
    auto *page = new QVBoxLayout(m_page);
    page->setContentsMargins(8, 6, 8, 6);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(2);
    // The caption goes in grid row 0 and the list in row 1. The lists take columns 0 and 2, which
    // leaves column 1 for the buttons.
    const auto makeList = [&](const char *name, const QString &caption, int column) {
        auto *list = new QListWidget(m_page);
        list->setObjectName(QString::fromLatin1(name));
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setUniformItemSizes(true);
        auto *label = new QLabel(caption, m_page);
        label->setBuddy(list);
        NameAfterCaption(list, caption);
        grid->addWidget(label, 0, column);
        grid->addWidget(list, 1, column);
        return list;
    };
    m_all = makeList("TUConfAll", QStringLiteral("All Conferences:"), 0);
    m_sel = makeList("TUConfSel", QStringLiteral("Access to Conference:"), 2);

    auto *buttons = new QVBoxLayout;
    buttons->addStretch(1);
    const auto makeButton = [&](const char *name, const QString &caption, void (ConferencePage::*handler)()) {
        QPushButton *button = NamedPushButton(caption, QString::fromLatin1(name), m_page);
        connect(button, &QPushButton::clicked, this, handler);
        buttons->addWidget(button);
    };
    makeButton("TUConfAdd", QStringLiteral(">> Add >>"), &ConferencePage::addSelectedConferences);
    makeButton("TUConfDel", QStringLiteral("<< Del <<"), &ConferencePage::removeSelectedConferences);
    buttons->addSpacing(16);
    makeButton("TUConfAddAll", QStringLiteral("AddAll >>"), &ConferencePage::addAllConferences);
    makeButton("TUConfDelAll", QStringLiteral("<< DelAll"), &ConferencePage::removeAllConferences);
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    page->addLayout(grid, 1);
    page->addWidget(makeCommonButtons(QStringLiteral("2"), "TUPresets2"));
}

void ConferencePage::fill()
{
    m_page->setTitle(
        QStringLiteral("Conference Access for : ") + fromCp437(m_user.get(UserRecord::UserName)));
    // m_lines stays as the working copy that the button functions edit in place, so it must match
    // the widgets row for row.
    m_lines = FillConferenceLists(m_user, m_names);
    // Both lists always hold 200 lines: refill them in place, no selection kept.
    const auto load = [](QListWidget *list, const std::vector<std::string> &lines) {
        // Changing an item's text does not deselect it, so without this the rows picked for the
        // previous user would stay picked for the next one.
        list->clearSelection();
        // On the first fill the list is empty and the items are created; later fills find the same
        // count and change only the texts.
        if (list->count() != static_cast<int>(lines.size())) {
            list->clear();
            for (const std::string &line : lines) {
                list->addItem(fromCp437(line));
            }
            return;
        }
        for (int i = 0; i < list->count(); ++i) {
            list->item(i)->setText(fromCp437(lines[static_cast<std::size_t>(i)]));
        }
    };
    load(m_all, m_lines.all);
    load(m_sel, m_lines.sel);
}

// Takes a snapshot with one flag per row: row 0 stands for conference 1. The button functions work
// from this copy, so deselecting rows in apply() cannot disturb them.
std::vector<bool> ConferencePage::selection(const QListWidget *list) const
{
    std::vector<bool> selected(static_cast<std::size_t>(list->count()), false);
    for (int i = 0; i < list->count(); ++i) {
        selected[static_cast<std::size_t>(i)] = list->item(i)->isSelected();
    }
    return selected;
}

// Each index is refreshed in both lists, because granting or revoking a conference swaps its named
// line and its placeholder.
void ConferencePage::apply(const std::vector<int> &replaced)
{
    for (int line : replaced) {
        // The pairs hold pointers to the line vectors, so the texts are not copied for each
        // replaced row.
        for (auto [list, texts] : { std::pair { m_all, &m_lines.all }, std::pair { m_sel, &m_lines.sel } }) {
            QListWidgetItem *item = list->item(line);
            item->setText(fromCp437((*texts)[static_cast<std::size_t>(line)]));
            item->setSelected(false);
        }
    }
}

// Reads the selection of the left list only; what is selected on the right plays no part, though a
// replaced row is deselected there too.
void ConferencePage::addSelectedConferences()
{
    apply(AddConferences(m_user, m_names, selection(m_all), m_lines));
}

void ConferencePage::removeSelectedConferences()
{
    apply(DelConferences(m_user, m_names, selection(m_sel), m_lines));
}

// Ignores the selection. Rows of nameless conferences are not in the returned indexes, so a
// selection on them stays.
void ConferencePage::addAllConferences()
{
    apply(AddAllConferences(m_user, m_names, m_lines));
}

void ConferencePage::removeAllConferences()
{
    apply(DelAllConferences(m_user, m_names, m_lines));
}

} // namespace korvale
