// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/UserRecord.h"

#include <QObject>

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace korvale {

struct BbsState;
class MainFrame;
class ShownUserOwner;
class TTUserSortDlg;
class UserListPage;

// The maintenance buttons of page 1: "Add new User", "Delete marked User",
// "Copy marked User", "Menu Sort User" and "Crunch Userbase". They change the
// user base; the user the form shows afterwards is the editor's to set.
class UserMaintenanceGui : public QObject
{
    Q_OBJECT
public:
    UserMaintenanceGui(
        BbsState &state, MainFrame &frame, UserListPage &list, ShownUserOwner &form, QObject *parent);

    TTUserSortDlg *sortDialog() const { return m_sortDialog; }

    // One handler per button, in that order.
    void addNewUser();
    void deleteMarkedUser();
    void copyMarkedUser();
    void sortUserBase();
    void crunchUserBase();

private:
    QWidget *window() const;
    // Reads the marked user (row) into user; false, with the error box, when
    // the record cannot be read.
    bool readMarkedUser(std::int32_t row, UserRecord &user) const;
    // "Error during writing!", with the cause of the write that just failed.
    void showWriteFailed();
    // Writes user behind the last record and shows it; false (with the error
    // box) when the write failed. copiedFrom: the record a copy was made of
    // (-1 for a new user).
    bool appendUser(const UserRecord &user, std::int32_t copiedFrom = -1);
    // "Delete after logoff" of the online user at row: a pending delete,
    // written by the timer once the node has written its copy back.
    void deleteAfterLogoff(std::int32_t row, const UserRecord &before, const UserRecord &deleted, int node);
    // After a delete of the user at row (named name): whether their pending
    // edit goes too.
    void askDiscardPendingEdit(std::int32_t row, const std::string &name);
    // After a crunch or a sort: the pending edits follow their users; those
    // of users the crunch removed are set aside and told.
    void carryPendingEdits(const std::vector<std::int32_t> &newNumberOf);

    BbsState &m_state;
    MainFrame &m_frame;
    UserListPage &m_list;
    ShownUserOwner &m_form;
    TTUserSortDlg *m_sortDialog = nullptr;
};

} // namespace korvale
