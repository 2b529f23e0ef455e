#include "dos/Helpers.h"

#include "dos/DosError.h"
#include "dos/DosFile.h"

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace korvale {

namespace {

DelayHandler &delayHandler()
{
    static DelayHandler handler;
    return handler;
}

std::string cut(std::string text)
{
    if (text.size() > MaxTextLength) {
        text.resize(MaxTextLength);
    }
    return text;
}

} // namespace

void SetDelayHandler(DelayHandler handler)
{
    delayHandler() = std::move(handler);
}

namespace {
bool &programEnding()
{
    static bool ending = false;
    return ending;
}
} // namespace

void SetProgramEnding(bool ending)
{
    programEnding() = ending;
}

bool ProgramEnding()
{
    return programEnding();
}

void Delay(std::int16_t ms)
{
    if (programEnding()) {
        return;
    }
    if (delayHandler()) {
        delayHandler()(ms);
        return;
    }
    if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

std::string RepeatText(std::uint8_t count, const std::string &text)
{
    std::string result;
    for (unsigned i = 0; i < count && result.size() < MaxTextLength; ++i) {
        result = text + result;
    }
    return cut(result);
}

std::string RightText(const std::string &text, std::uint8_t count)
{
    const std::string t = cut(text);
    if (count > t.size()) {
        return t;
    }
    return t.substr(t.size() - count);
}

std::string RemoveBlanks(const std::string &text)
{
    std::string result;
    for (char c : cut(text)) {
        if (c != ' ') {
            result += c;
        }
    }
    return result;
}

std::string UpperText(const std::string &text)
{
    std::string result = cut(text);
    for (char &c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

std::string DateText(int year, int month, int day)
{
    const std::string yearText = std::to_string(year);
    const std::string yy
        = yearText.size() >= 4 ? yearText.substr(2, 2) : TwoDigitText(static_cast<std::uint16_t>(year % 100));
    return TwoDigitText(static_cast<std::uint16_t>(month)) + "-"
        + TwoDigitText(static_cast<std::uint16_t>(day)) + "-" + yy;
}

std::string TodayText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return DateText(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string TwoDigitText(std::uint16_t n)
{
    std::string digits = std::to_string(n);
    if (digits.size() == 1) {
        digits = "0" + digits;
    }
    return digits;
}

std::string ZeroPadText(std::uint16_t n, std::uint8_t width)
{
    return RightText(RepeatText(width, "0") + std::to_string(n), width);
}

std::string IntToText(std::int32_t n)
{
    return std::to_string(n);
}

std::int32_t TextToInt(const std::string &text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size()) {
        return 0;
    }
    std::int64_t value = 0;
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    if (text[i] == '$') {
        ++i;
        if (i >= text.size()) {
            return 0;
        }
        for (; i < text.size(); ++i) {
            const char c = text[i];
            int digit;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            } else {
                return 0;
            }
            value = value * 16 + digit;
            // A hexadecimal number too large for 32 bits signed gives 0, as a
            // decimal one does.
            if (value > limit) {
                return 0;
            }
        }
        return static_cast<std::int32_t>(negative ? -value : value);
    }
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return 0;
        }
        value = value * 10 + (c - '0');
        if (value > limit) {
            return 0;
        }
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::string BytesFieldText(std::int32_t n)
{
    std::string t = RightText(RepeatText(10, "_") + IntToText(n), 10);
    t.insert(1, ".");
    t.insert(5, ".");
    t.insert(9, ".");
    return t;
}

std::string NumberFieldText(std::int32_t n, std::uint8_t width)
{
    return RightText(RepeatText(width, "_") + IntToText(n), width);
}

std::string DateFieldText(const std::string &date)
{
    const std::string compact = RemoveBlanks(date);
    if (compact.empty() || compact.size() != 8) {
        return "__-__-__";
    }
    std::string result = cut(date);
    for (char &c : result) {
        if (c == '/') {
            c = '-';
        }
    }
    return result;
}

std::string TextToCString(const std::string &text)
{
    // std::string keeps its own terminator; c_str() of the result is the C text.
    return cut(text);
}

bool FileExists(const std::string &name)
{
    if (name.empty()) {
        return false;
    }
    DosFile file;
    return file.open(name, ShareMode::ReadShared) == DosOk;
}

std::int32_t FileSizeOf(const std::string &name)
{
    DosFile file;
    if (file.open(name, ShareMode::ReadShared) != DosOk) {
        return 0;
    }
    const std::int64_t size = file.size();
    return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(size);
}

bool EraseFile(const std::string &name)
{
    if (name.empty()) {
        return false;
    }
    return DosErase(name) == DosOk;
}

void CopyDataFile(const std::string &source, const std::string &destination)
{
    DosFile in;
    int code = in.open(source, ShareMode::ReadShared);
    if (code != DosOk) {
        throw IoError::fromLastFailure(code, source);
    }
    // The source under another spelling of its own name is no copy.
    const std::string real = DosRealPath(source);
    if (!real.empty() && real == DosRealPath(destination)) {
        NoteDosFailure(DosAccessDenied, DosCause::Other, destination, true, "the same file as " + source);
        throw IoError::fromLastFailure(DosAccessDenied, destination);
    }
    // The copy is written beside the destination and takes its name only when
    // complete, so that a failure or a kill never leaves a part of it in place
    // of the older file; a new destination takes the source's owner and mode.
    // A destination that is a second name (a hard link) of the source is
    // replaced, never written into.
    AtomicFileWriter out;
    code = out.open(destination, source);
    if (code != DosOk) {
        throw IoError::fromLastFailure(code, destination);
    }
    std::vector<char> buffer(1 << 20);
    std::int64_t offset = 0;
    const std::int64_t length = in.size();
    while (offset < length) {
        const std::size_t n = in.readAt(offset, buffer.data(), buffer.size());
        if (n == 0) {
            throw IoError(DosReadError, source);
        }
        out.write(buffer.data(), n);
        offset += static_cast<std::int64_t>(n);
    }
    in.close();
    code = out.commit();
    if (code != DosOk) {
        throw IoError::fromLastFailure(code, destination);
    }
}

} // namespace korvale
