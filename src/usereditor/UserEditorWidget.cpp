// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/UserEditorWidget.h"

#include "bbsfiles/AnswerFile.h"
#include "bbsfiles/BbsState.h"
#include "bbsfiles/ChangeHistory.h"
#include "bbsfiles/HistoryUndo.h"
#include "bbsfiles/PendingEdits.h"
#include "bbsfiles/UserBase.h"
#include "bbsfiles/UserIndex.h"
#include "dos/DosError.h"
#include "dos/FileHelpers.h"
#include "usereditor/ConferencePage.h"
#include "usereditor/FlaggedFilesPage.h"
#include "usereditor/HistoryDialog.h"
#include "usereditor/PendingEditText.h"
#include "usereditor/TTPresetsDialog.h"
#include "usereditor/UserFormRules.h"
#include "usereditor/UserListModel.h"
#include "usereditor/UserListPage.h"
#include "usereditor/UserListRows.h"
#include "usereditor/UserMainPage.h"
#include "usereditor/UserMaintenanceGui.h"
#include "usereditor/UserMaintenanceText.h"
#include "usereditor/UserPresets.h"
#include "usereditor/UserPrintGui.h"
#include "usereditor/UserSettingsPage.h"
#include "widgets/Cp437Gui.h"
#include "widgets/FixedsysGui.h"
#include "widgets/MainFrame.h"
#include "widgets/MainPagesGui.h"
#include "widgets/MessageBoxGui.h"

#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>

#include <algorithm>
#include <ctime>

namespace korvale {

// The captions of the main window's page table, whose user editor has these five pages.
static_assert(PageCount(Notebook::UserEditor) == 5);
const QString UserEditorWidget::PageCaptions[5] = {
    QString::fromLatin1(PageAt(Notebook::UserEditor, 0)->caption),
    QString::fromLatin1(PageAt(Notebook::UserEditor, 1)->caption),
    QString::fromLatin1(PageAt(Notebook::UserEditor, 2)->caption),
    QString::fromLatin1(PageAt(Notebook::UserEditor, 3)->caption),
    QString::fromLatin1(PageAt(Notebook::UserEditor, 4)->caption),
};

UserEditorWidget::UserEditorWidget(BbsState &state, MainFrame &frame, QWidget *parent)
    : QTabWidget(parent)
    , m_state(state)
    , m_frame(frame)
{
    setObjectName(QStringLiteral("TabbedNotebook2"));
    tabBar()->setFont(systemBoldFont());
    tabBar()->setFocusPolicy(Qt::NoFocus);
    tabBar()->setExpanding(true);
    m_list = new UserListPage(state, frame, this);
    m_main = new UserMainPage(this);
    m_conferences = new ConferencePage(state.currentUser, state.conferences, this);
    m_settings = new UserSettingsPage(this);
    m_flagged = new FlaggedFilesPage(state, frame, this);
    addTab(m_list, PageCaptions[0]);
    addTab(m_main, PageCaptions[1]);
    addTab(m_conferences, PageCaptions[2]);
    addTab(m_settings, PageCaptions[3]);
    addTab(m_flagged, PageCaptions[4]);
    m_presets = new TTPresets(this->window());
    m_maintenance = new UserMaintenanceGui(state, frame, *m_list, *this, this);

    for (const UserFieldsPage *page : { static_cast<UserFieldsPage *>(m_main),
             static_cast<UserFieldsPage *>(m_conferences), static_cast<UserFieldsPage *>(m_settings) }) {
        const UserFieldsPage::CommonButtons &b = page->commonButtons();
        connect(b.left, &QPushButton::clicked, this, &UserEditorWidget::stepToPreviousUser);
        connect(b.right, &QPushButton::clicked, this, &UserEditorWidget::stepToNextUser);
        connect(b.presets, &QPushButton::clicked, this, &UserEditorWidget::applyPreset);
        connect(b.save, &QPushButton::clicked, this, &UserEditorWidget::saveUser);
        connect(b.restore, &QPushButton::clicked, this, &UserEditorWidget::restoreUser);
    }
    connect(m_main->historyButton(), &QPushButton::clicked, this, &UserEditorWidget::showHistory);
    connect(m_flagged->stepLeft(), &QPushButton::clicked, this, [this]() {
        RestorePage5();
        stepToPreviousUser();
    });
    connect(m_flagged->stepRight(), &QPushButton::clicked, this, [this]() {
        RestorePage5();
        stepToNextUser();
    });
    m_flagged->setActiveCheck([this]() { return currentWidget() == m_flagged; });
    connect(m_flagged->answersOk(), &QPushButton::clicked, this, &UserEditorWidget::closeAnswers);
    connect(m_list, &UserListPage::showAnswersClicked, this, &UserEditorWidget::ShowAnswerFile);
    connect(m_list, &UserListPage::printClicked, this, &UserEditorWidget::PrintMain);
    m_print = std::make_unique<UserPrintGui>(state, this, [this](std::int32_t n) { return OpenUser(n); });
    // A click on a tab: the page changes first, then the list is refreshed.
    connect(tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        if (index < 0) {
            return;
        }
        setCurrentIndex(index);
        DisplayUsersList();
    });
}

// Defined here, where UserPrintGui is a complete type, as deleting m_print requires.
UserEditorWidget::~UserEditorWidget() = default;

QString UserEditorWidget::activeCaption() const
{
    return tabText(currentIndex());
}

int UserEditorWidget::OpenUser(std::int32_t n)
{
    m_state.currentUserNumber = n;
    if (!ReadUserRecord(m_state.board, n, m_state.currentUser)) {
        // The form keeps the user it shows; so does the number a save writes to.
        if (formHoldsUser()) {
            m_state.currentUserNumber = m_shownNumber;
        }
        return 1;
    }
    takeShownUser(n);
    displayShownUser();
    return 0;
}

MainFrame::OpenResult UserEditorWidget::moveToUser(std::int32_t n)
{
    if (!leaveShownUser()) {
        return MainFrame::OpenResult::Kept;
    }
    return OpenUser(n) == 0 ? MainFrame::OpenResult::Shown : MainFrame::OpenResult::ReadFailed;
}

bool UserEditorWidget::formHoldsUser() const
{
    return m_shownNumber >= 0 && m_shownBbsDir == m_state.board.bbsDir();
}

void UserEditorWidget::readForm(UserRecord &user) const
{
    m_main->readBackFields(user);
    m_settings->readBack(user);
}

bool UserEditorWidget::formChanged() const
{
    if (!formHoldsUser()) {
        return false; // nothing a save could write
    }
    // The controls against what they held right after they showed the user,
    // read back over the same record: a value the form shows in its own way
    // (a flag byte of 5 as a tick, a mail scan type of 5 as the BBS's own
    // scan) reads back alike both times and is no change of the sysop's.
    UserRecord now = m_shownBase;
    readForm(now);
    if (now != m_shownForm) {
        return true;
    }
    // What the pages change in the current user itself: the conferences, an
    // applied preset.
    return m_state.currentUser != m_readRecord;
}

void UserEditorWidget::displayShownUser()
{
    m_appliedPreset = 0;
    UserDisplay();
    m_shownBase = m_state.currentUser;
    m_shownForm = m_shownBase;
    readForm(m_shownForm);
}

bool UserEditorWidget::leaveShownUser()
{
    if (!formChanged()) {
        return true;
    }
    const QString name = fromCp437(m_state.currentUser.get(UserRecord::UserName));
    switch (
        MessageBoxGui::questionWithCancel(window(), QStringLiteral("Save the changes to %1?").arg(name))) {
    case MessageBoxGui::Answer::Yes:
        // A save that failed keeps the form and what was typed.
        return saveForm();
    case MessageBoxGui::Answer::No:
        return true;
    case MessageBoxGui::Answer::Cancel:
        break;
    }
    return false;
}

void UserEditorWidget::takeShownUser(std::int32_t number)
{
    m_state.currentUserNumber = number;
    m_shownNumber = number;
    m_shownBbsDir = m_state.board.bbsDir();
    m_readRecord = m_state.currentUser;
}

void UserEditorWidget::showUserAfterBaseChange(std::int32_t number, BaseChange how, const UserRecord *written)
{
    switch (how) {
    case BaseChange::Reloaded:
        setListRows(m_state.userCount);
        m_shownNumber = -1;
        OpenUser(number);
        break;
    case BaseChange::Appended: {
        // Records a node appended since the list was filled stand before the
        // new one and get their rows too.
        const bool nodeAppended = number > m_listedUsers;
        setListRows(std::max(m_state.userCount, number + 1));
        if (nodeAppended) {
            m_list->fillList();
        }
        m_state.currentUser = *written;
        m_state.currentUserNumber = number;
        // Reads the new record back (as a node may already have changed it),
        // writes its index entry and fills its row.
        UpdateIndex();
        takeShownUser(number);
        displayShownUser();
        break;
    }
    case BaseChange::Overwritten:
        m_state.currentUser = *written;
        takeShownUser(number);
        DisplayUsersList();
        displayShownUser();
        break;
    case BaseChange::Renumbered:
        setListRows(m_state.userCount);
        // What the form showed under its old number is never written back
        // over another user; a user that cannot be read leaves nothing a
        // save could write.
        m_shownNumber = -1;
        OpenUser(number);
        DisplayUsersList();
        break;
    case BaseChange::Unchanged:
        setListRows(m_state.userCount);
        DisplayUsersList();
        break;
    }
}

void UserEditorWidget::focusUserName()
{
    m_main->focusNameForTyping();
}

void UserEditorWidget::UserDisplay()
{
    m_main->display(m_state.currentUser, m_state.currentUserNumber, m_state.userCount);
    showPendingChanges();
    m_conferences->fill();
    m_settings->display(m_state.currentUser, m_state);
    m_flagged->display();
}

void UserEditorWidget::readFormIntoUser()
{
    readForm(m_state.currentUser);
    m_frame.refreshStatistics();
}

void UserEditorWidget::saveUser()
{
    saveForm();
}

bool UserEditorWidget::saveForm()
{
    if (!formHoldsUser()) {
        // No record of this user base was read into the form (an empty or
        // locked user base at start, or a switch of installation whose first
        // read failed): there is nothing to write back.
        MessageBoxGui::warning(window(), QStringLiteral("Error during writing!"));
        return false;
    }
    // What is written is taken before anything waits: the user base, the
    // number, the record as read and the form's values.
    const Board board = m_state.board;
    const std::int32_t number = m_state.currentUserNumber;
    const UserRecord readRecord = m_readRecord;
    const std::string oldName = m_state.currentUser.get(UserRecord::UserName);
    const int preset = m_appliedPreset;
    UserRecord edited = m_state.currentUser;
    readForm(edited);
    const int onlineNode = NodeOfUser(m_state.nodeUsers, readRecord.get(UserRecord::UserName));
    switch (askOnlineSave(readRecord, edited)) {
    case OnlineSave::Cancel:
        return false;
    case OnlineSave::Pending:
        return savePending(board, number, readRecord, edited, onlineNode);
    case OnlineSave::SaveNow:
        break;
    }
    m_state.currentUser = edited;
    m_frame.refreshStatistics();
    // What a node wrote to the record since it was read is kept: only the
    // fields the sysop changed are written over the record as it is now.
    UserRecordMerge merge;
    const int code = SaveUserRecord(board, number, readRecord, edited, merge);
    if (code == 0) {
        noteSaveInHistory(board, number, merge, preset);
        updatePendingAfterSave(board, number, readRecord, edited);
    }
    if (m_state.board.bbsDir() != board.bbsDir() || m_state.currentUserNumber != number) {
        // The form went on to another user meanwhile: it is not the one saved.
        if (code != 0) {
            MessageBoxGui::warning(window(), QStringLiteral("Error during writing!"));
        }
        return code == 0;
    }
    if (code != 0) {
        // The cause (missing rights, a read-only board) below the message; a
        // lock the wait window has named.
        MessageBoxGui::warning(
            window(), QString::fromLocal8Bit(WithCause(WriteFailedText, LastFailureCause()).c_str()));
    } else {
        const std::string notice
            = m_savedCheck.noteSave(m_state.board, m_state.currentUserNumber, m_readRecord, merge);
        m_state.currentUser = merge.merged;
        m_readRecord = merge.merged;
        if (!notice.empty()) {
            MessageBoxGui::information(window(), QString::fromLatin1(notice));
        }
        if (m_state.currentUser.get(UserRecord::UserName) != oldName) {
            BuildUserIndex(m_state.board, m_state.newUserCount);
            DisplayUsersList();
            OpenUser(m_state.currentUserNumber);
        }
        displayShownUser();
    }
    UpdateIndex();
    return code == 0;
}

void UserEditorWidget::noteSaveInHistory(
    const Board &board, std::int32_t number, const UserRecordMerge &merge, int preset)
{
    HistoryEntry entry;
    entry.operation = HistoryOperation::Save;
    entry.user = number;
    entry.name = merge.merged.get(UserRecord::UserName);
    entry.preset = preset;
    entry.changes = RecordChanges(merge.stored, merge.merged);
    AppendHistory(board, std::move(entry));
    HistoryDialog::noticeFailure(window());
}

void UserEditorWidget::showHistory()
{
    if (!formHoldsUser()) {
        MessageBoxGui::information(window(), QStringLiteral("No user is shown."));
        return;
    }
    const HistoryRead history = ReadHistory(m_state.board);
    QString status = QString::fromStdString(SkippedHistoryText(history.skipped));
    const std::string problem = ReadHistorySettings(m_state.board.programDir()).problem;
    if (!problem.empty()) {
        status += (status.isEmpty() ? QString() : QStringLiteral("\n"))
            + QString::fromLocal8Bit(problem.c_str());
    }
    HistoryDialog dialog(window());
    dialog.setLines(
        UserHistory(history.entries, m_shownNumber), m_readRecord.get(UserRecord::UserName), status);
    if (dialog.exec() == HistoryDialog::UndoRequested) {
        undoLastSave();
    }
}

void UserEditorWidget::undoLastSave()
{
    if (!formHoldsUser()) {
        return;
    }
    const QString name = fromCp437(m_readRecord.get(UserRecord::UserName));
    if (formChanged()
        && !MessageBoxGui::question(window(),
            QStringLiteral("The form holds changes to %1 that are not saved: the undo discards them. "
                           "Undo the last save?")
                .arg(name))) {
        return;
    }
    const Board board = m_state.board;
    const std::int32_t number = m_shownNumber;
    const std::string oldName = m_readRecord.get(UserRecord::UserName);
    const UndoResult result = UndoLastSave(board, number);
    switch (result.outcome) {
    case UndoResult::Outcome::NothingToUndo:
        MessageBoxGui::information(window(), QStringLiteral("There is no save of %1 to undo.").arg(name));
        return;
    case UndoResult::Outcome::ReadFailed:
        MessageBoxGui::error(window(), QStringLiteral("Error during reading!"));
        return;
    case UndoResult::Outcome::WriteFailed:
        MessageBoxGui::warning(
            window(), QString::fromLocal8Bit(WithCause(WriteFailedText, LastFailureCause()).c_str()));
        return;
    case UndoResult::Outcome::ChangedSince:
        MessageBoxGui::information(window(), fromCp437(UndoNoticeText(result)));
        return;
    case UndoResult::Outcome::Done:
        break;
    }
    HistoryDialog::noticeFailure(window());
    // Read again at the next ticks like a save, when a node keeps the base open.
    m_savedCheck.noteSave(board, number, result.merge.stored, result.merge);
    if (m_state.board.bbsDir() != board.bbsDir() || m_shownNumber != number) {
        return; // the form went on meanwhile
    }
    m_state.currentUserNumber = number;
    m_state.currentUser = result.merge.merged;
    m_readRecord = result.merge.merged;
    if (m_state.currentUser.get(UserRecord::UserName) != oldName) {
        BuildUserIndex(m_state.board, m_state.newUserCount);
        DisplayUsersList();
    }
    displayShownUser();
    UpdateIndex();
    const std::string notice = UndoNoticeText(result);
    if (!notice.empty()) {
        MessageBoxGui::information(window(), fromCp437(notice));
    }
}

UserEditorWidget::OnlineSave UserEditorWidget::askOnlineSave(
    const UserRecord &readRecord, const UserRecord &edited)
{
    const std::string name = readRecord.get(UserRecord::UserName);
    const int node = NodeOfUser(m_state.nodeUsers, name);
    const bool undone = m_savedCheck.undone(m_state.board, m_state.currentUserNumber);
    // Nothing changed, nothing to wait for (but the save a node undid).
    if ((node < 0 && !undone) || (!undone && DifferingFields(readRecord, edited).empty())) {
        return OnlineSave::SaveNow;
    }
    MessageBoxGui::Choice choice;
    // NODE.CFG may not show the user of a node that keeps the base open.
    choice.text
        = fromCp437(node >= 0 ? name + " is online on node " + std::to_string(node) + "."
                              : name + " may be online: a node wrote an older copy over your last save.")
        + QStringLiteral(" A node writes its own copy of the user back at logoff.");
    choice.buttons
        = { QStringLiteral("Apply after logoff"), QStringLiteral("Save now"), QStringLiteral("Cancel") };
    switch (MessageBoxGui::choose(window(), choice).button) {
    case 0:
        return OnlineSave::Pending;
    case 1:
        return OnlineSave::SaveNow;
    default:
        return OnlineSave::Cancel; // Cancel, or the box closed
    }
}

bool UserEditorWidget::savePending(
    const Board &board, std::int32_t number, const UserRecord &readRecord, const UserRecord &edited, int node)
{
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    const std::string boardPath = PendingEdits::boardPathOf(board);
    PendingEdit edit = MakePendingEdit(number, readRecord, edited, node, now, boardPath);
    if (m_savedCheck.undone(board, number)) {
        // The fields of the save a node wrote its older copy over wait too,
        // from the values that save found.
        PendingEdit undone
            = MakePendingEdit(number, m_savedCheck.before(), m_savedCheck.saved(), node, now, boardPath);
        JoinPendingEdit(undone, edit);
        edit = undone;
    }
    if (edit.fields.empty()) {
        return true; // nothing of the sysop's left to wait for
    }
    const PendingEdit *pending
        = m_state.pendingEdits.loadedFor(board) ? m_state.pendingEdits.forUser(number) : nullptr;
    if (pending && pending->deletes) {
        // The user goes at the logoff: changes would never be written, so
        // the form keeps them rather than dropping them unseen.
        MessageBoxGui::information(window(),
            QStringLiteral("The delete of %1 waits for the logoff: changes to them are not kept. Discard the "
                           "pending delete on the system information page to keep them.")
                .arg(fromCp437(pending->userName)));
        return false;
    }
    if (m_state.pendingEdits.add(board, edit) != DosOk) {
        MessageBoxGui::warning(
            window(), QString::fromLocal8Bit(WithCause(WriteFailedText, LastFailureCause()).c_str()));
        return false; // the form keeps what was typed
    }
    if (m_savedCheck.undone(board, number)) {
        m_savedCheck.forgetUndone();
    }
    emit pendingEditsChanged();
    // The form shows the user as the file holds them; page 2 names what waits.
    if (m_state.board == board && m_state.currentUserNumber == number) {
        OpenUser(number);
    }
    return true;
}

void UserEditorWidget::updatePendingAfterSave(
    const Board &board, std::int32_t number, const UserRecord &readRecord, const UserRecord &edited)
{
    if (!m_state.pendingEdits.loadedFor(board)) {
        return;
    }
    const PendingEdit *pending = m_state.pendingEdits.forUser(number);
    if (!pending || pending->deletes) {
        return; // a delete that waits keeps its values
    }
    const std::string name = pending->userName;
    const std::vector<std::string> held = pending->fieldNames();
    PendingEdit saved = MakePendingEdit(number, readRecord, edited, pending->node,
        static_cast<std::int64_t>(std::time(nullptr)), pending->boardPath);
    std::erase_if(saved.fields, [&held](const PendingField &field) {
        return std::find(held.begin(), held.end(), field.name) == held.end();
    });
    if (saved.fields.empty()) {
        return; // the save left the pending fields alone
    }
    saved.userName = name;
    if (m_state.pendingEdits.add(board, saved) != DosOk) {
        // The save stands; only the pending edit keeps its older values.
        const std::string cause = LastFailureCause();
        MessageBoxGui::warning(window(),
            QStringLiteral("The pending changes to %1 could not take the values just saved: they may write "
                           "the older ones after the next logoff.")
                    .arg(fromCp437(name))
                + (cause.empty() ? QString() : QStringLiteral("\n") + QString::fromLocal8Bit(cause.c_str())));
        return;
    }
    emit pendingEditsChanged();
}

void UserEditorWidget::showPendingChanges()
{
    const PendingEdit *edit = formHoldsUser() && m_state.pendingEdits.loadedFor(m_state.board)
        ? m_state.pendingEdits.forUser(m_shownNumber)
        : nullptr;
    m_main->showPendingFields(edit ? QString::fromStdString(PendingEditFields(*edit)) : QString());
}

void UserEditorWidget::userChangedInFile(std::int32_t number)
{
    if (formHoldsUser() && m_shownNumber == number && !formChanged()) {
        // The form, its index entry and its row.
        if (OpenUser(number) == 0) {
            UpdateIndex();
        }
    } else if (number >= 0 && number < m_state.userCount) {
        // The user's index entry and row, as a new name or location shows.
        UserRecord record;
        bool reread = false;
        UpdateIndexEntry(m_state.board, number, record, &reread);
        if (reread) {
            m_list->model()->setRow(number, UserListRowFromRecord(number, record));
        }
    }
    showPendingChanges();
}

void UserEditorWidget::watchDeletedUser(
    std::int32_t number, const UserRecord &before, const UserRecord &deleted, bool userOnline)
{
    m_savedCheck.noteDelete(m_state.board, number, before, deleted, userOnline);
}

void UserEditorWidget::checkSavedUser()
{
    const bool online = m_savedCheck.pending() && NodeOfUser(m_state.nodeUsers, m_savedCheck.userName()) >= 0;
    const std::string warning = m_savedCheck.tick(SavedUserCheck::Clock::now(), online);
    if (!warning.empty()) {
        MessageBoxGui::notice(window(), fromCp437(warning));
    }
}

void UserEditorWidget::restoreUser()
{
    OpenUser(m_state.currentUserNumber);
}

void UserEditorWidget::stepTo(std::int32_t number)
{
    const std::int32_t remembered = m_state.currentUserNumber;
    if (moveToUser(number) == MainFrame::OpenResult::ReadFailed) {
        m_state.currentUserNumber = remembered;
    }
}

void UserEditorWidget::stepToNextUser()
{
    std::int32_t next = m_state.currentUserNumber + 1;
    if (next > m_state.userCount - 1) {
        next = 0;
    }
    stepTo(next);
}

void UserEditorWidget::stepToPreviousUser()
{
    std::int32_t previous = m_state.currentUserNumber - 1;
    if (previous < 0) {
        previous = m_state.userCount - 1;
    }
    stepTo(previous);
}

void UserEditorWidget::applyPreset()
{
    // A Preset.Tmp left from elsewhere must not pass for this dialog's choice.
    EraseFile(m_presets->presetFilePath());
    const bool accepted = m_presets->exec() == QDialog::Accepted;
    const int choice = ReadPresetChoice(m_presets->presetFilePath());
    if (!accepted || choice < 1 || choice > 5) {
        return;
    }
    readFormIntoUser();
    ApplyUserPreset(m_state.currentUser, m_state.config, choice);
    m_appliedPreset = choice;
    UserDisplay();
}

void UserEditorWidget::DisplayUsersList()
{
    RestorePage5();
    QWidget *page = currentWidget();
    if (page == m_list) {
        m_list->fillList();
    }
    if (page == m_flagged) {
        m_flagged->reload();
    }
    // Where the sysop goes on typing on each page but the list.
    QWidget *target = nullptr;
    if (page == m_main) {
        target = m_main->nameField();
    } else if (page == m_conferences) {
        target = m_conferences->allConferences();
    } else if (page == m_settings) {
        target = m_settings->messagesSentField();
    } else if (page == m_flagged) {
        target = m_flagged->addFileButton();
    }
    if (target) {
        target->setFocus(Qt::OtherFocusReason);
    }
}

int UserEditorWidget::UpdateIndex()
{
    bool reread = false;
    const int code = UpdateIndexEntry(m_state.board, m_state.currentUserNumber, m_state.currentUser, &reread);
    if (reread && formHoldsUser() && m_shownNumber == m_state.currentUserNumber) {
        m_readRecord = m_state.currentUser;
    }
    if (reread) {
        m_list->model()->setRow(
            m_state.currentUserNumber, UserListRowFromRecord(m_state.currentUserNumber, m_state.currentUser));
    }
    return code;
}

void UserEditorWidget::RestorePage5()
{
    m_flagged->restoreNormalView();
}

void UserEditorWidget::ShowAnswerFile()
{
    // With an empty user base the list's one row stands for nobody.
    const std::int32_t row = m_list->selectedRow();
    if (row < 0 || m_state.userCount <= 0 || !leaveShownUser()) {
        return;
    }
    OpenUser(row);
    // The name as the list shows it: a list not rebuilt after a rename still
    // searches for the old name.
    const std::string name = toCp437(m_list->model()->cellText(row, 1));
    const AnswerBlock block = FindAnswerBlock(m_state.board, name);
    if (!block.found) {
        MessageBoxGui::information(
            window(), QStringLiteral("<<< About ") + fromCp437(name) + QStringLiteral(" no answers found! >>>    "));
        return;
    }
    setCurrentWidget(m_flagged);
    m_flagged->showAnswers(block.lines);
}

void UserEditorWidget::closeAnswers()
{
    setCurrentWidget(m_list);
    RestorePage5();
}

void UserEditorWidget::PrintMain()
{
    // Every user printed is opened into the form on the way.
    if (!leaveShownUser()) {
        return;
    }
    m_print->PrintMain(m_state.userCount > 0 ? m_list->selectedRow() : -1);
}

void UserEditorWidget::setListRows(std::int32_t userCount)
{
    m_listedUsers = userCount;
    m_list->model()->setRows(userCount < 1 ? 1 : userCount);
}

} // namespace korvale
