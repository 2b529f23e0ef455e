// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardFixture.h"
#include "ChildLock.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include "bbsfiles/BbsConfig.h"
#include "bbsfiles/FlaggedFileRecord.h"
#include "dos/DosError.h"
#include "dos/FileUseCheck.h"
#include "usereditor/FlaggedFilesPage.h"
#include "usereditor/UserEditorWidget.h"
#include "usereditor/UserListPage.h"
#include "widgets/DelayGui.h"
#include "widgets/FileDialogGui.h"

#include <QDir>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace korvale;

namespace {

using F = FlaggedFileRecord;

FlaggedFileRecord entry(
    const std::string &name, int conference = 1, int area = 1, std::uint8_t free = 0, std::uint8_t skip = 0)
{
    FlaggedFileRecord e;
    e.set(F::FlaggedName, name);
    e.set(F::FlaggedConference, static_cast<std::int16_t>(conference));
    e.set(F::FlaggedSize, 1000 + static_cast<std::int32_t>(name.size()));
    e.set(F::FlaggedArea, static_cast<std::int16_t>(area));
    e.setByteAt(F::FlaggedFree.offset, free);
    e.set(F::FlaggedSkip, skip);
    return e;
}

// The entries are named from 1, so grid row k - 1 is expected to hold FILEk.ZIP. The free byte
// alternates: FILE1.ZIP is free, FILE2.ZIP is pay.
std::vector<FlaggedFileRecord> numbered(int count)
{
    std::vector<FlaggedFileRecord> entries;
    for (int i = 1; i <= count; ++i) {
        entries.push_back(entry("FILE" + std::to_string(i) + ".ZIP", 1, 1, static_cast<std::uint8_t>(i % 2)));
    }
    return entries;
}

// A running window over a board with a FLAGS folder, a file area and answers.
struct Session : test::RunningWindow
{
    // Set before the constructor body runs, because every path below is built from it.
    QString board = test::makeTempDir();

    explicit Session(int users = 3)
    {
        BbsConfig config = test::sampleConfig();
        config.setAnswerDir(test::dosDir(board + QStringLiteral("/TEXT")));
        test::writeBoard(board, test::sampleUsers(users), config);
        QDir(board).mkpath(QStringLiteral("FLAGS"));
        QDir(board).mkpath(QStringLiteral("TEXT"));
        QDir(board).mkpath(QStringLiteral("FILES/UTILS"));
        ConferenceRecord conference;
        conference.setConfName("General");
        // Area 1 of the only conference is a real folder, so a file picked there counts as
        // flaggable, while one in TEXT does not.
        conference.setFileDir(1, test::dosDir(board + QStringLiteral("/FILES/UTILS")));
        test::writeFile(board + QStringLiteral("/CONFER.CFG"),
            QByteArray(reinterpret_cast<const char *>(conference.data()), ConferenceRecord::Size));
        // Comes last: the configuration, users, folders and CONFER.CFG have to be on disk before
        // the window opens on the board.
        start(board);
    }
    // Test handlers capture locals by reference. Those locals are declared after the Session and
    // so die before it; without the reset the next test could call a handler whose captures are
    // gone.
    ~Session() { FileDialogGui::resetHandler(); }

    // Records count from 0 but the file names from 1: record 0 is FLAGS/1.DAT.
    QString database(int record = 0) const { return board + QStringLiteral("/FLAGS/%1.DAT").arg(record + 1); }
    // Replaces the whole database, which also lets a test play the BBS by changing the file behind
    // the page. An empty vector leaves an empty file, which is a different case from having no
    // database.
    void writeEntries(const std::vector<FlaggedFileRecord> &entries, int record = 0) const
    {
        QByteArray bytes;
        for (const FlaggedFileRecord &e : entries) {
            bytes.append(reinterpret_cast<const char *>(e.data()), F::Size);
        }
        test::writeFile(database(record), bytes);
    }
    // Reads the names from disk rather than from the grid, so a test can tell what was stored from
    // what is shown. Skipped entries are included, and a partial record at the end is ignored.
    QStringList fileNames(int record = 0) const
    {
        QStringList names;
        const QByteArray bytes = test::readFile(database(record));
        // The bound asks for a whole record from off onward, so the copy below cannot read past
        // the end of the bytes.
        for (qsizetype off = 0; off + qsizetype(F::Size) <= bytes.size(); off += F::Size) {
            FlaggedFileRecord e;
            std::memcpy(e.data(), bytes.constData() + off, F::Size);
            names << QString::fromStdString(e.get(F::FlaggedName));
        }
        return names;
    }
    QTableWidget *grid() const { return find<QTableWidget>("TUUsersFlags"); }
    // Gives an empty string for a blank cell and also where the grid has no item, so blank rows
    // can be checked without a null test.
    QString cell(int row, int column) const
    {
        const QTableWidgetItem *item = grid()->item(row, column);
        return item ? item->text() : QString();
    }
    // Returns -1 when no row is selected, otherwise the first selected row, counted from 0.
    int selectedRow() const
    {
        const QModelIndexList rows = grid()->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.constFirst().row();
    }
    // Sends a real mouse click to the viewport, so the page reacts as it does to the sysop. The
    // position comes from the Filename cell of the row, which must be scrolled into view for the
    // click to land on it.
    void clickRow(int row) const
    {
        QTableWidget *g = grid();
        QTest::mouseClick(
            g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row, 1)).center());
    }
    void click(const char *button) const { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
    bool enabled(const char *button) const { return find<QPushButton>(button)->isEnabled(); }
    // The key event goes straight to CancelBtn, so it does not depend on which widget has the
    // focus.
    void key(Qt::Key key) const { QTest::keyClick(find("CancelBtn"), key); }
    // The caption of the current inner tab, such as "Page 5   F8", shows which page a key or
    // button led to.
    QString inner() const
    {
        auto *n = find<QTabWidget>("TabbedNotebook2");
        return n->tabText(n->currentIndex());
    }
};

} // namespace

// Drives the flagged files page through real keys and clicks, then compares the grid, the messages
// and the bytes on disk. Each test builds its own Session with a temporary board, so no database
// carries over. The tests write to the database again after F8 to act as the BBS, or hold a file
// with a ChildLock to act as a node. For the slots with a _data partner, Qt Test runs the test
// once per row.
class TestFlaggedFilesPage : public QObject
{
    Q_OBJECT
private slots:
    void gridShowsTheDatabase_data();
    void gridShowsTheDatabase();
    void deleteSelectsTheRowAbove();
    void deleteKeepsAnEntryTheBbsAppended();
    void entryTheBbsChangedIsNotChanged_data();
    void entryTheBbsChangedIsNotChanged();
    void deleteWaitsForANodeWhileInputArrives();
    void changesWaitForANode_data();
    void changesWaitForANode();
    void lockedDatabaseCannotBeListed();
    void freeSwitchAndDeleteAll();
    void addFile();
    void addFileWithoutACodePageName();
    void answerView();
    void noAnswers();
};

// The grid is padded with blank rows to 11: 0 and 3 entries both give 11 rows, while 20 entries
// give 20.
void TestFlaggedFilesPage::gridShowsTheDatabase_data()
{
    QTest::addColumn<int>("entries"); // -1: no database
    QTest::addColumn<bool>("hidden"); // one more entry marked as skipped after the second
    QTest::addColumn<int>("rows");
    QTest::newRow("no database") << -1 << false << 11;
    QTest::newRow("empty database") << 0 << false << 11;
    QTest::newRow("20 entries") << 20 << false << 20;
    QTest::newRow("a hidden entry") << 3 << true << 11;
}

void TestFlaggedFilesPage::gridShowsTheDatabase()
{
    QFETCH(int, entries);
    QFETCH(bool, hidden);
    QFETCH(int, rows);
    Session s;
    if (entries >= 0) {
        std::vector<FlaggedFileRecord> list = numbered(entries);
        if (hidden) {
            // Goes in between FILE2.ZIP and FILE3.ZIP, so index 2 needs at least two entries. The
            // checks below then expect FILE3.ZIP in row 2 with number 3: a skipped entry leaves
            // neither a blank row nor a gap in the numbering.
            list.insert(list.begin() + 2, entry("HIDDEN.ZIP", 1, 1, 0, 1));
        }
        s.writeEntries(list);
    }
    s.key(Qt::Key_F8);
    QCOMPARE(s.inner(), QStringLiteral("Page 5   F8"));
    QCOMPARE(s.find<QGroupBox>("TUFlaggedFiles")->title(), QStringLiteral("Flagged Files (1.DAT)"));
    QCOMPARE(s.grid()->rowCount(), rows);
    QStringList headings;
    for (int c = 0; c < 6; ++c) {
        headings << s.grid()->horizontalHeaderItem(c)->text();
    }
    QCOMPARE(headings, (QStringList { "File #", "Filename", "Filesize", "Conf.#", "Area", "P/F" }));
    // Turns the -1 for "no database" into zero shown entries.
    const int shown = std::max(entries, 0);
    for (int k = 1; k <= shown; ++k) {
        QCOMPARE(s.cell(k - 1, 0), QStringLiteral("%1").arg(k, 6));
        // Names are right-aligned to 13 characters: FILE1.ZIP has 9, so 4 spaces come before it.
        QCOMPARE(s.cell(k - 1, 1), QStringLiteral("%1").arg(QStringLiteral("FILE%1.ZIP").arg(k), 13));
    }
    for (int r = shown; r < rows; ++r) {
        QVERIFY(s.cell(r, 0).isEmpty());
    }
    // Opening the page selects the last entry, row 19 of 20 for example, and nothing when there
    // are no entries.
    QCOMPARE(s.selectedRow(), shown > 0 ? shown - 1 : -1);
    QCOMPARE(s.enabled("TUButtonDelSelectedFile"), shown > 0);
    QCOMPARE(s.enabled("TUButtonFlaggedFree"), shown > 0);
    // Depends on the file and not on its entries: an empty database can still be deleted, a
    // missing one cannot.
    QCOMPARE(s.enabled("TUButtonDelFlagBase"), entries >= 0);
    QVERIFY(s.messages.isEmpty());
}

void TestFlaggedFilesPage::deleteSelectsTheRowAbove()
{
    Session s;
    s.writeEntries(numbered(6));
    s.key(Qt::Key_F8);
    // Row 4 is FILE5.ZIP. Once it is gone the selection moves up to row 3, and FILE6.ZIP slides
    // into row 4.
    s.clickRow(4);
    s.click("TUButtonDelSelectedFile");
    QCOMPARE(
        s.fileNames(), (QStringList { "FILE1.ZIP", "FILE2.ZIP", "FILE3.ZIP", "FILE4.ZIP", "FILE6.ZIP" }));
    QCOMPARE(s.selectedRow(), 3);
    QCOMPARE(s.cell(4, 1).trimmed(), QStringLiteral("FILE6.ZIP"));
    // Row 1: the selection stays on the last entry.
    s.clickRow(0);
    s.click("TUButtonDelSelectedFile");
    QCOMPARE(s.fileNames(), (QStringList { "FILE2.ZIP", "FILE3.ZIP", "FILE4.ZIP", "FILE6.ZIP" }));
    // Four entries are left, so row 3 is the last one, FILE6.ZIP. There is no row above the
    // deleted row 0 to move to.
    QCOMPARE(s.selectedRow(), 3);
    QVERIFY2(s.messages.isEmpty(), qPrintable(s.messages.join('\n')));
}

void TestFlaggedFilesPage::deleteKeepsAnEntryTheBbsAppended()
{
    Session s;
    s.writeEntries(numbered(3));
    s.key(Qt::Key_F8);
    // The BBS flags a file for the user while the page is shown.
    std::vector<FlaggedFileRecord> now = numbered(3);
    // The grid still lists three entries while the file has four. A delete that wrote the shown
    // list back would lose NEW.ZIP, so the page has to work from the file as it is now.
    now.push_back(entry("NEW.ZIP", 2, 3));
    s.writeEntries(now);
    s.clickRow(1);
    s.click("TUButtonDelSelectedFile");
    QCOMPARE(s.fileNames(), (QStringList { "FILE1.ZIP", "FILE3.ZIP", "NEW.ZIP" }));
    // The grid is reloaded after the delete, so the appended entry turns up without leaving the
    // page.
    QCOMPARE(s.cell(2, 1).trimmed(), QStringLiteral("NEW.ZIP"));
}

void TestFlaggedFilesPage::entryTheBbsChangedIsNotChanged_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("delete selected file") << "TUButtonDelSelectedFile";
    QTest::newRow("free/pay") << "TUButtonFlaggedFree";
}

void TestFlaggedFilesPage::entryTheBbsChangedIsNotChanged()
{
    // The BBS changes the chosen entry while the page shows it: nothing is
    // changed, the sysop is told so, and the list shows the database as it is.
    QFETCH(QString, button);
    Session s;
    s.writeEntries(numbered(3));
    s.key(Qt::Key_F8);
    std::vector<FlaggedFileRecord> now = numbered(3);
    // Only the size differs: the page loaded 1009 and the file now says 4242. The name still
    // matches, so comparing names alone would not notice the change.
    now[1].set(F::FlaggedSize, 4242);
    s.writeEntries(now);
    // Taken after the BBS's write, so the comparison below proves that the page itself wrote
    // nothing.
    const QByteArray before = test::readFile(s.database());
    s.clickRow(1);
    s.click(button.toLatin1().constData());
    QCOMPARE(test::readFile(s.database()), before);
    QCOMPARE(s.messages,
        QStringList {
            QStringLiteral("ERROR: FILE2.ZIP was changed or removed by the BBS meanwhile; nothing was "
                           "changed. The list shows ")
            + QString::fromStdString(s.window->state().board.bbsDir())
            + QStringLiteral("FLAGS\\1.DAT as it is now.") });
    QCOMPARE(s.cell(1, 2).trimmed(), QStringLiteral("4242"));
}

// The wait lets the window handle events, so the selection can change while the delete is under
// way. The entry chosen at the click, FILE3.ZIP, must be the one removed, not FILE1.ZIP, which is
// clicked meanwhile.
void TestFlaggedFilesPage::deleteWaitsForANodeWhileInputArrives()
{
    Session s;
    s.writeEntries(numbered(5));
    s.key(Qt::Key_F8);
    s.clickRow(2);
    InstallGuiDelay(); // real waits that keep the window running
    // A node whose process cannot be seen (on another machine): the delete
    // watches for nodes, then waits for its lock.
    test::ChildLock node(s.database(), FileUseWindowMs + 700, test::ChildLock::Kind::Unseen);
    // Without a lock in place before the click there would be nothing to wait for, and the test
    // would prove nothing.
    QVERIFY(node.held());
    // The sysop clicks another row while the delete waits for the node.
    bool clickedDuringWait = false;
    // Has to be armed before the click on the button, because the delete runs inside that click
    // and the timer fires from within its wait.
    QTimer::singleShot(200, [&]() {
        clickedDuringWait = true;
        s.clickRow(0);
    });
    s.click("TUButtonDelSelectedFile");
    QTRY_VERIFY(clickedDuringWait);
    QTRY_COMPARE(s.fileNames(), (QStringList { "FILE1.ZIP", "FILE2.ZIP", "FILE4.ZIP", "FILE5.ZIP" }));
    QVERIFY(s.messages.isEmpty());
}

void TestFlaggedFilesPage::changesWaitForANode_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("locked"); // below the board
    QTest::newRow("free/pay") << "TUButtonFlaggedFree"
                              << "FLAGS/1.DAT";
    QTest::newRow("add file") << "TUButtonAddFlaggedFile"
                              << "FLAGS/1.DAT";
    // Adding a file also needs the conferences to find the file areas, so a node holding
    // CONFER.CFG has to be waited for just like one holding the database.
    QTest::newRow("add file, conferences held") << "TUButtonAddFlaggedFile"
                                                << "CONFER.CFG";
    QTest::newRow("delete all") << "TUButtonDelFlagBase"
                                << "FLAGS/1.DAT";
    QTest::newRow("answers") << "TUButtonShowAnswerFile"
                             << "TEXT/Answers.Txt";
}

// Runs each operation against a file held by a node and sends other input during the wait. The
// operation must finish without a message and keep to the user or entry chosen when it began.
void TestFlaggedFilesPage::changesWaitForANode()
{
    QFETCH(QString, button);
    QFETCH(QString, locked);
    Session s;
    // Both entries start as pay, so the free bytes show afterwards which of the two was switched.
    s.writeEntries({ entry("A.ZIP", 1, 1, 0), entry("B.ZIP", 1, 1, 0) });
    const QString tool = s.board + QStringLiteral("/FILES/UTILS/TOOL.ZIP");
    test::writeFile(tool, "zz");
    // Stands in for the file dialog and answers at once, so the add goes straight on to the held
    // file.
    FileDialogGui::setHandler([&tool](const FileDialogGui::Request &) { return tool; });
    test::writeFile(
        s.board + QStringLiteral("/TEXT/Answers.Txt"), " Alice Moreau - 01-01-96\r\nQ\r\n---\r\n");
    const bool answers = button == QLatin1String("TUButtonShowAnswerFile");
    s.key(answers ? Qt::Key_F4 : Qt::Key_F8);
    if (answers) {
        s.window->userEditor()->listPage()->selectRow(0);
    } else {
        s.clickRow(0);
    }
    InstallGuiDelay();
    // Deleting the database first watches for nodes that cannot be seen by
    // their locks; this node is seen by its lock only.
    const bool watched = button == QLatin1String("TUButtonDelFlagBase");
    // The lock has to outlast the watch for the delete of the database, otherwise its wait for the
    // lock would not be reached. The other operations need only the 600 ms, which leaves time for
    // the input at 200 ms.
    test::ChildLock node(s.board + QLatin1Char('/') + locked, (watched ? FileUseWindowMs : 0) + 600,
        test::ChildLock::Kind::Unseen);
    QVERIFY(node.held());
    // Input arrives while the operation waits for the node.
    bool clicked = false;
    QTimer::singleShot(200, [&]() {
        clicked = true;
        if (answers) {
            // Typing B in the search field must not turn the answers into another user's: Alice's
            // are still expected below.
            QTest::keyClick(s.find("TUSearchUser"), Qt::Key_B);
        } else {
            s.clickRow(1);
        }
    });
    s.click(button.toLatin1().constData());
    QTRY_VERIFY(clicked);
    node.wait();
    QVERIFY2(s.messages.isEmpty(), qPrintable(s.messages.join(QLatin1Char('\n'))));
    if (button == QLatin1String("TUButtonFlaggedFree")) {
        // The entry chosen at the click, not the one clicked during the wait.
        QCOMPARE(int(test::readFile(s.database()).at(21)), 1);
        // A record is 23 bytes with its free byte at offset 21, so offset 23 + 21 = 44 belongs to
        // B.ZIP, which was clicked during the wait and must stay pay.
        QCOMPARE(int(test::readFile(s.database()).at(23 + 21)), 0);
    } else if (button == QLatin1String("TUButtonAddFlaggedFile")) {
        QCOMPARE(s.fileNames(), (QStringList { "A.ZIP", "B.ZIP", "TOOL.ZIP" }));
    } else if (button == QLatin1String("TUButtonDelFlagBase")) {
        QVERIFY(!QFile::exists(s.database()));
    } else {
        QCOMPARE(
            s.find<QListWidget>("ListBox4")->item(0)->text(), QStringLiteral(" Alice Moreau - 01-01-96"));
    }
}

// Real waits are not installed here, so the page uses up its retries while the node still holds
// the file. It then reports the error and leaves the grid blank.
void TestFlaggedFilesPage::lockedDatabaseCannotBeListed()
{
    Session s;
    s.writeEntries(numbered(3));
    test::ChildLock node(s.database(), 1500);
    s.key(Qt::Key_F8);
    QCOMPARE(s.messages,
        QStringList { QStringLiteral("ERROR: Can't open ")
            + QString::fromStdString(s.window->state().board.bbsDir()) + QStringLiteral("FLAGS\\1.DAT") });
    // Shows that the page retried many times before it gave up, rather than failing on the first
    // attempt.
    QVERIFY(s.delays >= 39);
    QVERIFY(s.cell(0, 0).isEmpty());
    node.wait();
    // The failed listing must leave the database as it was, with its three entries.
    QCOMPARE(s.fileNames().size(), 3);
}

void TestFlaggedFilesPage::freeSwitchAndDeleteAll()
{
    Session s;
    // A.ZIP is pay and B.ZIP is free, so both captions of the switch button can be seen.
    s.writeEntries({ entry("A.ZIP", 1, 1, 0), entry("B.ZIP", 1, 1, 1) });
    s.key(Qt::Key_F8);
    // The button names the state it would switch to. B.ZIP, the last entry, is selected on opening
    // and is free, so the button offers pay.
    QCOMPARE(s.find<QPushButton>("TUButtonFlaggedFree")->text(), QStringLiteral("Selected for pay DL"));
    s.clickRow(0);
    QCOMPARE(s.cell(0, 5), QStringLiteral(" Pay"));
    QCOMPARE(s.find<QPushButton>("TUButtonFlaggedFree")->text(), QStringLiteral("Selected for free DL"));
    s.click("TUButtonFlaggedFree");
    QCOMPARE(s.cell(0, 5), QStringLiteral("Free"));
    QCOMPARE(s.selectedRow(), 0);
    QCOMPARE(s.find<QPushButton>("TUButtonFlaggedFree")->text(), QStringLiteral("Selected for pay DL"));
    // Offset 21 is the free byte of the first record: the switch reached the disk and not just the
    // grid.
    QCOMPARE(int(test::readFile(s.database()).at(21)), 1);
    // A blank row disables the row buttons.
    s.clickRow(5);
    // Two entries in a grid of 11 rows leave row 5 blank. Deleting the whole database does not
    // depend on the selection and still works from there.
    QVERIFY(!s.enabled("TUButtonFlaggedFree"));
    QVERIFY(!s.enabled("TUButtonDelSelectedFile"));
    s.click("TUButtonDelFlagBase");
    QVERIFY(!QFile::exists(s.database()));
    QVERIFY(s.cell(0, 0).isEmpty());
    QVERIFY(!s.enabled("TUButtonDelFlagBase"));
    QVERIFY(s.messages.isEmpty());
}

void TestFlaggedFilesPage::addFile()
{
    Session s;
    const QString inArea = s.board + QStringLiteral("/FILES/UTILS/tool.zip");
    const QString outside = s.board + QStringLiteral("/TEXT/other.zip");
    test::writeFile(inArea, QByteArray(777, 'z'));
    test::writeFile(outside, QByteArray(5, 'z'));
    QList<FileDialogGui::Request> requests;
    QString answer;
    // Records each request and returns whatever answer holds at that moment, so the test steers
    // the dialog by assigning to answer. While it is empty the dialog counts as cancelled.
    FileDialogGui::setHandler([&](const FileDialogGui::Request &request) {
        requests << request;
        return answer;
    });
    s.key(Qt::Key_F8);
    // Cancelled: nothing.
    s.click("TUButtonAddFlaggedFile");
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].fileName, QStringLiteral("*.ZIP"));
    // It opens in the user's file area, not in the program's working folder.
    QCOMPARE(requests[0].directory, QDir(s.board + QStringLiteral("/FILES/UTILS")).canonicalPath());
    QCOMPARE(requests[0].filters,
        (QStringList { "ZIP (*.ZIP)|*.ZIP", "ARJ (*.ARJ)|*.ARJ", "LZH (*.LZH)|*.LZH", "LHA (*.LHA)|*.LHA",
            "ARC (*.ARC)|*.ARC", "RAR (*.RAR)|*.RAR", "DMS (*.DMS)|*.DMS", "TXT (DIRx.TXT) |DIR*.TXT",
            "BBS (FILES*.BBS)|FILES*.BBS" }));
    // Cancelling must not leave an empty database behind.
    QVERIFY(!QFile::exists(s.database()));
    QVERIFY(s.messages.isEmpty());

    answer = inArea;
    s.click("TUButtonAddFlaggedFile");
    // The host file is named tool.zip and is stored in upper case. Its size, 777, is taken from
    // the file and right-aligned to 10 characters.
    QCOMPARE(s.cell(0, 1), QStringLiteral("     TOOL.ZIP"));
    QCOMPARE(s.cell(0, 2), QStringLiteral("       777"));
    QVERIFY(s.messages.isEmpty());
    // The handler still returns the same file, so this second add meets the entry just written and
    // is refused as a duplicate.
    s.click("TUButtonAddFlaggedFile");
    QCOMPARE(s.messages, QStringList { QStringLiteral("TOOL.ZIP is allready Flagged!") });
    answer = outside;
    s.click("TUButtonAddFlaggedFile");
    QCOMPARE(s.messages.last(), QStringLiteral("Select only files from File-Directorys!"));
    QCOMPARE(s.fileNames(), QStringList { "TOOL.ZIP" });
    QCOMPARE(s.grid()->rowCount(), 11);
}

void TestFlaggedFilesPage::addFileWithoutACodePageName()
{
    // A host file whose name code page 437 cannot hold is refused, and said so.
    Session s;
    const QString file = s.board + QString::fromUtf8("/FILES/UTILS/€uro.zip");
    test::writeFile(file, "zz");
    FileDialogGui::setHandler([&file](const FileDialogGui::Request &) { return file; });
    s.key(Qt::Key_F8);
    s.click("TUButtonAddFlaggedFile");
    QCOMPARE(s.messages,
        QStringList { QString::fromUtf8(
            "ERROR: €URO.ZIP has characters the BBS cannot store in a file name (code page 437)!") });
    // The name is checked before anything is written, so the refusal does not create a database.
    QVERIFY(!QFile::exists(s.database()));
}

void TestFlaggedFilesPage::answerView()
{
    Session s;
    // A heading is a space, the user's name and " - ". Bert's answers run on past the first "---",
    // since "A: Harbour" follows without a new heading, so a view that stopped at the first
    // separator would lose it.
    test::writeFile(s.board + QStringLiteral("/TEXT/Answers.Txt"),
        " Alice Moreau - 01-01-96\r\nQ: Where?\r\n---\r\n"
        " Bert Olsen - 02-02-96 10:00\r\n---\r\nA: Harbour\r\n---\r\n");
    s.key(Qt::Key_F4);
    s.window->userEditor()->listPage()->selectRow(1);
    s.click("TUButtonShowAnswerFile");
    QCOMPARE(s.inner(), QStringLiteral("Page 5   F8"));
    // User numbers count from 0 here, so row 1 of the list is Bert.
    QCOMPARE(s.window->state().currentUserNumber, 1);
    auto *answers = s.find<QListWidget>("ListBox4");
    QVERIFY(answers->isVisible());
    QStringList lines;
    for (int i = 0; i < answers->count(); ++i) {
        lines << answers->item(i)->text();
    }
    QCOMPARE(lines, (QStringList { " Bert Olsen - 02-02-96 10:00", "---", "A: Harbour", "---" }));
    QVERIFY(s.find("TUButtonShowAnswerFileOk")->isVisible());
    QVERIFY(!s.grid()->isVisible());
    QVERIFY(!s.find("Panel19")->isVisible());
    s.click("TUButtonShowAnswerFileOk");
    QCOMPARE(s.inner(), QStringLiteral("Page 1   F4"));
    QWidget *page5 = s.window->userEditor()->flaggedFilesPage();
    // Page 1 is in front now, so isVisible() would be false for everything on page 5. Asking
    // relative to page 5 shows which of its two views is set.
    QVERIFY(!answers->isVisibleTo(page5));
    QVERIFY(s.grid()->isVisibleTo(page5));

    // F4 leaves the answer view, F8 shows page 5 in its normal view.
    s.click("TUButtonShowAnswerFile");
    QVERIFY(answers->isVisible());
    s.key(Qt::Key_F4);
    s.key(Qt::Key_F8);
    QVERIFY(!answers->isVisible());
    QVERIFY(s.grid()->isVisible());
    QVERIFY(s.messages.isEmpty());
}

void TestFlaggedFilesPage::noAnswers()
{
    Session s;
    // The heading has no leading space, so it does not count as one, although the name matches the
    // selected user.
    test::writeFile(
        s.board + QStringLiteral("/TEXT/Answers.Txt"), "Bert Olsen - no lead character\r\nx\r\n---\r\n");
    s.key(Qt::Key_F4);
    s.window->userEditor()->listPage()->selectRow(1);
    s.click("TUButtonShowAnswerFile");
    QCOMPARE(s.messages, QStringList { QStringLiteral("<<< About Bert Olsen no answers found! >>>    ") });
    // With no answers the user list stays in front, and page 5 is not switched to its answer view.
    QCOMPARE(s.inner(), QStringLiteral("Page 1   F4"));
    QVERIFY(!s.find("ListBox4")->isVisibleTo(s.window->userEditor()->flaggedFilesPage()));
}

QTEST_MAIN(TestFlaggedFilesPage)
#include "tst_flaggedfilespage.moc"
