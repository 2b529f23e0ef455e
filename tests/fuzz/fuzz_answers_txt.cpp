// SPDX-License-Identifier: GPL-3.0-or-later
// The answers file: a new user's answers as page 5 shows them, found through
// the answer directory of Velmora.Cf0.
// Seeds: TEXT/Answers.Txt

#include "FuzzBoard.h"

#include "bbsfiles/AnswerFile.h"
#include "bbsfiles/BbsConfig.h"

using namespace korvale;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const fuzz::FuzzBoard board;
    static const bool configured = [] {
        BbsConfig config;
        config.setAnswerDir(board.dir() + "TEXT\\");
        board.put("Velmora.Cf0", config.data(), BbsConfig::Size);
        return true;
    }();
    (void)configured;
    return fuzz::ReadInput(board, "TEXT/Answers.Txt", data, size, [&] {
        for (const char *name : { "Ann Example", "", "A" }) {
            const AnswerBlock block = FindAnswerBlock(board.files(), name);
            fuzz::Expect(!block.found || block.configNumber == 0, "only Velmora.Cf0 names a directory");
            for (const std::string &line : block.lines) {
                fuzz::Expect(line.size() <= AnswerLineLength, "lines are cut at their length");
            }
        }
    });
}
