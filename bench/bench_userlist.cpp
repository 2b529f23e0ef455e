// The user list at 65,535 users: filling it (DisplayUsersList) against one read
// of KORVALE.IDX, and one quick-search keystroke against the same read.

#include "bench_userlist_board.h"

#include "bbsfiles/UserIndex.h"
#include "shell/DelayGui.h"
#include "shell/TTabbedNotebookDlg.h"
#include "usereditor/QuickSearch.h"
#include "usereditor/UserEditorWidget.h"
#include "usereditor/UserListModel.h"
#include "usereditor/UserListPage.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTableView>

#include <cstdio>
#include <utime.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    constexpr int Users = 65535;
    QTemporaryDir root;
    const QString board = root.path() + QStringLiteral("/board");
    QDir().mkpath(board);
    benchboard::writeUsers(board, Users);
    qputenv("VELMORA", board.toLocal8Bit());
    qputenv("XDG_STATE_HOME", (root.path() + QStringLiteral("/state")).toLocal8Bit());

    QApplication app(argc, argv);
    korvale::InstallGuiDelay();
    korvale::TTabbedNotebookDlg window;
    window.show();
    while (!window.started()) {
        QCoreApplication::processEvents();
    }
    window.goPage1();
    QCoreApplication::processEvents();
    korvale::UserListPage *list = window.userEditor()->listPage();
    const std::string index = window.state().programDir + "KORVALE.IDX";
    if (list->model()->rowCount() != Users) {
        std::fprintf(stderr, "unexpected row count %d\n", list->model()->rowCount());
        return 1;
    }

    const double read = benchboard::bestOf(7, [&] { return benchboard::readOnce(index); });

    // The list is filled from a fresh read: the file is touched so that the
    // index in memory is stale each time. (The grid paints only its visible rows
    // later, in the event loop.)
    const double display = benchboard::bestOf(7, [&] {
        utime(index.c_str(), nullptr);
        QFile::setPermissions(
            QString::fromStdString(index), QFile::permissions(QString::fromStdString(index)));
        QElapsedTimer timer;
        timer.start();
        window.DisplayUsersList();
        return static_cast<double>(timer.nsecsElapsed()) / 1e9;
    });

    // One keystroke: a name near the end, so the search reads every entry.
    const QString name = QStringLiteral("Greta Dahl 6553");
    const double keystroke = benchboard::bestOf(21, [&] {
        list->searchField()->setText(name);
        QElapsedTimer timer;
        timer.start();
        list->TUKeywordSearch(QChar(u'4'));
        return static_cast<double>(timer.nsecsElapsed()) / 1e9;
    });
    if (list->selectedRow() != 65534) {
        std::fprintf(stderr, "search selected row %d\n", list->selectedRow());
    }

    const double load = benchboard::bestOf(7, [&] {
        utime(index.c_str(), nullptr);
        QElapsedTimer timer;
        timer.start();
        korvale::LoadUserIndex(window.state().programDir);
        return static_cast<double>(timer.nsecsElapsed()) / 1e9;
    });
    const auto snapshot = korvale::LoadUserIndex(window.state().programDir);
    const double scan = benchboard::bestOf(21, [&] {
        QElapsedTimer timer;
        timer.start();
        korvale::QuickSearchEntries(snapshot->entries(), "GRETA DAHL 65534");
        return static_cast<double>(timer.nsecsElapsed()) / 1e9;
    });
    const double cached = benchboard::bestOf(21, [&] {
        QElapsedTimer timer;
        timer.start();
        korvale::LoadUserIndex(window.state().programDir);
        return static_cast<double>(timer.nsecsElapsed()) / 1e9;
    });
    std::printf("(scan alone: %.3f ms, cached index check: %.3f ms)\n", scan * 1e3, cached * 1e3);
    std::printf("(loading the index alone: %.3f ms)\n", load * 1e3);
    std::printf("users: %d, KORVALE.IDX %lld bytes, one read %.3f ms\n", Users,
        static_cast<long long>(QFile(QString::fromStdString(index)).size()), read * 1e3);
    std::printf("DisplayUsersList: %.3f ms = %.2f x one read of KORVALE.IDX (limit 2)\n", display * 1e3,
        display / read);
    std::printf("quick-search keystroke: %.3f ms = %.2f x one read of KORVALE.IDX (limit 1)\n",
        keystroke * 1e3, keystroke / read);
    return 0;
}
