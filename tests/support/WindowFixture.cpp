#include "WindowFixture.h"

#include "dos/Helpers.h"
#include "widgets/MessageBoxGui.h"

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
    window = std::make_unique<TTabbedNotebookDlg>();
    prepare();
    window->show();
    QTRY_VERIFY(window->started());
}

RunningWindow::~RunningWindow()
{
    window.reset();
    MessageBoxGui::resetHandler();
    SetDelayHandler(nullptr);
}

} // namespace korvale::test
