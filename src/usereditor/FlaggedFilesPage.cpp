#include "usereditor/FlaggedFilesPage.h"

#include "bbsfiles/BbsState.h"
#include "widgets/Cp437Gui.h"
#include "widgets/MainFrame.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace korvale {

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
    m_grid = new QTableWidget(0, 6, m_flaggedFiles);
    m_grid->setObjectName(QStringLiteral("TUUsersFlags"));
    m_grid->setHorizontalHeaderLabels(
        { QStringLiteral("File #"), QStringLiteral("Filename"), QStringLiteral("Filesize"),
            QStringLiteral("Conf.#"), QStringLiteral("Area"), QStringLiteral("P/F") });
    const int widths[] = { 54, 109, 85, 54, 38, 44 };
    for (int c = 0; c < 6; ++c) {
        m_grid->setColumnWidth(c, widths[c]);
    }
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(18);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette palette = m_grid->palette();
    palette.setColor(QPalette::Base, QApplication::palette("QMenu").color(QPalette::Window));
    m_grid->setPalette(palette);
    filesLayout->addWidget(m_grid, 1);
    auto *fileButtons = new QGridLayout;
    const auto fileButton = [&](const char *name, const QString &caption, int row, int column) {
        auto *button = new QPushButton(caption, m_flaggedFiles);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        fileButtons->addWidget(button, row, column);
    };
    fileButton("TUButtonDelSelectedFile", QStringLiteral("Delete selected file"), 0, 0);
    fileButton("TUButtonAddFlaggedFile", QStringLiteral("Add File"), 0, 1);
    fileButton("TUButtonDelFlagBase", QStringLiteral("Delete ALL files"), 1, 0);
    fileButton("TUButtonFlaggedFree", QStringLiteral("Selected for free DL"), 1, 1);
    filesLayout->addLayout(fileButtons);
    views->addWidget(m_flaggedFiles, 0, 0);
    auto *panel = new QFrame(m_page);
    panel->setObjectName(QStringLiteral("Panel19"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setMinimumWidth(120);
    m_panel = panel;
    views->addWidget(m_panel, 0, 1);

    // The answer view, in the same area.
    auto *answers = new QWidget(m_page);
    auto *answersLayout = new QVBoxLayout(answers);
    answersLayout->setContentsMargins(0, 0, 0, 0);
    m_answers = new QListWidget(answers);
    m_answers->setObjectName(QStringLiteral("ListBox4"));
    m_answers->setFocusPolicy(Qt::ClickFocus);
    answersLayout->addWidget(m_answers, 1);
    m_answersOk = new QPushButton(QStringLiteral("Ok"), answers);
    m_answersOk->setObjectName(QStringLiteral("TUButtonShowAnswerFileOk"));
    m_answersOk->setAutoDefault(false);
    answersLayout->addWidget(m_answersOk, 0, Qt::AlignRight);
    views->addWidget(answers, 0, 0, 1, 2);
    page->addLayout(views, 1);

    auto *steps = new QHBoxLayout;
    m_left = new QPushButton(QStringLiteral("<"), m_page);
    m_left->setObjectName(QStringLiteral("ButtonUserLeft4"));
    m_right = new QPushButton(QStringLiteral(">"), m_page);
    m_right->setObjectName(QStringLiteral("ButtonUserRight4"));
    for (QPushButton *button : { m_left, m_right }) {
        button->setAutoDefault(false);
        button->setFixedWidth(40);
        steps->addWidget(button);
    }
    steps->addStretch(1);
    page->addLayout(steps);
    restoreNormalView();
}

void FlaggedFilesPage::display()
{
    m_page->setTitle(
        QStringLiteral("Page 5 for : ") + fromCp437(m_state.currentUser.get(UserRecord::UserName)));
    ReadFlagDb();
}

void FlaggedFilesPage::ReadFlagDb()
{
    m_flaggedFiles->setTitle(QStringLiteral("Flagged Files (%1.DAT)").arg(m_state.currentUserNumber + 1));
}

void FlaggedFilesPage::reload()
{
    m_flaggedFiles->setTitle(QStringLiteral("Reading Flagged Files"));
    ReadFlagDb();
}

void FlaggedFilesPage::restoreNormalView()
{
    m_answers->hide();
    m_answersOk->hide();
    m_flaggedFiles->show();
    m_grid->show();
    m_panel->show();
}

} // namespace korvale
