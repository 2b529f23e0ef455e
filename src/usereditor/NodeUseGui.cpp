// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/NodeUseGui.h"

#include "dos/WriteGate.h"
#include "widgets/MessageBoxGui.h"

#include <QCursor>
#include <QGuiApplication>

namespace korvale {

// Puts message boxes around the file-use check: WatchForNodes decides before an operation whether
// it may go on, WarnOldFileHolders reports afterwards who still has the old file open. The texts
// come from the NodeUseText functions.
bool WatchForNodes(QWidget *parent, FileUseCheck &check, const std::string &fileName, NodeUseAction action)
{
    if (BoardReadOnly()) {
        // This Korvale changes nothing on the board: the operation is refused
        // at its first write, with the reason, and needs no watch.
        return true;
    }
    // Override cursors stack, so each set needs its restore; it comes before any box opens, which
    // would otherwise show the busy cursor.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const FileUse &use = check.watch();
    QGuiApplication::restoreOverrideCursor();
    // A cancelled watch has no finding to show, so it refuses without a box.
    if (use.cancelled) {
        return false;
    }
    if (use.inUse()) {
        ShowFileInUse(parent, use, fileName, action);
        return false;
    }
    if (FirstTimeProcessesHidden(use)) {
        MessageBoxGui::notice(parent, QString::fromLocal8Bit(ProcessesHiddenText(use)));
    }
    return true;
}

void ShowFileInUse(QWidget *parent, const FileUse &use, const std::string &fileName, NodeUseAction action)
{
    MessageBoxGui::warning(parent, QString::fromLocal8Bit(InUseText(use, fileName, action)));
}

void WarnOldFileHolders(
    QWidget *parent, const FileUseCheck &check, const std::string &fileName, NodeUseAction action)
{
    // The operation is already done here, so holders lead to a warning and no result.
    const std::vector<OpenFileHolder> holders = check.oldFileHolders();
    if (!holders.empty()) {
        MessageBoxGui::warning(parent, QString::fromLocal8Bit(StillOpenText(holders, fileName, action)));
    }
}

} // namespace korvale
