#include "monitor/LastCallerPage.h"

#include "shell/BbsState.h"
#include "shell/MainFrame.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace korvale {

LastCallerPage::LastCallerPage(BbsState &state, MainFrame &frame, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_frame(frame)
{
    auto *layout = new QVBoxLayout(this);
    auto *list = new QListWidget(this);
    list->setObjectName(QStringLiteral("ListBox2"));
    layout->addWidget(list);
}

void LastCallerPage::LastCaller()
{
}

void LastCallerPage::clearList()
{
    findChild<QListWidget *>(QStringLiteral("ListBox2"))->clear();
}

} // namespace korvale
