#pragma once

#include "bbsfiles/UserRecord.h"

#include <QObject>

namespace korvale {

struct BbsState;
class MainFrame;
class TTUserSortDlg;
class UserEditorWidget;

// The maintenance buttons of page 1: "Add new User", "Delete marked User",
// "Copy marked User", "Menu Sort User" and "Crunch Userbase".
class UserMaintenanceGui : public QObject
{
    Q_OBJECT
public:
    UserMaintenanceGui(BbsState &state, MainFrame &frame, UserEditorWidget &editor);

    TTUserSortDlg *sortDialog() const { return m_sortDialog; }

    void TUAddNewUserClick();
    void TUButtonDeleteMarkedUserClick();
    void TUCopyUserClick();
    void SortUserClick();
    void TUButtonCrunchUserbaseClick();

private:
    QWidget *window() const;
    // "Error during writing!", with the cause of the write that just failed.
    void showWriteFailed();
    // Writes user behind the last record and shows it as the current user;
    // false (with the error box) when the write failed.
    bool appendUser(const UserRecord &user);

    BbsState &m_state;
    MainFrame &m_frame;
    UserEditorWidget &m_editor;
    TTUserSortDlg *m_sortDialog = nullptr;
};

} // namespace korvale
