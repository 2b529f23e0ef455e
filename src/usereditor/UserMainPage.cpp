// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/UserMainPage.h"

#include "dos/NumberHelpers.h"
#include "usereditor/UserFormRules.h"
#include "widgets/Cp437Edit.h"
#include "widgets/MaskEdit.h"
#include "widgets/NamedButtonGui.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace korvale {

namespace {
// Lays out the main form for one user record and refills it on request. The constructor makes each
// control with the helpers inherited from UserFieldsPage, passing the record field it stands for,
// so that display() can hand most of the work to displayFields(). The user number panel and the
// "KB BEFORE UP:" box have no such field and are set by display() itself. The line about pending
// changes is independent of both and changes only through showPendingFields().
const QString DateShape = QStringLiteral("##-##-##");
// The largest std::int32_t, the type the byte counts are stored in.
constexpr std::int32_t ByteLimit = 2147483647;
} // namespace

UserMainPage::UserMainPage(QWidget *parent)
    : UserFieldsPage(parent)
{
    using R = UserRecord;
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(6, 4, 6, 4);
    page->setSpacing(3);

    // Name, location, password, phone, dates and comment.
    auto *texts = new QGridLayout;
    texts->setHorizontalSpacing(6);
    texts->setVerticalSpacing(2);
    // Kept as a member because nameField() and focusNameForTyping() need it after construction;
    // the other text fields are reached only through the base class.
    m_name = addText("TUName", R::UserName);
    addLabelled(texts, 0, 0, QStringLiteral("USERNAME:"), m_name);
    addLabelled(texts, 0, 2, QStringLiteral("LOCATION:"), addText("TULocation", R::Location));
    addLabelled(texts, 1, 0, QStringLiteral("PASSWORD:"), addText("TUpwd", R::Password, true));
    addLabelled(texts, 1, 2, QStringLiteral("PHONENR.:"), addText("TUphone", R::Phone));
    auto *dates = new QHBoxLayout;
    dates->setSpacing(6);
    // Puts a label, its edit and a gap of 10 pixels into the shared row, so that two dates fit
    // where the grid has one label and one field.
    const auto addDateBeside = [&](const QString &label, MaskEdit *edit) {
        auto *text = new QLabel(label, this);
        text->setBuddy(edit);
        dates->addWidget(text);
        dates->addWidget(edit);
        dates->addSpacing(10);
    };
    // Created before the other two dates: Qt's default Tab order follows creation, and the
    // birthday stands to their left in the row.
    auto *birthday = addDate("TUBirthdate", R::BirthDate, DateShape, true);
    addDateBeside(QStringLiteral("LASTDATE:"), addDate("TULastDate", R::LastDate, DateShape, false));
    addDateBeside(QStringLiteral("FIRSTDATE:"), addDate("TUFirstDate", R::FirstDate, DateShape, true));
    dates->addStretch(1);
    addLabelled(texts, 2, 0, QStringLiteral("BIRTHDAY:"), birthday);
    // Row 2 has no label of its own on the right, so the two dates span both columns, 2 and 3.
    texts->addLayout(dates, 2, 2, 1, 2);
    auto *comment = addText("TUComment", R::Comment);
    addLabelled(texts, 3, 0, QStringLiteral("COMMENT:"), comment);
    // addLabelled() has already placed the edit in a single cell. It is taken out, which neither
    // deletes nor reparents it, and added again across columns 1 to 3. The left alignment keeps it
    // from being stretched over that whole width.
    texts->removeWidget(comment);
    texts->addWidget(comment, 3, 1, 1, 3, Qt::AlignLeft | Qt::AlignVCenter);
    texts->setColumnStretch(3, 1);
    page->addLayout(texts);

    // Counters, limits and byte counts.
    auto *numbers = new QHBoxLayout;
    numbers->setSpacing(10);
    auto *counters = new QGridLayout;
    counters->setVerticalSpacing(1);
    counters->setHorizontalSpacing(4);
    // Captured by reference in both lambdas below: each call takes the next grid row, so the order
    // of the calls is the order on screen.
    int row = 0;
    const auto counter
        = [&](const QString &label, MaskEdit *edit) { addLabelled(counters, row++, 0, label, edit); };
    counter(QStringLiteral("SECURITY LEVEL:"), addNumber("TUSeclvl", 3, 255, R::SecurityLevel));
    counter(QStringLiteral("TIME LIMIT:"), addNumber("TUTimeDay", 3, 999, R::TimeLimit));
    counter(QStringLiteral(" TIME LEFT:"), addNumber("TUTime", 3, 999, R::TimeLeft));
    counter(QStringLiteral("REJOIN:"), addNumber("TULastConf", 3, 200, R::LastConference));
    // 65535 is the most a 16-bit field such as R::FilesUp can hold; the limits of 255, 999 and 200
    // above are narrower than their fields.
    counter(QStringLiteral("FILES UP:"), addNumber("TUups", 5, 65535, R::FilesUp));
    counter(QStringLiteral("FILES DOWN:"), addNumber("TUdowns", 5, 65535, R::FilesDown));
    counter(QStringLiteral("RATIO 1:X:"), addNumber("TURatio", 5, 65535, R::Ratio));
    counter(QStringLiteral("CALLS TO BBS:"), addNumber("TUTimes", 5, 65535, R::Calls));
    counter(QStringLiteral("UP CPS:"), addNumber("TUtopupcps", 5, 65535, R::TopUpCps));
    counter(QStringLiteral("DO CPS:"), addNumber("TUtopdowncps", 5, 65535, R::TopDownCps));
    numbers->addLayout(counters);

    auto *bytes = new QGridLayout;
    bytes->setVerticalSpacing(1);
    bytes->setHorizontalSpacing(4);
    // The second grid counts from the top again; without the reset its first field would start at
    // row 10, behind the ten counters.
    row = 0;
    const auto byteCount
        = [&](const QString &label, MaskEdit *edit) { addLabelled(bytes, row++, 0, label, edit); };
    byteCount(QStringLiteral("BYTES UP:"), addNumber("TUupk", 0, ByteLimit, R::BytesUp));
    byteCount(QStringLiteral("BYTES DOWN:"), addNumber("TUDownk", 0, ByteLimit, R::BytesDown));
    byteCount(QStringLiteral("DAY LIMIT:"), addNumber("TUDownbday", 0, ByteLimit, R::DayLimit));
    byteCount(QStringLiteral("TODAY BYTES:"), addNumber("TUtodaydown", 0, ByteLimit, R::TodayBytes));
    byteCount(QStringLiteral("WEEK UL:"), addNumber("TUWeekup", 0, ByteLimit, R::WeekUp));
    byteCount(QStringLiteral("WEEK DL:"), addNumber("TUWeekDown", 0, ByteLimit, R::WeekDown));
    byteCount(QStringLiteral("MONTH UL:"), addNumber("TUMonthup", 0, ByteLimit, R::MonthUp));
    byteCount(QStringLiteral("MONTH DL:"), addNumber("TUMonthdown", 0, ByteLimit, R::MonthDown));
    // Shown only: the kilobytes the user may still download before an upload is due.
    m_kbBeforeUp = new MaskEdit(QStringLiteral("#.###.###.###"), this);
    m_kbBeforeUp->setObjectName(QStringLiteral("TUDownkLeft"));
    // The value is calculated in display() and no record field is tied to it, so anything typed
    // here would have nowhere to go.
    m_kbBeforeUp->setReadOnly(true);
    byteCount(QStringLiteral("KB BEFORE UP:"), m_kbBeforeUp);
    // Nine rows, 0 to 8, are filled by now and row is 9: the empty row below takes the spare
    // height and the fields stay together at the top.
    bytes->setRowStretch(row, 1);
    numbers->addLayout(bytes);

    auto *right = new QVBoxLayout;
    right->setSpacing(4);
    auto *ratioBox = new QGroupBox(QStringLiteral("RATIO TYPE"), this);
    auto *ratioLayout = new QVBoxLayout(ratioBox);
    ratioLayout->setContentsMargins(6, 2, 6, 4);
    ratioLayout->setSpacing(0);
    std::vector<QRadioButton *> ratioButtons;
    // The position of a caption is also the ratio type its button stands for, so reordering the
    // captions alone would give stored values a different meaning on screen.
    const QString ratioCaptions[] = { QStringLiteral("Files und Bytes"), QStringLiteral("Only Files"),
        QStringLiteral("Only Bytes"), QStringLiteral("Disabled") };
    for (int i = 0; i < 4; ++i) {
        // Sharing ratioBox as parent makes the four buttons exclusive: checking one unchecks the
        // others.
        auto *button = new QRadioButton(ratioCaptions[i], ratioBox);
        button->setObjectName(QStringLiteral("TURatioType%1").arg(i));
        ratioLayout->addWidget(button);
        ratioButtons.push_back(button);
    }
    // Ties the buttons to R::RatioType through a getter, a setter and the value of each button in
    // turn. A new user's ratio type of 2, for example, belongs to the third button, "Only Bytes".
    addChoice(
        ratioButtons, [](const UserRecord &u) { return static_cast<std::int32_t>(u.get(R::RatioType)); },
        [](UserRecord &u, std::int32_t v) { u.set(R::RatioType, static_cast<std::uint16_t>(v)); },
        { 0, 1, 2, 3 });
    right->addWidget(ratioBox);
    m_userNumber = new QLabel(this);
    m_userNumber->setObjectName(QStringLiteral("TUUserNumber"));
    m_userNumber->setFrameShape(QFrame::Panel);
    m_userNumber->setFrameShadow(QFrame::Sunken);
    m_userNumber->setAlignment(Qt::AlignCenter);
    m_userNumber->setMinimumHeight(24);
    right->addWidget(m_userNumber);
    right->addStretch(1);
    numbers->addLayout(right, 1);
    page->addLayout(numbers);

    // The thirteen flags.
    auto *flagBox = new QGroupBox(this);
    auto *flags = new QGridLayout(flagBox);
    flags->setContentsMargins(6, 2, 6, 2);
    flags->setVerticalSpacing(0);
    flags->setHorizontalSpacing(8);
    // Each entry holds the object name of the box, its caption and the record flag it shows. The
    // order of the entries decides where the boxes stand.
    const struct
    {
        const char *name;
        const char *caption;
        FlagField field;
    } flagTable[] = {
        { "TUcleared", "Cleared for Access", R::Cleared },
        { "TUhidden", "Hidden User", R::Hidden },
        { "TUdeleted", "Deleted User", R::Deleted },
        { "TUElite", "Elite/Expert User", R::Elite },
        { "TUPause", "Pause between Msg", R::PauseBetweenMessages },
        { "TUSendClearScreen", "Send Clear Screen", R::SendClearScreen },
        { "TUNoKill", "No Kill", R::NoKill },
        { "TUFullScreen", "Full screen editor", R::FullScreenEditor },
        { "TUFileListColors", "Filelist in Color", R::FileListColors },
        { "TUTransferlimitsoverride", "Override Xfer Limits", R::OverrideTransferLimits },
        { "TUVip", "VIP User", R::Vip },
        { "TUReset_Time", "Reset Time", R::ResetTime },
        { "TUReset_downdbytes", "Reset Bytes", R::ResetBytes },
    };
    int index = 0;
    for (const auto &flag : flagTable) {
        QCheckBox *box = addFlag(flag.name, QString::fromLatin1(flag.caption), flag.field);
        // Recognised by its field's offset and not by its position, so entries can be moved
        // without resetBytesBox() returning a different flag's box.
        if (flag.field.offset == R::ResetBytes.offset) {
            m_resetBytes = box;
        }
        // Fills column by column, four boxes to each. "Send Clear Screen" has index 5 and lands in
        // row 1, column 1; "Reset Bytes", index 12, stands alone at the top of column 3.
        flags->addWidget(box, index % 4, index / 4);
        ++index;
    }
    page->addWidget(flagBox);
    // Changes saved to wait for the user's logoff are not in the record yet.
    m_pending = new QLabel(this);
    m_pending->setObjectName(QStringLiteral("TUPending"));
    m_pending->setWordWrap(true);
    // Hidden until showPendingFields() gets captions; a hidden widget takes no room in the layout.
    m_pending->hide();
    page->addWidget(m_pending);
    page->addStretch(1);
    // The cast further down is unchecked, so this widget must be laid out by a QHBoxLayout. Index
    // 2 there puts "History" behind the first two items of that layout.
    QWidget *buttons = makeCommonButtons(QString(), "TUPresets");
    m_history = NamedPushButton(QStringLiteral("&History"), QStringLiteral("TUHistory"), buttons);
    // Beside the step buttons, apart from the buttons that change the form.
    static_cast<QHBoxLayout *>(buttons->layout())->insertWidget(2, m_history);
    page->addWidget(buttons);
}

void UserMainPage::focusNameForTyping()
{
    m_name->setFocus(Qt::OtherFocusReason);
    // m_name is held as a plain QWidget, while selectAll() belongs to QLineEdit. A field of
    // another kind would still get the focus, only without the selection.
    if (auto *edit = qobject_cast<QLineEdit *>(m_name)) {
        edit->selectAll();
    }
}

void UserMainPage::display(const UserRecord &user, std::int32_t currentUserNumber, std::int32_t userCount)
{
    m_userNumber->setText(QString::fromStdString(UserNumberPanelText(currentUserNumber, userCount)));
    displayFields(user);
    // Worked out from the record passed in, not from what the form holds: edits typed since then
    // do not change the figure until display() runs again.
    m_kbBeforeUp->setFieldText(QString::fromLatin1(BytesFieldText(KbBeforeUp(user))));
}

void UserMainPage::showPendingFields(const QString &captions)
{
    // Empty captions clear the text as well as hide the line, so no earlier user's fields stay in
    // the label.
    m_pending->setText(captions.isEmpty() ? QString() : QStringLiteral("Pending after logoff: ") + captions);
    m_pending->setVisible(!captions.isEmpty());
}

} // namespace korvale
