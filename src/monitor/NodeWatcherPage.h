#pragma once

#include <QWidget>

class QPushButton;

namespace korvale {

struct BbsState;
class MainFrame;

// The "Nodewatcher   F1" page: node list, online messages, transfer log viewer
// and the hidden installation switch.
class NodeWatcherPage : public QWidget
{
    Q_OBJECT
public:
    NodeWatcherPage(BbsState &state, MainFrame &frame, QWidget *parent = nullptr);

    // One refresh pass over NODE.CFG.
    void NodeWatcher();
    // The start-up state of the page: log label caption, message editor hidden,
    // transfer log and its button shown.
    void resetForStart();
    QPushButton *installSwitch() const { return m_installSwitch; }

private:
    BbsState &m_state;
    MainFrame &m_frame;
    QPushButton *m_installSwitch = nullptr;
};

} // namespace korvale
