#pragma once

#include <QWidget>

#include <string>

class QLabel;
class QListWidget;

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
    void refreshCallers();
    // Empties the list (the installation switch does this).
    void clearList();

    // Opens the caller of the selected line in the user editor.
    void PickUpCaller();
    // Enter opens the caller; every other key goes on to the window. True when
    // the key was used here.
    bool KeyPickUpCaller(int key);

    const std::string &lastTopLine() const { return m_lastTopLine; }
    QListWidget *callerList() const { return m_list; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    BbsState &m_state;
    MainFrame &m_frame;
    QLabel *m_header = nullptr;
    QListWidget *m_list = nullptr;
    std::string m_lastTopLine;
};

} // namespace korvale
