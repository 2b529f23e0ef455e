#include "usereditor/QuickSearch.h"

#include "shell/Helpers.h"

#include <algorithm>

namespace korvale {

namespace {

inline std::uint8_t upper(std::uint8_t c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

} // namespace

QuickSearchResult QuickSearchEntries(const std::vector<UserIndexRecord> &entries, const std::string &text)
{
    const std::string key = UpperText(text);
    const auto *k = reinterpret_cast<const std::uint8_t *>(key.data());
    const std::size_t keyLength = key.size();
    QuickSearchResult result;
    std::int32_t prefix = -1;
    const std::int32_t count = static_cast<std::int32_t>(entries.size());
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t *e = entries[static_cast<std::size_t>(i)].data();
        const std::size_t length = std::min<std::size_t>(e[0], UserIndexRecord::IndexName.room);
        if (length < keyLength) {
            continue;
        }
        std::size_t j = 0;
        while (j < keyLength && upper(e[1 + j]) == k[j]) {
            ++j;
        }
        if (j < keyLength) {
            continue;
        }
        // An empty key is no prefix of anything; it matches only an empty name.
        if (keyLength > 0) {
            prefix = i;
        }
        if (length == keyLength) {
            result.exact = i;
            result.select = i;
            return result;
        }
    }
    result.select = prefix;
    return result;
}

} // namespace korvale
