// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "usereditor/ConferenceLists.h"
#include "usereditor/UserFieldsPage.h"

class QGroupBox;
class QListWidget;

namespace korvale {

struct ConferenceNames;

// Page 3 of the user editor: the conferences the user may join, granted and
// revoked between two parallel lists of 200 lines. The buttons change the
// current user's flags at once; a save writes them.
class ConferencePage : public UserFieldsPage
{
    Q_OBJECT
public:
    ConferencePage(UserRecord &currentUser, const ConferenceNames &names, QWidget *parent = nullptr);

    // Fills both lists from the current user (part of showing a user).
    void fill();

    // The buttons between the lists: the selected or all conferences move
    // into the user's list or out of it.
    void addSelectedConferences();
    void removeSelectedConferences();
    void addAllConferences();
    void removeAllConferences();

    QListWidget *allConferences() const { return m_all; }

private:
    std::vector<bool> selection(const QListWidget *list) const;
    void apply(const std::vector<int> &replaced);

    UserRecord &m_user;
    const ConferenceNames &m_names;
    ConferenceLines m_lines;
    QGroupBox *m_page = nullptr;
    QListWidget *m_all = nullptr;
    QListWidget *m_sel = nullptr;
};

} // namespace korvale
