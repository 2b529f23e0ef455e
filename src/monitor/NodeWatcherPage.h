// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "monitor/NodeScan.h"
#include "monitor/TransferLog.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace korvale {

struct BbsState;
class MainFrame;
class OlmMemoEdit;

// The "Nodewatcher   F1" page: node list, online messages, transfer log viewer
// and the hidden installation switch.
class NodeWatcherPage : public QWidget
{
    Q_OBJECT
public:
    NodeWatcherPage(BbsState &state, MainFrame &frame, QWidget *parent = nullptr);

    // One refresh pass over NODE.CFG.
    void refreshNodes();
    // The start-up state of the page: log label caption, message editor hidden,
    // transfer log and its button shown, every node line to be written anew.
    void resetForStart();
    // The online count the page last acted on.
    int shownUsersOnline() const { return m_shownUsersOnline; }
    QPushButton *installSwitch() const { return m_installSwitch; }
    QListWidget *nodeList() const { return m_nodes; }

    // The node list's handlers: a click or a move of the selection shows the
    // node's transfer log; a double click opens its user on page 2.
    void showSelectedNodeLog();
    void PickUpUser();
    // Enter opens the node's user, Delete and Insert clear the node; any other key
    // goes on to the window. True when the key was used here.
    bool handleNodeListKey(int key);

    // Transfer log of a node into the lower pane.
    void showTransferLog(int node);

    // Online messages: the memo's message appended to the file of a node with
    // a user; the buttons that open the editor, send to the selected node or to
    // all of them, and close the editor without sending.
    void writeOnlineMessage(int node);
    // The message editor (TOlmMemo), hidden until "Online Message": built by
    // the first use, or by the window once its first page is on the screen.
    void buildMessageEditor();
    void openMessageEditor();
    void sendMessageToSelectedNode();
    void sendMessageToAllNodes();
    void closeMessageEditor();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateNodeLine(int node, const std::string &line);
    void selectNodeLine(int row);
    void markOnlineUsers(const std::vector<std::pair<std::int32_t, int>> &marks);

    BbsState &m_state;
    MainFrame &m_frame;

    QLabel *m_header = nullptr;
    QListWidget *m_nodes = nullptr;
    QPushButton *m_installSwitch = nullptr;
    QLabel *m_logLabel = nullptr;
    QListWidget *m_log = nullptr;
    OlmMemoEdit *m_memo = nullptr;
    QVBoxLayout *m_paneLayout = nullptr;
    QPushButton *m_olm = nullptr;
    QPushButton *m_olmSend = nullptr;
    QPushButton *m_olmSendAll = nullptr;
    QPushButton *m_olmAbort = nullptr;

    // What the last refresh read, and what each list line was built with.
    std::array<int, NodeCount> m_nodeActions {};
    std::array<std::string, NodeCount> m_nodeActionDetails;
    std::array<int, NodeCount> m_shownNodeActions {};
    std::array<std::string, NodeCount> m_shownNodeActionDetails;
    int m_shownUsersOnline = 0;
    // Rows of the user list that carry an "N:" mark from the last refresh.
    std::vector<std::int32_t> m_markedRows;
    // Set while the program itself changes the node list, whose row changes then
    // are not the sysop's clicks.
    bool m_settingNodes = false;
    // The last rebuild of the name index could not read USERS.DAT.
    bool m_indexRebuildDue = false;

    NodeUserCache m_userCache;
    TransferLogView m_logView;
    int m_messagesWritten = 0;
};

} // namespace korvale
