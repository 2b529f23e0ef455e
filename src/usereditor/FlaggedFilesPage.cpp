// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/FlaggedFilesPage.h"

#include "bbsfiles/BbsState.h"
#include "bbsfiles/FlagDatabase.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/FileOwner.h"
#include "usereditor/AddFileFolder.h"
#include "usereditor/FlagGrid.h"
#include "usereditor/NodeUseGui.h"
#include "widgets/AccessibleNameGui.h"
#include "widgets/Cp437Gui.h"
#include "widgets/FileDialogGui.h"
#include "widgets/MainFrame.h"
#include "widgets/MenuBackgroundGui.h"
#include "widgets/MessageBoxGui.h"
#include "widgets/NamedButtonGui.h"
#include "widgets/OwnerChangeGui.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace korvale {

namespace {
// Rows of the grid without its heading row: the grid always shows at least 12
// rows with the headings.
constexpr int MinimumEntryRows = 11;
} // namespace

// Each entry is a caption and a file pattern, parted by a bar. The pattern does the matching: the
// caption says DIRx.TXT where the pattern is DIR*.TXT.
const QStringList FlaggedFilesPage::AddFileFilters = {
    QStringLiteral("ZIP (*.ZIP)|*.ZIP"),
    QStringLiteral("ARJ (*.ARJ)|*.ARJ"),
    QStringLiteral("LZH (*.LZH)|*.LZH"),
    QStringLiteral("LHA (*.LHA)|*.LHA"),
    QStringLiteral("ARC (*.ARC)|*.ARC"),
    QStringLiteral("RAR (*.RAR)|*.RAR"),
    QStringLiteral("DMS (*.DMS)|*.DMS"),
    QStringLiteral("TXT (DIRx.TXT) |DIR*.TXT"),
    QStringLiteral("BBS (FILES*.BBS)|FILES*.BBS"),
};

// Builds two views in the same layout cells, the grid with its buttons and the answer list, of
// which one is meant to be visible at a time. No database is read here; the grid stays without
// rows until ReadFlagDb runs.
FlaggedFilesPage::FlaggedFilesPage(BbsState &state, MainFrame &frame, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_frame(frame)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    m_page = new QGroupBox(this);
    m_page->setObjectName(QStringLiteral("TUPage5"));
    outer->addWidget(m_page);
    auto *page = new QVBoxLayout(m_page);
    page->setContentsMargins(6, 6, 6, 6);

    auto *views = new QGridLayout;
    m_flaggedFiles = new QGroupBox(QStringLiteral("Flagged Files"), m_page);
    m_flaggedFiles->setObjectName(QStringLiteral("TUFlaggedFiles"));
    auto *filesLayout = new QVBoxLayout(m_flaggedFiles);
    m_grid = new QTableWidget(0, FlagGridColumns, m_flaggedFiles);
    m_grid->setObjectName(QStringLiteral("TUUsersFlags"));
    QStringList headings;
    for (const char *heading : FlagGridHeadings) {
        headings << QString::fromLatin1(heading);
    }
    m_grid->setHorizontalHeaderLabels(headings);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->setWordWrap(false);
    // Pixel widths in the order of FlagGridHeadings; a new column needs an entry here and a higher
    // loop bound.
    const int widths[] = { 54, 109, 85, 54, 38, 44 };
    for (int c = 0; c < 6; ++c) {
        m_grid->setColumnWidth(c, widths[c]);
    }
    // The last column reaches the scroll bar, however the sysop drags the others.
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(18);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the buttons; the arrow keys move within the grid.
    m_grid->setTabKeyNavigation(false);
    NameAfterCaption(m_grid, m_flaggedFiles->title());
    UseMenuBackground(m_grid);
    filesLayout->addWidget(m_grid, 1);
    auto *fileButtons = new QGridLayout;
    const auto fileButton = [&](const char *name, const QString &caption, int row, int column) {
        QPushButton *button = NamedPushButton(caption, QString::fromLatin1(name), m_flaggedFiles);
        fileButtons->addWidget(button, row, column);
        return button;
    };
    m_delSelected = fileButton("TUButtonDelSelectedFile", QStringLiteral("Delete selected file"), 0, 0);
    m_add = fileButton("TUButtonAddFlaggedFile", QStringLiteral("Add File"), 0, 1);
    m_delAll = fileButton("TUButtonDelFlagBase", QStringLiteral("Delete ALL files"), 1, 0);
    m_free = fileButton("TUButtonFlaggedFree", QStringLiteral("Selected for free DL"), 1, 1);
    connect(m_delSelected, &QPushButton::clicked, this, [this]() { deleteSelectedFile(); });
    connect(m_add, &QPushButton::clicked, this, [this]() { addFlaggedFile(); });
    connect(m_delAll, &QPushButton::clicked, this, [this]() { deleteWholeDatabase(); });
    connect(m_free, &QPushButton::clicked, this, [this]() { switchSelectedFree(); });
    // This covers selections made by the sysop. ReadFlagDb blocks the grid's signals while it
    // rebuilds the rows and therefore calls updateEntryButtons itself.
    connect(m_grid, &QTableWidget::itemSelectionChanged, this, [this]() { updateEntryButtons(); });
    filesLayout->addLayout(fileButtons);
    views->addWidget(m_flaggedFiles, 0, 0);
    auto *panel = new QFrame(m_page);
    panel->setObjectName(QStringLiteral("Panel19"));
    // The panel beside the list holds nothing: no frame, no room of its own.
    panel->setFrameShape(QFrame::NoFrame);
    m_panel = panel;
    views->addWidget(m_panel, 0, 1);
    views->setColumnStretch(0, 1);

    // The answer view, in the same area.
    auto *answers = new QWidget(m_page);
    m_answerView = answers;
    auto *answersLayout = new QVBoxLayout(answers);
    answersLayout->setContentsMargins(0, 0, 0, 0);
    m_answers = new QListWidget(answers);
    m_answers->setObjectName(QStringLiteral("ListBox4"));
    // The list takes the focus by a click, but Tab passes it by.
    m_answers->setFocusPolicy(Qt::ClickFocus);
    m_answers->setUniformItemSizes(true);
    NameAfterCaption(m_answers, QStringLiteral("Answer file"));
    answersLayout->addWidget(m_answers, 1);
    m_answersOk = NamedPushButton(QStringLiteral("Ok"), QStringLiteral("TUButtonShowAnswerFileOk"), answers);
    answersLayout->addWidget(m_answersOk, 0, Qt::AlignRight);
    // Spans both columns, so it covers the grid and the panel beside it; this is why switching
    // views means hiding one and showing the other.
    views->addWidget(answers, 0, 0, 1, 2);
    page->addLayout(views, 1);

    auto *steps = new QHBoxLayout;
    m_left = NamedPushButton(QStringLiteral("<"), QStringLiteral("ButtonUserLeft4"), m_page);
    m_right = NamedPushButton(QStringLiteral(">"), QStringLiteral("ButtonUserRight4"), m_page);
    for (QPushButton *button : { m_left, m_right }) {
        button->setFixedWidth(40);
        steps->addWidget(button);
    }
    steps->addStretch(1);
    page->addLayout(steps);
    // Has to come last, as it shows and hides widgets that must all exist by then.
    restoreNormalView();
}

// The current user and its number must already be set in the state: the title comes from the
// record, the database path from the number.
void FlaggedFilesPage::display()
{
    m_page->setTitle(
        QStringLiteral("Page 5 for : ") + fromCp437(m_state.currentUser.get(UserRecord::UserName)));
    ReadFlagDb();
}

std::string FlaggedFilesPage::databasePath() const
{
    return m_state.board.flaggedFiles(m_state.currentUserNumber);
}

// Adds one to the user number, as the group box title does: number 4 gives FLAGS\5.DAT.
std::string FlaggedFilesPage::databaseName() const
{
    return "FLAGS\\" + std::to_string(m_state.currentUserNumber + 1) + ".DAT";
}

QString FlaggedFilesPage::databaseText() const
{
    return QString::fromLocal8Bit(databasePath());
}

// Returns the selected row counted from 1, or 0 without a selection. The row may be one of the
// blank filler rows: with 3 entries in 11 rows the result can be 7, so callers that need an entry
// compare it with m_shown.size().
int FlaggedFilesPage::selectedEntry() const
{
    const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : rows.constFirst().row() + 1;
}

// Numbers outside the grid are ignored. Callers rely on this when they pass on the 0 that
// changeSelectedEntry returns for a change that did not happen.
void FlaggedFilesPage::selectEntry(int k)
{
    if (k >= 1 && k <= m_grid->rowCount()) {
        m_grid->selectRow(k - 1);
    }
}

void FlaggedFilesPage::scrollToSelection()
{
    // Once more when the grid is laid out: a page that is just being shown
    // has no height yet to scroll in.
    m_grid->scrollTo(m_grid->currentIndex());
    // The grid is the timer's context object, so the delayed call is dropped if the grid is
    // destroyed first.
    QTimer::singleShot(0, m_grid, [grid = m_grid]() { grid->scrollTo(grid->currentIndex()); });
}

// Rebuilds the whole grid from the file. Afterwards m_shown[k - 1] is the record behind row k - 1,
// which the change functions depend on, and the last entry is selected; callers wanting another
// row select it after this returns.
void FlaggedFilesPage::ReadFlagDb()
{
    // Without the blocker each step of the rebuild could run updateEntryButtons on a half-filled
    // grid.
    const QSignalBlocker blocker(m_grid);
    m_grid->clearContents();
    m_grid->setRowCount(1);
    // Emptied before anything can return early, so that no entry of the previous user can be
    // chosen for a change to this user's database.
    m_shown.clear();
    m_flaggedFiles->setTitle(QStringLiteral("Flagged Files (%1.DAT)").arg(m_state.currentUserNumber + 1));
    // Without the callback, or when it answers false, the file is not read and the grid shows
    // blank rows only.
    if (m_isActive && m_isActive()) {
        const FlagListing listing = ReadFlagListing(databasePath());
        // A database that does not exist is no error: the user simply has no flagged files and the
        // list stays empty.
        if (listing.exists && listing.code != DosOk) {
            MessageBoxGui::warning(
                window(), withCause(QStringLiteral("ERROR: Can't open ") + databaseText()));
            return;
        }
        if (listing.partial) {
            // Shown in part, without stopping the timer; changed only as a whole.
            MessageBoxGui::notice(window(),
                QStringLiteral("ERROR: ")
                    + QString::fromLocal8Bit(
                        FlagDatabaseTooLargeText(databasePath(), listing.entries).c_str())
                    + QStringLiteral(": only the first %1 are shown.").arg(MaxFlagEntries));
        }
        // The records are kept, not just their texts, so that a later change can hand over the
        // entry as the sysop saw it along with its position.
        m_shown = listing.shown;
        const int count = static_cast<int>(m_shown.size());
        if (count > 0) {
            m_grid->setRowCount(count);
        }
        for (int k = 1; k <= count; ++k) {
            const auto cells = FlagRowCells(k, m_shown[static_cast<std::size_t>(k - 1)]);
            for (int c = 0; c < FlagGridColumns; ++c) {
                m_grid->setItem(k - 1, c, new QTableWidgetItem(fromCp437(cells[static_cast<std::size_t>(c)])));
            }
        }
        if (count > 0) {
            m_grid->selectRow(count - 1);
            scrollToSelection();
        }
    }
    // Fills up with rows that have no cell items: 3 entries give 8 blank rows below them.
    // updateEntryButtons recognises such a row by the missing item.
    if (m_grid->rowCount() < MinimumEntryRows) {
        m_grid->setRowCount(MinimumEntryRows);
    }
    updateEntryButtons();
}

// Works from the text in the P/F column. Removing blanks turns " Pay" into "Pay"; an empty result
// means no selection or a filler row, and both entry buttons go off.
void FlaggedFilesPage::updateEntryButtons()
{
    const int k = selectedEntry();
    const QTableWidgetItem *cell = k > 0 ? m_grid->item(k - 1, 5) : nullptr;
    const QString pf = cell ? cell->text().remove(u' ') : QString();
    m_free->setEnabled(!pf.isEmpty());
    if (!pf.isEmpty()) {
        // The caption names what a click will do, not the present state: an entry marked Pay
        // offers the free download. With no entry chosen the last caption stays.
        m_free->setText(pf == QLatin1String("Pay") ? QStringLiteral("Selected for free DL")
                                                   : QStringLiteral("Selected for pay DL"));
    }
    m_delSelected->setEnabled(!pf.isEmpty());
    // Depends on the file alone, so a database that exists but shows no entries can still be
    // deleted.
    m_delAll->setEnabled(DosFileExists(databasePath()));
}

// Runs a change on the chosen entry and rereads the list. A code above 0 is reported as a failure
// to open, and FlagEntryGone as an entry that no longer matches; both return 0. Any other code
// returns k, so a caller with further codes of its own must check them itself.
int FlaggedFilesPage::changeSelectedEntry(const EntryChange &change)
{
    // The entry chosen now, whatever is clicked while the change waits for a node.
    const int k = selectedEntry();
    if (k < 1 || k > static_cast<int>(m_shown.size())) {
        return 0;
    }
    // A copy, not a reference: ReadFlagDb empties m_shown, and the message about a vanished entry
    // still needs the name afterwards.
    const FlaggedFileRecord chosen = m_shown[static_cast<std::size_t>(k - 1)];
    const int code = change(databasePath(), k, chosen);
    if (code > 0) {
        MessageBoxGui::warning(
            window(), withCause(QStringLiteral("ERROR: Can't open ") + databaseText() + QLatin1Char('!')));
        return 0;
    }
    if (code == FlagEntryGone) {
        // Nothing was changed: the sysop sees the database as it is now.
        ReadFlagDb();
        MessageBoxGui::warning(window(),
            QStringLiteral("ERROR: ") + fromCp437(chosen.get(FlaggedFileRecord::FlaggedName))
                + QStringLiteral(" was changed or removed by the BBS meanwhile; nothing was changed. "
                                 "The list shows ")
                + databaseText() + QStringLiteral(" as it is now."));
        return 0;
    }
    ReadFlagDb();
    return k;
}

QString FlaggedFilesPage::withCause(const QString &text) const
{
    // Right after the failure: what it was, below the box's text (a lock the
    // wait window has named).
    const std::string cause = LastFailureCause();
    return cause.empty() ? text : text + QLatin1Char('\n') + QString::fromLocal8Bit(cause.c_str());
}

void FlaggedFilesPage::deleteSelectedFile()
{
    // The rewrite replaces the database: a node that has it open would go on
    // writing to the old one, and its owner must be kept, or the sysop agree.
    const int chosen = selectedEntry();
    // Filler rows are turned away here, before the sysop is asked about owners or nodes for a
    // deletion that has no entry.
    if (chosen < 1 || chosen > static_cast<int>(m_shown.size())) {
        return;
    }
    // Declared at function level, so whatever ConfirmOwnerChange puts in it lives until the
    // rewrite is over.
    std::unique_ptr<OwnerChangeConsent> consent;
    if (!ConfirmOwnerChange(window(), { databasePath() }, consent)) {
        return;
    }
    // One check object serves the whole deletion: the wait for nodes, the recheck during the
    // change, the in-use report and the closing warning.
    FileUseCheck use(databasePath());
    if (!WatchForNodes(window(), use, databaseName(), NodeUseAction::DeleteFlaggedFile)) {
        return;
    }
    // Kept outside the lambda because changeSelectedEntry returns only the row, and the in-use
    // case has to be told apart below.
    int code = DosOk;
    const int k
        = changeSelectedEntry([&](const std::string &path, int shownIndex, const FlaggedFileRecord &entry) {
              // The callback answers from a fresh recheck, since a node may have opened the file
              // after WatchForNodes returned.
              code = DeleteFlaggedFile(path, shownIndex, entry, [&use]() { return !use.recheck().inUse(); });
              return code;
          });
    // The reread has moved the selection to the last entry, so the chosen one is selected again
    // for another try.
    if (code == FlagDatabaseInUse) {
        ShowFileInUse(window(), use.use(), databaseName(), NodeUseAction::DeleteFlaggedFile);
        selectEntry(k);
        return;
    }
    // Both tests are needed: code is also still DosOk when the change was never run, and k is 0
    // then.
    if (code == DosOk && k > 0) {
        WarnOldFileHolders(window(), use, databaseName(), NodeUseAction::DeleteFlaggedFile);
    }
    // Moves to the entry before the deleted one: after deleting entry 5, entry 4 is selected.
    // After deleting the first, the selection stays on the last entry, where ReadFlagDb put it.
    if (k > 1) {
        selectEntry(k - 1);
    }
}

// ReadFlagDb leaves the last entry selected, so the switched one is selected again; after a
// failure the 0 leaves the selection alone.
void FlaggedFilesPage::switchSelectedFree()
{
    selectEntry(changeSelectedEntry(SwitchFlaggedFree));
}

// Needs no selected entry. The list is reread whatever the outcome, even if the wait for nodes was
// given up, so the grid and the buttons follow the file's present state.
void FlaggedFilesPage::deleteWholeDatabase()
{
    FileUseCheck use(databasePath());
    if (WatchForNodes(window(), use, databaseName(), NodeUseAction::DeleteFlagDatabase)) {
        // The same recheck as for a single entry; a file in use gets its own report instead of the
        // general message that it cannot be deleted.
        const int code = DeleteFlagDatabase(databasePath(), [&use]() { return !use.recheck().inUse(); });
        if (code == FlagDatabaseInUse) {
            ShowFileInUse(window(), use.use(), databaseName(), NodeUseAction::DeleteFlagDatabase);
        } else if (code != DosOk) {
            MessageBoxGui::warning(
                window(), withCause(QStringLiteral("ERROR: Can't delete ") + databaseText() + QLatin1Char('!')));
        } else {
            WarnOldFileHolders(window(), use, databaseName(), NodeUseAction::DeleteFlagDatabase);
        }
    }
    ReadFlagDb();
}

// The dialog only picks a path. FindFile looks it up and reports Added when the entry is in the
// database, so that case needs no further step; the other results are explained to the sysop.
void FlaggedFilesPage::addFlaggedFile()
{
    FileDialogGui::Request request;
    request.objectName = QStringLiteral("TUOpenAddFlaggedFile");
    // In the user's own file areas, where the files to flag are.
    request.directory = QFile::decodeName(
        QByteArray::fromStdString(AddFileStartFolder(m_state.board, m_state.currentUser)));
    request.fileName = QStringLiteral("*.ZIP");
    request.filters = AddFileFilters;
    const QString chosen = FileDialogGui::getOpenFileName(window(), request);
    // An empty name means the dialog was cancelled; then only the reread below takes place.
    if (!chosen.isEmpty()) {
        const FoundFile found
            = FindFile(m_state.board, m_state.currentUserNumber, QFile::encodeName(chosen).toStdString());
        const QString notInArea = QStringLiteral("Select only files from File-Directorys!");
        switch (found.result) {
        case FindFileResult::Added:
            break;
        case FindFileResult::AlreadyFlagged:
            MessageBoxGui::information(window(), fromCp437(found.fileName) + QStringLiteral(" is allready Flagged!"));
            break;
        case FindFileResult::NotInArea:
            MessageBoxGui::information(window(), notInArea);
            break;
        // Two boxes follow each other here: the first gives the cause, the second says that the
        // file was not accepted.
        case FindFileResult::ConferencesUnreadable:
            MessageBoxGui::warning(window(),
                QStringLiteral("ERROR: Can't open ") + QString::fromLocal8Bit(m_state.board.bbsDir())
                    + QStringLiteral("CONFER.CFG!"));
            MessageBoxGui::information(window(), notInArea);
            break;
        case FindFileResult::DatabaseUnreadable:
            MessageBoxGui::warning(window(),
                withCause(QStringLiteral("ERROR: Can't open ") + databaseText() + QLatin1Char('!')));
            break;
        // The name is decoded as a host file name here, not through fromCp437 as for
        // AlreadyFlagged, because it does not fit that code page.
        case FindFileResult::NameNotInCodePage:
            MessageBoxGui::warning(window(),
                QStringLiteral("ERROR: ") + QFile::decodeName(QByteArray::fromStdString(found.fileName))
                    + QStringLiteral(" has characters the BBS cannot store in a file name (code page 437)!"));
            break;
        }
    }
    ReadFlagDb();
}

// The title is for the time of reading only; ReadFlagDb sets the one with the database number
// again.
void FlaggedFilesPage::reload()
{
    m_flaggedFiles->setTitle(QStringLiteral("Reading Flagged Files"));
    ReadFlagDb();
}

// Replaces the grid view by the given lines, which are read as code page 437. The answer view then
// stays until restoreNormalView() is called.
void FlaggedFilesPage::showAnswers(const std::vector<std::string> &lines)
{
    m_flaggedFiles->hide();
    m_grid->hide();
    // Drops the lines of an earlier answer, which would otherwise stand above the new ones.
    m_answers->clear();
    for (const std::string &line : lines) {
        m_answers->addItem(fromCp437(line));
    }
    m_answerView->show();
    m_answers->show();
    m_answersOk->show();
    m_panel->hide();
}

// Undoes showAnswers(). It can also run when the normal view is already up, as it sets each
// widget's visibility outright, and it leaves the answer lines in the hidden list.
void FlaggedFilesPage::restoreNormalView()
{
    m_answers->hide();
    m_answersOk->hide();
    // The empty answer view would lie over the grid and take its clicks.
    m_answerView->hide();
    m_flaggedFiles->show();
    m_grid->show();
    m_panel->show();
}

} // namespace korvale
