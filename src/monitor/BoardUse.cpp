// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/BoardUse.h"

#include "dos/DosFile.h"

namespace korvale {

// Finds the programs that have the board open and words the answer for display. ScanBoardUse
// builds one query from the identity of the user base and the real path of the board's folder,
// scans once and sorts the answer into a BoardUse. BoardUseText makes two captions from that
// without looking at the system again.
BoardUse ScanBoardUse(const Board &board)
{
    OpenFileQuery query;
    query.label = "the board";
    const FileIdentity users = IdentityOfPath(board.userBase());
    if (users.known()) {
        query.files.push_back(users);
    }
    query.folder = DosRealPath(board.bbsDir());
    if (query.folder == "/") {
        query.folder.clear(); // a board at the root would count every program
    }
    BoardUse use;
    if (query.files.empty() && query.folder.empty()) {
        return use;
    }
    const OpenFileScan scan = ScanOpenFiles(query);
    use.programs = scan.users();
    if (users.known()) {
        // The user base, when known, is the first file put into the query, hence index 0.
        use.userBaseHolders = scan.holdersOf(0);
    }
    use.hiddenProcesses = scan.hiddenProcesses;
    use.hiddenByMount = scan.hiddenByMount;
    return use;
}

BoardUseCaptions BoardUseText(const BoardUse &use)
{
    BoardUseCaptions captions;
    captions.programs = std::to_string(use.programs.size());
    if (use.hiddenByMount) {
        captions.programs += " (other users' processes are hidden)";
    } else if (use.hiddenProcesses > 0) {
        captions.programs += " (" + std::to_string(use.hiddenProcesses)
            + (use.hiddenProcesses == 1 ? " process" : " processes") + " of other users not visible)";
    }
    if (!use.userBaseHolders.empty()) {
        captions.userBase = HoldersText(use.userBaseHolders);
    } else {
        // While processes are hidden, an empty list does not prove that nobody holds the file.
        captions.userBase = use.hiddenProcesses > 0 || use.hiddenByMount ? "none seen" : "none";
    }
    return captions;
}

} // namespace korvale
