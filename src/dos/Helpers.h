#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace korvale {

// Texts are counted strings of single-byte characters: every routine that returns
// a text cuts it to this length.
constexpr std::size_t MaxTextLength = 255;

// Waiting. Delay hands the wait to the installed handler: the window installs one
// that keeps processing window messages; tests install one that counts; the
// default (tools) simply sleeps.
using DelayHandler = std::function<void(int ms)>;
void SetDelayHandler(DelayHandler handler);
void Delay(std::int16_t ms);

// The program is ending (Exit, Esc, the window closed): from then on Delay
// returns at once and every wait for a locked file ends as cancelled, so the
// running operation unwinds within moments. A long loop asks ProgramEnding()
// at each step and stops.
void SetProgramEnding(bool ending);
bool ProgramEnding();

std::string RepeatText(std::uint8_t count, const std::string &text);
std::string RightText(const std::string &text, std::uint8_t count);
std::string RemoveBlanks(const std::string &text);
std::string UpperText(const std::string &text);
std::string TodayText();
std::string TwoDigitText(std::uint16_t n);
std::string ZeroPadText(std::uint16_t n, std::uint8_t width);
std::string IntToText(std::int32_t n);
std::int32_t TextToInt(const std::string &text);
std::string BytesFieldText(std::int32_t n);
std::string NumberFieldText(std::int32_t n, std::uint8_t width);
std::string DateFieldText(const std::string &date);
std::string TextToCString(const std::string &text);

bool FileExists(const std::string &name);
std::int32_t FileSizeOf(const std::string &name);
bool EraseFile(const std::string &name);
// Throws IoError when the source cannot be opened, the destination cannot be
// created, or reading or writing fails. The copy replaces the destination as a
// whole, atomically, keeping its owner and mode (a new one takes the source's);
// a destination that is a link or no regular file is refused.
void CopyDataFile(const std::string &source, const std::string &destination);

// The date of a given day in the BBS's MM-DD-YY form (TodayText uses it).
std::string DateText(int year, int month, int day);

} // namespace korvale
