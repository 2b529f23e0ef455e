// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "bbsfiles/BbsConfig.h"
#include "dos/DosFile.h"

#include <QDir>
#include <QtTest>

#include <functional>

using namespace korvale;
using namespace korvale::test;

namespace {

// The 0xaa filler exposes a reader that goes beyond the name: for a name of 20 characters the
// length byte says 20 but 16 are copied, so four filler bytes would end up in the name if the
// length were believed. `extraBytes` adds the start of a record that is not whole.
QByteArray conferenceFile(const QStringList &names, int extraBytes = 0)
{
    QByteArray bytes;
    for (const QString &n : names) {
        ConferenceRecord r;
        r.bytes.fill(0xaa);
        const QByteArray latin = n.toLatin1();
        r.bytes[0] = static_cast<std::uint8_t>(latin.size()); // may exceed 16 on purpose
        memcpy(r.data() + 1, latin.constData(), std::min<qsizetype>(latin.size(), 16));
        bytes.append(reinterpret_cast<const char *>(r.data()), ConferenceRecord::Size);
    }
    bytes.append(QByteArray(extraBytes, 'x'));
    return bytes;
}

} // namespace

class TestBbsConfig : public QObject
{
    Q_OBJECT
private slots:
    // QTest runs this and cleanup around each test function and each data row, so the counter is
    // on whenever a reader is called.
    void init() { m_waits.start(); }
    void cleanup() { m_waits.stop(); }

    void fieldsAtTheirOffsets();
    void wholeRecordReaders_data();
    void wholeRecordReaders();
    void conferenceNames_data();
    void conferenceNames();
    void lockedConferenceFile();
    void hugeConferenceFile();

private:
    WaitCounter m_waits;
};

// Values go in through raw byte offsets and come out through the named accessors, so an accessor
// that reads a wrong place fails here even if its own setter makes the same mistake.
void TestBbsConfig::fieldsAtTheirOffsets()
{
    BbsConfig c;
    c.setStringAt(501, 30, "Demo BBS");
    c.setStringAt(532, 30, "Sysop");
    // A slot is a length byte and its characters: 16 bytes for 15, counted from 0, so type 19
    // starts at 1232 + 304 = 1536. Languages take 21 bytes for 20, and language 10 starts at 5281
    // + 210 = 5491.
    c.setStringAt(1232 + 16 * 19, 15, "Amiga");
    c.setStringAt(5281 + 21 * 10, 20, "Deutsch");
    c.setByteAt(2611 + 5, 200);
    // Presets and conferences count from 1 here: preset 1 ends with conference 200 at byte 2816,
    // and preset 2 begins with conference 1 at 2817, the neighbour that has to stay unset below.
    c.setByteAt(2416 + 200 * 1 + 200, 1);
    c.setU16At(3615 + 2 * 3, 7);
    c.setByteAt(3626 + 2, 3);
    c.setU16At(3630 + 2 * 4, 90);
    c.setI32At(3638 + 4 * 5, -1);
    c.setAnswerDir("C:\\BBS\\ANSWERS\\");
    QCOMPARE(c.get(BbsConfig::BbsName), std::string("Demo BBS"));
    QCOMPARE(c.get(BbsConfig::SysopName), std::string("Sysop"));
    QCOMPARE(c.computerTypeName(19), std::string("Amiga"));
    QCOMPARE(c.languageName(10), std::string("Deutsch"));
    QCOMPARE(int(c.presetSecurityLevel(5)), 200);
    QVERIFY(c.presetConferenceAccess(1, 200));
    QVERIFY(!c.presetConferenceAccess(2, 1));
    QCOMPARE(int(c.presetRatio(3)), 7);
    QCOMPARE(int(c.presetRatioType(2)), 3);
    QCOMPARE(int(c.presetTimeLimit(4)), 90);
    QCOMPARE(c.presetDayLimit(5), -1);
    QCOMPARE(c.answerDir(), std::string("C:\\BBS\\ANSWERS\\"));
    // The last preset field and the last language name end where the next
    // reserved stretch begins: their writers take exactly the bytes before it.
    const auto bytesWritten = [](const std::function<void(BbsConfig &)> &write) {
        BbsConfig blank;
        BbsConfig written;
        write(written);
        QList<int> changed;
        for (std::size_t i = 0; i < BbsConfig::Size; ++i) {
            // Only a byte that differs counts, so the probes write values that leave no byte as in
            // the blank record: -1 is four bytes of 0xff, and the name has 20 characters after its
            // length.
            if (written.bytes[i] != blank.bytes[i]) {
                changed << int(i);
            }
        }
        return changed;
    };
    QCOMPARE(bytesWritten([](BbsConfig &w) { w.setPresetDayLimit(5, -1); }),
        (QList<int> { 3658, 3659, 3660, 3661 }));
    const QList<int> language
        = bytesWritten([](BbsConfig &w) { w.setLanguageName(10, std::string(20, 'x')); });
    QCOMPARE(language.size(), 21);
    QCOMPARE(language.first(), 5491);
    QCOMPARE(language.last(), 5511);

    ProtocolNames p;
    p.setName(10, "Zmodem");
    QCOMPARE(p.name(10), std::string("Zmodem"));
    QCOMPARE(int(p.bytes[189]), 6);

    ConferenceRecord r;
    r.setStringAt(0, 16, "Main");
    // Areas count from 1, in slots of 67 bytes: area 9 starts at 84 + 536 = 620.
    r.setStringAt(84 + 67 * 8, 66, "C:\\FILES\\9\\");
    // 7 has to read as true, so the flag is not tied to the value 1; the setter writes 0 for
    // false.
    r.setByteAt(689, 7);
    QCOMPARE(r.confName(), std::string("Main"));
    QCOMPARE(r.fileDir(9), std::string("C:\\FILES\\9\\"));
    QCOMPARE(r.fileDir(1), std::string());
    QVERIFY(r.freeDownloads());
    r.setFreeDownloads(false);
    QCOMPARE(int(r.bytes[689]), 0);
}

void TestBbsConfig::wholeRecordReaders_data()
{
    // `size` is the length of Velmora.Cf0, with -1 for no file; 15211 is its whole record, and one
    // byte less already leaves the record in memory alone.
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("asFolder");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("whole record") << 15211 << false << true;
    QTest::newRow("longer file") << 20000 << false << true;
    QTest::newRow("short file") << 15210 << false << false;
    QTest::newRow("empty") << 0 << false << false;
    QTest::newRow("missing") << -1 << false << false;
    QTest::newRow("folder") << -1 << true << false;
}

void TestBbsConfig::wholeRecordReaders()
{
    QFETCH(int, size);
    QFETCH(bool, asFolder);
    QFETCH(bool, replaced);
    const QString dir = makeTempDir();
    if (asFolder) {
        QDir().mkpath(dir + "/Velmora.Cf0");
        QDir().mkpath(dir + "/PROTOCOL.CFG");
    }
    if (size >= 0) {
        BbsConfig onDisk;
        onDisk.set(BbsConfig::SysopName, "From disk");
        QByteArray bytes(reinterpret_cast<const char *>(onDisk.data()), BbsConfig::Size);
        bytes.resize(size);
        // The files are written in small letters while the folders above use other spellings: the
        // readers have to find a name in either case.
        writeFile(dir + "/velmora.cf0", bytes);
        ProtocolNames protocols;
        protocols.setName(1, "Xmodem");
        QByteArray pbytes(reinterpret_cast<const char *>(protocols.data()), ProtocolNames::Size);
        // Scales the length so that the protocol file falls on the same side of its 380 bytes:
        // 15211 gives 380, 20000 gives 499, 15210 gives 379 and 0 gives 0.
        pbytes.resize(size * 380 / 15211);
        writeFile(dir + "/protocol.cfg", pbytes);
    }
    BbsConfig config;
    // A value set beforehand shows whether a failed read left the record as it was.
    config.set(BbsConfig::SysopName, "In memory");
    ReadBbsConfig(bbsBoard(dir), 0, config);
    QCOMPARE(config.get(BbsConfig::SysopName), std::string(replaced ? "From disk" : "In memory"));
    ProtocolNames protocols;
    protocols.setName(1, "Kept");
    ReadProtocolNames(bbsBoard(dir), protocols);
    QCOMPARE(protocols.name(1), std::string(replaced ? "Xmodem" : "Kept"));
    QCOMPARE(m_waits.count(), 0); // these two retry back to back
}

void TestBbsConfig::conferenceNames_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("extraBytes");
    QTest::addColumn<QStringList>("expectFirst");
    QTest::addColumn<int>("keptFrom"); // entries from here on keep their old value

    QTest::newRow("three records") << QStringList {"Main", "Files", "Games"} << 0
                                   << QStringList {"Main", "Files", "Games"} << 4;
    QTest::newRow("long name cut to 16") << QStringList {"Twenty characters!!!"} << 0
                                         << QStringList {"Twenty character"} << 2;
    // 300 bytes are less than a record, so entry 2 keeps its old value.
    QTest::newRow("partial last record dropped") << QStringList {"Main"} << 300 << QStringList {"Main"} << 2;
    QStringList many;
    for (int i = 1; i <= 205; ++i) {
        many << QStringLiteral("Conf %1").arg(i);
    }
    QTest::newRow("more than 200") << many << 0 << many.mid(0, 200) << 201;
    QTest::newRow("empty file") << QStringList {} << 0 << QStringList {} << 1;
}

void TestBbsConfig::conferenceNames()
{
    QFETCH(QStringList, names);
    QFETCH(int, extraBytes);
    QFETCH(QStringList, expectFirst);
    QFETCH(int, keptFrom);
    const QString dir = makeTempDir();
    writeFile(dir + "/CONFER.CFG", conferenceFile(names, extraBytes));
    ConferenceNames table;
    // `old` tells an entry that was not touched from one that was read as an empty name.
    for (int k = 1; k <= ConferenceNames::Count; ++k) {
        table.names[k] = "old";
    }
    ReadConferenceNames(bbsBoard(dir), table);
    for (int k = 1; k <= expectFirst.size(); ++k) {
        QCOMPARE(QString::fromLatin1(table.name(k).c_str()), expectFirst[k - 1]);
    }
    for (int k = keptFrom; k <= ConferenceNames::Count; ++k) {
        QCOMPARE(table.name(k), std::string("old"));
    }
    QCOMPARE(m_waits.count(), 0);
}

void TestBbsConfig::lockedConferenceFile()
{
    const QString dir = makeTempDir();
    writeFile(dir + "/CONFER.CFG", conferenceFile({"Main"}));
    DosFile node;
    // Held open exclusively, the file refuses the reader through its last attempt; the table then
    // stays empty, and the same call works once node is closed.
    QCOMPARE(node.open(dosDir(dir) + "CONFER.CFG", ShareMode::Exclusive), 0);
    ConferenceNames table;
    ReadConferenceNames(bbsBoard(dir), table);
    QCOMPARE(m_waits.count(), 39); // 40 attempts, 100 ms apart
    QVERIFY(table.name(1).empty());
    node.close();
    ReadConferenceNames(bbsBoard(dir), table);
    QCOMPARE(table.name(1), std::string("Main"));
}

void TestBbsConfig::hugeConferenceFile()
{
    // A damaged CONFER.CFG of 64 GB (sparse): only conferences 1 to 200 are read.
    const QString dir = makeTempDir();
    writeFile(dir + "/CONFER.CFG", conferenceFile({"Main", "Files"}));
    QFile file(dir + "/CONFER.CFG");
    // Growing the file leaves a hole that reads as zeros, so record 200 exists with a length byte
    // of 0, and its old name has to give way to an empty one.
    QVERIFY(file.resize(qint64(64) << 30));
    ConferenceNames table;
    table.names[200] = "old";
    ReadConferenceNames(bbsBoard(dir), table);
    QCOMPARE(table.name(2), std::string("Files"));
    QCOMPARE(table.name(200), std::string()); // a zero record: an empty name
    QCOMPARE(ReadConferenceRecords(bbsBoard(dir)).size(), std::size_t(200));
}

QTEST_GUILESS_MAIN(TestBbsConfig)
#include "tst_bbsconfig.moc"
