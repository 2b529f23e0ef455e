// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardFixture.h"
#include "TestSupport.h"

#include "bbsfiles/UserIndex.h"
#include "usereditor/UserListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace korvale;

namespace {

// An index snapshot of these users, built the way the program builds it.
std::shared_ptr<const UserIndexSnapshot> indexOf(const std::vector<UserRecord> &users)
{
    // The users go through real files: they are written to a board folder, indexed and loaded
    // back. Both paths given to Board end in a slash, one added here and the other where the Board
    // is made.
    const QString board = test::makeTempDir();
    const QString program = test::makeTempDir() + QStringLiteral("/");
    test::writeUsers(board, users);
    std::uint16_t fresh = 0;
    if (BuildUserIndex(Board(program.toStdString(), board.toStdString() + "/", program.toStdString()), fresh)
        != 0) {
        // The function returns a value, so QVERIFY, which leaves with a bare return, cannot be
        // used here. Stopping the run also keeps a missing index from looking like a fault of the
        // model.
        qFatal("index not built");
    }
    return LoadUserIndex(Board(program.toStdString(), board.toStdString() + "/", program.toStdString()));
}

} // namespace

// Covers how a row's text comes about. showIndex fills columns 0 to 3 from a snapshot, setRow
// overwrites those four for one row, and setOnlineMark alone writes column 4. The tests mix these
// calls and check which text remains and which cells are reported as changed.
class TestUserListModel : public QObject
{
    Q_OBJECT
private slots:
    void modelTester();
    void rowsFromIndex();
    void rowsBeyondTheIndexKeepTheirText();
    void rewrittenRowAndMarks();
    void sameIndexAgainRepaintsOnlyRewrittenRows();
};

void TestUserListModel::modelTester()
{
    UserListModel model;
    // The tester listens to the model's signals and checks its consistency on each change, so it
    // must be attached before the first call. In this mode a violation fails the test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A model without users still has one row, and setRows(0) at the end returns to it.
    QCOMPARE(model.rowCount(), 1);
    model.setRows(65535);
    model.showIndex(indexOf(test::sampleUsers(40)));
    model.setRow(3, { "    4", "X", "01/31/96", " 300" });
    model.setOnlineMark(5, QStringLiteral("N:3"));
    // Shrinks the list below the 40 entries shown before, so rows that hold text are removed.
    model.setRows(20);
    model.setRows(0);
    QCOMPARE(model.rowCount(), 1);
}

void TestUserListModel::rowsFromIndex()
{
    std::vector<UserRecord> users = test::sampleUsers(3);
    // The record holds slashes, but a row filled from the index shows dashes; an empty date, as in
    // the next record, shows the blank mask.
    users[1].set(UserRecord::LastDate, "01/31/96");
    users[2].set(UserRecord::LastDate, "");
    users[2].set(UserRecord::SecurityLevel, 300);
    UserListModel model;
    model.setRows(3);
    model.showIndex(indexOf(users));
    // Row 0 is user 1, padded to five places; the level in column 3 is padded to four.
    QCOMPARE(model.cellText(0, 0), QStringLiteral("    1"));
    QCOMPARE(model.cellText(0, 1), QString::fromStdString(users[0].get(UserRecord::UserName)));
    QCOMPARE(model.cellText(0, 2), QStringLiteral("03-14-96"));
    QCOMPARE(model.cellText(0, 3), QStringLiteral("  10"));
    QCOMPARE(model.cellText(1, 2), QStringLiteral("01-31-96"));
    QCOMPARE(model.cellText(2, 2), QStringLiteral("__-__-__"));
    // The index keeps the low byte of the level.
    QCOMPARE(model.cellText(2, 3), QStringLiteral("  44"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Username              "));
}

void TestUserListModel::rowsBeyondTheIndexKeepTheirText()
{
    UserListModel model;
    model.setRows(5);
    model.showIndex(indexOf(test::sampleUsers(5)));
    const QString fourth = model.cellText(4, 1);
    // This index has two entries for five rows, so only rows 0 and 1 are filled again and row 4
    // keeps what the first index gave it.
    model.showIndex(indexOf(test::sampleUsers(2)));
    QCOMPARE(model.cellText(4, 1), fourth);
    QCOMPARE(model.cellText(4, 0), QStringLiteral("    5"));
    // Entries beyond the row count are not shown.
    model.setRows(2);
    model.showIndex(indexOf(test::sampleUsers(5)));
    QCOMPARE(model.rowCount(), 2);
}

void TestUserListModel::rewrittenRowAndMarks()
{
    UserListModel model;
    model.setRows(3);
    model.showIndex(indexOf(test::sampleUsers(3)));
    model.setOnlineMark(1, QStringLiteral("N:3"));
    // setRow takes the texts as they are: the date keeps its slashes here, while the index shows
    // dashes. The mark was set first, to show that rewriting the row does not clear it.
    model.setRow(1, { "    2", "Renamed", "01/31/96", " 300" });
    QCOMPARE(model.cellText(1, 1), QStringLiteral("Renamed"));
    QCOMPARE(model.cellText(1, 2), QStringLiteral("01/31/96"));
    QCOMPARE(model.cellText(1, 3), QStringLiteral(" 300"));
    QCOMPARE(model.cellText(1, 4), QStringLiteral("N:3"));
    // The full list writes columns 0 to 3 again and leaves the mark alone.
    model.showIndex(indexOf(test::sampleUsers(3)));
    QCOMPARE(model.cellText(1, 2), QStringLiteral("03-14-96"));
    QCOMPARE(model.cellText(1, 4), QStringLiteral("N:3"));
    // An empty text is how a mark is taken away.
    model.setOnlineMark(1, QString());
    QCOMPARE(model.cellText(1, 4), QString());
}

void TestUserListModel::sameIndexAgainRepaintsOnlyRewrittenRows()
{
    UserListModel model;
    model.setRows(40);
    // The snapshot is kept so that the very same object can be shown twice; calling indexOf again
    // would make another one.
    const auto index = indexOf(test::sampleUsers(40));
    model.showIndex(index);
    const QString name = model.cellText(7, 1);
    model.setRow(7, { "    8", "Renamed", "01/31/96", " 300" });
    // The spy is set up after setRow, so the signal of that change is not counted.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.showIndex(index);
    QCOMPARE(changed.count(), 1);
    // The signal's arguments are the top left and bottom right cells. They span columns 0 to 3 of
    // row 7 alone, so the mark in column 4 is not reported.
    QCOMPARE(changed[0][0].toModelIndex(), model.index(7, 0));
    QCOMPARE(changed[0][1].toModelIndex(), model.index(7, 3));
    QCOMPARE(model.cellText(7, 1), name);
    QCOMPARE(model.cellText(7, 2), QStringLiteral("03-14-96"));
    changed.clear();
    // The rewritten row was restored by the call before, so showing the index again finds nothing
    // to do.
    model.showIndex(index);
    QCOMPARE(changed.count(), 0);
    // Another index, even of the same users, is shown whole.
    model.showIndex(indexOf(test::sampleUsers(40)));
    // The snapshot is recognised by identity, not by its contents, and the whole range is reported
    // in one signal, down to row 39.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][1].toModelIndex(), model.index(39, 3));
}

QTEST_MAIN(TestUserListModel)
#include "tst_userlistmodel.moc"
