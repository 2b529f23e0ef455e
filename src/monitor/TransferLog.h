#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvale {

// DSZLOG.<n> in the BBS directory: the transfer log of node n.
std::string TransferLogPath(const std::string &bbsDir, int node);

// n in decimal with "." between groups of three digits, right-aligned with blanks
// to width characters.
std::string DottedNumber(std::int32_t n, std::uint8_t width);

// The shown form of one log line: name column (12), bytes column (13), " Bytes ",
// speed column (6), " Cps ", the kind of transfer.
std::string FormatLogLine(const std::string &line);

// The lines of a text file as the BBS writes them: CR LF, LF or CR end a line,
// a Ctrl-Z ends the text, each line holds at most 255 characters.
std::vector<std::string> SplitTextLines(const std::string &text);

// One read of a node's log.
struct TransferLogRead
{
    enum class Result {
        Read, // lines holds the whole log
        Locked, // a node holds it locked: nothing changes
        Missing, // no log (or it cannot be opened)
        ReadFailed, // it opened, but reading it failed
    };
    Result result = Result::Missing;
    std::vector<std::string> lines;
};
TransferLogRead ReadTransferLog(const std::string &bbsDir, int node);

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

    Update load(const std::string &bbsDir, int node);
    // The same on a log already read.
    Update apply(int node, const TransferLogRead &read);

    std::int32_t shownLines(int node) const { return m_shownLogLines[node]; }
    int lastNode() const { return m_lastLogNode; }

    static std::string titleFor(int node);

private:
    std::array<std::int32_t, 10> m_shownLogLines {};
    int m_lastLogNode = 0;
};

} // namespace korvale
