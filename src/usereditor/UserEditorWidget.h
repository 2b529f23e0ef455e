// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"
#include "bbsfiles/UserRecord.h"
#include "bbsfiles/UserRecordMerge.h"
#include "usereditor/SavedUserCheck.h"
#include "usereditor/ShownUser.h"
#include "widgets/MainFrame.h"

#include <QTabWidget>

#include <cstdint>
#include <memory>
#include <string>

namespace korvale {

struct BbsState;
class ConferencePage;
class FlaggedFilesPage;
class TTPresets;
class UserListPage;
class UserMaintenanceGui;
class UserMainPage;
class UserPrintGui;
class UserSettingsPage;

// The "Usereditor" notebook: the user list on page 1 and the form of the current
// user on pages 2 to 5. It brings users into the form, reads the form back, saves,
// restores, steps and applies presets.
class UserEditorWidget : public QTabWidget, public ShownUserOwner
{
    Q_OBJECT
public:
    static const QString PageCaptions[5];

    UserEditorWidget(BbsState &state, MainFrame &frame, QWidget *parent = nullptr);
    ~UserEditorWidget() override;

    UserListPage *listPage() const { return m_list; }
    UserMainPage *mainPage() const { return m_main; }
    ConferencePage *conferencePage() const { return m_conferences; }
    UserSettingsPage *settingsPage() const { return m_settings; }
    FlaggedFilesPage *flaggedFilesPage() const { return m_flagged; }
    TTPresets *presetsDialog() const { return m_presets; }

    // The caption of the active page, exactly as shown.
    QString activeCaption() const;

    // Reads record n into the current user and shows it: 0, or 1 when the read
    // failed. A failed read changes nothing on screen, and the current user
    // number goes back to the record the form shows, so that a save never
    // writes one user over another's record.
    int OpenUser(std::int32_t n);
    // The sysop moves the form to user n (the list, a node, a caller, the
    // keys): unsaved changes are asked about first, then OpenUser.
    MainFrame::OpenResult moveToUser(std::int32_t n);
    // True when the form shows a record read from the current user base.
    bool formHoldsUser() const;
    // True when the form holds what a save would write and the file does not
    // have yet: typed values, conference changes, an applied preset.
    bool formChanged() const;

    // ShownUserOwner.
    bool leaveShownUser() override;
    void showUserAfterBaseChange(
        std::int32_t number, BaseChange how, const UserRecord *written = nullptr) override;
    void focusUserName() override;
    void watchDeletedUser(
        std::int32_t number, const UserRecord &before, const UserRecord &deleted, bool userOnline) override;
    void notePendingEditsChanged() override { emit pendingEditsChanged(); }

    // The current user into pages 2 to 5.
    void UserDisplay();
    // Pages 2 and 4 back into the current user (before a preset is applied).
    void readFormIntoUser();

    // The buttons below pages 2 to 5: Save, Restore (the record as stored),
    // the next and the previous user, and Presets.
    void saveUser();
    // At each tick of the main timer: whether a node wrote an older copy of the
    // record saved last back over the save (a notice then says so).
    void checkSavedUser();
    void restoreUser();
    // "History" on page 2: the shown user's changes, newest first, and from
    // there "Undo last save".
    void showHistory();
    // Puts back the fields of the shown user's last save, merged like a save:
    // a field a node changed since keeps the node's value (the sysop is told).
    void undoLastSave();
    // The shown user's pending edit (the fields that wait for the logoff) on
    // page 2, after the pending edits changed.
    void showPendingChanges();
    // Record `number` changed in the file without the form (a pending edit
    // landed): the form shows it again unless it holds the sysop's changes.
    void userChangedInFile(std::int32_t number);
    void stepToNextUser();
    void stepToPreviousUser();
    void applyPreset();

    // The tab click of the notebook: refills the list on page 1, loads page 5,
    // and puts the focus on the page's first control.
    void DisplayUsersList();
    // Brings the current user's index entry and list row up to date after a
    // save; rereads the record into the current user. 0 or the DOS code.
    int UpdateIndex();
    void RestorePage5();

    // "Show Answerfile": opens the marked user and shows the answers the BBS
    // keeps for the name in the list on page 5, or says there are none.
    void ShowAnswerFile();
    // "Ok" below the answers: back to page 1, page 5 in its normal view.
    void closeAnswers();
    // "Print": the data sheet of the marked user or of the whole user base.
    void PrintMain();

signals:
    // A pending edit was made or joined, or discarded.
    void pendingEditsChanged();

private:
    // The save: true when the record was written (or kept to be applied
    // after the logoff).
    bool saveForm();
    // The history's line of a save that was written.
    void noteSaveInHistory(const Board &board, std::int32_t number, const UserRecordMerge &merge, int preset);
    enum class OnlineSave { SaveNow, Pending, Cancel };
    // When the user is online (NODE.CFG), or a node wrote an older copy over
    // the last save of the user, the sysop chooses: "Apply after logoff",
    // "Save now" or "Cancel". SaveNow when there is nothing to ask.
    OnlineSave askOnlineSave(const UserRecord &readRecord, const UserRecord &edited);
    // Keeps the form's changes as a pending edit; true when it was written.
    bool savePending(const Board &board, std::int32_t number, const UserRecord &readRecord,
        const UserRecord &edited, int node);
    // A save wrote fields that a pending edit of this user still holds: the
    // edit takes the values just written, so that it never brings back the
    // older ones at a later logoff.
    void updatePendingAfterSave(
        const Board &board, std::int32_t number, const UserRecord &readRecord, const UserRecord &edited);
    // Reads pages 2 and 4 back into user, with their limits.
    void readForm(UserRecord &user) const;
    // The form now shows the current user at number as it lies in the file.
    void takeShownUser(std::int32_t number);
    // Shows the current user as the form's starting point: what the controls
    // hold now is what holds no change of the sysop's.
    void displayShownUser();
    // The list's row count for a user count (at least one row).
    void setListRows(std::int32_t userCount);
    // Steps to number, or back to the current user when it cannot be read.
    void stepTo(std::int32_t number);

    BbsState &m_state;
    MainFrame &m_frame;
    UserListPage *m_list = nullptr;
    UserMainPage *m_main = nullptr;
    ConferencePage *m_conferences = nullptr;
    UserSettingsPage *m_settings = nullptr;
    FlaggedFilesPage *m_flagged = nullptr;
    TTPresets *m_presets = nullptr;
    std::unique_ptr<UserPrintGui> m_print;
    UserMaintenanceGui *m_maintenance = nullptr;
    // The record the form shows and the user base it came from (-1: none yet).
    std::int32_t m_shownNumber = -1;
    std::string m_shownBbsDir;
    // The record as last read from the file into the form: what a save
    // compares with to tell the sysop's changes from a node's.
    UserRecord m_readRecord;
    // The current user when the form last showed it, and the form read back
    // over it right then: the form holds changes when it reads back otherwise.
    UserRecord m_shownBase;
    UserRecord m_shownForm;
    // The users the list's rows were last set for: rows beyond them that a
    // new record needs were appended by a node meanwhile.
    std::int32_t m_listedUsers = 0;
    // The preset applied to the form since it showed the user (0: none).
    int m_appliedPreset = 0;
    // The last save, read again after it while nodes have the user base open.
    SavedUserCheck m_savedCheck;
};

} // namespace korvale
