// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "usereditor/UserFieldsPage.h"

#include <string>
#include <vector>

class QGroupBox;
class QListWidget;

namespace korvale {

struct BbsState;

// Page 4 of the user editor: message counters, dates, mail scan, and the user's
// language, protocol and computer type from the lists of the configuration.
class UserSettingsPage : public UserFieldsPage
{
    Q_OBJECT
public:
    explicit UserSettingsPage(QWidget *parent = nullptr);

    void display(const UserRecord &user, const BbsState &state);
    void readBack(UserRecord &user) const;

    QWidget *messagesSentField() const { return m_messagesSent; }

private:
    QWidget *m_messagesSent = nullptr;
    QGroupBox *m_page = nullptr;
    QListWidget *m_language = nullptr;
    QListWidget *m_protocol = nullptr;
    QListWidget *m_computerType = nullptr;
    // The selections the display made; a list still showing its own keeps
    // the stored value on read-back.
    int m_shownLanguage = -1;
    int m_shownProtocol = -1;
    int m_shownComputerType = -1;
};

} // namespace korvale
