#include "bbsfiles/UserIndexRecord.h"
#include "usereditor/QuickSearch.h"

#include <QTest>

using namespace korvale;

class TestQuickSearch : public QObject
{
    Q_OBJECT
private slots:
    void search_data();
    void search();
};

void TestQuickSearch::search_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("exact");
    QTest::addColumn<int>("select");
    const QStringList board = { "John Doe", "Jane Roe", "Joan Arc", "Bill Jones", "JOHN DOE", "Jo" };
    QTest::newRow("j: last name beginning with J") << board << "j" << -1 << 5;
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
    QTest::newRow("trailing blank counts") << board << "jo " << -1 << -1;
    QTest::newRow("only a-z fold") << QStringList { QString::fromLatin1("\xe9mile") }
                                   << QString::fromLatin1("\xc9") << -1 << -1;
    QTest::newRow("empty index") << QStringList {} << "a" << -1 << -1;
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
        entry.set(UserIndexRecord::IndexName, name.toLatin1().toStdString());
        entries.push_back(entry);
    }
    const QuickSearchResult result = QuickSearchEntries(entries, text.toLatin1().toStdString());
    QCOMPARE(result.exact, exact);
    QCOMPARE(result.select, select);
}

QTEST_APPLESS_MAIN(TestQuickSearch)
#include "tst_quicksearch.moc"
