// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "usereditor/UserFieldsPage.h"

class QLabel;
class QPushButton;

namespace korvale {

class MaskEdit;

// Page 2 of the user editor: the record's main fields, the ratio type, the flags
// and the number panel.
class UserMainPage : public UserFieldsPage
{
    Q_OBJECT
public:
    explicit UserMainPage(QWidget *parent = nullptr);

    // Shows the user, the number panel and "KB BEFORE UP:".
    void display(const UserRecord &user, std::int32_t currentUserNumber, std::int32_t userCount);

    // "USERNAME:", where the sysop types first.
    QWidget *nameField() const { return m_name; }
    // Puts the keyboard into "USERNAME:" with its text selected, so that the
    // name the sysop types replaces the one shown ("NewUser", a copy's name).
    void focusNameForTyping();
    QWidget *resetBytesBox() const { return m_resetBytes; }
    // "History": the changes Korvale wrote to this user, with their undo.
    QPushButton *historyButton() const { return m_history; }
    // The fields of the shown user that wait for the user's logoff (their
    // captions), or none: the line is hidden.
    void showPendingFields(const QString &captions);

private:
    QWidget *m_name = nullptr;
    QWidget *m_resetBytes = nullptr;
    QPushButton *m_history = nullptr;
    QLabel *m_userNumber = nullptr;
    QLabel *m_pending = nullptr;
    MaskEdit *m_kbBeforeUp = nullptr;
};

} // namespace korvale
