// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "dos/CodePage437.h"
#include "dos/DosError.h"
#include "dos/FileHelpers.h"
#include "dos/NumberHelpers.h"
#include "dos/ParallelRead.h"
#include "dos/TextHelpers.h"
#include "dos/WaitHelpers.h"
#include "widgets/Cp437Gui.h"
#include "widgets/DelayGui.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>

using namespace korvale;

// Checks the DOS-style helpers for numbers, dates, text, code page 437, waits, file copies and
// parallel work by comparing their results with fixed expectations. Where a test has a partner
// ending in _data, Qt Test runs the partner first to build a table, then runs the test once per
// row, and QFETCH picks the row's columns by name. The handler set with SetDelayHandler outlives
// the test that installs it, so cleanup() drops it before the next test or row starts.
class TestHelpers : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { SetDelayHandler(nullptr); }

    void textToInt_data();
    void textToInt();
    void bytesFieldText_data();
    void bytesFieldText();
    void numberFieldText_data();
    void numberFieldText();
    void dateFieldText_data();
    void dateFieldText();
    void zeroPadText_data();
    void zeroPadText();
    void textShaping_data();
    void textShaping();
    void cutAt255();
    void codePage437Characters_data();
    void codePage437Characters();
    void codePage437EveryByteThereAndBack();
    void dates();
    void delayHandsOnEveryWait_data();
    void delayHandsOnEveryWait();
    void windowDelayKeepsEventsRunning_data();
    void windowDelayKeepsEventsRunning();
    void fileRoutines();
    void copyDataFile();
    void copyDataFileFromAnotherFileSystem();
    void parallelWorkReportsItsError();
};

// A text is taken whole or not at all: leading blanks are skipped, but one wrong character, even a
// trailing blank, makes the result 0. A result of 0 therefore doesn't tell a real zero from a
// refused text.
void TestHelpers::textToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("leading blanks") << "  12" << 12;
    QTest::newRow("trailing blank") << "12 " << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("blanks only") << "   " << 0;
    QTest::newRow("decimal point") << "1.234" << 0;
    QTest::newRow("eleven digits") << "12345678901" << 0;
    QTest::newRow("negative") << "-7" << -7;
    QTest::newRow("plus") << "+9" << 9;
    QTest::newRow("hex") << "$1F" << 31;
    QTest::newRow("hex lower") << "$ff" << 255;
    QTest::newRow("lone dollar") << "$" << 0;
    QTest::newRow("largest hex") << "$7FFFFFFF" << 2147483647;
    // $80000000 is 2147483648, one more than an int holds, so it gives 0 instead of wrapping to a
    // negative number. With a minus in front the same digits fit, as the "smallest hex" row shows.
    QTest::newRow("hex beyond 32 bits signed") << "$80000000" << 0;
    QTest::newRow("hex of all 32 bits") << "$FFFFFFFF" << 0;
    // The smallest int is written as a subtraction because 2147483648 alone doesn't fit an int, so
    // negating that literal would work in a wider type.
    QTest::newRow("smallest hex") << "-$80000000" << int(-2147483647 - 1);
    QTest::newRow("lone sign") << "-" << 0;
    QTest::newRow("largest") << "2147483647" << 2147483647;
    QTest::newRow("too large") << "2147483648" << 0;
    QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
    // The underscores that pad a number field are not blanks here, so text made by
    // NumberFieldText, such as "___12", doesn't read back as 12.
    QTest::newRow("masked blanks") << "___12" << 0;
}

void TestHelpers::textToInt()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(TextToInt(text.toStdString()), value);
}

// The field has ten places for digits and three fixed dots, filled from the right, with
// underscores in the unused places. For 1000 the digits take the last four places and give
// "_.___.__1.000".
void TestHelpers::bytesFieldText_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "_.___.___.__0";
    QTest::newRow("thousand") << 1000 << "_.___.__1.000";
    QTest::newRow("million") << 1234567 << "_.__1.234.567";
    QTest::newRow("largest") << 2147483647 << "2.147.483.647";
    // The minus takes an ordinary place just before the first digit, not a column of its own.
    QTest::newRow("negative") << -5 << "_.___.___._-5";
    // -2147483648 is eleven characters long but there are ten places. The last ten are kept, so
    // the minus drops out and the width stays 13.
    QTest::newRow("eleven characters") << int(-2147483647 - 1) << "2.147.483.648";
}

void TestHelpers::bytesFieldText()
{
    QFETCH(int, n);
    QFETCH(QString, text);
    const std::string result = BytesFieldText(n);
    QCOMPARE(QString::fromStdString(result), text);
    QCOMPARE(result.size(), std::size_t(13));
}

// Short numbers are padded on the left with underscores, and long ones keep their last characters:
// 123456 in a width of 5 becomes "23456". A width of 0 gives an empty text.
void TestHelpers::numberFieldText_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    QTest::newRow("fits") << 12 << 5 << "___12";
    QTest::newRow("too wide") << 123456 << 5 << "23456";
    QTest::newRow("three digits") << 255 << 3 << "255";
    QTest::newRow("zero width") << 7 << 0 << "";
}

void TestHelpers::numberFieldText()
{
    QFETCH(int, n);
    QFETCH(int, width);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(NumberFieldText(n, static_cast<std::uint8_t>(width))), text);
}

// The rows show that blanks don't count towards the eight characters a date needs. " 1/ 5/95" is
// eight long but has only six without its blanks, so the empty mask comes back; "12/05/95 " has
// eight and is converted with its trailing blank kept.
void TestHelpers::dateFieldText_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "" << "__-__-__";
    QTest::newRow("short") << "1-1-95" << "__-__-__";
    QTest::newRow("slashes") << "01/31/96" << "01-31-96";
    QTest::newRow("dashes") << "12-05-95" << "12-05-95";
    QTest::newRow("blanks inside") << " 1/ 5/95" << "__-__-__";
    QTest::newRow("blanks around eight") << "12/05/95 " << "12-05-95 ";
}

void TestHelpers::dateFieldText()
{
    QFETCH(QString, date);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(DateFieldText(date.toStdString())), text);
}

void TestHelpers::zeroPadText_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    QTest::newRow("padded") << 5 << 3 << "005";
    QTest::newRow("cut") << 1234 << 3 << "234";
    QTest::newRow("zero width") << 5 << 0 << "";
    QTest::newRow("two digit") << 7 << 2 << "07";
}

void TestHelpers::zeroPadText()
{
    QFETCH(int, n);
    QFETCH(int, width);
    QFETCH(QString, text);
    // The helper takes a 16-bit number and an 8-bit width, so rows must stay within 0 to 65535 and
    // 0 to 255, or the casts would change the values under test.
    QCOMPARE(QString::fromStdString(ZeroPadText(static_cast<std::uint16_t>(n), static_cast<std::uint8_t>(width))),
             text);
}

// The helpers take different arguments, so each is called while the table is built and the row
// holds its finished result. The test itself only compares the two columns.
void TestHelpers::textShaping_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("expected");
    QTest::newRow("repeat 0") << QString::fromStdString(RepeatText(0, "ab")) << "";
    QTest::newRow("repeat 3") << QString::fromStdString(RepeatText(3, "_")) << "___";
    QTest::newRow("right whole") << QString::fromStdString(RightText("abc", 5)) << "abc";
    QTest::newRow("right part") << QString::fromStdString(RightText("abcdef", 2)) << "ef";
    QTest::newRow("right none") << QString::fromStdString(RightText("abc", 0)) << "";
    QTest::newRow("remove blanks") << QString::fromStdString(RemoveBlanks("  a  b  ")) << "ab";
    QTest::newRow("tabs stay") << QString::fromStdString(RemoveBlanks("a\tb c")) << "a\tbc";
    // Latin-1 turns each byte into one character, so 0x81 and 0xA4 can be compared as they are;
    // read as UTF-8 they would be invalid. The brace directly follows 'z' in ASCII and so checks
    // the upper end of the range.
    QTest::newRow("upper ascii only") << QString::fromLatin1(UpperText("abz\x81\xa4{").c_str()) << QString::fromLatin1("ABZ\x81\xa4{");
    QTest::newRow("two digit 7") << QString::fromStdString(TwoDigitText(7)) << "07";
    // Two digits is a minimum here, not a limit: 1995 stays whole, whereas ZeroPadText cuts to its
    // width.
    QTest::newRow("two digit 1995") << QString::fromStdString(TwoDigitText(1995)) << "1995";
    QTest::newRow("int to text") << QString::fromStdString(IntToText(-42)) << "-42";
}

void TestHelpers::textShaping()
{
    QFETCH(QString, result);
    QFETCH(QString, expected);
    QCOMPARE(result, expected);
}

// Results stop at 255 characters. Repeating "ab" 200 times would make 400, so the text is cut
// after 127 pairs and one more 'a'.
void TestHelpers::cutAt255()
{
    QCOMPARE(RepeatText(200, "ab").size(), std::size_t(255));
    const std::string longText(300, 'x');
    QCOMPARE(UpperText(longText).size(), std::size_t(255));
    QCOMPARE(RemoveBlanks(longText).size(), std::size_t(255));
    QCOMPARE(RightText(longText, 255).size(), std::size_t(255));
    QCOMPARE(TextToCString(longText).size(), std::size_t(255));
}

// Bytes 0 to 31 and 127 are expected as visible symbols, not control characters. The rows sit at
// the edges between these symbols, plain ASCII and the upper half, and include 249 and 250, two
// dots that look alike but are different characters.
void TestHelpers::codePage437Characters_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<QString>("character");
    QTest::newRow("0, the NUL symbol") << 0 << QStringLiteral("\u2400");
    QTest::newRow("1, a face") << 1 << QStringLiteral("\u263A");
    QTest::newRow("31") << 31 << QStringLiteral("\u25BC");
    QTest::newRow("32, a space") << 32 << QStringLiteral(" ");
    QTest::newRow("126") << 126 << QStringLiteral("~");
    QTest::newRow("127, a house") << 127 << QStringLiteral("\u2302");
    QTest::newRow("128") << 128 << QStringLiteral("\u00C7");
    QTest::newRow("142") << 142 << QStringLiteral("\u00C4");
    QTest::newRow("176, a light shade") << 176 << QStringLiteral("\u2591");
    QTest::newRow("225, sharp s") << 225 << QStringLiteral("\u00DF");
    QTest::newRow("249") << 249 << QStringLiteral("\u2219");
    QTest::newRow("250") << 250 << QStringLiteral("\u00B7");
    QTest::newRow("254") << 254 << QStringLiteral("\u25A0");
    QTest::newRow("255, a no-break space") << 255 << QStringLiteral("\u00A0");
}

void TestHelpers::codePage437Characters()
{
    QFETCH(int, byte);
    QFETCH(QString, character);
    QCOMPARE(QString(QChar(Cp437ToUnicode(static_cast<std::uint8_t>(byte)))), character);
    // The string is built with an explicit length of 1 so that byte 0 stays in it; as a C string
    // it would be empty.
    QCOMPARE(fromCp437(std::string(1, static_cast<char>(byte))), character);
    // A host file name keeps its ASCII bytes as they are.
    const std::string asByte(1, static_cast<char>(byte));
    // Here the low bytes differ from fromCp437: byte 1 stays byte 1 and doesn't become the face.
    // From 128 on the symbol's UTF-8 form is expected, so byte 128 becomes the two bytes C3 87.
    QCOMPARE(Cp437ToUtf8(asByte), byte < 128 ? asByte : character.toStdString());
}

// Every byte is a character of its own, and that character is the byte again,
// through each of the conversions.
void TestHelpers::codePage437EveryByteThereAndBack()
{
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
        QCOMPARE(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(b))), b);
    }
    const QString shown = fromCp437(all);
    QCOMPARE(shown.size(), 256);
    // A set drops duplicates, so 256 entries prove that no two bytes share a character. Without
    // that the way back could not be unique.
    QCOMPARE(QSet<QChar>(shown.begin(), shown.end()).size(), 256);
    std::string back;
    QVERIFY(toCp437(shown, back));
    QCOMPARE(back, all);
    QCOMPARE(toCp437(shown), all);
    std::string fromUtf8;
    // The UTF-8 text holds bytes below 128 unchanged, so the way back must accept the plain
    // control characters as well as the symbols.
    QVERIFY(Utf8ToCp437(Cp437ToUtf8(all), fromUtf8));
    QCOMPARE(fromUtf8, all);
}

void TestHelpers::dates()
{
    QCOMPARE(QString::fromStdString(DateText(1995, 2, 7)), QString("02-07-95"));
    QCOMPARE(QString::fromStdString(DateText(2005, 11, 30)), QString("11-30-05"));
    const std::string today = TodayText();
    QCOMPARE(today.size(), std::size_t(8));
    QCOMPARE(QString::fromStdString(today), QDate::currentDate().toString("MM-dd-yy"));
}

void TestHelpers::delayHandsOnEveryWait_data()
{
    QTest::addColumn<int>("ms");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -5;
    QTest::newRow("hundred") << 100;
}

void TestHelpers::delayHandsOnEveryWait()
{
    // Even a wait of 0 or less gives the handler (the window's message loop) one pass.
    QFETCH(int, ms);
    QList<int> seen;
    SetDelayHandler([&](int v) { seen << v; });
    Delay(static_cast<std::int16_t>(ms));
    // One call is expected, with the value unchanged: -5 arrives as -5 and is not raised to 0.
    QCOMPARE(seen, QList<int>({ms}));
}

void TestHelpers::windowDelayKeepsEventsRunning_data()
{
    QTest::addColumn<int>("ms");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -5;
    QTest::newRow("hundred") << 100;
}

void TestHelpers::windowDelayKeepsEventsRunning()
{
    // The window's wait dispatches what is waiting, also for 0 and negative
    // waits, and never returns before its time is up.
    QFETCH(int, ms);
    // This has to come before Delay in each row, because cleanup() removes the handler after the
    // previous one.
    InstallGuiDelay();
    bool ran = false;
    // A zero timer fires only when events are dispatched, so the flag can turn true only if Delay
    // runs the event loop.
    QTimer::singleShot(0, [&ran] { ran = true; });
    QElapsedTimer clock;
    clock.start();
    Delay(static_cast<std::int16_t>(ms));
    QVERIFY(ran);
    // Only the row of 100 can fail this check, as elapsed time is never below 0. There is no upper
    // bound, so a slow machine doesn't break the test.
    QVERIFY(clock.elapsed() >= ms);
}

void TestHelpers::fileRoutines()
{
    const QString dir = test::makeTempDir();
    const std::string base = dir.toStdString() + "/";
    QFile f(dir + "/data.bin");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1234, 'x'));
    // Closing writes out what QFile still buffers, so that the size read below is the full 1234
    // bytes.
    f.close();
    QDir().mkpath(dir + "/folder");

    QVERIFY(!FileExists(""));
    // The file was created as "data.bin": names are matched without regard to case, here and in
    // EraseFile below. A folder doesn't count as a file for either.
    QVERIFY(FileExists(base + "DATA.BIN"));
    QVERIFY(!FileExists(base + "folder"));
    QVERIFY(!FileExists(base + "missing"));
    QCOMPARE(FileSizeOf(base + "data.bin"), 1234);
    // A missing file has size 0, the same as an empty one, so the size can't be used to test
    // whether a file exists.
    QCOMPARE(FileSizeOf(base + "missing"), 0);
    QVERIFY(!EraseFile(""));
    QVERIFY(!EraseFile(base + "missing"));
    QVERIFY(!EraseFile(base + "folder"));
    QVERIFY(EraseFile(base + "Data.Bin"));
    QVERIFY(!QFile::exists(dir + "/data.bin"));
}

void TestHelpers::copyDataFile()
{
    const QString dir = test::makeTempDir();
    const std::string base = dir.toStdString() + "/";
    // The odd 17 bytes past 3 MiB make the length no multiple of a usual block size, so a copy
    // done in blocks must also get a short last one right.
    QByteArray bytes(3 * 1024 * 1024 + 17, 0);
    for (int i = 0; i < bytes.size(); ++i) {
        bytes[i] = char(i * 7);
    }
    QFile f(dir + "/USERS.DAT");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    QFile old(dir + "/USERS.BAK");
    QVERIFY(old.open(QIODevice::WriteOnly));
    // The old target is longer than the source, so any part of it left behind would show up in the
    // comparison below.
    old.write(QByteArray(10 * 1024 * 1024, 'o')); // replaced, not overwritten in part
    old.close();

    CopyDataFile(base + "USERS.DAT", base + "USERS.BAK");
    QFile copy(dir + "/USERS.BAK");
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), bytes);

    // The flag is needed because the checks inside the catch are skipped if nothing is thrown, and
    // the test would then pass without having tested the error.
    bool thrown = false;
    try {
        CopyDataFile(base + "MISSING.DAT", base + "X.DAT");
    } catch (const IoError &e) {
        thrown = true;
        QCOMPARE(e.code(), int(DosFileNotFound));
    }
    QVERIFY(thrown);
    thrown = false;
    try {
        CopyDataFile(base + "USERS.DAT", base + "nowhere/X.DAT");
    } catch (const IoError &e) {
        thrown = true;
        QCOMPARE(e.code(), int(DosPathNotFound));
    }
    QVERIFY(thrown);
    // The source under another spelling of its name is not emptied.
    thrown = false;
    try {
        // With case ignored, both names mean the same file, and opening it as a target would empty
        // it before it was read. The copy must be refused, and the comparison at the end shows
        // that the bytes are still there.
        CopyDataFile(base + "USERS.DAT", base + "users.dat");
    } catch (const IoError &e) {
        thrown = true;
        QCOMPARE(e.code(), int(DosAccessDenied));
    }
    QVERIFY(thrown);
    QCOMPARE(test::readFile(dir + "/USERS.DAT"), bytes);
}

// Between two file systems the kernel may not copy: the copy is then read and
// written here, and is the same.
void TestHelpers::copyDataFileFromAnotherFileSystem()
{
    const QString dir = test::makeTempDir();
    QTemporaryDir other(QStringLiteral("/dev/shm/korvale-test-XXXXXX"));
    struct stat here
    {
    };
    struct stat there
    {
    };
    // Equal device numbers mean both folders lie on one file system, where this test would prove
    // nothing new. QSKIP leaves the function, and the temporary folder is removed by its
    // destructor.
    if (!other.isValid() || ::stat(dir.toLocal8Bit().constData(), &here) != 0
        || ::stat(other.path().toLocal8Bit().constData(), &there) != 0 || here.st_dev == there.st_dev) {
        QSKIP("no second file system at /dev/shm");
    }
    QByteArray bytes(3 * 1024 * 1024 + 17, '\0');
    for (int i = 0; i < bytes.size(); ++i) {
        bytes[i] = char(i * 13);
    }
    test::writeFile(other.path() + "/USERS.DAT", bytes);
    CopyDataFile(test::dosDir(other.path()) + "USERS.DAT", test::dosDir(dir) + "USERS.BAK");
    QCOMPARE(test::readFile(dir + "/USERS.BAK"), bytes);
}

// An error of one worker reaches the caller once all are done, with the cause
// that worker noted.
void TestHelpers::parallelWorkReportsItsError()
{
    // The workers count from several threads at once, so the counter is atomic.
    std::atomic<int> ran = 0;
    // Clears what earlier tests may have noted, so that the path and detail checked at the end can
    // only come from this run.
    ClearDosFailure();
    bool thrown = false;
    try {
        RunInParallel(4, [&](std::size_t t) {
            ++ran;
            if (t == 1) {
                // The note carries the detail text, which the exception thrown next is not given.
                // It is made on the worker's side but read by the caller below, so RunInParallel
                // has to bring it across along with the error.
                NoteDosFailure(DosReadError, DosCause::Other, "USERS.DAT", false, "a bad block");
                throw IoError(DosReadError, "USERS.DAT");
            }
        });
    } catch (const IoError &e) {
        thrown = true;
        QCOMPARE(e.code(), int(DosReadError));
    }
    QVERIFY(thrown);
    // All four ran although worker 1 failed, so one error doesn't keep the others from starting.
    QCOMPARE(ran.load(), 4);
    QCOMPARE(LastDosFailure().path, std::string("USERS.DAT"));
    QCOMPARE(LastDosFailure().detail, std::string("a bad block"));
}

// Starts the tests with a QCoreApplication, which gives the timer test its event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestHelpers)
#include "tst_helpers.moc"
