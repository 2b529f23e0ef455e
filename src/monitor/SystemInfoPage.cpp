// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/SystemInfoPage.h"

#include "bbsfiles/BbsState.h"
#include "bbsfiles/BbsStatsFile.h"
#include "dos/DosError.h"
#include "monitor/BoardUse.h"
#include "monitor/MonitorGui.h"
#include "widgets/AccessibleNameGui.h"
#include "widgets/Cp437Gui.h"
#include "widgets/FixedsysGui.h"
#include "widgets/MainFrame.h"
#include "widgets/MessageBoxGui.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace korvale {

namespace {

// Panels made here carry the grid that addValue relies on: captions in column 0 at their own
// width, values in column 1, which takes the remaining space.
QFrame *makePanel(const QString &name, QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setColumnStretch(1, 1);
    return panel;
}

} // namespace

SystemInfoPage::SystemInfoPage(BbsState &state, MainFrame &frame, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_frame(frame)
{
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("SystemInfo"), this);
    group->setObjectName(QStringLiteral("GroupBox7"));
    layout->addWidget(group);
    // The window has a fixed size and the panels need more height than the
    // page has: they keep their own height and the page scrolls, so that no
    // line is cut and the pending edits stay within reach.
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(group);
    m_scroll->setObjectName(QStringLiteral("SystemInfoScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The window's keys (F1..F8, Esc) keep working on this page.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    groupLayout->addWidget(m_scroll);
    auto *content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("SystemInfoPanels"));
    m_scroll->setWidget(content);
    auto *panels = new QVBoxLayout(content);
    panels->setSpacing(4);

    QFrame *panel = makePanel(QStringLiteral("Panel14"), content);
    m_bbsName
        = addValue(panel, QStringLiteral("BBS-Name:"), QStringLiteral("TSBBSName"), QStringLiteral("My BBS"));
    panels->addWidget(panel);
    panel = makePanel(QStringLiteral("Panel15"), content);
    m_sysopName = addValue(
        panel, QStringLiteral("SysOp-Name:"), QStringLiteral("TSBBSSysOp"), QStringLiteral("My Name"));
    panels->addWidget(panel);
    panel = makePanel(QStringLiteral("Panel7"), content);
    m_maxUser = addValue(panel, QStringLiteral("Total users:"), QStringLiteral("TSMaxUser"));
    m_userNew = addValue(panel, QStringLiteral("NewUser on System:"), QStringLiteral("TSUserNew"));
    panels->addWidget(panel);
    panel = makePanel(QStringLiteral("Panel9"), content);
    m_online = addValue(panel, QStringLiteral("User's logged in:"), QStringLiteral("TSOnline"));
    panels->addWidget(panel);
    panel = makePanel(QStringLiteral("Panel10"), content);
    m_totalCalls = addValue(panel, QStringLiteral("Total calls:"), QStringLiteral("TSTotalCalls"));
    m_todayCalls = addValue(panel, QStringLiteral("Today calls:"), QStringLiteral("TSTodayCalls"));
    panels->addWidget(panel);
    panel = makePanel(QStringLiteral("Panel11"), content);
    m_msgTotal = addValue(panel, QStringLiteral("Today written msgs total:"), QStringLiteral("TSmsgTotal"));
    m_msgSysOp = addValue(panel, QStringLiteral("Today written SysOp Msgs:"), QStringLiteral("TSMsgSysOp"));
    panels->addWidget(panel);
    panel = makePanel(QStringLiteral("Panel12"), content);
    m_todayUL = addValue(panel, QStringLiteral("Today UL:"), QStringLiteral("TSTodayUL"));
    m_todayDL = addValue(panel, QStringLiteral("Today DL:"), QStringLiteral("TSTodayDL"));
    panels->addWidget(panel);
    panel = makePanel(QStringLiteral("Panel13"), content);
    m_privateUL = addValue(panel, QStringLiteral("Today private UL:"), QStringLiteral("TSPrivateUL"));
    m_sysOpPaging = addValue(panel, QStringLiteral("Today SysOp paging:"), QStringLiteral("TSSysOpPaging"));
    panels->addWidget(panel);
    // The nodes that run in an emulator taking no locks are seen by their
    // open files only.
    panel = makePanel(QStringLiteral("Panel17"), content);
    m_boardOpen
        = addValue(panel, QStringLiteral("Other programs on the board:"), QStringLiteral("TSBoardOpen"));
    panels->addWidget(panel);
    panel = makePanel(QStringLiteral("Panel18"), content);
    m_usersOpen = addValue(panel, QStringLiteral("USERS.DAT open in:"), QStringLiteral("TSUsersOpen"));
    m_usersOpen->setWordWrap(true);
    panels->addWidget(panel);
    // Edits of users who were online, waiting for their logoff.
    panel = makePanel(QStringLiteral("PanelPending"), content);
    auto *pendingGrid = static_cast<QGridLayout *>(panel->layout());
    const QString pendingCaption = QStringLiteral("Pending edits:");
    pendingGrid->addWidget(new QLabel(pendingCaption, panel), 0, 0);
    m_pendingEdits = new QTableWidget(0, 8, panel);
    m_pendingEdits->setObjectName(QStringLiteral("TSPendingEdits"));
    NameAfterCaption(m_pendingEdits, pendingCaption);
    m_pendingEdits->setHorizontalHeaderLabels(
        { QStringLiteral("User"), QStringLiteral("Node"), QStringLiteral("Fields"), QStringLiteral("Age"),
            QStringLiteral("Status"), QString(), QString(), QString() });
    m_pendingEdits->setColumnHidden(7, true); // the id
    m_pendingEdits->verticalHeader()->hide();
    // The whole width of the page, and the long texts wrapped: the buttons
    // of each row stay in view without scrolling sideways.
    m_pendingEdits->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_pendingEdits->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_pendingEdits->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    m_pendingEdits->horizontalHeader()->setStretchLastSection(false);
    m_pendingEdits->setWordWrap(true);
    m_pendingEdits->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pendingEdits->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_pendingEdits->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pendingEdits->setSelectionMode(QAbstractItemView::NoSelection);
    m_pendingEdits->setFocusPolicy(Qt::NoFocus);
    // The header and two rows at least, four at most: more scroll in the list.
    const int rowHeight = m_pendingEdits->verticalHeader()->defaultSectionSize();
    const int chrome = m_pendingEdits->horizontalHeader()->sizeHint().height()
        + m_pendingEdits->horizontalScrollBar()->sizeHint().height() + 2 * m_pendingEdits->frameWidth();
    m_pendingEdits->setMinimumHeight(chrome + 2 * rowHeight);
    m_pendingEdits->setMaximumHeight(chrome + 4 * rowHeight);
    pendingGrid->addWidget(m_pendingEdits, 1, 0, 1, 2);
    panels->addWidget(panel);
    panels->addStretch(1);

    // A child of the page, and so of the main window: its ticks wait while an
    // operation waits.
    m_boardTimer.setParent(this);
    m_boardTimer.setObjectName(QStringLiteral("BoardUseTimer"));
    m_boardTimer.setInterval(BoardUseIntervalMs);
    connect(&m_boardTimer, &QTimer::timeout, this, &SystemInfoPage::refreshBoardUse);
}

void SystemInfoPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshBoardUse();
    m_boardTimer.start();
}

void SystemInfoPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_boardTimer.stop();
}

void SystemInfoPage::refreshBoardUse()
{
    const BoardUseCaptions captions = BoardUseText(ScanBoardUse(m_state.board));
    m_boardOpen->setText(QString::fromLocal8Bit(captions.programs));
    m_usersOpen->setText(QString::fromLocal8Bit(captions.userBase));
}

QLabel *SystemInfoPage::addValue(
    QWidget *panel, const QString &caption, const QString &name, const QString &initial)
{
    // The cast is unchecked, so the panel must come from makePanel, whose layout is a QGridLayout.
    auto *grid = static_cast<QGridLayout *>(panel->layout());
    // An empty QGridLayout already reports one row, so the count alone cannot tell an empty panel
    // from one with a single value. The look at cell (0, 0) does: in Panel7 "Total users:" finds
    // it empty and takes row 0, then "NewUser on System:" finds it filled and takes row 1.
    const int row = grid->rowCount() > 0 && grid->itemAtPosition(0, 0) != nullptr ? grid->rowCount() : 0;
    auto *fixed = new QLabel(caption, panel);
    auto *value = new QLabel(initial, panel);
    value->setObjectName(name);
    value->setFont(fixedsysFont());
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Selectable, but never the focus: the window's keys (F1..F8, Esc) keep
    // working after a click on a value.
    value->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(fixed, row, 0);
    grid->addWidget(value, row, 1);
    return value;
}

void SystemInfoPage::refreshStatistics()
{
    // BBS.DAT held by a node (a tick tries once): the last values stay, and
    // the next tick reads again.
    m_statisticsDue = ReadBbsStats(m_state.board, m_stats) == DosAccessDenied;
    StatsContext context;
    context.bbsName = m_state.config.get(BbsConfig::BbsName);
    context.sysopName = m_state.sysopName();
    context.userCount = m_state.userCount;
    context.newUserCount = m_state.newUserCount;
    context.usersOnline = m_state.usersOnline;
    const StatsCaptions captions = BuildStatsCaptions(m_stats, context);
    m_bbsName->setText(fromCp437(captions.bbsName));
    m_sysopName->setText(fromCp437(captions.sysopName));
    m_maxUser->setText(fromCp437(captions.maxUser));
    m_userNew->setText(fromCp437(captions.userNew));
    m_online->setText(fromCp437(captions.online));
    m_totalCalls->setText(fromCp437(captions.totalCalls));
    m_todayCalls->setText(fromCp437(captions.todayCalls));
    m_msgTotal->setText(fromCp437(captions.msgTotal));
    m_msgSysOp->setText(fromCp437(captions.msgSysOp));
    m_todayUL->setText(fromCp437(captions.todayUL));
    m_todayDL->setText(fromCp437(captions.todayDL));
    m_privateUL->setText(fromCp437(captions.privateUL));
    m_sysOpPaging->setText(fromCp437(captions.sysOpPaging));

    if (!m_warningsArmed) {
        return;
    }
    const std::string warning = m_warnings.check(m_stats, m_state.newUserCount, context.sysopName);
    if (!warning.empty()) {
        // The box does not wait for its OK: the node watcher and the last
        // callers go on refreshing behind it, and a newer warning replaces
        // the text of a box still open.
        MessageBoxGui::notice(this, messageTextFromCp437(warning));
    }
}

void SystemInfoPage::showPendingEdits(const QList<PendingEditLine> &lines)
{
    if (lines == m_pendingLines) {
        return;
    }
    const auto sameIds = [&]() {
        if (lines.size() != m_pendingLines.size()) {
            return false;
        }
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].id != m_pendingLines[i].id) {
                return false;
            }
        }
        return true;
    };
    if (!sameIds()) {
        // New rows, new buttons; each button acts on its own edit, whatever
        // the rows are by the time it is clicked.
        m_pendingEdits->setRowCount(0);
        m_pendingEdits->setRowCount(static_cast<int>(lines.size()));
        for (int row = 0; row < lines.size(); ++row) {
            const QString id = lines[row].id;
            auto *apply = new QPushButton(QStringLiteral("Apply now"), m_pendingEdits);
            apply->setObjectName(QStringLiteral("TSPendingApply"));
            connect(apply, &QPushButton::clicked, this, [this, id]() { emit applyPendingEditClicked(id); });
            auto *discard = new QPushButton(QStringLiteral("Discard"), m_pendingEdits);
            discard->setObjectName(QStringLiteral("TSPendingDiscard"));
            connect(
                discard, &QPushButton::clicked, this, [this, id]() { emit discardPendingEditClicked(id); });
            m_pendingEdits->setCellWidget(row, 5, apply);
            m_pendingEdits->setCellWidget(row, 6, discard);
        }
    }
    for (int row = 0; row < lines.size(); ++row) {
        const PendingEditLine &line = lines[row];
        const QString texts[]
            = { line.user, line.node, line.fields, line.age, line.status, QString(), QString(), line.id };
        for (int column = 0; column < 8; ++column) {
            if (column == 5 || column == 6) {
                continue;
            }
            QTableWidgetItem *item = m_pendingEdits->item(row, column);
            if (!item) {
                item = new QTableWidgetItem;
                m_pendingEdits->setItem(row, column, item);
            }
            item->setText(texts[column]);
        }
    }
    m_pendingLines = lines;
}

} // namespace korvale
