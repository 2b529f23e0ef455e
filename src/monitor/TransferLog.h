// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"
#include "bbsfiles/NodeRecord.h"
#include "dos/FileStamp.h"
#include "dos/TextHelpers.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvale {

// n in decimal with "." between groups of three digits, right-aligned with blanks
// to width characters.
std::string DottedNumber(std::int32_t n, std::uint8_t width);

// The shown form of one log line: name column (12), bytes column (13), " Bytes ",
// speed column (6), " Cps ", the kind of transfer.
std::string FormatLogLine(const std::string &line);

// Splits a text file into lines as the BBS writes them, piece by piece: CR LF,
// LF or CR end a line, a Ctrl-Z ends the text, each line holds at most 255
// characters (the rest of a longer line is dropped).
class TextLineSplitter
{
public:
    // Takes the next piece of the file; calls line(text) for each line it ends.
    // False once a Ctrl-Z has ended the text (later pieces are ignored).
    template <typename LineFn> bool feed(const char *data, std::size_t size, LineFn &&line);
    // The end of the file: a last line without a line end is a line too.
    template <typename LineFn> void finish(LineFn &&line);

private:
    std::string m_current;
    bool m_open = false; // a line has begun and is not yet ended
    bool m_afterCr = false; // the last character was a CR (a LF right after it belongs to it)
    bool m_ended = false; // a Ctrl-Z was seen
};

std::vector<std::string> SplitTextLines(const std::string &text);

// One read of a node's log.
struct TransferLogRead
{
    enum class Result {
        Read, // the whole log was read
        Locked, // a node holds it locked: nothing changes
        Missing, // no log (or it cannot be opened)
        ReadFailed, // it opened, but reading failed part of the way: count and lines hold what came before
        Unchanged, // the file is as the last read of this node left it; nothing was read
    };
    Result result = Result::Missing;
    std::int32_t count = 0; // lines read
    std::vector<std::string> lines; // the text of the lines after the first `skipped`
    std::int32_t skipped = 0;
};
// Reads the transfer log DSZLOG.<n> of node n in pieces (a big log never sits in memory as a whole) and keeps
// the text of the lines after the first `skip` only.
TransferLogRead ReadTransferLog(const Board &board, int node, std::int32_t skip = 0);

// Which log the viewer shows and how much of it. Every load appends only the
// lines the log gained; showing another node starts again from line 00001.
class TransferLogView
{
public:
    // What the list has to do after one load.
    struct Update
    {
        bool changed = false; // false: the list stays as it is
        bool restart = false; // retitle for the node, empty the list, select line 0
        std::string title; // the title when restarting
        std::vector<std::string> append; // numbered lines to add at the end
        std::optional<int> select; // line to select at the end (-1: none); unset: keep
    };

    Update load(const Board &board, int node);
    // The same on a log already read.
    Update apply(int node, const TransferLogRead &read);

    std::int32_t shownLines(int node) const { return m_shownLogLines[node]; }
    int lastNode() const { return m_lastLogNode; }

    static std::string titleFor(int node);

private:
    std::array<std::int32_t, NodeCount> m_shownLogLines {};
    int m_lastLogNode = 0;
    // The log file as the last complete read of each node found it, and its line
    // count then; a refresh of an unchanged log does not read it again.
    std::array<FileStamp, NodeCount> m_stamps {};
    std::array<std::int32_t, NodeCount> m_stampedCounts {};
};

template <typename LineFn> bool TextLineSplitter::feed(const char *data, std::size_t size, LineFn &&line)
{
    constexpr char CtrlZ = 26;
    const char *at = data;
    const char *const end = data + size;
    while (at < end && !m_ended) {
        if (m_afterCr) {
            m_afterCr = false;
            if (*at == '\n') {
                ++at;
                continue;
            }
        }
        const char *stop = at;
        while (stop < end && *stop != '\r' && *stop != '\n' && *stop != CtrlZ) {
            ++stop;
        }
        if (stop > at) {
            const std::size_t room = MaxTextLength - m_current.size();
            m_current.append(at, std::min(room, static_cast<std::size_t>(stop - at)));
            m_open = true;
        }
        if (stop == end) {
            break;
        }
        if (*stop == CtrlZ) {
            m_ended = true;
            break;
        }
        line(m_current);
        m_current.clear();
        m_open = false;
        m_afterCr = *stop == '\r';
        at = stop + 1;
    }
    return !m_ended;
}

template <typename LineFn> void TextLineSplitter::finish(LineFn &&line)
{
    if (m_open) {
        line(m_current);
    }
    m_current.clear();
    m_open = false;
}

} // namespace korvale
