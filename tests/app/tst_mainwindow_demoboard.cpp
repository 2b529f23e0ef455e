// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardFixture.h"
#include "ChildLock.h"
#include "TestSupport.h"

#include "app/TTabbedNotebookDlg.h"
#include "bbsfiles/UserIndex.h"
#include "bbsfiles/UserRecord.h"
#include "demoboard/DemoBoard.h"
#include "dos/DosFile.h"
#include "dos/WaitHelpers.h"
#include "usereditor/UserEditorWidget.h"
#include "usereditor/UserListModel.h"
#include "usereditor/UserListPage.h"
#include "widgets/Cp437Gui.h"
#include "widgets/MessageBoxGui.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace korvale;

// The window over a generated demo board: realistic names, dates and values.
class TestMainWindowDemoBoard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void startRebuildsTheIndexOnce_data();
    void startRebuildsTheIndexOnce();
    void everyUserSavedUnchangedStaysByteIdentical();
    void quickSearchFindsEveryName();
    void listShowsTheIndex_data();
    void listShowsTheIndex();
    void typingSearchesKeyByKey_data();
    void typingSearchesKeyByKey();
    void gridPaintsAsTheStyleDoes();

private:
    QString m_board;
    QByteArray m_oldVelmora;
    QByteArray m_oldState;
};

void TestMainWindowDemoBoard::initTestCase()
{
    m_board = QString::fromStdString(demo::MakeTestBoard(test::makeTempDir().toStdString(), 60, 7));
    m_oldVelmora = qgetenv("VELMORA");
    m_oldState = qgetenv("XDG_STATE_HOME");
    qputenv("VELMORA", m_board.toLocal8Bit());
    qputenv("XDG_STATE_HOME", test::makeTempDir().toLocal8Bit());
    MessageBoxGui::setHandler([](MessageBoxGui::Kind, const QString &, const QString &text) {
        qWarning("message box: %s", qPrintable(text));
        return true;
    });
    SetDelayHandler([](int) {});
}

void TestMainWindowDemoBoard::cleanupTestCase()
{
    qputenv("VELMORA", m_oldVelmora);
    qputenv("XDG_STATE_HOME", m_oldState);
    MessageBoxGui::resetHandler();
    SetDelayHandler(nullptr);
}

namespace {

// What an unchanged save writes: the record as stored, except that a flag (and
// the mail-scan choice) is written as 0 or 1.
QByteArray savedForm(QByteArray record)
{
    using R = UserRecord;
    for (FlagField flag : { R::Cleared, R::Hidden, R::Deleted, R::Elite, R::PauseBetweenMessages,
             R::SendClearScreen, R::NoKill, R::FullScreenEditor, R::FileListColors, R::OverrideTransferLimits,
             R::Vip, R::ResetTime, R::ResetBytes }) {
        record[static_cast<qsizetype>(flag.offset)]
            = record[static_cast<qsizetype>(flag.offset)] != 0 ? 1 : 0;
    }
    const auto scan = static_cast<qsizetype>(R::MailScanType.offset);
    record[scan] = record[scan] != 0 ? 1 : 0;
    return record;
}

} // namespace

void TestMainWindowDemoBoard::startRebuildsTheIndexOnce_data()
{
    QTest::addColumn<bool>("changeDuringStart");
    QTest::newRow("user base unchanged") << false;
    QTest::newRow("a name changed before the first node pass") << true;
}

void TestMainWindowDemoBoard::startRebuildsTheIndexOnce()
{
    // With users online the first node pass sees the online count change and
    // asks for a rebuild. Right after start-up's own rebuild it is left out,
    // unless USERS.DAT changed in between: here a node holds NODE.CFG, and while
    // the pass waits for it the BBS renames user 5.
    QFETCH(bool, changeDuringStart);
    QTemporaryDir parent(QDir::tempPath() + QStringLiteral("/kvs-XXXXXX")); // short: file areas fit
    const QString board = QString::fromStdString(demo::MakeTestBoard(parent.path().toStdString(), 60, 11));
    test::BoardEnvironment environment(board);
    QTest::qWait(30); // the board is older than the file system's clock tick
    std::unique_ptr<test::ChildLock> node;
    if (changeDuringStart) {
        node = std::make_unique<test::ChildLock>(board + QStringLiteral("NODE.CFG"));
        QVERIFY(node->held());
    }
    int waits = 0;
    SetDelayHandler([&](int) {
        ++waits;
        if (node && node->held()) {
            UserRecord renamed = test::readUser(board, 5);
            renamed.set(UserRecord::UserName, "Zora Quellbrook");
            DosFile users;
            QCOMPARE(
                users.open((board + QStringLiteral("USERS.DAT")).toStdString(), ShareMode::ReadWrite), 0);
            users.writeAt(5 * 1781, renamed.data(), 1781);
            users.close();
            node->release();
        }
    });
    const std::uint64_t before = UserIndexRebuildCount();
    {
        TTabbedNotebookDlg window;
        window.show();
        QTRY_VERIFY(window.started());
        QVERIFY(window.state().usersOnline > 0);
        QCOMPARE(waits, changeDuringStart ? 1 : 0);
        QCOMPARE(UserIndexRebuildCount() - before, std::uint64_t(changeDuringStart ? 2 : 1));
        QCOMPARE(FindUserInIndex(window.state().board, "zora quellbrook"), changeDuringStart ? 5 : -1);
    }
    SetDelayHandler([](int) {});
}

void TestMainWindowDemoBoard::everyUserSavedUnchangedStaysByteIdentical()
{
    TTabbedNotebookDlg window;
    window.show();
    QTRY_VERIFY(window.started());
    QCOMPARE(window.state().userCount, 60);
    const QString users = m_board + QStringLiteral("USERS.DAT");
    QFile file(users);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    window.jumpToPage(5);
    auto *save = window.findChild<QPushButton *>(QStringLiteral("ButtonUserSave"));
    auto *next = window.findChild<QPushButton *>(QStringLiteral("ButtonUserRight"));
    for (int n = 0; n < 60; ++n) {
        QCOMPARE(window.state().currentUserNumber, n);
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        file.close();
        const qsizetype at = n * 1781;
        const QByteArray expected = savedForm(before.mid(at, 1781));
        if (after.mid(at, 1781) != expected) {
            for (qsizetype i = 0; i < 1781; ++i) {
                if (after[at + i] != expected[i]) {
                    QFAIL(qPrintable(QStringLiteral("user %1 changed at byte %2: %3 -> %4")
                                         .arg(n)
                                         .arg(i)
                                         .arg(static_cast<quint8>(expected[i]))
                                         .arg(static_cast<quint8>(after[at + i]))));
                }
            }
        }
        QTest::mouseClick(next, Qt::LeftButton);
    }
}

void TestMainWindowDemoBoard::quickSearchFindsEveryName()
{
    TTabbedNotebookDlg window;
    window.show();
    QTRY_VERIFY(window.started());
    window.jumpToPage(4);
    UserListPage *list = window.userEditor()->listPage();
    // The names as the generator wrote them into USERS.DAT.
    QStringList names;
    for (int n = 0; n < 60; ++n) {
        names << fromCp437(test::readUser(m_board, n).get(UserRecord::UserName));
    }
    for (int row = 0; row < 60; ++row) {
        // Equal names (ignoring the case of a..z) find the first of them.
        int first = 0;
        while (names[first].toUpper() != names[row].toUpper()) {
            ++first;
        }
        QCOMPARE(list->model()->cellText(row, 1), names[row]);
        QCOMPARE(list->SearchUser(names[row]), first);
        QCOMPARE(list->selectedRow(), first);
    }
}

void TestMainWindowDemoBoard::listShowsTheIndex_data()
{
    // Rows of the board of seed 7 as the list shows them: the number, the name,
    // the last date in its field form, the level's low byte.
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("accented name, level 255")
        << 0 << QStringList { "    1", "Jean-Luc F\u00E8vre", "03-15-96", " 255" };
    QTest::newRow("date with slashes")
        << 7 << QStringList { "    8", "Richard G\u00F6\u00DFling", "03-13-96", "  50" };
    QTest::newRow("a date that is none")
        << 8 << QStringList { "    9", "KARIN VANDENBERGHE", "13-45-95", "  50" };
    QTest::newRow("level 300, its low byte")
        << 10 << QStringList { "   11", "Lisa Taylor", "03-14-96", "  44" };
    QTest::newRow("a long name") << 13
                                 << QStringList { "   14", "Maximilian Alexander Hohenberg", "02-30-96",
                                        "  10" };
    QTest::newRow("question marks") << 14 << QStringList { "   15", "Ivan C. Martin", "?\?-?\?-?\?", " 100" };
    QTest::newRow("the last") << 59 << QStringList { "   60", "Jan K. Nilsson", "03-15-96", " 200" };
}

void TestMainWindowDemoBoard::listShowsTheIndex()
{
    QFETCH(int, row);
    QFETCH(QStringList, cells);
    TTabbedNotebookDlg window;
    window.show();
    QTRY_VERIFY(window.started());
    window.jumpToPage(4);
    UserListModel *model = window.userEditor()->listPage()->model();
    QCOMPARE(model->rowCount(), 60);
    QStringList shown;
    for (int c = 0; c < 4; ++c) {
        shown << model->data(model->index(row, c)).toString();
    }
    QCOMPARE(shown, cells);
}

void TestMainWindowDemoBoard::typingSearchesKeyByKey_data()
{
    // The row selected after each key: the first name equal to the text
    // (ignoring the case of a..z), else the last that begins with it.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("selected");
    QTest::newRow("John Doe: JOHN DOE comes first")
        << "John Doe" << QList<int> { 59, 17, 12, 12, 12, 12, 12, 11 };
    QTest::newRow("Lisa Taylor before Lisa Smith")
        << "Lisa Taylor" << QList<int> { 58, 21, 21, 21, 21, 10, 10, 10, 10, 10, 10 };
    QTest::newRow("an accented letter") << "J\u00F6rg" << QList<int> { 59, 56, 56, 56 };
}

void TestMainWindowDemoBoard::typingSearchesKeyByKey()
{
    QFETCH(QString, typed);
    QFETCH(QList<int>, selected);
    TTabbedNotebookDlg window;
    window.show();
    QTRY_VERIFY(window.started());
    window.jumpToPage(4);
    UserListPage *list = window.userEditor()->listPage();
    list->searchField()->clear();
    list->searchField()->setFocus();
    QList<int> rows;
    for (const QChar c : typed) {
        // Not keyClicks: it knows ASCII only, and the names hold accented letters.
        const int code = c.toUpper().unicode() < 256 ? c.toUpper().unicode() : int(Qt::Key_unknown);
        QTest::sendKeyEvent(QTest::Click, list->searchField(), Qt::Key(code), QString(c), Qt::NoModifier);
        rows << list->selectedRow();
    }
    QCOMPARE(rows, selected);
    QCOMPARE(list->searchField()->text(), typed);
}

namespace {

// The cells as the style's own item drawing makes them, with the grid's lines.
class StyleDrawnCells : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

} // namespace

void TestMainWindowDemoBoard::gridPaintsAsTheStyleDoes()
{
    // The grid draws its cells itself; pixel for pixel they are what the style
    // draws: the selected row, the current cell's focus frame, texts cut with an
    // ellipsis, the online marks, the lines.
    TTabbedNotebookDlg window;
    window.show();
    QTRY_VERIFY(window.started());
    window.jumpToPage(4);
    UserListPage *list = window.userEditor()->listPage();
    QTableView *grid = list->grid();
    list->model()->setOnlineMark(2, QStringLiteral("N:7"));
    for (const bool gridFocus : { true, false }) {
        for (const int row : { 3, 0, 59 }) {
            list->selectRow(row);
            if (gridFocus) {
                grid->setFocus();
            } else {
                list->searchField()->setFocus();
            }
            QAbstractItemDelegate *own = grid->itemDelegate();
            const QImage drawn = grid->viewport()->grab().toImage();
            StyleDrawnCells reference;
            grid->setItemDelegate(&reference);
            const QImage expected = grid->viewport()->grab().toImage();
            grid->setItemDelegate(own);
            QVERIFY2(drawn == expected,
                qPrintable(QStringLiteral("row %1, focus in the grid: %2").arg(row).arg(gridFocus)));
        }
    }
}

QTEST_MAIN(TestMainWindowDemoBoard)
#include "tst_mainwindow_demoboard.moc"
