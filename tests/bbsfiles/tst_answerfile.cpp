// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardFixture.h"
#include "TestSupport.h"

#include "bbsfiles/AnswerFile.h"
#include "bbsfiles/BbsConfig.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace korvale;

namespace {

// Velmora.Cf<n> naming an answer folder below the board.
void writeConfigFile(const QString &board, int n, const QString &answerFolder)
{
    // The folder is only named here, in DOS form, and not created: nothingFound relies on that to
    // get a configuration that leads to no answers file.
    BbsConfig config;
    config.setAnswerDir(test::dosDir(board + QLatin1Char('/') + answerFolder));
    test::writeFile(board + QStringLiteral("/Velmora.Cf%1").arg(n),
        QByteArray(reinterpret_cast<const char *>(config.data()), BbsConfig::Size));
}

void writeAnswers(const QString &board, const QString &folder, const QByteArray &text)
{
    // mkpath also succeeds when the folder exists, so a second call for the same folder swaps in
    // new answers, as highestConfigurationWins does for folder seven.
    QDir(board).mkpath(folder);
    test::writeFile(board + QLatin1Char('/') + folder + QStringLiteral("/Answers.Txt"), text);
}

QStringList linesOf(const AnswerBlock &block)
{
    // Latin-1 maps each byte to one character, so a length compared in QString, such as the 255 of
    // the cut line, is the length in bytes.
    QStringList lines;
    for (const std::string &line : block.lines) {
        lines << QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
    }
    return lines;
}

} // namespace

class TestAnswerFile : public QObject
{
    Q_OBJECT
private slots:
    void blockInOneFile_data();
    void blockInOneFile();
    void highestConfigurationWins();
    void nothingFound();
};

void TestAnswerFile::blockInOneFile_data()
{
    // An empty `lines` means that no block may be found; otherwise the list is the whole block,
    // its heading first and its closing --- included.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("lines");
    const QByteArray other = " Bert Olsen - 01-02-96\r\nQ1\r\n---\r\n";
    QTest::newRow("block to its ---")
        << other
            + " Anna Berg - 03-04-96 12:00\r\nWhere from?\r\nHarbour\r\n---\r\n Anna Berg - "
              "later\r\nx\r\n---\r\n"
        << QStringList { " Anna Berg - 03-04-96 12:00", "Where from?", "Harbour", "---" };
    // The second heading matches with a * in front: some character has to stand before the name,
    // but it need not be a blank.
    QTest::newRow("name at the first character does not match")
        << QByteArray("Anna Berg - no\r\nx\r\n---\r\n*Anna Berg - yes\r\ny\r\n---\r\n")
        << QStringList { "*Anna Berg - yes", "y", "---" };
    // A --- right below the heading counts as text, so the block ends at the second one and
    // `after` stays out.
    QTest::newRow("the line after the heading is always taken")
        << QByteArray(" Anna Berg - a\r\n---\r\nmore\r\n---\r\nafter\r\n")
        << QStringList { " Anna Berg - a", "---", "more", "---" };
    QTest::newRow("to the end without ---")
        << other + " Anna Berg - a\r\nq\r\nlast" << QStringList { " Anna Berg - a", "q", "last" };
    QTest::newRow("heading as the last line")
        << QByteArray(" Anna Berg - a\r\n") << QStringList { " Anna Berg - a" };
    // Capitals, a doubled blank and a missing blank before the hyphen each spoil a heading, so
    // three near misses leave nothing found.
    QTest::newRow("case and blanks matter")
        << QByteArray(" ANNA BERG - a\r\nx\r\n Anna  Berg - b\r\nx\r\n Anna Berg-c\r\nx\r\n")
        << QStringList();
    // Of the 300 characters 255 stay; the other 45 are dropped up to the line end and do not
    // become a line of their own before the ---.
    QTest::newRow("lines cut at 255, the rest skipped")
        << QByteArray(" Anna Berg - a\r\n") + QByteArray(300, 'L') + "\r\n---\r\n"
        << QStringList { " Anna Berg - a", QString(255, u'L'), "---" };
    // Ctrl-Z, the DOS end-of-text mark, ends the block although more bytes follow, a --- among
    // them.
    QTest::newRow("LF alone and Ctrl-Z at the end")
        << QByteArray(" Anna Berg - a\nq\n\x1a junk\r\n---\r\n") << QStringList { " Anna Berg - a", "q" };
}

void TestAnswerFile::blockInOneFile()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, lines);
    const QString board = test::makeTempDir();
    writeConfigFile(board, 0, QStringLiteral("TEXT"));
    writeAnswers(board, QStringLiteral("TEXT"), text);
    const AnswerBlock block = FindAnswerBlock(test::bbsBoard(board), "Anna Berg");
    // Keeps the flag and the list in step: a row without lines expects found to be false, not a
    // found block that is empty.
    QCOMPARE(block.found, !lines.isEmpty());
    QCOMPARE(linesOf(block), lines);
}

void TestAnswerFile::highestConfigurationWins()
{
    const QString board = test::makeTempDir();
    writeConfigFile(board, 3, QStringLiteral("three"));
    writeAnswers(board, QStringLiteral("three"), " Anna Berg - from 3\r\nx\r\n---\r\n");
    writeConfigFile(board, 7, QStringLiteral("seven"));
    writeAnswers(board, QStringLiteral("seven"), " Anna Berg - from 7\r\ny\r\n---\r\n");
    // Files 9 and 8 give nothing: a short record, an empty answers file.
    test::writeFile(board + QStringLiteral("/Velmora.Cf9"), QByteArray(100, 'x'));
    writeConfigFile(board, 8, QStringLiteral("eight"));
    writeAnswers(board, QStringLiteral("eight"), QByteArray());
    AnswerBlock block = FindAnswerBlock(test::bbsBoard(board), "Anna Berg");
    // The search passes over 9 and 8 and goes on downwards; 7 is then taken before 3, which also
    // has a block for the name.
    QCOMPARE(block.configNumber, 7);
    QCOMPARE(linesOf(block).value(0), QStringLiteral(" Anna Berg - from 7"));
    // Not in file 7's answers: file 3's block is found.
    writeAnswers(board, QStringLiteral("seven"), " Bert Olsen - from 7\r\ny\r\n---\r\n");
    block = FindAnswerBlock(test::bbsBoard(board), "Anna Berg");
    QCOMPARE(block.configNumber, 3);
}

void TestAnswerFile::nothingFound()
{
    const QString board = test::makeTempDir();
    QVERIFY(!FindAnswerBlock(test::bbsBoard(board), "Anna Berg").found);
    // A configuration whose answer folder has no answers file.
    writeConfigFile(board, 0, QStringLiteral("missing"));
    QVERIFY(!FindAnswerBlock(test::bbsBoard(board), "Anna Berg").found);
}

QTEST_GUILESS_MAIN(TestAnswerFile)
#include "tst_answerfile.moc"
