// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace korvale {

class BbsConfig;
class UserRecord;

// The presets dialog hands its choice to the main window through a one-line
// text file in the current directory: the decimal number 1..5 and a line end.
inline const std::string PresetFileName = "Preset.Tmp";

// Creates (or replaces) the file with the choice. False when it cannot be written.
bool WritePresetChoice(const std::string &path, int choice);

// Reads the choice and deletes the file. 255 when the file does not exist. The
// number is taken as an unsigned byte, like the dialog's own field. A file that
// does not start with a number throws IoError (invalid numeric format); the file
// is deleted in that case too, so a stray file cannot block the next choice.
int ReadPresetChoice(const std::string &path);

// Copies preset p (1..5) of the configuration into the user: security level,
// the 200 conference flags, ratio and ratio type, the time limit (also as time
// left) and the day limit; the user is then cleared for access. Nothing else of
// the user changes.
void ApplyUserPreset(UserRecord &user, const BbsConfig &config, int p);

} // namespace korvale
