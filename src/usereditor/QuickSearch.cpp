// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/QuickSearch.h"

#include "dos/TextHelpers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

namespace korvale {

namespace {

// 'a'..'z' folded to upper case, every other byte as it is.
struct FoldTable
{
    std::array<std::uint8_t, 256> byte {};
    constexpr FoldTable()
    {
        for (int i = 0; i < 256; ++i) {
            byte[i] = static_cast<std::uint8_t>((i >= 'a' && i <= 'z') ? i - 'a' + 'A' : i);
        }
    }
};
constexpr FoldTable Fold;

} // namespace

QuickSearchResult QuickSearchEntries(const std::vector<UserIndexRecord> &entries, const std::string &text)
{
    const std::string key = UpperText(text);
    const auto *k = reinterpret_cast<const std::uint8_t *>(key.data());
    const std::size_t keyLength = key.size();
    const std::int32_t count = static_cast<std::int32_t>(entries.size());
    QuickSearchResult result;
    if (keyLength == 0) {
        // An empty key is no prefix of anything; it matches only an empty name.
        for (std::int32_t i = 0; i < count; ++i) {
            if (entries[static_cast<std::size_t>(i)].data()[0] == 0) {
                result.exact = i;
                result.select = i;
                break;
            }
        }
        return result;
    }
    std::int32_t prefix = -1;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t *e = entries[static_cast<std::size_t>(i)].data();
        // Most names already differ in the first letter.
        if (Fold.byte[e[1]] != k[0]) {
            continue;
        }
        const std::size_t length = std::min<std::size_t>(e[0], UserIndexRecord::IndexName.room);
        if (length < keyLength) {
            continue;
        }
        std::size_t j = 1;
        while (j < keyLength && Fold.byte[e[1 + j]] == k[j]) {
            ++j;
        }
        if (j < keyLength) {
            continue;
        }
        prefix = i;
        if (length == keyLength) {
            result.exact = i;
            result.select = i;
            return result;
        }
    }
    result.select = prefix;
    return result;
}

QuickSearchResult QuickSearchEntries(
    const std::vector<UserIndexRecord> &entries, const NameKeys &keys, const std::string &text)
{
    return QuickSearcher().search(entries, keys, text);
}

void QuickSearcher::reset()
{
    m_steps.clear();
}

QuickSearchResult QuickSearcher::search(
    const std::vector<UserIndexRecord> &entries, const NameKeys &keys, const std::string &text)
{
    const std::string key = UpperText(text);
    const std::size_t keyLength = key.size();
    const std::size_t room = UserIndexRecord::IndexName.room;
    if (keys.lengths.size() != entries.size() || keys.leads.size() != entries.size()) {
        return QuickSearchEntries(entries, text);
    }
    QuickSearchResult result;
    if (keyLength == 0) {
        // An empty key is no prefix of anything; it matches only an empty name.
        const auto *lengths = keys.lengths.data();
        if (const auto *empty = static_cast<const std::uint8_t *>(std::memchr(lengths, 0, entries.size()))) {
            result.exact = static_cast<std::int32_t>(empty - lengths);
            result.select = result.exact;
        }
        return result;
    }
    if (keyLength > room) {
        return result; // longer than any name
    }
    // Keep the steps this text builds on.
    while (!m_steps.empty() && key.compare(0, m_steps.back().key.size(), m_steps.back().key) != 0) {
        m_steps.pop_back();
    }
    if (m_steps.empty() || m_steps.back().key != key) {
        const auto *k = reinterpret_cast<const std::uint8_t *>(key.data());
        const std::uint32_t lead = NameKeys::leadOf(k, keyLength);
        const std::uint32_t mask = NameKeys::maskFor(keyLength);
        // Whether entry i begins with the key (its key decides when the text
        // fits in the lead; the rest is compared in the entry).
        const auto begins = [&](std::int32_t i) {
            const auto at = static_cast<std::size_t>(i);
            if ((keys.leads[at] & mask) != lead || keys.lengths[at] < keyLength) {
                return false;
            }
            const std::uint8_t *e = entries[at].data();
            for (std::size_t j = NameKeys::LeadBytes; j < keyLength; ++j) {
                if (NameKeys::fold(e[1 + j]) != k[j]) {
                    return false;
                }
            }
            return true;
        };
        Step step { key, {} };
        if (!m_steps.empty()) {
            for (const std::int32_t i : m_steps.back().matches) {
                if (begins(i)) {
                    step.matches.push_back(i);
                }
            }
        } else if (keys.firstBegin.size() == 257) {
            // Only the names that begin with the key's first byte.
            const auto from = keys.byFirst.begin() + keys.firstBegin[k[0]];
            const auto to = keys.byFirst.begin() + keys.firstBegin[k[0] + 1];
            if (keyLength == 1) {
                step.matches.assign(from, to);
            } else {
                std::copy_if(from, to, std::back_inserter(step.matches), begins);
            }
        } else {
            const auto count = static_cast<std::int32_t>(entries.size());
            for (std::int32_t i = 0; i < count; ++i) {
                if (begins(i)) {
                    step.matches.push_back(i);
                }
            }
        }
        m_steps.push_back(std::move(step));
    }
    const std::vector<std::int32_t> &matches = m_steps.back().matches;
    for (const std::int32_t i : matches) {
        // As long as the key (a stored length beyond the room counts as the room).
        if (std::min<std::size_t>(keys.lengths[static_cast<std::size_t>(i)], room) == keyLength) {
            result.exact = i;
            break;
        }
    }
    result.select = result.exact >= 0 ? result.exact : (matches.empty() ? -1 : matches.back());
    return result;
}

} // namespace korvale
