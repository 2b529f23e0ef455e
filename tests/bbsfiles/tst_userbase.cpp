// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "bbsfiles/UserBase.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/WaitHelpers.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <unistd.h>

using namespace korvale;
using namespace korvale::test;

// Checks how user records are laid out in memory and how they are read from, written to and
// counted in USERS.DAT. The first tests work on a single record and compare its accessors with raw
// byte positions. The others put a USERS.DAT into a temporary folder of their own, go through
// CountUsers, ReadUserRecord and WriteUserRecord, and then compare the file's bytes or size.
// Record numbers start at 0, and record n begins at byte n * 1781. The delay handler is shared by
// the whole process, so it is set before each test and cleared after it.
class TestUserBase : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // The handler returns at once, so a wait that goes through it costs the test no time.
        SetDelayHandler([](int) {});
    }
    void cleanup() { SetDelayHandler(nullptr); }

    void layoutCoversEveryByteOnce();
    void accessorsAreLittleEndian();
    void stringsKeepBytesBehindTheirLength();
    void flagTwoReadsAsOn();
    void roundTripIsByteIdentical();
    void badFiles_data();
    void badFiles();
    void writeInPlaceAndAppend();
    void writeOverPartialTail();
    void unreadableFile();
};

void TestUserBase::layoutCoversEveryByteOnce()
{
    // Each row must start where the one before it ended, so a gap, an overlap or a row out of
    // order fails at the field's name.
    std::size_t next = 0;
    for (const FieldLayoutRow &row : UserRecord::Layout) {
        QVERIFY2(row.offset == next, row.name);
        next = row.offset + row.size;
    }
    QCOMPARE(next, UserRecord::Size);
    QCOMPARE(UserRecord::Size, std::size_t(1781));
}

void TestUserBase::accessorsAreLittleEndian()
{
    UserRecord r;
    r.set(UserRecord::SecurityLevel, 0x1234);
    // The low byte comes first: 0x1234 is stored as 0x34 at 943 and 0x12 at 944.
    QCOMPARE(int(r.bytes[943]), 0x34);
    QCOMPARE(int(r.bytes[944]), 0x12);
    r.set(UserRecord::BytesDown, -2);
    // As a four-byte number, -2 is FE FF FF FF, filling bytes 1177 to 1180.
    QCOMPARE(int(r.bytes[1177]), 0xfe);
    QCOMPARE(int(r.bytes[1180]), 0xff);
    QCOMPARE(r.get(UserRecord::BytesDown), -2);
    r.set(UserRecord::LastConference, -1);
    QCOMPARE(r.get(UserRecord::LastConference), std::int16_t(-1));
    // Conferences count from 1 with one byte each, so number n sits at byte 964 + n: 1 at 965 and
    // 200 at 1164.
    r.setConferenceAccess(1, true);
    r.setConferenceAccess(200, true);
    QCOMPARE(int(r.bytes[965]), 1);
    QCOMPARE(int(r.bytes[1164]), 1);
    QVERIFY(!r.conferenceAccess(2));
}

void TestUserBase::stringsKeepBytesBehindTheirLength()
{
    UserRecord r = makePatternUser("A long user name here");
    const UserRecord before = r;
    r.set(UserRecord::UserName, "Bob");
    QCOMPARE(r.get(UserRecord::UserName), std::string("Bob"));
    // Byte 0 holds the length and bytes 1 to 3 hold "Bob", so the comparison below starts at byte
    // 4.
    QCOMPARE(int(r.bytes[0]), 3);
    // Characters behind the new length, and every other byte, are as they were.
    for (std::size_t i = 4; i < UserRecord::Size; ++i) {
        QCOMPARE(r.bytes[i], before.bytes[i]);
    }
    // A text longer than the room is cut to it; it never spills into the next field.
    r.set(UserRecord::Password, std::string(40, 'p'));
    QCOMPARE(r.get(UserRecord::Password).size(), std::size_t(15));
    // The password has its length at byte 62 and its 15 characters at 63 to 77, which makes 78 the
    // first byte that must not change.
    QCOMPARE(r.bytes[78], before.bytes[78]);
    // A length byte larger than the room reads as the room.
    r.bytes[62] = 200;
    QCOMPARE(r.get(UserRecord::Password).size(), std::size_t(15));
}

void TestUserBase::flagTwoReadsAsOn()
{
    UserRecord r;
    r.bytes[1184] = 2;
    QVERIFY(r.get(UserRecord::Deleted));
    // Reading gives a plain bool, so writing it back turns the stored 2 into 1. Code that must
    // keep the byte has to copy the whole record instead.
    r.set(UserRecord::Deleted, r.get(UserRecord::Deleted));
    QCOMPARE(int(r.bytes[1184]), 1);
}

void TestUserBase::roundTripIsByteIdentical()
{
    const QString dir = makeTempDir();
    std::vector<UserRecord> users {makePatternUser("Alice"), makePatternUser("Bj\x94rn"), makePatternUser("Carol")};
    users[1].bytes[1184] = 2; // an odd flag value survives a read and write unchanged
    writeUsers(dir, users);
    const QByteArray before = readFile(dir + "/USERS.DAT");

    UserRecord r;
    QVERIFY(ReadUserRecord(bbsBoard(dir), 1, r));
    QCOMPARE(r, users[1]);
    QCOMPARE(WriteUserRecord(bbsBoard(dir), 1, r), 0);
    QCOMPARE(readFile(dir + "/USERS.DAT"), before);
}

void TestUserBase::badFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("asFolder");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("readable"); // records that read

    // A null QByteArray means that no file is made, while QByteArray("") is empty but not null and
    // gives a file of 0 bytes. badFiles() tells them apart with isNull().
    QTest::newRow("missing") << QByteArray() << false << 0 << 0;
    QTest::newRow("empty") << QByteArray("") << false << 0 << 0;
    QTest::newRow("shorter than a record") << QByteArray(1000, 'x') << false << 0 << 0;
    // 5443 bytes hold three whole records; the 100 bytes left over are not counted.
    QTest::newRow("partial last record") << QByteArray(1781 * 3 + 100, 'x') << false << 3 << 3;
    QTest::newRow("folder") << QByteArray() << true << 0 << 0;
}

void TestUserBase::badFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, asFolder);
    QFETCH(int, count);
    QFETCH(int, readable);
    const QString dir = makeTempDir();
    if (asFolder) {
        QDir().mkpath(dir + "/USERS.DAT");
    } else if (!content.isNull()) {
        writeFile(dir + "/USERS.DAT", content);
    }
    QCOMPARE(CountUsers(bbsBoard(dir)), count);
    const UserRecord marker = makePatternUser("unchanged");
    // Both ends are tried: with three readable records, n runs from -1 to 3 and only 0, 1 and 2
    // may succeed.
    for (int n = -1; n <= readable; ++n) {
        UserRecord r = marker;
        const bool ok = ReadUserRecord(bbsBoard(dir), n, r);
        QCOMPARE(ok, n >= 0 && n < readable);
        if (!ok) {
            QCOMPARE(r, marker); // a failed read leaves the destination alone
        }
    }
}

void TestUserBase::writeInPlaceAndAppend()
{
    const QString dir = makeTempDir();
    writeUsers(dir, {makePatternUser("A"), makePatternUser("B")});
    const QByteArray before = readFile(dir + "/USERS.DAT");

    UserRecord changed = makePatternUser("B2");
    QCOMPARE(WriteUserRecord(bbsBoard(dir), 1, changed), 0);
    QByteArray after = readFile(dir + "/USERS.DAT");
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.left(1781), before.left(1781));
    // Record 1 starts at byte 1781, so this half must be the new record and the first half stays
    // untouched.
    QCOMPARE(after.mid(1781), QByteArray(reinterpret_cast<const char *>(changed.data()), 1781));

    // Past the end would leave a gap of unwritten records: refused, nothing changes.
    QCOMPARE(WriteUserRecord(bbsBoard(dir), 3, makePatternUser("D")), int(DosReadError));
    QCOMPARE(readFile(dir + "/USERS.DAT").size(), 1781 * 2);
    // Record 2 is exactly the current count, the one number past the last record that may be
    // written, and it appends.
    QCOMPARE(WriteUserRecord(bbsBoard(dir), 2, makePatternUser("C")), 0);
    QCOMPARE(CountUsers(bbsBoard(dir)), 3);
    QCOMPARE(readFile(dir + "/USERS.DAT").size(), 1781 * 3);
    // USERS.DAT is never created by a write.
    const QString empty = makeTempDir();
    QCOMPARE(WriteUserRecord(bbsBoard(empty), 0, changed), int(DosFileNotFound));
    QVERIFY(!QFile::exists(empty + "/USERS.DAT"));
}

void TestUserBase::writeOverPartialTail()
{
    const QString dir = makeTempDir();
    QByteArray bytes = recordsBytes({makePatternUser("A")});
    bytes.append(QByteArray(100, 't'));
    writeFile(dir + "/USERS.DAT", bytes);
    // The file has 1881 bytes, so the count is 1 and record 1 starts at byte 1781, on top of the
    // tail. The result is 3562 bytes; appending at the end of the file would give 3662.
    QCOMPARE(WriteUserRecord(bbsBoard(dir), CountUsers(bbsBoard(dir)), makePatternUser("B")), 0);
    QCOMPARE(readFile(dir + "/USERS.DAT").size(), 1781 * 2);
}

void TestUserBase::unreadableFile()
{
    // The board's folder can be passed by the user the reads run as (as root:
    // nobody), the file cannot be read or written by it.
    const QString dir = test::makeSharedTempDir();
    writeUsers(dir, {makePatternUser("A")});
    QFile::setPermissions(dir + "/USERS.DAT", QFileDevice::Permissions());
    // The answer names the step that went wrong: 1 for the count, 2 for the read, 3 for the write,
    // and 0 when all three behave as expected.
    const int answer = test::runUnprivileged([&]() {
        if (CountUsers(bbsBoard(dir)) != 0) {
            return 1;
        }
        UserRecord r;
        if (ReadUserRecord(bbsBoard(dir), 0, r)) {
            return 2;
        }
        return WriteUserRecord(bbsBoard(dir), 0, r) == DosAccessDenied ? 0 : 3;
    });
    QCOMPARE(answer, 0);
    // The owner needs its rights back before the file can be read for the comparison, which shows
    // that the refused write changed nothing.
    QFile::setPermissions(dir + "/USERS.DAT", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(readFile(dir + "/USERS.DAT"), recordsBytes({ makePatternUser("A") }));
}

QTEST_GUILESS_MAIN(TestUserBase)
#include "tst_userbase.moc"
