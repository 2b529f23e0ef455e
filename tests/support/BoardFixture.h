// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestSupport.h"
#include "bbsfiles/BbsConfig.h"
#include "bbsfiles/UserRecord.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

namespace korvale::test {

// A plain user as the BBS writes one: full dates, flags 0 or 1.
UserRecord makeUser(const std::string &name, std::uint16_t level = 10);
// n users with distinct realistic names ("Alice Moreau", "Bert Olsen", ...).
std::vector<UserRecord> sampleUsers(int n);

// A configuration with a sysop, languages, computer types and five presets.
BbsConfig sampleConfig(const std::string &sysopName = "Mara Quill");
ProtocolNames sampleProtocols();
// Conference names 1..count ("General", "Files", ...).
std::vector<std::string> sampleConferenceNames(int count = 12);

// writeUsers (TestSupport.h) writes USERS.DAT.
void writeConfig(const QString &dir, const BbsConfig &config);
void writeProtocols(const QString &dir, const ProtocolNames &protocols);
void writeConferences(const QString &dir, const std::vector<std::string> &names);

// A small board in dir: users, Velmora.Cf0, PROTOCOL.CFG and CONFER.CFG.
void writeBoard(
    const QString &dir, const std::vector<UserRecord> &users, const BbsConfig &config = sampleConfig());

// Record n of dir/USERS.DAT as stored.
UserRecord readUser(const QString &dir, int n);
QByteArray fileBytes(const QString &path);

// Points the program at a board for one test: VELMORA = board, the program's
// own folder under a fresh XDG_STATE_HOME. Restores both when destroyed.
class BoardEnvironment
{
public:
    explicit BoardEnvironment(const QString &boardDir);
    ~BoardEnvironment();
    QString programDir() const { return m_stateHome + QStringLiteral("/korvale/"); }
    // The board's own folder in the program folder: its name index and journal.
    QString boardFolder() const;

private:
    QByteArray m_oldVelmora;
    QByteArray m_oldState;
    QString m_stateHome;
    QString m_board;
};

} // namespace korvale::test
