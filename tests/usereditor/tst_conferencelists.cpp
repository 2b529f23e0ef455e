// SPDX-License-Identifier: GPL-3.0-or-later
#include "bbsfiles/BbsConfig.h"
#include "bbsfiles/UserRecord.h"
#include "usereditor/ConferenceLists.h"

#include <QTest>

using namespace korvale;

namespace {

// Conferences 1..5 and 7 named; 6 and 8..200 without a name.
ConferenceNames someNames()
{
    // The names are indexed by conference number and the list from 0, so names[1] becomes "Main"
    // and names[5] "Games". The gap at 6 gives the tests an unnamed conference between named ones.
    ConferenceNames names;
    const char *list[] = { "Main", "Chat", "Files", "Amiga", "Games" };
    for (int k = 1; k <= 5; ++k) {
        names.names[k] = list[k - 1];
    }
    names.names[7] = "General";
    return names;
}

std::vector<bool> selected(std::initializer_list<int> lines)
{
    // One entry per line of a list box. Line n stands for conference n + 1, so selected({ 6 })
    // marks conference 7.
    std::vector<bool> s(200, false);
    for (int line : lines) {
        s[static_cast<std::size_t>(line)] = true;
    }
    return s;
}

std::vector<int> grantedConferences(const UserRecord &user)
{
    // Collected in ascending order, so the tests can compare against a sorted list whatever the
    // order of granting.
    std::vector<int> granted;
    for (int k = 1; k <= 200; ++k) {
        if (user.conferenceAccess(k)) {
            granted.push_back(k);
        }
    }
    return granted;
}

} // namespace

class TestConferenceLists : public QObject
{
    Q_OBJECT
private slots:
    void fillShowsEveryConferenceOnce();
    void addGrantsNamedSelectedOnly();
    void unnamedFlagSurvivesUntilAllButtons();
    void delAndDelAll();
};

void TestConferenceLists::fillShowsEveryConferenceOnce()
{
    const ConferenceNames names = someNames();
    UserRecord user;
    user.setConferenceAccess(7, true);
    const ConferenceLines lines = FillConferenceLists(user, names);
    QCOMPARE(lines.all.size(), std::size_t(200));
    QCOMPARE(lines.sel.size(), std::size_t(200));
    // Both lists keep all 200 lines. A name stands on one side only, and the other side shows the
    // bare number, so a line index means the same conference in both.
    QCOMPARE(lines.sel[6], std::string("007 : General"));
    QCOMPARE(lines.all[6], std::string("007 : "));
    QCOMPARE(lines.all[0], std::string("001 : Main"));
    QCOMPARE(lines.sel[0], std::string("001 : "));
    // Conference 200 has no name, so both sides show the placeholder. It also checks the upper end
    // of the range.
    QCOMPARE(lines.all[199], std::string("200 : "));
    QCOMPARE(lines.sel[199], std::string("200 : "));
}

void TestConferenceLists::addGrantsNamedSelectedOnly()
{
    const ConferenceNames names = someNames();
    UserRecord user;
    user.setConferenceAccess(4, true);
    ConferenceLines lines = FillConferenceLists(user, names);

    // With nothing selected, no line is reported as replaced and the existing flag for conference
    // 4 stays.
    QVERIFY(AddConferences(user, names, selected({}), lines).empty());
    QCOMPARE(grantedConferences(user), std::vector<int>({ 4 }));

    // Lines 0, 2 and 4 grant conferences 1, 3 and 5; conference 4 keeps its flag.
    const std::vector<int> replaced = AddConferences(user, names, selected({ 0, 2, 4 }), lines);
    // The result holds line indexes from 0, not conference numbers: 0, 2 and 4 are conferences 1,
    // 3 and 5.
    QCOMPARE(replaced, std::vector<int>({ 0, 2, 4 }));
    QCOMPARE(grantedConferences(user), std::vector<int>({ 1, 3, 4, 5 }));
    QCOMPARE(lines.sel[2], std::string("003 : Files"));
    QCOMPARE(lines.all[2], std::string("003 : "));

    // Selecting an unnamed conference on the left never grants it.
    AddConferences(user, names, selected({ 5 }), lines);
    QVERIFY(!user.conferenceAccess(6));
    QCOMPARE(lines.all[5], std::string("006 : "));
    QCOMPARE(lines.sel[5], std::string("006 : "));
}

void TestConferenceLists::unnamedFlagSurvivesUntilAllButtons()
{
    const ConferenceNames names = someNames();
    UserRecord user;
    user.setConferenceAccess(9, true); // no name: placeholder on both sides
    ConferenceLines lines = FillConferenceLists(user, names);
    QCOMPARE(lines.all[8], std::string("009 : "));
    QCOMPARE(lines.sel[8], std::string("009 : "));
    AddConferences(user, names, selected({ 0 }), lines);
    DelConferences(user, names, selected({ 0 }), lines);
    QVERIFY(user.conferenceAccess(9));

    // This button sets the flags of all 200 conferences anew: named ones are granted and the rest
    // cleared, so the hidden flag 9 goes and 6 stays out.
    AddAllConferences(user, names, lines);
    QVERIFY(!user.conferenceAccess(9));
    QCOMPARE(grantedConferences(user), std::vector<int>({ 1, 2, 3, 4, 5, 7 }));

    // The flag is set again because the previous step cleared it; otherwise the removal below
    // would not show that unnamed conferences are cleared too.
    user.setConferenceAccess(9, true);
    DelAllConferences(user, names, lines);
    QVERIFY(grantedConferences(user).empty());
}

void TestConferenceLists::delAndDelAll()
{
    const ConferenceNames names = someNames();
    UserRecord user;
    // The range includes conference 6, which has a flag but no name.
    for (int k = 1; k <= 7; ++k) {
        user.setConferenceAccess(k, true);
    }
    ConferenceLines lines = FillConferenceLists(user, names);
    DelConferences(user, names, selected({ 1, 6 }), lines);
    QCOMPARE(grantedConferences(user), std::vector<int>({ 1, 3, 4, 5, 6 }));
    QCOMPARE(lines.all[6], std::string("007 : General"));
    QCOMPARE(lines.sel[6], std::string("007 : "));

    const std::vector<int> replaced = DelAllConferences(user, names, lines);
    QCOMPARE(replaced, std::vector<int>({ 0, 1, 2, 3, 4, 6 }));
    QVERIFY(grantedConferences(user).empty());
    for (int line = 0; line < 200; ++line) {
        QCOMPARE(lines.sel[static_cast<std::size_t>(line)],
            std::string(QByteArray::number(line + 1).rightJustified(3, '0').constData()) + " : ");
    }
}

QTEST_APPLESS_MAIN(TestConferenceLists)
#include "tst_conferencelists.moc"
