// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bbsfiles/Board.h"
#include "bbsfiles/FixedRecord.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvale {

// The layout of the configuration record: kind, field name, offset, size. The
// answer directory is a counted string whose characters may run up to the presets.
#define KORVALE_BBS_CONFIG_FIELDS(X)                                                                         \
    X(Reserved, Reserved0, 0, 501)                                                                           \
    X(String, BbsName, 501, 31)                                                                              \
    X(String, SysopName, 532, 31)                                                                            \
    X(Reserved, Reserved563, 563, 669)                                                                       \
    X(Block, ComputerTypeNames, 1232, 20 * 16)                                                               \
    X(Reserved, Reserved1552, 1552, 246)                                                                     \
    X(Block, AnswerDir, 1798, 813)                                                                           \
    X(Reserved, Reserved2611, 2611, 1)                                                                       \
    X(Block, PresetSecurityLevels, 2612, 5 * 1)                                                              \
    X(Block, PresetConferenceAccess, 2617, 5 * 200)                                                          \
    X(Block, PresetRatios, 3617, 5 * 2)                                                                      \
    X(Block, PresetRatioTypes, 3627, 5 * 1)                                                                  \
    X(Block, PresetTimeLimits, 3632, 5 * 2)                                                                  \
    X(Block, PresetDayLimits, 3642, 5 * 4)                                                                   \
    X(Reserved, Reserved3662, 3662, 1640)                                                                    \
    X(Block, LanguageNames, 5302, 10 * 21)                                                                   \
    X(Reserved, Reserved5512, 5512, 9699)

// The main configuration record of Velmora.Cf<n>, as far as this program reads it.
class BbsConfig : public FixedRecord<15211>
{
public:
    KORVALE_DECLARE_FIELDS(KORVALE_BBS_CONFIG_FIELDS)
    static constexpr std::size_t AnswerDirOffset = AnswerDir.offset;
    static constexpr int PresetCount = 5;
    static constexpr int ComputerTypeCount = 20;
    static constexpr int LanguageCount = 10;

    // Computer type t = 0..19.
    std::string computerTypeName(int t) const { return stringAt(computerTypeAt(t), 15); }
    // Language l = 1..10.
    std::string languageName(int l) const { return stringAt(languageAt(l), 20); }
    // The directory of the new-user answers: only the characters its length byte covers.
    std::string answerDir() const;

    // Preset p = 1..5.
    std::uint8_t presetSecurityLevel(int p) const { return byteAt(presetAt(PresetSecurityLevels, p)); }
    bool presetConferenceAccess(int p, int conference) const
    {
        return byteAt(presetAt(PresetConferenceAccess, p) + (conference - 1)) != 0;
    }
    std::uint16_t presetRatio(int p) const { return u16At(presetAt(PresetRatios, p)); }
    std::uint8_t presetRatioType(int p) const { return byteAt(presetAt(PresetRatioTypes, p)); }
    std::uint16_t presetTimeLimit(int p) const { return u16At(presetAt(PresetTimeLimits, p)); }
    std::int32_t presetDayLimit(int p) const { return i32At(presetAt(PresetDayLimits, p)); }

    // Writers for tools that build a board.
    void setComputerTypeName(int t, const std::string &name) { setStringAt(computerTypeAt(t), 15, name); }
    void setLanguageName(int l, const std::string &name) { setStringAt(languageAt(l), 20, name); }
    void setAnswerDir(const std::string &dir);
    void setPresetSecurityLevel(int p, std::uint8_t v) { setByteAt(presetAt(PresetSecurityLevels, p), v); }
    void setPresetConferenceAccess(int p, int conference, bool on)
    {
        setByteAt(presetAt(PresetConferenceAccess, p) + (conference - 1), on ? 1 : 0);
    }
    void setPresetRatio(int p, std::uint16_t v) { setU16At(presetAt(PresetRatios, p), v); }
    void setPresetRatioType(int p, std::uint8_t v) { setByteAt(presetAt(PresetRatioTypes, p), v); }
    void setPresetTimeLimit(int p, std::uint16_t v) { setU16At(presetAt(PresetTimeLimits, p), v); }
    void setPresetDayLimit(int p, std::int32_t v) { setI32At(presetAt(PresetDayLimits, p), v); }

private:
    static constexpr std::size_t computerTypeAt(int t) { return ComputerTypeNames.offset + 16 * t; }
    static constexpr std::size_t languageAt(int l) { return LanguageNames.offset + 21 * (l - 1); }
    // The value of preset p in a block of five, one value after the other.
    static constexpr std::size_t presetAt(BlockField block, int p)
    {
        return block.offset + block.size / PresetCount * (p - 1);
    }
};

// The layout of the first 380 bytes of PROTOCOL.CFG: kind, field name, offset, size.
#define KORVALE_PROTOCOL_NAMES_FIELDS(X)                                                                     \
    X(Block, NameList, 0, 10 * 21)                                                                           \
    X(Reserved, Reserved210, 210, 170)

// The first 380 bytes of PROTOCOL.CFG: ten protocol names.
class ProtocolNames : public FixedRecord<380>
{
public:
    KORVALE_DECLARE_FIELDS(KORVALE_PROTOCOL_NAMES_FIELDS)
    static constexpr int Count = 10;
    // Protocol i = 1..10.
    std::string name(int i) const { return stringAt(NameList.offset + 21 * (i - 1), 20); }
    void setName(int i, const std::string &n) { setStringAt(NameList.offset + 21 * (i - 1), 20, n); }
};

// The layout of a CONFER.CFG record: kind, field name, offset, size. At most 16
// characters of the name are ever read.
#define KORVALE_CONFERENCE_RECORD_FIELDS(X)                                                                  \
    X(String, ConfName, 0, 17)                                                                               \
    X(Reserved, Reserved17, 17, 67)                                                                          \
    X(Block, ConfFileDirs, 84, 9 * 67)                                                                       \
    X(Reserved, Reserved687, 687, 2)                                                                         \
    X(Flag, ConfFreeDownloads, 689, 1)                                                                       \
    X(Reserved, Reserved690, 690, 28)

// One 718-byte record of CONFER.CFG.
class ConferenceRecord : public FixedRecord<718>
{
public:
    KORVALE_DECLARE_FIELDS(KORVALE_CONFERENCE_RECORD_FIELDS)
    static constexpr int FileAreaCount = 9;
    std::string confName() const { return get(ConfName); }
    // The full stored name, for writers (up to 16 characters are ever read).
    void setConfName(const std::string &n) { set(ConfName, n); }
    // File area a = 1..9.
    std::string fileDir(int a) const { return stringAt(ConfFileDirs.offset + 67 * (a - 1), 66); }
    void setFileDir(int a, const std::string &dir)
    {
        setStringAt(ConfFileDirs.offset + 67 * (a - 1), 66, dir);
    }
    bool freeDownloads() const { return get(ConfFreeDownloads); }
    void setFreeDownloads(bool on) { set(ConfFreeDownloads, on); }
};

// Conference names 1..200 (entry 0 is unused).
struct ConferenceNames
{
    static constexpr int Count = 200;
    std::array<std::string, Count + 1> names;
    const std::string &name(int conference) const { return names[conference]; }
};

// The three readers. None reports anything: when every attempt fails the copy in
// memory keeps what it held. A record read only in part never changes the copy.
void ReadBbsConfig(const Board &board, int number, BbsConfig &config);
void ReadProtocolNames(const Board &board, ProtocolNames &protocols);
void ReadConferenceNames(const Board &board, ConferenceNames &conferences);

// The records of CONFER.CFG that read whole, in file order (conference k is
// element k-1), at most the 200 of conferences 1 to 200. Empty when the file
// cannot be opened. Same retry rule as the names.
std::vector<ConferenceRecord> ReadConferenceRecords(const Board &board);
// The same, telling a file that cannot be opened (the DOS code) from one that
// holds no record (0).
int ReadConferenceRecords(const Board &board, std::vector<ConferenceRecord> &records);

} // namespace korvale
