// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/TTUserSortDlg.h"

#include "bbsfiles/BbsHome.h"
#include "bbsfiles/BbsState.h"
#include "bbsfiles/UserBase.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/FileHelpers.h"
#include "dos/WaitHelpers.h"
#include "usereditor/NodeUseGui.h"
#include "usereditor/UserBaseReplace.h"
#include "usereditor/UserBaseSort.h"
#include "usereditor/UserMaintenanceText.h"
#include "widgets/AccessibleNameGui.h"
#include "widgets/Cp437Gui.h"
#include "widgets/FixedsysGui.h"
#include "widgets/MessageBoxGui.h"
#include "widgets/NamedButtonGui.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace korvale {

namespace {
// The number of records between two repaints: of the counts 1 to 1000, only 256, 512, 768 and the
// gauge's maximum of 999 pass the test in OKBtnClick.
constexpr int ProgressStep = 256;
} // namespace

// The position of a text is the value that OKBtnClick casts to SortOrder, so this list must keep
// the order of that enum.
const QString TTUserSortDlg::SortOrderTexts[7] = {
    QStringLiteral("[A - Z]  Username"),
    QStringLiteral("[TIME]   First Date"),
    QStringLiteral("[TIME]   Last Date"),
    QStringLiteral("[BYTES]  Uploaded bytes"),
    QStringLiteral("[BYTES]  Downloaded bytes"),
    QStringLiteral("[UPS]    Uploads "),
    QStringLiteral("[DOWNS]  Downloads"),
};

TTUserSortDlg::TTUserSortDlg(const BbsState &state, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_state(state)
{
    setObjectName(QStringLiteral("TUserSortDlg"));
    setWindowTitle(QStringLiteral("User Sort Dialog"));
    setFont(fixedsysFont());
    setModal(true);
    setFixedSize(307, 228);

    auto *layout = new QVBoxLayout(this);
    auto *bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::Panel);
    bevel->setFrameShadow(QFrame::Sunken);
    auto *bevelLayout = new QVBoxLayout(bevel);
    auto *group = new QGroupBox(QStringLiteral("Sort order"), bevel);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto *groupLayout = new QVBoxLayout(group);
    m_order = new QComboBox(group);
    m_order->setObjectName(QStringLiteral("ComboBox1"));
    NameAfterCaption(m_order, group->title());
    for (const QString &text : SortOrderTexts) {
        m_order->addItem(text);
    }
    m_order->setCurrentIndex(0);
    groupLayout->addWidget(m_order);
    bevelLayout->addWidget(group);
    m_label = new QLabel(bevel);
    m_label->setObjectName(QStringLiteral("Label1"));
    bevelLayout->addWidget(m_label);
    m_gauge = new QProgressBar(bevel);
    m_gauge->setObjectName(QStringLiteral("Gauge1"));
    m_gauge->setOrientation(Qt::Horizontal);
    m_gauge->setRange(0, 1);
    m_gauge->setValue(0);
    bevelLayout->addWidget(m_gauge);
    layout->addWidget(bevel, 1);

    auto *buttons = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("Sort"), this);
    m_ok->setObjectName(QStringLiteral("OKBtn"));
    m_ok->setDefault(true);
    m_cancel = NamedPushButton(QStringLiteral("Cancel"), QStringLiteral("CancelBtn"), this);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &TTUserSortDlg::runSort);
    connect(m_cancel, &QPushButton::clicked, this, &TTUserSortDlg::reject);
}

void TTUserSortDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Never while a sort runs: the copy would no longer be the base as it was.
    if (!event->spontaneous() && !m_sorting) {
        prepareSort();
    }
}

// Escape and closing the window also end up here, so disabling the Cancel button alone would not
// keep the dialog open during a sort.
void TTUserSortDlg::reject()
{
    if (!m_sorting) {
        QDialog::reject();
    }
}

void TTUserSortDlg::prepareSort()
{
    if (m_sorting) {
        return;
    }
    m_sorted = false;
    m_newNumberOf.clear();
    // The installation active now, as the marker tells; normally the board
    // the window shows.
    std::string sortDir = EnvDirectory("VELMORA");
    if (FileExists(m_state.board.installMarker())) {
        sortDir = SecondInstallationDir;
    }
    m_board = sortDir == m_state.board.bbsDir() && m_state.board.hasFolder()
        ? m_state.board
        : Board::resolve(m_state.board.programDir(), sortDir);
    m_recordTotal = static_cast<std::uint16_t>(CountUsers(m_board));
    showProgress(1, 0, QString());
    // The copy is written beside USERS.BAK and takes its name when complete:
    // a kill never leaves a part of it in place of the older backup, and a
    // USERS.BAK that is a second name of the base is replaced, not written into.
    m_backupFailure.clear();
    try {
        CopyDataFile(m_board.userBase(), m_board.userBaseBackup());
    } catch (const IoError &error) {
        m_backupFailure = error.cause().empty() ? std::string(error.what()) : error.cause();
        MessageBoxGui::error(this, QString::fromLocal8Bit(error.what()));
    }
}

void TTUserSortDlg::showProgress(int maximum, int progress, const QString &caption)
{
    m_gauge->setMaximum(maximum);
    if (progress >= m_gauge->minimum() && progress <= maximum) {
        m_gauge->setValue(progress);
    }
    m_label->setText(caption);
}

void TTUserSortDlg::runSort()
{
    if (m_sorting) {
        return;
    }
    m_sorting = true;
    m_cancel->setEnabled(false);
    // Whatever happens, even an I/O error on its way to the error box: Cancel
    // comes back and the dialog closes.
    struct Finish
    {
        TTUserSortDlg *dialog;
        ~Finish()
        {
            dialog->m_cancel->setEnabled(true);
            dialog->m_sorting = false;
            dialog->accept();
        }
    } finish { this };

    // The sort replaces the base: never without the copy of it that the
    // dialog made when shown.
    if (!m_backupFailure.empty()) {
        MessageBoxGui::information(this,
            QString::fromLocal8Bit(WithCause(SortAbortedText, BackupFailedText(m_backupFailure)).c_str()));
        return;
    }
    // A node that keeps USERS.DAT open, or opens it now and then, would write
    // its users' records at their old numbers into the sorted base.
    FileUseCheck use(m_board.userBase());
    if (!WatchForNodes(this, use, "USERS.DAT", NodeUseAction::Sort)) {
        return;
    }
    const int index = m_order->currentIndex();
    const auto order = static_cast<SortOrder>(index >= 0 && index < SortOrderCount ? index : 0);
    // The gauge ends one record early and stays there: its maximum is the
    // record count less one, in 16 bits.
    const int maximum = static_cast<std::uint16_t>(m_recordTotal - 1);
    const SortResult result = SortUserBase(
        m_board, order,
        [this, maximum](std::int32_t done, const std::string &lastName) {
            // The window repaints every few hundred records, and once the
            // gauge reaches its end; after that the label still follows, so
            // that it names the last user placed.
            if (done % ProgressStep == 0 || done == maximum) {
                showProgress(maximum, done, fromCp437(lastName));
                Delay(0);
            } else if (done > maximum) {
                showProgress(maximum, done, fromCp437(lastName));
            }
        },
        [&use]() { return !use.recheck().inUse(); });
    switch (result.outcome) {
    case RewriteOutcome::Done:
        m_sorted = true;
        m_newNumberOf = result.newNumberOf;
        WarnOldFileHolders(this, use, "USERS.DAT", NodeUseAction::Sort);
        break;
    case RewriteOutcome::InUse:
        ShowFileInUse(this, use.use(), "USERS.DAT", NodeUseAction::Sort);
        break;
    case RewriteOutcome::Aborted:
        MessageBoxGui::information(this, QString::fromLocal8Bit(WithCause(SortAbortedText, result.cause)));
        break;
    case RewriteOutcome::FlagsRenameFailed:
        MessageBoxGui::information(this,
            QString::fromLocal8Bit(
                WithCause(FlagsRenameFailedText(m_board, result.renameFrom, result.renameTo), result.cause)));
        break;
    case RewriteOutcome::BaseRenameFailed:
        MessageBoxGui::information(
            this, QString::fromLocal8Bit(WithCause(BaseRenameFailedText, result.cause)));
        break;
    }
}

} // namespace korvale
