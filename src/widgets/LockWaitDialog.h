// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QLabel;

namespace korvale {

// The small window of a long wait for a file a node holds locked: which file,
// that a node holds it, the attempt, and Cancel (Esc), which ends the wait as if
// the attempts had run out.
class LockWaitDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LockWaitDialog(QWidget *parent = nullptr);

    // Shows the wait: the file as the program names it, the attempt that was
    // refused and the attempts in all.
    void showWait(const QString &file, int attempt, int attempts);
    QString text() const;

signals:
    void cancelRequested();

public slots:
    void reject() override;

private:
    QLabel *m_file = nullptr;
    QLabel *m_attempt = nullptr;
};

} // namespace korvale
