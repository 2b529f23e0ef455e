// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardFixture.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include "ChildLock.h"
#include "dos/WaitHelpers.h"
#include "usereditor/UserEditorWidget.h"
#include "usereditor/UserListPage.h"
#include "usereditor/UserPrintGui.h"
#include "widgets/DelayGui.h"
#include "widgets/MessageBoxGui.h"
#include "widgets/PrintDialogGui.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace korvale;

namespace {

// Presses the print button of a running window and checks what reaches the PDF, the form and the
// message boxes. A Session answers the question and the dialog through handlers that read its
// fields when they are called, so a test sets answer, accept or pdf before print(). What the
// handlers saw stays in questions, dialogs and offered. pdfWords() reads positions back in points,
// and the constant here turns tenths of a millimetre into points: 254 tenths are 72 points, so 150
// are about 42.5.
constexpr double PointsPerTenth = 72.0 / 254.0;

// A running window whose print question, print dialog and preview are answered:
// the dialog prints to a PDF file on US Letter paper without margins, so the
// printable height is 279.4 mm.
struct Session : test::RunningWindow
{
    QString board = test::makeTempDir();
    QString pdf = test::makeTempDir() + QStringLiteral("/sheet.pdf");
    QList<MessageBoxGui::Choice> questions;
    // First the index of the button, 0 for Yes, 1 for All and -1 for a closed box; then whether
    // the preview is wanted instead of the print dialog.
    MessageBoxGui::ChoiceAnswer answer { 0, false };
    QList<PrintDialogGui::Kind> dialogs;
    QStringList offered; // the file name each dialog offered before the answer
    bool accept = true;

    explicit Session(int users)
    {
        test::writeBoard(board, test::sampleUsers(users));
        start(board);
        MessageBoxGui::setChoiceHandler([this](const MessageBoxGui::Choice &choice) {
            questions << choice;
            return answer;
        });
        PrintDialogGui::setHandler(
            [this](PrintDialogGui::Kind kind, QPrinter &printer, const PrintDialogGui::Paint &paint) {
                dialogs << kind;
                // Read before the name is replaced below; afterwards it would be the test's own
                // pdf.
                offered << printer.outputFileName();
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(pdf);
                // Fixed paper keeps the page break independent of the machine's default: 13 users
                // fill a page, so 14 users need two.
                printer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                    QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
                // In a preview the dialog does the drawing, so the handler has to call paint
                // itself. After a print dialog the caller draws, once accept has come back as
                // true.
                if (kind == PrintDialogGui::Kind::Preview) {
                    paint(&printer);
                }
                return accept;
            });
    }
    // The handler holds a pointer to this session, so it must not outlive it.
    ~Session() { PrintDialogGui::resetHandler(); }

    // selectedRow counts from 0 while messages count users from 1: row 2 is user 3. The row is
    // selected before the click because Yes prints the selected user.
    void print(int selectedRow)
    {
        window->userEditor()->listPage()->selectRow(selectedRow);
        QTest::mouseClick(find<QPushButton>("TUButtonPrint"), Qt::LeftButton);
    }
    // Pages of the PDF as Qt writes them.
    int pdfPages() const
    {
        const QByteArray bytes = test::readFile(pdf);
        // Counts page objects by what follows the type name. The page tree's "/Type /Pages" goes
        // on with an s and matches none of the three.
        return int(bytes.count("/Type /Page\n") + bytes.count("/Type /Page ") + bytes.count("/Type /Page/"));
    }
};

// One word of the PDF: page counts from 1, x and y are the left and top edge of its box in points.
struct Word
{
    int page;
    double x;
    double y;
    QString text;
};

// The words of a PDF with their boxes, from pdftotext -bbox.
QList<Word> pdfWords(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), { QStringLiteral("-bbox"), pdf, QStringLiteral("-") });
    process.waitForFinished(30000);
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    QList<Word> words;
    int page = 0;
    // Matches come in document order, so a word belongs to the page tag met last before it.
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page |<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        words.push_back({ page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3) });
    }
    return words;
}

// Page 0 means all pages, which works because pages count from 1. The words keep their order.
QList<Word> wordsNamed(const QList<Word> &words, const QString &text, int page = 0)
{
    QList<Word> found;
    for (const Word &w : words) {
        if (w.text == text && (page == 0 || w.page == page)) {
            found << w;
        }
    }
    return found;
}

} // namespace

class TestPrinting : public QObject
{
    Q_OBJECT
private slots:
    void answerChoosesTheUsers_data();
    void answerChoosesTheUsers();
    void cancelledDialogPrintsNothing();
    void previewDrawsTheSameSheet();
    void cancelStopsTheWholeBase();
    void altXInTheProgressEndsTheProgram();
    void printWaitsForANode();
    void unreadableUsersAreNotPrinted_data();
    void unreadableUsersAreNotPrinted();
    void pdfPositions();
    void noPrinterOffersAFile_data();
    void noPrinterOffersAFile();
    void printingThatCannotStartSaysSo();
};

// Fourteen users are one more than a page holds, so the whole base takes two pages. shownUser
// counts from 0: the selected row 2, or 13 for the last of 14. A closed question counts as All.
void TestPrinting::answerChoosesTheUsers_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("shownUser");
    QTest::newRow("Yes: the selected user") << 0 << 1 << 2;
    QTest::newRow("All: the whole base") << 1 << 2 << 13;
    QTest::newRow("closed: the whole base") << -1 << 2 << 13;
}

void TestPrinting::answerChoosesTheUsers()
{
    QFETCH(int, button);
    QFETCH(int, pages);
    QFETCH(int, shownUser);
    Session s(14);
    s.answer = { button, false };
    s.print(2);
    QCOMPARE(s.questions.size(), 1);
    QCOMPARE(s.questions[0].text,
        QStringLiteral("     PRINT USERDATA \n\r\n\r     YES = PRINT only the selected user       \n\r"
                       "     ALL = PRINT the complette userbase       "));
    QCOMPARE(s.questions[0].buttons, (QStringList { "&Yes", "&All" }));
    QCOMPARE(s.dialogs, QList<PrintDialogGui::Kind> { PrintDialogGui::Kind::Print });
    QCOMPARE(s.pdfPages(), pages);
    // Every printed user went through the form: it shows the last one.
    QCOMPARE(s.window->state().currentUserNumber, shownUser);
    QVERIFY(s.messages.isEmpty());
}

// Row 2 is selected but the form stays at user 0: printing moves the form, selecting in the list
// does not, and a cancelled dialog must end the job before that.
void TestPrinting::cancelledDialogPrintsNothing()
{
    Session s(3);
    s.accept = false;
    s.print(2);
    QCOMPARE(s.dialogs.size(), 1);
    QVERIFY(!QFile::exists(s.pdf));
    QCOMPARE(s.window->state().currentUserNumber, 0);
}

void TestPrinting::previewDrawsTheSameSheet()
{
    Session s(14);
    s.answer = { 1, true };
    s.print(0);
    QCOMPARE(s.dialogs, QList<PrintDialogGui::Kind> { PrintDialogGui::Kind::Preview });
    QCOMPARE(s.pdfPages(), 2);
}

// Forty users would need four pages (3 x 13 = 39, and one more), so a stopped job shows in a lower
// page count.
void TestPrinting::cancelStopsTheWholeBase()
{
    Session s(40);
    s.answer = { 1, false };
    int passes = 0;
    // Cancel is pressed at the first page break, while the window gets its turn.
    SetDelayHandler([&passes](int) {
        ++passes;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *progress = qobject_cast<QProgressDialog *>(w)) {
                progress->cancel();
            }
        }
    });
    s.print(0);
    QCOMPARE(passes, 1);
    // The job ended after user 14, the first of page 2; the form shows it.
    QCOMPARE(s.window->state().currentUserNumber, 13);
    QVERIFY(s.pdfPages() < 4);
}

void TestPrinting::altXInTheProgressEndsTheProgram()
{
    Session s(40);
    s.answer = { 1, false };
    QSignalSpy exits(s.window.get(), &TTabbedNotebookDlg::exitRequested);
    int passes = 0;
    // Alt+X at the first page break, while the progress holds the keyboard.
    SetDelayHandler([&passes](int) {
        ++passes;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *progress = qobject_cast<QProgressDialog *>(w)) {
                // QProgressDialog stays hidden until it expects a long job, so it is shown first
                // to be able to take the key.
                progress->show();
                QTest::keyClick(progress, Qt::Key_X, Qt::AltModifier);
            }
        }
    });
    s.print(0);
    QCOMPARE(passes, 1);
    QCOMPARE(exits.size(), 1);
    QVERIFY(!s.window->isVisible());
    QVERIFY(s.pdfPages() < 4);
}

// The user base is locked when printing starts, and the job has to wait the lock out instead of
// giving up: both pages come out and no message appears.
void TestPrinting::printWaitsForANode()
{
    Session s(14);
    s.answer = { 1, false };
    InstallGuiDelay();
    test::ChildLock node(s.board + QStringLiteral("/USERS.DAT"), 600);
    QVERIFY(node.held());
    bool clicked = false;
    // The click on Print returns only after the job, so the key is sent from a timer that can fire
    // during the wait. The form must still end on user 13.
    QTimer::singleShot(200, [&]() {
        clicked = true;
        QTest::keyClick(s.find("TUSearchUser"), Qt::Key_C);
    });
    s.print(0);
    // Lets the timer fire now if the job was over before it was due; its lambda refers to locals
    // of this test.
    QTRY_VERIFY(clicked);
    QCOMPARE(s.pdfPages(), 2);
    QCOMPARE(s.window->state().currentUserNumber, 13);
    QVERIFY(s.messages.isEmpty());
}

// The selected user is named by a number from 1, row 2 being user 3. The whole base stops at its
// first user, so the message says that 0 were done.
void TestPrinting::unreadableUsersAreNotPrinted_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("message");
    QTest::newRow("the selected user")
        << 0 << QStringLiteral("<<< USERS.DAT can't be read: user 3 is not printed >>>");
    QTest::newRow("the whole base") << 1
                                    << QStringLiteral(
                                           "<<< USERS.DAT can't be read: printing stopped after user 0 >>>");
}

void TestPrinting::unreadableUsersAreNotPrinted()
{
    QFETCH(int, button);
    QFETCH(QString, message);
    Session s(5);
    s.answer = { button, false };
    // A node holds the user base through every attempt (the waits do not sleep).
    test::ChildLock node(s.board + QStringLiteral("/USERS.DAT"), 1500);
    s.print(2);
    QCOMPARE(s.messages, QStringList { message });
    // The job yields one page though no user could be read, and the form stays at user 0 instead
    // of showing the selected row.
    QCOMPARE(s.pdfPages(), 1);
    QCOMPARE(s.window->state().currentUserNumber, 0);
}

void TestPrinting::pdfPositions()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        QSKIP("pdftotext (poppler-utils) is not installed");
    }
    Session s(14);
    s.answer = { 1, false };
    s.print(0);
    const QList<Word> words = pdfWords(s.pdf);
    QVERIFY(!words.isEmpty());
    QCOMPARE(words.last().page, 2);
    // Headers: "- PAGE n -" at 15 mm, the title at 70 mm on page 1 and 77 mm after.
    for (int page = 1; page <= 2; ++page) {
        const QList<Word> label = wordsNamed(words, QStringLiteral("PAGE"), page);
        QCOMPARE(label.size(), 1);
        // At least one, as the same digit can also stand among the values of a user's block.
        QCOMPARE(wordsNamed(words, QString::number(page), page).size() >= 1, true);
        const QList<Word> dash = wordsNamed(words, QStringLiteral("-"), page);
        QVERIFY(!dash.isEmpty());
        QVERIFY(qAbs(dash[0].x - 150 * PointsPerTenth) < 1.0);
        const QList<Word> title = wordsNamed(words, QStringLiteral("Velmora"), page);
        QCOMPARE(title.size(), 1);
        QVERIFY2(qAbs(title[0].x - (page == 1 ? 700 : 770) * PointsPerTenth) < 1.0,
            qPrintable(QString::number(title[0].x)));
        QVERIFY(!wordsNamed(words, QStringLiteral("v.1.14"), page).isEmpty());
    }
    // 13 blocks on page 1, the 14th in slot 1 of page 2.
    const QList<Word> first = wordsNamed(words, QStringLiteral("USERNUMBER"), 1);
    const QList<Word> second = wordsNamed(words, QStringLiteral("USERNUMBER"), 2);
    QCOMPARE(first.size(), 13);
    QCOMPARE(second.size(), 1);
    QVERIFY(qAbs(second[0].y - first[0].y) < 0.2);
    QVERIFY(qAbs(first[0].x - 150 * PointsPerTenth) < 1.0);
    // Rows 3.5 mm apart, slots 17.5 mm apart.
    const double row = 35 * PointsPerTenth;
    const QList<Word> names = wordsNamed(words, QStringLiteral("USERNAME"), 1);
    const QList<Word> passwords = wordsNamed(words, QStringLiteral("PASSWORD"), 1);
    const QList<Word> locations = wordsNamed(words, QStringLiteral("LOCATION"), 1);
    QCOMPARE(names.size(), 13);
    for (int slot = 0; slot < 13; ++slot) {
        // The lists follow the same order, so one index picks the lines of one block. A row is 9.9
        // points: the name lies one row below the number, the password two, the location three.
        QVERIFY(qAbs(names[slot].y - first[slot].y - row) < 0.2);
        QVERIFY(qAbs(passwords[slot].y - first[slot].y - 2 * row) < 0.2);
        QVERIFY(qAbs(locations[slot].y - first[slot].y - 3 * row) < 0.2);
        if (slot > 0) {
            // Slot 0 has no block above it. Five rows make a slot: 5 x 3.5 mm = 17.5 mm or 49.6
            // points.
            QVERIFY(qAbs(first[slot].y - first[slot - 1].y - 5 * row) < 0.2);
        }
    }
    // The values stand at 40 mm, the right column at 110 mm and 150 mm.
    const QList<Word> uploaded = wordsNamed(words, QStringLiteral("UPLOADED"), 1);
    QCOMPARE(uploaded.size(), 13);
    QVERIFY(qAbs(uploaded[0].x - 1100 * PointsPerTenth) < 1.0);
    // The password never shows.
    QVERIFY(wordsNamed(words, QStringLiteral("SECRET")).isEmpty());
}

void TestPrinting::noPrinterOffersAFile_data()
{
    QTest::addColumn<bool>("documentsFolder");
    QTest::newRow("in the documents folder") << true;
    QTest::newRow("in the home folder without one") << false;
}

void TestPrinting::noPrinterOffersAFile()
{
    // Without a printer the dialog can only print to a file: it offers a file
    // of that name, never the home folder itself as the file.
    QFETCH(bool, documentsFolder);
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) {
        QSKIP("a printer is installed here");
    }
    const QString home = test::makeTempDir();
    if (documentsFolder) {
        QVERIFY(QDir(home).mkdir(QStringLiteral("Documents")));
    }
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&]() {
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
    });
    // Set before the session starts, because the documents folder is looked up through these.
    // Moving the configuration folder as well keeps the machine's own user-dirs.dirs from naming
    // another folder.
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    Session s(3);
    s.print(0);
    s.print(1); // the sysop's own choice of file stays
    const QString offered = (documentsFolder ? home + QStringLiteral("/Documents") : home)
        + QStringLiteral("/korvale-users.pdf");
    // The second offer is the file the handler chose in the first dialog, so the choice outlives
    // the job.
    QCOMPARE(s.offered, (QStringList { offered, s.pdf }));
    QVERIFY(QFile::exists(s.pdf));
}

void TestPrinting::printingThatCannotStartSaysSo()
{
    // Where the job would go cannot be written: a box says so, and nothing
    // else happens.
    Session s(3);
    // This folder is never made, so the file cannot be created. The handler reads pdf when it is
    // called, so the change still counts.
    s.pdf = test::makeTempDir() + QStringLiteral("/no such folder/sheet.pdf");
    s.print(0);
    QCOMPARE(s.messages,
        QStringList {
            QStringLiteral("Printing could not start: ") + s.pdf + QStringLiteral(" cannot be written.") });
    QVERIFY(!QFile::exists(s.pdf));
    QVERIFY(s.window->isVisible());
}

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
