// SPDX-License-Identifier: GPL-3.0-or-later
// Exit always exits, with real input: the program in a process of its own on an
// X server of the test's own (Xvfb), a demo board whose user base a node holds,
// and clicks and keys sent through the X server's test extension (xdotool), as
// a person's mouse and keyboard send them. Posted events reach widgets that a
// modal window blocks for real input, so only input through the X server shows
// whether the wait window lets the Exit button, Alt+X and the close of the
// window through.

#include "BoardFixture.h"
#include "ChildLock.h"
#include "TestSupport.h"

#include "app/TTabbedNotebookDlg.h"
#include "bbsfiles/BbsHome.h"
#include "usereditor/UserEditorWidget.h"
#include "widgets/MessageBoxGui.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QThread>

#ifdef KORVALE_HAVE_X11
#include <X11/Xlib.h>
#endif

using namespace korvale;

namespace {

// Runs a tool to its end; its standard output.
QString run(const QString &program, const QStringList &arguments, const QProcessEnvironment &env = {})
{
    QProcess process;
    if (!env.isEmpty()) {
        process.setProcessEnvironment(env);
    }
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        return QString();
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// Where the Exit button's middle is in the main window: the window has a fixed
// size and its controls are laid out alike in every process with the same fonts.
QPoint exitButtonSpot()
{
    TTabbedNotebookDlg window;
    window.layout()->activate();
    auto *exit = window.findChild<QPushButton *>(QStringLiteral("CancelBtn"));
    return exit->mapTo(&window, exit->rect().center());
}

// Where "Menu Sort User" is on page 1, as F4 shows it, in the main window.
QPoint sortButtonSpot()
{
    TTabbedNotebookDlg window;
    window.findChild<QWidget *>(QStringLiteral("StartUpNote"))->hide();
    auto *outer = window.findChild<QTabWidget *>(QStringLiteral("TabbedNotebook1"));
    outer->show();
    outer->setCurrentWidget(window.userEditor());
    window.userEditor()->setCurrentIndex(0);
    // Lays out every control of the hidden window, as showing it would.
    (void)window.grab();
    auto *sort = window.findChild<QPushButton *>(QStringLiteral("TUButtonSortUser"));
    return sort->mapTo(&window, sort->rect().center());
}

} // namespace

class TestRealInput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void exitDuringAWait_data();
    void exitDuringAWait();

private:
    // The X window ids of the visible windows with this title, newest last.
    QStringList windows(const QString &title) const;
    QString waitForWindow(const QString &title, QProcess &program) const;
    QString xdotool(const QStringList &arguments) const;
    void closeWindow(const QString &window) const;

    QProcess m_xvfb;
    QString m_display;
    QString m_xdotool;
    QString m_board;
    // A board without users online, which the sort takes.
    QString m_sortBoard;
    QPoint m_exitSpot;
    QPoint m_sortSpot;
    QString m_leakSuppressions;
};

void TestRealInput::initTestCase()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xvfb.isEmpty() || m_xdotool.isEmpty()) {
        QSKIP("Xvfb and xdotool are needed for real input (scripts/setup.sh installs them)");
    }
    // Xvfb picks a free display and names it on its standard output.
    m_xvfb.start(xvfb,
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
    QVERIFY(m_xvfb.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    while (!m_xvfb.canReadLine() && clock.elapsed() < 10000) {
        m_xvfb.waitForReadyRead(200);
    }
    const QString number = QString::fromLatin1(m_xvfb.readLine()).trimmed();
    QVERIFY2(!number.isEmpty(), "Xvfb did not start");
    m_display = QLatin1Char(':') + number;

    m_board = test::makeTempDir() + QStringLiteral("/BOARD");
    QVERIFY(QProcess::execute(QStringLiteral(KORVALE_BINARY_DIR "/demoboard"),
                { QStringLiteral("--out"), m_board, QStringLiteral("--users"), QStringLiteral("60"),
                    QStringLiteral("--seed"), QStringLiteral("18") })
        == 0);
    m_sortBoard = test::makeTempDir() + QStringLiteral("/SORTED");
    QVERIFY(QDir().mkpath(m_sortBoard));
    test::writeBoard(m_sortBoard, test::sampleUsers(60));
    m_exitSpot = exitButtonSpot();
    m_sortSpot = sortButtonSpot();
    // In a checked build the program's process reports its leaks at the end;
    // the session bus library that the X platform loads keeps a buffer of
    // its own until the process ends, which is not the program's.
    m_leakSuppressions = test::makeTempDir() + QStringLiteral("/leaks.supp");
    test::writeFile(m_leakSuppressions, "leak:libdbus-1.so\n");
}

void TestRealInput::cleanupTestCase()
{
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        m_xvfb.waitForFinished(5000);
    }
}

QString TestRealInput::xdotool(const QStringList &arguments) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    return run(m_xdotool, arguments, env);
}

QStringList TestRealInput::windows(const QString &title) const
{
    const QString found = xdotool(
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title });
    return found.isEmpty() ? QStringList() : found.split(QLatin1Char('\n'));
}

QString TestRealInput::waitForWindow(const QString &title, QProcess &program) const
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000 && program.state() == QProcess::Running) {
        const QStringList found = windows(title);
        if (!found.isEmpty()) {
            return found.last();
        }
        QThread::msleep(50);
    }
    return QString();
}

void TestRealInput::closeWindow(const QString &window) const
{
    // What a window manager does when the close button of the title bar is
    // clicked: it asks the program to close the window (WM_DELETE_WINDOW).
    // Xvfb runs without one, so the test asks as it would.
#ifdef KORVALE_HAVE_X11
    Display *display = XOpenDisplay(m_display.toLatin1().constData());
    QVERIFY(display);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.toULong();
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
#else
    Q_UNUSED(window)
    QSKIP("closing the window needs libX11 at build time");
#endif
}

void TestRealInput::exitDuringAWait_data()
{
    // when: the wait the program is in (start-up's reload, a save the sysop
    // started with the keys F5 and Alt+S, or the sort dialog's watch for
    // nodes after Sort); how: the input that ends it.
    QTest::addColumn<QString>("when");
    QTest::addColumn<QString>("how");
    for (const char *when : { "start-up", "save" }) {
        QTest::addRow("%s, a click on Exit", when) << when << "exit";
        QTest::addRow("%s, Alt+X in the wait window", when) << when << "alt+x";
        QTest::addRow("%s, Alt+X in the main window", when) << when << "alt+x main";
        QTest::addRow("%s, the window closed", when) << when << "close";
    }
    QTest::newRow("sort, a click on Exit") << "sort"
                                           << "exit";
    QTest::newRow("sort, Alt+X in the sort dialog") << "sort"
                                                    << "alt+x";
    QTest::newRow("sort, the window closed") << "sort"
                                             << "close";
}

void TestRealInput::exitDuringAWait()
{
    QFETCH(QString, when);
    QFETCH(QString, how);
    const QString board = when == QLatin1String("sort") ? m_sortBoard : m_board;
    const QString users = board + QStringLiteral("/USERS.DAT");
    const QByteArray before = test::fileBytes(users);
    const QString state = test::makeTempDir();
    const QString index = state + QStringLiteral("/korvale/")
        + QString::fromStdString(BoardFolderName(QFileInfo(board).canonicalFilePath().toStdString()))
        + QStringLiteral("/KORVALE.IDX");
    std::unique_ptr<test::ChildLock> node;
    if (when == QLatin1String("start-up")) {
        node = std::make_unique<test::ChildLock>(users);
        QVERIFY(node->held());
    }

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("96"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("VELMORA"), board);
    env.insert(QStringLiteral("XDG_STATE_HOME"), state);
    const QString leaks = env.value(QStringLiteral("LSAN_OPTIONS"));
    env.insert(QStringLiteral("LSAN_OPTIONS"),
        (leaks.isEmpty() ? QString() : leaks + QLatin1Char(':')) + QStringLiteral("suppressions=")
            + m_leakSuppressions);
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(KORVALE_BINARY_DIR "/korvale"), {});
    QVERIFY(program.waitForStarted());
    const auto stop = qScopeGuard([&program]() {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    });

    const QString main = waitForWindow(QStringLiteral("Velmora Korvale"), program);
    QVERIFY2(!main.isEmpty(), "the main window did not show");
    if (when == QLatin1String("save")) {
        // Start-up has finished once the index is whole; then a node takes
        // the user base and the sysop saves user 1 on page 2.
        QTRY_VERIFY_WITH_TIMEOUT(QFile(index).size() > 0, 20000);
        QTest::qWait(500);
        node = std::make_unique<test::ChildLock>(users);
        QVERIFY(node->held());
        xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), main });
        xdotool({ QStringLiteral("key"), QStringLiteral("F5") });
        xdotool({ QStringLiteral("key"), QStringLiteral("alt+s") });
    }
    if (when == QLatin1String("sort")) {
        // Once start-up has finished, the sysop opens the sort dialog on page
        // 1 and presses Enter for Sort; the input comes during the sort's
        // watch for nodes, while the dialog is open and holds the keyboard.
        QTRY_VERIFY_WITH_TIMEOUT(QFile(index).size() > 0, 20000);
        QTest::qWait(500);
        xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), main });
        xdotool({ QStringLiteral("key"), QStringLiteral("F4") });
        xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), main,
            QString::number(m_sortSpot.x()), QString::number(m_sortSpot.y()) });
        xdotool({ QStringLiteral("click"), QStringLiteral("1") });
        const QString dialog = waitForWindow(QStringLiteral("User Sort Dialog"), program);
        QVERIFY2(!dialog.isEmpty(), "the sort dialog did not show");
        xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog });
        xdotool({ QStringLiteral("key"), QStringLiteral("Return") });
        QTest::qWait(500);
    } else {
        const QString wait = waitForWindow(QStringLiteral("Waiting for a node"), program);
        QVERIFY2(!wait.isEmpty(), "the wait window did not show");
    }
    QVERIFY(program.state() == QProcess::Running);

    QElapsedTimer clock;
    if (how == QLatin1String("exit")) {
        xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), main,
            QString::number(m_exitSpot.x()), QString::number(m_exitSpot.y()) });
        xdotool({ QStringLiteral("click"), QStringLiteral("1") });
    } else if (how == QLatin1String("alt+x")) {
        // The wait window (or the sort dialog) holds the keyboard.
        xdotool({ QStringLiteral("key"), QStringLiteral("alt+x") });
    } else if (how == QLatin1String("alt+x main")) {
        // The sysop gave the keyboard to the main window during the wait.
        xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), main });
        QTest::qWait(100);
        xdotool({ QStringLiteral("key"), QStringLiteral("alt+x") });
    } else {
        closeWindow(main);
    }
    clock.start();
    QVERIFY2(program.waitForFinished(5000), "the program did not end");
    QVERIFY2(clock.elapsed() < 500,
        qPrintable(QStringLiteral("ended %1 ms after the input").arg(clock.elapsed())));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(test::fileBytes(users), before);
    // Exit and Alt+X delete the name index; closing the window leaves it, to be
    // built anew at the next start.
    QCOMPARE(QFile::exists(index), how == QLatin1String("close"));
}

QTEST_MAIN(TestRealInput)

#include "tst_realinput.moc"
