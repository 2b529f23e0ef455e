// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildLock.h"
#include "TestSupport.h"

#include "bbsfiles/UserBase.h"
#include "bbsfiles/UserRecordMerge.h"
#include "dos/WaitHelpers.h"

#include <QtTest>

using namespace korvale;
using namespace korvale::test;

namespace {

using R = UserRecord;

// The value of the field named "Calls" or "Vip" (its stored byte).
int valueOf(const UserRecord &u, const QString &field)
{
    return field == QLatin1String("Calls") ? int(u.get(R::Calls)) : int(u.bytes[R::Vip.offset]);
}

void setValue(UserRecord &u, const QString &field, int value)
{
    if (field == QLatin1String("Calls")) {
        u.set(R::Calls, static_cast<std::uint16_t>(value));
    } else {
        u.bytes[R::Vip.offset] = static_cast<std::uint8_t>(value);
    }
}

} // namespace

class TestUserRecordMerge : public QObject
{
    Q_OBJECT
private slots:
    void merge_data();
    void merge();
    void conferencesMergeOneByOne();
    void saveRereadsUnderTheWrite();
    void saveWaitsForANodeInAnotherProcess();
};

void TestUserRecordMerge::merge_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("base"); // as the form read it
    QTest::addColumn<int>("edited"); // as the form writes it
    QTest::addColumn<int>("current"); // as a node left it in the file
    QTest::addColumn<int>("expected"); // as it is written
    QTest::addColumn<bool>("kept"); // listed as kept from the node
    QTest::addColumn<bool>("overwritten");
    QTest::newRow("nobody") << "Calls" << 10 << 10 << 10 << 10 << false << false;
    QTest::newRow("the sysop") << "Calls" << 10 << 20 << 10 << 20 << false << false;
    QTest::newRow("a node") << "Calls" << 10 << 10 << 30 << 30 << true << false;
    QTest::newRow("both, to the same value") << "Calls" << 10 << 20 << 20 << 20 << false << false;
    QTest::newRow("both, differently: the sysop wins") << "Calls" << 10 << 20 << 30 << 20 << false << true;
    // Any byte but 0 is on: the form's 1 for a stored 2 is no change, so the
    // node's clearing stands.
    QTest::newRow("a flag stored as 2, cleared by a node") << "Vip" << 2 << 1 << 0 << 0 << true << false;
}

void TestUserRecordMerge::merge()
{
    QFETCH(QString, field);
    QFETCH(int, base);
    QFETCH(int, edited);
    QFETCH(int, current);
    QFETCH(int, expected);
    QFETCH(bool, kept);
    QFETCH(bool, overwritten);
    UserRecord read = makePatternUser("Alice");
    setValue(read, field, base);
    UserRecord form = read;
    UserRecord file = read;
    setValue(form, field, edited);
    setValue(file, field, current);
    // Other fields each side changed alone are always merged.
    form.set(R::Location, "Moonbase");
    file.set(R::BytesDown, 123456);
    file.set(R::LastDate, "12-24-26");
    const UserRecordMerge m = MergeUserRecord(read, form, file);
    QCOMPARE(valueOf(m.merged, field), expected);
    QCOMPARE(m.merged.get(R::Location), std::string("Moonbase"));
    QCOMPARE(m.merged.get(R::BytesDown), 123456);
    QCOMPARE(m.merged.get(R::LastDate), std::string("12-24-26"));
    const auto has = [](const std::vector<std::string> &names, const QString &name) {
        return std::find(names.begin(), names.end(), name.toStdString()) != names.end();
    };
    QCOMPARE(has(m.keptFromNode, field), kept);
    QCOMPARE(has(m.overwritten, field), overwritten);
    QVERIFY(has(m.keptFromNode, "BytesDown"));
    QVERIFY(!has(m.overwritten, "Location"));
    // Bytes nobody changed stay as the form has them: reserved ones included.
    QCOMPARE(m.merged.bytes[R::Reserved139.offset + 5], read.bytes[R::Reserved139.offset + 5]);
}

void TestUserRecordMerge::conferencesMergeOneByOne()
{
    // The sysop grants conference 3 while a node grants conference 7, and a
    // flag stored as 2 that nobody touched is written as the form has it.
    UserRecord base = makePatternUser("Alice");
    for (int k = 1; k <= 200; ++k) {
        base.setConferenceAccess(k, false);
    }
    base.bytes[R::Vip.offset] = 2;
    UserRecord edited = base;
    edited.setConferenceAccess(3, true);
    edited.set(R::Vip, true); // the form writes 1
    UserRecord current = base;
    current.setConferenceAccess(7, true);
    const UserRecordMerge m = MergeUserRecord(base, edited, current);
    QVERIFY(m.merged.conferenceAccess(3));
    QVERIFY(m.merged.conferenceAccess(7));
    QVERIFY(!m.merged.conferenceAccess(4));
    QCOMPARE(int(m.merged.bytes[R::Vip.offset]), 1);
    QVERIFY(m.overwritten.empty());
}

void TestUserRecordMerge::saveRereadsUnderTheWrite()
{
    const QString bbs = makeTempDir();
    UserRecord alice = makePatternUser("Alice");
    alice.set(R::Calls, 10);
    writeUsers(bbs, { alice, makePatternUser("Bob") });
    UserRecord edited = alice;
    edited.set(R::Location, "Moonbase");
    // A node wrote the record after the form read it.
    UserRecord online = alice;
    online.set(R::Calls, 11);
    writeUsers(bbs, { online, makePatternUser("Bob") });
    UserRecordMerge result;
    QCOMPARE(SaveUserRecord(bbsBoard(bbs), 0, alice, edited, result), 0);
    UserRecord stored;
    QVERIFY(ReadUserRecord(bbsBoard(bbs), 0, stored));
    QCOMPARE(stored, result.merged);
    QCOMPARE(stored.get(R::Calls), std::uint16_t(11));
    QCOMPARE(stored.get(R::Location), std::string("Moonbase"));
    // Appending: the record is written as edited; past the end nothing is.
    UserRecord carol = makePatternUser("Carol");
    QCOMPARE(SaveUserRecord(bbsBoard(bbs), 2, carol, carol, result), 0);
    QCOMPARE(CountUsers(bbsBoard(bbs)), 3);
    QVERIFY(SaveUserRecord(bbsBoard(bbs), 9, carol, carol, result) != 0);
    QCOMPARE(CountUsers(bbsBoard(bbs)), 3);
}

void TestUserRecordMerge::saveWaitsForANodeInAnotherProcess()
{
    const QString bbs = makeTempDir();
    UserRecord alice = makePatternUser("Alice");
    writeUsers(bbs, { alice });
    UserRecord edited = alice;
    edited.set(R::Location, "Moonbase");
    // The node holds the file for 0.3 s; the save waits (really) and then writes.
    SetDelayHandler(nullptr);
    ChildLock node(bbs + "/USERS.DAT", 300);
    QVERIFY(node.held());
    QElapsedTimer clock;
    clock.start();
    UserRecordMerge result;
    QCOMPARE(SaveUserRecord(bbsBoard(bbs), 0, alice, edited, result), 0);
    QVERIFY(clock.elapsed() >= 250);
    UserRecord stored;
    QVERIFY(ReadUserRecord(bbsBoard(bbs), 0, stored));
    QCOMPARE(stored.get(R::Location), std::string("Moonbase"));
}

QTEST_GUILESS_MAIN(TestUserRecordMerge)
#include "tst_userrecordmerge.moc"
