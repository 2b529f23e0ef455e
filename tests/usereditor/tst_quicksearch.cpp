// SPDX-License-Identifier: GPL-3.0-or-later
#include "bbsfiles/UserIndex.h"
#include "bbsfiles/UserIndexRecord.h"
#include "usereditor/QuickSearch.h"

#include <QTest>

using namespace korvale;

// Checks that three ways of searching the user index for a typed text agree: QuickSearchEntries
// over the records alone, the same with prepared NameKeys, and QuickSearcher, which follows a text
// as it is typed. A result holds two record indexes, each -1 for none: exact is the first name
// equal to the text, and select is that record or, without one, the last name beginning with the
// text. The table fixes these rules on small lists. The random test then takes the plain search as
// the measure for the other two. Keys are built from the finished list of entries and used with
// that same list.
class TestQuickSearch : public QObject
{
    Q_OBJECT
private slots:
    void search_data();
    void search();
    void keysGiveTheSameAnswers();
};

void TestQuickSearch::search_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("exact");
    QTest::addColumn<int>("select");
    const QStringList board = { "John Doe", "Jane Roe", "Joan Arc", "Bill Jones", "JOHN DOE", "Jo" };
    QTest::newRow("j: last name beginning with J") << board << "j" << -1 << 5;
    // "Jo" is left out of this list, so nothing is equal to the text and the last prefix match,
    // Joan Arc at 2, is selected.
    QTest::newRow("jo: last name beginning with JO")
        << QStringList { "John Doe", "Jane Roe", "Joan Arc", "Bill Jones" } << "jo" << -1 << 2;
    QTest::newRow("jo: an exact match") << board << "jo" << 5 << 5;
    QTest::newRow("joh: the later one wins") << board << "joh" << -1 << 4;
    QTest::newRow("full name: first of two equal names") << board << "john doe" << 0 << 0;
    QTest::newRow("exact match beats later prefix matches")
        << QStringList { "Ann", "Anna", "Annabel" } << "ann" << 0 << 0;
    QTest::newRow("only the first record matches") << QStringList { "Zed", "Amy", "Bob" } << "z" << -1 << 0;
    QTest::newRow("no match keeps the selection") << board << "xyz" << -1 << -1;
    QTest::newRow("empty text matches no prefix") << board << "" << -1 << -1;
    QTest::newRow("empty text finds an empty name") << QStringList { "Al", "" } << "" << 1 << 1;
    // "Jo" is shorter than the text and no other name goes on with a blank after "Jo", so the
    // blank must not be trimmed away.
    QTest::newRow("trailing blank counts") << board << "jo " << -1 << -1;
    // 0xE9 and 0xC9 are the small and capital e with acute in Latin-1. They differ by 0x20 just as
    // "a" and "A" do, yet they must not be treated as equal.
    QTest::newRow("only a-z fold") << QStringList { QString::fromLatin1("\xe9mile") }
                                   << QString::fromLatin1("\xc9") << -1 << -1;
    QTest::newRow("empty index") << QStringList {} << "a" << -1 << -1;
    // Around the four bytes the search keys hold.
    const QStringList shortAndLong = { "Bo", "Bob", "Bobb", "Bobby", "Bobby Tables", "Bob" };
    QTest::newRow("key of 3, exact") << shortAndLong << "bob" << 1 << 1;
    // The text fills the four key bytes exactly, and Bobby shares all four; only the length tells
    // that Bobb at 2 is the equal one.
    QTest::newRow("key of 4, exact") << shortAndLong << "BOBB" << 2 << 2;
    QTest::newRow("key of 5, exact") << shortAndLong << "bobby" << 3 << 3;
    QTest::newRow("key of 6, prefix") << shortAndLong << "bobby " << -1 << 4;
    // Bobb, Bobby and Bobby Tables share the first four bytes with the text, so equal keys are not
    // enough and the rest of the name has to be compared.
    QTest::newRow("differs after the fourth byte") << shortAndLong << "bobbz" << -1 << -1;
    QTest::newRow("longer than every name") << shortAndLong << "bobby tables!" << -1 << -1;
    // "Alb" would match only if the blank were skipped; "Al Bo" matches as a prefix but loses to
    // the exact "Al B".
    QTest::newRow("blank inside the first four")
        << QStringList { "Al B", "Al Bo", "Alb" } << "al b" << 0 << 0;
}

void TestQuickSearch::search()
{
    QFETCH(QStringList, names);
    QFETCH(QString, text);
    QFETCH(int, exact);
    QFETCH(int, select);
    std::vector<UserIndexRecord> entries;
    for (const QString &name : names) {
        UserIndexRecord entry;
        // Latin-1 gives one byte for each character, so names and texts with bytes above 127 are
        // compared byte by byte.
        entry.set(UserIndexRecord::IndexName, name.toLatin1().toStdString());
        entries.push_back(entry);
    }
    const QuickSearchResult result = QuickSearchEntries(entries, text.toLatin1().toStdString());
    QCOMPARE(result.exact, exact);
    QCOMPARE(result.select, select);
    NameKeys keys;
    keys.build(entries);
    const QuickSearchResult keyed = QuickSearchEntries(entries, keys, text.toLatin1().toStdString());
    QCOMPARE(keyed.exact, exact);
    QCOMPARE(keyed.select, select);
}

void TestQuickSearch::keysGiveTheSameAnswers()
{
    // Names and texts from a few letters of both cases, blanks, bytes above 127
    // and stored length bytes beyond the field's room: the search through the
    // keys answers every text as the plain one does, and so does the lookup.
    std::uint32_t seed = 12345;
    // A small generator with a fixed seed repeats the same sequence in each run, so a failure can
    // be reproduced. The result is taken from the upper 16 bits because the low bits of such a
    // generator repeat after short periods; it lies between 0 and below - 1.
    const auto next = [&seed](std::uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    // So few letters make equal names and shared beginnings frequent. The array has no terminating
    // zero, so its sizeof is the number of letters, 7.
    const char letters[] = { 'a', 'A', 'b', 'B', ' ', char(0x80), char(0xe9) };
    const auto word = [&](std::size_t length) {
        std::string w;
        for (std::size_t i = 0; i < length; ++i) {
            w += letters[next(sizeof letters)];
        }
        return w;
    };
    std::vector<UserIndexRecord> entries(400);
    for (UserIndexRecord &entry : entries) {
        // Names have 0 to 7 bytes and the texts below 0 to 8, which covers empty names, empty
        // texts and texts longer than an undamaged name.
        entry.set(UserIndexRecord::IndexName, word(next(8)));
        if (next(40) == 0) {
            // 36 plus 0 to 199 gives 36 to 235, which still fits the single length byte.
            entry.data()[0] = static_cast<std::uint8_t>(36 + next(200)); // a damaged length byte
        }
    }
    NameKeys keys;
    keys.build(entries);
    for (int t = 0; t < 3000; ++t) {
        const std::string text = word(next(9));
        const QuickSearchResult plain = QuickSearchEntries(entries, text);
        const QuickSearchResult keyed = QuickSearchEntries(entries, keys, text);
        QCOMPARE(keyed.exact, plain.exact);
        QCOMPARE(keyed.select, plain.select);
    }
    // Typing: mostly a character more, sometimes one less (Backspace), the text
    // cleared or replaced, its case changed; every answer as the plain search's.
    QuickSearcher typing;
    std::string text;
    for (int t = 0; t < 5000; ++t) {
        // Of 20 steps, 13 append a letter, 3 remove one, 1 clears, 1 replaces and 2 change the
        // case. On an empty text a removal falls through to the clearing branch, and a case change
        // leaves the text as it is, so the same search is repeated.
        const std::uint32_t step = next(20);
        if (step < 13) {
            text += word(1);
        } else if (step < 16 && !text.empty()) {
            text.pop_back();
        } else if (step < 17) {
            text.clear();
        } else if (step < 18) {
            text = word(next(6));
        } else if (!text.empty()) {
            // Flipping 0x20 swaps "a" and "A", but it also turns a blank into a zero byte and 0xE9
            // into 0xC9, so the texts get bytes that no generated letter has.
            text[0] = char(text[0] ^ 0x20);
        }
        // A step adds at most one byte, so the text is cleared on reaching 41 and typing starts
        // over.
        if (text.size() > 40) {
            text.clear();
        }
        const QuickSearchResult plain = QuickSearchEntries(entries, text);
        const QuickSearchResult typed = typing.search(entries, keys, text);
        QCOMPARE(typed.exact, plain.exact);
        QCOMPARE(typed.select, plain.select);
    }
}

QTEST_APPLESS_MAIN(TestQuickSearch)
#include "tst_quicksearch.moc"
