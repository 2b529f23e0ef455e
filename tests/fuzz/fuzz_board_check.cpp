// SPDX-License-Identifier: GPL-3.0-or-later
// The board check over a whole board (BoardInput.h: every file the check reads,
// in one input; a name STATE/<name> or KORVALE.* is a file of Korvale's folder of
// the board), and each repair it offers: the check changes nothing, its
// lines carry no control byte, a repair changes only what it says and loses no
// byte, and a repair that is done leaves its finding gone.
// Seeds: @ USERS.* KORVALE.IDX FLAGS/*.DAT *.CFG LASTCALL.DAT BBS.DAT Velmora.Cf?

#include "BoardInput.h"
#include "FuzzBoard.h"

#include "bbsfiles/BoardCheck.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

using namespace korvale;
namespace fs = std::filesystem;

namespace {

// An input file named STATE/<name> goes into Korvale's folder of the board.
constexpr const char *StatePrefix = "STATE/";

using Snapshot = std::map<std::string, std::vector<std::uint8_t>>;

Snapshot snapshot(const std::string &dir)
{
    Snapshot files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(dir, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file()) {
            std::ifstream in(it->path(), std::ios::binary);
            files[fs::relative(it->path(), dir).generic_string()] = std::vector<std::uint8_t>(
                std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return files;
}

// Writes one file of the input; a name the board cannot hold (a folder there,
// a file where its folder would be) is left out.
void writeFile(const std::string &dir, const std::string &name, const std::vector<std::uint8_t> &bytes)
{
    const fs::path path = dir + name;
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        return;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

void checkLines(const BoardCheckReport &report)
{
    fuzz::Expect(report.checked || (report.findings.empty() && !report.failure.empty()),
        "a board not checked says why and lists nothing");
    for (const BoardFinding &finding : report.findings) {
        for (const unsigned char c : BoardFindingLine(finding)) {
            fuzz::Expect(c >= 0x20 && c != 0x7f, "a finding's line carries no control byte");
        }
        for (const unsigned char c : BoardRepairText(finding)) {
            fuzz::Expect(c >= 0x20 && c != 0x7f, "a repair's question carries no control byte");
        }
    }
    const int code = BoardCheckExitCode(report);
    fuzz::Expect(code == (!report.checked ? 2 : report.findings.empty() ? 0 : 1), "the exit code fits");
}

bool sameFinding(const BoardFinding &a, const BoardFinding &b)
{
    return a.repair == b.repair && a.path == b.path;
}

// What a repair may have changed, by its kind.
void checkRepair(const BoardFinding &finding, const BoardRepairResult &result, const Snapshot &before,
    const Snapshot &after)
{
    std::vector<std::string> removed;
    std::vector<std::string> added;
    std::vector<std::string> changed;
    for (const auto &[name, bytes] : before) {
        const auto it = after.find(name);
        if (it == after.end()) {
            removed.push_back(name);
        } else if (it->second != bytes) {
            changed.push_back(name);
        }
    }
    for (const auto &[name, bytes] : after) {
        if (!before.count(name)) {
            added.push_back(name);
        }
    }
    if (!result.done) {
        fuzz::Expect(!result.text.empty(), "a refusal says why");
    }
    switch (finding.repair) {
    case BoardRepair::None:
        fuzz::Expect(
            !result.done && removed.empty() && added.empty() && changed.empty(), "no repair, no change");
        break;
    case BoardRepair::RebuildIndex:
        fuzz::Expect(removed.empty(), "a rebuilt index removes nothing");
        for (const std::string &name : added) {
            fuzz::Expect(name == "STATE/KORVALE.IDX", "a rebuild adds only the index");
        }
        for (const std::string &name : changed) {
            fuzz::Expect(name == "STATE/KORVALE.IDX", "a rebuild changes only the index");
        }
        break;
    case BoardRepair::RemoveLeftover:
        fuzz::Expect(
            removed.size() <= 1 && added.empty() && changed.empty(), "a leftover goes, nothing else");
        break;
    case BoardRepair::CutTornTail: {
        fuzz::Expect(removed.empty(), "a cut removes no file");
        for (const std::string &name : added) {
            fuzz::Expect(name == "BBS/USERS.TORN", "a cut adds only USERS.TORN");
        }
        for (const std::string &name : changed) {
            fuzz::Expect(name == "BBS/USERS.DAT", "a cut changes only USERS.DAT");
        }
        if (!changed.empty()) {
            std::vector<std::uint8_t> whole = after.at("BBS/USERS.DAT");
            const auto torn = after.find("BBS/USERS.TORN");
            fuzz::Expect(torn != after.end(), "the cut bytes are kept");
            whole.insert(whole.end(), torn->second.begin(), torn->second.end());
            fuzz::Expect(whole == before.at("BBS/USERS.DAT"), "USERS.DAT and USERS.TORN hold every byte");
        }
        break;
    }
    case BoardRepair::MoveOrphan:
        fuzz::Expect(changed.empty() && removed.size() == added.size() && removed.size() <= 1,
            "an orphan moves, nothing else");
        if (!removed.empty()) {
            fuzz::Expect(
                added.front().rfind("BBS/FLAGS/ORPHANED/", 0) == 0, "an orphan moves into FLAGS/ORPHANED");
            fuzz::Expect(
                after.at(added.front()) == before.at(removed.front()), "a moved orphan keeps its bytes");
        }
        break;
    }
    if (result.done && finding.repair != BoardRepair::None) {
        fuzz::Expect(!removed.empty() || !added.empty() || !changed.empty() || !result.text.empty(),
            "a repair done says what it did");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const fuzz::FuzzBoard root;
    // The BBS directory and Korvale's folder of the board, apart as on a real machine.
    static const std::string bbsDir = root.dir() + "BBS/";
    static const std::string stateDir = root.dir() + "STATE/";
    static const Board files(root.dir(), bbsDir, stateDir);
    std::error_code ignored;
    for (const auto &entry : fs::directory_iterator(root.dir(), ignored)) {
        fs::remove_all(entry.path(), ignored);
    }
    fs::create_directories(bbsDir, ignored);
    fs::create_directories(stateDir, ignored);
    for (const auto &[name, bytes] : fuzz::UnpackBoardInput(data, size)) {
        if (!fuzz::BoardInputNameSafe(name)) {
            continue;
        }
        // Korvale's own files (the index, the journal) and what is named into
        // its folder go there; the rest is the board's.
        if (name.rfind(StatePrefix, 0) == 0) {
            writeFile(stateDir, name.substr(std::strlen(StatePrefix)), bytes);
        } else if (name.rfind("KORVALE.", 0) == 0) {
            writeFile(stateDir, name, bytes);
        } else {
            writeFile(bbsDir, name, bytes);
        }
    }
    const Snapshot given = snapshot(root.dir());
    const BoardCheckReport report = CheckBoard(files);
    checkLines(report);
    fuzz::Expect(snapshot(root.dir()) == given, "the check changes nothing");
    std::vector<BoardFinding> repaired;
    for (const BoardFinding &finding : report.findings) {
        if (finding.repair == BoardRepair::None) {
            continue;
        }
        const Snapshot before = snapshot(root.dir());
        const BoardRepairResult result = RepairBoardFinding(files, finding);
        checkRepair(finding, result, before, snapshot(root.dir()));
        if (result.done) {
            repaired.push_back(finding);
        }
    }
    if (!repaired.empty()) {
        const Snapshot after = snapshot(root.dir());
        const BoardCheckReport again = CheckBoard(files);
        checkLines(again);
        fuzz::Expect(snapshot(root.dir()) == after, "the check after the repairs changes nothing");
        // A repair done leaves its finding gone. The index is left out: a tail cut
        // after its rebuild changes the count it is checked against.
        for (const BoardFinding &finding : again.findings) {
            if (finding.repair == BoardRepair::RebuildIndex) {
                continue;
            }
            for (const BoardFinding &old : repaired) {
                fuzz::Expect(!sameFinding(old, finding), "a repaired finding is not found again");
            }
        }
    }
    return 0;
}
