// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardFixture.h"
#include "TestSupport.h"

#include "app/CommandLineGui.h"
#include "app/DisplayCheck.h"
#include "app/Startup.h"
#include "bbsfiles/BbsHome.h"
#include "bbsfiles/BbsState.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <cstdlib>
#include <map>

using namespace korvale;
using namespace korvale::test;

// Follows Korvale's arguments from parsing to start-up. Most checks call the parser, the step that
// applies its options, or the display decision inside this process and compare the results; the
// last two start the built program and judge it by its exit code and what it writes to standard
// error. The folders and the file they share are made once, before the other tests, and table rows
// refer to them by percent names that each test replaces with the real path. Since the parser only
// returns texts and an exit code, a refusal can be checked here without ending the test run.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test pairs a test with its table by the _data suffix, so both have to be renamed
    // together.
    void parse_data();
    void parse();
    void relativeBoardBecomesAbsolute();
    void boardFeedsStartUp();
    void displayGiven_data();
    void displayGiven();
    void noDisplayIsSaid();
    void screenshotWithoutABoardEnds_data();
    void screenshotWithoutABoardEnds();

private:
    // Has to stay without a USERS.DAT, because a later test expects the program to refuse it for
    // that reason. Its last part has to stay "board", which the relative path test passes as the
    // argument.
    QString m_board;
    QString m_blankBoard;
    QString m_file;
};

void TestCommandLine::initTestCase()
{
    m_board = makeTempDir() + QStringLiteral("/board");
    // The parser refuses a path that is no directory, so the folders must exist before any row
    // names them.
    QVERIFY(QDir().mkpath(m_board));
    // Start-up names the board without blanks, as the BBS does: this one cannot be reached.
    m_blankBoard = makeTempDir() + QStringLiteral("/my board");
    // This folder really exists, so a refusal can only come from the blank in its path and not
    // from a missing directory.
    QVERIFY(QDir().mkpath(m_blankBoard));
    // An existing file, so that the "is not a directory" answer is checked for a wrong kind of
    // entry as well as for a path that leads nowhere.
    m_file = makeTempDir() + QStringLiteral("/USERS.DAT");
    writeFile(m_file, QByteArray(10, 0));
}

// An empty output or error column demands that the parser's text is empty too, not merely that it
// goes unchecked. The board, page and verbose columns count only in rows that run; in the others
// they just fill the row.
void TestCommandLine::parse_data()
{
    // %BOARD%, %BLANK% and %FILE% stand for folders made in initTestCase.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("run");
    // 0 for runs, help and version; 2 for every refusal.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // a text the output holds
    QTest::addColumn<QString>("error"); // a text the error holds
    QTest::addColumn<QString>("board");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("verbose");

    const QString none;
    QTest::newRow("nothing") << QStringList {} << true << 0 << none << none << none << 0 << false;
    QTest::newRow("help") << QStringList { "--help" } << false << 0 << "--board <DIR>" << none << none << 0
                          << false;
    QTest::newRow("help names the board variable")
        << QStringList { "-h" } << false << 0 << "VELMORA" << none << none << 0 << false;
    // The wrong folder comes before --help and still gives exit code 0 and no error, so the parser
    // may not stop at the first bad value before it has looked for a request for help.
    QTest::newRow("help before a mistake") << QStringList { "--board", "/no/such", "--help" } << false << 0
                                           << "Usage: korvale" << none << none << 0 << false;
    // The text ends after "(revision " because the check is only for containment: the revision
    // itself may change freely, while a new version number needs a change in this row.
    QTest::newRow("version") << QStringList { "--version" } << false << 0 << "Korvale 1.14 (revision " << none
                             << none << 0 << false;
    QTest::newRow("board given") << QStringList { "--board", "%BOARD%" } << true << 0 << none << none
                                 << "%BOARD%" << 0 << false;
    // Covers the form with an equals sign as well. The expected board has no slash at its end, so
    // the parser must drop it.
    QTest::newRow("board given with a trailing slash")
        << QStringList { "--board=%BOARD%/" } << true << 0 << none << none << "%BOARD%" << 0 << false;
    QTest::newRow("board missing") << QStringList { "--board", "/no/such/board" } << false << 2 << none
                                   << "'/no/such/board' is not a directory" << none << 0 << false;
    QTest::newRow("board is a file") << QStringList { "--board", "%FILE%" } << false << 2 << none
                                     << "is not a directory" << none << 0 << false;
    QTest::newRow("board without its value") << QStringList { "--board" } << false << 2 << none
                                             << "Missing value after '--board'" << none << 0 << false;
    QTest::newRow("board with a blank") << QStringList { "--board", "%BLANK%" } << false << 2 << none
                                        << "without blanks" << none << 0 << false;
    QTest::newRow("unknown option") << QStringList { "--frobnicate" } << false << 2 << none
                                    << "Unknown option 'frobnicate'" << none << 0 << false;
    QTest::newRow("unknown short option")
        << QStringList { "-x" } << false << 2 << none << "Unknown option 'x'" << none << 0 << false;
    QTest::newRow("stray argument") << QStringList { "users.dat" } << false << 2 << none
                                    << "Unexpected argument 'users.dat'" << none << 0 << false;
    QTest::newRow("screenshot of a page") << QStringList { "--screenshot", "shot.png", "--page", "5" } << true
                                          << 0 << none << none << none << 5 << false;
    QTest::newRow("page out of range") << QStringList { "--screenshot", "s.png", "--page", "10" } << false
                                       << 2 << none << "not a page from 1 to 9" << none << 0 << false;
    // Page 0 is refused when typed, which leaves 0 free to mean that no page was given, as the
    // rows without --page expect.
    QTest::newRow("page before the first") << QStringList { "--screenshot", "s.png", "--page", "0" } << false
                                           << 2 << none << "not a page from 1 to 9" << none << 0 << false;
    QTest::newRow("page not a number") << QStringList { "--screenshot", "s.png", "--page", "F5" } << false
                                       << 2 << none << "not a page from 1 to 9" << none << 0 << false;
    QTest::newRow("repair without check") << QStringList { "--repair" } << false << 2 << none
                                          << "--repair goes with --check" << none << 0 << false;
    QTest::newRow("check with a screenshot")
        << QStringList { "--check", "--screenshot", "s.png" } << false << 2 << none
        << "does not go with --screenshot" << none << 0 << false;
    QTest::newRow("page alone") << QStringList { "--page", "4" } << false << 2 << none
                                << "--page goes with --screenshot" << none << 0 << false;
    // The test compares board, page and verbose only, so this row shows that the combination is
    // accepted and the board kept, not that the user's name arrives.
    QTest::newRow("history") << QStringList { "--history", "--user", "Anna", "--board", "%BOARD%" } << true
                             << 0 << none << none << "%BOARD%" << 0 << false;
    QTest::newRow("user without history") << QStringList { "--user", "Anna" } << false << 2 << none
                                          << "--user goes with --history" << none << 0 << false;
    // The value is there but holds just a blank, which must count as no name.
    QTest::newRow("user without a name") << QStringList { "--history", "--user", " " } << false << 2 << none
                                         << "--user needs a user's name" << none << 0 << false;
    QTest::newRow("history with a screenshot")
        << QStringList { "--history", "--screenshot", "s.png" } << false << 2 << none
        << "does not go with --screenshot" << none << 0 << false;
    QTest::newRow("verbose") << QStringList { "--verbose" } << true << 0 << none << none << none << 0 << true;
    // "offscreen" is the value of -platform and must not be reported as a stray argument, and none
    // of the Qt options may hide the --board that follows them.
    QTest::newRow("Qt's own options pass")
        << QStringList { "-platform", "offscreen", "-style=fusion", "-reverse", "--board", "%BOARD%" } << true
        << 0 << none << none << "%BOARD%" << 0 << false;
}

// Puts the real paths into the arguments and into the expected board alike, so that both sides of
// the comparison name the same folder.
void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, run);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, error);
    QFETCH(QString, board);
    QFETCH(int, page);
    QFETCH(bool, verbose);
    // The text is taken by value, so the fetched row stays as it was. The lambda returns a copy
    // too, although replace() itself gives a reference to the local text.
    const auto fill = [this](QString text) {
        return text.replace(QLatin1String("%BOARD%"), m_board)
            .replace(QLatin1String("%BLANK%"), m_blankBoard)
            .replace(QLatin1String("%FILE%"), m_file);
    };
    // The list begins with the program's name, as in main(). It must be passed over: a plain word
    // after it, such as users.dat, is refused as unexpected.
    QStringList args { QStringLiteral("/usr/bin/korvale") };
    for (const QString &a : arguments) {
        args << fill(a);
    }

    const CommandLine result = ParseCommandLine(args);
    QCOMPARE(result.run, run);
    QCOMPARE(result.exitCode, exitCode);
    if (output.isEmpty()) {
        QVERIFY(result.output.isEmpty());
    } else {
        QVERIFY2(result.output.contains(output), qPrintable(result.output));
    }
    if (error.isEmpty()) {
        QVERIFY(result.error.isEmpty());
    } else {
        QVERIFY2(result.error.contains(error), qPrintable(result.error));
        // Whatever the mistake was, the error also has to point the user to the help.
        QVERIFY(result.error.contains(QLatin1String("korvale --help")));
    }
    if (run) {
        // For a row without a board both sides are empty, so a board invented by the parser would
        // be noticed.
        QCOMPARE(result.options.board, fill(board));
        QCOMPARE(result.options.page, page);
        QCOMPARE(result.options.verbose, verbose);
    }
}

void TestCommandLine::relativeBoardBecomesAbsolute()
{
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_board + QStringLiteral("/..")));
    const CommandLine result
        = ParseCommandLine({ QStringLiteral("korvale"), QStringLiteral("--board"), QStringLiteral("board") });
    // The current folder belongs to the whole process. It goes back before the checks, because a
    // failed check leaves the function at once and later tests would then run in the wrong folder.
    QDir::setCurrent(before);
    QVERIFY(result.run);
    QCOMPARE(result.options.board, m_board);
}

void TestCommandLine::boardFeedsStartUp()
{
    // The board given on the command line reaches start-up through VELMORA, even
    // past an entry of that name in other letter case that start-up would read first.
    const QString board = makeTempDir();
    // The two boards differ in their number of users, so the count at the end tells which one was
    // opened: 3 for the board on the command line, 7 for the other.
    writeBoard(board, sampleUsers(3));
    const QString elsewhere = makeTempDir();
    writeBoard(elsewhere, sampleUsers(7));
    BoardEnvironment environment(elsewhere);
    ::setenv("velmora", elsewhere.toLocal8Bit().constData(), 1);

    const CommandLine commandLine
        = ParseCommandLine({ QStringLiteral("korvale"), QStringLiteral("--board"), board });
    QVERIFY(commandLine.run);
    ApplyCommandLine(commandLine.options);
    // Variable names differ by letter case here, so setting VELMORA alone would leave this entry
    // in place; applying the options has to remove it.
    QVERIFY(!std::getenv("velmora"));

    BbsState state;
    // Start-up is handed only the state and the program folder, not the options, so the board can
    // reach it only through the environment.
    StartProgram(state, environment.programDir().toStdString());
    QCOMPARE(state.board.bbsDir(), BoardDirFor(board.toStdString()));
    QCOMPARE(state.userCount, 3);
}

void TestCommandLine::displayGiven_data()
{
    QTest::addColumn<QStringList>("environment"); // NAME=value
    QTest::addColumn<QStringList>("arguments"); // after the program's name
    QTest::addColumn<bool>("given");
    QTest::newRow("nothing") << QStringList {} << QStringList {} << false;
    QTest::newRow("X11") << QStringList { "DISPLAY=:0" } << QStringList {} << true;
    QTest::newRow("Wayland") << QStringList { "WAYLAND_DISPLAY=wayland-0" } << QStringList {} << true;
    QTest::newRow("a platform named")
        << QStringList { "QT_QPA_PLATFORM=offscreen" } << QStringList {} << true;
    // A variable that is set but empty counts the same as one that is missing.
    QTest::newRow("empty variables") << QStringList { "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=" }
                                     << QStringList {} << false;
    QTest::newRow("-platform") << QStringList {} << QStringList { "-platform", "offscreen" } << true;
    QTest::newRow("--platform") << QStringList {} << QStringList { "--platform", "offscreen" } << true;
    // The option alone is not enough; it needs the platform's name after it.
    QTest::newRow("-platform without a name") << QStringList {} << QStringList { "-platform" } << false;
    QTest::newRow("other options only")
        << QStringList { "VELMORA=/srv/bbs" } << QStringList { "--board", "/srv/bbs", "--verbose" } << false;
}

// The lookup is passed in as a function, so the rows never touch this process's environment and
// the result does not depend on where the tests run.
void TestCommandLine::displayGiven()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(bool, given);
    std::vector<std::string> args { "korvale" };
    for (const QString &argument : arguments) {
        args.push_back(argument.toStdString());
    }
    std::map<std::string, std::string> variables;
    for (const QString &entry : environment) {
        // Splits at the first equals sign only. "DISPLAY=" becomes the name DISPLAY with an empty
        // value, so the lookup below returns an empty text for it and a null pointer only for
        // names not in the row.
        variables[entry.section(u'=', 0, 0).toStdString()] = entry.section(u'=', 1).toStdString();
    }
    QCOMPARE(DisplayGiven(args,
                 [&variables](const char *name) {
                     const auto it = variables.find(name);
                     return it == variables.end() ? nullptr : it->second.c_str();
                 }),
        given);
}

void TestCommandLine::noDisplayIsSaid()
{
    // The program as a desktop entry would start it outside a session: no
    // environment at all. It says why it cannot open its window and what to
    // do, instead of the platform's abort.
    QProcess program;
    program.setProcessEnvironment(QProcessEnvironment());
    program.start(QStringLiteral(KORVALE_BINARY_DIR "/korvale"), {});
    QVERIFY(program.waitForFinished(30000));
    // An abort by the platform would show up here as a crash, before the exit code is compared.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), NoDisplayExit);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    const QString error = QString::fromLocal8Bit(program.readAllStandardError());
    // The whole of standard error is compared, so not even a message from Qt may appear beside the
    // program's own text.
    QCOMPARE(error, QString::fromStdString(NoDisplayText()));
    QVERIFY(error.startsWith(QStringLiteral("korvale: no display: ")));
    for (const char *advice : { "DISPLAY", "WAYLAND_DISPLAY", "-platform" }) {
        QVERIFY2(error.contains(QLatin1String(advice)), advice);
    }
    // What needs no window still answers.
    program.start(QStringLiteral(KORVALE_BINARY_DIR "/korvale"), { QStringLiteral("--version") });
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 0);
}

void TestCommandLine::screenshotWithoutABoardEnds_data()
{
    QTest::addColumn<QStringList>("arguments"); // %BOARD%: a folder without USERS.DAT
    QTest::addColumn<bool>("byVariable"); // KORVALE_SCREENSHOT with KORVALE_SCREENSHOT_EXIT
    QTest::addColumn<QString>("why");
    QTest::newRow("no board") << QStringList { "--screenshot", "%SHOT%" } << false
                              << "give --board DIR or set VELMORA.";
    QTest::newRow("no USERS.DAT") << QStringList { "--board", "%BOARD%", "--screenshot", "%SHOT%" } << false
                                  << "%BOARD% holds no USERS.DAT: is it the BBS directory?";
    // No arguments at all: the request for a picture comes from the environment alone and must end
    // the same way.
    QTest::newRow("through the variables") << QStringList {} << true << "give --board DIR or set VELMORA.";
}

void TestCommandLine::screenshotWithoutABoardEnds()
{
    // Nobody answers the start dialog of a run that takes a picture and ends
    // (often without a screen): it says what is missing and ends.
    QFETCH(QStringList, arguments);
    QFETCH(bool, byVariable);
    QFETCH(QString, why);
    const QString shot = makeTempDir() + QStringLiteral("/shot.png");
    for (QString &argument : arguments) {
        argument.replace(QStringLiteral("%BOARD%"), m_board).replace(QStringLiteral("%SHOT%"), shot);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A VELMORA set for whoever runs the tests would supply a board, and the run would no longer
    // lack one.
    environment.remove(QStringLiteral("VELMORA"));
    // Naming a platform gets the run past the display check, so that it ends over the board and
    // not over a missing display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), makeTempDir());
    if (byVariable) {
        environment.insert(QStringLiteral("KORVALE_SCREENSHOT"), shot);
        environment.insert(QStringLiteral("KORVALE_SCREENSHOT_EXIT"), QStringLiteral("1"));
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KORVALE_BINARY_DIR "/korvale"), arguments);
    const bool ended = program.waitForFinished(20000);
    // A run stuck in the dialog would not end by itself, so it is killed and waited for before the
    // check below reports it.
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    QVERIFY2(ended, "waits in the start dialog");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 2);
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()),
        QStringLiteral("korvale: no board to open without the start dialog: ")
            + QString(why).replace(QStringLiteral("%BOARD%"), m_board) + QLatin1Char('\n'));
    // A refused run must not leave a picture behind.
    QVERIFY(!QFile::exists(shot));
}

// Without a GUI application the tests themselves need no display; the programs they start get
// their own environment.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
