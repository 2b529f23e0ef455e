// The user list at 65,535 users: filling it (DisplayUsersList) against one read
// of KORVALE.IDX, and one quick-search keystroke against the same read.

#include "BenchSupport.h"
#include "bench_userlist_board.h"

#include "bbsfiles/UserIndex.h"
#include "widgets/DelayGui.h"
#include "app/TTabbedNotebookDlg.h"
#include "usereditor/UserEditorWidget.h"
#include "usereditor/UserListModel.h"
#include "usereditor/UserListPage.h"

#include <QApplication>
#include <QElapsedTimer>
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
    window.jumpToPage(4);
    QCoreApplication::processEvents();
    korvale::UserListPage *list = window.userEditor()->listPage();
    const std::string index = window.state().programDir + "KORVALE.IDX";
    if (list->model()->rowCount() != Users) {
        std::fprintf(stderr, "unexpected row count %d\n", list->model()->rowCount());
        return 1;
    }

    using korvale::bench::medianSeconds;
    const double read = medianSeconds([&] { benchboard::readWhole(index); }, 9);

    // The list is filled from a fresh read: the file is touched so that the
    // index in memory is stale each time. (The grid paints only its visible rows
    // later, in the event loop.)
    const double display = medianSeconds(
        [&] {
            utime(index.c_str(), nullptr);
            window.userEditor()->DisplayUsersList();
        },
        9);

    // One keystroke: a name near the end, so the search reads every entry.
    list->searchField()->setText(QStringLiteral("Greta Dahl 6553"));
    const double keystroke = medianSeconds([&] { list->TUKeywordSearch(QChar(u'4')); }, 21);
    if (list->selectedRow() != 65534) {
        std::fprintf(stderr, "the search selected row %d\n", list->selectedRow());
        return 1;
    }

    std::printf("users: %d, KORVALE.IDX %lld bytes\n", Users,
        static_cast<long long>(QFile(QString::fromStdString(index)).size()));
    korvale::bench::printRatio("DisplayUsersList", display, read, "one read of KORVALE.IDX", 2);
    korvale::bench::printRatio("quick-search keystroke", keystroke, read, "one read of KORVALE.IDX", 1);
    return 0;
}
