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

// Who changed a field since the form read the record.
enum Change { Nobody, Sysop, Node, BothAlike, BothDiffer };

} // namespace

Q_DECLARE_METATYPE(Change)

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
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("expected"); // the Calls written
    QTest::addColumn<bool>("kept"); // listed as kept from the node
    QTest::addColumn<bool>("overwritten");
    QTest::newRow("nobody") << Nobody << 10 << false << false;
    QTest::newRow("the sysop") << Sysop << 20 << false << false;
    QTest::newRow("a node") << Node << 30 << true << false;
    QTest::newRow("both, to the same value") << BothAlike << 20 << false << false;
    QTest::newRow("both, differently: the sysop wins") << BothDiffer << 20 << false << true;
}

void TestUserRecordMerge::merge()
{
    QFETCH(Change, change);
    QFETCH(int, expected);
    QFETCH(bool, kept);
    QFETCH(bool, overwritten);
    UserRecord base = makePatternUser("Alice");
    base.set(R::Calls, 10);
    UserRecord edited = base;
    UserRecord current = base;
    // Other fields each side changed alone are always merged.
    edited.set(R::Location, "Moonbase");
    current.set(R::BytesDown, 123456);
    current.set(R::LastDate, "12-24-26");
    if (change == Sysop || change == BothAlike || change == BothDiffer) {
        edited.set(R::Calls, 20);
    }
    if (change == Node || change == BothDiffer) {
        current.set(R::Calls, 30);
    }
    if (change == BothAlike) {
        current.set(R::Calls, 20);
    }
    const UserRecordMerge m = MergeUserRecord(base, edited, current);
    QCOMPARE(int(m.merged.get(R::Calls)), expected);
    QCOMPARE(m.merged.get(R::Location), std::string("Moonbase"));
    QCOMPARE(m.merged.get(R::BytesDown), 123456);
    QCOMPARE(m.merged.get(R::LastDate), std::string("12-24-26"));
    const auto has = [](const std::vector<std::string> &names, const char *name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    QCOMPARE(has(m.keptFromNode, "Calls"), kept);
    QCOMPARE(has(m.overwritten, "Calls"), overwritten);
    QVERIFY(has(m.keptFromNode, "BytesDown"));
    QVERIFY(!has(m.overwritten, "Location"));
    // Bytes nobody changed stay as the form has them: reserved ones included.
    QCOMPARE(m.merged.bytes[R::Reserved139.offset + 5], base.bytes[R::Reserved139.offset + 5]);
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
