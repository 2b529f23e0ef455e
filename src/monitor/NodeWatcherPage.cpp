#include "monitor/NodeWatcherPage.h"

#include "shell/BbsState.h"
#include "shell/MainFrame.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvale {

NodeWatcherPage::NodeWatcherPage(BbsState &state, MainFrame &frame, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_frame(frame)
{
    auto *layout = new QVBoxLayout(this);
    auto *nodes = new QListWidget(this);
    nodes->setObjectName(QStringLiteral("ListBox1"));
    layout->addWidget(nodes);
    m_installSwitch = new QPushButton(QStringLiteral("Tarnhold"), this);
    m_installSwitch->setObjectName(QStringLiteral("InstallSwitch"));
    layout->addWidget(m_installSwitch);
    connect(m_installSwitch, &QPushButton::clicked, this, [this]() { m_frame.InstallSwitchClick(); });
}

void NodeWatcherPage::NodeWatcher()
{
}

void NodeWatcherPage::resetForStart()
{
}

} // namespace korvale
