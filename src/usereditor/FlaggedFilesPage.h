// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/FlaggedFileRecord.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QGroupBox;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace korvale {

struct BbsState;
class MainFrame;

// Page 5 of the user editor. Its normal view lists the user's flagged files; the
// answer view (a list and an "Ok" button) shares the same area.
class FlaggedFilesPage : public QWidget
{
    Q_OBJECT
public:
    FlaggedFilesPage(BbsState &state, MainFrame &frame, QWidget *parent = nullptr);

    // Shows the page's caption for the current user and loads the user's files.
    void display();
    // (Re)fills the flagged-files grid for the current user.
    void ReadFlagDb();
    // A visit of the page through its tab: the caption tells that the files load.
    void reload();
    // Back to the normal view: the answer list and its button hidden.
    void restoreNormalView();
    // The answer view with these lines in place of the flagged files.
    void showAnswers(const std::vector<std::string> &lines);
    // Tells whether page 5 is the active page: only then is the database read.
    void setActiveCheck(std::function<bool()> isActive) { m_isActive = std::move(isActive); }

    // Enables and labels the buttons for the selected row.
    void updateEntryButtons();
    // The buttons: delete the selected entry, delete the whole database, add a
    // file chosen in the file dialog, switch the selected entry between free
    // and pay download.
    void deleteSelectedFile();
    void deleteWholeDatabase();
    void addFlaggedFile();
    void switchSelectedFree();

    // The nine filters of the "Add File" dialog, "description|pattern".
    static const QStringList AddFileFilters;

    QTableWidget *grid() const { return m_grid; }
    QPushButton *stepLeft() const { return m_left; }
    QPushButton *stepRight() const { return m_right; }
    QPushButton *answersOk() const { return m_answersOk; }
    QPushButton *addFileButton() const { return m_add; }
    QListWidget *answerList() const { return m_answers; }

private:
    // Brings the selected entry into view.
    void scrollToSelection();
    std::string databasePath() const;
    // The database as the sysop knows it: "FLAGS\12.DAT".
    std::string databaseName() const;
    QString databaseText() const;
    // The selected row counted from 1 as the shown entries are; 0 for none.
    int selectedEntry() const;
    void selectEntry(int k);
    // Runs a change of the selected entry on the database and lists it again:
    // the entry's number, 0 when nothing ran or the database could not be opened.
    using EntryChange = std::function<int(const std::string &path, int shownIndex, const FlaggedFileRecord &chosen)>;
    int changeSelectedEntry(const EntryChange &change);
    // A failure box's text with the cause of the failure just noted.
    QString withCause(const QString &text) const;

    BbsState &m_state;
    MainFrame &m_frame;
    QGroupBox *m_page = nullptr;
    QGroupBox *m_flaggedFiles = nullptr;
    QTableWidget *m_grid = nullptr;
    QWidget *m_panel = nullptr;
    QWidget *m_answerView = nullptr;
    QListWidget *m_answers = nullptr;
    QPushButton *m_answersOk = nullptr;
    QPushButton *m_left = nullptr;
    QPushButton *m_right = nullptr;
    QPushButton *m_delSelected = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_delAll = nullptr;
    QPushButton *m_free = nullptr;
    std::function<bool()> m_isActive;
    // The entries the grid shows, as the list read them, row k at k - 1.
    std::vector<FlaggedFileRecord> m_shown;
};

} // namespace korvale
