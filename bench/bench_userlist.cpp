// SPDX-License-Identifier: GPL-3.0-or-later
// The user list of page 1 on the demo board at 65,535 users, ten of them
// online, in the running main window: F4 (which fills the list from the index,
// DisplayUsersList) and quick-search keystrokes, as key events posted to the
// window and delivered by its event loop. The handler and the repaint that
// follows are timed apart; each is a ratio to one read of KORVALE.IDX measured
// in the same run. The figures of direct calls in a warm loop follow, named so.

#include "BenchSupport.h"
#include "WindowBench.h"
#include "bench_userlist_board.h"

#include "app/TTabbedNotebookDlg.h"
#include "bbsfiles/UserIndex.h"
#include "usereditor/UserEditorWidget.h"
#include "usereditor/UserListModel.h"
#include "usereditor/UserListPage.h"
#include "widgets/DelayGui.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <utime.h>

using namespace korvale;
using namespace korvale::bench;

namespace {

void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/kvb-XXXXXX"));
    const std::string board = makeBoard(root.path().toStdString());
    qputenv("VELMORA", QByteArray::fromStdString(board));
    qputenv("XDG_STATE_HOME", (root.path() + QStringLiteral("/state")).toLocal8Bit());

    TimedApplication app(argc, argv);
    InstallGuiDelay();
    answerMessageBoxes();
    TTabbedNotebookDlg window;
    showActive(window);
    while (!window.started()) {
        QCoreApplication::processEvents();
    }
    TimedApplication::settle(200);
    UserListPage *list = window.userEditor()->listPage();
    const std::string index = window.state().board.userIndex();
    if (list->model()->rowCount() != BoardUsers || window.state().usersOnline != 10) {
        fail("the board is not the one expected");
    }

    constexpr int Runs = 9;
    const int runs = std::max(Runs, qEnvironmentVariableIntValue("BENCH_RUNS"));
    const auto readIndex = [&] { benchboard::readWhole(index); };
    std::printf("users: %d, 10 online, KORVALE.IDX %lld bytes (%s)\n", BoardUsers,
        static_cast<long long>(QFile(QString::fromStdString(index)).size()),
        qPrintable(QGuiApplication::platformName()));
    const auto timeKey = [&](Figures &figures, int key, const QString &text = QString()) {
        const double limit = app.timeAfterIdle(readIndex);
        const TimedApplication::Timing t = app.pressKey(key, text);
        figures.add(t.handler, t.repaint, limit);
    };

    // F4 on page 1 refills the list: with the index just rewritten (touched, so
    // the copy in memory is stale) and with the index as it was. F4 from the
    // node watcher also turns the pages.
    Figures changedF4;
    Figures unchangedF4;
    Figures fromToolsF4;
    app.pressKey(Qt::Key_F4);
    for (int i = 0; i < runs; ++i) {
        utime(index.c_str(), nullptr);
        timeKey(changedF4, Qt::Key_F4);
        if (window.focusWidget() != list->searchField() || list->selectedRow() != 0) {
            fail("F4 did not land on page 1");
        }
        timeKey(unchangedF4, Qt::Key_F4);
    }
    for (int i = 0; i < Runs; ++i) {
        app.pressKey(Qt::Key_F1);
        utime(index.c_str(), nullptr);
        timeKey(fromToolsF4, Qt::Key_F4);
    }

    // Typing names into the quick search, one key at a time: every key moves the
    // selection. The names are those of users far down the list.
    const QStringList names = { list->model()->cellText(65000, 1), list->model()->cellText(40000, 1),
        list->model()->cellText(BoardUsers - 1, 1), list->model()->cellText(20001, 1),
        list->model()->cellText(60123, 1) };
    Figures keys;
    Figures firstKeys;
    for (const QString &name : names) {
        list->searchField()->clear();
        for (const QChar c : name) {
            Figures &into = list->searchField()->text().isEmpty() ? firstKeys : keys;
            timeKey(into, c.isLetter() ? int(c.toUpper().unicode()) : int(c.unicode()), QString(c));
        }
        const std::int32_t row = list->selectedRow();
        if (list->searchField()->text() != name
            || list->model()->cellText(row, 1).toUpper() != name.toUpper()) {
            fail("the quick search did not find the name typed");
        }
    }
    // Backspace searches the text as it was before the key.
    Figures backspace;
    for (int i = 0; i < Runs; ++i) {
        timeKey(backspace, Qt::Key_Backspace, QStringLiteral("\b"));
    }

    const std::string limitName = "one read of KORVALE.IDX";
    printFigures("F4 on page 1, index changed", changedF4, limitName, 2);
    printFigures("F4 on page 1, index unchanged", unchangedF4, limitName, 2);
    printFigures("F4 from the node watcher, index changed", fromToolsF4, limitName, 2);
    printFigures("quick-search keystroke, typing 5 names, after the first key", keys, limitName, 1);
    printFigures("quick-search keystroke, the first key of each name", firstKeys, limitName, 1);
    Figures allKeys = keys;
    for (std::size_t i = 0; i < firstKeys.limit.size(); ++i) {
        allKeys.add(firstKeys.handler[i], firstKeys.repaint[i], firstKeys.limit[i]);
    }
    printFigures("quick-search keystroke, every key of the 5 names", allKeys, limitName, 1);
    printFigures("quick-search Backspace", backspace, limitName, 1);

    // The direct calls of the handlers in a warm loop, as measured before.
    const double read = medianSeconds(readIndex, 9);
    const double display = medianSeconds(
        [&] {
            utime(index.c_str(), nullptr);
            window.userEditor()->DisplayUsersList();
        },
        9);
    list->searchField()->setText(list->model()->cellText(BoardUsers - 1, 1).chopped(1));
    const double keystroke = medianSeconds(
        [&] { list->searchKeyPressed(list->model()->cellText(BoardUsers - 1, 1).back()); }, 21);
    printRatio("direct call, warm loop: DisplayUsersList", display, read, "one read of KORVALE.IDX", 2);
    printRatio("direct call, warm loop: quick-search keystroke, the same text 21 times", keystroke, read,
        "one read of KORVALE.IDX", 1);
    return 0;
}
