// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the fuzzers' seed corpora. Reads a list of lines "fuzzer PATTERN...",
// generates two demo boards, adds the files the program keeps beside a board
// (the name index, the presets dialog's choice, a history of changes), and copies every board file
// that matches one of a fuzzer's patterns into <out>/<fuzzer>/. A list whose
// first pattern is "@" makes one seed per board instead: every matching file
// packed into one input (BoardInput.h).

#include "BoardInput.h"
#include "bbsfiles/ChangeHistory.h"
#include "bbsfiles/UserIndex.h"
#include "demoboard/DemoBoard.h"
#include "usereditor/UserPresets.h"

#include <fnmatch.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct SeedBoard
{
    const char *label;
    int users;
    std::uint32_t seed;
    int presetChoice;
};

// A large board and a small one, so that the corpora start from two sizes.
constexpr SeedBoard SeedBoards[] = {
    { "a", 16, 1, 3 },
    { "b", 2, 7, 5 },
};

int fail(const std::string &message)
{
    std::fprintf(stderr, "fuzzseeds: %s\n", message.c_str());
    return 1;
}

std::vector<std::string> boardFiles(const fs::path &board)
{
    std::vector<std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(board)) {
        if (entry.is_regular_file()) {
            files.push_back(fs::relative(entry.path(), board).generic_string());
        }
    }
    return files;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzzseeds LIST OUTDIR\n");
        return 2;
    }
    std::ifstream list(argv[1]);
    if (!list) {
        return fail(std::string("cannot read ") + argv[1]);
    }
    const fs::path out = argv[2];
    // Demo boards need a short path (their file areas are absolute DOS paths of
    // at most 66 characters): /tmp, whatever TMPDIR says.
    std::string work = "/tmp/kvseed-XXXXXX";
    if (!::mkdtemp(work.data())) {
        return fail("cannot create a folder in /tmp");
    }

    std::vector<std::pair<std::string, std::vector<std::string>>> boards;
    for (const SeedBoard &b : SeedBoards) {
        korvale::demo::DemoBoardOptions options;
        options.dir = work + "/" + b.label;
        options.users = b.users;
        options.seed = b.seed;
        korvale::demo::DemoBoardReport report;
        if (korvale::demo::GenerateDemoBoard(options, &report) != 0) {
            return fail("demo board: " + report.error);
        }
        std::uint16_t newUsers = 0;
        if (korvale::BuildUserIndex(
                korvale::Board(report.boardDir, report.boardDir, report.boardDir), newUsers)
                != 0
            || !korvale::WritePresetChoice(report.boardDir + korvale::PresetFileName, b.presetChoice)) {
            return fail("cannot complete the board in " + report.boardDir);
        }
        // A few lines of history: a save, a crunch, an undo.
        const korvale::Board board(report.boardDir, report.boardDir, report.boardDir);
        korvale::UserRecord before;
        korvale::UserRecord after;
        after.set(korvale::UserRecord::SecurityLevel, 20);
        after.set(korvale::UserRecord::Location, "Harbour Town");
        after.setConferenceAccess(3, true);
        after.set(korvale::UserRecord::Password, "SECRET");
        korvale::AppendHistory(
            board, korvale::HistoryOperation::Save, 1, "Alice Moreau", korvale::RecordChanges(before, after));
        korvale::AppendRenumbering(board, korvale::HistoryOperation::Crunch, { 0, -1, 1, 2 });
        korvale::AppendHistory(
            board, korvale::HistoryOperation::Undo, 0, "Alice Moreau", korvale::RecordChanges(after, before));
        korvale::CloseHistory();
        boards.emplace_back(report.boardDir, boardFiles(report.boardDir));
    }

    int status = 0;
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream words(line);
        std::string fuzzer;
        if (!(words >> fuzzer)) {
            continue;
        }
        const fs::path dir = out / fuzzer;
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::vector<std::string> patterns;
        for (std::string pattern; words >> pattern;) {
            patterns.push_back(pattern);
        }
        if (!patterns.empty() && patterns.front() == "@") {
            for (std::size_t i = 0; i < boards.size(); ++i) {
                std::vector<std::uint8_t> input;
                for (const std::string &file : boards[i].second) {
                    for (std::size_t p = 1; p < patterns.size(); ++p) {
                        if (::fnmatch(patterns[p].c_str(), file.c_str(), FNM_PATHNAME) == 0) {
                            std::ifstream in(boards[i].first + file, std::ios::binary);
                            const std::vector<std::uint8_t> bytes(
                                (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                            korvale::fuzz::PackBoardFile(input, file, bytes);
                            break;
                        }
                    }
                }
                if (input.empty()) {
                    status = fail(fuzzer + ": no board file matches its patterns");
                }
                std::ofstream(dir / (std::string(SeedBoards[i].label) + "-board"), std::ios::binary)
                    .write(reinterpret_cast<const char *>(input.data()), static_cast<std::streamsize>(input.size()));
            }
            continue;
        }
        for (const std::string &pattern : patterns) {
            int matched = 0;
            for (std::size_t i = 0; i < boards.size(); ++i) {
                for (const std::string &file : boards[i].second) {
                    if (::fnmatch(pattern.c_str(), file.c_str(), FNM_PATHNAME) != 0) {
                        continue;
                    }
                    std::string name = std::string(SeedBoards[i].label) + "-" + file;
                    for (char &c : name) {
                        if (c == '/') {
                            c = '_';
                        }
                    }
                    fs::copy_file(boards[i].first + file, dir / name, fs::copy_options::overwrite_existing);
                    ++matched;
                }
            }
            if (matched == 0) {
                status = fail(fuzzer + ": no board file matches " + pattern);
            }
        }
    }
    fs::remove_all(work);
    return status;
}
