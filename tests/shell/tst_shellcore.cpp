// Settings, folders, field cutting, log writers and purge: the shell's logic without windows.
#include "ScriptedMessageBoxes.h"
#include "TestFolder.h"

#include "toolkit/core/AutoLog.h"
#include "toolkit/core/FileOps.h"
#include "toolkit/core/Log.h"
#include "shell/core/QelRegistry.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/IniFile.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

using namespace brl;
using brl::test::ScriptedMessageBoxes;
using brl::test::TestFolder;

// Each slot builds its own TestFolder, and the tests then find the app folders under its "app/",
// machine settings under "shared/Qel/" and per-user settings under "config/Qel/", so no test sees
// another's files.
class TestShellCore : public QObject {
    Q_OBJECT

private slots:
    void foldersFollowTheDataFolder();
    void dataFolderOfBuiltAndInstalledProgram_data();
    void dataFolderOfBuiltAndInstalledProgram();
    void missingFolderIsMadeAtStart();
    void unmakeableFolderIsReported();

    void settingsRoundTrip_data();
    void settingsRoundTrip();
    void unreadableSettingFallsBackWithoutWriting();
    void readerUnderstandsTheWriter_data();
    void readerUnderstandsTheWriter();
    void lineWriterIsReadByBoth_data();
    void lineWriterIsReadByBoth();
    void writingOneSettingChangesOneLine();
    void handWrittenFileReadsAndStaysByteForByte();
    void shipdaysLettersUnderTextKindStayLetters();
    void missingSettingGivesDefaultWithoutWriting();
    void lastDialIsPerUser();

    void extractField_data();
    void extractField();

    void autoLogStampsAndAppends();
    void autoLogBareLinesAndMissingFolder();
    void tLogStampAndSingleOpen();

    void purgeRemovesOnlyTemporaryFiles();
    void clearDirectoryEmptiesFolder();
};

// An empty all-users argument is the case checked here. Each working folder is the data folder
// plus its name and a trailing slash, so "/srv/App" gives "/srv/App/TABLES/".
void TestShellCore::foldersFollowTheDataFolder() {
    const WorkingDirs dirs = workingDirsFor(QStringLiteral("/srv/App"), QString(),
                                            QStringLiteral("/opt/brl"));
    QCOMPARE(dirs.AppDir, QStringLiteral("/srv/App/"));
    QCOMPARE(dirs.TablesDir, QStringLiteral("/srv/App/TABLES/"));
    QCOMPARE(dirs.LogsDir, QStringLiteral("/srv/App/LOGS/"));
    QCOMPARE(dirs.ArchiveDir, QStringLiteral("/srv/App/ARCHIVE/"));
    QCOMPARE(dirs.ReportsDir, QStringLiteral("/srv/App/REPORTS/"));
    // Without an all-users folder the data folder stands in.
    QCOMPARE(dirs.SharedDataDir, QStringLiteral("/srv/App/"));
    QCOMPARE(dirs.UserKeyPath, QStringLiteral("\\Software\\Qel\\BR Ri-Zevu Razoza"));
}

// The rules these rows pin down: an override always wins. A built program uses its own folder even
// when a system folder is set. An installed one takes the system folder if set, else
// "/var/lib/brlmb". The override comes back as given, with no slash added.
void TestShellCore::dataFolderOfBuiltAndInstalledProgram_data() {
    QTest::addColumn<QString>("overridden");
    QTest::addColumn<QString>("system");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("appDir");
    QTest::newRow("built: beside the program") << "" << "/srv/x" << false << "/work/build/bin/";
    QTest::newRow("built, overridden") << "/tmp/app" << "" << false << "/tmp/app";
    QTest::newRow("installed: the package's folder") << "" << "" << true << "/var/lib/brlmb";
    QTest::newRow("installed: the system setting") << "" << "/srv/agency" << true << "/srv/agency";
    QTest::newRow("installed, overridden") << "/tmp/app" << "/srv/agency" << true << "/tmp/app";
}

void TestShellCore::dataFolderOfBuiltAndInstalledProgram() {
    QFETCH(QString, overridden);
    QFETCH(QString, system);
    QFETCH(bool, installed);
    QFETCH(QString, appDir);
    ProgramPlace place;
    // The two program folders differ only so the built rows can expect theirs back.
    place.programDir = installed ? QStringLiteral("/usr/bin/") : QStringLiteral("/work/build/bin/");
    place.overriddenAppDir = overridden;
    place.systemDataFolder = system;
    place.installed = installed;
    QCOMPARE(chooseAppDir(place), appDir);
}

void TestShellCore::missingFolderIsMadeAtStart() {
    TestFolder folder;
    // rmdir removes only an empty folder, so this also proves TestFolder left LOGS empty.
    QVERIFY(QDir().rmdir(folder.dirs().LogsDir));
    // InitWorkingDirs has to remake the removed LOGS folder and keep the other three.
    QVERIFY(InitWorkingDirs());
    for (const QString& sub : {"TABLES", "ARCHIVE", "REPORTS", "LOGS"})
        QVERIFY2(QFileInfo(folder.path("app/" + sub)).isDir(), qPrintable(sub));
}

void TestShellCore::unmakeableFolderIsReported() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    // A plain file named "blocker" makes any folder below it impossible to create.
    folder.writeFile("blocker", "a file where a folder should go");
    const Outcome made = EnsureDirectory(folder.path("blocker/LOGS/"));
    QVERIFY(!made);
    // The failure text starts with the fixed phrase and the full path, then a space before
    // whatever reason follows.
    QVERIFY(made.failure.startsWith("Unable to create directory " + folder.path("blocker/LOGS/") +
                                    " "));
    QVERIFY(boxes.texts().isEmpty()); // the window that asked shows it
    // An existing folder answers true without a word.
    QVERIFY(EnsureDirectory(folder.dirs().TablesDir));
    QVERIFY(EnsureDirectory(folder.dirs().TablesDir).failure.isEmpty());
}

// The kind column is cast to SettingKind in order: integer, boolean, text, two real kinds, date,
// time, date and time. Booleans are stored as "1", dates as month/day/year, and times on a 12-hour
// clock with an unpadded hour. For example 14:07:09 becomes "2:07:09 PM".
void TestShellCore::settingsRoundTrip_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("stored");
    QTest::newRow("integer") << 0 << QVariant(qlonglong(42)) << "42";
    QTest::newRow("boolean") << 1 << QVariant(true) << "1";
    QTest::newRow("text") << 2 << QVariant(QStringLiteral("ABC")) << "ABC";
    QTest::newRow("real") << 3 << QVariant(2.5) << "2.5";
    QTest::newRow("real, second kind") << 4 << QVariant(-0.125) << "-0.125";
    QTest::newRow("date") << 5 << QVariant(QDate(2005, 3, 15)) << "03/15/2005";
    QTest::newRow("time") << 6 << QVariant(QTime(14, 7, 9)) << "2:07:09 PM";
    QTest::newRow("date and time") << 7 << QVariant(QDateTime(QDate(2005, 3, 15), QTime(9, 1, 2)))
                                   << "03/15/2005 9:01:02 AM";
}

// An empty key writes under "Software/Qel/" plus the test program's file name. The raw QSettings
// read checks the stored text, and ReadSetting must turn it back into the same value and type;
// integers come back as qlonglong.
void TestShellCore::settingsRoundTrip() {
    QFETCH(int, kind);
    QFETCH(QVariant, value);
    QFETCH(QString, stored);
    TestFolder folder;
    const TQelRegistry registry(machineSettingsFile());
    registry.WriteSetting("Value", value, QString(), SettingKind(kind));
    QSettings raw(registry.settingsFile(), QSettings::IniFormat);
    QCOMPARE(raw.value("Software/Qel/" + QFileInfo(QCoreApplication::applicationFilePath())
                                             .fileName() + "/Value")
                 .toString(),
             stored);
    QCOMPARE(registry.ReadSetting("Value", SettingKind(kind), QString(), QVariant()), value);
}

void TestShellCore::unreadableSettingFallsBackWithoutWriting() {
    TestFolder folder;
    const TQelRegistry registry(machineSettingsFile());
    const QString otherKey = QStringLiteral("\\Software\\Qel\\Other");
    // The word "ten" is stored as text under a key other than the default one.
    registry.WriteSetting("Shipdays", QStringLiteral("ten"), otherKey, SettingKind::Text);
    // before holds the file's bytes, or stays empty if no file exists, for the comparison after
    // the reads.
    const QByteArray before = QFile(registry.settingsFile()).exists()
                                  ? folder.readFile("shared/Qel/Machine.ini")
                                  : QByteArray();
    // Text that is not a number, read as Integer, yields the given default instead of failing.
    QCOMPARE(registry.ReadSetting("Shipdays", SettingKind::Integer, otherKey, qlonglong(10)),
             QVariant(qlonglong(10)));
    // Nothing goes back into the file, under the default key or any other.
    QCOMPARE(registry.ReadSetting("Shipdays", SettingKind::Text, QString(), QString()),
             QVariant(QString()));
    QCOMPARE(registry.ReadSetting("Shipdays", SettingKind::Text, otherKey, QString()),
             QVariant(QStringLiteral("ten")));
    QCOMPARE(folder.readFile("shared/Qel/Machine.ini"), before);
    // An ISO-form date stored as text is not read as a Date, so the default comes back.
    registry.WriteSetting("When", QStringLiteral("2005-03-15"), QString(), SettingKind::Text);
    QCOMPARE(registry.ReadSetting("When", SettingKind::Date, QString(), QDate(2001, 1, 1)),
             QVariant(QDate(2001, 1, 1)));
}

// These rows cover text that QSettings quotes or escapes in INI files: commas, semicolons, equals
// signs, quotes, backslashes, a leading @ and control characters. They also cover non-ASCII text,
// a key without a group (written under [General]) and a group that is itself named General.
void TestShellCore::readerUnderstandsTheWriter_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("digits") << "Software/Qel/Support/KelpFactor" << "37";
    QTest::newRow("blanks in the key and value") << "Software/Qel/BR Ri-Zevu Razoza/LastDial"
                                                 << "  Home office  ";
    QTest::newRow("comma, semicolon, equals") << "Software/Qel/brlmb/Text" << "a,b;c=d";
    QTest::newRow("quotes and backslashes") << "Software/Qel/brlmb/Path" << "C:\\x \"y\"";
    QTest::newRow("at sign") << "Software/Qel/brlmb/At" << "@Variant(not a variant)";
    QTest::newRow("control characters") << "Software/Qel/brlmb/Tab" << "a\tb\n1";
    QTest::newRow("beyond ASCII") << "Software/Qel/brlmb/Name" << QString::fromUtf8("Zo\u00eb \u20ac");
    QTest::newRow("ungrouped") << "Loose" << "1";
    QTest::newRow("group named General") << "General/Key" << "2";
}

void TestShellCore::readerUnderstandsTheWriter() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    TestFolder folder;
    const QString file = folder.path("written.ini");
    {
        // QSettings writes the file when it is destroyed at the end of this block, so the reads
        // below see it on disk.
        QSettings writer(file, QSettings::IniFormat);
        // A second key keeps the one under test from being the only entry in the file.
        writer.setValue(QStringLiteral("Software/Qel/brlmb/Before"), QStringLiteral("x"));
        writer.setValue(key, value);
    }
    QCOMPARE(IniValue(folder.readFile("written.ini"), key).value_or("(missing)"), value);
    // A key that only starts with the real one must not match.
    QVERIFY(!IniValue(folder.readFile("written.ini"), key + "x").has_value());
}

// Both tests take the same rows, so the program's writer is held to every case the QSettings
// writer handles.
void TestShellCore::lineWriterIsReadByBoth_data() { readerUnderstandsTheWriter_data(); }

// The program's own line writer, read back by the settings reader and by IniValue, with the
// lines around it kept.
void TestShellCore::lineWriterIsReadByBoth() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    TestFolder folder;
    // The backslash key under [Software] is how QSettings spells Software/Qel/brlmb/Before, so the
    // final check reads it by its slash path.
    const QByteArray around = "; kept\n[Software]\nQel\\brlmb\\Before=x\n";
    folder.writeFile("written.ini", around);
    const QString file = folder.path("written.ini");
    WriteIniValue(file, key, value);
    const QByteArray text = folder.readFile("written.ini");
    // The writer must add its line after the existing bytes and leave them unchanged.
    QVERIFY(text.startsWith(around));
    QCOMPARE(IniValue(text, key).value_or("(missing)"), value);
    // QSettings must accept the writer's escaping as well as IniValue does.
    QCOMPARE(QSettings(file, QSettings::IniFormat).value(key).toString(), value);
    QCOMPARE(QSettings(file, QSettings::IniFormat).value("Software/Qel/brlmb/Before").toString(),
             QString("x"));
    // Written again with the same value: not a byte changes; with another: its line only.
    WriteIniValue(file, key, value);
    QCOMPARE(folder.readFile("written.ini"), text);
    WriteIniValue(file, key, value + "2");
    QCOMPARE(QSettings(file, QSettings::IniFormat).value(key).toString(), value + "2");
    // The same line count shows the changed value replaced its line in place instead of adding
    // one.
    QCOMPARE(folder.readFile("written.ini").count('\n'), text.count('\n'));
}

void TestShellCore::writingOneSettingChangesOneLine() {
    TestFolder folder;
    // This hand-kept file has CR LF line ends, comments starting with ';' and '#', and a "key =
    // value ; comment" line with blanks around the equals sign.
    const QByteArray text = "; Set up by the agency's administrator, 03/15/2005\r\n"
                            "[Software]\r\n"
                            "Qel\\Support\\KelpFactor=37\r\n"
                            "# the vault reports\r\n"
                            "Qel\\brlmb\\Shipdays = 12   ; two weeks less the weekend\r\n"
                            "\r\n"
                            "[Zeta]\r\n"
                            "Last=1\r\n";
    folder.writeFile("shared/Qel/Machine.ini", text);
    const QString file = machineSettingsFile();
    const TQelRegistry registry(file);
    const QString vault = QStringLiteral("\\Software\\Qel\\brlmb");
    // Closing Vault Reporting with the days unchanged: the file is not even rewritten.
    const QDateTime old(QDate(2005, 3, 15), QTime(8, 0), Qt::UTC);
    {
        QFile f(file);
        // The file must be open before setFileTime can set its time.
        QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    registry.WriteSetting("Shipdays", QStringLiteral("12"), vault, SettingKind::Text);
    QCOMPARE(folder.readFile("shared/Qel/Machine.ini"), text);
    QCOMPARE(QFileInfo(file).lastModified().toUTC(), old);

    // A new value: that line alone, its comment kept, the rest byte for byte.
    registry.WriteSetting("Shipdays", QStringLiteral("9"), vault, SettingKind::Text);
    QByteArray expected = text;
    // Only the value itself changes; the blanks around it and the trailing comment stay.
    expected.replace("Shipdays = 12   ;", "Shipdays = 9   ;");
    QCOMPARE(folder.readFile("shared/Qel/Machine.ini"), expected);
    // The inline comment is not part of the value, so "9" reads as the integer 9.
    QCOMPARE(registry.ReadSetting("Shipdays", SettingKind::Integer, vault, 10), QVariant(qlonglong(9)));

    // A setting not yet in the file: one line at the end of its section, same line ends.
    registry.WriteSetting("Other", QStringLiteral("a;b"), vault, SettingKind::Text);
    // The new line goes straight after the section's last entry and before its blank line, with CR
    // LF. Its value is quoted because of the semicolon.
    expected.replace("weekend\r\n", "weekend\r\nQel\\brlmb\\Other=\"a;b\"\r\n");
    QCOMPARE(folder.readFile("shared/Qel/Machine.ini"), expected);
    QCOMPARE(registry.ReadSetting("Other", SettingKind::Text, vault, QString()), QVariant("a;b"));

    // A new group: a section of its own at the end; nothing of what was there moves.
    registry.WriteSetting("Days", 3, QStringLiteral("\\Other"), SettingKind::Integer);
    QCOMPARE(folder.readFile("shared/Qel/Machine.ini"), expected + "\r\n[Other]\r\nDays=3\r\n");
    // No temporary file is left beside it.
    QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"Machine.ini"});

}

void TestShellCore::handWrittenFileReadsAndStaysByteForByte() {
    TestFolder folder;
    const QByteArray text = "; Set up by the agency's administrator, 03/15/2005\r\n"
                            "[Software]\r\n"
                            "# the support constants\r\n"
                            "Qel\\Support\\ClerkFactor = 7   ; agreed with support\r\n"
                            "Qel\\Support\\KelpFactor=abc\r\n"
                            "\r\n"
                            "[Software\\Qel\\brlmb]\r\n"
                            "Shipdays=twelve\r\n";
    folder.writeFile("shared/Qel/Machine.ini", text);
    const TQelRegistry registry(machineSettingsFile());
    const QString support = QStringLiteral("\\Software\\Qel\\Support");
    // Blanks around the equals sign and a trailing comment do not stop "7" from reading as an
    // integer.
    QCOMPARE(registry.ReadSetting("ClerkFactor", SettingKind::Integer, support, 0),
             QVariant(qlonglong(7)));
    // The fallback is the default exactly as passed, here an int, while a value actually read
    // comes back as qlonglong.
    QCOMPARE(registry.ReadSetting("KelpFactor", SettingKind::Integer, support, 37),
             QVariant(37));
    QCOMPARE(registry.ReadSetting("Shipdays", SettingKind::Integer,
                                  QStringLiteral("\\Software\\Qel\\brlmb"), 10),
             QVariant(10));
    QCOMPARE(registry.ReadSetting("Missing", SettingKind::Text, support, QStringLiteral("d")),
             QVariant(QStringLiteral("d")));
    // Reads, even failed ones, never rewrite the file.
    QCOMPARE(folder.readFile("shared/Qel/Machine.ini"), text);
}

void TestShellCore::shipdaysLettersUnderTextKindStayLetters() {
    TestFolder folder;
    const TQelRegistry registry(machineSettingsFile());
    registry.WriteSetting("Shipdays", QStringLiteral("abc"), QString(), SettingKind::Text);
    // Under the Text kind no number check applies, so the letters come back as written.
    QCOMPARE(registry.ReadSetting("Shipdays", SettingKind::Text, QString(), QStringLiteral("10")),
             QVariant(QStringLiteral("abc")));
}

void TestShellCore::missingSettingGivesDefaultWithoutWriting() {
    TestFolder folder;
    const TQelRegistry registry(machineSettingsFile());
    QCOMPARE(registry.ReadSetting("Shipdays", SettingKind::Text, QString(), QStringLiteral("10")),
             QVariant(QStringLiteral("10")));
    // Reading a missing setting does not create the settings file.
    QVERIFY(!QFile::exists(registry.settingsFile()));
}

void TestShellCore::lastDialIsPerUser() {
    TestFolder folder;
    // Nothing is written yet, so the result is empty.
    QCOMPARE(ReadLastDial(), QString());
    WriteLastDial(QStringLiteral("Qel Host"));
    QCOMPARE(ReadLastDial(), QStringLiteral("Qel Host"));
    // The last dial lives in a per-user file, apart from the machine file the other settings tests
    // use.
    QVERIFY(QFile::exists(folder.path("config/Qel/BR Ri-Zevu Razoza.ini")));
    // Another entry changes that one line of the per-user file; its other lines stay.
    folder.writeFile("config/Qel/BR Ri-Zevu Razoza.ini", "; mine\n[General]\nLastDial=Old\nZ=1\n");
    WriteLastDial(QStringLiteral("Night line"));
    // Only the LastDial value changes. The comment, the other key and the LF line ends stay, and
    // the value with a blank is written without quotes.
    QCOMPARE(folder.readFile("config/Qel/BR Ri-Zevu Razoza.ini"),
             QByteArray("; mine\n[General]\nLastDial=Night line\nZ=1\n"));
    QCOMPARE(ReadLastDial(), QStringLiteral("Night line"));
}

// Fields are counted from 1 between delimiters, so "A|B|C" with 2 gives "B". Zero, a negative
// number or a count past the last field gives an empty string. Text with no delimiter is one whole
// field.
void TestShellCore::extractField_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("field");
    QTest::newRow("middle") << "A|B|C" << 2 << "B";
    QTest::newRow("last runs to the end") << "A|B|C" << 3 << "C";
    QTest::newRow("first") << "A|B|C" << 1 << "A";
    QTest::newRow("past the end") << "A|B" << 3 << "";
    QTest::newRow("zero") << "A|B" << 0 << "";
    QTest::newRow("negative") << "A|B" << -1 << "";
    QTest::newRow("empty field") << "A||C" << 2 << "";
    QTest::newRow("no delimiter") << "ABC" << 1 << "ABC";
    QTest::newRow("trailing empty field") << "A|B|" << 3 << "";
}

void TestShellCore::extractField() {
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(QString, field);
    QCOMPARE(ExtractField(text, n, QLatin1Char('|')), field);
}

void TestShellCore::autoLogStampsAndAppends() {
    TestFolder folder;
    // The constructor takes a file name and a folder; the folder's trailing slash comes from
    // dirs().
    const TAutoLog log(QStringLiteral("Error.log"), folder.dirs().LogsDir);
    log.AppendLogLine(QStringLiteral("\"first\""));
    log.AppendLogLine(QStringLiteral("\"second\""));
    const QString text = QString::fromLocal8Bit(folder.readFile("app/LOGS/Error.log"));
    // The time part is optional because autoLogStamp drops it at midnight, as checked below.
    const QRegularExpression line(
        QStringLiteral(R"re(^\d\d/\d\d/\d{4}( \d{1,2}:\d\d:\d\d [AP]M)? "(first|second)"$)re"));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 3); // two lines and the empty rest after the last CR LF
    QVERIFY2(line.match(lines[0]).hasMatch(), qPrintable(lines[0]));
    QVERIFY2(line.match(lines[1]).hasMatch(), qPrintable(lines[1]));
    QVERIFY(lines[1].endsWith("\"second\""));

    QCOMPARE(autoLogStamp(QDateTime(QDate(2005, 3, 15), QTime(14, 7, 9))),
             QStringLiteral("03/15/2005 2:07:09 PM"));
    // At exactly midnight only the date is written, while 14:07:09 gives "2:07:09 PM".
    QCOMPARE(autoLogStamp(QDateTime(QDate(2005, 3, 15), QTime(0, 0))),
             QStringLiteral("03/15/2005"));
}

void TestShellCore::autoLogBareLinesAndMissingFolder() {
    TestFolder folder;
    // The false third argument turns off the stamp, so the line is written bare with CR LF.
    const TAutoLog ship(QStringLiteral("BRINVShip"), folder.dirs().ReportsDir, false);
    ship.AppendLogLine(QStringLiteral("RECORD"));
    QCOMPARE(folder.readFile("app/REPORTS/BRINVShip"), QByteArray("RECORD\r\n"));
    const TAutoLog nowhere(QStringLiteral("x.log"), folder.path("missing/folder"));
    // A missing folder is not created; the append throws Error instead.
    QVERIFY_THROWS_EXCEPTION(Error, nowhere.AppendLogLine(QStringLiteral("lost")));
}

void TestShellCore::tLogStampAndSingleOpen() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    // Unlike autoLogStamp, this stamp uses a zero-padded 24-hour clock and ends in ": ", so
    // 4:07:09 becomes "04:07:09".
    QCOMPARE(logStamp(QDateTime(QDate(2005, 3, 15), QTime(14, 7, 9))),
             QStringLiteral("03/15/2005 14:07:09: "));
    QCOMPARE(logStamp(QDateTime(QDate(2005, 3, 5), QTime(4, 7, 9))),
             QStringLiteral("03/05/2005 04:07:09: "));

    TLog log;
    // Without an open log the line is dropped and no file is made.
    log.WriteLogLine(QStringLiteral("nothing open: dropped"));
    QVERIFY(log.OpenLog(LogKind::Restore));
    // While one log is open, opening another returns false and creates no file for it, as checked
    // below.
    QVERIFY(!log.OpenLog(LogKind::Error)); // the first log stays open
    log.WriteStampedLine(QStringLiteral("Backup started"));
    log.WriteLogLine(QStringLiteral("  bare"));
    log.CloseLog();
    QVERIFY(!QFile::exists(logFileFor(LogKind::Error)));
    const QString text = QString::fromLocal8Bit(folder.readFile("app/LOGS/Restore.Log"));
    // Only WriteStampedLine adds the stamp. WriteLogLine keeps its leading blanks, and both end in
    // CR LF.
    QVERIFY(QRegularExpression(
                QStringLiteral(R"re(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d: Backup started\r\n  bare\r\n$)re"))
                .match(text)
                .hasMatch());
    // Neither the dropped line nor the refused open shows a message box.
    QVERIFY(boxes.texts().isEmpty());
}

void TestShellCore::purgeRemovesOnlyTemporaryFiles() {
    TestFolder folder;
    for (const char* name : {"app/TABLES/IvDetail_.db", "app/TABLES/IvDetail.db",
                             "app/TABLES/IvMaster_.px", "temp/QRP1234.TMP", "temp/qrp9.tmp",
                             "temp/QRP.txt", "temp/other.TMP"})
        folder.writeFile(name, "x");
    // The first argument is the temporary folder and the second the tables folder; the rest
    // follows from the checks below.
    PurgeTemporaryFiles(folder.path("temp"), folder.dirs().TablesDir);
    // In the tables folder, files whose base name ends in an underscore go for any extension,
    // while IvDetail.db stays.
    QVERIFY(!QFile::exists(folder.path("app/TABLES/IvDetail_.db")));
    QVERIFY(!QFile::exists(folder.path("app/TABLES/IvMaster_.px")));
    QVERIFY(QFile::exists(folder.path("app/TABLES/IvDetail.db")));
    QVERIFY(!QFile::exists(folder.path("temp/QRP1234.TMP")));
    // In the temporary folder, names starting with QRP and ending in .TMP go regardless of case.
    // QRP.txt (wrong extension) and other.TMP (wrong start) stay.
    QVERIFY(!QFile::exists(folder.path("temp/qrp9.tmp")));
    QVERIFY(QFile::exists(folder.path("temp/QRP.txt")));
    QVERIFY(QFile::exists(folder.path("temp/other.TMP")));
}

void TestShellCore::clearDirectoryEmptiesFolder() {
    TestFolder folder;
    folder.writeFile("app/TABLES/Repair/a.db", "x");
    folder.writeFile("app/TABLES/Repair/b.db", "x");
    ClearDirectory(folder.path("app/TABLES/Repair"));
    // Every file in the folder is removed.
    QVERIFY(QDir(folder.path("app/TABLES/Repair")).isEmpty());
    ClearDirectory(QString()); // nothing happens
}

// The test runs without a GUI, so applicationFilePath in settingsRoundTrip names this test
// program.
QTEST_GUILESS_MAIN(TestShellCore)
#include "tst_shellcore.moc"
