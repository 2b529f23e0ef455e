#pragma once

#include <QWidget>

namespace korvale {

struct BbsState;
class MainFrame;

// The "Lastcaller   F2" page.
class LastCallerPage : public QWidget
{
    Q_OBJECT
public:
    LastCallerPage(BbsState &state, MainFrame &frame, QWidget *parent = nullptr);

    // Loads or updates the last-callers list from LASTCALL.DAT.
    void LastCaller();
    // Empties the list (the installation switch does this).
    void clearList();

private:
    BbsState &m_state;
    MainFrame &m_frame;
};

} // namespace korvale
