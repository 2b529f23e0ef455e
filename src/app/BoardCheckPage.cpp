// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/BoardCheckPage.h"

#include "bbsfiles/BbsState.h"
#include "widgets/AccessibleNameGui.h"
#include "widgets/Cp437Gui.h"
#include "widgets/MainFrame.h"
#include "widgets/MessageBoxGui.h"
#include "widgets/NamedButtonGui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvale {

namespace {

// A line of the check: the board's texts are code page 437.
QString lineText(const std::string &line)
{
    return fromCp437(line);
}

} // namespace

// Builds the page and ties it together: Check runs runCheck, Repair runs repairChosen, and a
// change of row in the list asks updateRepairButton whether Repair applies to it. The board itself
// is not read until runCheck is called.
BoardCheckPage::BoardCheckPage(BbsState &state, MainFrame &frame, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_frame(frame)
{
    auto *layout = new QVBoxLayout(this);
    m_summary
        = new QLabel(QStringLiteral("Check reads every file of the board and lists what is broken."), this);
    m_summary->setObjectName(QStringLiteral("BoardCheckSummary"));
    m_summary->setWordWrap(true);
    m_summary->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_summary);
    m_findings = new QListWidget(this);
    m_findings->setObjectName(QStringLiteral("BoardCheckList"));
    NameAfterCaption(m_findings, QStringLiteral("Findings"));
    m_findings->setWordWrap(true);
    m_findings->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_findings, 1);
    auto *buttons = new QHBoxLayout;
    m_check = NamedPushButton(QStringLiteral("&Check"), QStringLiteral("BoardCheckRun"), this);
    m_repair = NamedPushButton(QStringLiteral("&Repair"), QStringLiteral("BoardCheckRepair"), this);
    // No report exists yet, so there is nothing to repair; from the first check on
    // updateRepairButton decides.
    m_repair->setEnabled(false);
    buttons->addWidget(m_check);
    buttons->addWidget(m_repair);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(m_check, &QPushButton::clicked, this, &BoardCheckPage::runCheck);
    connect(m_repair, &QPushButton::clicked, this, &BoardCheckPage::repairChosen);
    connect(m_findings, &QListWidget::currentRowChanged, this, &BoardCheckPage::updateRepairButton);
    for (QWidget *control : { static_cast<QWidget *>(m_check), static_cast<QWidget *>(m_repair),
             static_cast<QWidget *>(m_findings) }) {
        m_frame.useGeneralHandlers(control);
    }
}

// Replaces the whole report before the list is rebuilt, because updateRepairButton reads m_report
// while the list changes.
void BoardCheckPage::runCheck()
{
    m_report = CheckBoard(m_state.board);
    showReport();
}

void BoardCheckPage::showReport()
{
    m_findings->clear();
    // One item per finding, in report order: the row in the list is the index into
    // m_report.findings, and updateRepairButton and repairChosen rely on that. Sorting or
    // filtering the list alone would make them pick the wrong finding.
    for (const BoardFinding &finding : m_report.findings) {
        m_findings->addItem(lineText(BoardFindingLine(finding)));
    }
    m_summary->setText(lineText(BoardCheckSummaryText(m_report, "choose one and press Repair")));
    if (m_findings->count() > 0) {
        m_findings->setCurrentRow(0);
    }
    // Called directly as well, since an empty list selects no row and so may send no signal after
    // the refill.
    updateRepairButton();
}

void BoardCheckPage::updateRepairButton()
{
    const int row = m_findings->currentRow();
    // With no row chosen currentRow() is -1, so the range is tested before the index is used; the
    // signal can also arrive while showReport clears and refills the list.
    m_repair->setEnabled(m_report.checked && row >= 0 && row < static_cast<int>(m_report.findings.size())
        && m_report.findings[static_cast<std::size_t>(row)].repair != BoardRepair::None);
}

void BoardCheckPage::repairChosen()
{
    const int row = m_findings->currentRow();
    // The same tests as in updateRepairButton, because this method is public and can be called
    // while the button is disabled.
    if (!m_report.checked || row < 0 || row >= static_cast<int>(m_report.findings.size())) {
        return;
    }
    // A copy, so the finding the sysop confirms is the one repaired, even if m_report is replaced
    // meanwhile.
    const BoardFinding finding = m_report.findings[static_cast<std::size_t>(row)];
    if (finding.repair == BoardRepair::None) {
        return;
    }
    if (!MessageBoxGui::question(window(), lineText(BoardRepairText(finding)))) {
        return;
    }
    const BoardRepairResult result = RepairBoardFinding(m_state.board, finding, &m_state.newUserCount);
    // What changed shows at once: the check runs again before the answer.
    runCheck();
    if (result.done) {
        MessageBoxGui::information(window(), QStringLiteral("<<< %1 >>>").arg(lineText(result.text)));
    } else {
        MessageBoxGui::warning(window(), lineText(result.text));
    }
}

} // namespace korvale
