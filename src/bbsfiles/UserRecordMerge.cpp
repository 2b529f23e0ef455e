// SPDX-License-Identifier: GPL-3.0-or-later
#include "bbsfiles/UserRecordMerge.h"

#include <algorithm>
#include <cstring>

namespace korvale {

namespace {

constexpr std::size_t ConferenceOffset = UserRecord::ConferenceAccess.offset;

// Whether two records hold the same value in [offset, offset + size): a text
// by the characters its length byte covers, a flag by on or off, anything else
// by its bytes.
bool same(const UserRecord &a, const UserRecord &b, std::size_t offset, std::size_t size, FieldKind kind)
{
    switch (kind) {
    case FieldKind::String:
        return a.stringAt(offset, size - 1) == b.stringAt(offset, size - 1);
    case FieldKind::Flag:
        return (a.bytes[offset] != 0) == (b.bytes[offset] != 0);
    case FieldKind::Reserved:
    case FieldKind::Block:
    case FieldKind::U16:
    case FieldKind::I16:
    case FieldKind::I32:
    case FieldKind::Byte:
        break;
    }
    return std::memcmp(a.data() + offset, b.data() + offset, size) == 0;
}

// Keeps a name once: the 200 conference flags share one, and several may differ.
void note(std::vector<std::string> &names, const char *name)
{
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        names.emplace_back(name);
    }
}

void mergeStretch(const UserRecord &base, const UserRecord &edited, const UserRecord &current,
    std::size_t offset, std::size_t size, FieldKind kind, const char *name, UserRecordMerge &result)
{
    const bool sysopChanged = !same(base, edited, offset, size, kind);
    const bool nodeChanged = !same(base, current, offset, size, kind);
    // What nobody changed is written as the form has it (a flag as 0 or 1).
    const UserRecord &source = nodeChanged && !sysopChanged ? current : edited;
    std::memcpy(result.merged.data() + offset, source.data() + offset, size);
    if (nodeChanged && !sysopChanged) {
        note(result.keptFromNode, name);
    }
    if (nodeChanged && sysopChanged && !same(edited, current, offset, size, kind)) {
        note(result.overwritten, name);
    }
}

// Calls visit(name, offset, size, kind) for every stretch the merge compares:
// each field of the layout, the conference flags one by one.
template <typename Visit> void forEachStretch(Visit &&visit)
{
    for (const FieldLayoutRow &row : UserRecord::Layout) {
        if (row.offset == ConferenceOffset) {
            for (std::size_t i = 0; i < row.size; ++i) {
                visit(row.name, row.offset + i, std::size_t { 1 }, FieldKind::Flag);
            }
            continue;
        }
        visit(row.name, row.offset, row.size, row.kind);
    }
}

} // namespace

UserRecordMerge MergeUserRecord(const UserRecord &base, const UserRecord &edited, const UserRecord &current)
{
    UserRecordMerge result;
    result.stored = current;
    // One flag per conference: the sysop grants one, a node another.
    forEachStretch([&](const char *name, std::size_t offset, std::size_t size, FieldKind kind) {
        mergeStretch(base, edited, current, offset, size, kind, name, result);
    });
    return result;
}

std::vector<std::string> RevertedFields(
    const UserRecord &before, const UserRecord &saved, const UserRecord &now)
{
    std::vector<std::string> names;
    forEachStretch([&](const char *name, std::size_t offset, std::size_t size, FieldKind kind) {
        if (kind != FieldKind::Reserved && !same(before, saved, offset, size, kind)
            && same(now, before, offset, size, kind)) {
            note(names, name);
        }
    });
    return names;
}

std::vector<std::string> DifferingFields(const UserRecord &a, const UserRecord &b)
{
    std::vector<std::string> names;
    forEachStretch([&](const char *name, std::size_t offset, std::size_t size, FieldKind kind) {
        if (!same(a, b, offset, size, kind)) {
            note(names, name);
        }
    });
    return names;
}

} // namespace korvale
