// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/UserSettingsPage.h"

#include "bbsfiles/BbsState.h"
#include "usereditor/UserFormRules.h"
#include "widgets/AccessibleNameGui.h"
#include "widgets/Cp437Edit.h"
#include "widgets/Cp437Gui.h"
#include "widgets/MaskEdit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

namespace korvale {

namespace {

// Shared by the two date fields, SUBDATE and PWCHANGE.
const QString DateShape = QStringLiteral("##-##-##");

// Puts the list into a captioned box of its own and the box into row. The Qt parents own both, so
// the returned pointer is only for filling and reading the list.
QListWidget *makeList(const char *objectName, const QString &caption, QWidget *parent, QHBoxLayout *row)
{
    auto *box = new QGroupBox(caption, parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 2, 4, 4);
    auto *list = new QListWidget(box);
    list->setObjectName(QString::fromLatin1(objectName));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    NameAfterCaption(list, caption);
    layout->addWidget(list);
    row->addWidget(box);
    return list;
}

// position counts from 0. One outside the names, such as -1 or 5 with five names, leaves the list
// with nothing selected instead of falling back to the first entry.
void fillList(QListWidget *list, const std::vector<std::string> &names, int position)
{
    list->clear();
    for (const std::string &name : names) {
        list->addItem(fromCp437(name));
    }
    if (position >= 0 && position < list->count()) {
        list->setCurrentRow(position);
    } else {
        // Both the current row and the selection are reset, because selectedPosition goes by the
        // selection and must find none here.
        list->setCurrentRow(-1);
        list->clearSelection();
    }
}

// Asks for the selection, not the current row: in Qt a list can have a current row with nothing
// selected. -1 means no selection.
int selectedPosition(const QListWidget *list)
{
    const QList<QListWidgetItem *> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->row(items.first());
}

} // namespace

UserSettingsPage::UserSettingsPage(QWidget *parent)
    : UserFieldsPage(parent)
{
    using R = UserRecord;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    m_page = new QGroupBox(this);
    // The object name carries a 3 where the title set by display says page 4; both mean this page.
    m_page->setObjectName(QStringLiteral("TUPage3"));
    outer->addWidget(m_page);
    auto *page = new QVBoxLayout(m_page);
    page->setContentsMargins(8, 6, 8, 6);

    auto *top = new QHBoxLayout;
    auto *fields = new QGridLayout;
    fields->setVerticalSpacing(2);
    fields->setHorizontalSpacing(6);
    int row = 0;
    // row is captured by reference and moves on with each call, so the order of the calls below is
    // the order of the fields on the screen.
    const auto field = [&](const QString &label, QWidget *edit) {
        UserFieldsPage::addLabelled(fields, row++, 0, label, edit);
    };
    m_messagesSent = addNumber("TUTimesPosted", 5, 65535, R::MessagesSent);
    field(QStringLiteral("MESSAGES SEND:"), m_messagesSent);
    field(QStringLiteral("MESSAGES POSTED:"), addNumber("TUTimesRecived", 5, 65535, R::MessagesPosted));
    field(QStringLiteral("SCREENLENGTH:"), addNumber("TULines", 5, 65535, R::ScreenLength));
    field(QStringLiteral("HACKED TIMES:"), addNumber("TUHacked_Times", 5, 255, R::HackedTimes));
    field(QStringLiteral("SUBDATE:"), addDate("TUSubDate", R::SubscriptionDate, DateShape, true));
    field(QStringLiteral("EXPIREPRESET:"), addNumber("TUExpirePreset", 1, 5, R::ExpirePreset));
    field(QStringLiteral("PWCHANGE:"), addDate("TULast_PW_Change", R::LastPasswordChange, DateShape, true));
    field(QStringLiteral("SEND BY STRING:"), addText("TUSent_By", R::SentBy));
    fields->setColumnStretch(1, 1);
    top->addLayout(fields, 1);

    auto *mailBox = new QGroupBox(QStringLiteral("MAILSCAN"), m_page);
    auto *mailLayout = new QVBoxLayout(mailBox);
    auto *vlm = new QRadioButton(QStringLiteral("VLM MAILSCAN"), mailBox);
    vlm->setObjectName(QStringLiteral("TUGMS_ARTVlm"));
    auto *like = new QRadioButton(QStringLiteral("/X LIKE MAILSCAN"), mailBox);
    like->setObjectName(QStringLiteral("TUGMS_ArtAmiEx"));
    mailLayout->addWidget(vlm);
    mailLayout->addWidget(like);
    mailLayout->addStretch(1);
    // Any value but 0 is the BBS's own scan; reading back writes 1 or 0.
    addChoice(
        { vlm, like }, [](const UserRecord &u) { return u.get(R::MailScanType) != 0 ? 1 : 0; },
        [](UserRecord &u, std::int32_t v) { u.set(R::MailScanType, static_cast<std::uint8_t>(v)); },
        { 1, 0 });
    // The stretch below the box takes the spare height, so the mail scan choice stays at the top
    // beside the taller column of fields.
    auto *mailColumn = new QVBoxLayout;
    mailColumn->addWidget(mailBox);
    mailColumn->addStretch(1);
    top->addLayout(mailColumn);
    page->addLayout(top);

    auto *lists = new QHBoxLayout;
    m_language = makeList("TULanguage", QStringLiteral("LANGUAGE"), m_page, lists);
    m_protocol = makeList("TUProtocol", QStringLiteral("PROTOCOL"), m_page, lists);
    m_computerType = makeList("TUComputerType", QStringLiteral("COMPUTERTYPE"), m_page, lists);
    // The stretch factor gives the lists the height left over when the window grows.
    page->addLayout(lists, 1);
    page->addWidget(makeCommonButtons(QStringLiteral("3"), "TUPreset3"));
}

// Has to run before readBack, which compares the lists with the selections remembered here. The
// lists are refilled from state each time, so they follow the present configuration.
void UserSettingsPage::display(const UserRecord &user, const BbsState &state)
{
    using R = UserRecord;
    m_page->setTitle(QStringLiteral("Page 4 for : ") + fromCp437(user.get(R::UserName)));
    displayFields(user);
    // Language and protocol are stored counting from 1, list rows count from 0: language 3 selects
    // row 2, and a stored 0 becomes -1, no selection. The computer type is stored as the row
    // itself, so 3 selects row 3.
    fillList(m_language, LanguageListNames(state.config), user.get(R::Language) - 1);
    fillList(m_protocol, ProtocolListNames(state.protocols), user.get(R::Protocol) - 1);
    fillList(m_computerType, ComputerTypeListNames(state.config), user.get(R::ComputerType));
    // Taken from the lists after filling, not from the record. With five languages and a stored 9,
    // row 8 does not exist and -1 is remembered; an untouched list still gives -1 on read-back, so
    // the two match and the 9 is kept.
    m_shownLanguage = selectedPosition(m_language);
    m_shownProtocol = selectedPosition(m_protocol);
    m_shownComputerType = selectedPosition(m_computerType);
}

// user has to come in with its stored values, because the present language, protocol and computer
// type are handed to ListReadBack as the values to keep.
void UserSettingsPage::readBack(UserRecord &user) const
{
    using R = UserRecord;
    readBackFields(user);
    // The 1 is the counterpart of the - 1 in display: row 2 stands for language 3. The two have to
    // change together.
    user.set(R::Language,
        static_cast<std::uint8_t>(
            ListReadBack(selectedPosition(m_language), m_shownLanguage, 1, user.get(R::Language), 255)));
    user.set(R::Protocol,
        static_cast<std::uint8_t>(
            ListReadBack(selectedPosition(m_protocol), m_shownProtocol, 1, user.get(R::Protocol), 255)));
    // 0 instead of 1, since display uses the stored computer type as the row without a shift.
    user.set(R::ComputerType,
        static_cast<std::uint16_t>(ListReadBack(
            selectedPosition(m_computerType), m_shownComputerType, 0, user.get(R::ComputerType), 255)));
}

} // namespace korvale
