#pragma once

#include "bbsfiles/FixedRecord.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvale {

// The layout of the configuration record: kind, field name, offset, size.
#define KORVALE_BBS_CONFIG_FIELDS(X)                                                                         \
    X(String, BbsName, 501, 31)                                                                              \
    X(String, SysopName, 532, 31)

// The main configuration record of Velmora.Cf<n>, as far as this program reads it.
class BbsConfig : public FixedRecord<15211>
{
public:
    KORVALE_DECLARE_FIELDS(KORVALE_BBS_CONFIG_FIELDS)
    static constexpr std::size_t AnswerDirOffset = 1798;
    static constexpr int PresetCount = 5;
    static constexpr int ComputerTypeCount = 20;
    static constexpr int LanguageCount = 10;

    // Computer type t = 0..19.
    std::string computerTypeName(int t) const { return stringAt(1232 + 16 * t, 15); }
    // Language l = 1..10.
    std::string languageName(int l) const { return stringAt(5281 + 21 * l, 20); }
    // The directory of the new-user answers: only the characters its length byte covers.
    std::string answerDir() const;

    // Preset p = 1..5.
    std::uint8_t presetSecurityLevel(int p) const { return byteAt(2611 + p); }
    bool presetConferenceAccess(int p, int conference) const
    {
        return byteAt(2416 + 200 * p + conference) != 0;
    }
    std::uint16_t presetRatio(int p) const { return u16At(3615 + 2 * p); }
    std::uint8_t presetRatioType(int p) const { return byteAt(3626 + p); }
    std::uint16_t presetTimeLimit(int p) const { return u16At(3630 + 2 * p); }
    std::int32_t presetDayLimit(int p) const { return i32At(3638 + 4 * p); }

    // Writers for tools that build a board.
    void setComputerTypeName(int t, const std::string &name) { setStringAt(1232 + 16 * t, 15, name); }
    void setLanguageName(int l, const std::string &name) { setStringAt(5281 + 21 * l, 20, name); }
    void setAnswerDir(const std::string &dir);
    void setPresetSecurityLevel(int p, std::uint8_t v) { setByteAt(2611 + p, v); }
    void setPresetConferenceAccess(int p, int conference, bool on)
    {
        setByteAt(2416 + 200 * p + conference, on ? 1 : 0);
    }
    void setPresetRatio(int p, std::uint16_t v) { setU16At(3615 + 2 * p, v); }
    void setPresetRatioType(int p, std::uint8_t v) { setByteAt(3626 + p, v); }
    void setPresetTimeLimit(int p, std::uint16_t v) { setU16At(3630 + 2 * p, v); }
    void setPresetDayLimit(int p, std::int32_t v) { setI32At(3638 + 4 * p, v); }
};

// The first 380 bytes of PROTOCOL.CFG: ten protocol names.
class ProtocolNames : public FixedRecord<380>
{
public:
    static constexpr int Count = 10;
    // Protocol i = 1..10.
    std::string name(int i) const { return stringAt(21 * (i - 1), 20); }
    void setName(int i, const std::string &n) { setStringAt(21 * (i - 1), 20, n); }
};

// One 718-byte record of CONFER.CFG.
class ConferenceRecord : public FixedRecord<718>
{
public:
    static constexpr int FileAreaCount = 9;
    std::string confName() const { return stringAt(0, 16); }
    // The full stored name, for writers (up to 16 characters are ever read).
    void setConfName(const std::string &n) { setStringAt(0, 16, n); }
    // File area a = 1..9.
    std::string fileDir(int a) const { return stringAt(84 + 67 * (a - 1), 66); }
    void setFileDir(int a, const std::string &dir) { setStringAt(84 + 67 * (a - 1), 66, dir); }
    bool freeDownloads() const { return byteAt(689) != 0; }
    void setFreeDownloads(bool on) { setByteAt(689, on ? 1 : 0); }
};

// Conference names 1..200 (entry 0 is unused).
struct ConferenceNames
{
    static constexpr int Count = 200;
    std::array<std::string, Count + 1> names;
    const std::string &name(int conference) const { return names[conference]; }
};

std::string BbsConfigPath(const std::string &bbsDir, int number);
std::string ProtocolConfigPath(const std::string &bbsDir);
std::string ConferenceConfigPath(const std::string &bbsDir);

// The three readers. None reports anything: when every attempt fails the copy in
// memory keeps what it held. A record read only in part never changes the copy.
void ReadBbsConfig(const std::string &bbsDir, int number, BbsConfig &config);
void ReadProtocolNames(const std::string &bbsDir, ProtocolNames &protocols);
void ReadConferenceNames(const std::string &bbsDir, ConferenceNames &conferences);

// The records of CONFER.CFG that read whole, in file order (conference k is
// element k-1), at most the 200 of conferences 1 to 200. Empty when the file
// cannot be opened. Same retry rule as the names.
std::vector<ConferenceRecord> ReadConferenceRecords(const std::string &bbsDir);
// The same, telling a file that cannot be opened (the DOS code) from one that
// holds no record (0).
int ReadConferenceRecords(const std::string &bbsDir, std::vector<ConferenceRecord> &records);

} // namespace korvale
