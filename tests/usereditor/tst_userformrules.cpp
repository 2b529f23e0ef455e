// SPDX-License-Identifier: GPL-3.0-or-later
#include "bbsfiles/BbsConfig.h"
#include "bbsfiles/UserRecord.h"
#include "usereditor/UserFormRules.h"

#include <QTest>

using namespace korvale;

// Checks the rules that turn field texts and list selections into stored values and back. All are
// plain functions called with values, so no test needs a file or an application object. Two rules
// recur: an untouched field or list gives back the stored value even if it could not have been
// typed or chosen, and a changed one is read anew and limited.
class TestUserFormRules : public QObject
{
    Q_OBJECT
private slots:
    void fieldTextToInt_data();
    void fieldTextToInt();
    void clampFieldValue_data();
    void clampFieldValue();
    void unchangedFieldKeepsStoredValue();
    void kbBeforeUp_data();
    void kbBeforeUp();
    void listsLeaveOutShortNames();
    void listReadBack_data();
    void listReadBack();
};

// The texts are those of masked fields, where '_' is an empty place and '.' parts the thousands.
// Both are dropped before the number is read, so "_.___.__1.024" is 1024.
void TestUserFormRules::fieldTextToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("3-digit field") << "__5" << 5;
    // Blanks inside the digits close up instead of counting as zeros: the result is 912, not
    // 90012.
    QTest::newRow("blank digits inside") << "9__12" << 912;
    QTest::newRow("empty bytes field") << "_.___.___.___" << 0;
    QTest::newRow("bytes field") << "_.___.__1.024" << 1024;
    // 9999999999 is above 2147483647, and the result is 0, not the largest value.
    QTest::newRow("too large for 32 bits") << "9.999.999.999" << 0;
    QTest::newRow("largest") << "2.147.483.647" << 2147483647;
    QTest::newRow("negative shown value") << "_-1" << -1;
    QTest::newRow("empty") << "" << 0;
    // One foreign character makes the whole text count as 0; the leading 1 is not kept.
    QTest::newRow("not a number") << "1x" << 0;
}

void TestUserFormRules::fieldTextToInt()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(FieldTextToInt(text.toStdString()), value);
}

// This is not a plain clamp to a range: values above the limit become the limit and 0 stays 0, but
// a negative value becomes 1, not 0.
void TestUserFormRules::clampFieldValue_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("result");
    QTest::newRow("above") << 999 << 255 << 255;
    QTest::newRow("at limit") << 255 << 255 << 255;
    QTest::newRow("zero stays") << 0 << 255 << 0;
    QTest::newRow("negative becomes 1") << -5 << 200 << 1;
    QTest::newRow("5-digit") << 99999 << 65535 << 65535;
}

void TestUserFormRules::clampFieldValue()
{
    QFETCH(int, value);
    QFETCH(int, limit);
    QFETCH(int, result);
    QCOMPARE(ClampFieldValue(value, limit), result);
}

void TestUserFormRules::unchangedFieldKeepsStoredValue()
{
    // A time limit of 1440 shows as '440' in its three digits: unchanged, it stays 1440.
    QCOMPARE(NumberFieldReadBack("440", "440", 1440, 999), 1440);
    // A negative rejoin conference and a level above the typing limit survive too.
    QCOMPARE(NumberFieldReadBack("_-1", "_-1", -1, 200), -1);
    // 300 is above the limit of 255 and still comes back, because the text now equals the text
    // first shown and the limit is not applied.
    QCOMPARE(NumberFieldReadBack("300", "300", 300, 255), 300);
    // Typed over, the field is read and limited.
    QCOMPARE(NumberFieldReadBack("440", "999", 1440, 999), 999);
    // The typed 999 is cut to 255, so the field was read anew and merely arrives at the old
    // number.
    QCOMPARE(NumberFieldReadBack("255", "999", 255, 255), 255);
    // Clearing the field is a change too: "___" has no digits and reads as 0, so the stored 5 is
    // not kept.
    QCOMPARE(NumberFieldReadBack("__5", "___", 5, 255), 0);
}

// The rows follow from whole kilobytes: up / 1024 * ratio - down / 1024. In the first row that is
// 10 * 3 - 20 = 10.
void TestUserFormRules::kbBeforeUp_data()
{
    QTest::addColumn<int>("up");
    QTest::addColumn<int>("down");
    QTest::addColumn<int>("ratio");
    QTest::addColumn<int>("result");
    QTest::newRow("example") << 10240 << 20480 << 3 << 10;
    // Each division drops its remainder before the rest is worked out: 2047 gives 1 and 1023 gives
    // 0, so the result is 1.
    QTest::newRow("truncated division") << 2047 << 1023 << 1 << 1;
    QTest::newRow("negative") << 0 << 10240 << 5 << -10;
    QTest::newRow("ratio is unsigned") << 1024 << 0 << 65535 << 65535;
    // 2147483647 / 1024 is 2097151, and its product with 65535 does not fit 32 bits. The expected
    // value is computed unsigned, where wrapping is defined, and comes to -2162687 as an int.
    QTest::newRow("wraps") << 2147483647 << 0 << 65535 << static_cast<int>(2097151u * 65535u);
}

void TestUserFormRules::kbBeforeUp()
{
    QFETCH(int, up);
    QFETCH(int, down);
    QFETCH(int, ratio);
    QFETCH(int, result);
    UserRecord user;
    user.set(UserRecord::BytesUp, up);
    user.set(UserRecord::BytesDown, down);
    user.set(UserRecord::Ratio, static_cast<std::uint16_t>(ratio));
    QCOMPARE(KbBeforeUp(user), result);
}

void TestUserFormRules::listsLeaveOutShortNames()
{
    BbsConfig config;
    config.setLanguageName(1, "English");
    // One letter is too short for the list, while "PC" with two is kept. Numbers without a name
    // are left out as well.
    config.setLanguageName(2, "X");
    config.setLanguageName(3, "Deutsch");
    config.setComputerTypeName(0, "PC");
    config.setComputerTypeName(19, "Amiga");
    ProtocolNames protocols;
    protocols.setName(10, "Zmodem");
    QCOMPARE(LanguageListNames(config), (std::vector<std::string> { "English", "Deutsch" }));
    QCOMPARE(ComputerTypeListNames(config), (std::vector<std::string> { "PC", "Amiga" }));
    QCOMPARE(ProtocolListNames(protocols), (std::vector<std::string> { "Zmodem" }));
    // The record number counts from 0 and the panel from 1, so 2 is shown as 3.
    QCOMPARE(UserNumberPanelText(2, 57), std::string("User # 3 / 57"));
}

// A changed selection becomes selected + offset. The offset is 1 for lists whose numbers start at
// 1 and 0 for computer types, and -1 means that nothing is selected.
void TestUserFormRules::listReadBack_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("another language chosen") << 2 << 0 << 1 << 1 << 3;
    QTest::newRow("first computer type chosen") << 0 << 3 << 0 << 3 << 0;
    // Untouched: the stored value stays, also one beyond the list.
    QTest::newRow("untouched, beyond the list") << -1 << -1 << 0 << 30 << 30;
    // The selection equals the one shown, so the stored 2 is returned without being computed from
    // the row.
    QTest::newRow("untouched, shown") << 1 << 1 << 1 << 2 << 2;
    // Deselected on purpose: no language, no protocol is 0.
    QTest::newRow("language deselected") << -1 << 0 << 1 << 1 << 0;
    // Here -1 + 0 is still negative, and the result is 1, as for negative values in
    // ClampFieldValue. With an offset of 1 the same step gives 0, as in the row above.
    QTest::newRow("computer type deselected") << -1 << 2 << 0 << 2 << 1;
}

void TestUserFormRules::listReadBack()
{
    QFETCH(int, selected);
    QFETCH(int, shown);
    QFETCH(int, offset);
    QFETCH(int, stored);
    QFETCH(int, expected);
    QCOMPARE(ListReadBack(selected, shown, offset, stored, 255), expected);
}

// No application object is created, which suits functions that need neither events nor a display.
QTEST_APPLESS_MAIN(TestUserFormRules)
#include "tst_userformrules.moc"
