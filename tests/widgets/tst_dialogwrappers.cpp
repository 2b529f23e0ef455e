#include "TestSupport.h"

#include "widgets/FileDialogGui.h"
#include "widgets/MessageBoxGui.h"
#include "widgets/PrintDialogGui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrinter>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace korvale;

namespace {

// Acts on the modal dialog the next call opens, once it is up.
void whenModal(const std::function<void(QWidget *dialog)> &action)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, action]() {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(dialog);
        }
    });
    timer->start(20);
}

QAbstractButton *buttonNamed(QWidget *box, const QString &text)
{
    for (QAbstractButton *button : box->findChildren<QAbstractButton *>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

} // namespace

// The real dialogs behind the wrappers, driven as a sysop would.
class TestDialogWrappers : public QObject
{
    Q_OBJECT
private slots:
    void choiceBox();
    void fileDialog();
    void printDialog();
};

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
    QCOMPARE(answer.button, 1);
    QVERIFY(answer.checked);
    QCOMPARE(shownText, QStringLiteral("     PRINT USERDATA \n\n     YES"));
    // Esc closes the box as its last button.
    whenModal([](QWidget *box) { QTest::keyClick(box, Qt::Key_Escape); });
    answer = MessageBoxGui::choose(nullptr, choice);
    QCOMPARE(answer.button, 1);
    QVERIFY(!answer.checked);
    whenModal([](QWidget *box) { buttonNamed(box, QStringLiteral("&Yes"))->click(); });
    QCOMPARE(MessageBoxGui::choose(nullptr, choice).button, 0);
}

void TestDialogWrappers::fileDialog()
{
    const QString dir = test::makeTempDir();
    test::writeFile(dir + QStringLiteral("/tool.zip"), "x");
    FileDialogGui::Request request;
    request.objectName = QStringLiteral("TUOpenAddFlaggedFile");
    request.directory = dir;
    request.fileName = QStringLiteral("*.ZIP");
    request.filters = { QStringLiteral("ZIP (*.ZIP)|*.ZIP"), QStringLiteral("TXT (DIRx.TXT) |DIR*.TXT") };
    QStringList filters;
    QString name;
    bool anyCase = false;
    whenModal([&](QWidget *widget) {
        auto *dialog = static_cast<QFileDialog *>(widget);
        name = dialog->objectName();
        // The board's files on this host may be in lower case.
        anyCase = !(dialog->filter() & QDir::CaseSensitive);
        filters = dialog->nameFilters();
        dialog->selectFile(dir + QStringLiteral("/tool.zip"));
        static_cast<QDialog *>(dialog)->accept();
    });
    QCOMPARE(FileDialogGui::getOpenFileName(nullptr, request), dir + QStringLiteral("/tool.zip"));
    QCOMPARE(name, QStringLiteral("TUOpenAddFlaggedFile"));
    QVERIFY(anyCase);
    QCOMPARE(filters, (QStringList { "ZIP (*.ZIP)", "TXT (DIRx.TXT) (DIR*.TXT)" }));
    whenModal([](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
    QVERIFY(FileDialogGui::getOpenFileName(nullptr, request).isEmpty());
}

void TestDialogWrappers::printDialog()
{
    QPrinter printer;
    QString name;
    whenModal([&name](QWidget *dialog) {
        name = dialog->objectName();
        static_cast<QDialog *>(dialog)->reject();
    });
    QVERIFY(!PrintDialogGui::exec(nullptr, printer));
    QCOMPARE(name, QStringLiteral("PrintDialog1"));
}

QTEST_MAIN(TestDialogWrappers)
#include "tst_dialogwrappers.moc"
