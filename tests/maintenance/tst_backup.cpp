// Backup and restore against real table files and real zip archives: the round trip, an
// archive from another folder, hostile and damaged archives, progress and cancel, and the
// windows (progress, archive chooser and list, the menu commands) as a clerk meets them.
#include "KillHarness.h"
#include "ScriptedMessageBoxes.h"
#include "TestFolder.h"

#include "host/core/ShipmentLedger.h"
#include "maintenance/Logview.h"
#include "maintenance/Restobac.h"
#include "maintenance/core/RestoreSwap.h"
#include "maintenance/core/ZipBackup.h"
#include "maintenance/ZipLog.h"
#include "shell/BR_Main.h"
#include "shell/core/Clerk.h"
#include "shell/Logon.h"
#include "shell/Password.h"
#include "shell/core/QelRegistry.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "store/TableFiles.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/core/Error.h"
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
#include <QRandomGenerator>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QMdiArea>
#include <QTimer>
#include <QTreeWidget>

#include <SQLiteCpp/SQLiteCpp.h>
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

using namespace brl;
using brl::test::ScriptedMessageBoxes;
using brl::test::TestFolder;

namespace {

// A program folder of its own (data folder and shared data folder) apart from the
// program-wide one, so two installations can stand side by side.
struct Installation {
    // The whole installation lives under this temporary folder and is removed with it when the
    // Installation goes out of scope, so every test starts from empty folders.
    QTemporaryDir root;
    WorkingDirs dirs;
    BackupPlaces places;
    // The name may hold slashes: "elsewhere/agency" puts the data folder two levels below the
    // root, while the shared data folder is always root/shared, so two installations differ in
    // where their data folder sits.
    explicit Installation(const QString& appName = QStringLiteral("app")) {
        dirs = workingDirsFor(root.filePath(appName) + QLatin1Char('/'),
                              root.filePath(QStringLiteral("shared")) + QLatin1Char('/'),
                              root.path() + QLatin1Char('/'));
        // The folders are made before any table opens or any file is written into them; the Qel
        // folder under the shared data folder holds the machine settings file named below.
        for (const QString& folder : {dirs.TablesDir, dirs.ArchiveDir, dirs.ReportsDir,
                                      dirs.LogsDir, dirs.SharedDataDir + QLatin1String("Qel")})
            QDir().mkpath(folder);
        // These places are what BackupTo and RestoreFrom take: the folders together with the one
        // machine settings file outside them.
        places = BackupPlaces::of(dirs, dirs.SharedDataDir + QLatin1String("Qel/Machine.ini"));
    }
};

// Parent folders are made first, so a path several folders deep can be written in one call.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as a failure as well, and qFatal ends the whole test run, so a fixture
    // that could not be built never reaches an assertion.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A file that cannot be opened reads as an empty array, so a missing file compares equal to an
// empty one.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The eleven tables made and filled with `items` items (each with a history row), a clerk
// file, both host files and the machine settings.
void seed(const Installation& at, int items, const QString& serialPrefix = QStringLiteral("BR")) {
    // The tables are opened through the data module, which the tests rely on to make them; all
    // later rows go into those files.
    TDM1 dm(at.dirs.AppDir, at.dirs.TablesDir);
    if (!dm.OpenProfileTables() || !dm.OpenInventoryTables())
        qFatal("tables do not open");
    {
    // The inner block ends the transaction and drops this reference before the tables are closed
    // below.
    SQLite::Database& db = dm.connection().database();
    // One transaction for all rows keeps a seed of tens of thousands of items to a single commit;
    // without the commit further down the SQLiteCpp transaction rolls back when it is destroyed.
    SQLite::Transaction transaction(db);
    db.exec("INSERT INTO BRAgency (Name) VALUES ('Brastia North')");
    db.exec("INSERT INTO IvTplate (IvDescription, IvType) VALUES ('PLATES', 'D')");
    // Every item below names master 1, the row made here.
    db.exec("INSERT INTO IvMaster (TemplateID, IvCount) VALUES (1, 0)");
    SQLite::Statement item(db, "INSERT INTO IvDetail (IvMasterID, IvSerial, IvStat, IvClerk) "
                               "VALUES (1, ?, 'A', 'TEST')");
    SQLite::Statement history(db, "INSERT INTO IvHistry (IvDetailID, IvNewStat, IvAction, "
                                  "IvClerk) VALUES (?, 'A', 'R', 'TEST')");
    // Each serial is the prefix and the index padded to eight digits, e.g. prefix "BR" and i = 7
    // give "BR00000007".
    for (int i = 0; i < items; ++i) {
        item.bind(1, QStringLiteral("%1%2").arg(serialPrefix).arg(i, 8, 10, QLatin1Char('0')).toStdString());
        item.exec();
        // Resetting lets the same prepared statement be bound and run again for the next item.
        item.reset();
        // The last inserted row id is the item just added, so the history row must be written
        // right after the item and before anything else inserts.
        history.bind(1, static_cast<int64_t>(db.getLastInsertRowid()));
        history.exec();
        history.reset();
    }
    transaction.commit();
    }
    // Both table sets are closed before the clerk file is written and before any backup reads the
    // tables.
    dm.CloseProfileTables();
    dm.CloseInventoryTables();
    // The clerk file sits in the data folder itself, not in TABLES, which is why it appears in the
    // archive as "BRClerks.db" without a folder.
    SQLite::Database clerks(QFile::encodeName(at.dirs.AppDir + QLatin1String("BRClerks.db")).toStdString(),
                            SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // There is no IF NOT EXISTS, so seeding one installation a second time throws here; each
    // Installation is seeded once.
    clerks.exec("CREATE TABLE Clerks (Id TEXT PRIMARY KEY, Hash TEXT)");
    clerks.exec("INSERT INTO Clerks VALUES ('MARY', 'hash')");
    // The two host files go into the reports folder and appear in the archive as
    // REPORTS/BRINVOrder and REPORTS/BRINVShip.
    writeFile(at.dirs.ReportsDir + QLatin1String("BRINVOrder"), "order lines\r\n");
    writeFile(at.dirs.ReportsDir + QLatin1String("BRINVShip"), "shipments\r\n");
    // Shipdays=12 is the value roundTrip checks after its restore.
    writeFile(at.places.machineSettings, "[Software]\nQel\\BRLMB\\Shipdays=12\n");
}

// The item table is opened directly (read only by default in SQLiteCpp), without the data module,
// so counting changes nothing in the installation.
int itemCount(const Installation& at) {
    SQLite::Database db(QFile::encodeName(at.dirs.TablesDir + QLatin1String("IvDetail.db")).toStdString());
    return db.execAndGet("SELECT count(*) FROM IvDetail").getInt();
}

// Opened read-write without OPEN_CREATE: a missing table file throws instead of being made empty.
void deleteItems(const Installation& at) {
    SQLite::Database db(QFile::encodeName(at.dirs.TablesDir + QLatin1String("IvDetail.db")).toStdString(),
                        SQLite::OPEN_READWRITE);
    db.exec("DELETE FROM IvDetail");
}

// Every file under a folder with a digest of its content: "nothing changed" made checkable.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    // Keys are paths relative to the folder, so snapshots of two moments compare entry by entry.
    QMap<QString, QByteArray> files;
    // Hidden and system files are included so leftovers whose names begin with a dot are caught
    // too.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // An unreadable file digests as an empty one, because readFile gives an empty array for
        // it.
        files.insert(QDir(folder).relativeFilePath(path),
                     QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha1));
    }
    return files;
}

QStringList entryNames(const QString& archive) {
    QList<ArchiveEntry> entries;
    // Any status other than Success gives an empty list, so a damaged archive looks like one with
    // no entries.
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
    // A regular file by default; S_IFLNK makes the entry a symbolic link whose content is the
    // link's target.
    unsigned type = S_IFREG;
};
// ZIP_TRUNCATE replaces an existing file of that name whole; the QVERIFY checks record a failure
// and leave this helper early.
void writeArchive(const QString& path, const QList<RawEntry>& entries) {
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(zip);
    for (const RawEntry& entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        // With freep 0 libzip does not take the buffer over and reads it only at zip_close, so
        // every entry's content must stay alive until then; the caller's list holds them.
        zip_source_t* source = zip_source_buffer(zip, entry.content.constData(),
                                                 static_cast<zip_uint64_t>(entry.content.size()), 0);
        // ZIP_FL_ENC_UTF_8 marks the name as UTF-8, matching the fromUtf8 used when reading
        // entries back.
        const zip_int64_t index = zip_file_add(zip, name.constData(), source, ZIP_FL_ENC_UTF_8);
        QVERIFY(index >= 0);
        // The upper sixteen bits of the external attributes hold the Unix mode: a regular file
        // gets (S_IFREG | 0777) << 16, a link (S_IFLNK | 0777) << 16, which is how a reader tells
        // a link from a file.
        zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         (entry.type | 0777u) << 16);
    }
    // The archive is written only here; zip_close returns 0 on success.
    QCOMPARE(zip_close(zip), 0);
}

// The entries of a real archive with their contents, to build altered archives from.
QList<RawEntry> readArchive(const QString& path) {
    QList<RawEntry> entries;
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    // An archive that does not open gives an empty list rather than a failure.
    if (!zip)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat);
        // Left uninitialised because zip_fread fills all stat.size bytes right after.
        QByteArray content(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        zip_fread(file, content.data(), stat.size);
        zip_fclose(file);
        // Only name and content are kept; the type takes its default, so any link read here is
        // written back as a regular file.
        entries.append({QString::fromUtf8(stat.name), content});
    }
    // zip_discard closes without writing, leaving the read archive untouched.
    zip_discard(zip);
    return entries;
}

// A real backup of an installation, entry by entry.
QList<RawEntry> backupOf(const Installation& at) {
    // A random number in the name keeps several backups in one test from colliding.
    const QString archive = at.root.filePath(QStringLiteral("whole-%1.zip")
                                                 .arg(QRandomGenerator::global()->generate()));
    // A failed backup ends the run, since every altered archive built from this one would be
    // meaningless.
    if (!BackupTo(archive, at.places, {}))
        qFatal("backup failed");
    QList<RawEntry> entries = readArchive(archive);
    // The archive is removed once read, so the installation holds no extra file afterwards.
    QFile::remove(archive);
    return entries;
}

// The list is taken by value, so the caller's list is left as it was; every entry of that name
// goes.
QList<RawEntry> without(QList<RawEntry> entries, const QString& name) {
    entries.removeIf([&](const RawEntry& entry) { return entry.name == name; });
    return entries;
}

// Every entry of that name gets the content; a name not in the list leaves it unchanged.
QList<RawEntry> replaced(QList<RawEntry> entries, const QString& name, const QByteArray& content) {
    for (RawEntry& entry : entries)
        if (entry.name == name)
            entry.content = content;
    return entries;
}

// E.g. "TABLES/IvDetail.db" with prefix "home/agency/" becomes "home/agency/TABLES/IvDetail.db",
// an entry named by a whole path.
QList<RawEntry> prefixed(QList<RawEntry> entries, const QString& prefix) {
    for (RawEntry& entry : entries)
        entry.name.prepend(prefix);
    return entries;
}

// A table file made by the given statements, as bytes.
QByteArray tableFile(const QStringList& statements) {
    // The temporary folder and its file are removed on return; only the bytes survive.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.db"));
    {
        SQLite::Database db(QFile::encodeName(path).toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        for (const QString& statement : statements)
            db.exec(statement.toStdString());
    }
    return readFile(path);
}

QList<SkipReason> reasonsOf(const ZipResult& result) {
    // Reasons come in the order the result lists the skipped entries, which
    // hostileEntriesAreSkipped compares against the order the entries were written.
    QList<SkipReason> reasons;
    for (const SkippedFile& skipped : result.skipped)
        reasons.append(skipped.reason);
    return reasons;
}


// --- a restore stopped between two of its file steps ---

// Thrown by a step where the program is taken to end: nothing after it happens.
struct Killed {};

// The restore's renames and removals done for real, counted, and stopped before the n-th one
// (never when n is 0); or one kind of step failing as a failing disk would.
class StepCounter {
public:
    // With killAt 0 nothing is stopped: the count is at least 1 when compared, so it never equals
    // 0.
    explicit StepCounter(int killAt = 0) : m_killAt(killAt) {}
    int count() const { return m_count; }
    // Moving a copy in fails from the failAt-th one on.
    void failMovingIn(int failAt) { m_failMoveIn = failAt; }
    // Both callbacks capture this, so the counter must outlive every use of the steps it gives
    // out.
    RestoreFileSteps steps() {
        return {[this](const QByteArray& from, const QByteArray& to, bool noReplace) {
                    // The step is counted before anything is done, so the step the run is stopped
                    // at never happens.
                    step();
                    // A move whose source holds "/.~restore-" counts as a copy moving in; from the
                    // failAt-th such move on it fails with EIO and renames nothing, e.g.
                    // failMovingIn(6) lets five copies in and fails the sixth and every later one.
                    if (m_failMoveIn > 0 && from.contains("/.~restore-") && ++m_movesIn >= m_failMoveIn)
                        return EIO;
                    // Without noReplace a plain rename replaces any file at the target; the step
                    // reports 0 or the errno.
                    if (!noReplace)
                        return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
                    // With noReplace, RENAME_NOREPLACE makes the rename fail with EEXIST when the
                    // target already exists instead of replacing it.
                    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(),
                                       RENAME_NOREPLACE) == 0 ? 0 : errno;
                },
                [this](const QByteArray& path) {
                    step();
                    // Removing a file that is already gone counts as success, so a removal done
                    // twice is not an error.
                    return ::unlink(path.constData()) == 0 || errno == ENOENT ? 0 : errno;
                }};
    }

private:
    // The count includes the step that throws, so count() after a full run is the number of steps
    // and n can run from 1 to it.
    void step() {
        if (++m_count == m_killAt)
            throw Killed{};
    }
    // Zero means never stop.
    int m_killAt;
    int m_count = 0;
    // Zero means moving a copy in never fails.
    int m_failMoveIn = 0;
    int m_movesIn = 0;
};

void copyTree(const QString& from, const QString& to) {
    // The target is wiped first, so it ends as an exact copy: files the source lacks are gone from
    // it.
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    // Hidden files are copied too, so files whose names begin with a dot survive a put-back.
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        // Folders are made as they are met; a file that cannot be copied ends the run.
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else if (!QFile::copy(path, target))
            qFatal("cannot copy %s", qPrintable(path));
    }
}

void addItems(const WorkingDirs& dirs, const QString& prefix, int count) {
    // The tables are opened through the data module, which the tests rely on to make them when
    // missing.
    TDM1 dm(dirs.AppDir, dirs.TablesDir);
    if (!dm.OpenProfileTables() || !dm.OpenInventoryTables())
        qFatal("tables do not open");
    SQLite::Database& db = dm.connection().database();
    SQLite::Transaction transaction(db);
    // A template and a dealer row go in on every call, alongside the items.
    db.exec("INSERT INTO IvTplate (IvDescription, IvType) VALUES ('PLATES', 'D')");
    db.exec("INSERT INTO BRDealer (Name) VALUES ('Dealer')");
    SQLite::Statement item(db, "INSERT INTO IvDetail (IvMasterID, IvSerial, IvStat) VALUES (1, ?, 'A')");
    SQLite::Statement history(db, "INSERT INTO IvHistry (IvDetailID, IvNewStat, IvAction) VALUES (?, 'A', 'R')");
    for (int i = 0; i < count; ++i) {
        // Serials are the prefix and the index padded to six digits, e.g. "ARC" and 39 give
        // "ARC000039".
        item.bind(1, QStringLiteral("%1%2").arg(prefix).arg(i, 6, 10, QLatin1Char('0')).toStdString());
        item.exec();
        item.reset();
        // As in seed, the history row is tied to the item inserted just before it.
        history.bind(1, static_cast<int64_t>(db.getLastInsertRowid()));
        history.exec();
        history.reset();
    }
    // Committed before the data module closes, so a later backup sees every row.
    transaction.commit();
}

bool tablesOpen(const WorkingDirs& dirs) {
    TDM1 dm(dirs.AppDir, dirs.TablesDir);
    // True only when both table sets open, which restoreKilledAtEveryStep takes as proof that a
    // recovered installation can be used.
    return dm.OpenProfileTables() && dm.OpenInventoryTables();
}

// An archive of one state, and a data folder that has moved on since: more items, another
// shipments file and machine settings, no order file (so the restore puts one where there was
// none), a file the archive does not know. Both whole states are known by their files.
struct CutOffFixture {
    WorkingDirs dirs;
    BackupPlaces places;
    // Declared after dirs and places, so they are set in the constructor body, not initialised
    // from it.
    QTemporaryDir root; // the data and shared data folders
    // Holds the archive and the copy of the moved-on folders that putBack restores.
    QTemporaryDir kept; // the old state, to put back
    QString archive;
    // oldState is the moved-on live state a restore starts from; newState is the state a finished
    // restore leaves, i.e. the archive's.
    QMap<QString, QByteArray> oldState, newState;

    explicit CutOffFixture(const WorkingDirs& given = {}) {
        // An empty AppDir means folders of its own under root; otherwise the given ones, which
        // restoreProcessKilledThenLogOn passes so that jobs run in other processes find the same
        // folders.
        dirs = given.AppDir.isEmpty()
                   ? workingDirsFor(root.filePath(QStringLiteral("app")) + QLatin1Char('/'),
                                    root.filePath(QStringLiteral("shared")) + QLatin1Char('/'),
                                    root.path() + QLatin1Char('/'))
                   : given;
        for (const QString& folder : {dirs.TablesDir, dirs.ReportsDir, dirs.SharedDataDir + QLatin1String("Qel")})
            QDir().mkpath(folder);
        places = BackupPlaces::of(dirs, dirs.SharedDataDir + QLatin1String("Qel/Machine.ini"));
        // The archive will hold 40 items; after the 25 added below the live tables hold 65.
        addItems(dirs, QStringLiteral("ARC"), 40);
        writeFile(dirs.ReportsDir + QLatin1String("BRINVOrder"), "orders of the archive\r\n");
        writeFile(dirs.ReportsDir + QLatin1String("BRINVShip"), "shipments of the archive\r\n");
        writeFile(places.machineSettings, "[Software]\nShipdays=12\n");
        archive = kept.filePath(QStringLiteral("friday.zip"));
        // The archive is made here, and before anything moves on.
        if (!BackupTo(archive, places, {}))
            qFatal("no backup");
        addItems(dirs, QStringLiteral("NOW"), 25);
        // With the order file gone, a restore has a file to put where there was none.
        QFile::remove(dirs.ReportsDir + QLatin1String("BRINVOrder"));
        writeFile(dirs.ReportsDir + QLatin1String("BRINVShip"), "shipments since\r\n");
        writeFile(places.machineSettings, "[Software]\nShipdays=3\n");
        // A file the archive does not know, which a restore must leave in place.
        writeFile(dirs.TablesDir + QLatin1String("Notes.txt"), "not in the archive");
        // The moved-on folders are copied aside before any restore, so every later run can start
        // from exactly this state.
        copyTree(dirs.AppDir, kept.filePath(QStringLiteral("app")));
        copyTree(dirs.SharedDataDir, kept.filePath(QStringLiteral("shared")));
        oldState = state();
        // One full restore shows what the archive's state looks like; its result becomes newState.
        if (!RestoreFrom(archive, places, {}))
            qFatal("no restore");
        newState = state();
        // The fixture ends in the old state, ready for the next run.
        putBack();
    }
    QMap<QString, QByteArray> state() const {
        // The logs and the day of the last page check are written by the start itself.
        QMap<QString, QByteArray> files = snapshot(dirs.AppDir);
        files.removeIf([](const auto& file) { return file.key().startsWith(QLatin1String("LOGS/")); });
        // (with the temporary copy its writer leaves when killed while replacing it)
        files.removeIf([](const auto& file) {
            return file.key().startsWith(QLatin1String(TableFiles::CheckStateFile));
        });
        // Shared files are keyed "shared/..." so they can never clash with a data folder path of
        // the same name.
        const QMap<QString, QByteArray> shared = snapshot(dirs.SharedDataDir);
        for (auto file = shared.cbegin(); file != shared.cend(); ++file)
            files.insert(QLatin1String("shared/") + file.key(), file.value());
        return files;
    }
    void putBack() const {
        // copyTree wipes each folder first, so files a restore added, such as the order file, are
        // gone again; cleanPath drops the trailing slash.
        copyTree(kept.filePath(QStringLiteral("app")), QDir::cleanPath(dirs.AppDir));
        copyTree(kept.filePath(QStringLiteral("shared")), QDir::cleanPath(dirs.SharedDataDir));
    }
    // The restore stopped before its n-th file step; false when it had fewer steps.
    bool restoreKilledAt(int n) const {
        // Each run starts from the moved-on state, whatever the previous run left.
        putBack();
        StepCounter counter(n);
        // The counting steps stay installed for the whole restore, including the throw.
        const InstallRestoreFileSteps installed(counter.steps());
        try {
            RestoreFrom(archive, places, {});
        } catch (const Killed&) {
            // A Killed has no base class, so only a handler for Killed itself or one catching
            // everything can stop it before it gets here.
            return true;
        }
        // The restore ran to its end: n was past its last step.
        return false;
    }
    int restoreSteps() const {
        putBack();
        // killAt 0, so every step of one full restore is counted and none is stopped.
        StepCounter counter;
        {
            // The inner block uninstalls the counting steps before the folders are put back.
            const InstallRestoreFileSteps installed(counter.steps());
            RestoreFrom(archive, places, {});
        }
        putBack();
        // The folders are back in the old state, so restoreKilledAt can follow straight away.
        return counter.count();
    }
    // Wholly the archive's state and said to be finished, or wholly the old one and said to
    // be undone; nothing of the restore left.
    QString checkRecovered(const RestoreRecovery& recovery) const {
        // An empty string means the recovery left one whole state and told the clerk which one.
        const QMap<QString, QByteArray> now = state();
        // The archive's whole state is acceptable only when the recovery reports it finished.
        if (now == newState)
            return recovery.outcome == RestoreRecovery::Outcome::Finished &&
                           recovery.message.contains(QLatin1String("finished"))
                       ? QString()
                       : QStringLiteral("the archive's state, but told: ") + recovery.message;
        if (now != oldState) {
            QStringList differ;
            // Only files present now are listed, with files changed or added; a file that
            // disappeared is not named.
            for (auto file = now.cbegin(); file != now.cend(); ++file)
                if (oldState.value(file.key()) != file.value())
                    differ << file.key();
            return QStringLiteral("neither state: ") + differ.join(QStringLiteral(", "));
        }
        // The old whole state is acceptable only when the recovery says the data are as they were
        // before.
        return recovery.outcome == RestoreRecovery::Outcome::RolledBack &&
                       recovery.message.contains(QLatin1String("as they were before"))
                   ? QString()
                   : QStringLiteral("the old state, but told: ") + recovery.message;
    }
};

// File boxes answered from a script: each question is logged in asked, and answers are taken in
// order.
class ScriptedFileDialogs final : public FileDialogs {
public:
    QString saveFileName(QWidget*, const QString&, const QString& suggested, const QString& filter) override {
        // Logged as "suggested | filter", e.g. the archive folder and "Zip Files (*.zip)".
        asked.append(suggested + QLatin1String(" | ") + filter);
        // With no answers left the box returns an empty name, which the menu tests treat as the
        // clerk cancelling.
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QString openFileName(QWidget*, const QString&, const QString& folder, const QString& filter) override {
        asked.append(folder + QLatin1String(" | ") + filter);
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QStringList answers;
    QStringList asked;

private:
    // Held as a member so the installing lasts exactly as long as this object does.
    InstallFileDialogs m_installed{*this};
};

// Answers the support password dialog with the day's code once it shows.
void answerSupportPasswordSoon() {
    // A zero-delay timer runs once the modal dialog's own event loop turns, so this must be called
    // before the command that opens the dialog.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TPasswordDlg*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // The code is worked out from today's date and the user id the dialog shows, as the clerk
        // would get it.
        dialog->passwordEdit()->setText(QString::number(
            DailySupportCode(QDate::currentDate(), dialog->userIdEdit()->text(), {})));
        dialog->okButton()->click();
    });
}

} // namespace

// The test slots run in the order declared here; each _data slot supplies the rows for the slot of
// the same name that follows it.
class TestBackup : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
    void archiveFromAnotherFolderRestoresHere();
    void existingArchiveIsReplacedWhole();
    void archivesWithFullPaths();
    void hostileEntriesAreSkipped();
    void refusedArchivesChangeNothing_data();
    void refusedArchivesChangeNothing();
    void damagedArchiveChangesNothing_data();
    void damagedArchiveChangesNothing();
    void largeTableWithProgressAndCancel();
    void restoreKilledAtEveryStep();
    void restoreDropsShipmentsAlreadySent();
    void recoveryKilledToo();
    void swapFailingHalfWayIsUndone();
    void restoreProcessKilledThenLogOn();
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
    // 200 items make the item table large enough for the compression check below.
    seed(at, 200);
    // A file with a .ZIP ending in the tables folder: it is not among the archive entries below,
    // and the restore leaves it as it was.
    writeFile(at.dirs.TablesDir + QLatin1String("Notes.ZIP"), QByteArray(4000, 'x'));
    const QString archive = at.dirs.ArchiveDir + QLatin1String("monday.zip");
    // The whole root, so anything the backup wrote besides the archive shows up.
    const QMap<QString, QByteArray> before = snapshot(at.root.path());

    const ZipResult made = BackupTo(archive, at.places, {});
    QVERIFY2(made, qPrintable(made.detail));
    // Entries are named below the data folder: nothing of where the archive was made.
    QStringList names = entryNames(archive);
    names.sort();
    QCOMPARE(names, (QStringList{"BRAgency.db", "BRClerks.db", "BRContct.db", "BRDMV.db",
                                 "BRDealer.db", "Qel/Machine.ini", "REPORTS/BRINVOrder",
                                 "REPORTS/BRINVShip", "TABLES/IvDetail.db", "TABLES/IvGroups.db",
                                 "TABLES/IvHistry.db", "TABLES/IvMaster.db", "TABLES/IvOrders.db",
                                 "TABLES/IvTplate.db", "TABLES/SpDetail.db"}));
    // Deflated at level 6; a plain zip tool reads it.
    int error = 0;
    // The archive is opened again with libzip alone, independently of the program's own reader.
    zip_t* zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    zip_stat_t stat;
    QCOMPARE(zip_stat(zip, "TABLES/IvDetail.db", 0, &stat), 0);
    QCOMPARE(stat.comp_method, ZIP_CM_DEFLATE);
    // The repetitive serials of 200 items compress to well under half.
    QVERIFY(stat.comp_size < stat.size / 2);
    zip_discard(zip);
    // Only where an unzip program is on the path; -tqq tests every entry quietly and exits 0 when
    // all are sound.
    if (!QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        QCOMPARE(QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-tqq"), archive}), 0);
    // The backup read the files and wrote nothing but the archive.
    QMap<QString, QByteArray> after = snapshot(at.root.path());
    // The archive itself sits under the root, so it is taken out before comparing.
    after.remove(QDir(at.root.path()).relativeFilePath(archive));
    QCOMPARE(after, before);

    // The live data now differ from the archive: no items, newer shipments, and a file the archive
    // lacks.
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
    QCOMPARE(readFile(at.dirs.TablesDir + QLatin1String("Notes.ZIP")), QByteArray(4000, 'x'));
    QVERIFY(readFile(at.places.machineSettings).contains("Shipdays=12"));
    // 0x0077 covers Qt's group and other permission bits, so the restored clerk file is readable
    // by its owner only.
    QCOMPARE(QFileInfo(at.dirs.AppDir + QLatin1String("BRClerks.db")).permissions() & 0x0077, 0);
    // No record, waiting file or old file is left behind.
    for (const QString& name : snapshot(at.root.path()).keys())
        QVERIFY2(!name.contains(QLatin1String("Restore.intent")) && !name.contains(QLatin1String(".~")),
                 qPrintable(name));
}

void TestBackup::archiveFromAnotherFolderRestoresHere() {
    // A data folder at another depth, so the archive comes from a different folder than the one it
    // is restored into.
    Installation there(QStringLiteral("elsewhere/agency"));
    // Serials "OLD..." here and "NEW..." in the other installation tell the two apart after the
    // restore.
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
    // No second table file was made under the archive's spelling.
    QVERIFY(!QFileInfo::exists(here.dirs.TablesDir + QLatin1String("IvDetail.db")));
    SQLite::Database db(QFile::encodeName(here.dirs.TablesDir + QLatin1String("IVDETAIL.DB")).toStdString());
    // The upper-case file holds the archive's 30 items.
    QCOMPARE(db.execAndGet("SELECT count(*) FROM IvDetail WHERE IvSerial LIKE 'OLD%'").getInt(), 30);
    QVERIFY(QFileInfo::exists(here.dirs.AppDir + QLatin1String("BRClerks.db")));
    // Nothing was written into the folder the archive came from.
    QCOMPARE(itemCount(there), 30);
}

// A backup into an existing archive replaces it: an archive holds one generation only, so a
// restore never meets an older copy of a file beside the newer one.
void TestBackup::existingArchiveIsReplacedWhole() {
    // Two installations of different sizes: 100 items in one, 1000 in the other.
    Installation before(QStringLiteral("old/agency"));
    seed(before, 100, QStringLiteral("OLD"));
    Installation moved(QStringLiteral("new/agency"));
    seed(moved, 1000, QStringLiteral("NEW"));
    const QString archive = moved.dirs.ArchiveDir + QLatin1String("weekly.zip");
    // An existing archive with a foreign entry, standing for whatever was in the file before.
    writeArchive(archive, {{QStringLiteral("notes/readme.txt"), "an older archive"}});
    QVERIFY(BackupTo(archive, before.places, {}));
    // The second backup over the same file must leave only the newer installation's entries.
    QVERIFY(BackupTo(archive, moved.places, {}));
    const QStringList names = entryNames(archive);
    QVERIFY(!names.contains(QStringLiteral("notes/readme.txt")));
    QCOMPARE(names.count(QStringLiteral("TABLES/IvDetail.db")), 1);
    // 15 entries, the same list roundTrip checks, with no leftover of either earlier content.
    QCOMPARE(names.size(), 15);

    deleteItems(moved);
    const ZipResult restored = RestoreFrom(archive, moved.places, {});
    QVERIFY2(restored, qPrintable(restored.detail));
    // The 1000 items of the second backup, not the 100 of the first.
    QCOMPARE(itemCount(moved), 1000);

    // A file by that name that is not an archive is left alone.
    const QString notZip = moved.dirs.ArchiveDir + QLatin1String("letter.zip");
    writeFile(notZip, "Dear clerk, this is not an archive.");
    const ZipResult refused = BackupTo(notZip, moved.places, {});
    // A file that is not an archive is not overwritten: Corrupted is returned and its bytes stay.
    QCOMPARE(refused.status, ZipStatus::Corrupted);
    QCOMPARE(readFile(notZip), QByteArray("Dear clerk, this is not an archive."));
}

// Archives of earlier versions name entries by their whole path: each file is found by its
// last steps; one that holds two generations of a file is refused rather than resolved by the
// order of its entries.
void TestBackup::archivesWithFullPaths() {
    Installation before(QStringLiteral("old/agency"));
    seed(before, 100, QStringLiteral("OLD"));
    Installation at;
    seed(at, 1000, QStringLiteral("NEW"));
    // The entries of a current backup, 1000 "NEW" items, reused twice below.
    const QList<RawEntry> current = backupOf(at);
    const QString archive = at.root.filePath(QStringLiteral("earlier.zip"));
    // Every entry is named by a whole path, e.g. "home/agency/TABLES/IvDetail.db".
    writeArchive(archive, prefixed(current, QStringLiteral("home/agency/")));
    // Items deleted after the archive is built, so the 1000 counted next can only come from it.
    deleteItems(at);
    const ZipResult restored = RestoreFrom(archive, at.places, {});
    QVERIFY2(restored, qPrintable(restored.detail));
    QCOMPARE(itemCount(at), 1000);

    // Updated after the data folder moved: the old folder's entries first, then the new.
    writeArchive(archive, prefixed(backupOf(before), QStringLiteral("srv/old/agency/")) +
                              prefixed(current, QStringLiteral("srv/new/agency/")));
    // Taken before the refused restore to show that nothing changed.
    const QMap<QString, QByteArray> live = snapshot(at.root.path());
    const ZipResult refused = RestoreFrom(archive, at.places, {});
    // RepeatedNames, whatever the order of the entries; the detail names both prefixes.
    QCOMPARE(refused.status, ZipStatus::RepeatedNames);
    QVERIFY2(refused.detail.contains(QLatin1String("srv/old/agency/")) &&
                 refused.detail.contains(QLatin1String("srv/new/agency/")),
             qPrintable(refused.detail));
    QCOMPARE(snapshot(at.root.path()), live);
}

// Beside a whole backup, entries that are not files a backup takes are never written, and the
// outcome is partial, not a success.
void TestBackup::hostileEntriesAreSkipped() {
    Installation at;
    // The live installation holds 3 items and the source 7, so the count at the end shows which
    // data won.
    seed(at, 3);
    Installation source;
    seed(source, 7);
    QList<RawEntry> entries{
        {QStringLiteral("../escaped.db"), "x"},
        {QStringLiteral("x/TABLES/../../escaped2.db"), "x"},
        {QStringLiteral("/tmp/absolute-brl-test.db"), "x"},
        {QStringLiteral("x/TABLES/linked.db"), "/etc/passwd", S_IFLNK},
        {QStringLiteral("x/etc/passwd"), "root::0:0"},
        {QStringLiteral("TABLES/IvDetail.db-journal"), "old pages"},
        {QStringLiteral("TABLES/BRAgency.db"), "a profile table in the wrong folder"},
    };
    // 3000 junk names, all skipped, so a long list of refusals is carried through to the end.
    for (int i = 0; i < 3000; ++i)
        entries.append({QStringLiteral("TABLES/junk%1.db").arg(i), "junk"});
    const QString archive = at.root.filePath(QStringLiteral("hostile.zip"));
    // The hostile entries come before the whole backup, so the skipped list begins with them in
    // that order.
    writeArchive(archive, entries + backupOf(source));
    // The shared folder's files before the restore, to show nothing was written outside the data
    // folder.
    const QMap<QString, QByteArray> outside = snapshot(at.root.path() + QLatin1String("/shared"));
    const QStringList tablesBefore = QDir(at.dirs.TablesDir).entryList(QDir::Files | QDir::Hidden);
    const ZipResult result = RestoreFrom(archive, at.places, {});
    QCOMPARE(result.status, ZipStatus::SomeSkipped);
    // 15 files written: the whole backup and nothing more.
    QCOMPARE(result.files, 15);
    // The seven hostile entries and the 3000 junk names: 7 + 3000 = 3007.
    QCOMPARE(result.skipped.size(), 3007);
    QCOMPARE(reasonsOf(result).mid(0, 7),
             (QList<SkipReason>{SkipReason::LeavesFolders, SkipReason::LeavesFolders,
                                SkipReason::LeavesFolders, SkipReason::Link,
                                SkipReason::NotBackedUp, SkipReason::NotBackedUp,
                                SkipReason::NotBackedUp}));
    QCOMPARE(result.skipped.first().logLine(),
             QStringLiteral("Skipping file: \"../escaped.db\" Its path leaves the program's folders"));
    QVERIFY(!QFileInfo::exists(at.root.filePath(QStringLiteral("escaped.db"))));
    QVERIFY(!QFileInfo::exists(at.dirs.AppDir + QLatin1String("escaped2.db")));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/absolute-brl-test.db")));
    QCOMPARE(QDir(at.dirs.TablesDir).entryList(QDir::Files | QDir::Hidden), tablesBefore);
    QCOMPARE(snapshot(at.root.path() + QLatin1String("/shared")), outside);
    // The 7 items of the source's backup replaced the live 3.
    QCOMPARE(itemCount(at), 7);
}

void TestBackup::refusedArchivesChangeNothing_data() {
    QTest::addColumn<QString>("kind");
    // Kept as an int so the rows can be written with the status constants; it is compared with the
    // result's status.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("detail");
    // An IvDetail with only its key field fails the check on its first missing index.
    QTest::newRow("one-column IvDetail") << "one-column" << ZipStatus::TestFailed
                                         << "IvDetail.db: Index byMasterID not found";
    QTest::newRow("a field of another type") << "field-type" << ZipStatus::TestFailed
                                             << "IvDetail.db: Field IvSerial of IvDetail.db is INTEGER";
    QTest::newRow("another key") << "key" << ZipStatus::TestFailed << "The key of IvDetail.db";
    QTest::newRow("a table file that is no table") << "no-table" << ZipStatus::TestFailed
                                                   << "IvHistry.db";
    // An archive of only an empty but correct IvDetail is missing the other tables, named in the
    // detail.
    QTest::newRow("only an empty IvDetail") << "only-detail" << ZipStatus::TestFailed
                                            << "lacks the tables BRAgency.db, BRDealer.db";
    QTest::newRow("one table missing") << "one-missing" << ZipStatus::TestFailed
                                       << "lacks the table IvHistry.db:";
    QTest::newRow("junk names only") << "junk" << ZipStatus::TestFailed << "lacks the tables";
    // Two entries resolving to the same file are refused with RepeatedNames, not a failed check.
    QTest::newRow("two entries for one file") << "twice" << ZipStatus::RepeatedNames
                                              << "TABLES/IvDetail.db";
}

// An archive the program cannot run on is refused before any live file is touched: every
// file of the installation stays byte for byte as it was, and nothing is left beside them.
void TestBackup::refusedArchivesChangeNothing() {
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(QString, detail);
    Installation at;
    // 1500 items make the live tables large, so any write the refused restore made would change
    // the snapshot.
    seed(at, 1500);
    const QList<RawEntry> whole = backupOf(at);
    const QString detailEntry = QStringLiteral("TABLES/IvDetail.db");
    // Every field as declared but for the one named, and the declared indexes.
    const auto detailTable = [](const QString& serialType, const QString& key) {
        QStringList fields;
        for (const FieldDef& field : tableDef(QStringLiteral("IvDetail")).fields)
            fields << field.name + QLatin1Char(' ') +
                          (field.name == QLatin1String("IvSerial") ? serialType : declaredType(field));
        QStringList statements{QStringLiteral("CREATE TABLE IvDetail (%1, PRIMARY KEY(%2))")
                                   .arg(fields.join(QStringLiteral(", ")), key)};
        for (const IndexDef& index : tableDef(QStringLiteral("IvDetail")).indexes)
            statements << createIndexSql(tableDef(QStringLiteral("IvDetail")), index);
        return tableFile(statements);
    };
    QList<RawEntry> entries;
    if (kind == QLatin1String("one-column")) {
        entries = replaced(whole, detailEntry, tableFile({"CREATE TABLE IvDetail (DetailIdCode INTEGER PRIMARY KEY)"}));
    } else if (kind == QLatin1String("field-type")) {
        // IvSerial typed INTEGER, the key as declared.
        entries = replaced(whole, detailEntry, detailTable(QStringLiteral("INTEGER"), QStringLiteral("DetailIdCode")));
    } else if (kind == QLatin1String("key")) {
        // The key moved to IvSerial, the field types as declared.
        entries = replaced(whole, detailEntry, detailTable(QStringLiteral("CHAR(10)"), QStringLiteral("IvSerial")));
    } else if (kind == QLatin1String("no-table")) {
        // A file that begins as a table file does but holds only filler bytes after the header
        // text.
        entries = replaced(whole, QStringLiteral("TABLES/IvHistry.db"), "SQLite format 3" + QByteArray(5000, '\x01'));
    } else if (kind == QLatin1String("only-detail")) {
        entries = {{detailEntry, tableFile({createTableSql(tableDef(QStringLiteral("IvDetail")))})}};
    } else if (kind == QLatin1String("one-missing")) {
        entries = without(whole, QStringLiteral("TABLES/IvHistry.db"));
    } else if (kind == QLatin1String("junk")) {
        for (int i = 0; i < 3000; ++i)
            entries.append({QStringLiteral("TABLES/junk%1.db").arg(i), "junk"});
    } else {
        entries = whole;
        // A second IvDetail under "y/", which by its last steps names the same file as the real
        // entry.
        entries.append({QStringLiteral("y/") + detailEntry, "a second copy"});
    }
    const QString archive = at.root.filePath(QStringLiteral("refused.zip"));
    writeArchive(archive, entries);
    // Items deleted after the archive is written: a restore that went through would bring them
    // back and the snapshot would differ.
    deleteItems(at);
    QMap<QString, QByteArray> before = snapshot(at.root.path());
    const ZipResult result = RestoreFrom(archive, at.places, {});
    QCOMPARE(result.status, status);
    QVERIFY2(result.detail.contains(detail), qPrintable(result.detail));
    QCOMPARE(snapshot(at.root.path()), before);
}

void TestBackup::damagedArchiveChangesNothing_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("status");
    QTest::newRow("bytes flipped in a table") << "flip" << ZipStatus::Corrupted;
    QTest::newRow("cut short") << "truncate" << ZipStatus::Corrupted;
    QTest::newRow("not a zip at all") << "text" << ZipStatus::Corrupted;
    QTest::newRow("missing") << "missing" << ZipStatus::ArchiveNotFound;
}

void TestBackup::damagedArchiveChangesNothing() {
    QFETCH(QString, damage);
    QFETCH(int, status);
    Installation at;
    // 2000 items make the packed item table long enough for the 64 flipped bytes below to fall
    // inside it.
    seed(at, 2000);
    const QString archive = at.dirs.ArchiveDir + QLatin1String("damaged.zip");
    QVERIFY(BackupTo(archive, at.places, {}));
    if (damage == QLatin1String("flip") || damage == QLatin1String("truncate")) {
        QByteArray bytes = readFile(archive);
        if (damage == QLatin1String("flip")) {
            // Somewhere inside the packed item table: its CRC no longer matches.
            const QByteArray name("TABLES/IvDetail.db");
            // The first occurrence of the name is the entry's local header, which comes before its
            // packed data, so 200 bytes further on lies inside the data; 64 bytes from there are
            // XORed with 0x5a.
            const qsizetype inside = bytes.indexOf(name) + name.size() + 200;
            for (qsizetype i = inside; i < inside + 64; ++i)
                bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
        } else {
            // Two thirds are kept; the archive's directory, written at its end, is lost.
            bytes.truncate(bytes.size() * 2 / 3);
        }
        writeFile(archive, bytes);
    } else if (damage == QLatin1String("text")) {
        writeFile(archive, "just a letter");
    } else {
        // No file at all gives ArchiveNotFound rather than Corrupted.
        QFile::remove(archive);
    }
    deleteItems(at);
    // The data folder after the deletion; whatever the damage, the restore must leave it exactly
    // so.
    const QMap<QString, QByteArray> before = snapshot(at.dirs.AppDir);
    const ZipResult result = RestoreFrom(archive, at.places, {});
    QCOMPARE(result.status, status);
    QVERIFY(!result.detail.isEmpty());
    QCOMPARE(snapshot(at.dirs.AppDir), before);
}

void TestBackup::largeTableWithProgressAndCancel() {
    Installation at;
    // 60000 items make the backup long enough for more than 50 progress calls.
    seed(at, 60000);
    const QString archive = at.dirs.ArchiveDir + QLatin1String("large.zip");
    ZipMeters meters;
    int calls = 0, lastTotal = -1;
    bool monotonic = true;
    QStringList files;
    // The meters wrap this callback; returning true lets the work go on, and each call checks that
    // the overall percentage never falls.
    ZipProgress watched = meters.progress([&](qint64, qint64) {
        ++calls;
        const int total = meters.read().totalPercent;
        monotonic = monotonic && total >= lastTotal;
        lastTotal = total;
        return true;
    });
    // The meters' own started callback is kept and called from the wrapper, so the meters still
    // count files while the names are collected.
    const auto started = watched.started;
    watched.started = [&](const QString& name, qint64 size) {
        files.append(name);
        started(name, size);
    };
    QVERIFY(BackupTo(archive, at.places, watched));
    const ZipMeters::Reading end = meters.read();
    // n equals N: every file the meters expected was started.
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
    // The callback returns false once half the bytes are done, which cancels the backup.
    const ZipResult cancelled = BackupTo(archive, at.places, again.progress([&](qint64 done, qint64 total) {
        return done < total / 2;
    }));
    QCOMPARE(cancelled.status, ZipStatus::Aborted);
    QCOMPARE(readFile(archive), earlier);
    // Only large.zip is in the folder: the cancelled run left no partial file beside it.
    QCOMPARE(QDir(at.dirs.ArchiveDir).entryList(QDir::Files | QDir::Hidden), QStringList{"large.zip"});

    // And a restore cancelled half-way changes nothing.
    deleteItems(at);
    const QMap<QString, QByteArray> before = snapshot(at.dirs.AppDir);
    ZipMeters restoring;
    // Cancelled the same way, at half of the bytes being restored.
    const ZipResult stopped = RestoreFrom(archive, at.places, restoring.progress([&](qint64 done, qint64 total) {
        return done < total / 2;
    }));
    QCOMPARE(stopped.status, ZipStatus::Aborted);
    QCOMPARE(snapshot(at.dirs.AppDir), before);
}

// A restore stopped before each of its file steps, then the next start's recovery: the data
// are wholly the archive's or wholly as before, nothing of the restore is left, and the clerk
// is told which.
void TestBackup::restoreKilledAtEveryStep() {
    // The fixture ends in the old state, so the first run starts from it.
    const CutOffFixture fixture;
    const int steps = fixture.restoreSteps();
    // The records, each file stepping aside and each copy moving in, the old files going.
    QVERIFY2(steps >= 3 * 14, qPrintable(QString::number(steps)));
    int finished = 0, undone = 0;
    // Every step from the first to the last is a stopping point, so every window between two steps
    // is covered.
    for (int n = 1; n <= steps; ++n) {
        QVERIFY(fixture.restoreKilledAt(n));
        const RestoreRecovery recovery = RecoverInterruptedRestore(fixture.dirs);
        const QString problem = fixture.checkRecovered(recovery);
        QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("stopped at step %1: %2").arg(n).arg(problem)));
        // The message names the archive in the platform's own separators.
        QVERIFY(recovery.message.contains(QDir::toNativeSeparators(fixture.archive)));
        (recovery.outcome == RestoreRecovery::Outcome::Finished ? finished : undone)++;
        // A second start finds nothing left to recover.
        QCOMPARE(RecoverInterruptedRestore(fixture.dirs).outcome, RestoreRecovery::Outcome::Nothing);
        QVERIFY(tablesOpen(fixture.dirs));
    }
    // Early stops must roll back and late ones finish; both have to occur across the steps.
    QVERIFY(finished > 0 && undone > 0);
    // One past the last step the restore runs to its end and throws nothing.
    QVERIFY(!fixture.restoreKilledAt(steps + 1));
}

// The recovery itself stopped at each of its steps: the start after it still ends wholly in one
// state.
void TestBackup::recoveryKilledToo() {
    const CutOffFixture fixture;
    const int steps = fixture.restoreSteps();
    QTemporaryDir cut;
    // Five stopping points of the restore: near its start, at a third, half and two thirds, and
    // just before its last step.
    for (const int n : {2, steps / 3, steps / 2, (2 * steps) / 3, steps - 1}) {
        QVERIFY(fixture.restoreKilledAt(n));
        // The state the killed restore left is kept aside, so each stopped recovery can start from
        // exactly it.
        const auto keepCut = [&] {
            copyTree(fixture.dirs.AppDir, cut.filePath(QStringLiteral("app")));
            copyTree(fixture.dirs.SharedDataDir, cut.filePath(QStringLiteral("shared")));
        };
        const auto putBackCut = [&] {
            copyTree(cut.filePath(QStringLiteral("app")), QDir::cleanPath(fixture.dirs.AppDir));
            copyTree(cut.filePath(QStringLiteral("shared")), QDir::cleanPath(fixture.dirs.SharedDataDir));
        };
        keepCut();
        // A recovery run once without stopping, to count its steps.
        StepCounter counting;
        {
            const InstallRestoreFileSteps installed(counting.steps());
            RecoverInterruptedRestore(fixture.dirs);
        }
        for (int m = 1; m <= counting.count(); ++m) {
            // The restore's cut state is put back before each stopped recovery.
            putBackCut();
            {
                StepCounter killing(m);
                const InstallRestoreFileSteps installed(killing.steps());
                // The recovery is stopped before its m-th step, so the next start meets a restore
                // and a recovery both cut short.
                QVERIFY_THROWS_EXCEPTION(Killed, RecoverInterruptedRestore(fixture.dirs));
            }
            const RestoreRecovery recovery = RecoverInterruptedRestore(fixture.dirs);
            const QString problem = fixture.checkRecovered(recovery);
            QVERIFY2(problem.isEmpty(),
                     qPrintable(QStringLiteral("restore stopped at %1, recovery at %2: %3").arg(n).arg(m).arg(problem)));
        }
    }
}

// A copy that cannot move in (a failing disk): every file is put back at once.
void TestBackup::swapFailingHalfWayIsUndone() {
    const CutOffFixture fixture;
    // The fixture is already in the old state; putting it back again changes nothing.
    fixture.putBack();
    StepCounter failing;
    // Five copies move in and the sixth fails, so some files already hold the archive's content
    // when the restore meets the failure.
    failing.failMovingIn(6);
    ZipResult result;
    {
        const InstallRestoreFileSteps installed(failing.steps());
        result = RestoreFrom(fixture.archive, fixture.places, {});
    }
    QCOMPARE(result.status, ZipStatus::CannotAccess);
    QVERIFY2(result.detail.contains(QLatin1String("could not be replaced")), qPrintable(result.detail));
    // Every file is back as it was, with no record left for a recovery to act on.
    QCOMPARE(fixture.state(), fixture.oldState);
    QCOMPARE(RecoverInterruptedRestore(fixture.dirs).outcome, RestoreRecovery::Outcome::Nothing);
}

// The restore in a process of its own, killed at each of its file steps; the next start (the
// recovery, then every table opened as the log-on opens them) leaves the data wholly in one
// state and says which. The log-on tells the clerk and writes it to the backup/restore
// history; a record that cannot be read stops the log-on with nothing opened.
void TestBackup::restoreProcessKilledThenLogOn() {
    TestFolder folder;
    // The fixture uses the test folder's folders, so the restore and start jobs in their own
    // processes work on the same files.
    const CutOffFixture fixture(folder.dirs());
    const QStringList restore{QStringLiteral("restore"), fixture.archive};
    fixture.putBack();
    // One line per file step of the restore, used in the messages below to name the step a run was
    // killed at.
    const QStringList trace = brl::test::traceJob(restore);
    QVERIFY2(trace.size() >= 3 * 14, qPrintable(trace.join(QLatin1Char('\n'))));
    for (int n = 1; n <= trace.size(); ++n) {
        fixture.putBack();
        // The restore job is killed at its n-th step and must not run to its end.
        QVERIFY2(brl::test::runJob(restore, n).killed, qPrintable(trace.at(n - 1)));
        const brl::test::JobRun start = brl::test::runJob({QStringLiteral("start")});
        // The start job must run through: its recovery and the table opening succeed whichever
        // state it finds.
        QVERIFY2(!start.killed && start.exitCode == 0, qPrintable(start.output));
        // Whichever state the folders are in, the start's output must say the same.
        const bool finished = fixture.state() == fixture.newState;
        QVERIFY2(finished || fixture.state() == fixture.oldState,
                 qPrintable(QStringLiteral("killed at %1 (%2): neither state").arg(n).arg(trace.at(n - 1))));
        QVERIFY2(start.output.contains(finished ? QLatin1String("finished")
                                                : QLatin1String("as they were before")),
                 qPrintable(start.output));
    }

    fixture.putBack();
    // A restore killed half-way, then a log-on in this process instead of a start job.
    QVERIFY(brl::test::runJob(restore, trace.size() / 2).killed);
    TMain main;
    QVERIFY(main.initialise());
    {
        ScriptedMessageBoxes boxes;
        // The log-on runs the recovery, tells the clerk once with an information box, and still
        // logs on.
        QCOMPARE(OpenTablesFor(QStringLiteral("MARY"), main.DM1()), LogOnResult::LoggedOn);
        const QStringList told = boxes.texts(ScriptedMessageBoxes::Kind::Information);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.front().startsWith(QLatin1String("The restore from ")), qPrintable(told.front()));
        // The same text is written to the backup/restore history.
        QVERIFY(QString::fromLocal8Bit(readFile(logFileFor(LogKind::Restore))).contains(told.front()));
        RunLogOff(main.DM1());
    }
    // An unreadable restore record in the data folder.
    writeFile(folder.dirs().AppDir + QLatin1String(RestoreIntentFile), "garbled");
    // The log-on throws instead of guessing: no clerk, no tables open, and the record is left for
    // a later start.
    QVERIFY_THROWS_EXCEPTION(Error, OpenTablesFor(QStringLiteral("MARY"), main.DM1()));
    QCOMPARE(ClerkId(), QString());
    QVERIFY(!main.DM1().profileTablesOpen());
    QVERIFY(QFileInfo::exists(folder.dirs().AppDir + QLatin1String(RestoreIntentFile)));
}

void TestBackup::statusMessages() {
    const QString op = QStringLiteral("reading archive contents");
    // Codes 0 and 30 give no message.
    QCOMPARE(zipStatusMessage(0, op), QString());
    QCOMPARE(zipStatusMessage(30, op), QString());
    QCOMPARE(zipStatusMessage(40, op), QStringLiteral("Some files were skipped while reading archive contents."));
    QCOMPARE(zipStatusMessage(110, op), QStringLiteral("The archive file is corrupted. Try using the Fix option on it."));
    QCOMPARE(zipStatusMessage(190, op), QStringLiteral("The reading archive contents operation was aborted."));
    QCOMPARE(zipStatusMessage(999, op), QStringLiteral("An error occurred while reading archive contents the specified files."));
    // An abort (190) is shown as information, a corrupted archive (110) is not.
    QVERIFY(zipStatusIsInformation(190) && !zipStatusIsInformation(110));
    QCOMPARE(TDateSelDlg::shownName(QStringLiteral("monday.zip")), QStringLiteral("monday"));
    // A shown name is cut to 16 characters without the extension: "backup-of-the-whole-year" gives
    // "backup-of-the-wh".
    QCOMPARE(TDateSelDlg::shownName(QStringLiteral("backup-of-the-whole-year.zip")),
             QStringLiteral("backup-of-the-wh"));
}

void TestBackup::progressWindowLogsAndShows() {
    // The test folder sets the folders the log file is kept in; the backup itself is made from the
    // separate installation.
    TestFolder folder;
    ScriptedMessageBoxes boxes;
    Installation at;
    seed(at, 500);
    TLog log;
    TRestoBacForm form(TRestoBacForm::Mode::Backup, log, at.places);
    QCOMPARE(form.windowTitle(), QStringLiteral("Backup Progress Status"));
    const QString archive = at.dirs.ArchiveDir + QLatin1String("shown.zip");
    // The form hides when the backup is done and tells of it in one information box naming the
    // archive in native separators.
    QVERIFY(form.BackupTo(archive));
    QVERIFY(!form.isVisible());
    const QString shown = QDir::toNativeSeparators(archive);
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Information),
             QStringList{"Backup Completed Successfully to " + shown});
    QCOMPARE(form.banner()->text(), shown);
    QVERIFY(form.positionPanel()->text().endsWith(QLatin1String(" files")));
    QVERIFY(form.sizePanel()->text().endsWith(QLatin1String(" bytes")));
    brl::test::keepShot(&form, QStringLiteral("backup-progress"));

    // Entries left out: the restore is partial, never reported as a success, and each skipped
    // entry is logged with its reason.
    writeArchive(archive, QList<RawEntry>{{QStringLiteral("../escaped.db"), "x"}} + backupOf(at));
    boxes.clear();
    TRestoBacForm restore(TRestoBacForm::Mode::Restore, log, at.places);
    QCOMPARE(restore.windowTitle(), QStringLiteral("Restore Progress Status"));
    // A partial restore returns false and shows a warning with status 40, not a success box.
    QVERIFY(!restore.RestoreFrom(archive));
    QVERIFY(boxes.texts(ScriptedMessageBoxes::Kind::Information).isEmpty());
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Warning),
             QStringList{"Some files were skipped while restoring from " + shown +
                         ". (Status = 40; the files are listed in the backup/restore log)"});
    // Refused: the reason is shown with the status.
    boxes.clear();
    // An archive without BRDMV.db is refused with status 200, the reason in the box.
    writeArchive(archive, without(backupOf(at), QStringLiteral("BRDMV.db")));
    QVERIFY(!restore.RestoreFrom(archive));
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Warning),
             QStringList{"Restore Failed (Status = 200)\n\nThe archive lacks the table BRDMV.db: it "
                         "is not a whole backup, and nothing was restored."});
    boxes.clear();
    QFile::remove(archive);
    // A missing archive fails with status 100.
    QVERIFY(!restore.RestoreFrom(archive));
    QVERIFY(boxes.texts(ScriptedMessageBoxes::Kind::Warning).value(0).startsWith(
        QLatin1String("Restore Failed (Status = 100)")));
    // Backups and restores write to the same history file here, so its lines run from the first
    // backup through each restore.
    const QStringList lines = QString::fromLocal8Bit(readFile(logFileFor(LogKind::Restore)))
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Seven lines: the backup, the skipped entry, the partial restore, the refusal's reason and
    // outcome, the missing archive's line and its outcome.
    QCOMPARE(lines.size(), 7);
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d: Backup "
                                              "Completed Successfully to "))
                .match(lines[0]).hasMatch());
    QCOMPARE(lines[1], QStringLiteral("Skipping file: \"../escaped.db\" Its path leaves the program's folders"));
    QVERIFY(lines[2].endsWith(QLatin1String(": Some files were skipped while restoring from ") + shown +
                              QLatin1String(". (Status = 40; the files are listed in the backup/restore log)")));
    QVERIFY(lines[3].contains(QLatin1String("BRDMV.db"))); // what went wrong, then the outcome
    QVERIFY(lines[4].endsWith(QLatin1String(": Restore Failed (Status = 200)")));
    QVERIFY(lines[5].contains(QLatin1String("shown.zip")));
    QVERIFY(lines[6].endsWith(QLatin1String(": Restore Failed (Status = 100)")));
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
    // No extension in the answer, so the command adds ".zip".
    const QString archive = folder.dirs().ArchiveDir + QLatin1String("friday");
    dialogs.answers = {archive};
    // The box asks once, in the archive folder with the zip filter, and the archive is written;
    // clerk and tables stay.
    main.action(QStringLiteral("Backup1"))->trigger();
    QCOMPARE(dialogs.asked, QStringList{folder.dirs().ArchiveDir + QLatin1String(" | Zip Files (*.zip)")});
    QVERIFY(QFileInfo::exists(archive + QLatin1String(".zip"))); // the default extension
    QCOMPARE(ClerkId(), QStringLiteral("MARY"));
    QVERIFY(main.DM1().profileTablesOpen() && main.DM1().inventoryTablesOpen());
    // The first status panel still shows the clerk.
    QCOMPARE(main.panelText(0), QStringLiteral("MARY"));

    // Cancelled: the same clerk, the tables open again, no box.
    boxes.clear();
    // No answers left, so the box returns an empty name: a cancel, with no message box.
    main.action(QStringLiteral("Backup1"))->trigger();
    QVERIFY(boxes.texts().isEmpty());
    QCOMPARE(ClerkId(), QStringLiteral("MARY"));
    QVERIFY(main.DM1().inventoryTablesOpen());

    // Closing: Yes backs up, then the program closes logged off.
    boxes.answer(Answer::Yes);
    dialogs.answers = {folder.dirs().ArchiveDir + QLatin1String("closing.zip")};
    QVERIFY(main.close());
    QVERIFY(QFileInfo::exists(folder.dirs().ArchiveDir + QLatin1String("closing.zip")));
    // After the backup the program closes with no clerk logged on.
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
    // One window open in the MDI area, so the closing of windows before a backup can be seen.
    main.action(QStringLiteral("InvVault1"))->trigger();
    QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
    // The file box shows while the clerk and the window are still there; Cancel keeps them.
    bool openWhileAsked = false;
    // A file box of its own that notes whether clerk, window and tables are all still there while
    // it asks, then cancels.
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
        // Installed for this one command only; the next command is answered by the scripted
        // dialogs again.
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
    // This time a backup is made; the window count is not checked afterwards, only that the clerk
    // and tables carry on.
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
    // A template row added after the backup, which the restore must take away again.
    main.DM1().connection().database().exec("INSERT INTO IvTplate (IvDescription, IvType) VALUES ('LATER', 'D')");

    boxes.clear();
    dialogs.answers = {archive};
    // Set before the command, because the command opens the modal password dialog and does not
    // return until the restore is over.
    answerSupportPasswordSoon();
    // After the restore the log-on window asks for a clerk anew.
    QString logOnWindow;
    QTimer watch;
    // Every 20 ms the first modal window that is not the password dialog has its title noted and
    // is closed, so the log-on window shown at the end does not block the test.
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
    // After a restore the clerk is logged off and the tables are closed until a new log-on.
    QVERIFY(!main.DM1().inventoryTablesOpen());
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Information),
             QStringList{"Restore Completed Successfully from " + QDir::toNativeSeparators(archive)});
    SQLite::Database db(QFile::encodeName(folder.dirs().TablesDir + QLatin1String("IvTplate.db")).toStdString());
    // The row added after the backup is gone: the restore took the tables back to the archive.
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
    // A file with a .zip name that is no archive; the chooser still lists it.
    writeFile(folder.dirs().ArchiveDir + QLatin1String("broken.zip"), "not an archive");

    TDateSelDlg chooser(folder.dirs().ArchiveDir);
    QCOMPARE(chooser.windowTitle(), QStringLiteral("Backup Report Selection"));
    QStringList shown;
    for (int i = 0; i < chooser.list()->count(); ++i)
        shown.append(chooser.list()->item(i)->text());
    // Names without extensions, the long one cut to 16 characters, in alphabetical order.
    QCOMPARE(shown, (QStringList{"backup-of-the-wh", "broken", "monday"}));
    QCOMPARE(chooser.list()->currentRow(), 0);
    chooser.show();
    brl::test::keepShot(&chooser, QStringLiteral("archive-chooser"));
    // The cut-short name still opens its own archive.
    const QPoint first = chooser.list()->visualItemRect(chooser.list()->item(0)).center();
    // A click selects the first row and a double click accepts the dialog.
    QTest::mouseClick(chooser.list()->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(chooser.list()->viewport(), Qt::LeftButton, {}, first);
    QCOMPARE(chooser.result(), int(QDialog::Accepted));
    // The cut-short name maps back to its whole file name.
    QCOMPARE(chooser.chosenArchive(),
             folder.dirs().ArchiveDir + QLatin1String("backup-of-the-whole-year.zip"));

    TZipLogForm list(archive);
    QCOMPARE(list.windowTitle(), QStringLiteral("monday.zip"));
    list.show();
    QTreeWidget* rows = list.list();
    QCOMPARE(rows->headerItem()->text(6), QStringLiteral("Path"));
    // One row per archive entry.
    QCOMPARE(rows->topLevelItemCount(), entryNames(archive).size());
    const QList<QTreeWidgetItem*> detail = rows->findItems(QStringLiteral("IvDetail.db"), Qt::MatchExactly, 0);
    QCOMPARE(detail.size(), 1);
    // Column 6 holds the entry's folder, here TABLES; the name in column 0 has none.
    QCOMPARE(detail[0]->text(6), QStringLiteral("TABLES"));
    QVERIFY(detail[0]->text(5).endsWith(QLatin1Char('%')));
    // Column 3 holds the size; the item table is over a thousand bytes, so it shows a separator.
    QVERIFY(detail[0]->text(3).contains(QLatin1Char(','))); // thousands separated
    brl::test::keepShot(&list, QStringLiteral("archive-contents"));
    list.hide();
    // Hiding the list empties it.
    QCOMPARE(rows->topLevelItemCount(), 0);
    QVERIFY(boxes.texts().isEmpty());

    TZipLogForm broken(folder.dirs().ArchiveDir + QLatin1String("broken.zip"));
    broken.show();
    // A file that is not an archive gives one error box with the corrupted-archive text.
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Error),
             QStringList{"The archive file is corrupted. Try using the Fix option on it."});
    boxes.clear();
    TZipLogForm missing(folder.dirs().ArchiveDir + QLatin1String("gone.zip"));
    missing.show();
    // A missing archive shows no box and no rows.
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
    writeArchive(archive, QList<RawEntry>{{QStringLiteral("../escaped.db"), "x"},
                                          {QStringLiteral("x/TABLES/linked.db"), "/etc/passwd", S_IFLNK}} +
                              backupOf(at));
    // Three restores, each skipping the two hostile entries, so the restore log holds several
    // runs.
    for (int i = 0; i < 3; ++i)
        QVERIFY(!form.RestoreFrom(archive)); // partial: two entries skipped
    TLogViewerForm viewer(logFileFor(LogKind::Restore), logTitle(LogKind::Restore));
    QCOMPARE(viewer.windowTitle(), QStringLiteral("Restore Log"));
    viewer.show();
    QVERIFY(viewer.contents().contains(QLatin1String("Skipping file: \"x/TABLES/linked.db\" It is a link")));
    // A bookmark set on one line brings the caret back to it.
    auto* text = viewer.findChild<QPlainTextEdit*>();
    // The viewer must be the active window for the key clicks to reach the focused text.
    QApplication::setActiveWindow(&viewer);
    text->setFocus();
    QTextCursor cursor(text->document()->findBlockByNumber(4));
    text->setTextCursor(cursor);
    // Ctrl+Shift+3 sets bookmark 3 on the fifth line (block 4), after which the caret is moved to
    // the start.
    QTest::keyClick(text, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    text->moveCursor(QTextCursor::Start);
    // Ctrl+3 goes back to bookmark 3.
    QTest::keyClick(text, Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(text->textCursor().blockNumber(), 4);
    brl::test::keepShot(&viewer, QStringLiteral("restore-log"));
}

// The generated main needs only the class declaration, so the test defined below is run too, in
// its declared place after restoreKilledAtEveryStep.
QTEST_MAIN(TestBackup)
// An archive made before an exchange brings back shipment records the host has since
// received: the restore drops them (a record never sent stays) and says how many.
void TestBackup::restoreDropsShipmentsAlreadySent() {
    Installation at;
    seed(at, 3);
    const QString ship = at.dirs.ReportsDir + QLatin1String("BRINVShip");
    // Each record is 143 characters, a space and CRLF; the archive will hold two sent records and
    // one unsent record.
    const QByteArray sent = QByteArray(143, 'S') + " \r\n";
    const QByteArray unsent = QByteArray(143, 'U') + " \r\n";
    writeFile(ship, sent + sent + unsent);
    const QString archive = at.dirs.ArchiveDir + QLatin1String("before.zip");
    QVERIFY(BackupTo(archive, at.places, {}));

    // The exchange sends the two records written then; the third was added after.
    writeFile(ship, sent + sent);
    // The transfer callback always succeeds, so the file is sent and then removed.
    QCOMPARE(SendShipmentsFile(at.dirs, [](const QString&, QString&) { return true; }).result,
             ShipmentSendOutcome::Result::Sent);
    QVERIFY(!QFileInfo::exists(ship));

    // The archive brings back all three records; the restore must drop the two the host already
    // has.
    const ZipResult restored = RestoreFrom(archive, at.places, {});
    QVERIFY2(restored, qPrintable(restored.detail));
    // Only the unsent record remains in the shipments file.
    QCOMPARE(readFile(ship), unsent);
    QCOMPARE(restored.notes.size(), 1);
    // The one note counts the dropped records: "2 shipment record(s)".
    QVERIFY2(restored.notes.front().startsWith(QLatin1String("2 shipment record(s)")),
             qPrintable(restored.notes.front()));
}

#include "tst_backup.moc"
