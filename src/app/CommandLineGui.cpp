// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLineGui.h"

#include "app/Startup.h"
#include "bbsfiles/BbsHome.h"
#include "bbsfiles/BbsState.h"
#include "bbsfiles/BoardCheck.h"
#include "bbsfiles/Board.h"
#include "bbsfiles/ChangeHistory.h"
#include "bbsfiles/UserBase.h"
#include "dos/CodePage437.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/DosPath.h"
#include "dos/TextHelpers.h"
#include "dos/WriteGate.h"
#include "widgets/LoggingGui.h"
#include "widgets/MainPagesGui.h"

#include "KorvaleRevision.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace korvale {

namespace {

// Options the application object takes for itself; the parser only lets them pass.
const QStringList QtValueOptions
    = { QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
          QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"), QStringLiteral("geometry"),
          QStringLiteral("qwindowtitle"), QStringLiteral("title"), QStringLiteral("qwindowicon"),
          QStringLiteral("icon"), QStringLiteral("display"), QStringLiteral("session"),
          QStringLiteral("style"), QStringLiteral("stylesheet"), QStringLiteral("qmljsdebugger") };
// Kept apart from the options with a value, because the parser must know whether the next argument
// belongs to the option: "-style fusion" takes two arguments, "-sync" one.
const QStringList QtFlagOptions = { QStringLiteral("reverse"), QStringLiteral("widgetcount"),
    QStringLiteral("nograb"), QStringLiteral("dograb"), QStringLiteral("sync") };

const QString HelpTail
    = QStringLiteral("\nEnvironment:\n"
                     "  VELMORA           The board directory when --board is not given.\n"
                     "  XDG_STATE_HOME    Korvale keeps its own folder in $XDG_STATE_HOME/korvale\n"
                     "                    (default ~/.local/state/korvale).\n"
                     "  QT_LOGGING_RULES  Switches the diagnostics on, e.g. \"korvale.files.info=true\".\n");

// "1 to 3 and 9 the Tools pages (F1..F3, F9)": the keys of a notebook's
// pages, each run of keys without a gap as one stretch.
QString pageKeys(Notebook notebook, const QString &pages)
{
    QStringList numbers;
    QStringList keys;
    // first and last bound the run being collected; first == 0 means that none is open, so 0
    // cannot serve as a page key here.
    int first = 0;
    int last = 0;
    const auto flush = [&]() {
        if (first == 0) {
            return;
        }
        numbers << (first == last ? QString::number(first) : QStringLiteral("%1 to %2").arg(first).arg(last));
        keys << (first == last ? QStringLiteral("F%1").arg(first)
                               : QStringLiteral("F%1..F%2").arg(first).arg(last));
    };
    // Pages of the other notebook are passed over without ending a run. The runs come out whole
    // only while MainPages lists a notebook's keys in ascending order, since a key joins a run
    // only when it is last + 1: after 1, 2, 3 the key 9 closes "1 to 3" and opens a run of its
    // own.
    for (const MainPage &page : MainPages) {
        if (page.notebook != notebook) {
            continue;
        }
        if (first != 0 && page.key == last + 1) {
            last = page.key;
            continue;
        }
        flush();
        first = last = page.key;
    }
    // The last run has no later page to close it.
    flush();
    QString numberText = numbers.join(QStringLiteral(", "));
    // Turns the last comma into "and": "1 to 3, 5, 9" becomes "1 to 3, 5 and 9". A single run has
    // no comma and stays as it is.
    const qsizetype lastComma = numberText.lastIndexOf(QStringLiteral(", "));
    if (lastComma >= 0) {
        numberText.replace(lastComma, 2, QStringLiteral(" and "));
    }
    return QStringLiteral("%1 %2 (%3)").arg(numberText, pages, keys.join(QStringLiteral(", ")));
}

// A result that ends the program instead of starting it: run is false, and the texts are handed
// back for the caller rather than printed here.
CommandLine stop(int exitCode, const QString &output, const QString &error = QString())
{
    CommandLine result;
    result.run = false;
    result.exitCode = exitCode;
    result.output = output;
    result.error = error;
    return result;
}

// The way ParseCommandLine refuses its arguments: the text goes to the error side with the exit
// code for a wrong command line, and the normal output stays empty.
CommandLine mistake(const QString &text)
{
    return stop(CommandLineErrorExit, QString(),
        QStringLiteral("korvale: %1\nTry 'korvale --help' for more information.\n").arg(text));
}

// The help text with the program's own name in its usage line (the parser
// would take it from an application object, which does not exist yet).
QString helpText(const QCommandLineParser &parser)
{
    QString text = parser.helpText();
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    // Replaces the first line alone, and only when it has the expected heading; any other first
    // line stays as the parser wrote it.
    if (text.startsWith(QLatin1String("Usage: ")) && lineEnd > 0) {
        text.replace(0, lineEnd, QStringLiteral("Usage: korvale [options]"));
    }
    return text + HelpTail;
}

} // namespace

QString VersionText()
{
    // Both values go in with one call of arg(), so a '%' in the version cannot be taken for the
    // second place marker. The two macros must be string literals, because QStringLiteral accepts
    // nothing else.
    return QStringLiteral("Korvale %1 (revision %2)")
        .arg(QStringLiteral(KORVALE_VERSION), QStringLiteral(KORVALE_REVISION));
}

// Turns the arguments into options or into a result that ends the program, and changes nothing
// outside: ApplyCommandLine and the Run functions act on the options later. The checks go in order
// and the first mistake is the one reported.
CommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Single-dash options are whole names, as Qt's own -platform and -style are.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Korvale edits the user base of a Velmora BBS and watches its nodes while they run."));
    const QCommandLineOption help({ QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?") },
        QStringLiteral("Shows this help and ends."));
    const QCommandLineOption version(
        QStringLiteral("version"), QStringLiteral("Shows the version and ends."));
    const QCommandLineOption board(QStringLiteral("board"),
        QStringLiteral("The board directory (the BBS home). Without it VELMORA names the board."),
        QStringLiteral("DIR"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
        QStringLiteral("Saves a picture of the window to FILE once it has started, then ends."),
        QStringLiteral("FILE"));
    const QCommandLineOption page(QStringLiteral("page"),
        QStringLiteral("The page for --screenshot, as its key picks it: %1, %2.")
            .arg(pageKeys(Notebook::Tools, QStringLiteral("the Tools pages")),
                pageKeys(Notebook::UserEditor, QStringLiteral("the user editor's pages"))),
        QStringLiteral("N"));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
        QStringLiteral("Logs the file opens, lock waits, renames, index rebuilds and the looks for the "
                       "nodes' open files to standard error."));
    const QCommandLineOption check(QStringLiteral("check"),
        QStringLiteral("Checks the board's files, prints what is broken and ends: exit code 0 clean, 1 "
                       "problems found, 2 could not check. Needs no display."));
    const QCommandLineOption repair(QStringLiteral("repair"),
        QStringLiteral("With --check: repairs what can be repaired safely (the name index, Korvale's "
                       "leftover files, a torn tail of USERS.DAT, orphan flagged-files databases)."));
    const QCommandLineOption history(QStringLiteral("history"),
        QStringLiteral("Prints the history of the changes Korvale wrote to the user base, oldest first, and "
                       "ends. Needs no display."));
    const QCommandLineOption user(QStringLiteral("user"),
        QStringLiteral("With --history: the changes of this user alone."), QStringLiteral("NAME"));
    parser.addOptions({ help, version, board, screenshot, page, verbose, check, repair, history, user });
    for (const QString &name : QtValueOptions) {
        // The value name is what makes the parser take the next argument along. What is parsed for
        // these options is not read again here; they are declared so that parse() does not refuse
        // them as unknown.
        QCommandLineOption passed(name, QString(), QStringLiteral("value"));
        passed.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(passed);
    }
    for (const QString &name : QtFlagOptions) {
        QCommandLineOption passed(name);
        passed.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(passed);
    }

    // parse() reports a mistake through its return value, where process() would print the text and
    // end the program itself.
    if (!parser.parse(arguments)) {
        return mistake(parser.errorText());
    }
    // Help and version come before the rules on combinations, so "--help --repair" shows the help
    // instead of complaining that --check is absent. An unknown option is still refused first, and
    // help wins over version.
    if (parser.isSet(help)) {
        return stop(0, helpText(parser));
    }
    if (parser.isSet(version)) {
        return stop(0, VersionText() + QLatin1Char('\n'));
    }
    // A board given without its option, as in "korvale /bbs", ends here instead of being ignored
    // while VELMORA names another one.
    if (!parser.positionalArguments().isEmpty()) {
        return mistake(
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst()));
    }

    CommandLine result;
    CommandLineOptions &options = result.options;
    options.verbose = parser.isSet(verbose);
    options.check = parser.isSet(check);
    options.repair = parser.isSet(repair);
    if (options.repair && !options.check) {
        return mistake(QStringLiteral("--repair goes with --check."));
    }
    if (options.check && (parser.isSet(screenshot) || parser.isSet(page))) {
        return mistake(
            QStringLiteral("--check opens no window: it does not go with --screenshot or --page."));
    }
    if (parser.isSet(board)) {
        const QString given = parser.value(board);
        const QFileInfo info(given);
        if (given.isEmpty() || !info.isDir()) {
            return mistake(QStringLiteral("--board: '%1' is not a directory.").arg(given));
        }
        // Absolute and cleaned, so the board does not depend on the current folder later: "../bbs"
        // given in /home/x becomes "/home/bbs".
        options.board = QDir::cleanPath(info.absoluteFilePath());
        // The same local 8-bit bytes that ApplyCommandLine later puts into the environment, so the
        // name tested is the name used.
        const QByteArray local = options.board.toLocal8Bit();
        if (!BoardNameReaches(local.toStdString())) {
            return mistake(
                QStringLiteral("--board: '%1' cannot be the board: Korvale names the board as the BBS "
                               "does, in capitals and without blanks (%2), and that name does not "
                               "lead to this directory.")
                    .arg(options.board, QString::fromStdString(BoardDirFor(local.toStdString()))));
        }
    }
    options.history = parser.isSet(history);
    if (parser.isSet(user)) {
        if (!options.history) {
            return mistake(QStringLiteral("--user goes with --history."));
        }
        options.user = parser.value(user);
        // The blanks are cut for this test alone: a name of nothing but blanks is refused, while
        // options.user keeps the text as it was given.
        if (options.user.trimmed().isEmpty()) {
            return mistake(QStringLiteral("--user needs a user's name."));
        }
    }
    if (options.history && options.check) {
        return mistake(QStringLiteral("--history and --check are two runs: give one of them."));
    }
    // --page needs no test of its own: without --screenshot it is refused below, and with it the
    // run ends here.
    if (options.history && parser.isSet(screenshot)) {
        return mistake(QStringLiteral("--history opens no window: it does not go with --screenshot."));
    }
    if (parser.isSet(page)) {
        bool ok = false;
        const int n = parser.value(page).toInt(&ok);
        // toInt clears ok for text such as "3x", which would otherwise pass as the number 0;
        // PageForKey then decides whether a page has that key.
        if (!ok || !PageForKey(n)) {
            return mistake(QStringLiteral("--page: '%1' is not a page from %2 to %3.")
                               .arg(parser.value(page))
                               .arg(FirstPageKey)
                               .arg(LastPageKey));
        }
        if (!parser.isSet(screenshot)) {
            return mistake(QStringLiteral("--page goes with --screenshot."));
        }
        options.page = n;
    }
    if (parser.isSet(screenshot)) {
        options.screenshot = parser.value(screenshot);
        // The parser accepts "--screenshot=" as an option with an empty value, so the empty name
        // has to be caught here.
        if (options.screenshot.isEmpty()) {
            return mistake(QStringLiteral("--screenshot needs a file name."));
        }
    }
    return result;
}

namespace {

// The first record of the user base whose name is `name` (letter case aside); -1 for none.
std::int32_t findUserByName(const Board &board, const std::string &name)
{
    DosFile file;
    if (OpenUserBase(board, UserBasePurpose::Reading, file) != DosOk) {
        return -1;
    }
    const std::string wanted = UpperText(name);
    // Reads 1024 records at a time rather than one by one: 2500 records take three reads, of 1024,
    // 1024 and 452 records.
    constexpr std::size_t Block = 1024;
    std::vector<std::uint8_t> bytes(Block * UserRecord::Size);
    UserRecord record;
    try {
        // The division leaves out an unfinished record at the end of the file, and the cap bounds
        // the scan however large the file is.
        const std::int64_t records = std::min<std::int64_t>(
            file.size() / static_cast<std::int64_t>(UserRecord::Size), MaxUserRecords);
        for (std::int64_t first = 0; first < records; first += static_cast<std::int64_t>(Block)) {
            const auto count = static_cast<std::size_t>(std::min<std::int64_t>(Block, records - first));
            // A short read, as when the file shrinks during the scan, gives up: the rest of the
            // buffer would still hold names of the block before.
            if (file.readAt(first * static_cast<std::int64_t>(UserRecord::Size), bytes.data(),
                    count * UserRecord::Size)
                != count * UserRecord::Size) {
                return -1;
            }
            for (std::size_t i = 0; i < count; ++i) {
                std::copy_n(bytes.data() + i * UserRecord::Size, UserRecord::Size, record.bytes.begin());
                if (UpperText(record.get(UserRecord::UserName)) == wanted) {
                    // The record number is the start of the block plus the place in it: i = 5 in
                    // the second block is 1024 + 5 = 1029. Of two users with the same name the
                    // first one is found.
                    return static_cast<std::int32_t>(first + static_cast<std::int64_t>(i));
                }
            }
        }
    } catch (const IoError &) {
    }
    // Also reached after a read error, so -1 does not prove that the name is absent;
    // RunHistoryCommand then goes by the names in the history.
    return -1;
}

QString shown(const std::string &cp437)
{
    return QString::fromStdString(Cp437ToUtf8(cp437));
}

} // namespace

// Prints nothing itself: the lines and the warnings are collected in the result for the caller. It
// does not claim the board and opens the user base for reading.
CommandLine RunHistoryCommand(const CommandLineOptions &options)
{
    CommandLine result;
    result.run = false;
    // Puts --board into the environment itself, so EnvDirectory is the one source of the board
    // whether the option or the variable named it.
    if (!options.board.isEmpty()) {
        SetBoardVariable(options.board.toLocal8Bit().toStdString());
    }
    const std::string bbsDir = EnvDirectory(BoardVariable);
    if (bbsDir.empty()) {
        result.exitCode = CommandLineErrorExit;
        result.error = QStringLiteral("korvale: no board: give --board DIR or set VELMORA.\n");
        return result;
    }
    const std::string programDir = DefaultProgramDir();
    DosPath::setDeviceRoot(programDir);
    // The board's folder as start-up names it; nothing is made for a board
    // that has none.
    const std::string real = DosRealPath(bbsDir);
    if (real.empty()) {
        result.exitCode = CommandLineErrorExit;
        result.error = QStringLiteral("korvale: the board directory %1 does not exist.\n")
                           .arg(QString::fromLocal8Bit(bbsDir.c_str()));
        return result;
    }
    // The board's own folder is named after the resolved path, so two names that lead to the same
    // directory share one history. ExistingBoardFolder builds the name the same way; the two must
    // stay alike.
    const Board board(programDir, bbsDir, programDir + BoardFolderName(real) + "/");
    const HistoryRead history = ReadHistory(board);
    // Skipped lines and a problem in the settings are warnings: both are added to the error text,
    // and the history that could be read is still shown.
    if (history.skipped > 0) {
        result.error += QStringLiteral("korvale: %1\n").arg(QString::fromStdString(SkippedHistoryText(history.skipped)));
    }
    if (const std::string problem = ReadHistorySettings(programDir).problem; !problem.empty()) {
        result.error += QStringLiteral("korvale: %1\n").arg(QString::fromLocal8Bit(problem.c_str()));
    }

    std::vector<HistoryEntry> lines; // oldest first
    QString nothing = QStringLiteral("No change is recorded for this board.\n");
    if (options.user.isEmpty()) {
        lines = history.entries;
    } else {
        std::string name;
        const QByteArray utf8 = options.user.toUtf8();
        // Names are compared in the board's own code page, so the name typed has to be converted
        // first. One that does not convert could match no record.
        if (!Utf8ToCp437(utf8.toStdString(), name)) {
            result.exitCode = 1;
            result.error += QStringLiteral("korvale: '%1' cannot be a user's name: it holds characters a "
                                           "DOS board cannot hold.\n")
                                .arg(options.user);
            return result;
        }
        const std::int32_t number = findUserByName(board, name);
        if (number >= 0) {
            // Asked for by record number once the user is found, then turned round, because the
            // output runs oldest first.
            lines = UserHistory(history.entries, number);
            std::reverse(lines.begin(), lines.end());
        } else {
            // Gone from the user base (a crunch removed the user): the lines
            // that name the user.
            for (const HistoryEntry &entry : history.entries) {
                // Entries with a negative user number stay out, even when their name fits. The
                // others keep the order of the history, so this branch needs no reversal.
                if (entry.user >= 0 && UpperText(entry.name) == UpperText(name)) {
                    lines.push_back(entry);
                }
            }
            if (lines.empty()) {
                result.exitCode = 1;
                result.error
                    += QStringLiteral("korvale: no user named '%1' is on this board or in its history.\n")
                           .arg(options.user);
                return result;
            }
        }
        // Replaces the message about the whole board: an empty list from here on means that the
        // user exists but has no recorded change.
        nothing = QStringLiteral("No change of %1 is recorded.\n").arg(shown(name));
    }
    for (const HistoryEntry &entry : lines) {
        result.output += shown(DescribeHistoryEntry(entry)) + QLatin1Char('\n');
    }
    // An empty history is an answer and not a mistake: the message goes to the normal output and
    // the exit code is left alone.
    if (lines.empty()) {
        result.output = nothing;
    }
    return result;
}

// Has to run before RunBoardCheck, which reads the board from the environment and not from the
// options. Without --board the variable stays as the user set it.
void ApplyCommandLine(const CommandLineOptions &options)
{
    if (!options.board.isEmpty()) {
        SetBoardVariable(options.board.toLocal8Bit().toStdString());
    }
    if (options.verbose) {
        EnableVerboseLoggingGui();
    }
}

namespace {

// A line of the report for the terminal: the board's texts are code page 437.
void printLine(const std::string &line)
{
    // The converted bytes live in a temporary that lasts until fputs returns, so the pointer must
    // not be kept beyond this statement.
    std::fputs(QString::fromStdString(Cp437ToUtf8(line)).toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
}

void printReport(const Board &board, const BoardCheckReport &report)
{
    for (const std::string &line : BoardCheckReportLines(board, report)) {
        printLine(line);
    }
}

// The board's folder in the program folder when it exists; the check alone
// creates nothing.
std::string ExistingBoardFolder(const std::string &programDir, const std::string &bbsDir)
{
    const std::string real = DosRealPath(bbsDir);
    if (real.empty()) {
        return {};
    }
    const std::string folder = programDir + BoardFolderName(real) + "/";
    // An empty string stands for both a board that does not resolve and a folder not made yet; the
    // Board is then built without one.
    return DosDirectoryExists(folder) ? folder : std::string();
}

} // namespace

// Checks the board and prints the report; with --repair it then claims the board, checks again,
// repairs finding by finding and checks a last time. The exit code comes from the last check made.
int RunBoardCheck(const CommandLineOptions &options)
{
    // --board has become VELMORA (ApplyCommandLine); without either, the board
    // is the current folder, as for the window.
    const std::string bbsDir = EnvDirectory(BoardVariable);
    const std::string programDir = DefaultProgramDir();
    DosPath::setDeviceRoot(programDir);
    const Board board(programDir, bbsDir, ExistingBoardFolder(programDir, bbsDir));
    const BoardCheckReport report = CheckBoard(board);
    printReport(board, report);
    // With nothing to repair, or a check that could not be made, the run ends before the board is
    // claimed. Findings that have no repair still count in the exit code.
    if (!options.repair || !report.checked || report.repairable() == 0) {
        return BoardCheckExitCode(report);
    }

    // Repairs write: the board is claimed as the window claims it, and
    // another Korvale working on it leaves it untouched.
    IgnoreFileSizeSignal();
    BbsState state;
    state.board = Board(programDir, bbsDir, {});
    // The function given answers yes to whatever ClaimBoard asks, as this run has no window to ask
    // in. Any access but Writing ends the run without a repair, with the exit code of the first
    // check.
    if (ClaimBoard(state, [](long) { return true; }) != BoardAccess::Writing) {
        printLine("No repair made: " + ReadOnlyBoardReason());
        return BoardCheckExitCode(report);
    }
    printLine("Repairs:");
    // The claim itself removes leftovers, so they are listed here as part of the repairs; the
    // check below may no longer find them.
    for (const std::string &removed : RemovedLeftovers()) {
        printLine("  Deleted the leftover " + removed);
    }
    // What the claim settled (leftovers of a crash) is gone: the rest is repaired one by one.
    const BoardCheckReport current = CheckBoard(state.board);
    // Goes through the list as it was before the first repair. A repair that fails is reported,
    // and the loop goes on with the next finding.
    for (const BoardFinding &finding : current.findings) {
        if (finding.repair == BoardRepair::None) {
            continue;
        }
        const BoardRepairResult result = RepairBoardFinding(state.board, finding, &state.newUserCount);
        printLine(std::string(result.done ? "  " : "  Not repaired: ") + result.text);
    }
    // Looks at the files again instead of counting successes, so the exit code tells the state the
    // board is left in: if two of three findings were repaired, the third still shows.
    const BoardCheckReport after = CheckBoard(state.board);
    printLine("After the repairs:");
    printReport(state.board, after);
    return BoardCheckExitCode(after);
}

} // namespace korvale
