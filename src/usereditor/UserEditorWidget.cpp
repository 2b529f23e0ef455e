#include "usereditor/UserEditorWidget.h"

#include "bbsfiles/BbsState.h"
#include "bbsfiles/UserBase.h"
#include "bbsfiles/UserIndex.h"
#include "dos/Helpers.h"
#include "usereditor/AnswerFile.h"
#include "usereditor/ConferencePage.h"
#include "usereditor/FlaggedFilesPage.h"
#include "usereditor/TTPresetsDialog.h"
#include "usereditor/UserFormRules.h"
#include "usereditor/UserListModel.h"
#include "usereditor/UserListPage.h"
#include "usereditor/UserListRows.h"
#include "usereditor/UserMainPage.h"
#include "usereditor/UserMaintenanceGui.h"
#include "usereditor/UserPresets.h"
#include "usereditor/UserPrintGui.h"
#include "usereditor/UserSettingsPage.h"
#include "widgets/Cp437Gui.h"
#include "widgets/FixedsysGui.h"
#include "widgets/MainFrame.h"
#include "widgets/MessageBoxGui.h"

#include <QDialog>
#include <QPushButton>
#include <QTabBar>

namespace korvale {

const QString UserEditorWidget::PageCaptions[5] = {
    QStringLiteral("Page 1   F4"),
    QStringLiteral("Page 2   F5"),
    QStringLiteral("Page 3   F6"),
    QStringLiteral("Page 4   F7"),
    QStringLiteral("Page 5   F8"),
};

namespace {
const char *const FocusTargets[5]
    = { "TUSearchUser", "TUName", "TUConfAll", "TUTimesPosted", "TUButtonAddFlaggedFile" };
} // namespace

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
    m_maintenance = new UserMaintenanceGui(state, frame, *this);

    for (const UserFieldsPage *page : { static_cast<UserFieldsPage *>(m_main),
             static_cast<UserFieldsPage *>(m_conferences), static_cast<UserFieldsPage *>(m_settings) }) {
        const UserFieldsPage::CommonButtons &b = page->commonButtons();
        connect(b.left, &QPushButton::clicked, this, &UserEditorWidget::ButtonUserLeftClick);
        connect(b.right, &QPushButton::clicked, this, &UserEditorWidget::ButtonUserRightClick);
        connect(b.presets, &QPushButton::clicked, this, &UserEditorWidget::TUPresetsClick);
        connect(b.save, &QPushButton::clicked, this, &UserEditorWidget::ButtonUserSaveClick);
        connect(b.restore, &QPushButton::clicked, this, &UserEditorWidget::ButtonUserRestoreClick);
    }
    connect(m_flagged->stepLeft(), &QPushButton::clicked, this, [this]() {
        RestorePage5();
        ButtonUserLeftClick();
    });
    connect(m_flagged->stepRight(), &QPushButton::clicked, this, [this]() {
        RestorePage5();
        ButtonUserRightClick();
    });
    m_flagged->setActiveCheck([this]() { return activeCaption() == PageCaptions[4]; });
    connect(m_flagged->answersOk(), &QPushButton::clicked, this, &UserEditorWidget::TUButtonShowAnswerFileOkClick);
    connect(m_list->button("TUButtonShowAnswerFile"), &QPushButton::clicked, this, &UserEditorWidget::ShowAnswerFile);
    connect(m_list->button("TUButtonPrint"), &QPushButton::clicked, this, &UserEditorWidget::PrintMain);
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

UserEditorWidget::~UserEditorWidget() = default;

QString UserEditorWidget::activeCaption() const
{
    return tabText(currentIndex());
}

bool UserEditorWidget::selectPage(const QString &caption)
{
    for (int i = 0; i < count(); ++i) {
        if (tabText(i).compare(caption, Qt::CaseInsensitive) == 0) {
            setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

int UserEditorWidget::OpenUser(std::int32_t n)
{
    m_state.currentUserNumber = n;
    if (!ReadUserRecord(m_state.bbsDir, n, m_state.currentUser)) {
        // The form keeps the user it shows; so does the number a save writes to.
        if (formHoldsUser()) {
            m_state.currentUserNumber = m_shownNumber;
        }
        return 1;
    }
    m_shownNumber = n;
    m_shownBbsDir = m_state.bbsDir;
    m_readRecord = m_state.currentUser;
    UserDisplay();
    return 0;
}

bool UserEditorWidget::formHoldsUser() const
{
    return m_shownNumber >= 0 && m_shownBbsDir == m_state.bbsDir;
}

void UserEditorWidget::noteShownUser()
{
    m_shownNumber = m_state.currentUserNumber;
    m_shownBbsDir = m_state.bbsDir;
}

void UserEditorWidget::forgetShownUser()
{
    m_shownNumber = -1;
}

void UserEditorWidget::UserDisplay()
{
    m_main->display(m_state.currentUser, m_state.currentUserNumber, m_state.userCount);
    m_conferences->fill();
    m_settings->display(m_state.currentUser, m_state);
    m_flagged->display();
}

void UserEditorWidget::UserGet()
{
    m_main->readBackFields(m_state.currentUser);
    m_settings->readBack(m_state.currentUser);
    m_frame.refreshStatistics();
}

void UserEditorWidget::ButtonUserSaveClick()
{
    if (!formHoldsUser()) {
        // No record of this user base was read into the form (an empty or
        // locked user base at start, or a switch of installation whose first
        // read failed): there is nothing to write back.
        MessageBoxGui::warning(window(), QStringLiteral("Error during writing!"));
        return;
    }
    const std::string oldName = m_state.currentUser.get(UserRecord::UserName);
    UserGet();
    // What a node wrote to the record since it was read is kept: only the
    // fields the sysop changed are written over the record as it is now.
    UserRecordMerge merge;
    const int code = SaveUserRecord(
        m_state.bbsDir, m_state.currentUserNumber, m_readRecord, m_state.currentUser, merge);
    if (code != 0) {
        MessageBoxGui::warning(window(), QStringLiteral("Error during writing!"));
    } else {
        const std::string notice
            = m_savedCheck.noteSave(m_state.bbsDir, m_state.currentUserNumber, m_readRecord, merge);
        m_state.currentUser = merge.merged;
        m_readRecord = merge.merged;
        if (!notice.empty()) {
            MessageBoxGui::information(window(), QString::fromLatin1(notice));
        }
        if (m_state.currentUser.get(UserRecord::UserName) != oldName) {
            BuildUserIndex(m_state.programDir, m_state.bbsDir, m_state.newUserCount);
            DisplayUsersList();
            OpenUser(m_state.currentUserNumber);
        }
        UserDisplay();
    }
    UpdateIndex();
}

void UserEditorWidget::checkSavedUser()
{
    const std::string warning = m_savedCheck.tick();
    if (!warning.empty()) {
        MessageBoxGui::notice(window(), fromCp437(warning));
    }
}

void UserEditorWidget::ButtonUserRestoreClick()
{
    OpenUser(m_state.currentUserNumber);
}

void UserEditorWidget::ButtonUserRightClick()
{
    const std::int32_t remembered = m_state.currentUserNumber;
    std::int32_t next = remembered + 1;
    if (next > m_state.userCount - 1) {
        next = 0;
    }
    m_state.currentUserNumber = next;
    if (OpenUser(next) != 0) {
        m_state.currentUserNumber = remembered;
    }
}

void UserEditorWidget::ButtonUserLeftClick()
{
    const std::int32_t remembered = m_state.currentUserNumber;
    std::int32_t previous = remembered - 1;
    if (previous < 0) {
        previous = m_state.userCount - 1;
    }
    m_state.currentUserNumber = previous;
    if (OpenUser(previous) != 0) {
        m_state.currentUserNumber = remembered;
    }
}

void UserEditorWidget::TUPresetsClick()
{
    // A Preset.Tmp left from elsewhere must not pass for this dialog's choice.
    EraseFile(m_presets->presetFilePath());
    const bool accepted = m_presets->exec() == QDialog::Accepted;
    const int choice = ReadPresetChoice(m_presets->presetFilePath());
    if (!accepted || choice < 1 || choice > 5) {
        return;
    }
    UserGet();
    ApplyUserPreset(m_state.currentUser, m_state.config, choice);
    UserDisplay();
}

void UserEditorWidget::DisplayUsersList()
{
    RestorePage5();
    const QString caption = activeCaption();
    if (caption == PageCaptions[0]) {
        m_list->fillList();
    }
    if (caption == PageCaptions[4]) {
        m_flagged->reload();
    }
    for (int page = 1; page < 5; ++page) {
        if (caption == PageCaptions[page]) {
            if (auto *target = findChild<QWidget *>(QString::fromLatin1(FocusTargets[page]))) {
                target->setFocus(Qt::OtherFocusReason);
            }
        }
    }
}

int UserEditorWidget::UpdateIndex()
{
    bool reread = false;
    const int code = UpdateIndexEntry(
        m_state.programDir, m_state.bbsDir, m_state.currentUserNumber, m_state.currentUser, &reread);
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
    if (row < 0 || m_state.userCount <= 0) {
        return;
    }
    OpenUser(row);
    // The name as the list shows it: a list not rebuilt after a rename still
    // searches for the old name.
    const std::string name = toCp437(m_list->model()->cellText(row, 1));
    const AnswerBlock block = FindAnswerBlock(m_state.bbsDir, name);
    if (!block.found) {
        MessageBoxGui::information(
            window(), QStringLiteral("<<< About ") + fromCp437(name) + QStringLiteral(" no answers found! >>>    "));
        return;
    }
    selectPage(PageCaptions[4]);
    m_flagged->showAnswers(block.lines);
}

void UserEditorWidget::TUButtonShowAnswerFileOkClick()
{
    selectPage(PageCaptions[0]);
    RestorePage5();
}

void UserEditorWidget::PrintMain()
{
    m_print->PrintMain(m_state.userCount > 0 ? m_list->selectedRow() : -1);
}

void UserEditorWidget::setListRows(std::int32_t userCount)
{
    m_list->model()->setRows(userCount < 1 ? 1 : userCount);
}

} // namespace korvale
