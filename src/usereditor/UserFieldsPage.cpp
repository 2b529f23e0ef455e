// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/UserFieldsPage.h"

#include "dos/NumberHelpers.h"
#include "dos/TextHelpers.h"
#include "usereditor/UserFormRules.h"
#include "widgets/Cp437Edit.h"
#include "widgets/Cp437Gui.h"
#include "widgets/MaskEdit.h"
#include "widgets/NamedButtonGui.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace korvale {

namespace {

// Width 0 selects the grouped shape, whose ten digit places hold the largest 32-bit value,
// 2.147.483.647. Another width gives that many '#', so 3 becomes "###".
QString numberShape(int width)
{
    return width == 0 ? QStringLiteral("#.###.###.###") : QString(width, u'#');
}

} // namespace

UserFieldsPage::UserFieldsPage(QWidget *parent)
    : QWidget(parent)
{
}

// Registers a number control with its accessors. m_numbers and m_shownNumbers are matched by
// index, so both must grow together here.
MaskEdit *UserFieldsPage::addNumber(
    const char *objectName, int width, std::int32_t limit, Getter get, Setter set)
{
    auto *edit = new MaskEdit(numberShape(width), this);
    edit->setObjectName(QString::fromLatin1(objectName));
    m_numbers.push_back({ edit, width, limit, std::move(get), std::move(set) });
    m_shownNumbers.emplace_back();
    return edit;
}

// The field's room is passed to the edit as its size. The remembered text stays empty until
// displayFields fills it.
Cp437Edit *UserFieldsPage::addText(const char *objectName, StringField field, bool password)
{
    auto *edit = new Cp437Edit(static_cast<int>(field.room), this);
    edit->setObjectName(QString::fromLatin1(objectName));
    if (password) {
        edit->setEchoMode(QLineEdit::Password);
    }
    m_texts.push_back({ edit, field, QString() });
    return edit;
}

// With fieldForm set, the stored date goes through DateFieldText before it is shown; otherwise the
// stored text is shown as it is.
MaskEdit *UserFieldsPage::addDate(
    const char *objectName, StringField field, const QString &shape, bool fieldForm)
{
    auto *edit = new MaskEdit(shape, this);
    edit->setObjectName(QString::fromLatin1(objectName));
    m_dates.push_back({ edit, field, fieldForm, QString() });
    return edit;
}

QCheckBox *UserFieldsPage::addFlag(const char *objectName, const QString &caption, FlagField field)
{
    auto *box = new QCheckBox(caption, this);
    box->setObjectName(QString::fromLatin1(objectName));
    m_flags.push_back({ box, field });
    return box;
}

// buttons[i] stands for values[i], so both lists must have the same length: displaying walks the
// values and reading back walks the buttons. The separate group keeps this choice independent of
// other radio buttons on the same page.
void UserFieldsPage::addChoice(const std::vector<QRadioButton *> &buttons,
    std::function<std::int32_t(const UserRecord &)> get, std::function<void(UserRecord &, std::int32_t)> set,
    std::vector<std::int32_t> values)
{
    auto *group = new QButtonGroup(this);
    for (QRadioButton *button : buttons) {
        group->addButton(button);
    }
    m_choices.push_back({ group, buttons, std::move(get), std::move(set), std::move(values) });
}

// Fills the registered controls from user and remembers the resulting texts as the baseline for
// readBackFields. It must therefore run after the controls are added and before a read back.
void UserFieldsPage::displayFields(const UserRecord &user)
{
    for (std::size_t i = 0; i < m_numbers.size(); ++i) {
        const NumberBinding &b = m_numbers[i];
        const std::int32_t value = b.get(user);
        const std::string text = b.width == 0 ? BytesFieldText(value) : NumberFieldText(value, b.width);
        b.edit->setFieldText(QString::fromLatin1(text));
        // The baseline is taken from the control, not from the text passed in, so that any
        // reshaping by the mask does not look like typing.
        m_shownNumbers[i] = b.edit->text();
    }
    for (TextBinding &b : m_texts) {
        b.edit->setBytes(user.get(b.field));
        b.shown = b.edit->text();
    }
    for (DateBinding &b : m_dates) {
        const std::string stored = user.get(b.field);
        b.edit->setFieldText(fromCp437(b.fieldForm ? DateFieldText(stored) : stored));
        b.shown = b.edit->text();
    }
    for (const FlagBinding &b : m_flags) {
        b.box->setChecked(user.get(b.field));
    }
    for (const ChoiceBinding &b : m_choices) {
        const std::int32_t value = b.get(user);
        bool shown = false;
        for (std::size_t i = 0; i < b.values.size(); ++i) {
            if (b.values[i] == value) {
                b.buttons[i]->setChecked(true);
                shown = true;
            }
        }
        if (!shown) {
            // A value no button stands for: none is checked, so that a save keeps
            // the stored value instead of the choice of the user shown before.
            b.group->setExclusive(false);
            // Qt refuses to uncheck the checked button of an exclusive group, so the clearing
            // works only while exclusivity is off.
            for (QRadioButton *button : b.buttons) {
                button->setChecked(false);
            }
            b.group->setExclusive(true);
        }
    }
}

// Writes the controls over user, which should already hold the displayed record, because untouched
// numbers, texts, dates and unmatched choices rely on its values. The baselines stay as they are,
// so it can be called repeatedly.
void UserFieldsPage::readBackFields(UserRecord &user) const
{
    for (std::size_t i = 0; i < m_numbers.size(); ++i) {
        const NumberBinding &b = m_numbers[i];
        // Both the shown and the present text are passed along with the stored value, so an
        // untouched field can be told from an edited one.
        const std::int32_t value = NumberFieldReadBack(
            m_shownNumbers[i].toStdString(), b.edit->text().toStdString(), b.get(user), b.limit);
        b.set(user, value);
    }
    for (const TextBinding &b : m_texts) {
        // Only a differing text is written, which leaves the stored bytes of an untouched field
        // exactly as they were. Text typed and then changed back counts as untouched.
        if (b.edit->text() != b.shown) {
            user.set(b.field, b.edit->bytes());
        }
    }
    for (const DateBinding &b : m_dates) {
        // An untouched date keeps its stored form (empty, or with '/'); a changed
        // one is stored as the field shows it, blanks included.
        if (b.edit->text() != b.shown) {
            // The cut comes after the conversion and so counts CP437 bytes: "12-31-1999" would be
            // stored as "12-31-19", while a shorter text is kept whole.
            user.set(b.field, toCp437(b.edit->text()).substr(0, 8));
        }
    }
    for (const FlagBinding &b : m_flags) {
        user.set(b.field, b.box->isChecked());
    }
    for (const ChoiceBinding &b : m_choices) {
        // The last checked button wins; none checked keeps the stored value.
        for (std::size_t i = 0; i < b.buttons.size(); ++i) {
            if (b.buttons[i]->isChecked()) {
                b.set(user, b.values[i]);
            }
        }
    }
}

// Uses two grid columns, the label in column and the control in column + 1. The control must
// already have a parent, which the label shares. As the label's buddy, the control takes the focus
// when an '&' shortcut in the label is pressed.
QLabel *UserFieldsPage::addLabelled(
    QGridLayout *grid, int row, int column, const QString &label, QWidget *control)
{
    auto *text = new QLabel(label, control->parentWidget());
    text->setBuddy(control);
    grid->addWidget(text, row, column, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(control, row, column + 1, Qt::AlignLeft | Qt::AlignVCenter);
    return text;
}

// The suffix keeps the object names of one page's buttons apart from another's, while the presets
// button gets its full name from the caller. The buttons are kept in m_buttons, so a second call
// would replace those pointers. Nothing is connected here, and the caller has to place the
// returned bar in a layout.
QWidget *UserFieldsPage::makeCommonButtons(const QString &suffix, const char *presetsName)
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    const auto make
        = [&](const QString &name, const QString &caption) { return NamedPushButton(caption, name, bar); };
    m_buttons.left = make(QStringLiteral("ButtonUserLeft") + suffix, QStringLiteral("<"));
    m_buttons.right = make(QStringLiteral("ButtonUserRight") + suffix, QStringLiteral(">"));
    m_buttons.presets = make(QString::fromLatin1(presetsName), QStringLiteral("&Presets"));
    m_buttons.save = make(QStringLiteral("ButtonUserSave") + suffix, QStringLiteral("&Save"));
    m_buttons.restore = make(QStringLiteral("ButtonUserRestore") + suffix, QStringLiteral("&Restore"));
    m_buttons.left->setFixedWidth(40);
    m_buttons.right->setFixedWidth(40);
    row->addWidget(m_buttons.left);
    row->addWidget(m_buttons.right);
    // The stretch takes the spare width, keeping the step buttons at the left and the other three
    // at the right.
    row->addStretch(1);
    row->addWidget(m_buttons.presets);
    row->addWidget(m_buttons.save);
    row->addWidget(m_buttons.restore);
    return bar;
}

} // namespace korvale
