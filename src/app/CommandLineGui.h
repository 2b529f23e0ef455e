// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace korvale {

// What the command line asks of a run that opens the window.
struct CommandLineOptions
{
    QString board; // the board directory, absolute; empty: VELMORA as it stands
    QString screenshot; // a picture of the window is saved there, then the program ends
    int page = 0; // the page of the picture by its key (1 for F1, MainPages); 0 the opening page
    bool verbose = false;
    // --check: the board check runs instead of the window (no display needed);
    // --repair with it repairs what may be repaired safely.
    bool check = false;
    bool repair = false;
    bool history = false; // print the board's history of changes and end (no window, no display)
    QString user; // --history of this user alone
};

// The parsed command line: either a run with its options, or an answer that
// ends the program at once (help, version, a mistake) before any window opens.
struct CommandLine
{
    bool run = true;
    int exitCode = 0;
    QString output; // for standard output: help and version texts
    QString error; // for standard error: what was wrong
    CommandLineOptions options;
};

// The exit code of a command line that cannot be used.
constexpr int CommandLineErrorExit = 2;

// Parses the arguments, the program's name first. Qt's own window options
// (-platform, -style, -display ...) are let through for the application.
// Needs no application object, so that --help and --version work without a display.
CommandLine ParseCommandLine(const QStringList &arguments);

// "Korvale 1.14" and the revision the program was built from.
QString VersionText();

// --history: the board's history of changes as text, oldest first (with
// --user, the changes of that user alone, followed through crunches and
// sorts); run = false, exit code 0, or 1 when no user of that name is on the
// board nor in its history, 2 when the board cannot be found. Reads only: no
// application object, no window, no display.
CommandLine RunHistoryCommand(const CommandLineOptions &options);

// Puts the options into effect before the window starts: the board becomes
// VELMORA (start-up reads the board from there, whichever way it was given),
// and --verbose switches the diagnostics on.
void ApplyCommandLine(const CommandLineOptions &options);

// Runs the board check of --check (after ApplyCommandLine) without any
// application object, printing the report to standard output. The exit code:
// 0 clean, 1 problems found (or left after the repairs), 2 could not check.
int RunBoardCheck(const CommandLineOptions &options);

} // namespace korvale
