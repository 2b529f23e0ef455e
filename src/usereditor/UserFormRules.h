// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvale {

class BbsConfig;
class ProtocolNames;
class UserRecord;

// A numeric field's text as the form reads it back: blanks, dots and the mask's
// '_' removed, then read as a number (0 when it is not one or does not fit 32 bits).
std::int32_t FieldTextToInt(const std::string &text);
// The limit when value exceeds it, 1 when value is negative, else value.
std::int32_t ClampFieldValue(std::int32_t value, std::int32_t limit);

// What a numeric control stores on read-back. A field whose text the sysop did not
// change (it still shows what the display put there) keeps the stored value: a
// number wider than its field, a negative rejoin conference or a level above the
// typing limit survive an unchanged save. A changed field is read and limited.
std::int32_t NumberFieldReadBack(
    const std::string &shown, const std::string &current, std::int32_t stored, std::int32_t limit);

// "KB BEFORE UP:" = (BytesUp div 1024) * Ratio - (BytesDown div 1024), 32-bit
// arithmetic that wraps on overflow.
std::int32_t KbBeforeUp(const UserRecord &user);

// The number panel of page 2: "User # 3 / 57".
std::string UserNumberPanelText(std::int32_t currentUserNumber, std::int32_t userCount);

// The names a list of page 4 shows, in table order, leaving out every entry of
// fewer than two characters. A stored number is a position in this list.
std::vector<std::string> LanguageListNames(const BbsConfig &config);
std::vector<std::string> ProtocolListNames(const ProtocolNames &protocols);
std::vector<std::string> ComputerTypeListNames(const BbsConfig &config);

// What a list stores on read-back. A list whose selection is still the one the
// display made keeps the stored value (also when it showed none); a list the
// sysop changed stores the selected position plus offset, limited, so a list
// deselected on purpose (position -1) stores offset - 1 limited (0 for the
// language and the protocol).
std::int32_t ListReadBack(
    int selectedPosition, int shownPosition, int offset, std::int32_t stored, std::int32_t limit);

// Fields by their layout names as the form's captions: "LOCATION, SECURITY LEVEL".
std::string FieldCaptionsText(const std::vector<std::string> &fields);
// The note after a save that wrote the sysop's values over fields a node had
// changed since the user was read: fields by their layout names, shown by the
// form's captions.
std::string NodeChangeNotice(const std::vector<std::string> &fields);

} // namespace korvale
