#pragma once

#include <QWidget>

namespace korvale {

struct BbsState;
class MainFrame;

// The "SystemInfo   F3" page: the day's statistics from BBS.DAT.
class SystemInfoPage : public QWidget
{
    Q_OBJECT
public:
    SystemInfoPage(BbsState &state, MainFrame &frame, QWidget *parent = nullptr);

    // Refreshes the labels and shows the warning box when a count changed.
    void SetStati();

private:
    BbsState &m_state;
    MainFrame &m_frame;
};

} // namespace korvale
