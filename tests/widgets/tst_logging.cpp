// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildLock.h"
#include "TestSupport.h"

#include "bbsfiles/UserIndex.h"
#include "dos/Diagnostics.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "widgets/LoggingGui.h"

#include <QtTest>

using namespace korvale;
using namespace korvale::test;

namespace {

struct Message
{
    QtMsgType type;
    QString category;
    QString text;
};

// The list is built on first use, so it exists whenever the message handler is called.
QList<Message> &messages()
{
    static QList<Message> list;
    return list;
}

void keep(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // The category is copied into a QString because the context's pointers are only good during
    // the handler call.
    messages().append({ type, QString::fromLatin1(context.category), text });
}

int count(const QString &category, QtMsgType type, const QString &text)
{
    int n = 0;
    for (const Message &m : messages()) {
        // Category and type must be equal, but the text need only contain the words sought, so
        // callers can leave out paths that change from run to run.
        n += m.category == category && m.type == type && m.text.contains(text) ? 1 : 0;
    }
    return n;
}

} // namespace

class TestLogging : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        InstallLoggingGui();
        // The recording handler goes in after InstallLoggingGui so that it is the one in force
        // during the tests; the one it replaces is kept for cleanupTestCase.
        m_previous = qInstallMessageHandler(keep);
    }
    void cleanupTestCase()
    {
        qInstallMessageHandler(m_previous);
        SetLogSink({});
    }
    void init()
    {
        // This runs before every data row, so neither messages nor filter rules carry over from
        // the row before.
        messages().clear();
        QLoggingCategory::setFilterRules(QString());
    }

    void categories_data();
    void categories();

private:
    QtMessageHandler m_previous = nullptr;
};

void TestLogging::categories_data()
{
    QTest::addColumn<QString>("rules"); // empty: as shipped; "verbose": as --verbose sets them
    QTest::addColumn<int>("refusals"); // korvale.files info lines naming the holder
    QTest::addColumn<int>("opens"); // korvale.files debug lines
    QTest::addColumn<int>("rebuilds"); // korvale.index info lines
    QTest::newRow("silent by default") << QString() << 0 << 0 << 0;
    QTest::newRow("lock refusals only") << "korvale.files.info=true" << 1 << 0 << 0;
    QTest::newRow("the index only") << "korvale.index.info=true" << 0 << 0 << 1;
    QTest::newRow("verbose") << "verbose" << 1 << 1 << 1; // opens: USERS.DAT (the index is written beside and renamed)
}

void TestLogging::categories()
{
    QFETCH(QString, rules);
    QFETCH(int, refusals);
    QFETCH(int, opens);
    QFETCH(int, rebuilds);
    // "verbose" is a marker of this table and not a filter rule, so it must not reach
    // setFilterRules.
    if (rules == QLatin1String("verbose")) {
        EnableVerboseLoggingGui();
    } else {
        QLoggingCategory::setFilterRules(rules);
    }
    const QString board = makeTempDir();
    const QString program = makeTempDir();
    writeUsers(board, { makePatternUser("ANNA") });
    {
        // The inner block ends the child's lock before BuildUserIndex has to read the same
        // USERS.DAT.
        ChildLock node(board + "/USERS.DAT");
        QVERIFY(node.held());
        DosFile file;
        // The open is refused under every rule set; the rules decide only whether a line about it
        // is logged.
        QCOMPARE(file.open(dosDir(board) + "USERS.DAT", ShareMode::ReadShared), int(DosAccessDenied));
        QCOMPARE(
            count(QStringLiteral("korvale.files"), QtInfoMsg,
                QStringLiteral("USERS.DAT: open refused: a write lock held by process %1").arg(node.pid())),
            refusals);
    }
    std::uint16_t fresh = 0;
    QCOMPARE(BuildUserIndex(boardAt(program, board), fresh), int(DosOk));
    QCOMPARE(count(QStringLiteral("korvale.files"), QtDebugMsg, QStringLiteral("opened ")), opens);
    QCOMPARE(count(QStringLiteral("korvale.index"), QtInfoMsg, QStringLiteral("rebuilt ")), rebuilds);
    if (rules.isEmpty()) {
        // This is stricter than the counts above, as it also catches messages of other categories
        // and types.
        QVERIFY(messages().isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
