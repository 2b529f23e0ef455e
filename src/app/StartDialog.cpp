// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StartDialog.h"

#include "app/BoardHistory.h"
#include "app/StartBoard.h"
#include "app/Startup.h"
#include "widgets/AccessibleNameGui.h"
#include "widgets/FileDialogGui.h"
#include "widgets/MessageBoxGui.h"
#include "widgets/NamedButtonGui.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace korvale {

namespace {

// Each line keeps the board as it is handed to start-up.
constexpr int FolderRole = Qt::UserRole;

const QString GeneralReason
    = QStringLiteral("Korvale works on the BBS directory: the folder the nodes share, which holds USERS.DAT. "
                     "Open a board you opened before, or choose its folder with \"Open board…\".");

// Decodes bytes with Qt's file name encoding, because folder names travel through this code as raw
// std::string bytes. The result is for display; openFolder() goes the other way with
// QFile::encodeName.
QString shown(const std::string &text)
{
    return QFile::decodeName(QByteArray::fromStdString(text));
}

} // namespace

// Builds the widgets first and calls fill() near the end, since fill() reads m_programDir and uses
// the list and both buttons without null checks.
StartDialog::StartDialog(std::string programDir, const QString &reason, QWidget *parent)
    : QDialog(parent)
    , m_programDir(std::move(programDir))
{
    setObjectName(QStringLiteral("StartDialog"));
    setWindowTitle(QStringLiteral("Korvale: open a board"));
    auto *layout = new QVBoxLayout(this);
    // The general text appears in either case; a specific reason goes on a line of its own above
    // it.
    m_reason
        = new QLabel(reason.isEmpty() ? GeneralReason : reason + QLatin1Char('\n') + GeneralReason, this);
    m_reason->setObjectName(QStringLiteral("StartReason"));
    m_reason->setWordWrap(true);
    // A reason may quote text such as a folder name; without this, QLabel would guess the format
    // and could render "<b>" in it as markup.
    m_reason->setTextFormat(Qt::PlainText);
    layout->addWidget(m_reason);

    auto *listLabel = new QLabel(QStringLiteral("&Boards opened before:"), this);
    layout->addWidget(listLabel);
    m_boards = new QTreeWidget(this);
    m_boards->setObjectName(QStringLiteral("BoardList"));
    m_boards->setColumnCount(3);
    m_boards->setHeaderLabels(
        { QStringLiteral("Board"), QStringLiteral("Users"), QStringLiteral("Last opened") });
    m_boards->setRootIsDecorated(false);
    m_boards->setUniformRowHeights(true);
    m_boards->setAllColumnsShowFocus(true);
    m_boards->setSelectionMode(QAbstractItemView::SingleSelection);
    m_boards->header()->setStretchLastSection(false);
    m_boards->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_boards->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_boards->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // The buddy makes Alt+B, from the "&B" in the caption, move the focus to the list.
    listLabel->setBuddy(m_boards);
    NameAfterCaption(m_boards, listLabel->text());
    layout->addWidget(m_boards, 1);

    auto *buttons = new QHBoxLayout;
    m_open = NamedPushButton(QStringLiteral("&Open"), QStringLiteral("OpenButton"), this);
    m_openFolder = NamedPushButton(QStringLiteral("Open board…"), QStringLiteral("OpenBoardButton"), this);
    QPushButton *exit = NamedPushButton(QStringLiteral("E&xit"), QStringLiteral("ExitButton"), this);
    buttons->addWidget(m_open);
    buttons->addWidget(m_openFolder);
    buttons->addStretch(1);
    buttons->addWidget(exit);
    layout->addLayout(buttons);
    connect(m_open, &QPushButton::clicked, this, &StartDialog::openRemembered);
    connect(m_openFolder, &QPushButton::clicked, this, &StartDialog::openFolder);
    // Rejecting makes exec() return something other than Accepted, which ChooseStartBoard turns
    // into nullopt.
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // Enter reaches Open as the default button; the view's own "activated"
    // would open the board a second time.
    connect(m_boards, &QTreeWidget::itemDoubleClicked, this, &StartDialog::openRemembered);
    connect(m_boards, &QTreeWidget::currentItemChanged, this,
        [this]() { m_open->setEnabled(m_boards->currentItem() != nullptr); });

    fill();
    resize(640, 360);
}

// Rebuilds the list in the order ReadBoardHistory returns. That order matters beyond display: row
// 0 is preselected here and also gives openFolder() its starting place.
void StartDialog::fill()
{
    m_boards->clear();
    for (const RememberedBoard &board : ReadBoardHistory(m_programDir)) {
        const std::int64_t users = BoardUserCount(board.folder);
        auto *item = new QTreeWidgetItem(m_boards);
        item->setText(0, shown(board.folder));
        // A negative count stands for a board whose users could not be counted, while 0 is shown
        // as a real number.
        item->setText(1, users < 0 ? QStringLiteral("no USERS.DAT") : QString::number(users));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(
            2, QDateTime::fromSecsSinceEpoch(board.opened).toString(QStringLiteral("yyyy-MM-dd hh:mm")));
        // The exact bytes are kept beside the displayed text, so openRemembered() passes on the
        // stored folder even if decoding for display lost something.
        item->setData(0, FolderRole, QByteArray::fromStdString(board.folder));
    }
    const bool any = m_boards->topLevelItemCount() > 0;
    if (any) {
        m_boards->setCurrentItem(m_boards->topLevelItem(0));
        m_boards->setFocus();
    } else {
        m_openFolder->setFocus();
    }
    // Set explicitly because an empty list changes no current item, so the handler connected in
    // the constructor would not run and Open would stay enabled.
    m_open->setEnabled(any);
    m_open->setDefault(any);
    // Exactly one of the two buttons is the default, so Enter opens the selected board, or asks
    // for a folder when the list is empty.
    m_openFolder->setDefault(!any);
}

void StartDialog::openRemembered()
{
    if (const QTreeWidgetItem *item = m_boards->currentItem()) {
        take(item->data(0, FolderRole).toByteArray().toStdString());
    }
}

void StartDialog::openFolder()
{
    FileDialogGui::Request request;
    request.objectName = QStringLiteral("OpenBoardDialog");
    request.caption = QStringLiteral("Korvale: the BBS directory of the board");
    // Beside the board opened last, where other boards tend to be.
    if (const QTreeWidgetItem *item = m_boards->topLevelItem(0)) {
        // With "/srv/bbs/main" in the first row, the chooser starts in "/srv/bbs". If cdUp()
        // fails, because the parent does not exist, request.directory keeps its initial value.
        QDir near(item->text(0));
        if (near.cdUp()) {
            request.directory = near.path();
        }
    }
    const QString chosen = FileDialogGui::getExistingDirectory(this, request);
    // An empty result means no folder was chosen; the dialog then stays open unchanged.
    if (!chosen.isEmpty()) {
        // cleanPath drops redundant parts, so "/srv/bbs/../main/" becomes "/srv/main" before it is
        // checked and kept.
        take(QFile::encodeName(QDir::cleanPath(chosen)).toStdString());
    }
}

// Both ways of choosing a board end here, so a remembered folder is checked again and may be
// refused if it has changed since it was listed.
bool StartDialog::take(const std::string &folder)
{
    const BoardFolderCheck check = CheckBoardFolder(folder);
    if (!check.usable()) {
        MessageBoxGui::warning(this, shown(check.text));
        return false;
    }
    // Stored before accept(), because the caller reads board() as soon as exec() returns Accepted.
    // A refused folder leaves m_board untouched.
    m_board = folder;
    accept();
    return true;
}

std::optional<std::string> ChooseStartBoard(const std::string &programDir)
{
    const StartBoardChoice choice = StartBoardFromProcess();
    std::string board = choice.given;
    // When choice.open is set, the given board is used with no notice or dialog, and the variable
    // is left as it is.
    if (!choice.open) {
        if (!choice.notice.empty()) {
            MessageBoxGui::warning(nullptr, shown(choice.notice));
        }
        StartDialog dialog(programDir, shown(choice.reason));
        if (dialog.exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        board = dialog.board();
        // StartProgram takes the board directory from this variable, not from the value returned
        // here, so the choice has to be stored before it runs.
        SetBoardVariable(board);
    }
    // Remembered from here (a relative name from this working directory), but
    // written only once start-up has opened the board.
    if (const std::string remembered = RememberedBoardFolder(board); !remembered.empty()) {
        NoteBoardToRemember(programDir, remembered);
    } else {
        // Clears the note when there is no folder to remember, so that StartProgram's later
        // RememberNotedBoard call does not act on an earlier one.
        ForgetNotedBoard();
    }
    return board;
}

} // namespace korvale
