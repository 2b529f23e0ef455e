// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "bbsfiles/BbsConfig.h"
#include "bbsfiles/UserRecord.h"
#include "dos/DosError.h"
#include "dos/FileHelpers.h"
#include "usereditor/UserPresets.h"

#include <QFile>
#include <QTest>

using namespace korvale;

// Covers the choice of a preset, handed over through a small text file, and the copying of the
// chosen preset into a user record. Reading the file also deletes it, so a choice takes effect
// once.
class TestUserPresets : public QObject
{
    Q_OBJECT
private slots:
    void writeThenReadDeletes();
    void readFileContents_data();
    void readFileContents();
    void notANumberRaisesAndDeletes();
    void applyCopiesThePreset();
};

void TestUserPresets::writeThenReadDeletes()
{
    const std::string path = (test::makeTempDir() + QStringLiteral("/Preset.Tmp")).toStdString();
    QVERIFY(WritePresetChoice(path, 3));
    // The file is looked at directly before ReadPresetChoice is called, because that call removes
    // it. It is closed again first, so that no open handle is in the way.
    QFile file(QString::fromStdString(path));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("3\r\n"));
    file.close();
    QCOMPARE(ReadPresetChoice(path), 3);
    QVERIFY(!FileExists(path));
    // Nothing written (Abort): no choice.
    QCOMPARE(ReadPresetChoice(path), 255);
    // A folder that does not exist makes the write return false; nothing is thrown.
    QVERIFY(!WritePresetChoice("/nonexistent-dir/Preset.Tmp", 1));
}

void TestUserPresets::readFileContents_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("choice");
    QTest::newRow("plain") << QByteArray("5\n") << 5;
    QTest::newRow("left over from elsewhere") << QByteArray("9\r\n") << 9;
    // The number is kept as a byte: 258 - 256 = 2.
    QTest::newRow("as a byte") << QByteArray("258\n") << 2;
    QTest::newRow("leading blanks") << QByteArray("  4") << 4;
    // An empty file is not the same as a missing one: it reads as 0, not as 255.
    QTest::newRow("empty") << QByteArray() << 0;
}

void TestUserPresets::readFileContents()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, choice);
    const QString path = test::makeTempDir() + QStringLiteral("/Preset.Tmp");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();
    QCOMPARE(ReadPresetChoice(path.toStdString()), choice);
    // Reading deletes the file whatever number it held, even when it was empty.
    QVERIFY(!QFile::exists(path));
}

void TestUserPresets::notANumberRaisesAndDeletes()
{
    const QString path = test::makeTempDir() + QStringLiteral("/Preset.Tmp");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("three\n");
    file.close();
    // Text that is not a number raises IoError instead of giving a value, so a caller must be
    // ready for it.
    QVERIFY_THROWS_EXCEPTION(IoError, ReadPresetChoice(path.toStdString()));
    // The file goes even when the read throws; otherwise the same bad text would raise the error
    // again on the next read.
    QVERIFY(!QFile::exists(path));
}

void TestUserPresets::applyCopiesThePreset()
{
    BbsConfig config;
    config.setPresetSecurityLevel(3, 77);
    config.setPresetConferenceAccess(3, 2, true);
    config.setPresetConferenceAccess(3, 200, true);
    config.setPresetRatio(3, 4);
    config.setPresetRatioType(3, 2);
    config.setPresetTimeLimit(3, 90);
    // 300000 does not fit 16 bits, so this shows that the day limit is copied in full width.
    config.setPresetDayLimit(3, 300000);
    UserRecord user;
    user.set(UserRecord::UserName, "Kept Name");
    user.set(UserRecord::FilesUp, 12);
    // The preset does not grant conference 1. The user has it beforehand, to show that the preset
    // replaces the access list and does not just add to it.
    user.setConferenceAccess(1, true);
    const UserRecord before = user;
    ApplyUserPreset(user, config, 3);
    QCOMPARE(user.get(UserRecord::SecurityLevel), std::uint16_t(77));
    QVERIFY(!user.conferenceAccess(1));
    QVERIFY(user.conferenceAccess(2));
    QVERIFY(user.conferenceAccess(200));
    QCOMPARE(user.get(UserRecord::Ratio), std::uint16_t(4));
    QCOMPARE(user.get(UserRecord::RatioType), std::uint16_t(2));
    QCOMPARE(user.get(UserRecord::TimeLimit), std::uint16_t(90));
    // The preset has no time left of its own; the user gets the full time limit of 90 at once.
    QCOMPARE(user.get(UserRecord::TimeLeft), std::uint16_t(90));
    QCOMPARE(user.get(UserRecord::DayLimit), 300000);
    QVERIFY(user.get(UserRecord::Cleared));
    // Nothing else of the record changes.
    UserRecord rest = user;
    rest.set(UserRecord::SecurityLevel, before.get(UserRecord::SecurityLevel));
    for (int k = 1; k <= 200; ++k) {
        rest.setConferenceAccess(k, before.conferenceAccess(k));
    }
    // Zero is right for these fields because the test never set them before the preset was
    // applied; a value given to one of them above would have to be restored from before instead.
    rest.set(UserRecord::Ratio, 0);
    rest.set(UserRecord::RatioType, 0);
    rest.set(UserRecord::TimeLimit, 0);
    rest.set(UserRecord::TimeLeft, 0);
    rest.set(UserRecord::DayLimit, 0);
    rest.set(UserRecord::Cleared, false);
    QVERIFY(rest == before);
}

QTEST_APPLESS_MAIN(TestUserPresets)
#include "tst_userpresets.moc"
