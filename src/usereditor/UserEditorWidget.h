#pragma once

#include "bbsfiles/UserRecord.h"
#include "usereditor/SavedUserCheck.h"

#include <QTabWidget>

#include <cstdint>
#include <memory>
#include <string>

namespace korvale {

struct BbsState;
class ConferencePage;
class FlaggedFilesPage;
class MainFrame;
class TTPresets;
class UserListPage;
class UserMaintenanceGui;
class UserMainPage;
class UserPrintGui;
class UserSettingsPage;

// The "Usereditor" notebook: the user list on page 1 and the form of the current
// user on pages 2 to 5. It brings users into the form, reads the form back, saves,
// restores, steps and applies presets.
class UserEditorWidget : public QTabWidget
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
    // Makes the page with this caption active (letter case ignored).
    bool selectPage(const QString &caption);

    // Reads record n into the current user and shows it: 0, or 1 when the read
    // failed. A failed read changes nothing on screen, and the current user
    // number goes back to the record the form shows, so that a save never
    // writes one user over another's record.
    int OpenUser(std::int32_t n);
    // True when the form shows a record read from the current user base.
    bool formHoldsUser() const;
    // The form now shows the current user at the current user number (a user
    // just added, copied or deleted), or no record a save may write back (the
    // records were renumbered).
    void noteShownUser();
    void forgetShownUser();
    void UserDisplay();
    void UserGet();

    void ButtonUserSaveClick();
    // At each tick of the main timer: whether a node wrote an older copy of the
    // record saved last back over the save (a notice then says so).
    void checkSavedUser();
    void ButtonUserRestoreClick();
    void ButtonUserRightClick();
    void ButtonUserLeftClick();
    void TUPresetsClick();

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
    void TUButtonShowAnswerFileOkClick();
    // "Print": the data sheet of the marked user or of the whole user base.
    void PrintMain();
    // The list's row count for a user count (at least one row).
    void setListRows(std::int32_t userCount);

private:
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
    // The last save, read again after it while nodes have the user base open.
    SavedUserCheck m_savedCheck;
};

} // namespace korvale
