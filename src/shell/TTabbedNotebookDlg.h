#pragma once

#include "shell/BbsState.h"

#include <QDialog>

class QTabWidget;

namespace korvale {

// The main window: a frame of notebooks, keys, popup menu and timer.
class TTabbedNotebookDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TTabbedNotebookDlg(QWidget *parent = nullptr);

    BbsState &state() { return m_state; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Start();

    BbsState m_state;
    bool m_started = false;
    QTabWidget *m_outer = nullptr;
};

} // namespace korvale
