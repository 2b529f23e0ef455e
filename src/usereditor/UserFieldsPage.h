// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/UserRecord.h"

#include <QWidget>

#include <functional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QRadioButton;

namespace korvale {

class Cp437Edit;
class MaskEdit;

// The common part of the form pages that mirror fields of the user record: each
// control is bound to its field, shown from the record and read back into it.
class UserFieldsPage : public QWidget
{
    Q_OBJECT
public:
    explicit UserFieldsPage(QWidget *parent = nullptr);

    // Shows the bound fields of user in their controls.
    void displayFields(const UserRecord &user);
    // Reads the bound controls back into user with their limits. A control the
    // sysop did not change leaves its field as stored, so that a user saved
    // unchanged stays byte for byte what the BBS wrote.
    void readBackFields(UserRecord &user) const;

    // The step, presets, save and restore buttons every form page carries.
    struct CommonButtons
    {
        QPushButton *left = nullptr;
        QPushButton *right = nullptr;
        QPushButton *presets = nullptr;
        QPushButton *save = nullptr;
        QPushButton *restore = nullptr;
    };
    const CommonButtons &commonButtons() const { return m_buttons; }

protected:
    using Getter = std::function<std::int32_t(const UserRecord &)>;
    using Setter = std::function<void(UserRecord &, std::int32_t)>;

    // A numeric field of width digits (0: a byte count in 13 characters).
    MaskEdit *addNumber(const char *objectName, int width, std::int32_t limit, Getter get, Setter set);
    template <typename Field>
    MaskEdit *addNumber(const char *objectName, int width, std::int32_t limit, Field field)
    {
        return addNumber(
            objectName, width, limit,
            [field](const UserRecord &u) { return static_cast<std::int32_t>(u.get(field)); },
            [field](UserRecord &u, std::int32_t v) { u.set(field, static_cast<decltype(u.get(field))>(v)); });
    }
    Cp437Edit *addText(const char *objectName, StringField field, bool password = false);
    // A date field; fieldForm: shown through the date field form ('/' to '-',
    // blank when malformed), else the stored text as it is.
    MaskEdit *addDate(const char *objectName, StringField field, const QString &shape, bool fieldForm);
    QCheckBox *addFlag(const char *objectName, const QString &caption, FlagField field);
    // Radio buttons of one field: button i stands for the value values[i].
    void addChoice(const std::vector<QRadioButton *> &buttons,
        std::function<std::int32_t(const UserRecord &)> get,
        std::function<void(UserRecord &, std::int32_t)> set, std::vector<std::int32_t> values);

    // A label beside a control in a grid row.
    static QLabel *addLabelled(
        QGridLayout *grid, int row, int column, const QString &label, QWidget *control);
    // The row of common buttons; suffix numbers them per page ("", "2", "3").
    QWidget *makeCommonButtons(const QString &suffix, const char *presetsName);

private:
    struct NumberBinding
    {
        MaskEdit *edit;
        int width;
        std::int32_t limit;
        Getter get;
        Setter set;
    };
    struct TextBinding
    {
        Cp437Edit *edit;
        StringField field;
        QString shown;
    };
    struct DateBinding
    {
        MaskEdit *edit;
        StringField field;
        bool fieldForm;
        QString shown;
    };
    struct FlagBinding
    {
        QCheckBox *box;
        FlagField field;
    };
    struct ChoiceBinding
    {
        QButtonGroup *group;
        std::vector<QRadioButton *> buttons;
        std::function<std::int32_t(const UserRecord &)> get;
        std::function<void(UserRecord &, std::int32_t)> set;
        std::vector<std::int32_t> values;
    };

    std::vector<NumberBinding> m_numbers;
    std::vector<QString> m_shownNumbers;
    std::vector<TextBinding> m_texts;
    std::vector<DateBinding> m_dates;
    std::vector<FlagBinding> m_flags;
    std::vector<ChoiceBinding> m_choices;
    CommonButtons m_buttons;
};

} // namespace korvale
