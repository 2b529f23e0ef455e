// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/PendingEditText.h"

#include <QtTest>

using namespace korvale;

// Checks the two functions that word the sysop's pending edits: PendingEditAge turns seconds into
// a short age, and PendingEditNotice turns a PendingEdits::Report into a sentence. Each slot
// ending in _data fills a table, and Qt Test calls the slot of the same name once for each row.
// QFETCH finds a column by its name and type, so a change to either in a table has to be made in
// the matching slot too. The notice rows carry only what varies; the user name, the two changed
// fields and the failure reason are set in notice() and must agree with the expected texts.
class TestPendingEditText : public QObject
{
    Q_OBJECT
private slots:
    void age_data();
    void age();
    void notice_data();
    void notice();
};

void TestPendingEditText::age_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("a clock set back") << qint64(-500) << "just now";
    QTest::newRow("under a minute") << qint64(59) << "just now";
    // 725 seconds: the 5 seconds beyond the twelfth minute are dropped, not rounded or shown.
    QTest::newRow("minutes") << qint64(60 * 12 + 5) << "12 min";
    // A whole hour has no minutes part, so the text must not end in "0 min".
    QTest::newRow("a whole hour") << qint64(3600) << "1 h";
    QTest::newRow("hours and minutes") << qint64(3 * 3600 + 5 * 60) << "3 h 5 min";
    // 180000 seconds are 2 days and 2 hours; once days are shown, the hours are left out.
    QTest::newRow("days") << qint64(2 * 86400 + 7200) << "2 d";
}

void TestPendingEditText::age()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(PendingEditAge(seconds)), text);
}

void TestPendingEditText::notice_data()
{
    using Kind = PendingEdits::Report::Kind;
    // The enum travels as an int, which Qt Test can store without a metatype declaration; notice()
    // casts it back.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("node");
    QTest::addColumn<bool>("afterLogoff");
    QTest::addColumn<QStringList>("overwritten");
    QTest::addColumn<bool>("deletes");
    QTest::addColumn<int>("waitsForNode"); // Failed: the node whose logoff it waits for
    QTest::addColumn<QString>("text");
    QTest::newRow("after the logoff") << int(Kind::Applied) << 3 << true << QStringList() << false << -1
                                      << "Applied the pending changes to J\u00fcrgen after the logoff from "
                                         "node 3: LOCATION, SECURITY LEVEL";
    // Node -1 means that no node is known, and the words "from node" go with it.
    QTest::newRow("a node of its own that NODE.CFG did not show")
        << int(Kind::Applied) << -1 << true << QStringList() << false << -1
        << "Applied the pending changes to J\u00fcrgen after the logoff: LOCATION, SECURITY LEVEL";
    QTest::newRow("the sysop's over the node's")
        << int(Kind::Applied) << 3 << true << QStringList { "Location" } << false << -1
        << "Applied the pending changes to J\u00fcrgen after the logoff from node 3: LOCATION, SECURITY "
           "LEVEL (a "
           "node had changed LOCATION too: your values were written over the node's)";
    // Without a logoff the node is not mentioned either, although the edit still names node 3.
    QTest::newRow("applied now") << int(Kind::Applied) << 3 << false << QStringList() << false << -1
                                 << "Applied the pending changes to J\u00fcrgen: LOCATION, SECURITY LEVEL";
    QTest::newRow("kept")
        << int(Kind::KeptPending) << 3 << true << QStringList() << false << -1
        << "The pending changes to J\u00fcrgen stay pending: a node wrote older values back "
           "twice (LOCATION, SECURITY LEVEL). They are applied again after the next logoff, "
           "or by \"Apply now\".";
    QTest::newRow("not written, the user offline")
        << int(Kind::Failed) << 3 << true << QStringList() << false << -1
        << "The pending changes to J\u00fcrgen could not be written: a node holds the user base; they are "
           "tried again at the next tick.";
    // The node in the text is the one waited for, 5, and not the edit's own node 3.
    QTest::newRow("not written by Apply now, the user online")
        << int(Kind::Failed) << 3 << false << QStringList() << false << 5
        << "The pending changes to J\u00fcrgen could not be written: a node holds the user base; they are "
           "applied after the logoff from node 5.";
    // A delete names no fields: the overwritten Location given here must not show up in the text.
    QTest::newRow("a delete after the logoff")
        << int(Kind::Applied) << 3 << true << QStringList { "Location" } << true << -1
        << "Deleted J\u00fcrgen after the logoff from node 3.";
    QTest::newRow("a delete kept")
        << int(Kind::KeptPending) << 3 << true << QStringList() << true << -1
        << "The delete of J\u00fcrgen stays pending: a node wrote its copy of the user back twice. It is "
           "done again after the next logoff, or by \"Apply now\".";
}

void TestPendingEditText::notice()
{
    QFETCH(int, kind);
    QFETCH(int, node);
    QFETCH(bool, afterLogoff);
    QFETCH(QStringList, overwritten);
    QFETCH(bool, deletes);
    QFETCH(int, waitsForNode);
    QFETCH(QString, text);
    PendingEdits::Report report;
    report.kind = static_cast<PendingEdits::Report::Kind>(kind);
    // Byte 0x81 is u with diaeresis in the DOS code pages 437 and 850. The expected texts hold it
    // as U+00FC and the result is read as UTF-8, so the notice has to convert the name. The escape
    // ends before the "r", which is no hex digit.
    report.edit.userName = "J\x81rgen";
    report.edit.node = node;
    report.afterLogoff = afterLogoff;
    report.edit.deletes = deletes;
    report.waitsForNode = waitsForNode;
    // The reason has no subject of its own, because the notice puts it straight after "The pending
    // changes to" and the name.
    if (report.kind == PendingEdits::Report::Kind::Failed) {
        report.reason = "could not be written: a node holds the user base";
    }
    // Field names go in as identifiers and come out as screen labels: "SecurityLevel" is expected
    // as "SECURITY LEVEL".
    report.fields = { "Location", "SecurityLevel" };
    for (const QString &name : overwritten) {
        report.overwritten.push_back(name.toStdString());
    }
    QCOMPARE(QString::fromStdString(PendingEditNotice(report)), text);
}

QTEST_GUILESS_MAIN(TestPendingEditText)
#include "tst_pendingedittext.moc"
