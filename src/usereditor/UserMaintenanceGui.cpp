#include "usereditor/UserMaintenanceGui.h"

#include "bbsfiles/BbsHome.h"
#include "bbsfiles/BbsState.h"
#include "bbsfiles/UserBase.h"
#include "bbsfiles/UserIndex.h"
#include "dos/DosError.h"
#include "dos/OpenFiles.h"
#include "usereditor/NodeUseGui.h"
#include "usereditor/TTUserSortDlg.h"
#include "usereditor/UserBaseCrunch.h"
#include "usereditor/UserEditorWidget.h"
#include "usereditor/UserListModel.h"
#include "usereditor/UserListPage.h"
#include "usereditor/UserMaintenance.h"
#include "usereditor/UserMaintenanceText.h"
#include "widgets/MainFrame.h"
#include "widgets/MessageBoxGui.h"

#include <QPushButton>

#include <algorithm>
#include <climits>

namespace korvale {

UserMaintenanceGui::UserMaintenanceGui(BbsState &state, MainFrame &frame, UserEditorWidget &editor)
    : QObject(&editor)
    , m_state(state)
    , m_frame(frame)
    , m_editor(editor)
{
    m_sortDialog = new TTUserSortDlg(state.programDir, &editor);
    UserListPage *list = editor.listPage();
    connect(list->button("Button1"), &QPushButton::clicked, this, &UserMaintenanceGui::TUAddNewUserClick);
    connect(list->button("Button2"), &QPushButton::clicked, this,
        &UserMaintenanceGui::TUButtonDeleteMarkedUserClick);
    connect(list->button("TUCopyUser"), &QPushButton::clicked, this, &UserMaintenanceGui::TUCopyUserClick);
    connect(
        list->button("TUButtonSortUser"), &QPushButton::clicked, this, &UserMaintenanceGui::SortUserClick);
    connect(list->button("TUButtonCrunchUserbase"), &QPushButton::clicked, this,
        &UserMaintenanceGui::TUButtonCrunchUserbaseClick);
}

QWidget *UserMaintenanceGui::window() const
{
    return m_editor.window();
}

bool UserMaintenanceGui::appendUser(const UserRecord &user)
{
    const std::int32_t listed = m_state.userCount;
    std::int32_t number = 0;
    if (AppendUserRecord(m_state.bbsDir, user, number) != DosOk) {
        // Nothing was written: the form keeps the user and what was typed.
        MessageBoxGui::warning(window(), QString::fromLatin1(WriteFailedText));
        return false;
    }
    m_state.currentUser = user;
    m_state.currentUserNumber = number;
    ReloadBbsData(m_state);
    m_editor.setListRows(std::max(m_state.userCount, number + 1));
    if (number > listed) {
        // A node appended records since the list was filled; they stand before
        // the new one and get their rows too.
        m_editor.listPage()->fillList();
    }
    m_editor.UpdateIndex();
    m_editor.noteShownUser();
    m_editor.UserDisplay();
    return true;
}

void UserMaintenanceGui::TUAddNewUserClick()
{
    UserRecord user = m_state.currentUser;
    NewUserDefaults(user);
    if (appendUser(user)) {
        m_frame.showUserEditorPage(2);
    }
}

void UserMaintenanceGui::TUButtonDeleteMarkedUserClick()
{
    const std::int32_t row = m_editor.listPage()->selectedRow();
    if (row < 0 || row >= m_state.userCount) {
        return;
    }
    UserRecord user = m_state.currentUser;
    MakeDeletedUser(user);
    if (WriteUserRecord(m_state.bbsDir, row, user) != DosOk) {
        MessageBoxGui::warning(window(), QString::fromLatin1(WriteFailedText));
        return;
    }
    m_state.currentUser = user;
    m_state.currentUserNumber = row;
    ReloadBbsData(m_state);
    m_editor.noteShownUser();
    m_editor.DisplayUsersList();
    m_editor.UserDisplay();
}

void UserMaintenanceGui::TUCopyUserClick()
{
    m_frame.openUser(m_editor.listPage()->selectedRow());
    if (!m_editor.formHoldsUser()) {
        return; // no record of this user base to copy
    }
    UserRecord user = m_state.currentUser;
    user.set(UserRecord::UserName, CopiedUserName(user.get(UserRecord::UserName)));
    if (appendUser(user)) {
        m_editor.listPage()->selectRow(m_state.currentUserNumber);
    }
}

void UserMaintenanceGui::SortUserClick()
{
    if (m_state.usersOnline != 0) {
        MessageBoxGui::information(window(), QString::fromLatin1(UserOnlineText));
        return;
    }
    // A node that keeps the base open is told at once; the dialog's "Sort"
    // watches for the others.
    FileUse use;
    use.holders = FindFileHolders(UserBasePath(m_state.bbsDir)).holdersOf(0);
    if (use.inUse()) {
        ShowFileInUse(window(), use, "USERS.DAT", NodeUseAction::Sort);
        return;
    }
    m_sortDialog->exec();
    BuildUserIndex(m_state.programDir, m_state.bbsDir, m_state.newUserCount);
    if (m_sortDialog->sorted() && m_sortDialog->sortDir() == m_state.bbsDir) {
        // The form follows its user to the new number; what it showed under
        // the old number is never written back over another user.
        const std::vector<std::int32_t> &moved = m_sortDialog->newNumberOf();
        const std::int32_t current = m_state.currentUserNumber;
        if (current >= 0 && static_cast<std::size_t>(current) < moved.size()) {
            m_state.currentUserNumber = moved[static_cast<std::size_t>(current)];
        }
        m_editor.forgetShownUser();
        m_editor.OpenUser(m_state.currentUserNumber);
    }
    m_editor.DisplayUsersList();
}

void UserMaintenanceGui::TUButtonCrunchUserbaseClick()
{
    if (AnyUserOnline(m_state.nodeUsers)) {
        MessageBoxGui::information(window(), QString::fromLatin1(UserOnlineText));
        return;
    }
    // NODE.CFG tells only of users online: a node that runs in an emulator
    // taking no locks is seen by its open file, and must not keep writing to
    // a base that the crunch replaces.
    FileUseCheck use(UserBasePath(m_state.bbsDir));
    if (!WatchForNodes(window(), use, "USERS.DAT", NodeUseAction::Crunch)) {
        return;
    }
    UserListPage *list = m_editor.listPage();
    std::int32_t savedRow = list->selectedRow();
    if (savedRow < 0) {
        savedRow = INT32_MAX; // no selection: the last row afterwards
    }
    const CrunchResult result = CrunchUserBase(
        m_state.programDir, m_state.bbsDir,
        [list](
            std::int32_t readCount) { list->selectRow(std::min(readCount, list->model()->rowCount() - 1)); },
        [&use]() { return !use.recheck().inUse(); });
    QString report;
    switch (result.outcome) {
    case RewriteOutcome::InUse:
        // Nothing changed: the selection goes back to where the progress found it.
        if (savedRow != INT32_MAX) {
            list->selectRow(savedRow);
        }
        ShowFileInUse(window(), use.use(), "USERS.DAT", NodeUseAction::Crunch);
        return;
    case RewriteOutcome::FlagsRenameFailed:
        MessageBoxGui::information(window(),
            QString::fromLocal8Bit(
                FlagsRenameFailedText(m_state.bbsDir, result.renameFrom, result.renameTo)));
        return;
    case RewriteOutcome::Aborted:
        report = QString::fromLatin1(CrunchAbortedText);
        break;
    case RewriteOutcome::BaseRenameFailed:
        report = QString::fromLatin1(BaseRenameFailedText);
        break;
    case RewriteOutcome::Done:
        report = QString::fromLocal8Bit(CrunchedText(result.deletedCount));
        break;
    }
    ReloadBbsData(m_state);
    m_frame.refreshStatistics();
    m_editor.setListRows(m_state.userCount);
    const std::int32_t last = m_state.userCount - 1;
    savedRow = std::max(0, std::min(savedRow, last));
    bool renumbered = result.outcome == RewriteOutcome::Done;
    if (m_state.currentUserNumber > last) {
        m_state.currentUserNumber = savedRow;
        renumbered = true;
    }
    if (renumbered) {
        // The form re-reads the user now at its number, so that a save never
        // writes the record it showed over another user (an empty or locked
        // base leaves it with nothing a save could write).
        m_editor.forgetShownUser();
        m_editor.OpenUser(m_state.currentUserNumber);
    }
    m_editor.DisplayUsersList();
    list->selectRow(savedRow);
    MessageBoxGui::information(window(), report);
    if (result.outcome == RewriteOutcome::Done) {
        WarnOldFileHolders(window(), use, "USERS.DAT", NodeUseAction::Crunch);
    }
}

} // namespace korvale
