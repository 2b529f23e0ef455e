#include "monitor/SystemInfoPage.h"

#include "shell/BbsState.h"
#include "shell/MainFrame.h"

namespace korvale {

SystemInfoPage::SystemInfoPage(BbsState &state, MainFrame &frame, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_frame(frame)
{
}

void SystemInfoPage::SetStati()
{
}

} // namespace korvale
