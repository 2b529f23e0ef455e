// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StartBoard.h"

#include "app/Startup.h"
#include "dos/DosFile.h"
#include "dos/DosPath.h"
#include "dos/TextHelpers.h"

#include <climits>
#include <filesystem>
#include <unistd.h>

extern char **environ;

namespace korvale {

namespace {

bool endsInSeparator(const std::string &folder)
{
    return !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
}

// "cannot be the board: ..." after the folder, for a name that does not lead back.
std::string nameRuleText(const BoardFolderCheck &check)
{
    return "Korvale names a board as the BBS does, in capitals and without blanks: " + check.named
        + (check.reached.empty() ? std::string(", and that leads to no folder")
                                 : ", and that leads to " + check.reached + ", another folder");
}

// The text without the blanks before and after it: the padding of a variable's
// value, which the board's name leaves out as well.
std::string withoutPadding(const std::string &text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

BoardFolderCheck CheckBoardFolder(const std::string &folder)
{
    BoardFolderCheck check;
    check.named = BoardDirFor(folder);
    if (RemoveBlanks(folder).empty() || !DosDirectoryExists(folder)) {
        check.state = BoardFolderState::NotAFolder;
        check.text = folder + " is no folder here.";
        return check;
    }
    if (!DosFileExists(folder + (endsInSeparator(folder) ? "" : "/") + "USERS.DAT")) {
        check.state = BoardFolderState::NoUserBase;
        check.text = folder + " holds no USERS.DAT: is it the BBS directory?";
        return check;
    }
    // Start-up looks for the board's files in the folder as it was written
    // (blanks removed) before any other spelling, and so does this check.
    std::string written = RemoveBlanks(folder);
    if (written.back() != '\\') {
        written += '\\';
    }
    DosPath::preferSpelling(check.named, written);
    check.reached = DosRealPath(check.named);
    if (!check.reached.empty() && check.reached == DosRealPath(folder)) {
        check.state = BoardFolderState::Usable;
        return check;
    }
    check.state
        = check.reached.empty() ? BoardFolderState::NameLeadsNowhere : BoardFolderState::NameLeadsElsewhere;
    check.text = folder + " cannot be the board: " + nameRuleText(check)
        + ". Give the folder a name without blanks.";
    return check;
}

StartBoardChoice StartBoardFor(const std::vector<std::string> &environment)
{
    StartBoardChoice choice;
    // The entry start-up reads: the first whose name is the variable's in any
    // letter case.
    const std::string key = UpperText(BoardVariable);
    const std::string *given = nullptr;
    for (const std::string &entry : environment) {
        const std::size_t eq = entry.find('=');
        if (eq != std::string::npos && UpperText(entry.substr(0, eq)) == key) {
            given = &entry;
            choice.given = entry.substr(eq + 1);
            break;
        }
    }
    if (!given || RemoveBlanks(choice.given).empty()) {
        return choice;
    }
    BoardFolderCheck check = CheckBoardFolder(choice.given);
    // " /srv/bbs" names the board /SRV/BBS\ as well: blanks around the value
    // are no part of any folder's name.
    if (const std::string padded = withoutPadding(choice.given);
        check.state == BoardFolderState::NotAFolder && padded != choice.given) {
        check = CheckBoardFolder(padded);
    }
    switch (check.state) {
    case BoardFolderState::Usable:
        choice.open = true;
        break;
    case BoardFolderState::NotAFolder:
        choice.reason = BoardVariable + " names " + choice.given + ", which is no folder here.";
        break;
    case BoardFolderState::NoUserBase:
        choice.reason = check.text;
        break;
    case BoardFolderState::NameLeadsElsewhere:
    case BoardFolderState::NameLeadsNowhere:
        // Never another folder in its place, and never an empty board.
        choice.notice = BoardVariable + " names the board " + choice.given + ", but " + nameRuleText(check)
            + ". Korvale opens no board in its place: choose the board, or give its folder a name "
              "without blanks.";
        break;
    }
    return choice;
}

std::string RememberedBoardFolder(const std::string &given)
{
    const std::string board
        = CheckBoardFolder(given).state == BoardFolderState::NotAFolder ? withoutPadding(given) : given;
    // From the root already, or on a drive letter (which leads through the
    // program folder, wherever the start is).
    const bool drive = board.size() >= 2 && board[1] == ':'
        && ((board[0] >= 'A' && board[0] <= 'Z') || (board[0] >= 'a' && board[0] <= 'z'));
    if (board.empty() || board.front() == '/' || board.front() == '\\' || drive) {
        return board;
    }
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) {
        return {};
    }
    const std::string whole = std::string(cwd) + (cwd[1] ? "/" : "") + board;
    if (!CheckBoardFolder(whole).usable()) {
        return {};
    }
    // "sub/../bbs" written shorter, where the shorter name is the same folder
    // (it is not when "sub" is a link).
    std::string tidy = std::filesystem::path(whole).lexically_normal().string();
    while (tidy.size() > 1 && tidy.back() == '/') {
        tidy.pop_back();
    }
    return DosRealPath(tidy) == DosRealPath(whole) ? tidy : whole;
}

std::string UnattendedStartProblem(const StartBoardChoice &choice)
{
    if (choice.open) {
        return {};
    }
    const std::string why = !choice.notice.empty() ? choice.notice
        : !choice.reason.empty()                   ? choice.reason
                                                   : "give --board DIR or set " + BoardVariable + ".";
    return "korvale: no board to open without the start dialog: " + why + "\n";
}

StartBoardChoice StartBoardFromProcess()
{
    std::vector<std::string> environment;
    for (char **e = environ; e && *e; ++e) {
        environment.emplace_back(*e);
    }
    return StartBoardFor(environment);
}

} // namespace korvale
