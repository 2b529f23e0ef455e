// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/UserListModel.h"

#include "dos/TextHelpers.h"
#include "widgets/Cp437Gui.h"

#include <algorithm>

namespace korvale {

namespace {

// Feeds the user list view from three layers: the index snapshot, rows rewritten since, and online
// marks. A cell request goes through cellText, which takes column 4 from the marks and the others
// from rawText, where a rewritten row wins over the snapshot. showIndex swaps the snapshot and
// drops the rewritten rows it covers, while setRows sets the bounds that the other methods check
// against. Changes are announced to the view only for the rows and columns they may affect.
const char *const HeaderTexts[UserListModel::ColumnCount]
    = { "Nr. #", "Username              ", "LastDate", "Lvl.", "Onl." };

std::string column(const UserListRow &row, int c)
{
    switch (c) {
    case 0:
        return row.number;
    case 1:
        return row.name;
    case 2:
        return row.lastDate;
    // Stands for column 3; column 4 never gets here because cellText answers it first.
    default:
        return row.level;
    }
}

} // namespace

UserListModel::UserListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int UserListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent asks for the children of a cell, and a flat table has none.
    return parent.isValid() ? 0 : m_rows;
}

int UserListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

std::string UserListModel::rawText(int row, int c) const
{
    if (const auto it = m_rewritten.find(row); it != m_rewritten.end()) {
        return column(it->second, c);
    }
    // m_shown never exceeds the snapshot's entry count, which keeps the access below in range. The
    // row must not be negative; callers see to that.
    if (row < m_shown && m_snapshot) {
        const UserIndexRecord &entry = m_snapshot->entries()[static_cast<std::size_t>(row)];
        switch (c) {
        case 0:
            return UserListNumberText(row);
        case 1:
            return entry.get(UserIndexRecord::IndexName);
        case 2:
            return DateFieldText(entry.get(UserIndexRecord::IndexLastDate));
        default:
            return UserListLevelText(entry.get(UserIndexRecord::IndexLevel));
        }
    }
    return {};
}

QString UserListModel::cellText(int row, int c) const
{
    if (row < 0 || row >= m_rows || c < 0 || c >= ColumnCount) {
        return {};
    }
    if (c == 4) {
        const auto it = m_marks.find(row);
        return it == m_marks.end() ? QString() : it->second;
    }
    // Names are held as CP437 bytes and become Unicode only here, whereas marks are already
    // Unicode.
    return fromCp437(rawText(row, c));
}

QVariant UserListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || index.column() >= ColumnCount) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return cellText(index.row(), index.column());
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

QVariant UserListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::DisplayRole) {
        return QString::fromLatin1(HeaderTexts[section]);
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

void UserListModel::setRows(int rows)
{
    rows = std::max(rows, 1);
    if (rows == m_rows) {
        return;
    }
    if (rows > m_rows) {
        // Qt takes the first and last new row, inclusive: growing from 10 to 12 announces 10 to
        // 11. m_shown stays as it is, so new rows are blank until showIndex or setRow fills them.
        beginInsertRows(QModelIndex(), m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
        return;
    }
    beginRemoveRows(QModelIndex(), rows, m_rows - 1);
    m_rows = rows;
    // Everything held for the removed rows goes, so that they come back blank if the list grows
    // again.
    m_shown = std::min(m_shown, rows);
    std::erase_if(m_rewritten, [rows](const auto &item) { return item.first >= rows; });
    std::erase_if(m_marks, [rows](const auto &item) { return item.first >= rows; });
    endRemoveRows();
}

void UserListModel::showIndex(std::shared_ptr<const UserIndexSnapshot> snapshot)
{
    // A null snapshot counts as no entries, so every row shown so far keeps its text.
    const int entries
        = snapshot ? static_cast<int>(std::min<std::size_t>(snapshot->entries().size(), INT32_MAX)) : 0;
    const int shown = std::min(entries, m_rows);
    // Rows the old index covered and the new one does not keep their text.
    for (int row = shown; row < m_shown; ++row) {
        // A rewritten row already holds its newer text, which the old index must not replace.
        if (!m_rewritten.contains(row)) {
            // This has to run while m_snapshot and m_shown still describe the old index, since
            // rawText reads both. With 10 rows shown before and 7 now, rows 7 to 9 are copied.
            m_rewritten[row] = { rawText(row, 0), rawText(row, 1), rawText(row, 2), rawText(row, 3) };
        }
    }
    // The pointers are compared, not the contents. If the list has grown and more entries now fit,
    // shown differs and the full update below runs.
    if (snapshot && snapshot == m_snapshot && shown == m_shown) {
        // The same index again: only rows rewritten since show it anew, so only
        // they are repainted.
        std::vector<int> rows;
        for (const auto &item : m_rewritten) {
            if (item.first < shown) {
                rows.push_back(item.first);
            }
        }
        // The rewritten texts must be gone before the signals go out, or a view reading the cells
        // would get them again. The row numbers were collected first for that reason.
        std::erase_if(m_rewritten, [shown](const auto &item) { return item.first < shown; });
        for (int row : rows) {
            emit dataChanged(index(row, 0), index(row, 3), { Qt::DisplayRole });
        }
        return;
    }
    std::erase_if(m_rewritten, [shown](const auto &item) { return item.first < shown; });
    // The larger count also repaints rows only the old index covered: 7 now and 10 before gives
    // rows 0 to 9. At 0 there is no last row to name, so no signal is sent.
    const int changed = std::max(shown, m_shown);
    m_snapshot = std::move(snapshot);
    m_shown = shown;
    if (changed > 0) {
        emit dataChanged(index(0, 0), index(changed - 1, 3), { Qt::DisplayRole });
    }
}

void UserListModel::setRow(int row, const UserListRow &texts)
{
    if (row < 0 || row >= m_rows) {
        return;
    }
    // Hides the snapshot's text for this row until a showIndex call covers it.
    m_rewritten[row] = texts;
    emit dataChanged(index(row, 0), index(row, 3), { Qt::DisplayRole });
}

void UserListModel::setOnlineMark(int row, const QString &mark)
{
    if (row < 0 || row >= m_rows) {
        return;
    }
    if (mark.isEmpty()) {
        // Nothing was erased, so the cell was already empty and needs no repaint.
        if (m_marks.erase(row) == 0) {
            return;
        }
    } else {
        // The lookup creates an empty entry for a row without a mark. The new mark is not empty
        // here, so it differs and is stored and painted.
        QString &slot = m_marks[row];
        if (slot == mark) {
            return;
        }
        slot = mark;
    }
    emit dataChanged(index(row, 4), index(row, 4), { Qt::DisplayRole });
}

} // namespace korvale
