// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardFixture.h"
#include "ChildLock.h"
#include "ForkedChild.h"
#include "TestSupport.h"

#include "bbsfiles/ChangeHistory.h"
#include "bbsfiles/HistoryUndo.h"
#include "bbsfiles/UserBase.h"
#include "bbsfiles/UserRecordMerge.h"
#include "dos/DosError.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace korvale;
using namespace korvale::test;

namespace {

using R = UserRecord;

// Checks a board's change history from the written line to the undo that relies on it. Helpers
// build entries in memory, and the tests send them through AppendHistory and ReadHistory or hand
// them straight to the functions that format, parse, describe and follow them. The tests that need
// files make a board in temporary folders, so they share no history file. What they do share is
// process-wide: the history clock, the open history and the last failure, which are set before a
// test and reset after it. The undo tests first save a record and note it, since UndoLastSave
// works from those lines.
FieldChange numberChange(const char *field, FieldKind kind, std::int64_t before, std::int64_t after)
{
    FieldChange change;
    change.field = field;
    change.kind = kind;
    change.oldNumber = before;
    change.newNumber = after;
    return change;
}

// The kind is fixed to String and the two number members keep their defaults. A text change that
// went through numberChange would lose its old and new values.
FieldChange textChange(const char *field, const std::string &before, const std::string &after)
{
    FieldChange change;
    change.field = field;
    change.kind = FieldKind::String;
    change.oldText = before;
    change.newText = after;
    return change;
}

// The user is a record index counted from 0, while the written line counts from 1: index 11 is
// written as "user":12. The time equals the stamp that init() sets, so built entries and appended
// ones look alike.
HistoryEntry userLine(
    const char *operation, std::int32_t user, const std::string &name, std::vector<FieldChange> changes = {})
{
    HistoryEntry entry;
    entry.time = "2027-01-02T23:13:43.123+01:00";
    entry.operation = operation;
    entry.user = user;
    entry.name = name;
    entry.changes = std::move(changes);
    return entry;
}

// Element i of newNumberOf is the new index of record i, and a negative value means the record is
// gone. The vector's size gives usersBefore and its non-negative elements give usersAfter: { 0,
// -1, -1, 1, 2, -1, 3 } makes 7 and 4.
HistoryEntry renumbering(const char *operation, const std::vector<std::int32_t> &newNumberOf)
{
    HistoryEntry entry;
    entry.time = "2027-01-02T23:20:00.000+01:00";
    entry.operation = operation;
    entry.moves = MovesOf(newNumberOf);
    entry.usersBefore = std::int32_t(newNumberOf.size());
    entry.usersAfter
        = std::int32_t(std::count_if(newNumberOf.begin(), newNumberOf.end(), [](auto n) { return n >= 0; }));
    return entry;
}

// A failing QCOMPARE leaves only this helper, so the calling test runs on although it is already
// marked as failed. The sizes are compared before the loop for that reason: on a mismatch the
// function returns and b.changes is not indexed past its end.
void compareEntries(const HistoryEntry &a, const HistoryEntry &b)
{
    QCOMPARE(a.time, b.time);
    QCOMPARE(a.operation, b.operation);
    QCOMPARE(a.user, b.user);
    QCOMPARE(a.name, b.name);
    QCOMPARE(a.preset, b.preset);
    QCOMPARE(a.copiedFrom, b.copiedFrom);
    QCOMPARE(a.undoes, b.undoes);
    QVERIFY(a.moves == b.moves);
    QCOMPARE(a.usersBefore, b.usersBefore);
    QCOMPARE(a.usersAfter, b.usersAfter);
    QCOMPARE(a.changes.size(), b.changes.size());
    for (std::size_t i = 0; i < a.changes.size(); ++i) {
        QVERIFY2(a.changes[i] == b.changes[i], a.changes[i].field.c_str());
    }
}

// A board with its own folder, as start-up claims it.
struct HistoryBoard
{
    HistoryBoard(const std::vector<UserRecord> &users = sampleUsers(4))
        : root(makeTempDir())
        , bbs(root + "/bbs")
        , folder(root + "/folder")
    {
        QDir().mkpath(bbs);
        QDir().mkpath(folder);
        // The users are written before boardAt is called, so the board finds a user file in place.
        writeUsers(bbs, users);
        board = boardAt(folder, bbs);
    }
    QString historyPath() const { return folder + "/history.jsonl"; }
    QString rotatedPath() const { return folder + "/history.1.jsonl"; }
    // Drops the count of skipped lines. A test that cares about unreadable lines calls ReadHistory
    // itself.
    std::vector<HistoryEntry> lines() const { return ReadHistory(board).entries; }

    // The declaration order matters: members are initialised in this order, and bbs and folder are
    // built from root.
    QString root;
    QString bbs;
    QString folder;
    Board board;
};

// What Save does: the merge, then the history's line of what was written.
void saveLikeTheForm(const Board &board, std::int32_t n, const UserRecord &read, const UserRecord &edited)
{
    // The history line is made from merge.stored and merge.merged, not from read and edited, so it
    // tells what changed in the file itself. Nothing is appended when the save fails, because
    // QCOMPARE then returns from this helper.
    UserRecordMerge merge;
    QCOMPARE(SaveUserRecord(board, n, read, edited, merge), 0);
    QCOMPARE(AppendHistory(board, HistoryOperation::Save, n, merge.merged.get(R::UserName),
                 RecordChanges(merge.stored, merge.merged)),
        0);
}

} // namespace

// The data table stores its values through Qt's meta type system, which has to know HistoryEntry
// before addColumn and QFETCH can use it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(HistoryEntry)

class TestChangeHistory : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around each test function, and for a function with a data
    // table around each of its rows.
    void init();
    void cleanup();
    void linesOfEachOperation_data();
    void linesOfEachOperation();
    void recordChangesKeepNoPassword();
    void badLinesAreSkipped_data();
    void badLinesAreSkipped();
    void appendAfterATornLine();
    void rotation();
    void settings_data();
    void settings();
    void failedAppendIsReported();
    void readOnlyKorvaleReadsTheBoardsHistory();
    void userHistoryFollowsRenumbering();
    void shownLinesCarryNoControlByte();
    void undoableSaves();
    void undoPutsBackTheLastSave();
    void undoKeepsWhatANodeChanged();
    void undoWaitsForALock();
    void undoCannotPutBackThePassword();
};

void TestChangeHistory::init()
{
    SetHistoryClockForTests("2027-01-02T23:13:43.123+01:00");
}

// Undoes what would leak into the next test: the fixed clock, the open history and a failure
// nobody fetched. TakeHistoryFailure is called for its side effect, as taking the failure also
// clears it.
void TestChangeHistory::cleanup()
{
    SetHistoryClockForTests({});
    CloseHistory();
    TakeHistoryFailure();
}

// Each row pairs an entry with a piece of the text it must produce. The piece need not cover the
// whole line, since the test also reads the entry back and compares it in full.
void TestChangeHistory::linesOfEachOperation_data()
{
    QTest::addColumn<HistoryEntry>("entry");
    QTest::addColumn<QString>("written"); // a part of the line as written

    // The expected text stops after Vip. The signed values behind it (-1 in 16 bits, 2147483647
    // and -5 in 32 bits) are checked by reading the line back. Flags are 0 and 1 in memory but
    // false and true in the file.
    QTest::newRow("save")
        << userLine(HistoryOperation::Save, 11, "Alice Moreau",
               { numberChange("SecurityLevel", FieldKind::U16, 10, 20),
                   textChange("Location", "Paris", "Lyon"), numberChange("Vip", FieldKind::Flag, 0, 1),
                   numberChange("LastConference", FieldKind::I16, -1, 3),
                   numberChange("BytesUp", FieldKind::I32, 2147483647, -5) })
        << R"("op":"save","user":12,"name":"Alice Moreau","changes":[{"field":"SecurityLevel","old":10,"new":20},{"field":"Location","old":"Paris","new":"Lyon"},{"field":"Vip","old":false,"new":true})";
    // Conference 200 is still accepted, while a line with 201 is refused in badLinesAreSkipped.
    // The secret change is written as "changed":true with no old or new value.
    FieldChange conference = numberChange("ConferenceAccess", FieldKind::Flag, 0, 1);
    conference.conference = 200;
    FieldChange password;
    password.field = "Password";
    password.kind = FieldKind::String;
    password.secret = true;
    QTest::newRow("save of a conference and the password")
        << userLine(HistoryOperation::Save, 0, "Bert", { conference, password })
        << R"({"field":"ConferenceAccess","conference":200,"old":false,"new":true},{"field":"Password","changed":true})";
    HistoryEntry preset
        = userLine(HistoryOperation::Save, 2, "Carl", { numberChange("Cleared", FieldKind::Flag, 0, 1) });
    preset.preset = 3;
    QTest::newRow("save with a preset") << preset << R"("preset":3)";
    QTest::newRow("add") << userLine(HistoryOperation::Add, 4, "NewUser")
                         << R"("op":"add","user":5,"name":"NewUser"})";
    QTest::newRow("delete") << userLine(HistoryOperation::Delete, 1, "Bert") << R"("op":"delete","user":2)";
    HistoryEntry copy = userLine(HistoryOperation::Copy, 4, "Bert_2");
    copy.copiedFrom = 1;
    QTest::newRow("copy") << copy << R"("user":5,"name":"Bert_2","from":2)";
    // Moves are runs of from, to and count, with numbers from 1. Indexes 3 and 4 go to 1 and 2,
    // which gives [4,2,2], and index 6 goes to 3, which gives [7,4,1]. Removed runs are first and
    // count: indexes 1 and 2 become [2,2], index 5 becomes [6,1]. Record 1 keeps its number and is
    // not listed.
    QTest::newRow("crunch") << renumbering(HistoryOperation::Crunch,
        { 0, -1, -1, 1, 2, -1,
            3 }) << R"("op":"crunch","users":[7,4],"moves":[[4,2,2],[7,4,1]],"removed":[[2,2],[6,1]])";
    // Index 0 goes to 2, hence [1,3,1]. Indexes 1 and 2 both shift down by one and share the run
    // [2,1,2]. The last record stays and is left out.
    QTest::newRow("sort") << renumbering(HistoryOperation::Sort, { 2, 0, 1, 3 })
                          << R"("op":"sort","users":[4,4],"moves":[[1,3,1],[2,1,2]],"removed":[])";
    HistoryEntry undo = userLine(HistoryOperation::Undo, 11, "Alice Moreau",
        { numberChange("SecurityLevel", FieldKind::U16, 20, 10) });
    undo.undoes = "2027-01-02T23:10:00.000+01:00";
    QTest::newRow("undo") << undo << R"("undoes":"2027-01-02T23:10:00.000+01:00")";
    // The operation is free text: a name outside the HistoryOperation constants is written and
    // read back unchanged.
    QTest::newRow("an operation of other code")
        << userLine("applied pending changes", 7, "Dora", { numberChange("TimeLeft", FieldKind::U16, 5, 60) })
        << R"("op":"applied pending changes")";
    QTest::newRow("texts of code page 437")
        << userLine(HistoryOperation::Save, 0, "J\x81rgen \"Q\" \\",
               { textChange("Comment", "\x01\x7f", "\xdb\xb0") })
        << QString::fromUtf8(
               R"("name":"Jürgen \"Q\" \\","changes":[{"field":"Comment","old":"\u0001\u007f","new":"█░"})");
}

// Exactly one newline, at the end, shows that nothing inside an entry can split its line in two;
// the reader depends on one entry per line.
void TestChangeHistory::linesOfEachOperation()
{
    QFETCH(HistoryEntry, entry);
    QFETCH(QString, written);
    HistoryBoard b;
    QCOMPARE(AppendHistory(b.board, entry), 0);
    const QByteArray file = fileBytes(b.historyPath());
    QVERIFY(file.endsWith('\n'));
    QCOMPARE(file.count('\n'), 1);
    QVERIFY2(file.contains(written.toUtf8()), file.constData());
    const std::vector<HistoryEntry> lines = b.lines();
    QCOMPARE(lines.size(), std::size_t(1));
    compareEntries(lines[0], entry);
}

void TestChangeHistory::recordChangesKeepNoPassword()
{
    // The two records differ in the password, three ordinary values and some raw bytes. Only the
    // first four may be reported, because RecordChanges must compare the values of fields and not
    // the bytes of the record.
    UserRecord before = makeUser("Alice");
    before.set(R::Password, "SECRET1");
    UserRecord after = before;
    after.set(R::Password, "SECRET2");
    after.set(R::SecurityLevel, 99);
    after.setConferenceAccess(7, true);
    after.set(R::Hidden, true);
    // A flag byte of 5 is on, like 1; bytes behind a text are no change.
    before.bytes[R::Elite.offset] = 5;
    after.set(R::Elite, true);
    after.bytes[R::Location.offset + 20] ^= 0xff;
    const std::vector<FieldChange> changes = RecordChanges(before, after);
    QStringList names;
    for (const FieldChange &c : changes) {
        // A conference of 0 means the field does not belong to a conference, so the number is
        // added to the name only when it is set.
        names << QString::fromStdString(c.field + (c.conference ? std::to_string(c.conference) : ""));
    }
    QCOMPARE(names, (QStringList { "Password", "SecurityLevel", "ConferenceAccess7", "Hidden" }));
    // The password change is still listed, so the history tells that it happened, but neither text
    // is filled in.
    QVERIFY(changes[0].secret && changes[0].oldText.empty() && changes[0].newText.empty());
    const std::string line = FormatHistoryLine(userLine(HistoryOperation::Save, 0, "Alice", changes));
    QVERIFY(line.find("SECRET") == std::string::npos);
    // A line that carries a password anyway (edited by hand) gives none back.
    HistoryEntry read;
    QVERIFY(ParseHistoryLine(
        R"({"time":"t","op":"save","user":1,"name":"A","changes":[{"field":"Password","old":"x","new":"y"}]})",
        read));
    // The parser marks the change as secret from the field's name and drops the texts "x" and "y"
    // that the line carries.
    QVERIFY(read.changes.at(0).secret && read.changes.at(0).oldText.empty());
}

// Each row is one line that must be refused as a whole. A half-understood entry would be worse
// than none, since the user history and the undo act on its numbers.
void TestChangeHistory::badLinesAreSkipped_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("torn") << QByteArray(R"({"time":"t","op":"save","user":1,"name":"Al)");
    // The length is passed because the data begins with a zero byte, where a plain C string would
    // end. Three bytes and the seven letters make 10.
    QTest::newRow("garbage") << QByteArray("\x00\xff\x13garbage", 10);
    QTest::newRow("no object") << QByteArray(R"(["save",1])");
    QTest::newRow("no operation") << QByteArray(R"({"time":"t","user":1,"name":"A"})");
    QTest::newRow("user without a name") << QByteArray(R"({"time":"t","op":"save","user":1})");
    // Written numbers start at 1, so 0 would turn into record index -1.
    QTest::newRow("user 0") << QByteArray(R"({"time":"t","op":"save","user":0,"name":"A"})");
    QTest::newRow("user beyond 32 bits")
        << QByteArray(R"({"time":"t","op":"save","user":99999999999,"name":"A"})");
    QTest::newRow("number beyond 64 bits")
        << QByteArray(R"({"time":"t","op":"save","user":99999999999999999999999,"name":"A"})");
    QTest::newRow("a fraction") << QByteArray(R"({"time":"t","op":"save","user":1.5,"name":"A"})");
    QTest::newRow("a text for a number") << QByteArray(
        R"({"time":"t","op":"save","user":1,"name":"A","changes":[{"field":"Calls","old":"1","new":2}]})");
    QTest::newRow("a conference out of range") << QByteArray(
        R"({"time":"t","op":"save","user":1,"name":"A","changes":[{"field":"ConferenceAccess","conference":201,"old":false,"new":true}]})");
    QTest::newRow("crunch without its moves") << QByteArray(R"({"time":"t","op":"crunch","users":[3,2]})");
    // A run of 5 that starts at 2147483647 goes past the largest 32-bit number, so the parser must
    // refuse it without working out its end in 32 bits.
    QTest::newRow("move that overflows")
        << QByteArray(R"({"time":"t","op":"sort","users":[3,3],"moves":[[2147483647,1,5]],"removed":[]})");
    // The nesting depth has to be limited: a parser that recursed once for each of the 100000
    // brackets could run out of stack.
    QTest::newRow("deep brackets") << QByteArray(100000, '[');
    QTest::newRow("no UTF-8") << QByteArray("{\"time\":\"t\",\"op\":\"save\",\"user\":1,\"name\":\"\xc3\"}");
    QTest::newRow("a lone surrogate") << QByteArray(R"({"time":"t","op":"save","user":1,"name":"\ud800"})");
    QTest::newRow("two values") << QByteArray(R"({"time":"t","op":"add","user":1,"name":"A"} {})");
}

void TestChangeHistory::badLinesAreSkipped()
{
    QFETCH(QByteArray, line);
    HistoryBoard b;
    const std::string good = FormatHistoryLine(userLine(HistoryOperation::Add, 0, "Anna")) + "\n";
    // The bad line stands between two good ones, so the test sees both that it is counted once and
    // that reading goes on behind it.
    writeFile(
        b.historyPath(), QByteArray::fromStdString(good) + line + "\n" + QByteArray::fromStdString(good));
    const HistoryRead read = ReadHistory(b.board);
    QCOMPARE(read.entries.size(), std::size_t(2));
    QCOMPARE(read.skipped, std::size_t(1));
    HistoryEntry untouched = userLine(HistoryOperation::Add, 3, "Kept");
    // A failed parse must leave the caller's entry as it was. The view gets its size explicitly
    // because one row contains a zero byte.
    QVERIFY(!ParseHistoryLine(std::string_view(line.constData(), std::size_t(line.size())), untouched));
    QCOMPARE(untouched.name, std::string("Kept"));
}

void TestChangeHistory::appendAfterATornLine()
{
    // A crash in the middle of an append left half a line: the next line
    // starts a line of its own and is read whole.
    HistoryBoard b;
    const std::string good = FormatHistoryLine(userLine(HistoryOperation::Add, 0, "Anna")) + "\n";
    // The half line has no newline at its end. If the append just wrote on, the delete would be
    // glued to the torn text and both would be lost; here only the torn piece counts as skipped.
    writeFile(b.historyPath(), QByteArray::fromStdString(good) + R"({"time":"t","op":"sa)");
    QCOMPARE(AppendHistory(b.board, HistoryOperation::Delete, 0, "Anna"), 0);
    const HistoryRead read = ReadHistory(b.board);
    QCOMPARE(read.skipped, std::size_t(1));
    QCOMPARE(read.entries.size(), std::size_t(2));
    QCOMPARE(read.entries[1].operation, std::string("delete"));
}

void TestChangeHistory::rotation()
{
    HistoryBoard b;
    // 64K is the smallest size the settings accept, which keeps the number of appends low. A
    // comment of 900 characters makes each line more than 900 bytes, so fewer than 73 of them fit
    // into 65536 bytes.
    writeFile(
        QString::fromStdString(HistorySettingsFile(b.board.programDir())), "# small\nhistory-size = 64K\n");
    const std::string comment(900, 'c');
    const auto append = [&](int i) {
        // A failing QCOMPARE returns from the lambda only. The loops therefore check the counter
        // themselves, so they end even if no rotation ever comes.
        QCOMPARE(AppendHistory(b.board, HistoryOperation::Save, i, "User " + std::to_string(i),
                     { textChange("Comment", "", comment) }),
            0);
    };
    int i = 0;
    while (!QFile::exists(b.rotatedPath())) {
        QVERIFY(i < 200);
        append(i++);
    }
    // The mode is changed after the first rotation so that the second one has something to carry
    // over; the check for 0640 at the end is about the file which that rotation creates.
    QFile::setPermissions(b.historyPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    QVERIFY(QFileInfo(b.rotatedPath()).size() <= 64 * 1024);
    // One line takes a little over 1000 bytes, so less than 2000 means the new file holds just the
    // line whose append caused the rotation.
    QVERIFY(QFileInfo(b.historyPath()).size() < 2000);
    // This is the number of appends so far, so the line that opened the new file has user
    // firstRotation - 1. If append 63 rotated, i is 64 here, and once the second rotation drops
    // the older file, user 63 must be the oldest line left.
    const int firstRotation = i;
    // Everything is still read, oldest first.
    std::vector<HistoryEntry> lines = b.lines();
    QCOMPARE(int(lines.size()), i);
    QCOMPARE(lines.back().user, i - 1);
    QCOMPARE(lines.front().user, 0);
    // A second rotation drops the oldest file; the new file keeps the mode.
    while (lines.front().user == 0) {
        QVERIFY(i < 400);
        append(i++);
        lines = b.lines();
    }
    QCOMPARE(lines.front().user, firstRotation - 1);
    struct stat st
    {
    };
    QCOMPARE(::stat(QFile::encodeName(b.historyPath()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0640));
}

// An unreadable size falls back to ten megabytes, while a readable one that is too small is raised
// to 64K; both also report a problem. An empty file column means that no settings file is written
// at all.
void TestChangeHistory::settings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("problem");
    const qint64 ten = 10 * 1024 * 1024;
    QTest::newRow("none") << QByteArray() << ten << QString();
    QTest::newRow("megabytes") << QByteArray("history-size = 25M\n") << qint64(25) * 1024 * 1024 << QString();
    // A size without a unit counts bytes. The row also has a key of another kind, a CRLF line end
    // and a comment behind the value, none of which may disturb the reading.
    QTest::newRow("bytes, with other lines")
        << QByteArray("colour = blue\r\nhistory-size=200000 # plenty\n") << qint64(200000) << QString();
    QTest::newRow("gigabytes") << QByteArray("history-size = 2G") << qint64(2) * 1024 * 1024 * 1024
                               << QString();
    QTest::newRow("too small") << QByteArray("history-size = 1K\n") << qint64(64 * 1024) << "less than 64K";
    QTest::newRow("no size") << QByteArray("history-size = lots\n") << ten << "is no size";
    QTest::newRow("a unit of its own") << QByteArray("history-size = 5T\n") << ten << "is no size";
    QTest::newRow("beyond any size") << QByteArray("history-size = 99999999999999999999G\n") << ten
                                     << "is no size";
}

void TestChangeHistory::settings()
{
    QFETCH(QByteArray, file);
    QFETCH(qint64, bytes);
    QFETCH(QString, problem);
    const QString dir = makeTempDir() + "/";
    if (!file.isEmpty()) {
        writeFile(dir + "korvale.conf", file);
    }
    const HistorySettings settings = ReadHistorySettings(dir.toStdString());
    QCOMPARE(qint64(settings.rotateBytes), bytes);
    QCOMPARE(QString::fromStdString(settings.problem).contains(problem), true);
    // Needed beside the check above, because any text contains the empty string: without it an
    // unexpected problem would go unnoticed in the rows that expect none.
    QCOMPARE(settings.problem.empty(), problem.isEmpty());
}

void TestChangeHistory::failedAppendIsReported()
{
    HistoryBoard b;
    const QString elsewhere = makeTempDir() + "/planted";
    writeFile(elsewhere, "untouched");
    QVERIFY(QFile::link(elsewhere, b.historyPath()));
    // A link planted at the name is never written through.
    QCOMPARE(AppendHistory(b.board, HistoryOperation::Add, 0, "Anna"), int(DosAccessDenied));
    const std::string failure = TakeHistoryFailure();
    QVERIFY2(failure.find("history could not note it") != std::string::npos, failure.c_str());
    QVERIFY(failure.find("link") != std::string::npos);
    // The failure is handed out once; a second call finds nothing, so the same failure is not
    // reported twice.
    QVERIFY(TakeHistoryFailure().empty());
    QCOMPARE(fileBytes(elsewhere), QByteArray("untouched"));

    // A full disk: the file keeps its old bytes.
    QFile::remove(b.historyPath());
    // QFile::remove took away the link and not its target, so this append starts a regular file at
    // the same name.
    QCOMPARE(AppendHistory(b.board, HistoryOperation::Add, 0, "Anna"), 0);
    const QByteArray before = fileBytes(b.historyPath());
    {
        // Room for ten more bytes is far less than a line needs, so the append can at best write a
        // part of it. The comparison below demands that no such part stays in the file.
        FileSizeLimit limit(before.size() + 10);
        QCOMPARE(AppendHistory(b.board, HistoryOperation::Delete, 0, "Anna"), int(DosWriteError));
    }
    QCOMPARE(fileBytes(b.historyPath()), before);
    QVERIFY(!TakeHistoryFailure().empty());
    // A board without a folder keeps no history, and that is no failure.
    QCOMPARE(AppendHistory(bbsBoard(b.bbs), HistoryOperation::Add, 0, "Anna"), 0);
    QVERIFY(TakeHistoryFailure().empty());
}

void TestChangeHistory::readOnlyKorvaleReadsTheBoardsHistory()
{
    // A Korvale that only reads the board keeps its index in viewer-<pid>/;
    // the history it shows is the board's.
    HistoryBoard b;
    QCOMPARE(AppendHistory(b.board, HistoryOperation::Add, 0, "Anna"), 0);
    // Only the folder differs from the claimed board's. HistoryFile has to lead from the viewer's
    // subfolder back to the folder above it, or the viewer would look for a history of its own and
    // show nothing.
    const Board viewer(b.board.programDir(), b.board.bbsDir(), b.board.folder() + "viewer-4242/");
    QCOMPARE(QString::fromStdString(HistoryFile(viewer)), b.historyPath());
    QCOMPARE(ReadHistory(viewer).entries.size(), std::size_t(1));
}

void TestChangeHistory::userHistoryFollowsRenumbering()
{
    std::vector<HistoryEntry> all;
    all.push_back(userLine(HistoryOperation::Save, 3, "Old Owner")); // record 3 before the user was added
    all.push_back(userLine(HistoryOperation::Delete, 3, "Old Owner"));
    // The crunch drops record 3, and the add below gives the same number to someone else. The
    // lines of the old owner carry the right number but the wrong person, so the search has to end
    // at the add.
    all.push_back(renumbering(HistoryOperation::Crunch, { 0, 1, 2, -1 }));
    all.push_back(userLine(HistoryOperation::Add, 3, "NewUser"));
    all.push_back(userLine(HistoryOperation::Save, 3, "Zoe", { textChange("UserName", "NewUser", "Zoe") }));
    all.push_back(userLine(HistoryOperation::Save, 1, "Someone Else"));
    all.push_back(renumbering(HistoryOperation::Sort, { 1, 2, 3, 0 })); // Zoe 3 -> 0
    all.push_back(renumbering(HistoryOperation::Sort, { 0, 1, 2, 3 })); // nobody moves
    all.push_back(userLine(HistoryOperation::Save, 0, "Zoe"));
    all.push_back(userLine(HistoryOperation::Save, 3, "Carl"));

    // The search runs from the newest line back. Record 0 matches its save, passes the sort that
    // moved nobody, becomes 3 at the sort { 1, 2, 3, 0 }, and then matches the save and the add
    // under number 3.
    const std::vector<HistoryEntry> zoe = UserHistory(all, 0);
    QStringList seen;
    for (const HistoryEntry &e : zoe) {
        seen << QString::fromStdString(e.operation + " " + e.name);
    }
    QCOMPARE(seen, (QStringList { "save Zoe", "sort ", "save Zoe", "add NewUser" }));
    // The sort that moved her says where from and to.
    QCOMPARE(DescribeHistoryEntry(zoe[1]),
        std::string("2027-01-02 23:20:00  sort  4 -> 4 users, 4 renumbered (#4 -> #1)"));
    // Carl was record 2 before the sort, and is not followed past the line that moved him.
    QCOMPARE(UserHistory(all, 3).size(), std::size_t(2));
    // Followed back to the start of the list, record 0 becomes 3 at the sort and then meets its
    // own add. It had no number before that, which is told as -1.
    QCOMPARE(NumberBefore(all, 0, 0), -1);
}

void TestChangeHistory::shownLinesCarryNoControlByte()
{
    // A caller's name with an escape sequence never reaches the sysop's terminal.
    const HistoryEntry line = userLine(
        HistoryOperation::Save, 4, "Evil\x1b[2J", { textChange("Location", "Bell\x07", "Lyon\x7f") });
    // Control bytes are spelled out as visible text, \x1B for the escape. The time is cut to
    // seconds and loses its zone, and index 4 is shown as #5.
    QCOMPARE(DescribeHistoryEntry(line),
        std::string("2027-01-02 23:13:43  save  #5 Evil\\x1B[2J (Location \"Bell\\x07\" -> \"Lyon\\x7F\")"));
}

void TestChangeHistory::undoableSaves()
{
    const auto save = [](const char *name) {
        return userLine(HistoryOperation::Save, 0, name, { numberChange("Calls", FieldKind::U16, 1, 2) });
    };
    // The search counts undos and lets each cancel one older save that has changes. The undo at
    // the front uses up "second", "unchanged" is passed over without being counted, and "first" is
    // what remains.
    std::vector<HistoryEntry> newestFirst { userLine(HistoryOperation::Undo, 0, "u"), save("second"),
        userLine(HistoryOperation::Save, 0, "unchanged"), save("first"),
        userLine(HistoryOperation::Add, 0, "n"), save("before the add") };
    // One undo put back the second save: next is the first (a save that
    // changed nothing has nothing to put back).
    QCOMPARE(LastUndoableSave(newestFirst)->name, std::string("first"));
    // Two undos now use up both "second" and "first". The add ends the search, so the save before
    // it, which belongs to an earlier use of the record, is not offered.
    newestFirst.insert(newestFirst.begin(), userLine(HistoryOperation::Undo, 0, "u"));
    QVERIFY(!LastUndoableSave(newestFirst));
    QVERIFY(!LastUndoableSave({}));
}

void TestChangeHistory::undoPutsBackTheLastSave()
{
    HistoryBoard b;
    const UserRecord original = readUser(b.bbs, 2);
    UserRecord edited = original;
    edited.set(R::SecurityLevel, 200);
    edited.set(R::Location, "Moonbase");
    // The flag is inverted, not set to a fixed value, so it is a change whatever the sample user
    // holds. Together with level and location the first save has three changes.
    edited.setConferenceAccess(9, !original.conferenceAccess(9));
    saveLikeTheForm(b.board, 2, original, edited);
    UserRecord second = readUser(b.bbs, 2);
    second.set(R::Calls, 4321);
    saveLikeTheForm(b.board, 2, readUser(b.bbs, 2), second);

    UndoResult undo = UndoLastSave(b.board, 2);
    QCOMPARE(int(undo.outcome), int(UndoResult::Outcome::Done));
    QCOMPARE(readUser(b.bbs, 2).get(R::Calls), original.get(R::Calls));
    // The first undo takes back only the newer save: Calls returns, while the level of 200 from
    // the older save has to stay until the second undo.
    QCOMPARE(readUser(b.bbs, 2).get(R::SecurityLevel), std::uint16_t(200));
    QVERIFY(UndoNoticeText(undo).empty());
    undo = UndoLastSave(b.board, 2);
    QCOMPARE(int(undo.outcome), int(UndoResult::Outcome::Done));
    // Every field as before (the bytes behind a shorter text are no field).
    QCOMPARE(DifferingFields(readUser(b.bbs, 2), original), std::vector<std::string> {});
    // Each undo is a line of its own, and then there is nothing left.
    const std::vector<HistoryEntry> lines = b.lines();
    // Two saves and two undos, oldest first. The last undo reverses the older save and so lists
    // its three fields.
    QCOMPARE(lines.size(), std::size_t(4));
    QCOMPARE(lines[3].operation, std::string("undo"));
    QCOMPARE(lines[3].changes.size(), std::size_t(3));
    QCOMPARE(int(UndoLastSave(b.board, 2).outcome), int(UndoResult::Outcome::NothingToUndo));
    QCOMPARE(int(UndoLastSave(b.board, 0).outcome), int(UndoResult::Outcome::NothingToUndo));
}

void TestChangeHistory::undoKeepsWhatANodeChanged()
{
    HistoryBoard b;
    const UserRecord original = readUser(b.bbs, 1);
    UserRecord edited = original;
    edited.set(R::TimeLeft, 90);
    edited.set(R::Comment, "Sysop's note");
    saveLikeTheForm(b.board, 1, original, edited);
    // A node changes one field of that save and one of its own.
    const Board board = b.board;
    // The other process writes the record without a history line, as something outside the history
    // would. Waiting for it makes sure that the undo meets its values. The board is copied to a
    // local first because a lambda cannot capture the member b.board by name.
    ForkedChild node;
    node.start([] { return true; },
        [board] {
            UserRecord user;
            ReadUserRecord(board, 1, user);
            user.set(R::TimeLeft, 12);
            user.set(R::Calls, 77);
            WriteUserRecord(board, 1, user);
        });
    node.wait();

    const UndoResult undo = UndoLastSave(b.board, 1);
    QCOMPARE(int(undo.outcome), int(UndoResult::Outcome::Done));
    // A field is put back only while it still holds what the save wrote. Comment does and returns;
    // TimeLeft was saved as 90 but is now 12, so it stays and is named in keptFromNode. Calls was
    // not part of the save, so it is neither touched nor mentioned.
    const UserRecord now = readUser(b.bbs, 1);
    QCOMPARE(now.get(R::Comment), original.get(R::Comment));
    QCOMPARE(now.get(R::TimeLeft), std::uint16_t(12));
    QCOMPARE(now.get(R::Calls), std::uint16_t(77));
    QCOMPARE(undo.keptFromNode, std::vector<std::string> { "TimeLeft" });
    const std::string notice = UndoNoticeText(undo);
    QVERIFY2(notice.find("A node changed TimeLeft of") != std::string::npos, notice.c_str());
    QVERIFY(notice.find("the node's values were kept") != std::string::npos);
}

void TestChangeHistory::undoWaitsForALock()
{
    HistoryBoard b;
    const UserRecord original = readUser(b.bbs, 0);
    UserRecord edited = original;
    edited.set(R::Ratio, 9);
    saveLikeTheForm(b.board, 0, original, edited);
    {
        // Held longer than every attempt: nothing is written, and no line.
        WaitCounter waits;
        ChildLock node(b.bbs + "/USERS.DAT");
        QVERIFY(node.held());
        waits.start();
        const UndoResult undo = UndoLastSave(b.board, 0);
        waits.stop();
        // Shows that the undo really waited for the lock before it gave up. Whether the read or
        // the write fails is left open, as either one can meet the lock.
        QVERIFY(waits.count() > 0);
        QVERIFY(undo.outcome == UndoResult::Outcome::ReadFailed
            || undo.outcome == UndoResult::Outcome::WriteFailed);
    }
    QCOMPARE(readUser(b.bbs, 0).get(R::Ratio), std::uint16_t(9));
    // Only the save's line may be there. An undo line for the failed attempt would count as having
    // used up the save, and the next undo would find nothing to put back.
    QCOMPARE(b.lines().size(), std::size_t(1));
    {
        // Held for a moment: the undo waits, then writes.
        ChildLock node(b.bbs + "/USERS.DAT", 300);
        QVERIFY(node.held());
        QCOMPARE(int(UndoLastSave(b.board, 0).outcome), int(UndoResult::Outcome::Done));
    }
    QCOMPARE(DifferingFields(readUser(b.bbs, 0), original), std::vector<std::string> {});
}

void TestChangeHistory::undoCannotPutBackThePassword()
{
    HistoryBoard b;
    const UserRecord original = readUser(b.bbs, 0);
    UserRecord edited = original;
    edited.set(R::Password, "NEWPASS");
    edited.set(R::Phone, "555-0100");
    saveLikeTheForm(b.board, 0, original, edited);
    // The history keeps no old password, so there is nothing to restore it from. The undo still
    // counts as done and puts the phone back; passwordKept is what makes the notice tell about the
    // rest.
    const UndoResult undo = UndoLastSave(b.board, 0);
    QCOMPARE(int(undo.outcome), int(UndoResult::Outcome::Done));
    QVERIFY(undo.passwordKept);
    QCOMPARE(readUser(b.bbs, 0).get(R::Password), std::string("NEWPASS"));
    QCOMPARE(readUser(b.bbs, 0).get(R::Phone), original.get(R::Phone));
    QVERIFY(UndoNoticeText(undo).find("The password stays as it is") != std::string::npos);
}

// These tests need no windows, so the main function creates only a core application. The moc
// output is included below because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestChangeHistory)
#include "tst_changehistory.moc"
