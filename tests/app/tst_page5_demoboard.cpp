// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"
#include "WindowFixture.h"

#include "bbsfiles/FlaggedFileRecord.h"
#include "demoboard/DemoBoard.h"
#include "usereditor/UserEditorWidget.h"
#include "usereditor/UserListModel.h"
#include "usereditor/UserListPage.h"
#include "widgets/FileDialogGui.h"

#include <QDirIterator>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace korvale;

// Page 5 over a generated demo board: its flagged files, its file areas, its answers.
class TestPage5DemoBoard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void flaggedFilesOfUser10();
    void everyAreaFileCanBeFlagged();
    void answersOfTheSysop();

private:
    QString m_board;
};

// Runs once before the tests, so all of them work on the same generated board, including any flag
// file an earlier test has written.
void TestPage5DemoBoard::initTestCase()
{
    m_board = QString::fromStdString(demo::MakeTestBoard(test::makeTempDir().toStdString(), 60, 7));
}

// Runs after each test, even one that a failed check ended early. The handler set in
// everyAreaFileCanBeFlagged captures a local string by reference and must not be called once that
// string is gone.
void TestPage5DemoBoard::cleanup()
{
    FileDialogGui::resetHandler();
}

void TestPage5DemoBoard::flaggedFilesOfUser10()
{
    test::RunningWindow w;
    w.start(m_board);
    // User indexes start at 0, while the flag files are numbered from 1, so index 9 goes with
    // FLAGS/10.DAT.
    w.window->openUser(9);
    w.window->jumpToPage(8);
    auto *grid = w.find<QTableWidget>("TUUsersFlags");
    QCOMPARE(grid->rowCount(), 20);
    // With nothing selected, value(0) yields an invalid index whose row is -1, so the comparison
    // fails instead of reading out of range.
    QCOMPARE(grid->selectionModel()->selectedRows().value(0).row(), 19);
    QCOMPARE(grid->item(19, 0)->text(), QStringLiteral("    20"));
    QVERIFY(w.messages.isEmpty());
}

void TestPage5DemoBoard::everyAreaFileCanBeFlagged()
{
    test::RunningWindow w;
    w.start(m_board);
    // A user without flagged files of its own gets every file of every area.
    int user = 1;
    // Stops at the first index whose file is missing: if 2.DAT to 10.DAT exist, user ends at 10
    // and 11.DAT is still to be created.
    while (QFile::exists(m_board + QStringLiteral("FLAGS/%1.DAT").arg(user + 1))) {
        ++user;
    }
    w.window->openUser(user);
    w.window->jumpToPage(8);
    QString chosen;
    // The capture by reference lets one handler return the current file on each click.
    FileDialogGui::setHandler([&chosen](const FileDialogGui::Request &) { return chosen; });
    int files = 0;
    for (QDirIterator it(m_board + QStringLiteral("FILES"), QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        chosen = it.next();
        // A name of 12 characters is still flagged, one of 13 is skipped.
        if (chosen.endsWith(QLatin1String(".BBS"), Qt::CaseInsensitive)
            || QFileInfo(chosen).fileName().size() > 12) {
            continue;
        }
        QTest::mouseClick(w.find<QPushButton>("TUButtonAddFlaggedFile"), Qt::LeftButton);
        ++files;
    }
    // Keeps the test from passing when the loop found little or nothing to flag.
    QVERIFY(files > 20);
    QVERIFY2(w.messages.isEmpty(), qPrintable(w.messages.join(QLatin1Char('\n'))));
    // Each flagged file adds one 23-byte record, so 21 files would give 483 bytes.
    QCOMPARE(int(test::readFile(m_board + QStringLiteral("FLAGS/%1.DAT").arg(user + 1)).size()), 23 * files);
}

void TestPage5DemoBoard::answersOfTheSysop()
{
    test::RunningWindow w;
    w.start(m_board);
    w.window->jumpToPage(4);
    UserListPage *list = w.window->userEditor()->listPage();
    list->selectRow(0);
    QTest::mouseClick(w.find<QPushButton>("TUButtonShowAnswerFile"), Qt::LeftButton);
    auto *answers = w.find<QListWidget>("ListBox4");
    QVERIFY(answers->isVisible());
    QVERIFY(answers->count() > 3);
    // The first user of the board of seed 7, as the generator named it.
    const QString sysop = QStringLiteral("Jean-Luc F\u00E8vre");
    // Skips the first character of the entry, then compares the 14 of the name plus 3 of the
    // separator.
    QCOMPARE(answers->item(0)->text().mid(1, sysop.size() + 3), sysop + QStringLiteral(" - "));
    QCOMPARE(answers->item(answers->count() - 1)->text(), QStringLiteral("---"));
}

QTEST_MAIN(TestPage5DemoBoard)
#include "tst_page5_demoboard.moc"
