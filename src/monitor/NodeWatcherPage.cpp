// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/NodeWatcherPage.h"

#include "bbsfiles/BbsState.h"
#include "bbsfiles/UserIndex.h"
#include "dos/DosError.h"
#include "dos/NumberHelpers.h"
#include "monitor/MonitorGui.h"
#include "monitor/NodeLines.h"
#include "monitor/NodeScan.h"
#include "monitor/OlmMemoEdit.h"
#include "monitor/OnlineMessage.h"
#include "widgets/AccessibleNameGui.h"
#include "widgets/Cp437Gui.h"
#include "widgets/FixedsysGui.h"
#include "widgets/MainFrame.h"
#include "widgets/MessageBoxGui.h"
#include "widgets/NamedButtonGui.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <map>

namespace korvale {

namespace {

// Runs the node page: a refresh takes one ScanNodes result, copies it into the shared BbsState and
// the page's own arrays, and rewrites the list lines whose action or detail changed. The selected
// row decides whose transfer log the lower pane shows and who gets a single message. The log and
// the message editor share that pane, and opening or closing the editor swaps them together with
// their buttons. Sending and opening a user rely on the names in m_state.nodeUsers, so they act on
// what the last successful read of NODE.CFG found.
const QString NodeHeader
    = QStringLiteral(" # Username          Location/Group   Bps  Conf Action                    ");
const QString LogViewerTitle = QStringLiteral(" DSZ-Logfile Viewer") + QString(56, QLatin1Char(' '));
const QString EditorTitle = QStringLiteral(" Online Message Editor") + QString(51, QLatin1Char(' '));

// Upload, download and door: the actions during which a node's log grows.
bool transfersFiles(int action)
{
    return action == 1 || action == 2 || action == 4;
}

} // namespace

NodeWatcherPage::NodeWatcherPage(BbsState &state, MainFrame &frame, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_frame(frame)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);

    m_header = makeColumnHeader(NodeHeader, QStringLiteral("Label2"), this);
    layout->addWidget(m_header);

    m_nodes = new QListWidget(this);
    m_nodes->setObjectName(QStringLiteral("ListBox1"));
    setUpColumnList(m_nodes);
    // A screen reader names the lists and reads their column headers as
    // their descriptions.
    NameAfterCaption(m_nodes, QStringLiteral("Nodes"));
    m_nodes->setAccessibleDescription(NodeHeader.simplified());
    // Room for NodeCount rows without scrolling: the font height plus 2 pixels for each row, then
    // the frame at both edges and 4 pixels to spare.
    const int rowHeight = QFontMetrics(m_nodes->font()).height() + 2;
    m_nodes->setFixedHeight(rowHeight * NodeCount + 2 * m_nodes->frameWidth() + 4);
    layout->addWidget(m_nodes);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel3"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto *paneLayout = new QVBoxLayout(panel);
    paneLayout->setContentsMargins(2, 2, 2, 2);
    paneLayout->setSpacing(2);
    m_logLabel = makeColumnHeader(LogViewerTitle, QStringLiteral("TListBox3Label"), panel);
    paneLayout->addWidget(m_logLabel);
    m_log = new QListWidget(panel);
    m_log->setObjectName(QStringLiteral("ListBox3"));
    setUpColumnList(m_log);
    NameAfterCaption(m_log, LogViewerTitle);
    paneLayout->addWidget(m_log, 1);
    // Kept for buildMessageEditor, which adds the memo to this layout later.
    m_paneLayout = paneLayout;
    layout->addWidget(panel, 1);

    auto *buttons = new QHBoxLayout;
    m_installSwitch = NamedPushButton(QStringLiteral("Tarnhold"), QStringLiteral("InstallSwitch"), this);
    buttons->addWidget(m_installSwitch);
    buttons->addStretch(1);
    m_olm = NamedPushButton(QStringLiteral("Online Message"), QStringLiteral("TButtonOlm"), this);
    m_olmSend = NamedPushButton(QStringLiteral("Send Message"), QStringLiteral("TButtonOlmSend"), this);
    m_olmSendAll
        = NamedPushButton(QStringLiteral("Send Msg to all"), QStringLiteral("TButtonOlmSendAll"), this);
    m_olmAbort = NamedPushButton(QStringLiteral("Abort Message"), QStringLiteral("TButtonOlmAbort"), this);
    buttons->addWidget(m_olm);
    buttons->addWidget(m_olmSend);
    buttons->addWidget(m_olmSendAll);
    buttons->addWidget(m_olmAbort);
    layout->addLayout(buttons);

    connect(m_installSwitch, &QPushButton::clicked, this, [this]() { m_frame.switchInstallation(); });
    connect(m_olm, &QPushButton::clicked, this, &NodeWatcherPage::openMessageEditor);
    connect(m_olmSend, &QPushButton::clicked, this, &NodeWatcherPage::sendMessageToSelectedNode);
    connect(m_olmSendAll, &QPushButton::clicked, this, &NodeWatcherPage::sendMessageToAllNodes);
    connect(m_olmAbort, &QPushButton::clicked, this, &NodeWatcherPage::closeMessageEditor);

    // A click on a line, or the sysop moving the selection with the keys, shows
    // that node's transfer log; the double click opens its user.
    connect(m_nodes, &QListWidget::itemClicked, this, [this]() { showSelectedNodeLog(); });
    // Both signals are needed: a click on the line that is already current changes no row and
    // arrives through itemClicked alone.
    connect(m_nodes, &QListWidget::currentRowChanged, this, [this]() {
        if (!m_settingNodes) {
            showSelectedNodeLog();
        }
    });
    connect(m_nodes, &QListWidget::itemDoubleClicked, this, [this]() { PickUpUser(); });
    // The filter sees a key press before the list does, so the keys used up in handleNodeListKey
    // never reach QListWidget's own handling.
    m_nodes->installEventFilter(this);

    // The node list has a key handler of its own; the message button uses neither
    // of the window's handlers.
    m_frame.useGeneralHandlers(m_nodes, false, true);
    for (QWidget *control :
        std::initializer_list<QWidget *> { m_installSwitch, m_log, m_olmSend, m_olmSendAll, m_olmAbort }) {
        m_frame.useGeneralHandlers(control);
    }

    // This stays last, since it uses the label, the log and the buttons made above.
    resetForStart();
}

void NodeWatcherPage::resetForStart()
{
    // No node action has this value: the first pass rebuilds every line.
    m_shownNodeActions.fill(199);
    m_logLabel->setText(LogViewerTitle);
    // The memo is null until buildMessageEditor has run, as it is when the constructor calls this.
    if (m_memo) {
        m_memo->hide();
    }
    m_olmSend->hide();
    m_olmSendAll->hide();
    m_olmAbort->hide();
    m_log->show();
    m_olm->show();
}

bool NodeWatcherPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_nodes && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (handleNodeListKey(key)) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NodeWatcherPage::refreshNodes()
{
    const NodeScan scan = ScanNodes(m_state.board, m_userCache);
    // Nothing has been touched yet, so when NODE.CFG cannot be opened the users, marks and lines
    // of the last refresh stay.
    if (!scan.opened) {
        return;
    }
    m_state.usersOnline = 0;
    // All names are cleared, not just those about to be read: a node beyond the end of a short
    // file must not keep its earlier user.
    for (std::string &user : m_state.nodeUsers) {
        user.clear();
    }
    std::vector<std::pair<std::int32_t, int>> marks;
    for (int r = 0; r < scan.count; ++r) {
        const NodeScanEntry &node = scan.nodes[r];
        m_state.nodeUsers[r] = node.userName;
        if (node.userRecord >= 0) {
            marks.emplace_back(node.userRecord, r);
        }
        m_nodeActions[r] = node.action;
        m_nodeActionDetails[r] = node.detail;

        const int selected = m_nodes->currentRow();
        if (selected < 0) {
            selectNodeLine(0);
        }
        // A refresh rereads the log only for the selected node and only during these actions.
        // Otherwise the pane waits for a click or a move of the selection.
        if (transfersFiles(node.action) && selected == r) {
            showTransferLog(r);
        }
        // Action and detail alone decide whether a line is rewritten. The values it was built with
        // are stored right after, so an unchanged node costs no work in the list.
        if (m_nodeActions[r] != m_shownNodeActions[r]
            || m_nodeActionDetails[r] != m_shownNodeActionDetails[r]) {
            updateNodeLine(r, node.line);
            selectNodeLine(selected);
            m_shownNodeActions[r] = m_nodeActions[r];
            m_shownNodeActionDetails[r] = m_nodeActionDetails[r];
        }
    }
    m_state.usersOnline = scan.usersOnline;
    // The marks are brought up to date before the return for a short file, so users of nodes that
    // were not read lose theirs.
    markOnlineUsers(marks);
    if (scan.count < NodeCount) {
        return; // a short NODE.CFG: the online count is not compared
    }
    const bool countChanged = m_state.usersOnline != m_shownUsersOnline;
    if (countChanged) {
        m_frame.refreshStatistics();
    }
    // The flag is needed because the new count is stored below even when the rebuild was refused.
    // If the count goes from 2 to 3 while USERS.DAT is held, the next refresh compares 3 with 3,
    // and only the flag brings the rebuild back.
    if (countChanged || m_indexRebuildDue) {
        // A rebuild that found USERS.DAT held (a tick tries each file once)
        // is tried again at the next refresh.
        m_indexRebuildDue = BuildUserIndex(m_state.board, m_state.newUserCount) == DosAccessDenied;
    }
    if (countChanged) {
        m_shownUsersOnline = m_state.usersOnline;
        m_frame.refreshLastCallers();
    }
}

void NodeWatcherPage::updateNodeLine(int node, const std::string &line)
{
    const QString text = fromCp437(line);
    m_settingNodes = true;
    // Row and node number must agree. A node past the end is simply appended, which keeps them
    // equal because refreshNodes goes upward from node 0 and the first pass writes each line it
    // reads.
    if (node < m_nodes->count()) {
        m_nodes->item(node)->setText(text);
    } else {
        m_nodes->addItem(text);
    }
    m_settingNodes = false;
}

void NodeWatcherPage::selectNodeLine(int row)
{
    m_settingNodes = true;
    // A row past the end becomes -1, which clears the selection; row 0 of a still empty list is
    // such a case.
    m_nodes->setCurrentRow(row < m_nodes->count() ? row : -1);
    m_settingNodes = false;
}

void NodeWatcherPage::markOnlineUsers(const std::vector<std::pair<std::int32_t, int>> &marks)
{
    // Only rows this watcher marked can carry a mark, so clearing those clears
    // the whole column; a row named by two nodes shows the later node.
    std::map<std::int32_t, int> rows;
    // The marks come in node order, so the assignment keeps the highest node: {12, 0} and {12, 3}
    // leave row 12 with "N:3".
    for (const auto &[row, node] : marks) {
        rows[row] = node;
    }
    // Rows that are still online are left alone here, since the loop below sets their mark again.
    for (std::int32_t row : m_markedRows) {
        if (!rows.contains(row)) {
            m_frame.setUserOnlineMark(row, QString());
        }
    }
    m_markedRows.clear();
    for (const auto &[row, node] : rows) {
        m_frame.setUserOnlineMark(row, QStringLiteral("N:%1").arg(node));
        m_markedRows.push_back(row);
    }
}

void NodeWatcherPage::showSelectedNodeLog()
{
    const int row = m_nodes->currentRow();
    if (row >= 0 && row < NodeCount) {
        showTransferLog(row);
    }
}

void NodeWatcherPage::PickUpUser()
{
    const int row = m_nodes->currentRow();
    if (row < 0 || row >= NodeCount) {
        return;
    }
    const std::string name = m_state.nodeUsers[row];
    if (!NodeHasUser(name)) {
        return;
    }
    // The name is looked up afresh: refreshNodes may have rebuilt the index after its scan, so a
    // record number from that scan need not hold any more.
    const std::int32_t found = FindUserInIndex(m_state.board, name);
    if (found < 0) {
        return;
    }
    if (m_frame.openUser(found) != MainFrame::OpenResult::Kept) {
        m_frame.showUserEditorPage(2);
    }
}

bool NodeWatcherPage::handleNodeListKey(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        PickUpUser();
        return true;
    }
    if (key != Qt::Key_Delete && key != Qt::Key_Insert) {
        // The window gets the key first. Returning false then lets the list handle it as well, so
        // the arrow keys still move the selection.
        m_frame.handleWindowKey(key);
        return false;
    }
    const int row = m_nodes->currentRow();
    if (row < 0 || row >= NodeCount) {
        // Delete and Insert count as used even when no line is selected.
        return true;
    }
    if (WriteClearedNode(m_state.board, row, key == Qt::Key_Insert) == 0) {
        m_shownNodeActions[row] = 2; // the next refresh rewrites the line
    } else if (const std::string cause = LastFailureCause(); !cause.empty()) {
        // Not a lock, which the next key may outlast: what stands in the way
        // (a read-only board, missing rights), without stopping the timer.
        MessageBoxGui::notice(this, QString::fromLocal8Bit(cause.c_str()));
    }
    // The tick runs at once after a failed write as well as after a good one, without waiting for
    // the timer.
    m_frame.runTimerTick();
    return true;
}

void NodeWatcherPage::showTransferLog(int node)
{
    // The log view decides what is new. Without a change the list is left alone; a restart empties
    // it under a new title; otherwise new lines go behind those already shown. The steps must keep
    // this order, because select is checked against the row count after the append.
    const TransferLogView::Update update = m_logView.load(m_state.board, node);
    if (!update.changed) {
        return;
    }
    if (update.restart) {
        m_logLabel->setText(fromCp437(update.title));
        m_log->clear();
        m_log->setCurrentRow(0);
    }
    if (!update.append.empty()) {
        QStringList lines;
        lines.reserve(static_cast<qsizetype>(update.append.size()));
        for (const std::string &line : update.append) {
            lines.append(fromCp437(line));
        }
        m_log->addItems(lines);
    }
    if (update.select) {
        // The last line of the log; a log shorter than the list selects nothing.
        const int row = *update.select < m_log->count() ? *update.select : -1;
        m_log->setCurrentRow(row);
        if (row >= 0) {
            m_log->scrollToItem(m_log->item(row));
        }
    }
}

void NodeWatcherPage::writeOnlineMessage(int node)
{
    if (node < 0 || node >= NodeCount || !NodeHasUser(m_state.nodeUsers[node])) {
        return;
    }
    // The sysop may send without ever having opened the editor, so the memo has to exist before
    // its lines are read.
    buildMessageEditor();
    AppendOnlineMessage(m_state.board, node, OnlineMessageText(m_state.sysopName(), m_memo->memoLines()));
    // Counted after the append: an IoError leaves the method before this line, so the counter
    // holds only messages that were written.
    ++m_messagesWritten;
}

void NodeWatcherPage::buildMessageEditor()
{
    // Several methods call this before they use the memo. Later calls return here and keep the
    // text already typed.
    if (m_memo) {
        return;
    }
    // No parent is given: adding the memo to the pane's layout makes the panel its parent, and so
    // its owner.
    m_memo = new OlmMemoEdit;
    m_memo->setObjectName(QStringLiteral("TOlmMemo"));
    m_memo->setFont(fixedsysFont());
    NameAfterCaption(m_memo, EditorTitle);
    // Hidden before it joins the layout, since Qt would otherwise show a new child of a visible
    // panel.
    m_memo->hide();
    m_paneLayout->addWidget(m_memo, 1);
    m_frame.useGeneralHandlers(m_memo);
}

void NodeWatcherPage::openMessageEditor()
{
    buildMessageEditor();
    m_logLabel->setText(EditorTitle);
    m_olmSend->show();
    m_olmSendAll->show();
    m_olmAbort->show();
    m_olm->hide();
    m_memo->show();
    m_log->hide();
    // The focus is set last, because hiding the clicked button or the log can move it elsewhere.
    m_memo->setFocus();
}

void NodeWatcherPage::closeMessageEditor()
{
    // The memo is used below without a null check, so it must be built even if the editor was
    // never opened.
    buildMessageEditor();
    m_logLabel->setText(LogViewerTitle);
    m_olmSend->hide();
    m_olmSendAll->hide();
    m_olmAbort->hide();
    m_olm->show();
    m_memo->hide();
    m_log->show();
    // Closing drops the text, while resetForStart hides the memo and keeps what was typed.
    m_memo->clear();
}

void NodeWatcherPage::sendMessageToSelectedNode()
{
    // No selected line is node 255, as the report then says.
    const int row = m_nodes->currentRow();
    const int node = row < 0 ? 255 : row;
    // writeOnlineMessage only counts up, so the counter starts at zero for each send, and nonzero
    // afterwards means that the message was written.
    m_messagesWritten = 0;
    if (node < NodeCount) {
        writeOnlineMessage(node);
    }
    // Node 255 is never used as an index into nodeUsers: it fails the check above, nothing is
    // written, and the second text is chosen.
    const std::string report = m_messagesWritten != 0
        ? "<<< Message for " + m_state.nodeUsers[node] + " saved! >>>"
        : "<<< No User on Node# " + IntToText(node) + " online! >>>";
    MessageBoxGui::information(this, fromCp437(report));
}

void NodeWatcherPage::sendMessageToAllNodes()
{
    m_messagesWritten = 0;
    // Nodes without a user are passed over and not counted: with users on nodes 0, 3 and 7 the
    // report says 3. An IoError ends the loop, and the messages written before it stay in their
    // files.
    for (int node = 0; node < NodeCount; ++node) {
        writeOnlineMessage(node);
    }
    const std::string report = m_messagesWritten != 0
        ? "<<< Message for " + IntToText(m_messagesWritten) + " User saved! >>>"
        : "<<< No User online on system! >>>";
    // The editor stays open with its text after sending, so the same message can go out again.
    MessageBoxGui::information(this, fromCp437(report));
}

} // namespace korvale
