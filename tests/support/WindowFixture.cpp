// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowFixture.h"

#include "dos/FileUseCheck.h"
#include "dos/WaitHelpers.h"
#include "widgets/MessageBoxGui.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace korvale::test {

void RunningWindow::start(const QString &boardDir)
{
    environment = std::make_unique<BoardEnvironment>(boardDir);
    MessageBoxGui::setHandler([this](MessageBoxGui::Kind, const QString &, const QString &text) {
        messages << text;
        return true;
    });
    SetDelayHandler([this](int) { ++delays; });
    // Run by a user who cannot see other users' processes, the first crunch,
    // sort or flagged-file delete of a run says so once; the windows of the
    // tests are not about that notice.
    SetProcessesHiddenNoticeGiven(true);
    window = std::make_unique<TTabbedNotebookDlg>();
    prepare();
    window->show();
    QTRY_VERIFY(window->started());
}

QString RunningWindow::text(const char *name) const
{
    return find<QLineEdit>(name)->text();
}

QString RunningWindow::userNumber() const
{
    return find<QLabel>("TUUserNumber")->text();
}

void RunningWindow::click(const char *button) const
{
    QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton);
}

void RunningWindow::retype(const char *field, const QString &value) const
{
    auto *edit = find<QLineEdit>(field);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, value);
}

BoardWindow::BoardWindow(const std::vector<UserRecord> &users)
    : board(makeTempDir())
{
    writeBoard(board, users);
    start(board);
}

RunningWindow::~RunningWindow()
{
    // The window goes first, while the handlers that write into messages and delays are still in
    // place for whatever it does on closing.
    window.reset();
    MessageBoxGui::resetHandler();
    SetDelayHandler(nullptr);
}

} // namespace korvale::test
