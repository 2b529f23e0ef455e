// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Installs the build into a staging folder (DESTDIR) as a package would, and
// checks that each file is where the desktop, the software centre and man look.
class TestInstall : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void installedFiles_data();
    void installedFiles();
    void desktopEntry();
    void validators_data();
    void validators();
    void metainfoScreenshotsAreTheReadmes();
    void manualPage();
    void programAnswersWithoutADisplay_data();
    void programAnswersWithoutADisplay();
    void changelogReader_data();
    void changelogReader();
    void packagePassesLintian();
    void packagerBuildNeedsNoQtTest();
    void programBuildIsInstallable();

private:
    // Turns a path below /usr into its place in the staging folder: "bin/korvale" becomes
    // "<root>/usr/bin/korvale", because DESTDIR goes in front of the install prefix.
    QString staged(const QString &path) const { return m_root.path() + QStringLiteral("/usr/") + path; }
    // Runs a program to its end; false when it could not run.
    static bool run(const QString &program, const QStringList &arguments, int &exitCode, QString &output,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

    // Filled once by initTestCase() and shared by the tests that look at installed files. The
    // folder is removed together with this object.
    QTemporaryDir m_root;
};

// Returns true for any normal exit, also one with a code other than 0, so callers check exitCode
// themselves. When the program does not start, crashes or takes longer than two minutes, it
// returns false and leaves exitCode and output as they were.
bool TestInstall::run(const QString &program, const QStringList &arguments, int &exitCode, QString &output,
    const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // Tools differ in where they print their complaints. With both channels in one text, the
    // searches in the tests find a message wherever it was written.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        return false;
    }
    exitCode = process.exitCode();
    output = QString::fromLocal8Bit(process.readAll());
    return true;
}

// QTest calls this once before the other tests and skips them when it fails, so they can rely on a
// complete staging tree.
void TestInstall::initTestCase()
{
    QVERIFY(m_root.isValid());
    // Starts from the system's environment, because an environment with DESTDIR alone would leave
    // the tool without PATH and the like.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), m_root.path());
    int code = -1;
    QString output;
    QVERIFY(run(QStringLiteral(KORVALE_CMAKE_COMMAND),
        { QStringLiteral("--install"), QStringLiteral(KORVALE_BINARY_DIR), QStringLiteral("--prefix"),
            QStringLiteral("/usr") },
        code, output, environment));
    QVERIFY2(code == 0, qPrintable(output));
}

// The paths are relative to /usr, as staged() takes them.
void TestInstall::installedFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("iconSize"); // a PNG icon's width and height; 0 for other files
    QTest::newRow("program") << "bin/korvale" << 0;
    QTest::newRow("desktop entry") << "share/applications/korvale.desktop" << 0;
    QTest::newRow("metainfo") << "share/metainfo/org.korvale.Korvale.metainfo.xml" << 0;
    QTest::newRow("scalable icon") << "share/icons/hicolor/scalable/apps/korvale.svg" << 0;
    // The folder name states the size in pixels, and installedFiles() compares it with the size of
    // the image itself.
    QTest::newRow("icon 48") << "share/icons/hicolor/48x48/apps/korvale.png" << 48;
    QTest::newRow("icon 128") << "share/icons/hicolor/128x128/apps/korvale.png" << 128;
    QTest::newRow("icon 256") << "share/icons/hicolor/256x256/apps/korvale.png" << 256;
    QTest::newRow("manual page") << "share/man/man1/korvale.1.gz" << 0;
    QTest::newRow("copyright") << "share/doc/korvale/copyright" << 0;
    QTest::newRow("changelog") << "share/doc/korvale/changelog.gz" << 0;
}

void TestInstall::installedFiles()
{
    QFETCH(QString, path);
    QFETCH(int, iconSize);
    const QFileInfo file(staged(path));
    // The path is the failure message, so a missing file is named in the log.
    QVERIFY2(file.isFile(), qPrintable(file.filePath()));
    QVERIFY(file.size() > 0);
    // An install rule for plain files would drop the execute permission, and the file would still
    // be there with its full size.
    if (path.startsWith(QLatin1String("bin/"))) {
        QVERIFY(file.isExecutable());
    }
    if (iconSize > 0) {
        // An image that cannot be read has the size 0x0, so a damaged PNG fails this comparison
        // too.
        const QImage icon(file.filePath());
        QCOMPARE(icon.size(), QSize(iconSize, iconSize));
    }
}

void TestInstall::desktopEntry()
{
    QFile file(staged(QStringLiteral("share/applications/korvale.desktop")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Splitting into lines makes the check below compare whole lines: "Exec=korvale --verbose"
    // would not pass for "Exec=korvale".
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const char *line : { "[Desktop Entry]", "Type=Application", "Name=Korvale", "Exec=korvale",
             "Icon=korvale", "Categories=Network;" }) {
        QVERIFY2(lines.contains(QLatin1String(line)), line);
    }
    // Wants one Comment that is not empty. A translated one, such as "Comment[de]=...", does not
    // match the pattern and is not counted.
    QVERIFY(lines.filter(QRegularExpression(QStringLiteral("^Comment=.+"))).size() == 1);
    // Exec and Icon name what the package installs.
    QVERIFY(QFileInfo::exists(staged(QStringLiteral("bin/korvale"))));
    QVERIFY(QFileInfo::exists(staged(QStringLiteral("share/icons/hicolor/scalable/apps/korvale.svg"))));
}

// The package column serves the skip message alone: it tells which package to install when the
// tool is missing.
void TestInstall::validators_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments"); // before the installed file
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("package");
    QTest::newRow("desktop entry") << "desktop-file-validate" << QStringList {}
                                   << "share/applications/korvale.desktop"
                                   << "desktop-file-utils";
    // The option --no-net keeps the validator off the network, so the result does not depend on
    // whether a linked page can be reached.
    QTest::newRow("metainfo") << "appstreamcli" << QStringList { "validate", "--no-net" }
                              << "share/metainfo/org.korvale.Korvale.metainfo.xml"
                              << "appstream";
}

void TestInstall::validators()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(QString, package);
    const QString validator = QStandardPaths::findExecutable(tool);
    // A missing validator skips the row and does not fail it, since the build itself does not need
    // the tool.
    if (validator.isEmpty()) {
        QSKIP(qPrintable(QStringLiteral("%1 is not installed (package %2)").arg(tool, package)));
    }
    int code = -1;
    QString output;
    // QFETCH made a local copy of the arguments, so the installed file can be appended to it
    // without changing the data row.
    QVERIFY(run(validator, arguments << staged(file), code, output));
    QVERIFY2(code == 0, qPrintable(output));
    // The exit code alone is not enough here: a tool may print a complaint and still exit with 0.
    QVERIFY2(!output.contains(QLatin1String("error")), qPrintable(output));
    // A hint is a fault a menu shows (an entry listed twice, say).
    QVERIFY2(!output.contains(QLatin1String("hint:")), qPrintable(output));
}

// Ties three places together: each screenshot named in the installed metainfo must exist in
// docs/screenshots and be shown in the README, so renaming an image in one place fails here.
void TestInstall::metainfoScreenshotsAreTheReadmes()
{
    QFile metainfo(staged(QStringLiteral("share/metainfo/org.korvale.Korvale.metainfo.xml")));
    QVERIFY(metainfo.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(metainfo.readAll());
    QFile readmeFile(QStringLiteral(KORVALE_SOURCE_DIR "/README.md"));
    QVERIFY(readmeFile.open(QIODevice::ReadOnly));
    const QString readme = QString::fromUtf8(readmeFile.readAll());

    // Captures the file name after the last slash of the image's address:
    // ".../screenshots/main.png" gives "main.png". An image that is not a PNG does not match.
    const QRegularExpression image(QStringLiteral("<image[^>]*>[^<]*/([^/<]+\\.png)</image>"));
    int images = 0;
    for (auto match = image.globalMatch(text); match.hasNext();) {
        const QString name = match.next().captured(1);
        ++images;
        QVERIFY2(QFileInfo::exists(QStringLiteral(KORVALE_SOURCE_DIR "/docs/screenshots/") + name),
            qPrintable(name));
        QVERIFY2(readme.contains(QStringLiteral("docs/screenshots/") + name), qPrintable(name));
    }
    // If the pattern matched nothing, the loop would check nothing and pass, so at least one image
    // is required.
    QVERIFY(images > 0);
    QVERIFY(text.contains(QLatin1String("<screenshot type=\"default\">")));
}

void TestInstall::manualPage()
{
    const QString man = QStandardPaths::findExecutable(QStringLiteral("man"));
    if (man.isEmpty()) {
        QSKIP("man is not installed (package man-db)");
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A fixed width keeps the line breaks the same on every terminal, so the phrases searched for
    // below are not split differently from one machine to another.
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("100"));
    // This locale gives untranslated headings and messages, which the searches for "SYNOPSIS" or
    // "warning" rely on.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    int code = -1;
    QString output;
    // The option -l reads the given file and not an installed page of the same name, and
    // --warnings prints formatting problems that would otherwise go unnoticed.
    QVERIFY(run(man,
        { QStringLiteral("--warnings"), QStringLiteral("-l"),
            staged(QStringLiteral("share/man/man1/korvale.1.gz")) },
        code, output, environment));
    QVERIFY2(code == 0, qPrintable(output));
    QVERIFY2(!output.contains(QLatin1String("warning")), qPrintable(output));
    // These words must appear somewhere in the formatted page. The last one joins the name and the
    // version at compile time, so a page built for another version fails.
    for (const char *part : { "SYNOPSIS", "OPTIONS", "--board DIR", "--screenshot FILE", "--page N",
             "--verbose", "--version", "ENVIRONMENT", "VELMORA", "FILES", "USERS.DAT", "KORVALE.IDX",
             "recent-boards", "EXAMPLES", "Korvale " KORVALE_VERSION }) {
        QVERIFY2(output.contains(QLatin1String(part)), part);
    }
    // Every option the program's own help lists is told in the page too.
    QString help;
    QVERIFY(run(staged(QStringLiteral("bin/korvale")), { QStringLiteral("--help") }, code, help));
    QCOMPARE(code, 0);
    // Matches a line of the help that starts with two spaces and an option, with or without its
    // short form: "  -v, --version" gives "--version". MultilineOption lets ^ match at the start
    // of each line.
    const QRegularExpression optionLine(
        QStringLiteral("^  (?:-\\w, )?(--[a-z]+)"), QRegularExpression::MultilineOption);
    QStringList options;
    for (auto match = optionLine.globalMatch(help); match.hasNext();) {
        options << match.next().captured(1);
    }
    // A new layout of the help could leave the pattern without matches, and the loop below would
    // then pass without checking anything.
    QVERIFY2(options.size() >= 8, qPrintable(help));
    // Cuts out the text between the two headings, so an option mentioned just in SYNOPSIS or
    // EXAMPLES does not count as described. The newline in front ties each word to the start of a
    // line.
    const QString optionsPart
        = output.section(QStringLiteral("\nOPTIONS"), 1).section(QStringLiteral("\nENVIRONMENT"), 0, 0);
    for (const QString &option : std::as_const(options)) {
        // The option must open an entry, indented by seven spaces, and not merely occur in a
        // sentence. The \b at the end keeps "--page" from being found in a longer word such as
        // "--pages".
        const QRegularExpression told(
            QStringLiteral("^ {7}(?:-\\w, )?") + QRegularExpression::escape(option) + QStringLiteral("\\b"),
            QRegularExpression::MultilineOption);
        QVERIFY2(optionsPart.contains(told), qPrintable(option));
    }
}

// The output column is a part of the text, not all of it. Questions about the program exit with 0,
// wrong arguments with 2.
void TestInstall::programAnswersWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    // The expected text stops after "(revision ", so the test does not depend on which revision
    // was built.
    QTest::newRow("version") << QStringList { "--version" } << 0 << "Korvale " KORVALE_VERSION " (revision ";
    QTest::newRow("help") << QStringList { "--help" } << 0 << "--board <DIR>";
    QTest::newRow("unknown option") << QStringList { "--frobnicate" } << 2 << "Unknown option 'frobnicate'";
    QTest::newRow("board not a directory")
        << QStringList { "--board", "/no/such/board" } << 2 << "is not a directory";
}

void TestInstall::programAnswersWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    // No display and no platform asked for: any window would fail to open.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" }) {
        environment.remove(QLatin1String(name));
    }
    int code = -1;
    QString text;
    // Runs the staged program, not the one in the build folder, so this also shows that the
    // installed copy starts.
    QVERIFY(run(staged(QStringLiteral("bin/korvale")), arguments, code, text, environment));
    QCOMPARE(code, exitCode);
    QVERIFY2(text.contains(output), qPrintable(text));
}

void TestInstall::changelogReader_data()
{
    // CHANGELOG.md as the build reads it for project version 1.14; what it gives
    // (the release date, the metainfo's releases and the Debian changelog), or
    // the words of the error that stops the configuration.
    QTest::addColumn<QString>("changelog");
    // Decides how `expected` is read: as the full result when true, or as a part of the error
    // message when false.
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("expected");
    // Semicolons and square brackets are in the text because CMake gives both a meaning in lists,
    // and they must come through unchanged. A bullet "- " turns into "  * " and its continuation
    // is indented by four spaces. The weekdays are worked out from the dates, a leap day among
    // them. The last entry has no blank line after its heading, which is accepted too.
    QTest::newRow("three versions, newest first")
        << "# Changelog\nWhat changed; [newest] first.\n\n"
           "## 1.14 - 2027-01-02\n\n- A change; with a semicolon\n  and [a bracket] on its next line.\n"
           "- Another.\n\n## 1.2 - 2024-02-29\n\n- Leap day.\n\n## 1.0 - 2000-03-01\n- The first.\n"
        << true
        << "2027-01-02\n"
           "    <release version=\"1.14\" date=\"2027-01-02\"/>\n"
           "    <release version=\"1.2\" date=\"2024-02-29\"/>\n"
           "    <release version=\"1.0\" date=\"2000-03-01\"/>\n"
           "korvale (1.14) unstable; urgency=medium\n\n"
           "  * A change; with a semicolon\n    and [a bracket] on its next line.\n  * Another.\n\n"
           " -- Dev <dev@example.org>  Sat, 02 Jan 2027 00:00:00 +0000\n\n"
           "korvale (1.2) unstable; urgency=medium\n\n  * Leap day.\n\n"
           " -- Dev <dev@example.org>  Thu, 29 Feb 2024 00:00:00 +0000\n\n"
           "korvale (1.0) unstable; urgency=medium\n\n  * The first.\n\n"
           " -- Dev <dev@example.org>  Wed, 01 Mar 2000 00:00:00 +0000\n";
    // The version 1.14 comes from the driver script in changelogReader(), so an entry for 1.13 at
    // the top means that the release has no entry yet.
    QTest::newRow("newest entry is an older version")
        << "## 1.13 - 2026-12-01\n\n- Old.\n"
        << false << "the newest entry is 1.13, but the project is version 1.14";
    QTest::newRow("heading without its date") << "# Changelog\n\n## 1.14\n\n- A change.\n"
                                              << false << ":3: an entry's heading is";
    QTest::newRow("prose inside an entry") << "## 1.14 - 2027-01-02\n\nA paragraph.\n"
                                           << false << ":3: inside an entry, a line is a bullet";
    QTest::newRow("continuation after a blank line") << "## 1.14 - 2027-01-02\n\n- A change.\n\n  stray\n"
                                                     << false << ":5: inside an entry";
    // The heading of 1.13 ends the entry of 1.14 before it had a bullet. The older entry is well
    // formed, so the fault lies with the first.
    QTest::newRow("entry without a change") << "## 1.14 - 2027-01-02\n\n## 1.13 - 2026-12-01\n\n- Old.\n"
                                            << false << "the entry of 1.14 lists no change";
    // The date has the right shape, four, two and two digits, but there is no month 13, so
    // checking the shape alone would let it pass.
    QTest::newRow("no such month") << "## 1.14 - 2027-13-01\n\n- A change.\n"
                                   << false << "2027-13-01 is no date";
    // The 80 characters grow to 84 in the Debian changelog, where "  * " stands in front of them.
    QTest::newRow("line too wide for the package")
        << "## 1.14 - 2027-01-02\n\n- " + QString(80, QLatin1Char('x')) + "\n"
        << false << "a line is too long";
    QTest::newRow("no entry at all") << "# Changelog\n\nNothing yet.\n" << false << "holds no entry";
}

void TestInstall::changelogReader()
{
    QFETCH(QString, changelog);
    QFETCH(bool, accepted);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("CHANGELOG.md")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(changelog.toUtf8());
    file.close();
    QFile driver(dir.filePath(QStringLiteral("driver.cmake")));
    QVERIFY(driver.open(QIODevice::WriteOnly));
    // A small script that calls the reader by itself, without configuring the project. OUT is the
    // prefix of the variables it sets; the script writes the date, the releases and the Debian
    // text to one file, in the order of the first row's expected text.
    driver.write("include(\"" KORVALE_SOURCE_DIR "/cmake/Changelog.cmake\")\n"
                 "korvale_read_changelog(\"${FILE}\" korvale 1.14 \"Dev <dev@example.org>\" OUT)\n"
                 "file(WRITE \"${RESULT}\" \"${OUT_DATE}\\n${OUT_RELEASES}${OUT_DEBIAN}\")\n");
    driver.close();
    const QString result = dir.filePath(QStringLiteral("result"));
    int code = -1;
    QString output;
    // CMake needs the -D definitions before -P, or the script would not see FILE and RESULT.
    QVERIFY(run(QStringLiteral(KORVALE_CMAKE_COMMAND),
        { QStringLiteral("-DFILE=") + file.fileName(), QStringLiteral("-DRESULT=") + result,
            QStringLiteral("-P"), driver.fileName() },
        code, output));
    if (accepted) {
        QVERIFY2(code == 0, qPrintable(output));
        QFile written(result);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(written.readAll()), expected);
    } else {
        QVERIFY(code != 0);
        // The error must stop the script inside the reader. A result file would mean that it went
        // on to file(WRITE).
        QVERIFY(!QFileInfo::exists(result));
        // CMake wraps its messages; the words count, not where the lines break.
        QVERIFY2(output.simplified().contains(expected), qPrintable(output));
    }
}

void TestInstall::packagePassesLintian()
{
    const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
    if (lintian.isEmpty()) {
        QSKIP("lintian is not installed (package lintian)");
    }
    // Checked before the package is made, so a sanitizer build does not spend time on packing.
    if (KORVALE_SANITIZED) {
        QSKIP("a sanitizer build makes no package a distribution would take");
    }
    // The package is written to a folder of its own, so one left over in the build folder cannot
    // be picked up by mistake.
    QTemporaryDir packages;
    QVERIFY(packages.isValid());
    int code = -1;
    QString output;
    QVERIFY(run(QStringLiteral(KORVALE_CPACK_COMMAND),
        { QStringLiteral("--config"), QStringLiteral(KORVALE_BINARY_DIR "/CPackConfig.cmake"),
            QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), packages.path() },
        code, output));
    QVERIFY2(code == 0, qPrintable(output));
    const QStringList debs
        = QDir(packages.path()).entryList({ QStringLiteral("korvale_*.deb") }, QDir::Files);
    // Exactly one match is required, because the checks after this look at the first entry alone.
    QVERIFY2(debs.size() == 1, qPrintable(debs.join(QLatin1Char(' '))));
    const QString deb = packages.filePath(debs.first());

    QVERIFY(run(QStringLiteral("dpkg-deb"), { QStringLiteral("--field"), deb, QStringLiteral("Version") },
        code, output));
    // The field is printed with a newline at its end, which trimmed() takes off before the
    // comparison.
    QCOMPARE(output.trimmed(), QStringLiteral(KORVALE_VERSION));

    // Errors and warnings, pedantic ones included, are faults; so is any
    // hardening tag, information or not, of a build meant to be hardened.
    QVERIFY(
        run(lintian, { QStringLiteral("--pedantic"), QStringLiteral("--display-info"), deb }, code, output));
    QStringList faults;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        // lintian starts a line with the severity, "E: " or "W: ". Hardening tags can also come as
        // "I: ", which is why they are searched for by name and why the run above asks for
        // --display-info.
        if (line.startsWith(QLatin1String("E: ")) || line.startsWith(QLatin1String("W: "))
            || (KORVALE_HARDENED && line.contains(QLatin1String(" hardening-")))) {
            faults << line;
        }
    }
    // Comes before the check of the exit code, so a failure shows just the lines at fault and not
    // the whole report.
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QVERIFY2(code == 0, qPrintable(output));
}

void TestInstall::packagerBuildNeedsNoQtTest()
{
    // Configured without the tests and with Qt Test out of reach, as on a
    // packager's machine without it: the program and its tools, nothing else.
    QTemporaryDir build;
    QVERIFY(build.isValid());
    int code = -1;
    QString output;
    // This configures and does not build, which is enough: the build.ninja it writes names each
    // target. Turning off the Qt6Test package makes CMake treat it as not found even where it is
    // installed.
    QVERIFY(run(QStringLiteral(KORVALE_CMAKE_COMMAND),
        { QStringLiteral("-S"), QStringLiteral(KORVALE_SOURCE_DIR), QStringLiteral("-B"), build.path(),
            QStringLiteral("-G"), QStringLiteral("Ninja"), QStringLiteral("-DBUILD_TESTING=OFF"),
            QStringLiteral("-DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON") },
        code, output));
    QVERIFY2(code == 0, qPrintable(output));
    QFile ninja(build.filePath(QStringLiteral("build.ninja")));
    QVERIFY(ninja.open(QIODevice::ReadOnly));
    const QString rules = QString::fromUtf8(ninja.readAll());
    // Shows that the file was read and has the expected form. Without it, the search for absent
    // names would pass on an empty file too.
    QVERIFY(rules.contains(QLatin1String("build korvale:")));
    for (const char *absent : { "build tst_", "build bench_", "Qt6Test", "Qt6::Test" }) {
        QVERIFY2(!rules.contains(QLatin1String(absent)), absent);
    }
}

void TestInstall::programBuildIsInstallable()
{
    // scripts/run.sh builds the program alone; the install then takes every
    // file it names from the build folder, so the build of the program must
    // make each one that the build (not the configuration) makes.
    if (!QFile::exists(QStringLiteral(KORVALE_BINARY_DIR "/build.ninja"))) {
        QSKIP("the build folder was not made with Ninja");
    }
    // CMake writes this script when it configures, and "cmake --install" runs it, so it names the
    // files that an install copies.
    QFile script(QStringLiteral(KORVALE_BINARY_DIR "/cmake_install.cmake"));
    QVERIFY(script.open(QIODevice::ReadOnly));
    // Ninja names files relative to the build folder, so this prefix is cut off and put back where
    // a full path is needed.
    const QString binary = QStringLiteral(KORVALE_BINARY_DIR "/");
    QStringList installed;
    for (const QString &line : QString::fromUtf8(script.readAll()).split(QLatin1Char('\n'))) {
        if (!line.contains(QLatin1String("file(INSTALL "))) {
            continue;
        }
        // The paths stand in quotes after " FILES ", so splitting at the quotes leaves each path
        // as a part of its own. One from the build folder is kept as a relative name, such as
        // "data/korvale.1.gz"; files installed from the source folder lack the prefix and are
        // passed over.
        for (const QString &part : line.section(QStringLiteral(" FILES "), 1).split(QLatin1Char('"'))) {
            if (part.startsWith(binary)) {
                installed << part.mid(binary.size());
            }
        }
    }
    // The manual page is known to be made in the build folder. Finding it shows that the parsing
    // works, so the loop below does not run over an empty list.
    QVERIFY2(installed.contains(QLatin1String("data/korvale.1.gz")), qPrintable(installed.join(' ')));
    int code = -1;
    QString commands;
    // Lists the commands needed to build the program, including those of everything it depends on,
    // without running them.
    QVERIFY(run(QStringLiteral("ninja"),
        { QStringLiteral("-C"), QStringLiteral(KORVALE_BINARY_DIR), QStringLiteral("-t"),
            QStringLiteral("commands"), QStringLiteral("korvale") },
        code, commands));
    QCOMPARE(code, 0);
    for (const QString &file : std::as_const(installed)) {
        QString query;
        // For a file that the build does not know, ninja exits with an error. That is the case for
        // files written by the configuration, so the code is no fault here and just decides
        // whether the file is checked.
        QVERIFY(run(QStringLiteral("ninja"),
            { QStringLiteral("-C"), QStringLiteral(KORVALE_BINARY_DIR), QStringLiteral("-t"),
                QStringLiteral("query"), file },
            code, query));
        // Made by the build (an edge with inputs), not by the configuration.
        if (code == 0 && query.contains(QLatin1String("  input:")) && file != QLatin1String("korvale")) {
            // A file the build makes must appear with its full path in the program's commands. If
            // it is missing there, building the program alone would leave it out and the install
            // would fail.
            QVERIFY2(commands.contains(binary + file), qPrintable(file));
        }
    }
}

// Runs without a GUI application object, so these tests need no display of their own; QImage can
// read the icons without one.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
