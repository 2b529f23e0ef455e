// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/LastCallerPage.h"

#include "bbsfiles/BbsState.h"
#include "bbsfiles/UserIndex.h"
#include "monitor/LastCalls.h"
#include "monitor/MonitorGui.h"
#include "widgets/AccessibleNameGui.h"
#include "widgets/Cp437Gui.h"
#include "widgets/FixedsysGui.h"
#include "widgets/MainFrame.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace korvale {

namespace {

// Shows the last callers as a fixed-width list and opens a chosen one in the user editor.
// refreshCallers does nothing until the calls are due; then LoadLastCalls yields lines with their
// matching names, and m_loaded decides between filling the list and putting one new line on top.
// Double click and Enter both end in PickUpCaller, which looks up the name stored with the line.
const QString CallerHeader
    = QStringLiteral(" # Username           Bps   Date  Time        Action      Up-Kb   Do-Kb   ");

// Each line keeps the name of the caller it shows, so that a double click opens
// that caller whatever calls the list left out.
constexpr int CallerNameRole = Qt::UserRole;

QListWidgetItem *callerItem(const std::string &line, const std::string &callerName)
{
    auto *item = new QListWidgetItem(fromCp437(line));
    // The name is stored as its original bytes, not as converted text, because PickUpCaller hands
    // it to the index search in that form.
    item->setData(CallerNameRole, QByteArray::fromStdString(callerName));
    return item;
}

} // namespace

LastCallerPage::LastCallerPage(BbsState &state, MainFrame &frame, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_frame(frame)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    m_header = makeColumnHeader(CallerHeader, QStringLiteral("Label1"), this);
    layout->addWidget(m_header);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ListBox2"));
    setUpColumnList(m_list);
    NameAfterCaption(m_list, QStringLiteral("Last callers"));
    m_list->setAccessibleDescription(CallerHeader.simplified());
    layout->addWidget(m_list, 1);

    connect(m_list, &QListWidget::itemDoubleClicked, this, [this]() { PickUpCaller(); });
    m_list->installEventFilter(this);
    m_frame.useGeneralHandlers(m_list, false, true);
}

bool LastCallerPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        if (handleCallerListKey(static_cast<QKeyEvent *>(event)->key())) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LastCallerPage::refreshCallers()
{
    if (!m_due) {
        return;
    }
    m_due = false;
    const bool update = m_loaded;
    const LastCallLoad load = LoadLastCalls(m_state.board, update, m_lastTopLine);
    if (!load.opened) {
        // Still due: a tick tries again (a node may hold the file for now).
        m_due = true;
        return;
    }
    for (std::size_t i = 0; i < load.lines.size(); ++i) {
        QListWidgetItem *item = callerItem(load.lines[i], load.callerNames[i]);
        // A full load comes newest first, so appending keeps that order; an update brings at most
        // one line, which belongs above the rest.
        if (update) {
            m_list->insertItem(0, item);
        } else {
            m_list->addItem(item);
        }
    }
    if (load.complete) {
        m_loaded = true;
    }
}

void LastCallerPage::startAfresh()
{
    // m_lastTopLine may stay: with m_loaded false the next load is a full one, and LoadLastCalls
    // clears the old line once the file is open.
    m_list->clear();
    m_due = true;
    m_loaded = false;
}

void LastCallerPage::PickUpCaller()
{
    const QListWidgetItem *item = m_list->currentItem();
    if (item == nullptr) {
        return;
    }
    const std::string name = item->data(CallerNameRole).toByteArray().toStdString();
    const std::int32_t found = FindUserInIndex(m_state.board, name);
    // A caller whose name is not in the index leaves the editor as it is.
    if (found < 0) {
        return;
    }
    if (m_frame.openUser(found) != MainFrame::OpenResult::Kept) {
        m_frame.showUserEditorPage(2);
    }
}

bool LastCallerPage::handleCallerListKey(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        PickUpCaller();
        return true;
    }
    // The window gets the key first; false then lets the event filter pass the event on, so the
    // list's own keys keep working.
    m_frame.handleWindowKey(key);
    return false;
}

} // namespace korvale
