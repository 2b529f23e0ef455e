// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvale {

// The little of JSON the change history needs: one value per line, numbers
// that are whole, texts in UTF-8. Anything else (a fraction, a value nested
// deeper than a history line ever is, a text that is no valid UTF-8, bytes
// after the value) is refused as a whole, so that a torn or garbled line is
// skipped instead of read half.
struct JsonValue
{
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    std::int64_t number = 0;
    std::string text; // UTF-8
    std::vector<JsonValue> items;
    // An object's members, in their order: names[i] is the name of values[i].
    std::vector<std::string> names;
    std::vector<JsonValue> values;

    // The member of an object by its name (the first of that name); null when
    // there is none or this is no object.
    const JsonValue *member(std::string_view name) const;
    bool isNumber() const { return type == Type::Number; }
    bool isString() const { return type == Type::String; }
    bool isArray() const { return type == Type::Array; }
};

// Parses one JSON value that fills text but for blanks around it.
bool ParseJson(std::string_view text, JsonValue &value);

// Appends utf8 as a JSON string, quotes and escapes included.
void AppendJsonString(std::string &out, std::string_view utf8);

} // namespace korvale
