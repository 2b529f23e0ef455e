// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/HistoryDialog.h"

#include "widgets/Cp437Gui.h"
#include "widgets/FixedsysGui.h"
#include "widgets/MessageBoxGui.h"
#include "widgets/NamedButtonGui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

namespace korvale {

// Shows one user's change history and reports history failures, but writes nothing itself. The
// constructor builds the widgets once; setLines then fills them for a user and can be called again
// for another. Control leaves through exec(): the undo button ends it with UndoRequested, Close
// with the ordinary rejected result, and the caller acts on that value.
HistoryDialog::HistoryDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("HistoryDialog"));
    setModal(true);
    resize(720, 360);
    auto *layout = new QVBoxLayout(this);
    m_model = new QStringListModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("HistoryList"));
    m_list->setFont(fixedsysFont());
    m_list->setModel(m_model);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the view take one row's size for all of them, so a long history need not be measured
    // row by row.
    m_list->setUniformItemSizes(true);
    layout->addWidget(m_list, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("HistoryStatus"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    auto *buttons = new QHBoxLayout;
    m_undo = NamedPushButton(QStringLiteral("&Undo last save"), QStringLiteral("HistoryUndo"), this);
    QPushButton *close = NamedPushButton(QStringLiteral("&Close"), QStringLiteral("HistoryClose"), this);
    buttons->addWidget(m_undo);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // The undo writes once the dialog has closed, so that it runs as the
    // form's own operation and this button cannot start it twice.
    connect(m_undo, &QPushButton::clicked, this, [this]() { done(UndoRequested); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void HistoryDialog::setLines(
    const std::vector<HistoryEntry> &lines, const std::string &name, const QString &status)
{
    setWindowTitle(QStringLiteral("History of %1").arg(fromCp437(name)));
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(lines.size()));
    for (const HistoryEntry &entry : lines) {
        texts << fromCp437(DescribeHistoryEntry(entry));
    }
    m_model->setStringList(texts);
    QString shown = status;
    if (lines.empty()) {
        // With no lines the label says so first and puts the reading's status on a second line, so
        // that neither hides the other.
        shown = QStringLiteral("No change of %1 is recorded.").arg(fromCp437(name))
            + (status.isEmpty() ? QString() : QStringLiteral("\n") + status);
    }
    m_status->setText(shown);
    m_status->setVisible(!shown.isEmpty());
    // Undo is offered only when the lines hold a save that can be undone; a history can have lines
    // and still leave the button disabled.
    m_undo->setEnabled(LastUndoableSave(lines) != nullptr);
    if (m_model->rowCount() > 0) {
        // Replacing the string list resets the model and drops the current row, so the first one,
        // the newest change, is chosen again each time.
        m_list->setCurrentIndex(m_model->index(0));
    }
}

void HistoryDialog::noticeFailure(QWidget *parent)
{
    // An empty text means there is nothing to report, so this can be called after every write.
    const std::string failure = TakeHistoryFailure();
    if (!failure.empty()) {
        MessageBoxGui::notice(parent, QString::fromLocal8Bit(failure.c_str()));
    }
}

} // namespace korvale
