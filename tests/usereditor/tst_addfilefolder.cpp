// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildLock.h"
#include "TestSupport.h"

#include "bbsfiles/BbsConfig.h"
#include "usereditor/AddFileFolder.h"

#include <QDir>
#include <QTest>

using namespace korvale;
using namespace korvale::test;

// Where the dialog that adds a flagged file opens.
class TestAddFileFolder : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() before and cleanup() after each data row, so waits are counted while
    // that row's board is built as well as during the call under test.
    void init() { m_waits.start(); }
    void cleanup() { m_waits.stop(); }
    void startFolder_data();
    void startFolder();

private:
    WaitCounter m_waits;
};

void TestAddFileFolder::startFolder_data()
{
    // Conferences as "area,area,..." per conference, each area a folder name
    // below the board ("-" an empty area, a name with '!' one that is no
    // folder); the user's conferences; the folder expected ("" the board).
    QTest::addColumn<QStringList>("conferences");
    // The order of the numbers is the order in which access is granted, which must not affect the
    // result.
    QTest::addColumn<QList<int>>("access");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("nodeHoldsConferCfg");
    // Conference 2 lists UTILS as area 1 and GAMES as area 2. Both folders exist, so the lower
    // area wins and files/utils is expected.
    QTest::newRow("the user's first conference")
        << QStringList { "GENERAL", "UTILS,GAMES" } << QList<int> { 2 } << "UTILS" << false;
    // Access is granted to 3 before 2, yet UTILS of conference 2 is expected: the lowest
    // conference number decides.
    QTest::newRow("the first of several of the user's")
        << QStringList { "GENERAL", "UTILS", "GAMES" } << QList<int> { 3, 2 } << "UTILS" << false;
    QTest::newRow("areas that are no folders passed over")
        << QStringList { "GENERAL", "-,GONE!,GAMES" } << QList<int> { 2 } << "GAMES" << false;
    // The user may enter only conference 2, whose folder is missing. The search then falls back to
    // the whole board and takes GAMES of conference 3, although the user has no access there.
    QTest::newRow("the user's conferences have no folder")
        << QStringList { "-", "GONE!", "GAMES" } << QList<int> { 2 } << "GAMES" << false;
    QTest::newRow("no conference of the user's")
        << QStringList { "GENERAL", "UTILS" } << QList<int> {} << "GENERAL" << false;
    QTest::newRow("no file area at all") << QStringList { "-", "GONE!" } << QList<int> { 1 } << "" << false;
    // An empty list makes startFolder() write no CONFER.CFG at all, rather than an empty one.
    QTest::newRow("no CONFER.CFG") << QStringList {} << QList<int> { 1 } << "" << false;
    // Only where the dialog opens: nobody waits for it.
    QTest::newRow("a node holds CONFER.CFG") << QStringList { "UTILS" } << QList<int> { 1 } << "" << true;
}

void TestAddFileFolder::startFolder()
{
    QFETCH(QStringList, conferences);
    QFETCH(QList<int>, access);
    QFETCH(QString, expected);
    QFETCH(bool, nodeHoldsConferCfg);
    const QString bbs = makeTempDir();
    QByteArray records;
    for (const QString &areas : conferences) {
        ConferenceRecord conference;
        int a = 0;
        for (const QString &area : areas.split(u',')) {
            // Counting comes before the skip, so an empty area still uses up its number:
            // "-,GONE!,GAMES" stores GAMES as area 3.
            ++a;
            if (area == QLatin1String("-")) {
                continue;
            }
            // The BBS writes area folders as DOS paths, in capitals.
            QString name = area;
            // The folder is created in lower case while the record gets capitals, so the lookup
            // has to match names regardless of case. A name with '!' gets a path in the record but
            // no folder on disk.
            if (!name.endsWith(u'!')) {
                QVERIFY(QDir(bbs).mkpath(QStringLiteral("files/") + name.toLower()));
            }
            name.remove(u'!');
            conference.setFileDir(a, dosDir(bbs).append("FILES\\").append(name.toStdString()).append("\\"));
        }
        // Records are appended without gaps in list order, so the first list entry is conference
        // 1.
        records.append(reinterpret_cast<const char *>(conference.data()), ConferenceRecord::Size);
    }
    if (!conferences.isEmpty()) {
        writeFile(bbs + QStringLiteral("/CONFER.CFG"), records);
    }
    std::unique_ptr<ChildLock> node;
    if (nodeHoldsConferCfg) {
        node = std::make_unique<ChildLock>(bbs + QStringLiteral("/CONFER.CFG"));
        // Without this check the row could pass although the file was never locked.
        QVERIFY(node->held());
    }
    UserRecord user;
    for (const int conference : access) {
        user.setConferenceAccess(conference, true);
    }
    const QString folder = QString::fromStdString(AddFileStartFolder(bbsBoard(bbs), user));
    const QString want = expected.isEmpty() ? bbs : bbs + QStringLiteral("/files/") + expected.toLower();
    QCOMPARE(folder, QDir(want).canonicalPath());
    // This holds for the locked row too: the function must give up at once and return the board
    // folder.
    QCOMPARE(m_waits.count(), 0);
}

QTEST_GUILESS_MAIN(TestAddFileFolder)
#include "tst_addfilefolder.moc"
