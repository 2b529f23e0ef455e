// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor pages in the main window against a live board: the node simulator
// plays the nodes for a few seconds while the window refreshes as fast as it can.

#include "BoardFixture.h"

#include "app/TTabbedNotebookDlg.h"
#include "demoboard/DemoBoard.h"
#include "dos/WaitHelpers.h"
#include "usereditor/UserEditorWidget.h"
#include "usereditor/UserListModel.h"
#include "usereditor/UserListPage.h"
#include "widgets/DelayGui.h"
#include "widgets/MessageBoxGui.h"

#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace korvale;
using namespace korvale::test;

class TestNodeSimWatch : public QObject
{
    Q_OBJECT

private slots:
    void watchALiveBoard();
};

namespace {

// Every line the node list can show: the node, then a user's line (77 characters,
// more only for a conference of four or more characters) or "Waiting" and blanks.
QString nodeLineFault(int node, const QString &line)
{
    if (!line.startsWith(QStringLiteral(" %1 ").arg(node))) {
        return QStringLiteral("node %1 does not start with its number: '%2'").arg(node).arg(line);
    }
    const bool waiting = line.mid(3, 7) == QLatin1String("Waiting") && line.mid(10, 14).trimmed().isEmpty();
    if (waiting ? line.size() != 80 : line.size() < 77) {
        return QStringLiteral("node %1 has a line of %2 characters: '%3'")
            .arg(node)
            .arg(line.size())
            .arg(line);
    }
    return QString();
}

} // namespace

void TestNodeSimWatch::watchALiveBoard()
{
    const QString simulator = QStringLiteral(KORVALE_BINARY_DIR "/nodesim");
    if (!QFile::exists(simulator)) {
        QSKIP("the node simulator is not built");
    }
    const QString board = QString::fromStdString(demo::MakeTestBoard(makeTempDir().toStdString(), 300, 11));
    BoardEnvironment environment(board);
    QStringList messages;
    MessageBoxGui::setHandler([&messages](MessageBoxGui::Kind, const QString &, const QString &text) {
        messages << text;
        return true;
    });
    InstallGuiDelay(); // waits for locked files keep the window running, as in the program

    auto window = std::make_unique<TTabbedNotebookDlg>();
    window->show();
    QTRY_VERIFY(window->started());

    QProcess nodes;
    nodes.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    nodes.start(simulator,
        { QStringLiteral("--board"), board, QStringLiteral("--rate"), QStringLiteral("40"),
            QStringLiteral("--seconds"), QStringLiteral("4"), QStringLiteral("--quiet") });
    QVERIFY(nodes.waitForStarted());

    auto *list = window->findChild<QListWidget *>(QStringLiteral("ListBox1"));
    auto *callers = window->findChild<QListWidget *>(QStringLiteral("ListBox2"));
    auto *log = window->findChild<QListWidget *>(QStringLiteral("ListBox3"));
    auto *sendAll = window->findChild<QPushButton *>(QStringLiteral("TButtonOlmSendAll"));
    UserListModel *users = window->userEditor()->listPage()->model();
    const QRegularExpression logLine(QStringLiteral("^\\d{5}: "));
    QVERIFY(list && callers && log && sendAll);

    int refreshes = 0;
    int sawOnline = 0;
    QElapsedTimer clock;
    clock.start();
    while (nodes.state() != QProcess::NotRunning && clock.elapsed() < 20000) {
        window->runTimerTick();
        ++refreshes;
        // Follow a node's transfer log now and then, and leave its user a message.
        if (refreshes % 5 == 0) {
            list->setCurrentRow(refreshes / 5 % 10);
        }
        if (refreshes % 40 == 0) {
            sendAll->click();
        }
        QTest::qWait(30);

        QCOMPARE(list->count(), 10);
        for (int r = 0; r < 10; ++r) {
            const QString fault = nodeLineFault(r, list->item(r)->text());
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        for (int i = 0; i < callers->count(); ++i) {
            QCOMPARE(callers->item(i)->text().size(), 71);
        }
        for (int i = 0; i < log->count(); ++i) {
            QVERIFY2(logLine.match(log->item(i)->text()).hasMatch(), qPrintable(log->item(i)->text()));
        }
        // Every user the watcher counts carries a mark in the user list.
        const BbsState &state = window->state();
        int marked = 0;
        for (int row = 0; row < users->rowCount(); ++row) {
            const QString mark = users->cellText(row, 4);
            if (!mark.isEmpty()) {
                ++marked;
                QVERIFY2(mark.size() == 3 && mark.startsWith(QStringLiteral("N:")), qPrintable(mark));
            }
        }
        QVERIFY(marked <= state.usersOnline);
        QVERIFY(state.usersOnline <= 10);
        sawOnline = std::max(sawOnline, state.usersOnline);
    }
    QVERIFY(nodes.state() == QProcess::NotRunning || nodes.waitForFinished(10000));
    QCOMPARE(nodes.exitStatus(), QProcess::NormalExit);
    QCOMPARE(nodes.exitCode(), 0);
    QVERIFY(refreshes > 20);
    QVERIFY(sawOnline > 0);
    qInfo("%d refreshes, at most %d users online, %lld message reports", refreshes, sawOnline,
        static_cast<long long>(messages.size()));
    for (const QString &message : messages) {
        QVERIFY2(message.startsWith(QStringLiteral("<<< ")), qPrintable(message));
    }

    window.reset();
    MessageBoxGui::resetHandler();
    SetDelayHandler(nullptr);
}

QTEST_MAIN(TestNodeSimWatch)
#include "tst_nodesimwatch.moc"
