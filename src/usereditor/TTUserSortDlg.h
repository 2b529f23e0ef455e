// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace korvale {

struct BbsState;

// The sort dialog: finds the BBS directory itself, backs the user base up each
// time it is shown, and on "Sort" rewrites USERS.DAT in the chosen order.
class TTUserSortDlg : public QDialog
{
    Q_OBJECT
public:
    static const QString SortOrderTexts[7];

    // The state is kept by reference: the window learns its folders at start.
    explicit TTUserSortDlg(const BbsState &state, QWidget *parent = nullptr);

    // The preparation, once each time the dialog is shown: the directory, the
    // record count for the gauge, the backup copy.
    void prepareSort();
    // "Sort": one sort; the dialog then closes.
    void runSort();
    // The gauge's maximum and progress (a progress outside the range leaves the
    // gauge alone) and the label's text.
    void showProgress(int maximum, int progress, const QString &caption);

    // The board the dialog sorts: the installation active now.
    const Board &sortedBoard() const { return m_board; }
    bool sorting() const { return m_sorting; }
    // Whether the last showing rewrote USERS.DAT, and where each old record went.
    bool sorted() const { return m_sorted; }
    const std::vector<std::int32_t> &newNumberOf() const { return m_newNumberOf; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    const BbsState &m_state;
    Board m_board;
    std::uint16_t m_recordTotal = 0;
    bool m_sorting = false;
    bool m_sorted = false;
    // Why the backup of this showing failed (empty when it was made).
    std::string m_backupFailure;
    std::vector<std::int32_t> m_newNumberOf;
    QComboBox *m_order = nullptr;
    QLabel *m_label = nullptr;
    QProgressBar *m_gauge = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace korvale
