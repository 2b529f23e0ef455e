// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/LockWaitDialog.h"

#include "widgets/FixedsysGui.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace korvale {

LockWaitDialog::LockWaitDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("LockWaitDialog"));
    setWindowTitle(QStringLiteral("Waiting for a node"));
    setFont(fixedsysFont());
    auto *layout = new QVBoxLayout(this);
    m_file = new QLabel(this);
    m_file->setObjectName(QStringLiteral("LockWaitFile"));
    auto *held = new QLabel(QStringLiteral("A node holds this file locked."), this);
    m_attempt = new QLabel(this);
    m_attempt->setObjectName(QStringLiteral("LockWaitAttempt"));
    layout->addWidget(m_file);
    layout->addWidget(held);
    layout->addWidget(m_attempt);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("LockWaitCancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &LockWaitDialog::reject);
    row->addWidget(cancel);
    row->addStretch(1);
    layout->addLayout(row);
}

void LockWaitDialog::showWait(const QString &file, int attempt, int attempts)
{
    m_file->setText(QStringLiteral("Waiting for %1").arg(file));
    m_attempt->setText(QStringLiteral("Attempt %1 of %2").arg(attempt).arg(attempts));
    if (!isVisible()) {
        // The window does not block the main window: Exit, its Alt+X and the
        // window's close button must reach the program while it waits, and
        // the operation guard holds back every other input. Over a modal
        // dialog of the operation it is modal itself, or that dialog would
        // block its Cancel. A dialog modal to no window (an operation's
        // dialog that leaves Exit working) blocks nothing, and neither does
        // this window over it.
        QWidget *modal = QApplication::activeModalWidget();
        const bool blocking = modal && modal != this
            && (modal->windowModality() == Qt::ApplicationModal || !modal->windowHandle()
                || modal->windowHandle()->transientParent());
        setWindowModality(blocking ? Qt::ApplicationModal : Qt::NonModal);
        show();
        raise();
        activateWindow();
    }
}

QString LockWaitDialog::text() const
{
    return m_file->text() + QLatin1Char('\n') + m_attempt->text();
}

void LockWaitDialog::reject()
{
    // The guard hides the window and hands the keyboard back to the main
    // window, so the next Esc reaches it even without a window manager.
    emit cancelRequested();
}

} // namespace korvale
