// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/UserMaintenanceGui.h"

#include "bbsfiles/BbsHome.h"
#include "bbsfiles/BbsState.h"
#include "bbsfiles/ChangeHistory.h"
#include "bbsfiles/PendingEdits.h"
#include "bbsfiles/UserBase.h"
#include "bbsfiles/UserIndex.h"
#include "dos/DosError.h"
#include "dos/OpenFiles.h"
#include "dos/WaitHelpers.h"
#include "usereditor/HistoryDialog.h"
#include "usereditor/NodeUseGui.h"
#include "usereditor/ShownUser.h"
#include "usereditor/TTUserSortDlg.h"
#include "usereditor/UserBaseCrunch.h"
#include "usereditor/UserBaseReplace.h"
#include "usereditor/UserFormRules.h"
#include "usereditor/UserListModel.h"
#include "usereditor/UserListPage.h"
#include "usereditor/UserMaintenance.h"
#include "usereditor/UserMaintenanceText.h"
#include "widgets/Cp437Gui.h"
#include "widgets/MainFrame.h"
#include "widgets/MessageBoxGui.h"
#include "widgets/OperationGuardGui.h"
#include "widgets/OwnerChangeGui.h"

#include <QPushButton>

#include <algorithm>
#include <climits>
#include <ctime>
#include <memory>

namespace korvale {

UserMaintenanceGui::UserMaintenanceGui(
    BbsState &state, MainFrame &frame, UserListPage &list, ShownUserOwner &form, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_frame(frame)
    , m_list(list)
    , m_form(form)
{
    m_sortDialog = new TTUserSortDlg(state, &list);
    connect(&list, &UserListPage::addUserClicked, this, &UserMaintenanceGui::addNewUser);
    connect(&list, &UserListPage::deleteMarkedUserClicked, this, &UserMaintenanceGui::deleteMarkedUser);
    connect(&list, &UserListPage::copyMarkedUserClicked, this, &UserMaintenanceGui::copyMarkedUser);
    connect(&list, &UserListPage::sortClicked, this, &UserMaintenanceGui::sortUserBase);
    connect(&list, &UserListPage::crunchClicked, this, &UserMaintenanceGui::crunchUserBase);
}

QWidget *UserMaintenanceGui::window() const
{
    return m_list.window();
}

bool UserMaintenanceGui::readMarkedUser(std::int32_t row, UserRecord &user) const
{
    if (ReadUserRecord(m_state.board, row, user)) {
        return true;
    }
    // A node held the record longer than the attempts: nothing is written
    // from a record that was not read.
    MessageBoxGui::error(window(), QStringLiteral("Error during reading!"));
    return false;
}

void UserMaintenanceGui::showWriteFailed()
{
    // Right after the failed write: its cause (missing rights, a read-only
    // board) is told below the message; a lock the wait window has named.
    MessageBoxGui::warning(
        window(), QString::fromLocal8Bit(WithCause(WriteFailedText, LastFailureCause()).c_str()));
}

bool UserMaintenanceGui::appendUser(const UserRecord &user, std::int32_t copiedFrom)
{
    std::int32_t number = 0;
    if (AppendUserRecord(m_state.board, user, number) != DosOk) {
        // Nothing was written: the form keeps the user and what was typed.
        showWriteFailed();
        return false;
    }
    HistoryEntry entry;
    entry.operation = copiedFrom >= 0 ? HistoryOperation::Copy : HistoryOperation::Add;
    entry.user = number;
    entry.name = user.get(UserRecord::UserName);
    entry.copiedFrom = copiedFrom;
    AppendHistory(m_state.board, std::move(entry));
    HistoryDialog::noticeFailure(window());
    ReloadBbsData(m_state);
    m_form.showUserAfterBaseChange(number, BaseChange::Appended, &user);
    return true;
}

void UserMaintenanceGui::addNewUser()
{
    if (!m_form.leaveShownUser()) {
        return;
    }
    // The new user keeps the reserved bytes of the user the form held.
    UserRecord user = m_state.currentUser;
    NewUserDefaults(user);
    if (appendUser(user)) {
        m_frame.showUserEditorPage(2);
        // Ready to type the name, also when the add had to wait.
        m_form.focusUserName();
    }
}

void UserMaintenanceGui::deleteMarkedUser()
{
    const std::int32_t row = m_list.selectedRow();
    if (row < 0 || row >= m_state.userCount || !m_form.leaveShownUser()) {
        return;
    }
    // The deleted record is made of the marked user's own: its reserved
    // bytes stay its own.
    UserRecord user;
    if (!readMarkedUser(row, user)) {
        return;
    }
    const std::string name = user.get(UserRecord::UserName);
    const UserRecord before = user;
    MakeDeletedUser(user);
    // A node writes its own copy of an online user back at the logoff, and
    // with it the user.
    const int node = NodeOfUser(m_state.nodeUsers, name);
    if (node >= 0) {
        MessageBoxGui::Choice choice;
        choice.text = fromCp437(name + " is online on node " + std::to_string(node)
            + ". A node writes its own copy of the user back at logoff.");
        choice.buttons = { QStringLiteral("Delete after logoff"), QStringLiteral("Delete now"),
            QStringLiteral("Cancel") };
        const int button = MessageBoxGui::choose(window(), choice).button;
        if (button == 0) {
            deleteAfterLogoff(row, before, user, node);
            return;
        }
        if (button != 1) {
            return; // Cancel, or the box closed: nothing written
        }
    }
    if (WriteUserRecord(m_state.board, row, user) != DosOk) {
        showWriteFailed();
        return;
    }
    AppendHistory(m_state.board, HistoryOperation::Delete, row, name);
    HistoryDialog::noticeFailure(window());
    m_form.watchDeletedUser(row, before, user, node >= 0);
    askDiscardPendingEdit(row, name);
    ReloadBbsData(m_state);
    m_form.showUserAfterBaseChange(row, BaseChange::Overwritten, &user);
}

void UserMaintenanceGui::copyMarkedUser()
{
    const std::int32_t row = m_list.selectedRow();
    if (row < 0 || row >= m_state.userCount || !m_form.leaveShownUser()) {
        return; // no record of this user base to copy
    }
    UserRecord user;
    if (!readMarkedUser(row, user)) {
        return;
    }
    user.set(UserRecord::UserName, CopiedUserName(user.get(UserRecord::UserName)));
    if (appendUser(user, row)) {
        m_list.selectRow(m_state.currentUserNumber);
    }
}

void UserMaintenanceGui::sortUserBase()
{
    if (m_state.usersOnline != 0) {
        MessageBoxGui::information(window(), QString::fromLatin1(UserOnlineText));
        return;
    }
    if (!m_form.leaveShownUser()) {
        return;
    }
    // A node that keeps the base open is told at once; the dialog's "Sort"
    // watches for the others.
    FileUse use;
    use.holders = FindFileHolders(m_state.board.userBase()).holdersOf(0);
    if (use.inUse()) {
        ShowFileInUse(window(), use, "USERS.DAT", NodeUseAction::Sort);
        return;
    }
    // The sorted base and the dialog's backup copy are new files.
    std::unique_ptr<OwnerChangeConsent> consent;
    if (!ConfirmOwnerChange(
            window(), { m_state.board.userBase(), m_state.board.userBaseBackup() }, consent)) {
        return;
    }
    // Exit, the window's close button and Alt+X still end the program while
    // the dialog is open, and stop a running sort at its next step.
    OperationGuardGui::execOperationDialog(m_sortDialog);
    consent.reset();
    HistoryDialog::noticeFailure(window());
    if (ProgramEnding()) {
        return; // the index is deleted as the program ends
    }
    BuildUserIndex(m_state.board, m_state.newUserCount);
    if (m_sortDialog->sorted() && m_sortDialog->sortedBoard().bbsDir() == m_state.board.bbsDir()) {
        // The form follows its user to the new number; what it showed under
        // the old number is never written back over another user.
        const std::vector<std::int32_t> &moved = m_sortDialog->newNumberOf();
        carryPendingEdits(moved);
        std::int32_t current = m_state.currentUserNumber;
        if (current >= 0 && static_cast<std::size_t>(current) < moved.size()) {
            current = moved[static_cast<std::size_t>(current)];
        }
        m_form.showUserAfterBaseChange(current, BaseChange::Renumbered);
    } else {
        m_form.showUserAfterBaseChange(m_state.currentUserNumber, BaseChange::Unchanged);
    }
}

void UserMaintenanceGui::crunchUserBase()
{
    if (AnyUserOnline(m_state.nodeUsers)) {
        MessageBoxGui::information(window(), QString::fromLatin1(UserOnlineText));
        return;
    }
    if (!m_form.leaveShownUser()) {
        return;
    }
    // NODE.CFG tells only of users online: a node that runs in an emulator
    // taking no locks is seen by its open file, and must not keep writing to
    // a base that the crunch replaces.
    FileUseCheck use(m_state.board.userBase());
    if (!WatchForNodes(window(), use, "USERS.DAT", NodeUseAction::Crunch)) {
        return;
    }
    // The crunched base is a new file; the backup is the old base itself.
    std::unique_ptr<OwnerChangeConsent> consent;
    if (!ConfirmOwnerChange(window(), { m_state.board.userBase() }, consent)) {
        return;
    }
    UserListPage *list = &m_list;
    std::int32_t savedRow = list->selectedRow();
    if (savedRow < 0) {
        savedRow = INT32_MAX; // no selection: the last row afterwards
    }
    const CrunchResult result = CrunchUserBase(
        m_state.board,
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
            QString::fromLocal8Bit(WithCause(
                FlagsRenameFailedText(m_state.board, result.renameFrom, result.renameTo), result.cause)
                                       .c_str()));
        return;
    case RewriteOutcome::Aborted:
        report = QString::fromLocal8Bit(WithCause(CrunchAbortedText, result.cause).c_str());
        break;
    case RewriteOutcome::BaseRenameFailed:
        report = QString::fromLocal8Bit(WithCause(BaseRenameFailedText, result.cause).c_str());
        break;
    case RewriteOutcome::Done:
        report = QString::fromLocal8Bit(CrunchedText(result.deletedCount));
        break;
    }
    HistoryDialog::noticeFailure(window());
    if (result.outcome == RewriteOutcome::Done) {
        carryPendingEdits(result.newNumberOf);
    }
    ReloadBbsData(m_state);
    m_frame.refreshStatistics();
    const std::int32_t last = m_state.userCount - 1;
    savedRow = std::max(0, std::min(savedRow, last));
    std::int32_t current = m_state.currentUserNumber;
    bool renumbered = result.outcome == RewriteOutcome::Done;
    if (current > last) {
        current = savedRow;
        renumbered = true;
    }
    // A renumbered base: the form reads the user now at its number, so that
    // a save never writes the record it showed over another user (an empty or
    // locked base leaves it with nothing a save could write).
    m_form.showUserAfterBaseChange(current, renumbered ? BaseChange::Renumbered : BaseChange::Unchanged);
    list->selectRow(savedRow);
    MessageBoxGui::information(window(), report);
    if (result.outcome == RewriteOutcome::Done) {
        WarnOldFileHolders(window(), use, "USERS.DAT", NodeUseAction::Crunch);
    }
}

void UserMaintenanceGui::deleteAfterLogoff(
    std::int32_t row, const UserRecord &before, const UserRecord &deleted, int node)
{
    PendingEdit edit = MakePendingEdit(row, before, deleted, node,
        static_cast<std::int64_t>(std::time(nullptr)), PendingEdits::boardPathOf(m_state.board));
    edit.deletes = true;
    if (m_state.pendingEdits.add(m_state.board, edit) != DosOk) {
        showWriteFailed();
        return;
    }
    // The list and page 2 show what waits; the record is as it was.
    m_form.notePendingEditsChanged();
}

void UserMaintenanceGui::askDiscardPendingEdit(std::int32_t row, const std::string &name)
{
    const PendingEdit *edit = m_state.pendingEdits.forUser(row);
    if (!edit || edit->deletes) {
        // A delete that waits stays: it deletes the user again should the
        // node write its copy back at the logoff.
        return;
    }
    // A tick may land the edit while the box is open.
    const std::string id = edit->id;
    const std::string question = name + " has changes that wait for the logoff ("
        + FieldCaptionsText(edit->fieldNames()) + "). Discard them?";
    if (!MessageBoxGui::question(window(), fromCp437(question))) {
        return; // kept: they still land after the logoff
    }
    if (m_state.pendingEdits.discard(m_state.board, id) != DosOk) {
        MessageBoxGui::warning(
            window(), QString::fromLocal8Bit(WithCause(WriteFailedText, LastFailureCause()).c_str()));
    }
}

void UserMaintenanceGui::carryPendingEdits(const std::vector<std::int32_t> &newNumberOf)
{
    std::string told;
    for (const PendingEdits::Report &report : m_state.pendingEdits.renumber(m_state.board, newNumberOf)) {
        told += (told.empty() ? "" : "\n") + report.reason;
    }
    if (!told.empty()) {
        MessageBoxGui::information(window(), QString::fromUtf8(told.c_str()));
    }
}

} // namespace korvale
