// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "bbsfiles/BbsHome.h"
#include "bbsfiles/BbsState.h"
#include "bbsfiles/UserBase.h"
#include "bbsfiles/UserIndex.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace korvale;
using namespace korvale::test;

// Whatever bytes the BBS's files hold, the readers give well-formed results and
// never read outside their records.
class TestRandomInput : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_waits.start(); }
    void cleanup() { m_waits.stop(); }
    void readersSurviveRandomFiles();

private:
    WaitCounter m_waits;
};

void TestRandomInput::readersSurviveRandomFiles()
{
    // The fixed seed gives every run the same sizes and bytes, so a failing round can be repeated.
    // Adding, removing or reordering a draw changes all data after it.
    QRandomGenerator random(4711);
    // The generator is captured by reference, so each call carries on the one sequence.
    const auto randomBytes = [&random](int size) {
        QByteArray bytes(size, 0);
        for (int i = 0; i < size; ++i) {
            bytes[i] = char(random.bounded(256));
        }
        return bytes;
    };
    for (int round = 0; round < 40; ++round) {
        const QString bbs = makeTempDir();
        const QString prog = makeTempDir();
        // Sizes run from 0 to 10685 bytes, so there are at most five whole records, mostly with a
        // partial one behind them. 4000 bytes, for example, count as 2 users and leave 438 bytes
        // over.
        const int users = int(random.bounded(1781 * 6));
        writeFile(bbs + "/USERS.DAT", randomBytes(users));
        writeFile(bbs + "/Velmora.Cf0", randomBytes(int(random.bounded(15211 * 2))));
        writeFile(bbs + "/PROTOCOL.CFG", randomBytes(int(random.bounded(800))));
        writeFile(bbs + "/CONFER.CFG", randomBytes(int(random.bounded(718 * 5))));

        BbsState state;
        state.board = Board(dosDir(prog), dosDir(bbs), {});
        ReloadBbsData(state);
        QCOMPARE(state.userCount, users / 1781);
        for (int k = 1; k <= ConferenceNames::Count; ++k) {
            QVERIFY(state.conferences.name(k).size() <= 16);
        }
        for (int p = 1; p <= ProtocolNames::Count; ++p) {
            QVERIFY(state.protocols.name(p).size() <= 20);
        }
        QVERIFY(state.config.answerDir().size() <= 255);

        const auto index = LoadUserIndex(state.board);
        // The index must already match USERS.DAT here, one entry per whole record, though only
        // ReloadBbsData has run on this board.
        QCOMPARE(int(index->entries().size()), state.userCount);
        for (std::size_t i = 0; i < index->entries().size(); ++i) {
            UserRecord user;
            QVERIFY(ReadUserRecord(state.board, std::int32_t(i), user));
            const std::string name = index->entries()[i].get(UserIndexRecord::IndexName);
            QCOMPARE(name, user.get(UserRecord::UserName));
            // Random names can repeat, above all empty ones, and a lookup may then answer an
            // earlier record than i.
            QCOMPARE(FindUserInIndex(state.board, name) <= std::int32_t(i), true);
        }

        // A damaged index (length bytes beyond their room, a partial entry) is read safely too.
        writeFile(QString::fromStdString(state.board.userIndex()), randomBytes(int(random.bounded(46 * 8))));
        // At most 367 bytes were written: seven whole entries and part of an eighth.
        const auto damaged = LoadUserIndex(state.board);
        for (const UserIndexRecord &e : damaged->entries()) {
            // A random length byte can claim up to 255 characters, but the name has room for 35.
            QVERIFY(e.get(UserIndexRecord::IndexName).size() <= 35);
            FindUserInIndex(state.board, e.get(UserIndexRecord::IndexName));
        }
    }
}

QTEST_GUILESS_MAIN(TestRandomInput)
#include "tst_randominput.moc"
