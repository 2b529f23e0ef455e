// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/UserIndex.h"
#include "usereditor/UserListRows.h"

#include <QAbstractTableModel>

#include <memory>
#include <unordered_map>

namespace korvale {

// The rows of the user list. Row r is USERS.DAT record r. The texts of columns
// 0 to 3 come from the name index as last shown (a snapshot in memory, formatted
// only when a row is painted), or from a row rewritten after a save; column 4 is
// the node watcher's online mark. Rows beyond the shown entries keep what they
// showed before, like the cells of a grid.
class UserListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int ColumnCount = 5;

    explicit UserListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The grid's row count (at least 1).
    void setRows(int rows);
    // Writes columns 0 to 3 of the rows the index covers (up to the row count).
    void showIndex(std::shared_ptr<const UserIndexSnapshot> snapshot);
    // Rewrites columns 0 to 3 of one row.
    void setRow(int row, const UserListRow &texts);
    // Column 4: "N:3" or empty.
    void setOnlineMark(int row, const QString &mark);

    // The text of a cell as the grid shows it.
    QString cellText(int row, int column) const;

private:
    std::string rawText(int row, int column) const;

    int m_rows = 1;
    std::shared_ptr<const UserIndexSnapshot> m_snapshot;
    int m_shown = 0; // rows 0..m_shown-1 come from the snapshot unless rewritten
    std::unordered_map<int, UserListRow> m_rewritten;
    std::unordered_map<int, QString> m_marks;
};

} // namespace korvale
