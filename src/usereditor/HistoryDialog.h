// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/ChangeHistory.h"

#include <QDialog>

#include <vector>

class QLabel;
class QListView;
class QPushButton;
class QStringListModel;

namespace korvale {

// The history of the user the form shows, newest change first, with "Undo
// last save". The dialog only shows: the undo itself is the form's, once the
// dialog has closed with UndoRequested.
class HistoryDialog : public QDialog
{
    Q_OBJECT
public:
    // The result of exec() when the sysop asked for the undo.
    static constexpr int UndoRequested = 2;

    explicit HistoryDialog(QWidget *parent = nullptr);

    // The user's lines (newest first), the user's name (code page 437), and
    // what the reading met (skipped lines, a setting that could not be read).
    void setLines(const std::vector<HistoryEntry> &lines, const std::string &name, const QString &status);

    // After a write: the notice that the history could not note it, when it
    // could not (the write itself stands).
    static void noticeFailure(QWidget *parent);

private:
    QStringListModel *m_model = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_undo = nullptr;
};

} // namespace korvale
