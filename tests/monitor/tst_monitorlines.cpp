// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor's line builders and texts, table by table.

#include "MonitorFixture.h"

#include "monitor/BoardUse.h"
#include "monitor/LastCalls.h"
#include "monitor/NodeLines.h"
#include "monitor/OnlineMessage.h"
#include "monitor/SystemStats.h"
#include "monitor/TransferLog.h"

#include <QTest>

using namespace korvale;
using namespace korvale::test;

namespace {

// QCOMPARE prints both values when two QByteArrays differ, and bytes above 127 from code page 437
// pass through unchanged because nothing is decoded here. Embedded NULs survive too, since the
// length comes from the string and not from a terminator.
QByteArray bytes(const std::string &s)
{
    return QByteArray::fromStdString(s);
}

// Spells out padding as a count, so that the column widths can be added up inside the expected
// values. n must not be negative: the cast would turn it into a huge length and the string
// constructor would throw.
std::string blanks(int n)
{
    return std::string(static_cast<std::size_t>(n), ' ');
}

} // namespace

// Checks the functions that turn monitor records into text, without any widget. Slots with a _data
// partner run once for each row that the partner adds; the others step through one scenario.
// Expected values are exact bytes, trailing blanks included, so changing one column width fails
// many rows at once. Only the user lookup test needs files on a board; the rest build their
// records in memory.
class TestMonitorLines : public QObject
{
    Q_OBJECT

private slots:
    void nodeLine_data();
    void nodeLine();
    void nodeActionTexts_data();
    void nodeActionTexts();
    void nodeUserLookupMatchesIndexSearch();

    void dottedNumber_data();
    void dottedNumber();
    void formatLogLine_data();
    void formatLogLine();
    void splitTextLines_data();
    void splitTextLines();

    void lastCallerLine_data();
    void lastCallerLine();

    void statsCaptions();
    void statsWarnings();
    void boardUseCaptions_data();
    void boardUseCaptions();

    void onlineMessageLayout();
    void onlineMessageBody_data();
    void onlineMessageBody();
};

// A line for a named user adds up to 77 characters: 3 for the node with its blanks, 18 user, 16
// location, 7 for a blank and the speed, 4 conference, 29 action. Without a user name the line is
// 80 long, because "Waiting" fills 21 places instead of 18.
void TestMonitorLines::nodeLine_data()
{
    QTest::addColumn<int>("node");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<int>("bps");
    QTest::addColumn<int>("action");
    QTest::addColumn<QByteArray>("detail");
    QTest::addColumn<int>("conference");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("expected");

    // Node, user (18), location (16) + blank, speed (6), conference (3) + blank, action (29).
    QTest::newRow("known user browsing")
        << 2 << QByteArray("John Doe") << QByteArray("Springfield") << 28800 << 0 << QByteArray() << 5 << true
        << bytes(" 2 John Doe          Springfield      28800   5 Browsing" + blanks(21));
    // An empty name blanks everything but the location: speed 0 does not become LOCAL, action -1
    // does not become "Waiting for call", and conference 7 is left out. That makes 10 characters
    // of text and 70 blanks.
    QTest::newRow("nobody on node 3, local speed ignored")
        << 3 << QByteArray() << QByteArray() << 0 << -1 << QByteArray() << 7 << false
        << bytes(" 3 Waiting" + blanks(70));
    QTest::newRow("dash user waiting for a call")
        << 0 << QByteArray("-") << QByteArray("-") << 255 << -1 << QByteArray() << 9 << false
        << bytes(
               " 0 -" + blanks(17) + "-" + blanks(15) + " -     " + "    " + "Waiting for call" + blanks(13));
    // Here found is true and still conference 9 stays out of the line, so the dash itself
    // suppresses it. The row above has found false and could not tell the two reasons apart.
    QTest::newRow("dash user is never looked up")
        << 0 << QByteArray("-") << QByteArray() << 2400 << -2 << QByteArray() << 9 << true
        << bytes(" 0 -" + blanks(17) + blanks(16) + " 2400  " + "    " + "Resetting node" + blanks(15));
    QTest::newRow("local login, two-digit conference")
        << 1 << QByteArray("Ann") << QByteArray() << 0 << 3 << QByteArray() << 12 << true
        << bytes(" 1 Ann" + blanks(15) + blanks(16) + " LOCAL " + " 12 " + "Chatting" + blanks(21));
    QTest::newRow("no connection, three-digit conference")
        << 1 << QByteArray("Ann") << QByteArray() << 255 << 5 << QByteArray() << 123 << true
        << bytes(" 1 Ann" + blanks(15) + blanks(16) + " -     " + "123 " + "Reading Mail" + blanks(17));
    // The conference number is padded to three places but never shortened. -1234 takes five, so
    // this line is 79 characters long instead of 77, and nodeLine() leaves such numbers out of its
    // length check.
    QTest::newRow("wide conference is not cut")
        << 1 << QByteArray("Ann") << QByteArray() << 255 << 5 << QByteArray() << -1234 << true
        << bytes(" 1 Ann" + blanks(15) + blanks(16) + " -     " + "-1234 " + "Reading Mail" + blanks(17));
    QTest::newRow("unknown user shows no conference")
        << 4 << QByteArray("Stranger") << QByteArray() << 9600 << 0 << QByteArray() << 5 << false
        << bytes(" 4 Stranger" + blanks(10) + blanks(16) + " 9600  " + "    " + "Browsing" + blanks(21));
    // The name is cut after R, its 18th letter, and the location after p, its 16th. No blank
    // separates the two columns then, as neither keeps one of its own in reserve.
    QTest::newRow("30-character name and location are cut")
        << 9 << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123") << QByteArray("abcdefghijklmnopqrstuvwxyz0123")
        << 14400 << 1 << QByteArray("FILE.ZIP") << 1 << true
        << bytes(" 9 ABCDEFGHIJKLMNOPQR" + std::string("abcdefghijklmnop") + " 14400 " + "  1 "
               + "U/Load: FILE.ZIP" + blanks(13));
    // The 29 places of the action column hold caption and detail together: "Filecheck: " uses 11,
    // so 18 of the 20 detail letters remain and the text ends at R.
    QTest::newRow("long detail is cut to the column")
        << 5 << QByteArray("Ann") << QByteArray() << 255 << 10 << QByteArray("ABCDEFGHIJKLMNOPQRST") << 1
        << true
        << bytes(" 5 Ann" + blanks(15) + blanks(16) + " -     " + "  1 " + "Filecheck: ABCDEFGHIJKLMNOPQR");
    QTest::newRow("unknown action code")
        << 6 << QByteArray("Ann") << QByteArray() << 255 << 30 << QByteArray("X") << 1 << true
        << bytes(" 6 Ann" + blanks(15) + blanks(16) + " -     " + "  1 " + blanks(29));
    // Action 2 with a file name would give a download text for a named user. With an empty name
    // the column stays blank, while the location is printed all the same, three places further
    // right than usual.
    QTest::newRow("waiting user keeps the location")
        << 7 << QByteArray() << QByteArray("Left behind") << 28800 << 2 << QByteArray("A.ZIP") << 1 << true
        << bytes(" 7 Waiting" + blanks(14) + "Left behind" + blanks(5) + " " + blanks(6) + blanks(4)
               + blanks(29));
}

// Builds one node record from the row's columns and compares the whole line. The found flag goes
// to NodeLine() as an argument because the record does not say whether its user is in the user
// base.
void TestMonitorLines::nodeLine()
{
    QFETCH(int, node);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, location);
    QFETCH(int, bps);
    QFETCH(int, action);
    QFETCH(QByteArray, detail);
    QFETCH(int, conference);
    QFETCH(bool, found);
    QFETCH(QByteArray, expected);

    NodeRecord rec;
    rec.set(NodeRecord::NodeUserName, name.toStdString());
    rec.set(NodeRecord::NodeLocation, location.toStdString());
    rec.set(NodeRecord::NodeBps, static_cast<std::uint16_t>(bps));
    rec.setAction(action);
    rec.set(NodeRecord::NodeActionDetail, detail.toStdString());
    // The conference is a signed 16-bit field, and the cast has to keep the sign for the row with
    // -1234. The speed above is unsigned 16-bit, which is enough for the 28800 used here.
    rec.set(NodeRecord::NodeConference, static_cast<std::int16_t>(conference));
    const std::string line = NodeLine(node, rec, found);
    QCOMPARE(bytes(line), expected);
    // Numbers from -99 to 999 fit the three conference places, so only for them is the line length
    // fixed. The check catches an expected value that was itself counted wrongly, which the
    // comparison above could not.
    if (conference > -100 && conference < 1000) {
        QCOMPARE(line.size(), name.isEmpty() ? std::size_t(80) : std::size_t(77));
    }
}

// The position in texts is the action code, so the order of the strings matters and the loop must
// stop at 26, the last of the 27 entries. The D is the detail passed by nodeActionTexts(): codes
// such as 1 and 4 put it after a caption, code 7 shows it alone, and code 0 ignores it.
void TestMonitorLines::nodeActionTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("expected");
    const char *texts[] = { "Browsing", "U/Load: D", "D/Load: D", "Chatting", "Door: D", "Reading Mail",
        "Config", "D", "Scanning Mail", "Newuser: D", "Filecheck: D", "FileId: D", "View: D", "View Bulltins",
        "Dosshell", "Receiving Fax", "Logging Off", "Scan new files", "Watching Filelist", "Paging Sysop",
        "Flagging Files", "Writing Mail", "Contacting Sysop", "Search in Mail", "Scanning Mail",
        "Voice connect", "Terminal started" };
    for (int code = 0; code <= 26; ++code) {
        QTest::newRow(qPrintable(QString::number(code))) << code << QByteArray(texts[code]);
    }
    QTest::newRow("-1") << -1 << QByteArray("Waiting for call");
    QTest::newRow("-2") << -2 << QByteArray("Resetting node");
    // The codes just past both ends, -3 and 27, and the far value 127 must give an empty text and
    // not read outside a table. The detail is dropped for them as well.
    QTest::newRow("-3") << -3 << QByteArray();
    QTest::newRow("27") << 27 << QByteArray();
    QTest::newRow("127") << 127 << QByteArray();
}

void TestMonitorLines::nodeActionTexts()
{
    QFETCH(int, code);
    QFETCH(QByteArray, expected);
    QCOMPARE(bytes(NodeActionText(code, "D")), expected);
}

// Looks up a batch of names in one pass over the index and checks each result twice: against a
// fixed table and against the index's own single search. Both ways must agree, or the online marks
// and a picked-up user could point to different records.
void TestMonitorLines::nodeUserLookupMatchesIndexSearch()
{
    MonitorBoard board;
    // The position in this list is the user number expected below. "JOHN DOE" and "John Doe"
    // differ only in case, so the lookup has to settle on the first, number 1. The hex escapes end
    // by themselves because g is not a hex digit.
    board.writeUsers({ "Mary Major", "JOHN DOE", "John Doe", "Zoe", "", "\x84gir", "Bob" });
    const auto index = LoadUserIndex(board.files());
    QVERIFY(index->valid());
    const std::vector<std::string> names
        = { "john doe", "Bob", "", "-", "John Doe ", "\x8Egir", "\x84GIR", "zoe", "Nobody", "bob" };
    const std::vector<std::int32_t> found = FindUsersInSnapshot(*index, names);
    QCOMPARE(found.size(), names.size());
    // Case is folded for A to Z only: \x84GIR finds user 5, but \x8Egir does not, although code
    // page 437 has the capital of \x84 there. A trailing blank counts as part of the name, so
    // "John Doe " gives -1.
    const std::vector<std::int32_t> expected = { 1, 6, -1, -1, -1, -1, 5, 3, -1, 6 };
    for (std::size_t i = 0; i < names.size(); ++i) {
        QCOMPARE(found[i], expected[i]);
        // The empty name and the dash stand for nobody and are held to the table alone. User 4 has
        // an empty name, so a plain search of the index would be a different question for "".
        if (NodeHasUser(names[i])) {
            QCOMPARE(found[i], index->find(names[i]));
        }
    }
}

void TestMonitorLines::dottedNumber_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("zero") << 0 << 13 << bytes(blanks(12) + "0");
    QTest::newRow("1234") << 1234 << 13 << bytes(blanks(8) + "1.234");
    QTest::newRow("123 stays") << 123 << 0 << QByteArray("123");
    QTest::newRow("millions") << 1234567 << 0 << QByteArray("1.234.567");
    QTest::newRow("wider than width") << 1234567 << 3 << QByteArray("1.234.567");
    QTest::newRow("largest") << 2147483647 << 13 << QByteArray("2.147.483.647");
    QTest::newRow("negative") << -1234 << 7 << QByteArray(" -1.234");
    // Dots are set by counting characters from the right, and the minus sign counts as one of
    // them. -123 has four characters and so gets a dot after the sign; -1234 gets its dot after
    // the 1.
    QTest::newRow("negative three digits") << -123 << 0 << QByteArray("-.123");
}

void TestMonitorLines::dottedNumber()
{
    QFETCH(int, n);
    QFETCH(int, width);
    QFETCH(QByteArray, expected);
    QCOMPARE(bytes(DottedNumber(n, static_cast<std::uint8_t>(width))), expected);
}

// Each result has the name in 12 places, the size in 13, the speed in 6 and then the kind of
// transfer. Padding is made of dots, except that the first place of the size column stays blank
// unless the number needs it.
void TestMonitorLines::formatLogLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected");

    const std::string tail = " Bytes ";
    const std::string zmodem = "Z  46532 2400 bps 231 cps   0 errors  1024 C:\\FILES\\DEMO.ZIP 1234";
    QTest::newRow("Z-Modem upload") << bytes(zmodem)
                                    << bytes("....DEMO.ZIP ......46.532 Bytes ...231 Cps U/Load w/ Z-Modem");
    // Two blanks before the size do no harm, but two before the speed do: the fields are parted at
    // single blanks, so an empty field lands where 231 should be and the column shows six dots.
    QTest::newRow("two blanks before the speed")
        << QByteArray("Z  46532 2400 bps  231 cps   0 errors  1024 C:\\FILES\\DEMO.ZIP 1234")
        << QByteArray("....DEMO.ZIP ......46.532 Bytes ...... Cps U/Load w/ Z-Modem");
    QTest::newRow("z download") << QByteArray("z 100 1200 bps 90 cps 0 errors 1 C:\\A\\B.TXT 1")
                                << QByteArray(".......B.TXT .........100 Bytes ....90 Cps D/Load w/ Z-Modem");
    QTest::newRow("E error upload") << QByteArray("E 5 2400 bps 1 cps 0 errors 1 C:\\X.Y 1")
                                    << QByteArray(".........X.Y ...........5 Bytes .....1 Cps Err UL");
    QTest::newRow("e error download") << QByteArray("e 5 2400 bps 1 cps 0 errors 1 C:\\X.Y 1")
                                      << QByteArray(".........X.Y ...........5 Bytes .....1 Cps Err DL");
    // L and l replace the whole line with one word and its trailing blank. Nothing after the
    // letter is read, so the bare "l" in the next row gives the same text.
    QTest::newRow("L is an error line") << QByteArray("L 5 2400 bps 1 cps whatever") << QByteArray("Error ");
    QTest::newRow("l is an error line") << QByteArray("l") << QByteArray("Error ");
    QTest::newRow("HS-Link upload") << QByteArray("H 2048 9600 bps 900 cps 0 errors 1 D:\\UP\\A.ARJ 3")
                                    << QByteArray(
                                           ".......A.ARJ .......2.048 Bytes ...900 Cps U/Load w/ HS-Link");
    QTest::newRow("HS-Link download")
        << QByteArray("h 2048 9600 bps 900 cps 0 errors 1 D:\\UP\\A.ARJ 3")
        << QByteArray(".......A.ARJ .......2.048 Bytes ...900 Cps D/Load w/ HS-Link");
    // A -1 at the end of the line selects the other protocol for H. The direction then comes from
    // the path: PLAYPEN in it means an upload, and any other directory a download, as the next row
    // shows.
    QTest::newRow("HydraCom H into the playpen")
        << QByteArray("H 2048 9600 bps 900 cps 0 errors 1 D:\\PLAYPEN\\A.ARJ -1")
        << QByteArray(".......A.ARJ .......2.048 Bytes ...900 Cps U/Load w/ HydraCom");
    QTest::newRow("HydraCom H elsewhere")
        << QByteArray("H 2048 9600 bps 900 cps 0 errors 1 D:\\FILES\\A.ARJ -1")
        << QByteArray(".......A.ARJ .......2.048 Bytes ...900 Cps D/Load w/ HydraCom");
    // For a small h the path does not decide: even with PLAYPEN in it the text is a download. The
    // wording differs as well, "with" instead of "w/", and must be kept exactly.
    QTest::newRow("HydraCom h") << QByteArray("h 2048 9600 bps 900 cps 0 errors 1 D:\\PLAYPEN\\A.ARJ -1")
                                << QByteArray(
                                       ".......A.ARJ .......2.048 Bytes ...900 Cps D/Load with HydraCom");
    QTest::newRow("HydraCom R into the playpen")
        << QByteArray("R 2048 9600 bps 900 cps 0 errors 1 D:\\PLAYPEN\\A.ARJ -1")
        << QByteArray(".......A.ARJ .......2.048 Bytes ...900 Cps U/Load w/ HydraCom");
    // R with a trailing -1 has a text for the playpen only. Elsewhere the line ends after "Cps "
    // and its blank.
    QTest::newRow("R elsewhere has no kind")
        << QByteArray("R 2048 9600 bps 900 cps 0 errors 1 D:\\FILES\\A.ARJ -1")
        << QByteArray(".......A.ARJ .......2.048 Bytes ...900 Cps ");
    QTest::newRow("playpen is matched with its case")
        << QByteArray("H 2048 9600 bps 900 cps 0 errors 1 D:\\playpen\\A.ARJ -1")
        << QByteArray(".......A.ARJ .......2.048 Bytes ...900 Cps D/Load w/ HydraCom");
    // The first -1 in the line is the one that counts, and here it stands in the errors field
    // instead of at the end. So the line is read as a plain H upload, in spite of its last field.
    QTest::newRow("an earlier -1 means no trailing -1")
        << QByteArray("H 2048 9600 bps 900 cps -1 errors 1 D:\\PLAYPEN\\A.ARJ -1")
        << QByteArray(".......A.ARJ .......2.048 Bytes ...900 Cps U/Load w/ HS-Link");
    // The name is what follows the last separator, / as well as \. It is turned to upper case and
    // cut to 12 characters, which loses the extension in this row.
    QTest::newRow("long name, forward slashes, lower case")
        << QByteArray("Z 1 2400 bps 9 cps 0 errors 1 c:/files/verylongname.zip 1")
        << QByteArray("VERYLONGNAME ...........1 Bytes .....9 Cps U/Load w/ Z-Modem");
    QTest::newRow("size fills the column")
        << QByteArray("Z 2147483647 1 bps 9 cps X.Y")
        << QByteArray(".........X.Y2.147.483.647 Bytes .....9 Cps U/Load w/ Z-Modem");
    QTest::newRow("size too big for a number")
        << QByteArray("Z 2147483648 1 bps 9 cps X.Y")
        << QByteArray(".........X.Y ...........0 Bytes .....9 Cps U/Load w/ Z-Modem");
    QTest::newRow("unknown letter, no parts")
        << QByteArray("x") << bytes("............ ...........0" + tail + "......" + " Cps ");
    QTest::newRow("empty line") << QByteArray()
                                << bytes("............ ...........0" + tail + "......" + " Cps ");
    // The speed is handled as text and not as a number: it keeps its first six characters, so
    // 12345678 becomes 123456 without a dot.
    QTest::newRow("speed cut to six")
        << QByteArray("Z 10 2400 bps 12345678 cps X.Y")
        << QByteArray(".........X.Y ..........10 Bytes 123456 Cps U/Load w/ Z-Modem");
}

void TestMonitorLines::formatLogLine()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);
    QCOMPARE(bytes(FormatLogLine(line.toStdString())), expected);
}

// CR, LF and CR LF each end one line, and an end right after another yields an empty line. A final
// line end does not open a further line, so "a\r\n" has one line and not two.
void TestMonitorLines::splitTextLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::newRow("empty") << QByteArray() << QList<QByteArray> {};
    QTest::newRow("crlf, last line open") << QByteArray("a\r\nb") << QList<QByteArray> { "a", "b" };
    QTest::newRow("final line end") << QByteArray("a\r\n") << QList<QByteArray> { "a" };
    QTest::newRow("lf and cr alone") << QByteArray("a\nb\rc") << QList<QByteArray> { "a", "b", "c" };
    // LF followed by CR is not a pair, which gives the empty line after a. In CR CR LF the first
    // CR stands alone and the other two belong together, which gives the single empty line after
    // b.
    QTest::newRow("lf cr is two line ends")
        << QByteArray("a\n\rb\r\r\nc") << QList<QByteArray> { "a", "", "b", "", "c" };
    QTest::newRow("empty line kept") << QByteArray("a\r\n\r\nb\r\n") << QList<QByteArray> { "a", "", "b" };
    // The literal is split because b is a hex digit and would otherwise be taken into the \x1a
    // escape.
    QTest::newRow("ctrl-z ends the text") << QByteArray("a\r\n\x1a"
                                                        "b\r\n")
                                          << QList<QByteArray> { "a" };
    // What goes beyond 255 characters is dropped up to the line end; it does not start a new line,
    // so y is the second line and not the third.
    QTest::newRow("long line cut") << QByteArray(300, 'x') + "\r\ny"
                                   << QList<QByteArray> { QByteArray(255, 'x'), "y" };
}

void TestMonitorLines::splitTextLines()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArray>, lines);
    QList<QByteArray> got;
    for (const std::string &line : SplitTextLines(text.toStdString())) {
        got.append(bytes(line));
    }
    QCOMPARE(got, lines);

    // A log is read in pieces: every cut between two pieces gives the same lines,
    // also one between a CR and its LF.
    for (qsizetype piece = 1; piece <= text.size(); ++piece) {
        // Each piece size starts with a fresh splitter, as the splitter carries state from one
        // feed to the next: the unfinished line and whether a CR has just been seen. Size 1 cuts
        // at every possible place, and the loop does not run for the empty text.
        QList<QByteArray> pieced;
        const auto keep = [&](const std::string &line) { pieced.append(bytes(line)); };
        TextLineSplitter splitter;
        bool open = true;
        for (qsizetype at = 0; at < text.size() && open; at += piece) {
            open = splitter.feed(
                text.constData() + at, static_cast<std::size_t>(std::min(piece, text.size() - at)), keep);
        }
        // finish() hands over a last line that has no line end. It is left out once feed() has
        // returned false, because the text is over then and the rest of the input must not add a
        // line.
        if (open) {
            splitter.finish(keep);
        }
        QVERIFY2(pieced == lines, qPrintable(QStringLiteral("pieces of %1").arg(piece)));
    }
}

// A normal line has 71 characters: 21 for number and name, 7 speed, 18 date and times, 10 flags, 8
// and 7 for the two counts. Counts are whole kilobytes rounded down, so 1023 bytes show 0 and
// 1048576 show 1024.
void TestMonitorLines::lastCallerLine_data()
{
    QTest::addColumn<QByteArray>("bps");
    QTest::addColumn<QList<int>>("flagOffsets");
    QTest::addColumn<int>("up");
    QTest::addColumn<int>("down");
    QTest::addColumn<QByteArray>("expected");

    const std::string head = " 1 John Doe          ";
    const std::string when = "02-07 14:05-14:40 ";
    QTest::newRow("upload and download flags")
        << QByteArray("28800") << QList<int> { 99, 100 } << 1023 << 1048576
        << bytes(head + " 28800 " + when + "-------UD " + "      0 " + "   1024");
    QTest::newRow("every flag in its place")
        << QByteArray("LOCAL") << QList<int> { 99, 100, 101, 102, 103, 104, 109, 110, 111 } << 0 << 0
        << bytes(head + " LOCAL " + when + "SHLCWRPUD " + "      0 " + "      0");
    // The flags do not follow the order of their bytes. L comes from byte 110 but is shown third,
    // after S and H from 109 and 111; the next row sets 110 alone to prove it.
    QTest::newRow("S, H and L keep their order")
        << QByteArray("2400") << QList<int> { 109, 111 } << 2048 << 0
        << bytes(head + "  2400 " + when + "SH------- " + "      2 " + "      0");
    // An eight-character speed is not cut, so this line is two places longer. A negative byte
    // count appears by its size alone: 2147483647 and -2147483647 both give 2097151.
    QTest::newRow("wide speed and counts")
        << QByteArray("12345678") << QList<int> { 110 } << 2147483647 << -2147483647
        << bytes(head + "12345678 " + when + "--L------ " + "2097151 " + "2097151");
}

void TestMonitorLines::lastCallerLine()
{
    QFETCH(QByteArray, bps);
    QFETCH(QList<int>, flagOffsets);
    QFETCH(int, up);
    QFETCH(int, down);
    QFETCH(QByteArray, expected);
    LastCallRecord rec = call(1, "John Doe");
    rec.set(LastCallRecord::CallBps, bps.toStdString());
    for (int offset : flagOffsets) {
        rec.setByteAt(static_cast<std::size_t>(offset), 1);
    }
    rec.setByteAt(105, 1); // bytes nobody shows stay out of the line
    rec.set(LastCallRecord::CallUpBytes, up);
    rec.set(LastCallRecord::CallDownBytes, down);
    const std::string line = LastCallerLine(rec);
    QCOMPARE(bytes(line), expected);
    if (bps.size() <= 6) {
        QCOMPARE(line.size(), std::size_t(71));
    }

    rec.setByteAt(99, 2); // only 1 shows a flag
    // The sum is the place of the last flag: 21 for number and name, 7 for the speed and 18 for
    // date and times give 46, where the flags begin, and 8 more lead to D. The 2 written above
    // replaces a 1 that some rows set.
    QCOMPARE(LastCallerLine(rec)[3 + 18 + 7 + 6 + 6 + 6 + 8], '-');
}

// Follows each record field into its caption. Most numbers are padded with underscores or zeros to
// a fixed width and lose their leading digits when they are too long: 123456 calls appear as
// 23456, and 1234 sysop messages as 234. The number of users online has no padding.
void TestMonitorLines::statsCaptions()
{
    BbsStatsRecord s;
    s.set(BbsStatsRecord::TotalCalls, 123456);
    s.set(BbsStatsRecord::TodayCalls, 5);
    s.set(BbsStatsRecord::SecondCalls, 12);
    s.set(BbsStatsRecord::TodayFilesUp, 3);
    s.set(BbsStatsRecord::TodayBytesUp, 1048576);
    s.set(BbsStatsRecord::TodayFilesDown, 7);
    s.set(BbsStatsRecord::TodayBytesDown, 1023);
    s.set(BbsStatsRecord::TodayMessages, 65535);
    s.set(BbsStatsRecord::TodaySysopMessages, 2);
    s.set(BbsStatsRecord::SecondMessages, 4);
    s.set(BbsStatsRecord::SecondSysopMessages, 1234);
    s.set(BbsStatsRecord::TodayPrivateUploads, 1);
    s.set(BbsStatsRecord::SecondPrivateUploads, 999);
    s.set(BbsStatsRecord::TodaySysopPagings, 10);
    s.set(BbsStatsRecord::SecondSysopPagings, 0);
    // User counts, names and the online number are not in the statistics record, so the caller has
    // to supply them here.
    StatsContext context;
    context.bbsName = "The Board";
    context.sysopName = "Sysop";
    context.userCount = 123;
    context.newUserCount = 42;
    context.usersOnline = 3;
    StatsCaptions c = BuildStatsCaptions(s, context);
    QCOMPARE(bytes(c.bbsName), QByteArray("The Board"));
    QCOMPARE(bytes(c.sysopName), QByteArray("Sysop"));
    QCOMPARE(bytes(c.maxUser), QByteArray("__123"));
    QCOMPARE(bytes(c.userNew), QByteArray("___42"));
    QCOMPARE(bytes(c.online), QByteArray("3"));
    QCOMPARE(bytes(c.totalCalls), QByteArray("23456"));
    QCOMPARE(bytes(c.todayCalls), QByteArray("005/012"));
    QCOMPARE(bytes(c.todayUL), QByteArray("____3 files / __1024 kb"));
    QCOMPARE(bytes(c.todayDL), QByteArray("____7 files / _____0 kb"));
    QCOMPARE(bytes(c.msgTotal), QByteArray("001/238")); // 16-bit sums: 65535 + 2, 1234 + 4
    QCOMPARE(bytes(c.msgSysOp), QByteArray("002/234"));
    QCOMPARE(bytes(c.privateUL), QByteArray("001/999"));
    QCOMPARE(bytes(c.sysOpPaging), QByteArray("010/000"));

    // Same record, other context: the user count is cut from the left like the call count, keeping
    // the last five digits.
    context.userCount = 123456;
    QCOMPARE(bytes(BuildStatsCaptions(s, context).maxUser), QByteArray("23456"));
}

// The two texts are QString columns because QTest turns a plain char literal into a QString.
// "none" is claimed only when every process could be looked at; with hidden ones the text is the
// weaker "none seen". One hidden process takes the singular.
void TestMonitorLines::boardUseCaptions_data()
{
    QTest::addColumn<int>("programs");
    QTest::addColumn<int>("holders");
    QTest::addColumn<int>("hidden");
    QTest::addColumn<bool>("hiddenByMount");
    QTest::addColumn<QString>("programsText");
    QTest::addColumn<QString>("userBaseText");
    QTest::newRow("nobody") << 0 << 0 << 0 << false << "0"
                            << "none";
    QTest::newRow("two nodes, one on the user base") << 2 << 1 << 0 << false << "2"
                                                     << "dosbox (pid 4177)";
    QTest::newRow("processes of other users")
        << 1 << 0 << 37 << false << "1 (37 processes of other users not visible)"
        << "none seen";
    QTest::newRow("one process of another user")
        << 0 << 0 << 1 << false << "0 (1 process of other users not visible)"
        << "none seen";
    QTest::newRow("hidepid") << 0 << 0 << 0 << true << "0 (other users' processes are hidden)"
                             << "none seen";
}

void TestMonitorLines::boardUseCaptions()
{
    QFETCH(int, programs);
    QFETCH(int, holders);
    QFETCH(int, hidden);
    QFETCH(bool, hiddenByMount);
    QFETCH(QString, programsText);
    QFETCH(QString, userBaseText);
    BoardUse use;
    // Process numbers count up from 4177, so the first program, which is also the first holder, is
    // the one named in the expected text.
    for (int i = 0; i < programs; ++i) {
        use.programs.push_back({ 4177 + i, "dosbox", "/srv/bbs" });
    }
    // Holders are a leading part of the programs. The row must not ask for more holders than
    // programs, or the range would run past the end of the vector.
    use.userBaseHolders.assign(use.programs.begin(), use.programs.begin() + holders);
    use.hiddenProcesses = hidden;
    use.hiddenByMount = hiddenByMount;
    const BoardUseCaptions captions = BoardUseText(use);
    QCOMPARE(QString::fromStdString(captions.programs), programsText);
    QCOMPARE(QString::fromStdString(captions.userBase), userBaseText);
}

// One StatsWarnings object is used throughout because it remembers the counts of the previous
// check. The result is empty when nothing changed since then or when all counts are 0, so the
// order of the calls is part of the test.
void TestMonitorLines::statsWarnings()
{
    StatsWarnings warnings;
    BbsStatsRecord s;
    QCOMPARE(bytes(warnings.check(s, 0, "Sysop")), QByteArray());

    s.set(BbsStatsRecord::SecondSysopMessages, 2);
    QCOMPARE(bytes(warnings.check(s, 0, "Sysop")), QByteArray("<<< 2 Msg's for Sysop  >>>    \r\n"));
    QCOMPARE(bytes(warnings.check(s, 0, "Sysop")), QByteArray());

    s.set(BbsStatsRecord::SecondSysopMessages, 0);
    s.set(BbsStatsRecord::SecondPrivateUploads, 1);
    // Two counts change at once, messages to 0 and uploads to 1, and 4 new users come in as an
    // argument. The texts for uploads and new users each bring a line break in front, which is why
    // an empty line parts them.
    QCOMPARE(bytes(warnings.check(s, 4, "Sysop")),
        QByteArray("\r\n    <<< 1 privat-uploads >>>    \r\n\r\n<<< 4 Newuser on system >>>    \r\n"));

    // A change lists every count that is not 0, not only the one that changed.
    s.set(BbsStatsRecord::SecondSysopMessages, 3);
    QCOMPARE(bytes(warnings.check(s, 4, "Sysop")),
        QByteArray("<<< 3 Msg's for Sysop  >>>    \r\n\r\n    <<< 1 privat-uploads >>>    \r\n\r\n"
                   "<<< 4 Newuser on system >>>    \r\n"));

    // Back to nothing: the counts changed, but there is nothing to say.
    QCOMPARE(bytes(warnings.check(BbsStatsRecord(), 0, "Sysop")), QByteArray());
    // The second check after the return to zero shows that the zeros were remembered as well and
    // still give no text.
    QCOMPARE(bytes(warnings.check(BbsStatsRecord(), 0, "Sysop")), QByteArray());
}

// Compares the whole message file text byte for byte. The numbers are code page 437 line and
// corner characters, and each ruled line is 79 wide: one corner and 78 strokes, or two corners and
// 77. An @X code inside the memo is passed on as written.
void TestMonitorLines::onlineMessageLayout()
{
    const QByteArray h(1, char(196));
    const QByteArray text = bytes(OnlineMessageText("Sysop", { "Hello @X0Ethere", "", "bye" }));
    QByteArray expected;
    expected += "\r\n";
    expected += "@X94" + QByteArray(1, char(218)) + h.repeated(78) + "\r\n";
    expected += QByteArray(1, char(179)) + "@X92  Message from @X93Sysop@X92\r\n";
    expected += "@X94" + QByteArray(1, char(192)) + h.repeated(77) + QByteArray(1, char(191)) + "\r\n";
    expected
        += QByteArray(36, ' ') + "@X92Message created by Dravik  @X94" + QByteArray(1, char(179)) + "\r\n";
    expected += h.repeated(78) + QByteArray(1, char(217)) + "\r\n";
    expected += "@X91\r\n";
    expected += "Hello @X0Ethere\r\n\r\nbye\r\n";
    expected += "@X94 \r\n";
    expected += h.repeated(79) + "\r\n";
    expected += h.repeated(79) + "\r\n";
    expected += "@X90\r\n";
    expected += "\r\n";
    QCOMPARE(text, expected);

    // An empty memo: header and footer with nothing between them.
    const QByteArray empty = bytes(OnlineMessageText("Sysop", {}));
    QVERIFY(empty.contains("@X91\r\n@X94 \r\n"));
    // Only the three memo lines may make a difference in size, so the empty message must be
    // shorter by exactly their bytes and line ends.
    QCOMPARE(empty.size(), expected.size() - QByteArray("Hello @X0Ethere\r\n\r\nbye\r\n").size());
}

void TestMonitorLines::onlineMessageBody_data()
{
    QTest::addColumn<QList<QByteArray>>("memo");
    QTest::addColumn<QList<QByteArray>>("body");
    QTest::newRow("empty") << QList<QByteArray> {} << QList<QByteArray> {};
    QTest::newRow("marker ends the text")
        << QList<QByteArray> { "one", "{##}[EOF]{##}", "two" } << QList<QByteArray> { "one" };
    // A line that is just the marker ends the text and is left out, as in the row above. With
    // anything after the marker the line is kept, but it still ends the text, so "two" is missing
    // in both rows.
    QTest::newRow("line beginning with the marker is written and ends") << QList<QByteArray> { "one",
        "{##}[EOF]{##} bye", "two" } << QList<QByteArray> { "one", "{##}[EOF]{##} bye" };
    QTest::newRow("marker elsewhere in a line")
        << QList<QByteArray> { "a {##}[EOF]{##}", "b" } << QList<QByteArray> { "a {##}[EOF]{##}", "b" };
    QTest::newRow("long line cut") << QList<QByteArray> { QByteArray(300, 'x') }
                                   << QList<QByteArray> { QByteArray(255, 'x') };
    // The numbered lines show which ones survive a cut: "1" to "255" stay and "256" to "300" go.
    // The row with exactly 255 makes sure that the last allowed line is not lost.
    QList<QByteArray> many;
    for (int i = 1; i <= 300; ++i) {
        many.append(QByteArray::number(i));
    }
    QTest::newRow("cut after 255 lines") << many << many.mid(0, 255);
    QTest::newRow("exactly 255 lines") << many.mid(0, 255) << many.mid(0, 255);
}

// The memo is converted to std::string lines before the call and back afterwards, so that a
// failure prints both lists as QByteArrays.
void TestMonitorLines::onlineMessageBody()
{
    QFETCH(QList<QByteArray>, memo);
    QFETCH(QList<QByteArray>, body);
    std::vector<std::string> lines;
    for (const QByteArray &line : memo) {
        lines.push_back(line.toStdString());
    }
    QList<QByteArray> got;
    for (const std::string &line : OnlineMessageBody(lines)) {
        got.append(bytes(line));
    }
    QCOMPARE(got, body);
}

// These tests draw nothing, so they run without a GUI application object and need no display.
QTEST_GUILESS_MAIN(TestMonitorLines)
#include "tst_monitorlines.moc"
