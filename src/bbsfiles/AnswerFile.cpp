// SPDX-License-Identifier: GPL-3.0-or-later
#include "bbsfiles/AnswerFile.h"

#include "bbsfiles/BbsConfig.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/LockRetry.h"

#include <memory>

namespace korvale {

namespace {

constexpr int AnswerConfigCount = 10;
constexpr std::size_t ReadBlockSize = 64 * 1024;

// Reads a DOS text file line by line in large blocks: lines end in CR LF (a lone
// LF is taken too), a Ctrl-Z ends the text, and a line longer than the room is
// cut, the rest of it skipped.
class TextLineReader
{
public:
    explicit TextLineReader(const DosFile &file)
        : m_file(file)
        , m_buffer(new char[ReadBlockSize])
    {
    }

    bool next(std::string &line)
    {
        line.clear();
        std::size_t length = 0; // of the whole line, as stored in the file
        bool lastWasCr = false;
        for (;;) {
            if (m_pos == m_len && !fill()) {
                return finish(line, length, lastWasCr, length > 0);
            }
            const char c = m_buffer[m_pos++];
            if (c == '\x1a') {
                m_atEnd = true;
                m_pos = m_len;
                return finish(line, length, lastWasCr, length > 0);
            }
            if (c == '\n') {
                return finish(line, length, lastWasCr, true);
            }
            if (line.size() <= AnswerLineLength) {
                line += c;
            }
            ++length;
            lastWasCr = c == '\r';
        }
    }

private:
    bool fill()
    {
        if (m_atEnd) {
            return false;
        }
        m_len = m_file.readAt(m_offset, m_buffer.get(), ReadBlockSize);
        m_offset += static_cast<std::int64_t>(m_len);
        m_pos = 0;
        m_atEnd = m_len == 0;
        return m_len > 0;
    }

    // The line without its CR, cut to the room.
    static bool finish(std::string &line, std::size_t length, bool lastWasCr, bool result)
    {
        if (lastWasCr && length == line.size()) {
            line.pop_back();
        }
        if (line.size() > AnswerLineLength) {
            line.resize(AnswerLineLength);
        }
        return result;
    }

    const DosFile &m_file;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_len = 0;
    std::size_t m_pos = 0;
    std::int64_t m_offset = 0;
    bool m_atEnd = false;
};

} // namespace

AnswerBlock FindAnswerBlock(const Board &board, const std::string &name)
{
    for (int n = AnswerConfigCount - 1; n >= 0; --n) {
        // A record of its own: the configuration the program has loaded stays as it is.
        BbsConfig config;
        {
            DosFile file;
            if (OpenWithRetries(file, board.configuration(n), ShareMode::ReadShared) != DosOk) {
                continue;
            }
            try {
                if (file.readAt(0, config.data(), BbsConfig::Size) != BbsConfig::Size) {
                    continue;
                }
            } catch (const IoError &) {
                continue;
            }
        }
        const std::string answers = config.answerDir() + "Answers.Txt";
        // Opened first, so that a node writing the file is waited for; an empty
        // file is passed over.
        DosFile file;
        if (OpenWithRetries(file, answers, ShareMode::ReadShared) != DosOk || file.size() == 0) {
            continue;
        }
        TextLineReader reader(file);
        AnswerBlock block
            = FindAnswerBlockIn(name, [&reader](std::string &line) { return reader.next(line); });
        if (block.found) {
            block.configNumber = n;
            return block;
        }
    }
    return {};
}

} // namespace korvale
