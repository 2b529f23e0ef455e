#pragma once

#include <QWidget>

class QGroupBox;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace korvale {

struct BbsState;
class MainFrame;

// Page 5 of the user editor. Its normal view lists the user's flagged files; the
// answer view (a list and an "Ok" button) shares the same area.
class FlaggedFilesPage : public QWidget
{
    Q_OBJECT
public:
    FlaggedFilesPage(BbsState &state, MainFrame &frame, QWidget *parent = nullptr);

    // Shows the page's caption for the current user and loads the user's files.
    void display();
    // (Re)fills the flagged-files grid for the current user.
    void ReadFlagDb();
    // A visit of the page through its tab: the caption tells that the files load.
    void reload();
    // Back to the normal view: the answer list and its button hidden.
    void restoreNormalView();

    QPushButton *stepLeft() const { return m_left; }
    QPushButton *stepRight() const { return m_right; }

private:
    BbsState &m_state;
    MainFrame &m_frame;
    QGroupBox *m_page = nullptr;
    QGroupBox *m_flaggedFiles = nullptr;
    QTableWidget *m_grid = nullptr;
    QWidget *m_panel = nullptr;
    QListWidget *m_answers = nullptr;
    QPushButton *m_answersOk = nullptr;
    QPushButton *m_left = nullptr;
    QPushButton *m_right = nullptr;
};

} // namespace korvale
