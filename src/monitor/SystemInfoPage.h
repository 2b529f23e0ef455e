// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/BbsStatsRecord.h"
#include "monitor/SystemStats.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QTableWidget;

namespace korvale {

struct BbsState;
class MainFrame;

// One line of the list of pending edits, as the page shows it.
struct PendingEditLine
{
    QString id;
    QString user;
    QString node;
    QString fields;
    QString age;
    QString status;
    bool operator==(const PendingEditLine &other) const = default;
};

// The "SystemInfo   F3" page: the day's statistics from BBS.DAT, and the
// other programs that have the board open.
class SystemInfoPage : public QWidget
{
    Q_OBJECT
public:
    // While the page is shown, the look for the programs that have the board
    // open is repeated this often (a look through /proc costs a few
    // milliseconds: not worth each tick of the main timer).
    static constexpr int BoardUseIntervalMs = 5000;

    SystemInfoPage(BbsState &state, MainFrame &frame, QWidget *parent = nullptr);

    // Refreshes the labels and, once the warnings are armed, shows the warning
    // box when a count changed.
    void refreshStatistics();
    // The warnings are armed by the first tick of the timer on a board, so
    // that what the board held at the start is remembered before a box shows.
    bool warningsArmed() const { return m_warningsArmed; }
    void setWarningsArmed(bool armed) { m_warningsArmed = armed; }
    // The last refresh found BBS.DAT held by a node.
    bool statisticsDue() const { return m_statisticsDue; }
    // Looks again which programs have the board open.
    void refreshBoardUse();
    // The list of the sysop's changes that wait for their users' logoff,
    // each with "Apply now" and "Discard".
    void showPendingEdits(const QList<PendingEditLine> &lines);
    QTableWidget *pendingEditList() const { return m_pendingEdits; }

signals:
    void applyPendingEditClicked(const QString &id);
    void discardPendingEditClicked(const QString &id);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QLabel *addValue(
        QWidget *panel, const QString &caption, const QString &name, const QString &initial = QString());

    BbsState &m_state;
    MainFrame &m_frame;
    // The last record read (zeros before the first read) and the warned counts.
    BbsStatsRecord m_stats;
    StatsWarnings m_warnings;
    bool m_statisticsDue = false;
    bool m_warningsArmed = false;

    QLabel *m_bbsName = nullptr;
    QLabel *m_sysopName = nullptr;
    QLabel *m_maxUser = nullptr;
    QLabel *m_userNew = nullptr;
    QLabel *m_online = nullptr;
    QLabel *m_totalCalls = nullptr;
    QLabel *m_todayCalls = nullptr;
    QLabel *m_msgTotal = nullptr;
    QLabel *m_msgSysOp = nullptr;
    QLabel *m_todayUL = nullptr;
    QLabel *m_todayDL = nullptr;
    QLabel *m_privateUL = nullptr;
    QLabel *m_sysOpPaging = nullptr;
    QLabel *m_boardOpen = nullptr;
    QLabel *m_usersOpen = nullptr;
    QScrollArea *m_scroll = nullptr;
    QTableWidget *m_pendingEdits = nullptr;
    QList<PendingEditLine> m_pendingLines;
    QTimer m_boardTimer;
};

} // namespace korvale
