// SPDX-License-Identifier: GPL-3.0-or-later
#include "bbsfiles/FlaggedFileRecord.h"
#include "usereditor/FlagGrid.h"

#include <QStringList>
#include <QTest>

using namespace korvale;

namespace {

using F = FlaggedFileRecord;

FlaggedFileRecord entry(
    const std::string &name, int conference, int area = 1, std::int32_t size = 1000, std::uint8_t free = 0)
{
    FlaggedFileRecord e;
    e.set(F::FlaggedName, name);
    e.set(F::FlaggedConference, static_cast<std::int16_t>(conference));
    e.set(F::FlaggedSize, size);
    e.set(F::FlaggedArea, static_cast<std::int16_t>(area));
    // The byte is written raw at its offset, so a test can store values other than 0 and 1.
    e.setByteAt(F::FlaggedFree.offset, free);
    return e;
}

} // namespace

class TestFlagGrid : public QObject
{
    Q_OBJECT
private slots:
    void rowCells_data();
    void rowCells();
};

void TestFlagGrid::rowCells_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("free");
    QTest::addColumn<QStringList>("cells");
    // Numbers and texts are right-aligned in widths of 6, 13, 10, 6, 4 and 4 characters. "A.ZIP"
    // has 5 characters and so gets 8 spaces in front.
    QTest::newRow("short name, pay") << QStringLiteral("A.ZIP") << 1234 << 0
                                     << QStringList { "     7", "        A.ZIP", "      1234", "     3",
                                            "   2", " Pay" };
    // A twelve-character name still leaves one space before it. The free byte is 2 here, which
    // must read "Free" just like 1.
    QTest::newRow("12 characters, free")
        << QStringLiteral("ABCDEFGH.ZIP") << 0 << 2
        << QStringList { "     7", " ABCDEFGH.ZIP", "         0", "     3", "   2", "Free" };
    // The largest signed 32-bit number has 10 digits and fills the size cell with no space left.
    QTest::newRow("wider than the column")
        << QStringLiteral("X") << 2147483647 << 1
        << QStringList { "     7", "            X", "2147483647", "     3", "   2", "Free" };
}

void TestFlagGrid::rowCells()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(int, free);
    QFETCH(QStringList, cells);
    // The entry takes conference 3 before area 2, and the cells come out in that same order after
    // the size.
    const auto texts
        = FlagRowCells(7, entry(name.toStdString(), 3, 2, size, static_cast<std::uint8_t>(free)));
    QStringList got;
    for (const std::string &t : texts) {
        got << QString::fromStdString(t);
    }
    QCOMPARE(got, cells);
    // Six digits fill the first cell exactly, so neither padding nor cutting may occur.
    QCOMPARE(FlagRowCells(123456, entry("A", 12345, 1))[0], std::string("123456"));
}

QTEST_APPLESS_MAIN(TestFlagGrid)
#include "tst_flaggrid.moc"
