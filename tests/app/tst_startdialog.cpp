// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardFixture.h"
#include "ChildLock.h"
#include "OtherKorvale.h"
#include "TestSupport.h"

#include "app/BoardHistory.h"
#include "app/KorvaleApplication.h"
#include "app/StartBoard.h"
#include "app/StartDialog.h"
#include "app/Startup.h"
#include "bbsfiles/BbsHome.h"
#include "bbsfiles/BbsState.h"
#include "dos/DosPath.h"
#include "dos/WriteGate.h"
#include "widgets/FileDialogGui.h"
#include "widgets/MessageBoxGui.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <cstring>
#include <functional>
#include <unistd.h>

using namespace korvale;
using namespace korvale::test;

namespace {

// Checks how the program comes to its board: by VELMORA, by the list of boards opened before, or
// by the start dialog. A Session sets VELMORA and a program folder of its own, and
// whenStartDialogShows() prepares the answer, since ChooseStartBoard() blocks while the dialog is
// open. ChooseStartBoard() settles the board but leaves the history alone; openStartBoard() runs
// start-up, which remembers the board, so checks of a new entry follow it. The last test starts
// this very binary again with an argument that makes main() run the program itself instead of the
// tests.
std::string local(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

// A board folder of `users` users (none: a folder without USERS.DAT).
QString boardIn(const QString &folder, int users)
{
    // mkpath() makes the parents as well and accepts a folder that exists. Tests give their boards
    // different numbers of users so that a count tells which one was met.
    QDir().mkpath(folder);
    if (users > 0) {
        writeUsers(
            folder, std::vector<UserRecord>(static_cast<std::size_t>(users), makePatternUser("Alice")));
    }
    return folder;
}

// Runs act on the start dialog once it is shown (it runs its own loop), for
// as long as the answer is kept.
[[nodiscard]] std::unique_ptr<QTimer> whenStartDialogShows(const std::function<void(StartDialog *)> &act)
{
    auto poll = std::make_unique<QTimer>();
    poll->setInterval(20);
    // The lambda keeps the plain pointer because the owner is handed to the caller. It keeps act
    // by copy, as the function passed in may be a temporary that is gone before the timer fires.
    QTimer *timer = poll.get();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act]() {
        // Null while no modal window is open or while it is another one; the timer then tries
        // again 20 ms later.
        auto *dialog = qobject_cast<StartDialog *>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            // Stopped before act runs: act may let events be handled, and a second tick would
            // answer the dialog twice.
            timer->stop();
            act(dialog);
        }
    });
    poll->start();
    return poll;
}

// What the start came to: the board, or "<exit>".
QString startedOn(const std::optional<std::string> &board)
{
    // An empty optional means that the sysop left the dialog without a board.
    return board ? QFile::decodeName(QByteArray::fromStdString(*board)) : QStringLiteral("<exit>");
}

// Start-up opens the board the start came to, as the window does: busy
// answers the question about another Korvale.
BoardAccess openStartBoard(const std::string &programDir, const BoardBusyHandler &busy = {})
{
    BbsState state;
    BoardAccess access = BoardAccess::Writing;
    StartProgram(state, programDir, busy, &access);
    // The read-only mark and the device root are process-wide and would reach into the next test,
    // so both are cleared. The access was filled in through the pointer and is not touched by
    // this.
    ClearReadOnlyBoard();
    DosPath::setDeviceRoot(std::string());
    return access;
}

QPushButton *button(QWidget *dialog, const char *name)
{
    auto *b = dialog->findChild<QPushButton *>(QString::fromLatin1(name));
    if (!b) {
        // qFatal() ends the program, so a caller can click the result without asking for null.
        qFatal("no button %s", name);
    }
    return b;
}

// VELMORA as the sysop's session sets it for one test (unset: no board),
// with a program folder of its own; both restored afterwards.
class Session
{
public:
    // Takes the old value before it sets the new one. With set false VELMORA is removed from the
    // environment, which differs from setting it to an empty text. programDir ends in a slash
    // because file names are appended to it as they are.
    explicit Session(const QString &velmora, bool set = true)
        : m_oldVelmora(qgetenv("VELMORA"))
        , m_hadVelmora(qEnvironmentVariableIsSet("VELMORA"))
        , programDir(makeTempDir() + QStringLiteral("/"))
    {
        if (set) {
            qputenv("VELMORA", velmora.toLocal8Bit());
        } else {
            qunsetenv("VELMORA");
        }
        // The boxes would otherwise wait for a person; the handler collects their texts and
        // answers true.
        MessageBoxGui::setHandler([this](MessageBoxGui::Kind, const QString &, const QString &text) {
            messages << text;
            return true;
        });
    }
    ~Session()
    {
        // The handlers capture this session or locals of a test, so they must not stay behind for
        // the next one.
        MessageBoxGui::resetHandler();
        FileDialogGui::resetHandler();
        // qgetenv() answers the same empty bytes for an unset and an empty variable, so the flag
        // decides between setting and removing.
        if (m_hadVelmora) {
            qputenv("VELMORA", m_oldVelmora);
        } else {
            qunsetenv("VELMORA");
        }
    }
    std::string program() const { return local(programDir); }

private:
    QByteArray m_oldVelmora;
    bool m_hadVelmora;

public:
    const QString programDir;
    QStringList messages;
};

} // namespace

class TestStartDialog : public QObject
{
    Q_OBJECT
private slots:
    void checkBoardFolder_data();
    void checkBoardFolder();
    void startBoardFor_data();
    void startBoardFor();
    void parseBoardHistory_data();
    void parseBoardHistory();
    void rememberBoard();
    void noBoardExitEndsTheProgram();
    void folderWithoutUserBaseIsRefused();
    void rememberedBoardReopened();
    void goneBoardIsRefused_data();
    void goneBoardIsRefused();
    void boardOfTheVariableSkipsTheDialog();
    void boardRememberedOnceOpened_data();
    void boardRememberedOnceOpened();
    void relativeBoardRememberedFromTheRoot_data();
    void relativeBoardRememberedFromTheRoot();
    void variableLeadingElsewhereIsNamedOnce();
    void exitEndsTheProgramWithZero();
};

// The setup word picks a branch in the test. %2 stands for the board's name in the form of the BBS
// and %3 for the folder that name leads to; the test fills them in because they depend on its
// temporary folder.
void TestStartDialog::checkBoardFolder_data()
{
    QTest::addColumn<QString>("setup"); // how the folder is made
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text"); // %1: the folder
    QTest::newRow("a board") << "board" << int(BoardFolderState::Usable) << "";
    QTest::newRow("users.dat in lower case") << "lower" << int(BoardFolderState::Usable) << "";
    QTest::newRow("USERS.DAT held by a node") << "locked" << int(BoardFolderState::Usable) << "";
    QTest::newRow("a drive letter") << "drive" << int(BoardFolderState::Usable) << "";
    QTest::newRow("no USERS.DAT") << "empty" << int(BoardFolderState::NoUserBase)
                                  << "%1 holds no USERS.DAT: is it the BBS directory?";
    QTest::newRow("USERS.DAT a folder") << "users folder" << int(BoardFolderState::NoUserBase)
                                        << "%1 holds no USERS.DAT: is it the BBS directory?";
    QTest::newRow("nothing there") << "missing" << int(BoardFolderState::NotAFolder)
                                   << "%1 is no folder here.";
    QTest::newRow("a file") << "file" << int(BoardFolderState::NotAFolder) << "%1 is no folder here.";
    QTest::newRow("blank in the name, no sibling")
        << "blank" << int(BoardFolderState::NameLeadsNowhere)
        << "%1 cannot be the board: Korvale names a board as the BBS does, in capitals and without blanks: "
           "%2, and that leads to no folder. Give the folder a name without blanks.";
    QTest::newRow("blank in the name, a sibling without it")
        << "blank sibling" << int(BoardFolderState::NameLeadsElsewhere)
        << "%1 cannot be the board: Korvale names a board as the BBS does, in capitals and without blanks: "
           "%2, and that leads to %3, another folder. Give the folder a name without blanks.";
}

void TestStartDialog::checkBoardFolder()
{
    QFETCH(QString, setup);
    QFETCH(int, state);
    QFETCH(QString, text);
    const QString root = makeTempDir();
    QString folder = root + QStringLiteral("/bbs");
    // Declared outside the branches so that the node still holds the file when the folder is
    // checked.
    std::unique_ptr<ChildLock> node;
    // The device root is process-wide; the guard clears it even when a check fails and the test
    // returns early.
    const auto noDrives = qScopeGuard([]() { DosPath::setDeviceRoot(std::string()); });
    if (setup == QLatin1String("board")) {
        boardIn(folder, 2);
    } else if (setup == QLatin1String("lower")) {
        boardIn(folder, 0);
        writeFile(folder + QStringLiteral("/users.dat"), QByteArray(1781, 'x'));
    } else if (setup == QLatin1String("locked")) {
        boardIn(folder, 2);
        node = std::make_unique<ChildLock>(folder + QStringLiteral("/USERS.DAT"));
        QVERIFY(node->held());
    } else if (setup == QLatin1String("drive")) {
        // X: leads through the program folder's dosdevices/x:, as Wine keeps them.
        boardIn(root + QStringLiteral("/bbs"), 2);
        QVERIFY(QDir().mkpath(root + QStringLiteral("/program/dosdevices")));
        QVERIFY(QFile::link(root + QStringLiteral("/bbs"), root + QStringLiteral("/program/dosdevices/x:")));
        DosPath::setDeviceRoot(local(root + QStringLiteral("/program/")));
        // A DOS path instead of a Linux one: the link x: leads to the board, so the check has to
        // go through the device root set above.
        folder = QStringLiteral("x:\\");
    } else if (setup == QLatin1String("empty")) {
        boardIn(folder, 0);
    } else if (setup == QLatin1String("users folder")) {
        // The path made here includes USERS.DAT, so the name exists but is a folder, which does
        // not count as a user base.
        boardIn(folder + QStringLiteral("/USERS.DAT"), 0);
    } else if (setup == QLatin1String("file")) {
        writeFile(folder, "not a folder");
    } else if (setup.startsWith(QLatin1String("blank"))) {
        // Both blank cases share this folder. Its name without the blank is MYBOARD, which leads
        // nowhere until the sibling myboard is made.
        folder = boardIn(root + QStringLiteral("/my board"), 2);
        if (setup.endsWith(QLatin1String("sibling"))) {
            boardIn(root + QStringLiteral("/myboard"), 5);
        }
    }
    const BoardFolderCheck check = CheckBoardFolder(local(folder));
    QCOMPARE(int(check.state), state);
    QCOMPARE(check.usable(), state == int(BoardFolderState::Usable));
    // The name is filled in whatever the state, for refused folders too.
    QCOMPARE(QString::fromStdString(check.named), QString::fromStdString(BoardDirFor(local(folder))));
    const QString expected = text.isEmpty()
        ? QString()
        : QString(text)
              .replace(QStringLiteral("%1"), folder)
              .replace(QStringLiteral("%2"), QString::fromStdString(check.named))
              .replace(QStringLiteral("%3"), QDir(root + QStringLiteral("/myboard")).canonicalPath());
    QCOMPARE(QString::fromStdString(check.text), expected);
}

// At most one of three comes out in these rows: the board opens, a reason says why not, or a
// notice tells of a name that leads elsewhere. An unset, empty or blank variable gives none of
// them.
void TestStartDialog::startBoardFor_data()
{
    QTest::addColumn<QString>("velmora"); // "<none>": no entry; %1: a folder of the test
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("notice");
    QTest::newRow("no variable") << "<none>" << false << "" << false;
    QTest::newRow("empty") << "" << false << "" << false;
    QTest::newRow("blanks only") << "   " << false << "" << false;
    QTest::newRow("a board") << "%1/bbs" << true << "" << false;
    QTest::newRow("a board with a trailing slash") << "%1/bbs/" << true << "" << false;
    // Start-up leaves the blanks out of the name: the same board.
    QTest::newRow("blanks around a board") << "  %1/bbs " << true << "" << false;
    QTest::newRow("blanks around, no USERS.DAT")
        << " %1/empty" << false << "%1/empty holds no USERS.DAT: is it the BBS directory?" << false;
    // The reason quotes the variable as written, so its leading blank gives two blanks after
    // "names". The row before names the folder without it.
    QTest::newRow("blanks around, nothing there")
        << " %1/gone" << false << "VELMORA names  %1/gone, which is no folder here." << false;
    QTest::newRow("blanks around a name with a blank") << " %1/my board " << false << "" << true;
    QTest::newRow("no USERS.DAT") << "%1/empty" << false
                                  << "%1/empty holds no USERS.DAT: is it the BBS directory?" << false;
    QTest::newRow("nothing there") << "%1/gone" << false << "VELMORA names %1/gone, which is no folder here."
                                   << false;
    QTest::newRow("blank leading elsewhere") << "%1/my board" << false << "" << true;
}

void TestStartDialog::startBoardFor()
{
    QFETCH(QString, velmora);
    QFETCH(bool, open);
    QFETCH(QString, reason);
    QFETCH(bool, notice);
    const QString root = makeTempDir();
    boardIn(root + QStringLiteral("/bbs"), 3);
    boardIn(root + QStringLiteral("/empty"), 0);
    boardIn(root + QStringLiteral("/my board"), 3);
    boardIn(root + QStringLiteral("/myboard"), 9);
    // StartBoardFor() is given its environment as a list, so the test sets no variable of the
    // process.
    std::vector<std::string> environment { "PATH=/bin" };
    const QString given = QString(velmora).replace(QStringLiteral("%1"), root);
    if (velmora != QLatin1String("<none>")) {
        // The entry start-up reads is the first of that name in any letter case.
        environment.push_back("velmora=" + local(given));
        // The second entry names a good board. Were it read instead of the first, the rows that
        // expect a refusal would open that board.
        environment.push_back("VELMORA=" + local(root + QStringLiteral("/bbs")));
    }
    const StartBoardChoice choice = StartBoardFor(environment);
    QCOMPARE(choice.open, open);
    QCOMPARE(QString::fromStdString(choice.reason), QString(reason).replace(QStringLiteral("%1"), root));
    QCOMPARE(!choice.notice.empty(), notice);
    if (notice) {
        // Both paths: the folder as written, and where the board's name leads.
        const QString text = QString::fromStdString(choice.notice);
        QVERIFY2(text.contains(given), qPrintable(text));
        QVERIFY2(text.contains(QString::fromStdString(BoardDirFor(local(given)))), qPrintable(text));
        QVERIFY2(text.contains(QDir(root + QStringLiteral("/myboard")).canonicalPath()), qPrintable(text));
    }
}

// One board a line: the time in seconds, a tab, the folder. A tab, a line end and a percent sign
// inside a folder name are written as %09, %0A and %25, since the first two would break the line
// apart.
void TestStartDialog::parseBoardHistory_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QList<qint64>>("times");
    QTest::newRow("empty") << QByteArray() << QStringList() << QList<qint64>();
    QTest::newRow("two boards") << QByteArray("# heading\n200\t/srv/bbs\n100\tC:\\BBS\\\n")
                                << QStringList { "/srv/bbs", "C:\\BBS\\" } << QList<qint64> { 200, 100 };
    QTest::newRow("no line end at the end")
        << QByteArray("5\t/a") << QStringList { "/a" } << QList<qint64> { 5 };
    QTest::newRow("escapes") << QByteArray("7\t/a%09b%0Ac%25d\n") << QStringList { "/a\tb\nc%d" }
                             << QList<qint64> { 7 };
    // Refused in turn: a time that is no number, no time, no tab, no folder, a bad escape, a cut
    // escape and a time of 19 digits. A bad line costs only itself: /f after them is still read.
    QTest::newRow("bad lines passed over")
        << QByteArray("x\t/a\n\t/b\n12\n3\t\n4\t/c%zz\n5\t/d%2\n1234567890123456789\t/e\n6\t/f\n")
        << QStringList { "/f" } << QList<qint64> { 6 };
    // The length is given because the text begins with a zero byte, where the constructor would
    // otherwise stop.
    QTest::newRow("binary") << QByteArray("\x00\x01\xff\t\x7f\n\x80\x81", 8) << QStringList()
                            << QList<qint64>();
    QByteArray many;
    QStringList first;
    QList<qint64> firstTimes;
    // More lines than are kept. The first ones stay, which are the newest in a file written newest
    // first.
    for (int i = 0; i < 15; ++i) {
        many += QByteArray::number(i) + "\t/board" + QByteArray::number(i) + "\n";
        if (i < int(MaxRememberedBoards)) {
            first << QStringLiteral("/board%1").arg(i);
            firstTimes << i;
        }
    }
    QTest::newRow("more than are kept") << many << first << firstTimes;
}

void TestStartDialog::parseBoardHistory()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, folders);
    QFETCH(QList<qint64>, times);
    const std::vector<RememberedBoard> boards = ParseBoardHistory(text.toStdString());
    QStringList gotFolders;
    QList<qint64> gotTimes;
    for (const RememberedBoard &board : boards) {
        gotFolders << QString::fromStdString(board.folder);
        gotTimes << board.opened;
    }
    QCOMPARE(gotFolders, folders);
    QCOMPARE(gotTimes, times);
    // What is written reads back the same.
    QCOMPARE(ParseBoardHistory(BoardHistoryText(boards)), boards);
}

void TestStartDialog::rememberBoard()
{
    const QString program = makeTempDir() + QStringLiteral("/");
    const std::string dir = local(program);
    const QString root = makeTempDir();
    const QString a = boardIn(root + QStringLiteral("/a"), 1);
    const QString b = boardIn(root + QStringLiteral("/b"), 1);
    QVERIFY(QFile::link(a, root + QStringLiteral("/a-link")));
    // Whatever the file held before, the board opened is remembered.
    writeFile(program + QStringLiteral("recent-boards"), QByteArray("\xff\xfe garbage\x00\n", 12));
    // RememberBoard() answers 0 when all went well. Neither the garbage in the file nor, below, a
    // folder that does not exist counts as an error.
    QCOMPARE(RememberBoard(dir, local(a), 100), 0);
    QCOMPARE(RememberBoard(dir, local(b), 200), 0);
    QCOMPARE(RememberBoard(dir, "/nowhere/at/all", 250), 0);
    // The same folder by another name is one board: the newer name stays.
    QCOMPARE(RememberBoard(dir, local(root + QStringLiteral("/a-link")), 300), 0);
    // Three entries from four calls: a-link leads to the folder a, so it takes the place of a's
    // entry and stands in front with the time 300.
    const std::vector<RememberedBoard> expected { { local(root + QStringLiteral("/a-link")), 300 },
        { "/nowhere/at/all", 250 }, { local(b), 200 } };
    QCOMPARE(ReadBoardHistory(dir), expected);
    // Twenty more boards push the older ones out; the last call, with i = 19, gives /board19 at
    // 419.
    for (int i = 0; i < 20; ++i) {
        QCOMPARE(RememberBoard(dir, "/board" + std::to_string(i), 400 + i), 0);
    }
    const std::vector<RememberedBoard> boards = ReadBoardHistory(dir);
    QCOMPARE(boards.size(), MaxRememberedBoards);
    QCOMPARE(boards.front(), (RememberedBoard { "/board19", 419 }));
    // Written whole beside the old one: no temporary is left.
    QCOMPARE(QDir(program).entryList(QDir::Files | QDir::Hidden), QStringList { "recent-boards" });
}

void TestStartDialog::noBoardExitEndsTheProgram()
{
    Session session({}, false);
    QStringList buttons;
    QString reason;
    // Everything is read inside the callback, as the dialog is over once ChooseStartBoard()
    // returns.
    const auto answer = whenStartDialogShows([&](StartDialog *dialog) {
        reason = dialog->findChild<QLabel *>(QStringLiteral("StartReason"))->text();
        for (const QPushButton *b : dialog->findChildren<QPushButton *>()) {
            buttons << b->text();
        }
        button(dialog, "ExitButton")->click();
    });
    QCOMPARE(startedOn(ChooseStartBoard(session.program())), QStringLiteral("<exit>"));
    QCOMPARE(buttons, (QStringList { "&Open", "Open board…", "E&xit" }));
    QVERIFY2(reason.contains(QStringLiteral("USERS.DAT")), qPrintable(reason));
    QVERIFY(session.messages.isEmpty());
    QVERIFY(!qEnvironmentVariableIsSet("VELMORA"));
    QVERIFY(ReadBoardHistory(session.program()).empty());
}

void TestStartDialog::folderWithoutUserBaseIsRefused()
{
    Session session({}, false);
    const QString root = makeTempDir();
    const QString empty = boardIn(root + QStringLiteral("/empty"), 0);
    const QString board = boardIn(root + QStringLiteral("/bbs"), 4);
    // The file dialog hands out these answers in turn: first the folder that is refused, then the
    // board. Two clicks use them up.
    QStringList answers { empty, board };
    QList<FileDialogGui::Request> requests;
    FileDialogGui::setHandler([&](const FileDialogGui::Request &request) {
        requests << request;
        return answers.takeFirst();
    });
    bool stayedAfterRefusal = false;
    const auto answer = whenStartDialogShows([&](StartDialog *dialog) {
        // click() returns after the folder has been checked, so the next line sees the dialog as
        // the refusal left it: visible and not accepted.
        button(dialog, "OpenBoardButton")->click();
        stayedAfterRefusal = dialog->isVisible() && dialog->result() == 0;
        button(dialog, "OpenBoardButton")->click();
    });
    QCOMPARE(startedOn(ChooseStartBoard(session.program())), board);
    QCOMPARE(session.messages,
        QStringList { empty + QStringLiteral(" holds no USERS.DAT: is it the BBS directory?") });
    QVERIFY(stayedAfterRefusal);
    QCOMPARE(requests.size(), 2);
    QVERIFY(requests.first().folder);
    // Handed to start-up exactly as VELMORA: start-up names it as always.
    QCOMPARE(qgetenv("VELMORA"), QFile::encodeName(board));
    // VELMORA holds the path as chosen, and EnvDirectory() gives it in the form of the BBS, the
    // same as BoardDirFor() makes of it.
    QCOMPARE(EnvDirectory("VELMORA"), BoardDirFor(local(board)));
    // Remembered once start-up has opened it.
    QVERIFY(ReadBoardHistory(session.program()).empty());
    QCOMPARE(int(openStartBoard(session.program())), int(BoardAccess::Writing));
    QCOMPARE(ReadBoardHistory(session.program()).front().folder, local(board));
}

void TestStartDialog::rememberedBoardReopened()
{
    Session session({}, false);
    const QString root = makeTempDir();
    const QString older = boardIn(root + QStringLiteral("/older"), 2);
    const QString newer = boardIn(root + QStringLiteral("/newer"), 7);
    const QString gone = root + QStringLiteral("/gone");
    // Remembered from oldest to newest, so the list shows them the other way round: newer, gone,
    // older.
    QCOMPARE(RememberBoard(session.program(), local(older), 1000), 0);
    QCOMPARE(RememberBoard(session.program(), local(gone), 1500), 0);
    // Built from local time, and the list shows local time, so the row reads 21:30 in whatever
    // time zone the test runs.
    const qint64 newerOpened = QDateTime(QDate(2026, 5, 17), QTime(21, 30)).toSecsSinceEpoch();
    QCOMPARE(RememberBoard(session.program(), local(newer), newerOpened), 0);

    QList<QStringList> rows;
    QString accessibleName;
    const auto answer = whenStartDialogShows([&](StartDialog *dialog) {
        auto *list = dialog->findChild<QTreeWidget *>(QStringLiteral("BoardList"));
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = list->topLevelItem(i);
            rows << QStringList { item->text(0), item->text(1), item->text(2) };
        }
        accessibleName = list->accessibleName();
        // The most recent is marked; the sysop picks the oldest.
        QCOMPARE(list->currentItem(), list->topLevelItem(0));
        // Row 2 is the oldest board, so Open must take the current row and not simply the first.
        list->setCurrentItem(list->topLevelItem(2));
        button(dialog, "OpenButton")->click();
    });
    // Taken before the board opens, as a lower bound for the time that start-up records.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    QCOMPARE(startedOn(ChooseStartBoard(session.program())), older);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0], (QStringList { newer, "7", "2026-05-17 21:30" }));
    // The time shown for the older boards depends on the time zone, so only the folder and the
    // user count are compared.
    QCOMPARE(rows[1].mid(0, 2), (QStringList { gone, "no USERS.DAT" }));
    QCOMPARE(rows[2].mid(0, 2), (QStringList { older, "2" }));
    QCOMPARE(accessibleName, QStringLiteral("Boards opened before"));
    QVERIFY(session.messages.isEmpty());
    QCOMPARE(qgetenv("VELMORA"), QFile::encodeName(older));
    openStartBoard(session.program());
    const std::vector<RememberedBoard> after = ReadBoardHistory(session.program());
    // Still three: opening a remembered board moves it to the front and renews its time.
    QCOMPARE(after.size(), std::size_t(3));
    QCOMPARE(after.front().folder, local(older));
    QVERIFY(after.front().opened >= before);
}

void TestStartDialog::goneBoardIsRefused_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Open") << "click";
    QTest::newRow("Enter in the list") << "enter";
    QTest::newRow("double click") << "double click";
}

void TestStartDialog::goneBoardIsRefused()
{
    QFETCH(QString, how);
    Session session({}, false);
    const QString gone = makeTempDir() + QStringLiteral("/gone");
    // The folder was never made. The history takes it all the same, which gives the list a row to
    // refuse.
    QCOMPARE(RememberBoard(session.program(), local(gone), 1000), 0);
    bool stayed = false;
    const auto answer = whenStartDialogShows([&](StartDialog *dialog) {
        auto *list = dialog->findChild<QTreeWidget *>(QStringLiteral("BoardList"));
        if (how == QLatin1String("click")) {
            button(dialog, "OpenButton")->click();
        } else if (how == QLatin1String("enter")) {
            QTest::keyClick(list, Qt::Key_Return);
        } else {
            // visualItemRect() is in the coordinates of the viewport, so the clicks go there and
            // not to the list itself.
            const QRect row = list->visualItemRect(list->topLevelItem(0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
        }
        // The refusal leaves the dialog open, so Exit has to end its loop; without it
        // ChooseStartBoard() would not return.
        stayed = dialog->isVisible();
        button(dialog, "ExitButton")->click();
    });
    QCOMPARE(startedOn(ChooseStartBoard(session.program())), QStringLiteral("<exit>"));
    QVERIFY(stayed);
    QCOMPARE(session.messages, QStringList { gone + QStringLiteral(" is no folder here.") });
}

void TestStartDialog::boardOfTheVariableSkipsTheDialog()
{
    const QString board = boardIn(makeTempDir() + QStringLiteral("/bbs"), 3);
    Session session(board);
    bool shown = false;
    const auto answer = whenStartDialogShows([&](StartDialog *dialog) {
        shown = true;
        // If the dialog came up after all, this would end it, and the test would fail instead of
        // hanging.
        dialog->reject();
    });
    QCOMPARE(startedOn(ChooseStartBoard(session.program())), board);
    QVERIFY(!shown);
    openStartBoard(session.program());
    QCOMPARE(ReadBoardHistory(session.program()).front().folder, local(board));
}

void TestStartDialog::boardRememberedOnceOpened_data()
{
    QTest::addColumn<bool>("readOnly"); // the answer to the question about another Korvale
    QTest::newRow("quit") << false;
    QTest::newRow("opened read-only") << true;
}

void TestStartDialog::boardRememberedOnceOpened()
{
    QFETCH(bool, readOnly);
    const QString root = makeTempDir();
    const QString older = boardIn(root + QStringLiteral("/older"), 2);
    const QString board = boardIn(root + QStringLiteral("/bbs"), 3);
    Session session(board);
    QCOMPARE(RememberBoard(session.program(), local(older), 1000), 0);
    const std::vector<RememberedBoard> before = ReadBoardHistory(session.program());
    // Stands in for another running Korvale that has claimed the board, in the state folder that
    // belongs to it, until the test returns.
    const OtherKorvale other(
        BoardFolderFor(session.program(), BoardDirFor(local(board))), BoardDirFor(local(board)));
    QVERIFY(other.held());
    QCOMPARE(startedOn(ChooseStartBoard(session.program())), board);
    // The question comes with the claim, after the start came to its board.
    QCOMPARE(ReadBoardHistory(session.program()), before);
    bool asked = false;
    // The lambda's answer decides the access: true opens the board for reading only, false
    // declines it, and a declined board must not reach the history.
    const BoardAccess access = openStartBoard(session.program(), [&](long) {
        asked = true;
        return readOnly;
    });
    QVERIFY(asked);
    QCOMPARE(int(access), int(readOnly ? BoardAccess::ReadOnly : BoardAccess::Declined));
    const std::vector<RememberedBoard> after = ReadBoardHistory(session.program());
    if (!readOnly) {
        QCOMPARE(after, before);
        return;
    }
    // The older board and the one just opened: read-only counts as opened.
    QCOMPARE(after.size(), std::size_t(2));
    QCOMPARE(after.front().folder, local(board));
}

// The variable may name a folder relative to the working directory, but the history needs a path
// that still holds from another one: "../bbs" from run becomes /bbs. In "my run" the full path has
// a blank, which a board's name cannot carry, so nothing is remembered.
void TestStartDialog::relativeBoardRememberedFromTheRoot_data()
{
    QTest::addColumn<QString>("start"); // the working directory, in the test's folder
    QTest::addColumn<QString>("velmora");
    QTest::addColumn<QString>("remembered"); // in the test's folder; empty: nothing
    QTest::newRow("a folder here") << "run"
                                   << "bbs"
                                   << "/run/bbs";
    QTest::newRow("beside the start") << "run"
                                      << "../bbs"
                                      << "/bbs";
    QTest::newRow("with a dot") << "run"
                                << "./bbs/"
                                << "/run/bbs";
    QTest::newRow("from the root") << "run"
                                   << "%1/bbs"
                                   << "/bbs";
    QTest::newRow("blanks around") << "run"
                                   << " %1/bbs  "
                                   << "/bbs";
    QTest::newRow("a blank in the start's path") << "my run"
                                                 << "bbs"
                                                 << "";
}

void TestStartDialog::relativeBoardRememberedFromTheRoot()
{
    QFETCH(QString, start);
    QFETCH(QString, velmora);
    QFETCH(QString, remembered);
    // The canonical path, because the remembered folder is compared as text and the temporary
    // folder may be reached through a link.
    const QString root = QDir(makeTempDir()).canonicalPath();
    boardIn(root + QStringLiteral("/bbs"), 3);
    // Two users here and three in /bbs, so the count at the end tells which of the two was
    // remembered.
    boardIn(root + QLatin1Char('/') + start + QStringLiteral("/bbs"), 2);
    const QString before = QDir::currentPath();
    // The working directory belongs to the whole process, so it goes back even when a check
    // returns early.
    const auto back = qScopeGuard([before]() { QDir::setCurrent(before); });
    QVERIFY(QDir::setCurrent(root + QLatin1Char('/') + start));
    Session session(QString(velmora).replace(QStringLiteral("%1"), root));
    // Opened as given, without the dialog.
    bool shown = false;
    const auto answer = whenStartDialogShows([&shown](StartDialog *dialog) {
        shown = true;
        dialog->reject();
    });
    // Holds for "my run" too: the variable itself has no blank, so the board is taken even though
    // it will not be remembered.
    QVERIFY(ChooseStartBoard(session.program()).has_value());
    QVERIFY(!shown);
    openStartBoard(session.program());
    // From the desktop menu the start is elsewhere: the list names the
    // folder that was opened, from the root.
    QVERIFY(QDir::setCurrent(QDir::homePath()));
    const std::vector<RememberedBoard> boards = ReadBoardHistory(session.program());
    if (remembered.isEmpty()) {
        QVERIFY(boards.empty());
        return;
    }
    QCOMPARE(boards.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(boards.front().folder), root + remembered);
    // Counted after the working directory has changed, when a relative path would no longer lead
    // to the board.
    QCOMPARE(BoardUserCount(boards.front().folder), std::int64_t(remembered == "/bbs" ? 3 : 2));
}

void TestStartDialog::variableLeadingElsewhereIsNamedOnce()
{
    const QString root = makeTempDir();
    const QString written = boardIn(root + QStringLiteral("/my board"), 3);
    const QString other = boardIn(root + QStringLiteral("/myboard"), 9);
    Session session(written);
    int dialogs = 0;
    QStringList messagesBeforeDialog;
    const auto answer = whenStartDialogShows([&](StartDialog *dialog) {
        ++dialogs;
        // Copied when the dialog appears. Being equal to the messages at the end, it shows that
        // the notice came before the dialog and was not repeated.
        messagesBeforeDialog = session.messages;
        button(dialog, "ExitButton")->click();
    });
    QCOMPARE(startedOn(ChooseStartBoard(session.program())), QStringLiteral("<exit>"));
    QCOMPARE(dialogs, 1);
    QCOMPARE(session.messages.size(), 1);
    QCOMPARE(messagesBeforeDialog, session.messages);
    const QString notice = session.messages.constFirst();
    QVERIFY2(notice.contains(written) && notice.contains(QDir(other).canonicalPath())
            && notice.contains(QString::fromStdString(BoardDirFor(local(written)))),
        qPrintable(notice));
    // Neither folder was opened in the other's place, and VELMORA is as it was.
    QCOMPARE(qgetenv("VELMORA"), QFile::encodeName(written));
    QVERIFY(ReadBoardHistory(session.program()).empty());
}

void TestStartDialog::exitEndsTheProgramWithZero()
{
    // The program as main() runs it, started without a board: Exit in the
    // start dialog ends it with 0, and no main window opened.
    const QString state = makeTempDir();
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without VELMORA the dialog has to come. The temporary state folder keeps the user's own
    // history out of the run, and the offscreen platform needs no display.
    env.remove(QStringLiteral("VELMORA"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), state);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Starts this test binary again; the argument sends main() into exitInTheStartDialog().
    program.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--exit-in-the-start-dialog") });
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // The exit code alone would not tell an exit in the dialog from one in the main window, so the
    // child prints which of the two it saw.
    QCOMPARE(program.readAllStandardOutput().trimmed(), QByteArray("start dialog: yes, main window: no"));
}

namespace {

int exitInTheStartDialog(int argc, char **argv)
{
    KorvaleApplication app(argc, argv);
    bool dialogShown = false;
    // Set up after the application object, which the timer needs, and before runMainWindow(),
    // which does not return while the dialog is open.
    const auto answer = whenStartDialogShows([&dialogShown](StartDialog *dialog) {
        dialogShown = true;
        button(dialog, "ExitButton")->click();
    });
    bool windowShown = false;
    // The function passed in notes that a main window was opened; after Exit in the dialog it must
    // not have been called.
    const int code = app.runMainWindow([&windowShown](TTabbedNotebookDlg &) { windowShown = true; });
    std::printf(
        "start dialog: %s, main window: %s\n", dialogShown ? "yes" : "no", windowShown ? "yes" : "no");
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    // Decided before a QApplication is made: a process can have one application object, and the
    // child makes a KorvaleApplication.
    if (argc > 1 && std::strcmp(argv[1], "--exit-in-the-start-dialog") == 0) {
        return exitInTheStartDialog(argc, argv);
    }
    QApplication app(argc, argv);
    TestStartDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startdialog.moc"
