// Backup and restore against real table files and real zip archives: the round trip, an
// archive from another folder, hostile and damaged archives, progress and cancel, and the
// windows (progress, archive chooser and list, the menu commands) as a clerk meets them.
#include "ScriptedMessageBoxes.h"
#include "TestFolder.h"

#include "maintenance/Logview.h"
#include "maintenance/Restobac.h"
#include "maintenance/ZipBackup.h"
#include "maintenance/ZipLog.h"
#include "shell/BR_Main.h"
#include "shell/Clerk.h"
#include "shell/Password.h"
#include "shell/QelRegistry.h"
#include "store/DM1.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/core/Log.h"
#include "WindowShots.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QMdiArea>
#include <QTimer>
#include <QTreeWidget>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sys/stat.h>
#include <zip.h>

using namespace brl;
using brl::test::ScriptedMessageBoxes;
using brl::test::TestFolder;

namespace {

// A program folder of its own (data folder and shared data folder) apart from the
// program-wide one, so two installations can stand side by side.
struct Installation {
    QTemporaryDir root;
    WorkingDirs dirs;
    BackupPlaces places;
    explicit Installation(const QString& appName = QStringLiteral("app")) {
        dirs = workingDirsFor(root.filePath(appName) + QLatin1Char('/'),
                              root.filePath(QStringLiteral("shared")) + QLatin1Char('/'),
                              root.path() + QLatin1Char('/'));
        for (const QString& folder : {dirs.TablesDir, dirs.ArchiveDir, dirs.ReportsDir,
                                      dirs.LogsDir, dirs.SharedDataDir + QLatin1String("Qel")})
            QDir().mkpath(folder);
        places = BackupPlaces::of(dirs, dirs.SharedDataDir + QLatin1String("Qel/Machine.ini"));
    }
};

void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The eleven tables made and filled with `items` items (each with a history row), a clerk
// file, both host files and the machine settings.
void seed(const Installation& at, int items, const QString& serialPrefix = QStringLiteral("BR")) {
    TDM1 dm(at.dirs.AppDir, at.dirs.TablesDir);
    if (!dm.OpenProfileTables() || !dm.OpenInventoryTables())
        qFatal("tables do not open");
    {
    SQLite::Database& db = dm.db();
    SQLite::Transaction transaction(db);
    db.exec("INSERT INTO BRAgency (Name) VALUES ('Brastia North')");
    db.exec("INSERT INTO IvTplate (IvDescription, IvType) VALUES ('PLATES', 'D')");
    db.exec("INSERT INTO IvMaster (TemplateID, IvCount) VALUES (1, 0)");
    SQLite::Statement item(db, "INSERT INTO IvDetail (IvMasterID, IvSerial, IvStat, IvClerk) "
                               "VALUES (1, ?, 'A', 'TEST')");
    SQLite::Statement history(db, "INSERT INTO IvHistry (IvDetailID, IvNewStat, IvAction, "
                                  "IvClerk) VALUES (?, 'A', 'R', 'TEST')");
    for (int i = 0; i < items; ++i) {
        item.bind(1, QStringLiteral("%1%2").arg(serialPrefix).arg(i, 8, 10, QLatin1Char('0')).toStdString());
        item.exec();
        item.reset();
        history.bind(1, static_cast<int64_t>(db.getLastInsertRowid()));
        history.exec();
        history.reset();
    }
    transaction.commit();
    }
    dm.CloseProfileTables();
    dm.CloseInventoryTables();
    SQLite::Database clerks(QFile::encodeName(at.dirs.AppDir + QLatin1String("BRClerks.db")).toStdString(),
                            SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    clerks.exec("CREATE TABLE Clerks (Id TEXT PRIMARY KEY, Hash TEXT)");
    clerks.exec("INSERT INTO Clerks VALUES ('MARY', 'hash')");
    writeFile(at.dirs.ReportsDir + QLatin1String("BRINVOrder"), "order lines\r\n");
    writeFile(at.dirs.ReportsDir + QLatin1String("BRINVShip"), "shipments\r\n");
    writeFile(at.places.machineSettings, "[Software]\nQel\\BRLMB\\Shipdays=12\n");
}

int itemCount(const Installation& at) {
    SQLite::Database db(QFile::encodeName(at.dirs.TablesDir + QLatin1String("IvDetail.db")).toStdString());
    return db.execAndGet("SELECT count(*) FROM IvDetail").getInt();
}

void deleteItems(const Installation& at) {
    SQLite::Database db(QFile::encodeName(at.dirs.TablesDir + QLatin1String("IvDetail.db")).toStdString(),
                        SQLite::OPEN_READWRITE);
    db.exec("DELETE FROM IvDetail");
}

// Every file under a folder with a digest of its content: "nothing changed" made checkable.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path),
                     QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha1));
    }
    return files;
}

QStringList entryNames(const QString& archive) {
    QList<ArchiveEntry> entries;
    if (ListArchive(archive, entries) != ZipStatus::Success)
        return {};
    QStringList names;
    for (const ArchiveEntry& entry : entries)
        names.append(entry.name);
    return names;
}

// Writes an archive entry by entry with libzip: name, content, and the Unix file type.
struct RawEntry {
    QString name;
    QByteArray content;
    unsigned type = S_IFREG;
};
void writeArchive(const QString& path, const QList<RawEntry>& entries) {
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(zip);
    for (const RawEntry& entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        zip_source_t* source = zip_source_buffer(zip, entry.content.constData(),
                                                 static_cast<zip_uint64_t>(entry.content.size()), 0);
        const zip_int64_t index = zip_file_add(zip, name.constData(), source, ZIP_FL_ENC_UTF_8);
        QVERIFY(index >= 0);
        zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         (entry.type | 0777u) << 16);
    }
    QCOMPARE(zip_close(zip), 0);
}

QList<SkipReason> reasonsOf(const ZipResult& result) {
    QList<SkipReason> reasons;
    for (const SkippedFile& skipped : result.skipped)
        reasons.append(skipped.reason);
    return reasons;
}

class ScriptedFileDialogs final : public FileDialogs {
public:
    QString saveFileName(QWidget*, const QString&, const QString& suggested, const QString& filter) override {
        asked.append(suggested + QLatin1String(" | ") + filter);
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QString openFileName(QWidget*, const QString&, const QString& folder, const QString& filter) override {
        asked.append(folder + QLatin1String(" | ") + filter);
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QStringList answers;
    QStringList asked;

private:
    InstallFileDialogs m_installed{*this};
};

// Answers the support password dialog with the day's code once it shows.
void answerSupportPasswordSoon() {
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TPasswordDlg*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->passwordEdit()->setText(QString::number(
            DailySupportCode(QDate::currentDate(), dialog->userIdEdit()->text(), {})));
        dialog->okButton()->click();
    });
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
    void archiveFromAnotherFolderRestoresHere();
    void existingArchiveIsUpdatedNotReplaced();
    void hostileEntriesAreSkipped();
    void damagedArchiveChangesNothing_data();
    void damagedArchiveChangesNothing();
    void largeTableWithProgressAndCancel();
    void statusMessages();
    void progressWindowLogsAndShows();
    void menuBackupKeepsTheClerk();
    void menuBackupAsksBeforeClosingWindows();
    void menuRestoreEndsAtLogOn();
    void archiveViewer();
    void restoreLogInTheViewer();
};

void TestBackup::roundTrip() {
    Installation at;
    seed(at, 200);
    writeFile(at.dirs.TablesDir + QLatin1String("Notes.ZIP"), QByteArray(4000, 'x'));
    const QString archive = at.dirs.ArchiveDir + QLatin1String("monday.zip");
    const QMap<QString, QByteArray> before = snapshot(at.root.path());

    const ZipResult made = BackupTo(archive, at.places, {});
    QVERIFY2(made, qPrintable(made.detail));
    const QStringList names = entryNames(archive);
    const QString prefix = backupEntryName(at.dirs.AppDir);
    QVERIFY(!prefix.startsWith(QLatin1Char('/')));
    for (const QString& name : {QStringLiteral("BRAgency.db"), QStringLiteral("BRDMV.db"),
                                QStringLiteral("BRClerks.db"), QStringLiteral("TABLES/IvDetail.db"),
                                QStringLiteral("TABLES/IvHistry.db"), QStringLiteral("TABLES/Notes.ZIP"),
                                QStringLiteral("REPORTS/BRINVOrder"), QStringLiteral("REPORTS/BRINVShip")})
        QVERIFY2(names.contains(prefix + QLatin1Char('/') + name), qPrintable(name));
    QVERIFY(names.contains(backupEntryName(at.places.machineSettings)));
    QVERIFY(!names.contains(prefix + QLatin1String("/BRLogon.db")));
    // Deflated at level 6, the packed archive stored; a plain zip tool reads it.
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    zip_stat_t stat;
    QCOMPARE(zip_stat(zip, (prefix + QLatin1String("/TABLES/IvDetail.db")).toUtf8().constData(), 0, &stat), 0);
    QCOMPARE(stat.comp_method, ZIP_CM_DEFLATE);
    QVERIFY(stat.comp_size < stat.size / 2);
    QCOMPARE(zip_stat(zip, (prefix + QLatin1String("/TABLES/Notes.ZIP")).toUtf8().constData(), 0, &stat), 0);
    QCOMPARE(stat.comp_method, ZIP_CM_STORE);
    zip_discard(zip);
    if (!QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        QCOMPARE(QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-tqq"), archive}), 0);
    // The backup read the files and wrote nothing but the archive.
    QMap<QString, QByteArray> after = snapshot(at.root.path());
    after.remove(QDir(at.root.path()).relativeFilePath(archive));
    QCOMPARE(after, before);

    deleteItems(at);
    writeFile(at.dirs.ReportsDir + QLatin1String("BRINVShip"), "newer shipments\r\n");
    writeFile(at.dirs.TablesDir + QLatin1String("Later.txt"), "not in the archive");
    QCOMPARE(itemCount(at), 0);
    const ZipResult restored = RestoreFrom(archive, at.places, {});
    QVERIFY2(restored, qPrintable(restored.detail));
    QVERIFY(restored.skipped.isEmpty());
    QCOMPARE(itemCount(at), 200);
    QCOMPARE(readFile(at.dirs.ReportsDir + QLatin1String("BRINVShip")), QByteArray("shipments\r\n"));
    QCOMPARE(readFile(at.dirs.TablesDir + QLatin1String("Later.txt")), QByteArray("not in the archive"));
    QVERIFY(readFile(at.places.machineSettings).contains("Shipdays=12"));
    QCOMPARE(QFileInfo(at.dirs.AppDir + QLatin1String("BRClerks.db")).permissions() & 0x0077, 0);
    // No staging folder, waiting file or old file is left behind.
    for (const QString& name : snapshot(at.dirs.AppDir).keys())
        QVERIFY2(!name.contains(QLatin1String(".restore")) && !name.contains(QLatin1String(".~")),
                 qPrintable(name));
}

void TestBackup::archiveFromAnotherFolderRestoresHere() {
    Installation there(QStringLiteral("elsewhere/agency"));
    seed(there, 30, QStringLiteral("OLD"));
    const QString archive = there.dirs.ArchiveDir + QLatin1String("carried.zip");
    QVERIFY(BackupTo(archive, there.places, {}));

    Installation here;
    seed(here, 5, QStringLiteral("NEW"));
    // A table here spelt in other letters is the one replaced, not given a twin.
    QVERIFY(QFile::rename(here.dirs.TablesDir + QLatin1String("IvDetail.db"),
                          here.dirs.TablesDir + QLatin1String("IVDETAIL.DB")));
    const ZipResult restored = RestoreFrom(archive, here.places, {});
    QVERIFY2(restored, qPrintable(restored.detail));
    QVERIFY(!QFileInfo::exists(here.dirs.TablesDir + QLatin1String("IvDetail.db")));
    SQLite::Database db(QFile::encodeName(here.dirs.TablesDir + QLatin1String("IVDETAIL.DB")).toStdString());
    QCOMPARE(db.execAndGet("SELECT count(*) FROM IvDetail WHERE IvSerial LIKE 'OLD%'").getInt(), 30);
    QVERIFY(QFileInfo::exists(here.dirs.AppDir + QLatin1String("BRClerks.db")));
    // Nothing was written into the folder the archive came from.
    QCOMPARE(itemCount(there), 30);
}

void TestBackup::existingArchiveIsUpdatedNotReplaced() {
    Installation at;
    seed(at, 10);
    const QString archive = at.dirs.ArchiveDir + QLatin1String("kept.zip");
    writeArchive(archive, {{QStringLiteral("notes/readme.txt"), "kept"}});
    QVERIFY(BackupTo(archive, at.places, {}));
    QVERIFY(BackupTo(archive, at.places, {})); // the same entries again: replaced, not doubled
    const QStringList names = entryNames(archive);
    QVERIFY(names.contains(QStringLiteral("notes/readme.txt")));
    QCOMPARE(names.count(backupEntryName(at.dirs.TablesDir + QLatin1String("IvDetail.db"))), 1);

    // A file by that name that is not an archive is left alone.
    const QString notZip = at.dirs.ArchiveDir + QLatin1String("letter.zip");
    writeFile(notZip, "Dear clerk, this is not an archive.");
    const ZipResult refused = BackupTo(notZip, at.places, {});
    QCOMPARE(refused.status, ZipStatus::Corrupted);
    QCOMPARE(readFile(notZip), QByteArray("Dear clerk, this is not an archive."));
}

void TestBackup::hostileEntriesAreSkipped() {
    Installation at;
    seed(at, 3);
    Installation source;
    seed(source, 7);
    const QByteArray goodTable = readFile(source.dirs.TablesDir + QLatin1String("IvDetail.db"));
    const QString archive = at.root.filePath(QStringLiteral("hostile.zip"));
    writeArchive(archive, {
        {QStringLiteral("../escaped.db"), "x"},
        {QStringLiteral("x/TABLES/../../escaped2.db"), "x"},
        {QStringLiteral("/tmp/absolute-brl-test.db"), "x"},
        {QStringLiteral("x/TABLES/linked.db"), "/etc/passwd", S_IFLNK},
        {QStringLiteral("x/etc/passwd"), "root::0:0"},
        {QStringLiteral("x/TABLES/IvDetail.db-journal"), "old pages"},
        {QStringLiteral("x/TABLES/IvDetail.db"), goodTable},
        {QStringLiteral("y/TABLES/IvDetail.db"), "second copy"},
    });
    const QMap<QString, QByteArray> outside = snapshot(at.root.path() + QLatin1String("/shared"));
    const ZipResult result = RestoreFrom(archive, at.places, {});
    QVERIFY2(result, qPrintable(result.detail));
    QCOMPARE(result.files, 1);
    QCOMPARE(reasonsOf(result),
             (QList<SkipReason>{SkipReason::LeavesFolders, SkipReason::LeavesFolders,
                                SkipReason::LeavesFolders, SkipReason::Link,
                                SkipReason::NotBackedUp, SkipReason::NotBackedUp,
                                SkipReason::Repeated}));
    QCOMPARE(result.skipped.first().logLine(),
             QStringLiteral("Skipping file: \"../escaped.db\" Its path leaves the program's folders"));
    QVERIFY(!QFileInfo::exists(at.root.filePath(QStringLiteral("escaped.db"))));
    QVERIFY(!QFileInfo::exists(at.dirs.AppDir + QLatin1String("escaped2.db")));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/absolute-brl-test.db")));
    QVERIFY(!QFileInfo::exists(at.dirs.TablesDir + QLatin1String("linked.db")));
    QVERIFY(!QFileInfo::exists(at.dirs.TablesDir + QLatin1String("IvDetail.db-journal")));
    QCOMPARE(snapshot(at.root.path() + QLatin1String("/shared")), outside);
    QCOMPARE(itemCount(at), 7);
}

void TestBackup::damagedArchiveChangesNothing_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("status");
    QTest::newRow("bytes flipped in a table") << "flip" << ZipStatus::Corrupted;
    QTest::newRow("cut short") << "truncate" << ZipStatus::Corrupted;
    QTest::newRow("not a zip at all") << "text" << ZipStatus::Corrupted;
    QTest::newRow("missing") << "missing" << ZipStatus::ArchiveNotFound;
    QTest::newRow("a table file that is no table") << "table" << ZipStatus::TestFailed;
}

void TestBackup::damagedArchiveChangesNothing() {
    QFETCH(QString, damage);
    QFETCH(int, status);
    Installation at;
    seed(at, 2000);
    const QString archive = at.dirs.ArchiveDir + QLatin1String("damaged.zip");
    QVERIFY(BackupTo(archive, at.places, {}));
    if (damage == QLatin1String("flip") || damage == QLatin1String("truncate")) {
        QByteArray bytes = readFile(archive);
        if (damage == QLatin1String("flip")) {
            // Somewhere inside the packed item table: its CRC no longer matches.
            const QByteArray name = backupEntryName(at.dirs.TablesDir + QLatin1String("IvDetail.db")).toUtf8();
            const qsizetype inside = bytes.indexOf(name) + name.size() + 200;
            for (qsizetype i = inside; i < inside + 64; ++i)
                bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
        } else {
            bytes.truncate(bytes.size() * 2 / 3);
        }
        writeFile(archive, bytes);
    } else if (damage == QLatin1String("text")) {
        writeFile(archive, "just a letter");
    } else if (damage == QLatin1String("missing")) {
        QFile::remove(archive);
    } else {
        writeArchive(archive, {{backupEntryName(at.dirs.TablesDir + QLatin1String("IvHistry.db")),
                                "SQLite format 3" + QByteArray(5000, '\x01')},
                               {backupEntryName(at.dirs.ReportsDir + QLatin1String("BRINVShip")),
                                "new shipments"}});
    }
    deleteItems(at);
    const QMap<QString, QByteArray> before = snapshot(at.dirs.AppDir);
    const ZipResult result = RestoreFrom(archive, at.places, {});
    QCOMPARE(result.status, status);
    QVERIFY(!result.detail.isEmpty());
    QCOMPARE(snapshot(at.dirs.AppDir), before);
}

void TestBackup::largeTableWithProgressAndCancel() {
    Installation at;
    seed(at, 60000);
    const QString archive = at.dirs.ArchiveDir + QLatin1String("large.zip");
    ZipMeters meters;
    int calls = 0, lastTotal = -1;
    bool monotonic = true;
    QStringList files;
    ZipProgress watched = meters.progress([&](qint64, qint64) {
        ++calls;
        const int total = meters.read().totalPercent;
        monotonic = monotonic && total >= lastTotal;
        lastTotal = total;
        return true;
    });
    const auto started = watched.started;
    watched.started = [&](const QString& name, qint64 size) {
        files.append(name);
        started(name, size);
    };
    QVERIFY(BackupTo(archive, at.places, watched));
    const ZipMeters::Reading end = meters.read();
    QCOMPARE(end.n, end.N);
    QCOMPARE(files.size(), end.N);
    QVERIFY(files.contains(QStringLiteral("IvDetail.db")));
    QCOMPARE(end.totalPercent, 100);
    QCOMPARE(end.filePercent, 100);
    QVERIFY(calls > 50);
    QVERIFY(monotonic);

    // Cancelled half-way: the archive stays as the earlier backup left it.
    const QByteArray earlier = readFile(archive);
    ZipMeters again;
    const ZipResult cancelled = BackupTo(archive, at.places, again.progress([&](qint64 done, qint64 total) {
        return done < total / 2;
    }));
    QCOMPARE(cancelled.status, ZipStatus::Aborted);
    QCOMPARE(readFile(archive), earlier);
    QCOMPARE(QDir(at.dirs.ArchiveDir).entryList(QDir::Files | QDir::Hidden), QStringList{"large.zip"});

    // And a restore cancelled half-way changes nothing.
    deleteItems(at);
    const QMap<QString, QByteArray> before = snapshot(at.dirs.AppDir);
    ZipMeters restoring;
    const ZipResult stopped = RestoreFrom(archive, at.places, restoring.progress([&](qint64 done, qint64 total) {
        return done < total / 2;
    }));
    QCOMPARE(stopped.status, ZipStatus::Aborted);
    QCOMPARE(snapshot(at.dirs.AppDir), before);
}

void TestBackup::statusMessages() {
    const QString op = QStringLiteral("reading archive contents");
    QCOMPARE(zipStatusMessage(0, op), QString());
    QCOMPARE(zipStatusMessage(30, op), QString());
    QCOMPARE(zipStatusMessage(40, op), QStringLiteral("Some files were skipped while reading archive contents."));
    QCOMPARE(zipStatusMessage(110, op), QStringLiteral("The archive file is corrupted. Try using the Fix option on it."));
    QCOMPARE(zipStatusMessage(190, op), QStringLiteral("The reading archive contents operation was aborted."));
    QCOMPARE(zipStatusMessage(999, op), QStringLiteral("An error occurred while reading archive contents the specified files."));
    QVERIFY(zipStatusIsInformation(190) && !zipStatusIsInformation(110));
    QCOMPARE(TDateSelDlg::shownName(QStringLiteral("monday.zip")), QStringLiteral("monday"));
    QCOMPARE(TDateSelDlg::shownName(QStringLiteral("backup-of-the-whole-year.zip")),
             QStringLiteral("backup-of-the-wh"));
}

void TestBackup::progressWindowLogsAndShows() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    Installation at;
    seed(at, 500);
    TLog log;
    TRestoBacForm form(TRestoBacForm::Mode::Backup, log, at.places);
    QCOMPARE(form.windowTitle(), QStringLiteral("Backup Progress Status"));
    const QString archive = at.dirs.ArchiveDir + QLatin1String("shown.zip");
    QVERIFY(form.BackupTo(archive));
    QVERIFY(!form.isVisible());
    const QString shown = QDir::toNativeSeparators(archive);
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Information),
             QStringList{"Backup Completed Successfully to " + shown});
    QCOMPARE(form.banner()->text(), shown);
    QVERIFY(form.positionPanel()->text().endsWith(QLatin1String(" files")));
    QVERIFY(form.sizePanel()->text().endsWith(QLatin1String(" bytes")));
    brl::test::keepShot(&form, QStringLiteral("backup-progress"));

    // A hostile archive: restored entries are reported, the skipped ones logged with reasons.
    writeArchive(archive, {{QStringLiteral("../escaped.db"), "x"},
                           {backupEntryName(at.dirs.ReportsDir + QLatin1String("BRINVShip")), "s"}});
    boxes.clear();
    TRestoBacForm restore(TRestoBacForm::Mode::Restore, log, at.places);
    QCOMPARE(restore.windowTitle(), QStringLiteral("Restore Progress Status"));
    QVERIFY(restore.RestoreFrom(archive));
    QFile::remove(archive);
    QVERIFY(!restore.RestoreFrom(archive));
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Warning),
             QStringList{"Restore Failed (Status = 100)"});
    const QStringList lines = QString::fromLocal8Bit(readFile(logFileFor(LogKind::Restore)))
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d: Backup "
                                              "Completed Successfully to "))
                .match(lines[0]).hasMatch());
    QCOMPARE(lines[1], QStringLiteral("Skipping file: \"../escaped.db\" Its path leaves the program's folders"));
    QVERIFY(lines[2].endsWith(QLatin1String(": Restore Completed Successfully from ") + shown));
    QVERIFY(lines[3].contains(QLatin1String("shown.zip"))); // what went wrong, then the outcome
    QVERIFY(lines[4].endsWith(QLatin1String(": Restore Failed (Status = 100)")));
}

void TestBackup::menuBackupKeepsTheClerk() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
    TMain main;
    QVERIFY(main.initialise());
    setClerkId(QStringLiteral("MARY"));
    QVERIFY(main.DM1().OpenProfileTables() && main.DM1().OpenInventoryTables());
    main.SetMenuItems();
    const QString archive = folder.dirs().ArchiveDir + QLatin1String("friday");
    dialogs.answers = {archive};
    main.action(QStringLiteral("Backup1"))->trigger();
    QCOMPARE(dialogs.asked, QStringList{folder.dirs().ArchiveDir + QLatin1String(" | Zip Files (*.zip)")});
    QVERIFY(QFileInfo::exists(archive + QLatin1String(".zip"))); // the default extension
    QCOMPARE(ClerkId(), QStringLiteral("MARY"));
    QVERIFY(main.DM1().profileTablesOpen() && main.DM1().inventoryTablesOpen());
    QCOMPARE(main.panelText(0), QStringLiteral("MARY"));

    // Cancelled: the same clerk, the tables open again, no box.
    boxes.clear();
    main.action(QStringLiteral("Backup1"))->trigger();
    QVERIFY(boxes.texts().isEmpty());
    QCOMPARE(ClerkId(), QStringLiteral("MARY"));
    QVERIFY(main.DM1().inventoryTablesOpen());

    // Closing: Yes backs up, then the program closes logged off.
    boxes.answer(Answer::Yes);
    dialogs.answers = {folder.dirs().ArchiveDir + QLatin1String("closing.zip")};
    QVERIFY(main.close());
    QVERIFY(QFileInfo::exists(folder.dirs().ArchiveDir + QLatin1String("closing.zip")));
    QCOMPARE(ClerkId(), QString());
}

void TestBackup::menuBackupAsksBeforeClosingWindows() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
    TMain main;
    QVERIFY(main.initialise());
    setClerkId(QStringLiteral("MARY"));
    QVERIFY(main.DM1().OpenProfileTables() && main.DM1().OpenInventoryTables());
    main.SetMenuItems();
    main.action(QStringLiteral("InvVault1"))->trigger();
    QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
    // The file box shows while the clerk and the window are still there; Cancel keeps them.
    bool openWhileAsked = false;
    struct Watch final : FileDialogs {
        TMain* main = nullptr;
        bool* seen = nullptr;
        QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override {
            *seen = ClerkId() == QLatin1String("MARY") && main->mdiArea()->subWindowList().size() == 1 &&
                    main->DM1().inventoryTablesOpen();
            return {};
        }
        QString openFileName(QWidget*, const QString&, const QString&, const QString&) override {
            return {};
        }
    } watch;
    watch.main = &main;
    watch.seen = &openWhileAsked;
    {
        const InstallFileDialogs installed(watch);
        main.action(QStringLiteral("Backup1"))->trigger();
    }
    QVERIFY(openWhileAsked);
    QCOMPARE(ClerkId(), QStringLiteral("MARY"));
    QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
    QVERIFY(main.DM1().inventoryTablesOpen());
    QVERIFY(boxes.texts().isEmpty());
    // A backup made: the windows close for it, the clerk carries on.
    dialogs.answers = {folder.dirs().ArchiveDir + QLatin1String("monday.zip")};
    main.action(QStringLiteral("Backup1"))->trigger();
    QVERIFY(QFileInfo::exists(folder.dirs().ArchiveDir + QLatin1String("monday.zip")));
    QCOMPARE(ClerkId(), QStringLiteral("MARY"));
    QVERIFY(main.DM1().inventoryTablesOpen());
    main.LogOff();
}

void TestBackup::menuRestoreEndsAtLogOn() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
    TMain main;
    QVERIFY(main.initialise());
    setClerkId(QStringLiteral("MARY"));
    QVERIFY(main.DM1().OpenProfileTables() && main.DM1().OpenInventoryTables());
    main.SetMenuItems();
    const QString archive = folder.dirs().ArchiveDir + QLatin1String("before.zip");
    dialogs.answers = {archive};
    main.action(QStringLiteral("Backup1"))->trigger();
    QVERIFY(QFileInfo::exists(archive));
    main.DM1().db().exec("INSERT INTO IvTplate (IvDescription, IvType) VALUES ('LATER', 'D')");

    boxes.clear();
    dialogs.answers = {archive};
    answerSupportPasswordSoon();
    // After the restore the log-on window asks for a clerk anew.
    QString logOnWindow;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || qobject_cast<TPasswordDlg*>(modal))
            return;
        logOnWindow = modal->windowTitle();
        modal->close();
    });
    watch.start(20);
    main.action(QStringLiteral("Restore1"))->trigger();
    QCOMPARE(logOnWindow, QStringLiteral("User Logon"));
    QCOMPARE(ClerkId(), QString());
    QVERIFY(!main.DM1().inventoryTablesOpen());
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Information),
             QStringList{"Restore Completed Successfully from " + QDir::toNativeSeparators(archive)});
    SQLite::Database db(QFile::encodeName(folder.dirs().TablesDir + QLatin1String("IvTplate.db")).toStdString());
    QCOMPARE(db.execAndGet("SELECT count(*) FROM IvTplate WHERE IvDescription = 'LATER'").getInt(), 0);
}

void TestBackup::archiveViewer() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    Installation at;
    seed(at, 100);
    const QString archive = folder.dirs().ArchiveDir + QLatin1String("monday.zip");
    QVERIFY(BackupTo(archive, at.places, {}));
    QVERIFY(BackupTo(folder.dirs().ArchiveDir + QLatin1String("backup-of-the-whole-year.zip"),
                     at.places, {}));
    writeFile(folder.dirs().ArchiveDir + QLatin1String("broken.zip"), "not an archive");

    TDateSelDlg chooser(folder.dirs().ArchiveDir);
    QCOMPARE(chooser.windowTitle(), QStringLiteral("Backup Report Selection"));
    QStringList shown;
    for (int i = 0; i < chooser.list()->count(); ++i)
        shown.append(chooser.list()->item(i)->text());
    QCOMPARE(shown, (QStringList{"backup-of-the-wh", "broken", "monday"}));
    QCOMPARE(chooser.list()->currentRow(), 0);
    chooser.show();
    brl::test::keepShot(&chooser, QStringLiteral("archive-chooser"));
    // The cut-short name still opens its own archive.
    const QPoint first = chooser.list()->visualItemRect(chooser.list()->item(0)).center();
    QTest::mouseClick(chooser.list()->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(chooser.list()->viewport(), Qt::LeftButton, {}, first);
    QCOMPARE(chooser.result(), int(QDialog::Accepted));
    QCOMPARE(chooser.chosenArchive(),
             folder.dirs().ArchiveDir + QLatin1String("backup-of-the-whole-year.zip"));

    TZipLogForm list(archive);
    QCOMPARE(list.windowTitle(), QStringLiteral("monday.zip"));
    list.show();
    QTreeWidget* rows = list.list();
    QCOMPARE(rows->headerItem()->text(6), QStringLiteral("Path"));
    QCOMPARE(rows->topLevelItemCount(), entryNames(archive).size());
    const QList<QTreeWidgetItem*> detail = rows->findItems(QStringLiteral("IvDetail.db"), Qt::MatchExactly, 0);
    QCOMPARE(detail.size(), 1);
    QCOMPARE(detail[0]->text(6), backupEntryName(at.dirs.TablesDir));
    QVERIFY(detail[0]->text(5).endsWith(QLatin1Char('%')));
    QVERIFY(detail[0]->text(3).contains(QLatin1Char(','))); // thousands separated
    brl::test::keepShot(&list, QStringLiteral("archive-contents"));
    list.hide();
    QCOMPARE(rows->topLevelItemCount(), 0);
    QVERIFY(boxes.texts().isEmpty());

    TZipLogForm broken(folder.dirs().ArchiveDir + QLatin1String("broken.zip"));
    broken.show();
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Error),
             QStringList{"The archive file is corrupted. Try using the Fix option on it."});
    boxes.clear();
    TZipLogForm missing(folder.dirs().ArchiveDir + QLatin1String("gone.zip"));
    missing.show();
    QVERIFY(boxes.texts().isEmpty());
    QCOMPARE(missing.list()->topLevelItemCount(), 0);
}

void TestBackup::restoreLogInTheViewer() {
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    Installation at;
    seed(at, 50);
    TLog log;
    TRestoBacForm form(TRestoBacForm::Mode::Restore, log, at.places);
    const QString archive = at.root.filePath(QStringLiteral("mixed.zip"));
    writeArchive(archive, {{QStringLiteral("../escaped.db"), "x"},
                           {QStringLiteral("x/TABLES/linked.db"), "/etc/passwd", S_IFLNK},
                           {backupEntryName(at.dirs.ReportsDir + QLatin1String("BRINVShip")), "s"}});
    for (int i = 0; i < 3; ++i)
        QVERIFY(form.RestoreFrom(archive));
    TLogViewerForm viewer(logFileFor(LogKind::Restore), logTitle(LogKind::Restore));
    QCOMPARE(viewer.windowTitle(), QStringLiteral("Restore Log"));
    viewer.show();
    QVERIFY(viewer.contents().contains(QLatin1String("Skipping file: \"x/TABLES/linked.db\" It is a link")));
    // A bookmark set on one line brings the caret back to it.
    auto* text = viewer.findChild<QPlainTextEdit*>();
    QApplication::setActiveWindow(&viewer);
    text->setFocus();
    QTextCursor cursor(text->document()->findBlockByNumber(4));
    text->setTextCursor(cursor);
    QTest::keyClick(text, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    text->moveCursor(QTextCursor::Start);
    QTest::keyClick(text, Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(text->textCursor().blockNumber(), 4);
    brl::test::keepShot(&viewer, QStringLiteral("restore-log"));
}

QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
