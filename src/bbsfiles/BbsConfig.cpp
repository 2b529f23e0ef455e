// SPDX-License-Identifier: GPL-3.0-or-later
#include "bbsfiles/BbsConfig.h"

#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/LockRetry.h"
#include "dos/NumberHelpers.h"

#include <algorithm>
#include <cstring>

namespace korvale {

namespace {

// CONFER.CFG is opened 40 times at most while a node holds it (LockAttempts).
// The two whole-record readers try 41 times (SharedFileAttempts), back to back,
// whatever failed: these files are rewritten as a whole, not held locked.

template <class Record> void readFirstRecord(const std::string &path, Record &target)
{
    for (int attempt = 1; attempt <= SharedFileAttempts; ++attempt) {
        DosFile file;
        if (file.open(path, ShareMode::ReadShared) != DosOk) {
            continue;
        }
        Record buffer;
        try {
            if (file.readAt(0, buffer.data(), Record::Size) == Record::Size) {
                target = buffer;
                return;
            }
        } catch (const IoError &) {
            // A failed read counts as a failed attempt.
        }
    }
}

} // namespace

std::string BbsConfig::answerDir() const
{
    const std::size_t len = byteAt(AnswerDirOffset);
    const std::size_t room = AnswerDir.size; // characters up to the presets
    return std::string(reinterpret_cast<const char *>(data() + AnswerDirOffset + 1), len < room ? len : room);
}

void BbsConfig::setAnswerDir(const std::string &dir)
{
    setStringAt(AnswerDirOffset, 255, dir);
}

void ReadBbsConfig(const Board &board, int number, BbsConfig &config)
{
    readFirstRecord(board.configuration(number), config);
}

void ReadProtocolNames(const Board &board, ProtocolNames &protocols)
{
    readFirstRecord(board.protocolConfig(), protocols);
}

std::vector<ConferenceRecord> ReadConferenceRecords(const Board &board)
{
    std::vector<ConferenceRecord> records;
    ReadConferenceRecords(board, records);
    return records;
}

int ReadConferenceRecords(const Board &board, std::vector<ConferenceRecord> &records)
{
    records.clear();
    DosFile file;
    const int code = OpenWithRetries(
        file, board.conferenceConfig(), ShareMode::ReadShared, CreateMode::OpenExisting, LockAttempts);
    if (code != DosOk) {
        return code;
    }
    // Conferences are numbered 1 to 200; records after the 200th are never
    // read, so a damaged, huge file costs no more than a full one.
    const std::int64_t length = file.size();
    const std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(
        length / static_cast<std::int64_t>(ConferenceRecord::Size), ConferenceNames::Count));
    std::vector<std::uint8_t> raw(count * ConferenceRecord::Size);
    const std::size_t got = raw.empty() ? 0 : file.readAt(0, raw.data(), raw.size());
    file.close();
    const std::size_t whole = got / ConferenceRecord::Size;
    records.resize(whole);
    for (std::size_t i = 0; i < whole; ++i) {
        std::memcpy(records[i].data(), raw.data() + i * ConferenceRecord::Size, ConferenceRecord::Size);
    }
    return DosOk;
}

void ReadConferenceNames(const Board &board, ConferenceNames &conferences)
{
    const std::vector<ConferenceRecord> records = ReadConferenceRecords(board);
    const std::size_t used
        = records.size() < ConferenceNames::Count ? records.size() : ConferenceNames::Count;
    for (std::size_t k = 0; k < used; ++k) {
        conferences.names[k + 1] = records[k].confName();
    }
}

} // namespace korvale
