// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small BBS boards for the monitor's tests: the records are written directly.

#include "TestSupport.h"

#include "bbsfiles/BbsStatsRecord.h"
#include "bbsfiles/LastCallRecord.h"
#include "bbsfiles/NodeRecord.h"
#include "bbsfiles/UserIndex.h"
#include "bbsfiles/UserRecord.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <string>
#include <vector>

namespace korvale::test {

// Lays out a temporary BBS folder with a program subfolder and fills it with data files made from
// record objects. The typed writers turn records into bytes with bytesOf() and replace the whole
// file through writeBytes(); files() then gives the Board that the code under test reads from. The
// free functions after the struct make ready records to pass to those writers.
struct MonitorBoard
{
    QString dir; // the folder, with a trailing '/'
    std::string path; // the same as a BBS directory text
    std::string programDir; // the program folder of this board (a subfolder)

    MonitorBoard()
    {
        dir = makeTempDir() + QLatin1Char('/');
        path = dir.toStdString();
        // The user index is built in this subfolder, so it has to exist before writeUsers() runs.
        QDir().mkpath(dir + QStringLiteral("prog"));
        programDir = path + "prog/";
    }

    // The board as start-up would resolve it: its own folder is the program folder.
    Board files() const { return Board(programDir, path, programDir); }
    QString file(const QString &name) const { return dir + name; }

    void writeBytes(const QString &name, const QByteArray &bytes) const
    {
        QFile f(file(name));
        // Truncating lets a test replace a long log with a shorter one without an old tail. No
        // text mode is set, so CR LF and binary bytes are written as given.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    void appendBytes(const QString &name, const QByteArray &bytes) const
    {
        QFile f(file(name));
        f.open(QIODevice::WriteOnly | QIODevice::Append);
        f.write(bytes);
    }
    QByteArray readBytes(const QString &name) const
    {
        QFile f(file(name));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    template <typename Record> static QByteArray bytesOf(const std::vector<Record> &records)
    {
        QByteArray out;
        for (const Record &r : records) {
            // Records follow each other without header or gap, Record::Size bytes each, so record
            // n starts at n * Record::Size.
            out.append(reinterpret_cast<const char *>(r.data()), static_cast<qsizetype>(Record::Size));
        }
        return out;
    }

    // USERS.DAT with these names (all cleared) and a freshly built index.
    void writeUsers(const std::vector<std::string> &names) const
    {
        std::vector<UserRecord> users(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The position in the list becomes the record number: { "Zed", "Ann", "Bob" } makes
            // Ann record 1.
            users[i].set(UserRecord::UserName, names[i]);
            users[i].set(UserRecord::Cleared, true);
        }
        writeBytes(QStringLiteral("USERS.DAT"), bytesOf(users));
        std::uint16_t fresh = 0;
        // This comes after the write because the index is built from USERS.DAT on disk. The count
        // returned in fresh is not used.
        BuildUserIndex(files(), fresh);
    }

    void writeNodes(const std::vector<NodeRecord> &nodes) const
    {
        writeBytes(QStringLiteral("NODE.CFG"), bytesOf(nodes));
    }
    void writeCalls(const std::vector<LastCallRecord> &calls) const
    {
        writeBytes(QStringLiteral("LASTCALL.DAT"), bytesOf(calls));
    }
    void writeStats(const BbsStatsRecord &stats) const
    {
        writeBytes(QStringLiteral("BBS.DAT"), bytesOf(std::vector<BbsStatsRecord> { stats }));
    }
};

// Ten waiting nodes, as a board at rest has them.
inline std::vector<NodeRecord> idleNodes()
{
    std::vector<NodeRecord> nodes(10);
    for (int r = 0; r < 10; ++r) {
        nodes[r].set(NodeRecord::NodeBps, NodeRecord::NoConnectionBps);
        nodes[r].setAction(NodeRecord::ActionWaiting);
        nodes[r].set(NodeRecord::NodeNumber, static_cast<std::uint8_t>(r));
    }
    return nodes;
}

// NodeNumber is not set here; tests place the record by its position in the vector.
inline NodeRecord busyNode(const std::string &name, int action, const std::string &detail = std::string(),
    std::uint16_t bps = 28800, std::int16_t conference = 1)
{
    NodeRecord rec;
    rec.set(NodeRecord::NodeUserName, name);
    rec.set(NodeRecord::NodeLocation, "Springfield");
    rec.set(NodeRecord::NodeBps, bps);
    rec.setAction(action);
    rec.set(NodeRecord::NodeActionDetail, detail);
    rec.set(NodeRecord::NodeConference, conference);
    return rec;
}

// Date, end time and speed are fixed, so two calls with the same node, name and start time are
// identical records. The tests of left-out repeats depend on that.
inline LastCallRecord call(int node, const std::string &name, const std::string &timeOn = "14:05:33")
{
    LastCallRecord rec;
    rec.set(LastCallRecord::CallerNode, static_cast<std::uint8_t>(node));
    rec.set(LastCallRecord::CallerName, name);
    rec.set(LastCallRecord::CallDate, "02-07-96");
    rec.set(LastCallRecord::CallTimeOn, timeOn);
    rec.set(LastCallRecord::CallTimeOff, "14:40:12");
    rec.set(LastCallRecord::CallBps, "28800");
    return rec;
}

} // namespace korvale::test
