// SPDX-License-Identifier: GPL-3.0-or-later
// Korvale's writes never hurt the board: a board made hostile (a link or a
// file that is no file at each name Korvale writes, a full disk, a board that
// belongs to the BBS account, a second Korvale on it) gets an answer that says
// what stands in the way, and nothing outside the board changes.
#include "BoardFixture.h"
#include "OtherKorvale.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include "app/TTabbedNotebookDlg.h"
#include "bbsfiles/FlaggedFileRecord.h"
#include "bbsfiles/UserRecord.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/FileUseCheck.h"
#include "dos/FolderClaim.h"
#include "dos/WriteGate.h"
#include "usereditor/TTUserSortDlg.h"
#include "usereditor/UserMaintenanceGui.h"
#include "widgets/MessageBoxGui.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvale;

namespace {

using F = FlaggedFileRecord;

QByteArray entryBytes(const std::string &name)
{
    FlaggedFileRecord e;
    e.set(F::FlaggedName, name);
    e.set(F::FlaggedConference, 1);
    e.set(F::FlaggedSize, 100);
    e.set(F::FlaggedArea, 1);
    return QByteArray(reinterpret_cast<const char *>(e.data()), F::Size);
}

std::vector<UserRecord> boardUsers(const QStringList &names)
{
    std::vector<UserRecord> result;
    for (const QString &name : names) {
        UserRecord u = test::makeUser(name.mid(name.startsWith('-') ? 1 : 0).toStdString());
        u.set(UserRecord::Deleted, name.startsWith('-'));
        result.push_back(u);
    }
    return result;
}

struct Owner
{
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    bool operator==(const Owner &) const = default;
};

Owner ownerOf(const QString &path)
{
    struct stat st
    {
    };
    ::lstat(QFile::encodeName(path).constData(), &st);
    return { st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777) };
}

void own(const QString &path, uid_t uid, gid_t gid, mode_t mode)
{
    const QByteArray host = QFile::encodeName(path);
    QVERIFY(::chown(host.constData(), uid, gid) == 0);
    QVERIFY(::chmod(host.constData(), mode) == 0);
}

// A board of three users (the second deleted) whose first and third users have
// flagged files, so that a crunch renames a database and writes its journal.
struct BoardSession : test::RunningWindow
{
    QString dir;
    QString outside = test::makeTempDir();
    std::function<void()> beforeShow;

    explicit BoardSession(
        const QString &where = test::makeTempDir(), const QStringList &names = { "Anna", "-Bert", "Carl" })
        : dir(where)
    {
        test::writeBoard(dir, boardUsers(names));
        QDir(dir).mkpath(QStringLiteral("FLAGS"));
        test::writeFile(dir + "/FLAGS/1.DAT", entryBytes("A.ZIP") + entryBytes("B.ZIP"));
        if (names.size() > 2) {
            test::writeFile(dir + "/FLAGS/3.DAT", entryBytes("C.ZIP"));
        }
    }
    void open() { start(dir); }

    QString path(const QString &name) const
    {
        if (name == QLatin1String("<index>")) {
            return environment->boardFolder() + QStringLiteral("KORVALE.IDX");
        }
        if (name == QLatin1String("<journal>")) {
            return environment->boardFolder() + QStringLiteral("KORVALE.JNL");
        }
        if (name == QLatin1String("<temporary>")) {
            return dir + "/FLAGS/" + QString::fromStdString(TemporaryNameFor("1.DAT", ::getpid(), 0));
        }
        return dir + QLatin1Char('/') + name;
    }
    QByteArray users() const { return test::fileBytes(dir + QStringLiteral("/USERS.DAT")); }
    QString told() const { return messages.join(QLatin1Char('\n')); }

    void crunch() const
    {
        window->jumpToPage(4);
        click("TUButtonCrunchUserbase");
    }
    // The sort dialog, closed with Sort or Cancel.
    void sort(bool run) const
    {
        auto *dialog = window->findChild<TTUserSortDlg *>(QStringLiteral("TUserSortDlg"));
        QTimer::singleShot(0, [dialog, run]() {
            QTest::mouseClick(
                dialog->findChild<QPushButton *>(run ? QStringLiteral("OKBtn") : QStringLiteral("CancelBtn")),
                Qt::LeftButton);
        });
        window->jumpToPage(4);
        click("TUButtonSortUser");
    }
    void save() const
    {
        window->jumpToPage(5);
        retype("TULocation", QStringLiteral("Elsewhere"));
        click("ButtonUserSave");
    }
    void add() const
    {
        window->jumpToPage(4);
        click("Button1");
    }
    void deleteFlaggedFile() const
    {
        window->openUser(0);
        window->jumpToPage(8);
        click("TUButtonDelSelectedFile");
    }

protected:
    void prepare() override
    {
        if (beforeShow) {
            beforeShow();
        }
    }
};

// While it lives, this process acts as another user who is a member of the
// BBS account's group, as a sysop's Korvale does; root again afterwards.
class ActingAs
{
public:
    ActingAs(uid_t uid, gid_t gid, gid_t memberOf)
    {
        const gid_t groups[] = { gid, memberOf };
        m_acting = ::setgroups(2, groups) == 0 && ::setegid(gid) == 0 && ::seteuid(uid) == 0;
    }
    ~ActingAs()
    {
        ::seteuid(0);
        ::setegid(0);
        ::setgroups(0, nullptr);
    }
    bool acting() const { return m_acting; }

private:
    bool m_acting = false;
};

} // namespace

class TestBoardWrites : public QObject
{
    Q_OBJECT
private slots:
    void hostileBoard_data();
    void hostileBoard();
    void fullDiskDuringAdd();
    void boardOfTheBbsAccount();
    void ownerThatCannotBeKeptIsAsked_data();
    void ownerThatCannotBeKeptIsAsked();
    void secondKorvaleOnTheBoard_data();
    void secondKorvaleOnTheBoard();
};

void TestBoardWrites::hostileBoard_data()
{
    QTest::addColumn<QString>("name"); // where something is planted
    QTest::addColumn<QString>("plant"); // link, dangling link, folder, fifo
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("report"); // how the sysop's last box begins
    QTest::addColumn<QString>("told"); // what it says stands in the way

    const QString link = QStringLiteral(" is a symbolic link; Korvale does not write through links");
    const QString folder = QStringLiteral(" is a folder, not a file");
    const QString fifo = QStringLiteral(" is a named pipe (FIFO), not a file");
    const QString aborted = QStringLiteral("<<< Error Crunching ABORTED! >>>");
    const QString writing = QStringLiteral("Error during writing!");
    QTest::newRow("USERS.$$$ a link, crunch") << "USERS.$$$"
                                              << "link"
                                              << "crunch" << aborted << "USERS.$$$" + link;
    QTest::newRow("USERS.$$$ a dangling link, crunch") << "USERS.$$$"
                                                       << "dangling"
                                                       << "crunch" << aborted << "USERS.$$$" + link;
    QTest::newRow("USERS.$$$ a link, sort") << "USERS.$$$"
                                            << "link"
                                            << "sort"
                                            << "<<< Error Sorting ABORTED! >>>"
                                            << "USERS.$$$" + link;
    QTest::newRow("USERS.$$$ a folder, crunch") << "USERS.$$$"
                                                << "folder"
                                                << "crunch" << aborted << "USERS.$$$" + folder;
    QTest::newRow("USERS.BAK a link, crunch") << "USERS.BAK"
                                              << "link"
                                              << "crunch" << aborted << "USERS.BAK" + link;
    QTest::newRow("USERS.BAK a link, sort")
        << "USERS.BAK"
        << "link"
        << "sort"
        << "<<< Error Sorting ABORTED! >>>\nthe backup could not be made: "
        << "USERS.BAK" + link;
    QTest::newRow("USERS.BAK a link, sort dialog cancelled") << "USERS.BAK"
                                                             << "link"
                                                             << "cancel"
                                                             << "File access denied (5)"
                                                             << "USERS.BAK" + link;
    QTest::newRow("USERS.BAK a FIFO, sort dialog cancelled") << "USERS.BAK"
                                                             << "fifo"
                                                             << "cancel"
                                                             << "File access denied (5)"
                                                             << "USERS.BAK" + fifo;
    QTest::newRow("USERS.DAT a link, save") << "USERS.DAT"
                                            << "link"
                                            << "save" << writing << "USERS.DAT" + link;
    QTest::newRow("USERS.DAT a link, add") << "USERS.DAT"
                                           << "link"
                                           << "add" << writing << "USERS.DAT" + link;
    QTest::newRow("USERS.DAT a link, crunch") << "USERS.DAT"
                                              << "link"
                                              << "crunch" << aborted << "USERS.DAT" + link;
    QTest::newRow("USERS.DAT a folder, add") << "USERS.DAT"
                                             << "folder"
                                             << "add" << writing << "USERS.DAT" + folder;
    QTest::newRow("FLAGS\\1.DAT a link, delete selected file") << "FLAGS/1.DAT"
                                                               << "link"
                                                               << "delete"
                                                               << "ERROR: Can't open "
                                                               << "FLAGS\\1.DAT" + link;
    QTest::newRow("FLAGS\\1.DAT a FIFO, listed") << "FLAGS/1.DAT"
                                                 << "fifo"
                                                 << "list"
                                                 << "ERROR: Can't open "
                                                 << "FLAGS\\1.DAT" + fifo;
    QTest::newRow("the journal a link, crunch") << "<journal>"
                                                << "link"
                                                << "crunch" << aborted << "/KORVALE.JNL" + link;
    // Korvale's own names: the index is made anew, a temporary name taken is passed by.
    QTest::newRow("the index a link, rebuilt") << "<index>"
                                               << "link"
                                               << "cancel"
                                               << ""
                                               << "";
    QTest::newRow("a database's temporary a link, delete selected file") << "<temporary>"
                                                                         << "link"
                                                                         << "delete"
                                                                         << ""
                                                                         << "";
}

void TestBoardWrites::hostileBoard()
{
    QFETCH(QString, name);
    QFETCH(QString, plant);
    QFETCH(QString, action);
    QFETCH(QString, report);
    QFETCH(QString, told);
    BoardSession b;
    b.open();
    const QString at = b.path(name);
    // What the planted link leads to: the file that stood there, moved
    // outside, or a file of the sysop's.
    const QString victim = b.outside + QStringLiteral("/victim");
    if (QFileInfo::exists(at)) {
        QVERIFY(QFile::rename(at, victim));
    } else {
        test::writeFile(victim, "a file of the sysop's");
    }
    const QByteArray victimBytes = test::fileBytes(victim);
    if (plant == QLatin1String("link")) {
        QVERIFY(QFile::link(victim, at));
    } else if (plant == QLatin1String("dangling")) {
        QVERIFY(QFile::link(b.outside + QStringLiteral("/made"), at));
    } else if (plant == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(at));
    } else {
        QCOMPARE(::mkfifo(QFile::encodeName(at).constData(), 0666), 0);
    }
    const QByteArray usersBefore = b.users();
    b.messages.clear();
    b.delays = 0;

    if (action == QLatin1String("crunch")) {
        b.crunch();
    } else if (action == QLatin1String("sort")) {
        b.sort(true);
    } else if (action == QLatin1String("cancel")) {
        b.sort(false);
    } else if (action == QLatin1String("save")) {
        b.save();
    } else if (action == QLatin1String("add")) {
        b.add();
    } else if (action == QLatin1String("delete")) {
        b.deleteFlaggedFile();
    } else {
        b.window->jumpToPage(8);
    }

    // What the sysop sees: the box of the operation, with what stands in the
    // way named, and no wait for a lock nobody holds.
    if (report.isEmpty()) {
        QVERIFY2(b.messages.isEmpty(), qPrintable(b.told()));
    } else {
        QVERIFY2(!b.messages.isEmpty() && b.messages.last().startsWith(report), qPrintable(b.told()));
        QVERIFY2(b.messages.last().endsWith(told), qPrintable(b.told()));
    }
    // The crunch, the sort and a database's rewrite first watch for nodes that
    // keep the file open: that look waits, a lock nobody holds is not waited for.
    // A sort without the dialog's backup is refused before that look.
    const bool watches = action == QLatin1String("crunch")
        || (action == QLatin1String("sort") && name != QLatin1String("USERS.BAK"))
        || action == QLatin1String("delete");
    QCOMPARE(b.delays, watches ? FileUseWindowMs / FileUseStepMs : 0);
    // Nothing outside the board changed, nothing was made there, and what was
    // planted is still what it was (only a link at the index, Korvale's own,
    // is replaced).
    QCOMPARE(test::fileBytes(victim), victimBytes);
    QVERIFY(!QFileInfo::exists(b.outside + QStringLiteral("/made")));
    QCOMPARE(QDir(b.outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1);
    if (name == QLatin1String("<index>")) {
        QVERIFY(QFileInfo(at).isFile() && !QFileInfo(at).isSymLink());
    } else if (plant == QLatin1String("link") || plant == QLatin1String("dangling")) {
        QVERIFY(QFileInfo(at).isSymLink());
    } else if (plant == QLatin1String("folder")) {
        QVERIFY(QFileInfo(at).isDir());
    }
    // USERS.DAT is the base it was, and never became a link.
    if (name != QLatin1String("USERS.DAT")) {
        QCOMPARE(b.users(), usersBefore);
        QVERIFY(!QFileInfo(b.dir + QStringLiteral("/USERS.DAT")).isSymLink());
    }
    if (name == QLatin1String("<temporary>")) {
        QCOMPARE(test::fileBytes(b.dir + QStringLiteral("/FLAGS/1.DAT")), entryBytes("A.ZIP"));
    }
}

void TestBoardWrites::fullDiskDuringAdd()
{
    // The board fills its disk: "Add new User" fails and says why, and
    // USERS.DAT keeps its whole records (two of them take 3562 of the 4096
    // bytes of their page: 534 bytes of a third would fit).
    test::SmallDisk disk(256 * 1024);
    BoardSession b(disk.mounted() ? disk.path() : test::makeTempDir(), { "Anna", "Bert" });
    b.open();
    const QByteArray before = b.users();
    {
        std::unique_ptr<test::FileSizeLimit> limit;
        if (disk.mounted()) {
            disk.fill();
        } else {
            limit = std::make_unique<test::FileSizeLimit>(before.size() + 534);
        }
        b.add();
    }
    const QString users
        = QString::fromStdString(b.window->state().board.bbsDir()) + QStringLiteral("USERS.DAT");
    QCOMPARE(b.messages,
        QStringList { QStringLiteral("Error during writing!\n")
            + (disk.mounted()
                    ? QStringLiteral("the disk is full: %1 could not be written").arg(users)
                    : QStringLiteral("%1 could not be written: it would grow beyond the largest file "
                                     "allowed here (a file size limit, ulimit -f, or the file "
                                     "system's own)")
                          .arg(users)) });
    QCOMPARE(b.users(), before);
    QCOMPARE(b.window->state().userCount, 2);
}

void TestBoardWrites::boardOfTheBbsAccount()
{
    // The board belongs to the BBS account (4242:4242, files 0664): every file
    // Korvale rewrites or replaces keeps that owner, group and mode.
    if (::geteuid() != 0) {
        QSKIP("a board of another owner needs root to make");
    }
    BoardSession b;
    for (const QString &name : QDir(b.dir).entryList(QDir::Files)) {
        own(b.dir + QLatin1Char('/') + name, 4242, 4242, 0664);
    }
    own(b.dir + "/FLAGS/1.DAT", 4242, 4242, 0664);
    own(b.dir + "/FLAGS/3.DAT", 4242, 4242, 0664);
    own(b.dir + "/FLAGS", 4242, 4242, 0775);
    b.open();
    const Owner bbs { 4242, 4242, 0664 };
    b.deleteFlaggedFile();
    QCOMPARE(test::fileBytes(b.dir + "/FLAGS/1.DAT"), entryBytes("A.ZIP"));
    QCOMPARE(ownerOf(b.dir + "/FLAGS/1.DAT"), bbs);
    b.sort(true);
    QCOMPARE(ownerOf(b.dir + "/USERS.DAT"), bbs);
    QCOMPARE(ownerOf(b.dir + "/USERS.BAK"), bbs);
    QFile::remove(b.dir + "/USERS.BAK");
    b.sort(false); // a backup made anew takes the base's owner
    QCOMPARE(ownerOf(b.dir + "/USERS.BAK"), bbs);
    b.crunch();
    QCOMPARE(b.window->state().userCount, 2);
    for (const char *name : { "USERS.DAT", "USERS.BAK", "FLAGS/1.DAT", "FLAGS/2.DAT" }) {
        QCOMPARE(ownerOf(b.dir + QLatin1Char('/') + name), bbs);
    }
    QVERIFY2(!b.told().contains("owner"), qPrintable(b.told())); // nothing to ask: root keeps every owner
}

void TestBoardWrites::ownerThatCannotBeKeptIsAsked_data()
{
    QTest::addColumn<bool>("agreed");
    QTest::addColumn<bool>("writable"); // the board's folder lets the BBS account's group write
    QTest::newRow("the sysop declines") << false << true;
    QTest::newRow("the sysop agrees") << true << true;
    QTest::newRow("a board the sysop cannot write") << true << false;
}

void TestBoardWrites::ownerThatCannotBeKeptIsAsked()
{
    // Korvale runs as the sysop (4343), a member of the BBS account's group, on
    // the BBS account's board: a crunch cannot give the new USERS.DAT its owner.
    // It says what the new file keeps before it starts, and goes on only when
    // the sysop agrees. Where the sysop may not write the board at all, there
    // is nothing to ask: the crunch fails at once and says why.
    QFETCH(bool, agreed);
    QFETCH(bool, writable);
    if (::geteuid() != 0) {
        QSKIP("a board of another owner needs root to make");
    }
    BoardSession b(test::makeSharedTempDir());
    for (const QString &name : QDir(b.dir).entryList(QDir::Files)) {
        own(b.dir + QLatin1Char('/') + name, 4242, 4242, 0664);
    }
    for (const char *name : { "FLAGS/1.DAT", "FLAGS/3.DAT" }) {
        own(b.dir + QLatin1Char('/') + name, 4242, 4242, 0664);
    }
    own(b.dir + "/FLAGS", 4242, 4242, 0775);
    own(b.dir, 4242, 4242, writable ? 0775 : 0755);
    b.open();
    // The board's folder in the program folder is the sysop's too.
    const QString folder = b.environment->boardFolder();
    for (QDir up(folder); up.absolutePath() != QDir(b.environment->programDir()).absolutePath(); up.cdUp()) {
        own(up.absolutePath(), 4343, 4343, 0700);
    }
    own(b.environment->programDir(), 4343, 4343, 0700);
    const QByteArray before = b.users();
    QStringList questions;
    MessageBoxGui::setHandler([&](MessageBoxGui::Kind kind, const QString &, const QString &text) {
        if (kind == MessageBoxGui::Kind::Question) {
            questions << text;
            return agreed;
        }
        b.messages << text;
        return true;
    });
    {
        const ActingAs sysop(4343, 4343, 4242);
        QVERIFY(sysop.acting());
        if (writable) {
            b.crunch();
        } else {
            // USERS.$$$ cannot be made: an I/O error, which the application
            // shows in its error box. The handler is called itself, so that
            // the exception does not cross Qt's delivery of the click.
            b.window->jumpToPage(4);
            try {
                b.window->findChild<UserMaintenanceGui *>()->crunchUserBase();
            } catch (const IoError &error) {
                b.messages << QString::fromLocal8Bit(error.what());
            }
        }
    }
    if (!writable) {
        QVERIFY2(questions.isEmpty(), qPrintable(questions.join('\n')));
        QCOMPARE(b.messages.size(), 1);
        QVERIFY2(b.told().startsWith(QStringLiteral("File access denied (5): ")), qPrintable(b.told()));
        QVERIFY2(
            b.told().contains(QStringLiteral("USERS.$$$\nno permission to write ")), qPrintable(b.told()));
        QCOMPARE(b.users(), before);
        QCOMPARE(ownerOf(b.dir + "/USERS.DAT"), (Owner { 4242, 4242, 0664 }));
        return;
    }
    QCOMPARE(questions.size(), 1);
    // What really happens: the owner goes, the group and the mode stay.
    QVERIFY2(
        questions[0].contains(QStringLiteral("USERS.DAT belongs to uid 4242")), qPrintable(questions[0]));
    QVERIFY2(questions[0].contains(QStringLiteral(", mode 0664: the new one will be owned by uid 4343")),
        qPrintable(questions[0]));
    QVERIFY2(
        questions[0].contains(QStringLiteral("; its group and mode are kept.")), qPrintable(questions[0]));
    QVERIFY2(!questions[0].contains(QStringLiteral("group 4343")), qPrintable(questions[0]));
    if (!agreed) {
        QVERIFY(b.messages.isEmpty());
        QCOMPARE(b.users(), before);
        QCOMPARE(ownerOf(b.dir + "/USERS.DAT"), (Owner { 4242, 4242, 0664 }));
        return;
    }
    QVERIFY2(b.told().startsWith(QStringLiteral("<<< Userbase Crunched! OK >>>")), qPrintable(b.told()));
    QCOMPARE(b.window->state().userCount, 2);
    // The group is the sysop's to give, and the mode is kept.
    QCOMPARE(ownerOf(b.dir + "/USERS.DAT"), (Owner { 4343, 4242, 0664 }));
    QCOMPARE(ownerOf(b.dir + "/USERS.BAK"), (Owner { 4242, 4242, 0664 })); // the old base itself
}

void TestBoardWrites::secondKorvaleOnTheBoard_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("elsewhere"); // the other Korvale has a program folder of its own
    QTest::newRow("opened read-only") << true << false;
    QTest::newRow("not opened") << false << false;
    QTest::newRow("another program folder, opened read-only") << true << true;
}

void TestBoardWrites::secondKorvaleOnTheBoard()
{
    // Another Korvale works on the board, with this program folder or with one
    // of its own: the sysop is told which and chooses.
    QFETCH(bool, readOnly);
    QFETCH(bool, elsewhere);
    BoardSession b;
    const QString otherProgramDir = test::makeTempDir();
    const QByteArray before = b.users();
    struct Reading
    {
        ~Reading() { ClearReadOnlyBoard(); }
    } reading;
    std::unique_ptr<test::OtherKorvale> other;
    QString asked;
    b.beforeShow = [&]() {
        other = std::make_unique<test::OtherKorvale>(elsewhere
                ? BoardFolderFor(test::dosDir(otherProgramDir), test::dosDir(b.dir))
                : b.environment->boardFolder().toStdString(),
            test::dosDir(b.dir));
        test::writeFile(
            b.environment->boardFolder() + QStringLiteral("KORVALE.IDX"), "the other one's index");
        MessageBoxGui::setChoiceHandler([&](const MessageBoxGui::Choice &choice) {
            if (choice.buttons.contains(QStringLiteral("Cancel"))) {
                // "Save the changes to ...?" after the refused save: leave them.
                return MessageBoxGui::ChoiceAnswer { 1, false };
            }
            asked = choice.text + QLatin1Char('|') + choice.buttons.join(QLatin1Char('|'));
            return MessageBoxGui::ChoiceAnswer { readOnly ? 0 : 1, false };
        });
    };
    b.open();
    QVERIFY(other && other->held());
    QVERIFY2(asked.contains(QStringLiteral("process %1").arg(other->pid())), qPrintable(asked));
    QVERIFY2(asked.endsWith(QStringLiteral("|Open read-only|Quit")), qPrintable(asked));
    const QString index = b.environment->boardFolder() + QStringLiteral("KORVALE.IDX");
    if (!readOnly) {
        QTRY_VERIFY(!b.window->isVisible());
        QCOMPARE(b.window->state().userCount, 0);
        QCOMPARE(test::fileBytes(index), QByteArray("the other one's index"));
        return;
    }
    QVERIFY(b.window->windowTitle().endsWith(QStringLiteral("[read-only]")));
    QCOMPARE(b.window->state().userCount, 3);
    // Whatever would write the board is refused at once, and says why.
    const QString why
        = QStringLiteral("Another Korvale (process %1) works on this board: this one only reads it "
                         "and changes nothing.")
              .arg(other->pid());
    b.save();
    QCOMPARE(b.messages, QStringList { QStringLiteral("Error during writing!\n") + why });
    b.crunch();
    QCOMPARE(b.messages.last(), QStringLiteral("<<< Error Crunching ABORTED! >>>\n") + why);
    b.deleteFlaggedFile();
    QVERIFY2(b.messages.last().endsWith(why), qPrintable(b.messages.last()));
    QCOMPARE(b.delays, 0);
    QCOMPARE(b.users(), before);
    QCOMPARE(test::fileBytes(b.dir + "/FLAGS/1.DAT"), entryBytes("A.ZIP") + entryBytes("B.ZIP"));
    QCOMPARE(test::fileBytes(index), QByteArray("the other one's index"));
}

QTEST_MAIN(TestBoardWrites)
#include "tst_boardwrites.moc"
