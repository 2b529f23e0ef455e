// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "usereditor/QuickSearch.h"

#include <QWidget>

#include <cstdint>
#include <memory>

class QLineEdit;
class QPushButton;
class QTableView;

namespace korvale {

struct BbsState;
class MainFrame;
class UserListModel;

// Page 1 of the user editor: every user in a grid from the name index, the quick
// search above the action buttons, and "Edit User".
class UserListPage : public QWidget
{
    Q_OBJECT
public:
    UserListPage(BbsState &state, MainFrame &frame, QWidget *parent = nullptr);

    UserListModel *model() const { return m_model; }
    QTableView *grid() const { return m_grid; }
    QLineEdit *searchField() const { return m_search; }

    // Fills the rows from the index in memory, selects the current user's row
    // and puts the focus on the quick search. Throws IoError when the index
    // cannot be read; the rows then keep what they showed.
    void fillList();
    // Makes row n the selected row (the "marked user") and scrolls to it.
    void selectRow(std::int32_t row);
    // The marked user's row, -1 when none.
    std::int32_t selectedRow() const;

    // Moves the selection to the best match of text; the record number of an
    // exact match, else -1.
    std::int32_t SearchUser(const QString &text);
    // The key-press of the quick search field, before the field takes the key.
    void searchKeyPressed(QChar key);
    // The key-press of the grid and of "Edit User".
    void listKeyPressed(QChar key);
    // "Edit User": the marked user on page 2.
    void editMarkedUser();
    // A double click on a row: the marked user on page 2, with the focus there.
    void openDoubleClickedUser();

signals:
    // The buttons of page 1 that other parts of the editor act on.
    void addUserClicked();
    void deleteMarkedUserClicked();
    void copyMarkedUserClicked();
    void sortClicked();
    void crunchClicked();
    void showAnswersClicked();
    void printClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool openMarkedUser();

    BbsState &m_state;
    MainFrame &m_frame;
    UserListModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_editUser = nullptr;
    // The index the quick search went through last, and what it found there.
    std::shared_ptr<const UserIndexSnapshot> m_searched;
    QuickSearcher m_searcher;
};

} // namespace korvale
