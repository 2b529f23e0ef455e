// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/UserListPage.h"

#include "bbsfiles/BbsState.h"
#include "bbsfiles/UserIndex.h"
#include "dos/DosError.h"
#include "usereditor/QuickSearch.h"
#include "usereditor/UserListModel.h"
#include "widgets/AccessibleNameGui.h"
#include "widgets/Cp437Edit.h"
#include "widgets/Cp437Gui.h"
#include "widgets/MainFrame.h"
#include "widgets/MenuBackgroundGui.h"
#include "widgets/MessageBoxGui.h"
#include "widgets/NamedButtonGui.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace korvale {

namespace {

constexpr int ColumnWidths[UserListModel::ColumnCount] = { 48, 184, 72, 40, 40 };
constexpr int RowHeight = 18;
constexpr int SearchLength = 30;

// The cells: one line of text each, cut with an ellipsis when it does not fit,
// the selected row in the highlight colours, and vertical grid lines only,
// between the columns. Drawn directly rather than through the style's item
// drawing, which lays every text out twice: the grid repaints often (each key
// of the quick search moves the selection), and the cells hold nothing else.
class ColumnLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QWidget *view = option.widget;
        const QStyle *style = view ? view->style() : QApplication::style();
        const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
            : (option.state & QStyle::State_Active)                                ? QPalette::Normal
                                                                                   : QPalette::Inactive;
        const bool selected = option.state & QStyle::State_Selected;
        if (selected) {
            painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        }
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
            const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
            painter->setFont(option.font);
            painter->setPen(
                option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
        }
        if (option.state & QStyle::State_HasFocus) {
            // The current cell's focus frame, as the style draws it for an item.
            QStyleOptionViewItem item = option;
            initStyleOption(&item, index);
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(item);
            focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &item, view);
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            focus.backgroundColor = option.palette.color(
                (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled,
                selected ? QPalette::Highlight : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, view);
        }
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    }
};

// The key-press of the grid and the button: characters only, not Tab or Esc.
bool isSearchCharacter(const QKeyEvent *event, QChar &key)
{
    // Enter is character 13 whatever text the keyboard sends with it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        key = u'\r';
        return true;
    }
    const QString text = event->text();
    if (text.size() != 1
        || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        return false;
    }
    key = text.at(0);
    if (key == u'\r' || key == u'\b') {
        return true;
    }
    // A character no name can hold is refused by the field and searches nothing.
    return key.isPrint() && isCp437(key);
}

} // namespace

UserListPage::UserListPage(BbsState &state, MainFrame &frame, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_frame(frame)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    auto *page = new QGroupBox(this);
    page->setObjectName(QStringLiteral("TUPage1"));
    outer->addWidget(page);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(6, 6, 6, 6);

    auto *usersBox = new QGroupBox(QStringLiteral("Users on System"), page);
    usersBox->setObjectName(QStringLiteral("TUUsersOnSystem"));
    auto *usersLayout = new QVBoxLayout(usersBox);
    usersLayout->setContentsMargins(4, 4, 4, 4);
    m_model = new UserListModel(this);
    m_grid = new QTableView(usersBox);
    m_grid->setObjectName(QStringLiteral("TUUsersListe"));
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new ColumnLineDelegate(m_grid));
    NameAfterCaption(m_grid, usersBox->title());
    m_grid->setShowGrid(false);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setTabKeyNavigation(false);
    m_grid->setWordWrap(false);
    m_grid->setCornerButtonEnabled(false);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(RowHeight);
    m_grid->verticalHeader()->setMinimumSectionSize(RowHeight);
    QHeaderView *header = m_grid->horizontalHeader();
    header->setObjectName(QStringLiteral("Header1"));
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    int gridWidth = 0;
    for (int c = 0; c < UserListModel::ColumnCount; ++c) {
        m_grid->setColumnWidth(c, ColumnWidths[c]);
        gridWidth += ColumnWidths[c];
    }
    header->setStretchLastSection(false);
    UseMenuBackground(m_grid);
    m_grid->setFixedWidth(
        gridWidth + m_grid->verticalScrollBar()->sizeHint().width() + 2 * m_grid->frameWidth());
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableView::doubleClicked, this, [this]() { openDoubleClickedUser(); });
    usersLayout->addWidget(m_grid);
    row->addWidget(usersBox);

    auto *side = new QVBoxLayout;
    side->setSpacing(4);
    auto *searchBox = new QGroupBox(QStringLiteral(" User-Quicksearch "), page);
    searchBox->setObjectName(QStringLiteral("GroupBox4"));
    auto *searchLayout = new QVBoxLayout(searchBox);
    searchLayout->setContentsMargins(6, 4, 6, 6);
    m_search = new Cp437Edit(SearchLength, searchBox);
    m_search->setObjectName(QStringLiteral("TUSearchUser"));
    m_search->installEventFilter(this);
    searchLayout->addWidget(m_search);
    side->addWidget(searchBox);

    const auto addButton = [&](const char *name, const QString &caption) {
        QPushButton *button = NamedPushButton(caption, QString::fromLatin1(name), page);
        side->addWidget(button);
        return button;
    };
    m_editUser = addButton("TUButtonEditUser", QStringLiteral("Edit User"));
    m_editUser->installEventFilter(this);
    connect(m_editUser, &QPushButton::clicked, this, [this]() { editMarkedUser(); });
    side->addSpacing(8);
    // The other buttons are the maintenance's, the answers' and the print's:
    // the page says which was clicked.
    const std::pair<QPushButton *, void (UserListPage::*)()> actions[] = {
        { addButton("Button1", QStringLiteral("Add new User")), &UserListPage::addUserClicked },
        { addButton("Button2", QStringLiteral("Delete marked User")),
            &UserListPage::deleteMarkedUserClicked },
        { addButton("TUCopyUser", QStringLiteral("Copy marked User")), &UserListPage::copyMarkedUserClicked },
        { addButton("TUButtonSortUser", QStringLiteral("Menu Sort User")), &UserListPage::sortClicked },
        { addButton("TUButtonCrunchUserbase", QStringLiteral("Crunch Userbase")),
            &UserListPage::crunchClicked },
        { addButton("TUButtonShowAnswerFile", QStringLiteral("Show Answerfile")),
            &UserListPage::showAnswersClicked },
        { addButton("TUButtonPrint", QStringLiteral("Print")), &UserListPage::printClicked },
    };
    for (const auto &[button, signal] : actions) {
        connect(button, &QPushButton::clicked, this, signal);
    }
    side->addStretch(1);
    row->addLayout(side, 1);
}

void UserListPage::fillList()
{
    auto snapshot = LoadUserIndex(m_state.board);
    if (!snapshot->valid()) {
        // The rows keep their text; the error box tells the sysop. The timer
        // builds a missing index again within one tick.
        throw IoError(DosFileNotFound, m_state.board.userIndex());
    }
    if (m_searched && m_searched != snapshot) {
        // A new index: what the quick search found in the old one is of no use,
        // and letting the old one go lets the next read reuse its memory.
        m_searched.reset();
        m_searcher.reset();
    }
    m_model->showIndex(std::move(snapshot));
    selectRow(m_state.currentUserNumber);
    m_search->setFocus(Qt::OtherFocusReason);
}

void UserListPage::selectRow(std::int32_t row)
{
    if (row < 0 || row >= m_model->rowCount()) {
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    m_grid->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_grid->scrollTo(index);
}

std::int32_t UserListPage::selectedRow() const
{
    const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

std::int32_t UserListPage::SearchUser(const QString &text)
{
    const auto snapshot = LoadUserIndex(m_state.board);
    if (!snapshot->valid()) {
        return -1;
    }
    if (snapshot != m_searched) {
        m_searcher.reset();
        m_searched = snapshot;
    }
    const QuickSearchResult result
        = m_searcher.search(snapshot->entries(), snapshot->nameKeys(), toCp437(text));
    if (result.select >= 0) {
        selectRow(result.select);
    }
    return result.exact;
}

void UserListPage::searchKeyPressed(QChar key)
{
    if (key == u'\r') {
        // No name holds character 13, so the search would leave the selection
        // as it is: Enter opens the user the grid has selected.
        editMarkedUser();
        return;
    }
    QString text = m_search->text().left(SearchLength);
    if (key != u'\b') {
        text += key;
    }
    SearchUser(text);
}

void UserListPage::listKeyPressed(QChar key)
{
    if (key == u'\r') {
        editMarkedUser();
        return;
    }
    searchKeyPressed(key);
}

bool UserListPage::openMarkedUser()
{
    // With an empty user base the grid keeps one empty row that stands for nobody.
    const std::int32_t row = selectedRow();
    if (row < 0 || m_state.userCount <= 0) {
        return false;
    }
    const MainFrame::OpenResult opened = m_frame.openUser(row);
    selectRow(row);
    if (opened == MainFrame::OpenResult::Kept) {
        return false; // the sysop went back to the unsaved changes
    }
    if (opened != MainFrame::OpenResult::Shown) {
        // The record could not be read (a node held it longer than the
        // attempts): the form still shows the user it showed.
        MessageBoxGui::error(window(), QStringLiteral("Error during reading!"));
        return false;
    }
    return true;
}

void UserListPage::editMarkedUser()
{
    if (openMarkedUser()) {
        m_frame.showUserEditorPage(2);
    }
}

void UserListPage::openDoubleClickedUser()
{
    if (openMarkedUser()) {
        m_frame.showUserEditorPage(2);
        m_frame.focusUserEditorPage(2);
    }
}

bool UserListPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == m_grid && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End)
        && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
        // Home and End go to the first and the last user, not column.
        selectRow(key->key() == Qt::Key_Home ? 0 : m_model->rowCount() - 1);
        return true;
    }
    QChar character;
    if (!isSearchCharacter(key, character)) {
        return QWidget::eventFilter(watched, event);
    }
    if (watched == m_search) {
        // The search runs on the text as it will be, before the field takes the key.
        searchKeyPressed(character);
        return character == u'\r';
    }
    if (watched == m_grid) {
        listKeyPressed(character);
        return true;
    }
    if (watched == m_editUser) {
        listKeyPressed(character);
        return character == u'\r';
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace korvale
