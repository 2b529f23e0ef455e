#include "shell/TTabbedNotebookDlg.h"

#include "bbsfiles/UserBase.h"
#include "shell/DosPath.h"
#include "shell/Startup.h"

#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace korvale {

TTabbedNotebookDlg::TTabbedNotebookDlg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TabbedNotebookDlg"));
    setFixedSize(659, 521);
    auto *layout = new QVBoxLayout(this);
    m_outer = new QTabWidget(this);
    m_outer->setObjectName(QStringLiteral("TabbedNotebook1"));
    m_outer->addTab(new QWidget, QStringLiteral("Tools"));
    m_outer->addTab(new QWidget, QStringLiteral("Usereditor"));
    m_outer->hide();
    layout->addWidget(m_outer);
}

void TTabbedNotebookDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_started) {
        m_started = true;
        Start();
    }
}

void TTabbedNotebookDlg::Start()
{
    m_state.programDir = DefaultProgramDir();
    DosPath::setDeviceRoot(m_state.programDir);
    CleanProgramDir(m_state.programDir);
    m_state.warningsArmed = false;
    m_state.lastCallersDue = true;
    m_state.shownNodeActions.fill(199);
    m_state.bbsDir = EnvDirectory("VELMORA");
    setWindowTitle(QStringLiteral("  Velmora Korvale v.1.14"));
    ReloadBbsData(m_state);
    ReadUserRecord(m_state.bbsDir, 0, m_state.currentUser);
    m_outer->show();
}

} // namespace korvale
