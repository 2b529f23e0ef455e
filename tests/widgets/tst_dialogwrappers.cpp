// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "widgets/FileDialogGui.h"
#include "widgets/MessageBoxGui.h"
#include "widgets/PrintDialogGui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

using namespace korvale;

namespace {

// Acts on the modal dialog the next call opens, once it is up, and again until
// it has closed (a file dialog may not take an accept before it has listed its
// folder).
void whenModal(const std::function<void(QWidget *dialog)> &action)
{
    auto *timer = new QTimer(qApp); // the application ends it if the test ends first
    // The state is shared with the lambda because it must outlive this function. The QPointer
    // turns null when the dialog is destroyed, so a deleted dialog is never touched.
    auto target = std::make_shared<QPointer<QWidget>>();
    auto acted = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, [timer, action, target, acted]() {
        // The timer ends itself once its dialog is gone or hidden. Before the first action it
        // keeps waiting, however long the dialog takes to open.
        if (*acted && (target->isNull() || !(*target)->isVisible())) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        QWidget *dialog = QApplication::activeModalWidget();
        // After the first action the timer sticks to the same dialog. A box opened by a later call
        // is left to that call's own timer. The action may run several times, so it must bear
        // repeating.
        if (dialog && (!*acted || dialog == target->data())) {
            *target = dialog;
            *acted = true;
            action(dialog);
        }
    });
    timer->start(50);
}

QAbstractButton *buttonNamed(QWidget *box, const QString &text)
{
    for (QAbstractButton *button : box->findChildren<QAbstractButton *>()) {
        // The text includes the ampersand of the shortcut, so callers pass "&All" and not "All".
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(QList<bool>)

// The real dialogs behind the wrappers, driven as a sysop would.
class TestDialogWrappers : public QObject
{
    Q_OBJECT
private slots:
    void choiceBox();
    void fileDialog();
    void folderDialog();
    void dialogsWriteNoSettings();
    void printDialog();
    void noticesStandClearOfEachOther_data();
    void noticesStandClearOfEachOther();
};

void TestDialogWrappers::noticesStandClearOfEachOther_data()
{
    // Each notice in turn: whether it adds its texts (a box of its own) and
    // whose it is (the window, or a second window).
    QTest::addColumn<QList<bool>>("adding");
    QTest::addColumn<QList<bool>>("second");
    QTest::newRow("a notice, then an adding one") << QList<bool> { false, true } << QList<bool> { false, false };
    QTest::newRow("adding notices of two windows") << QList<bool> { true, true } << QList<bool> { false, true };
    QTest::newRow("three at once") << QList<bool> { false, true, false } << QList<bool> { false, false, true };
}

void TestDialogWrappers::noticesStandClearOfEachOther()
{
    QFETCH(QList<bool>, adding);
    QFETCH(QList<bool>, second);
    MessageBoxGui::setHandler({});
    // Windows that leave no room beside them: every notice goes to the same
    // corner of the screen unless it keeps clear of the others.
    QWidget window;
    QWidget other;
    for (QWidget *w : { &window, &other }) {
        w->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        w->show();
    }
    for (qsizetype i = 0; i < adding.size(); ++i) {
        QWidget *parent = second[i] ? &other : &window;
        const QString text = QStringLiteral("Notice %1 of the board,\nwith a second line").arg(i + 1);
        if (adding[i]) {
            MessageBoxGui::noticeAdding(parent, text);
        } else {
            MessageBoxGui::notice(parent, text);
        }
    }
    QList<QMessageBox *> boxes = window.findChildren<QMessageBox *>();
    boxes << other.findChildren<QMessageBox *>();
    QCOMPARE(boxes.size(), adding.size());
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        QVERIFY(boxes[i]->isVisible());
        for (qsizetype j = i + 1; j < boxes.size(); ++j) {
            QVERIFY2(!boxes[i]->frameGeometry().intersects(boxes[j]->frameGeometry()),
                qPrintable(boxes[i]->text() + QStringLiteral(" covers ") + boxes[j]->text()));
        }
    }
    for (QMessageBox *box : boxes) {
        box->close();
    }
}

void TestDialogWrappers::choiceBox()
{
    MessageBoxGui::Choice choice;
    choice.text = QStringLiteral("     PRINT USERDATA \n\r\n\r     YES");
    choice.buttons = { QStringLiteral("&Yes"), QStringLiteral("&All") };
    choice.checkBox = QStringLiteral("Preview before printing");
    QString shownText;
    whenModal([&shownText](QWidget *box) {
        shownText = static_cast<QMessageBox *>(box)->text();
        box->findChild<QCheckBox *>()->setChecked(true);
        buttonNamed(box, QStringLiteral("&All"))->click();
    });
    MessageBoxGui::ChoiceAnswer answer = MessageBoxGui::choose(nullptr, choice);
    // The answer is the position in the list of buttons: 0 for "&Yes", 1 for "&All".
    QCOMPARE(answer.button, 1);
    QVERIFY(answer.checked);
    // The carriage returns are dropped from the shown text and the line feeds stay.
    QCOMPARE(shownText, QStringLiteral("     PRINT USERDATA \n\n     YES"));
    // Esc closes the box as its last button.
    whenModal([](QWidget *box) { QTest::keyClick(box, Qt::Key_Escape); });
    answer = MessageBoxGui::choose(nullptr, choice);
    QCOMPARE(answer.button, 1);
    // The tick from the first call is not carried over to a new box.
    QVERIFY(!answer.checked);
    whenModal([](QWidget *box) { buttonNamed(box, QStringLiteral("&Yes"))->click(); });
    QCOMPARE(MessageBoxGui::choose(nullptr, choice).button, 0);
}

void TestDialogWrappers::fileDialog()
{
    FileDialogGui::Request request;
    request.objectName = QStringLiteral("TUOpenAddFlaggedFile");
    request.directory = test::makeTempDir();
    request.fileName = QStringLiteral("*.ZIP");
    request.filters = { QStringLiteral("ZIP (*.ZIP)|*.ZIP"), QStringLiteral("TXT (DIRx.TXT) |DIR*.TXT") };
    QStringList filters;
    QString name;
    QString directory;
    bool anyCase = false;
    whenModal([&](QWidget *widget) {
        auto *dialog = static_cast<QFileDialog *>(widget);
        name = dialog->objectName();
        filters = dialog->nameFilters();
        directory = dialog->directory().absolutePath();
        // The board's files on this host may be in lower case.
        anyCase = !(dialog->filter() & QDir::CaseSensitive);
        // Cancelling makes the wrapper return an empty name.
        dialog->reject();
    });
    QVERIFY(FileDialogGui::getOpenFileName(nullptr, request).isEmpty());
    QCOMPARE(name, QStringLiteral("TUOpenAddFlaggedFile"));
    QCOMPARE(directory, request.directory);
    QVERIFY(anyCase);
    // A filter comes as label and pattern with a bar between them. The first label already ends in
    // its pattern and is kept as it is. The second does not, so its pattern is added in
    // parentheses, where Qt looks for it.
    QCOMPARE(filters, (QStringList { "ZIP (*.ZIP)", "TXT (DIRx.TXT) (DIR*.TXT)" }));
}

void TestDialogWrappers::folderDialog()
{
    FileDialogGui::Request request;
    request.objectName = QStringLiteral("OpenBoardDialog");
    request.directory = test::makeTempDir();
    const QString board = request.directory + QStringLiteral("/bbs");
    QVERIFY(QDir().mkpath(board));
    bool foldersOnly = false;
    whenModal([&](QWidget *widget) {
        auto *dialog = static_cast<QFileDialog *>(widget);
        foldersOnly = dialog->fileMode() == QFileDialog::Directory;
        dialog->setDirectory(board);
        static_cast<QDialog *>(dialog)->accept();
    });
    QCOMPARE(FileDialogGui::getExistingDirectory(nullptr, request), board);
    QVERIFY(foldersOnly);
}

void TestDialogWrappers::dialogsWriteNoSettings()
{
    // Qt's file dialog notes its history in a settings file of the user's
    // (QtProject.conf). Korvale writes no settings file: both dialogs run,
    // in a process of their own with a home of its own, and leave nothing there.
    const QString home = test::makeTempDir();
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--file-dialogs"), home });
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardOutput().trimmed(), QByteArray("chosen: board, none"));
    QStringList written;
    for (QDirIterator it(home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        written << it.next();
    }
    QCOMPARE(written, QStringList { home + QStringLiteral("/board/FILE.ZIP") });
}

void TestDialogWrappers::printDialog()
{
    QPrinter printer;
    QString name;
    whenModal([&name](QWidget *dialog) {
        name = dialog->objectName();
        // The action needs nothing beyond QDialog, and rejecting makes exec return false.
        static_cast<QDialog *>(dialog)->reject();
    });
    QVERIFY(!PrintDialogGui::exec(nullptr, printer));
    QCOMPARE(name, QStringLiteral("PrintDialog1"));
}

namespace {

// Chooses a folder and a file in the real dialogs, as a sysop would.
int runFileDialogs(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString home = QString::fromLocal8Bit(argv[2]);
    const QString board = home + QStringLiteral("/board");
    QDir().mkpath(board);
    test::writeFile(board + QStringLiteral("/FILE.ZIP"), "zip");
    FileDialogGui::Request request;
    request.directory = home;
    whenModal([&board](QWidget *widget) {
        auto *dialog = static_cast<QFileDialog *>(widget);
        dialog->setDirectory(board);
        static_cast<QDialog *>(dialog)->accept();
    });
    const QString folder = FileDialogGui::getExistingDirectory(nullptr, request);
    request.directory = board;
    request.filters = { QStringLiteral("ZIP (*.ZIP)|*.ZIP") };
    // A dialog that is only closed writes its notes as well.
    whenModal([](QWidget *widget) { static_cast<QDialog *>(widget)->reject(); });
    const QString file = FileDialogGui::getOpenFileName(nullptr, request);
    std::printf("chosen: %s, %s\n", qPrintable(QFileInfo(folder).fileName()),
        file.isEmpty() ? "none" : qPrintable(file));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--file-dialogs") == 0) {
        return runFileDialogs(argc, argv);
    }
    QApplication app(argc, argv);
    TestDialogWrappers test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_dialogwrappers.moc"
