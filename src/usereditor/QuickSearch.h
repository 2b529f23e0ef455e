// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/UserIndex.h"
#include "bbsfiles/UserIndexRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvale {

// The result of a quick search over the name index.
struct QuickSearchResult
{
    std::int32_t exact = -1; // position of the first entry equal to the text, else -1
    std::int32_t select = -1; // the row to select: the exact match, else the last prefix match, else -1
};

// Compares names ignoring the case of 'a'..'z' only. Entries are read in file
// order; the first exact match ends the search; without one, the last entry whose
// name begins with the text is the one to select. An empty text matches only an
// empty name.
QuickSearchResult QuickSearchEntries(const std::vector<UserIndexRecord> &entries, const std::string &text);
// The same search with the entries' search keys (as a snapshot of the index
// makes them): an entry is looked at only when its key fits the text. One
// search of a QuickSearcher.
QuickSearchResult QuickSearchEntries(
    const std::vector<UserIndexRecord> &entries, const NameKeys &keys, const std::string &text);

// The quick search as the sysop types: a text that adds characters to one
// searched before is looked for among the entries that began with that one, and
// a text searched before (Backspace searches the text before the key, then the
// shorter ones) is answered from what was found then. The keys after the first
// thus look at far fewer entries. The answers are those of QuickSearchEntries.
// Call reset() whenever the entries change.
class QuickSearcher
{
public:
    QuickSearchResult search(
        const std::vector<UserIndexRecord> &entries, const NameKeys &keys, const std::string &text);
    void reset();

private:
    struct Step
    {
        std::string key; // a text searched, folded; each step's begins with the one before
        std::vector<std::int32_t> matches; // every entry that begins with it, in file order
    };
    std::vector<Step> m_steps;
};

} // namespace korvale
