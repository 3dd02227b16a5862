#include "maintenance/core/ZipBackup.h"

#include "maintenance/core/RestoreSwap.h"
#include "store/Schema.h"
#include "store/TableCheck.h"
#include "toolkit/core/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QUrl>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>
#include <zip.h>

#include <cerrno>
#include <future>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace brl {

namespace {

// Names of the files besides the tables folder that a backup takes and a restore puts back.
const QStringList& profileFiles() {
    static const QStringList names{QStringLiteral("BRAgency.db"), QStringLiteral("BRDealer.db"),
                                   QStringLiteral("BRContct.db"), QStringLiteral("BRDMV.db")};
    return names;
}
constexpr auto ClerkAccountsFile = "BRClerks.db";
const QStringList& hostFiles() {
    static const QStringList names{QStringLiteral("BRINVOrder"), QStringLiteral("BRINVShip")};
    return names;
}
// Archives of other packers are stored as they are: deflating them again only costs time.
const QStringList& storedExtensions() {
    static const QStringList extensions{QStringLiteral("zip"), QStringLiteral("lzh"),
                                        QStringLiteral("arc"), QStringLiteral("arj"),
                                        QStringLiteral("zoo")};
    return extensions;
}

// The side files of an open SQLite table: they belong to the table's state, which the table's
// snapshot already holds, and one restored beside another table would be replayed into it.
bool isJournal(const QString& name) {
    return name.endsWith(QLatin1String("-journal"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String("-wal"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String("-shm"), Qt::CaseInsensitive);
}
const QStringList& journalSuffixes() {
    static const QStringList suffixes{QStringLiteral("-journal"), QStringLiteral("-wal"),
                                      QStringLiteral("-shm")};
    return suffixes;
}

bool isTableFile(const QString& name) { return name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive); }

// Zip dates start in 1980.
time_t zipTime(const QDateTime& moment) {
    static const QDateTime earliest(QDate(1980, 1, 1), QTime(0, 0));
    return static_cast<time_t>(std::max(moment, earliest).toSecsSinceEpoch());
}

int statusOf(const zip_error_t* error) {
    const int system = zip_error_code_system(error);
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_OK:
        return ZipStatus::Success;
    case ZIP_ER_NOENT:
        return ZipStatus::ArchiveNotFound;
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
    case ZIP_ER_EOF:
    case ZIP_ER_MULTIDISK:
        return ZipStatus::Corrupted;
    case ZIP_ER_MEMORY:
        return ZipStatus::OutOfMemory;
    case ZIP_ER_CANCELLED:
        return ZipStatus::Aborted;
    case ZIP_ER_TMPOPEN:
        return system == ENOSPC ? ZipStatus::DiskFull : ZipStatus::TempFileProblem;
    case ZIP_ER_WRITE:
    case ZIP_ER_CLOSE:
    case ZIP_ER_RENAME:
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
    case ZIP_ER_REMOVE:
        return system == ENOSPC ? ZipStatus::DiskFull : ZipStatus::CannotAccess;
    default:
        return ZipStatus::OtherFailure;
    }
}

ZipResult failure(int status, QString detail) {
    ZipResult result;
    result.status = status;
    result.detail = std::move(detail);
    return result;
}

ZipResult failure(const zip_error_t* error, const QString& what) {
    return failure(statusOf(error), what + QLatin1String(": ") +
                                        QString::fromLocal8Bit(zip_error_strerror(
                                            const_cast<zip_error_t*>(error))));
}

// --- reading the files of a backup ---

// One file held open for the whole backup. A table file is opened through SQLite inside a read
// transaction: no writer can commit into it until the archive is written, a journal left by a
// broken session is rolled back first, and the pages are read through SQLite's own handle (a
// second handle closed on the same file would drop SQLite's lock).
class SourceFile {
public:
    ~SourceFile() {
        if (m_db) {
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(m_db);
        }
    }

    // False with the reason when the file cannot be read; a locked table is waited for a while.
    bool open(const QString& path, SkipReason& reason, QString& detail) {
        const QFileInfo info(path);
        if (!info.exists()) {
            reason = SkipReason::NotFound;
            return false;
        }
        m_modified = info.lastModified();
        if (isTableFile(path) && openTable(path, detail))
            return true;
        if (!detail.isEmpty()) // a table that is there but cannot be locked: never copy it raw
            return false;
        m_raw.setFileName(path);
        if (!m_raw.open(QIODevice::ReadOnly)) {
            reason = SkipReason::CannotOpen;
            return false;
        }
        m_size = m_raw.size();
        return true;
    }

    qint64 size() const { return m_size; }
    QDateTime modified() const { return m_modified; }

    // Bytes from offset on; -1 on a read error.
    qint64 read(char* data, qint64 length, qint64 offset) {
        length = std::min(length, m_size - offset);
        if (length <= 0)
            return 0;
        if (m_file) {
            const int rc = m_file->pMethods->xRead(m_file, data, static_cast<int>(length), offset);
            return rc == SQLITE_OK ? length : -1;
        }
        if (!m_raw.seek(offset))
            return -1;
        return m_raw.read(data, length);
    }

private:
    bool openTable(const QString& path, QString& detail) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return false;
        }
        sqlite3_busy_timeout(db, 10000);
        const int begun = sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_master;",
                                       nullptr, nullptr, nullptr);
        if (begun != SQLITE_OK) {
            const int code = sqlite3_errcode(db) & 0xff;
            if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
                detail = QStringLiteral("%1 is in use").arg(QDir::toNativeSeparators(path));
            sqlite3_close(db); // not a table file (or a damaged one): taken byte for byte
            return false;
        }
        sqlite3_file* file = nullptr;
        sqlite3_int64 size = 0;
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
            !file || !file->pMethods || file->pMethods->xFileSize(file, &size) != SQLITE_OK) {
            sqlite3_close(db);
            return false;
        }
        m_db = db;
        m_file = file;
        m_size = size;
        return true;
    }

    sqlite3* m_db = nullptr;
    sqlite3_file* m_file = nullptr;
    QFile m_raw;
    qint64 m_size = 0;
    QDateTime m_modified;
};

// One entry being added: what libzip reads through the source callback.
struct AddedEntry {
    BackupFile file;
    SourceFile source;
    const ZipProgress* progress = nullptr;
    qint64 offset = 0;
    zip_error_t error{};
};

zip_int64_t readEntry(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* entry = static_cast<AddedEntry*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        entry->offset = 0;
        if (entry->progress->started)
            entry->progress->started(QFileInfo(entry->file.path).fileName(), entry->source.size());
        return 0;
    case ZIP_SOURCE_READ: {
        if (entry->progress->status && !entry->progress->status(entry->offset)) {
            zip_error_set(&entry->error, ZIP_ER_CANCELLED, 0);
            return -1;
        }
        const qint64 read = entry->source.read(static_cast<char*>(data),
                                               static_cast<qint64>(length), entry->offset);
        if (read < 0) {
            zip_error_set(&entry->error, ZIP_ER_READ, errno);
            return -1;
        }
        entry->offset += read;
        return read;
    }
    case ZIP_SOURCE_CLOSE:
        if (entry->progress->status)
            entry->progress->status(entry->offset);
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &entry->error);
        if (!stat)
            return -1;
        zip_stat_init(stat);
        stat->size = static_cast<zip_uint64_t>(entry->source.size());
        stat->mtime = zipTime(entry->source.modified());
        stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&entry->error, data, length);
    case ZIP_SOURCE_FREE:
        return 0; // the entry belongs to BackupTo
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default:
        zip_error_set(&entry->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// --- restore ---

// The file of a folder with this name in any letter case, so a restore replaces the file the
// tables are opened from rather than putting a second one beside it.
QString existingSpelling(const QString& path) {
    const QFileInfo wanted(path);
    if (wanted.exists())
        return path;
    const QStringList all =
        QDir(wanted.absolutePath()).entryList(QDir::Files | QDir::System | QDir::Hidden);
    for (const QString& name : all)
        if (name.compare(wanted.fileName(), Qt::CaseInsensitive) == 0)
            return wanted.absolutePath() + QLatin1Char('/') + name;
    return path;
}

const TableDef* tableByFileName(const QString& name) {
    for (const TableDef& table : tableDefs())
        if (table.fileName.compare(name, Qt::CaseInsensitive) == 0)
            return &table;
    return nullptr;
}

// A copy of a table file, checked where it waits beside the live file: its pages must be
// whole, and one of the program's tables must pass the same check the log-on makes (table,
// fields and their types, key, indexes). Opened unchanging, so no side file appears beside it.
QString checkTableFile(const QString& path, const QString& name) {
    const QString uri = QLatin1String("file:") +
                        QString::fromLatin1(QUrl::toPercentEncoding(path, "/")) +
                        QLatin1String("?immutable=1");
    try {
        SQLite::Database db(uri.toStdString(), SQLite::OPEN_READONLY | SQLite::OPEN_URI);
        SQLite::Statement check(db, "PRAGMA integrity_check(1)");
        if (!check.executeStep() || check.getColumn(0).getString() != "ok")
            return QStringLiteral("%1 is damaged").arg(name);
        if (const TableDef* table = tableByFileName(name))
            if (const QString problem = tableFileProblem(db, QStringLiteral("main"), *table);
                !problem.isEmpty())
                return QStringLiteral("%1: %2").arg(name, problem);
    } catch (const std::exception& e) {
        return QStringLiteral("%1 cannot be read as a table: %2").arg(name, QString::fromUtf8(e.what()));
    }
    return {};
}

// One entry coming back: the archive's entry and the live file it replaces.
struct Incoming {
    QString entry;
    zip_uint64_t index = 0;
    QString target;
};

} // namespace

QString zipStatusMessage(int status, const QString& operation) {
    QString text;
    switch (status) {
    case 10: case 30: case 140:
        return {};
    case 40: text = QStringLiteral("Some files were skipped while %s."); break;
    case 100: text = QStringLiteral("Could not find the archive file."); break;
    case 110: case 160:
        text = QStringLiteral("The archive file is corrupted. Try using the Fix option on it.");
        break;
    case 120: text = QStringLiteral("Ran out of memory while %s."); break;
    case 150: text = QStringLiteral("Disk full while %s."); break;
    case 180:
        text = QStringLiteral("Another application is currently performing a similar task. "
                              "Wait until the other application has completed its operation.");
        break;
    case 190: text = QStringLiteral("The %s operation was aborted."); break;
    case 200: text = QStringLiteral("Test failed - Errors in the archive."); break;
    case 210: text = QStringLiteral("No files ended up being tested in the archive."); break;
    case 240:
        text = QStringLiteral("The XCDZIP.DLL or the XCDUNZIP.DLL file could not be found.");
        break;
    case 280: text = QStringLiteral("Problem with the temporary file."); break;
    case 350: text = QStringLiteral("Attempt to remove parent directory."); break;
    case 370: text = QStringLiteral("Names repeated in archive after discarding pathnames."); break;
    case 380:
        text = QStringLiteral("Could not update the Zip archive date. Archive only contains "
                              "directories or is empty.");
        break;
    case 400:
        text = QStringLiteral("Could not access the Zip file or one of the files to process.");
        break;
    default:
        if (status <= 0)
            return {};
        text = QStringLiteral("An error occurred while %s the specified files.");
    }
    return text.replace(QLatin1String("%s"), operation);
}

bool zipStatusIsInformation(int status) { return status == 40 || status == 190; }

QString skipReasonText(SkipReason reason) {
    switch (reason) {
    case SkipReason::NotFound: return QStringLiteral("File not found");
    case SkipReason::UnknownCompression: return QStringLiteral("Unknown compression method");
    case SkipReason::BadCrc: return QStringLiteral("Has a bad CRC");
    case SkipReason::UpToDate: return QStringLiteral("It is already up to date");
    case SkipReason::CannotOpen: return QStringLiteral("Unable to open file");
    case SkipReason::Encrypted: return QStringLiteral("Invalid/No password for encrypted file");
    case SkipReason::Corrupted: return QStringLiteral("File is corrupted");
    case SkipReason::LeavesFolders: return QStringLiteral("Its path leaves the program's folders");
    case SkipReason::Link: return QStringLiteral("It is a link");
    case SkipReason::NotBackedUp: return QStringLiteral("It is not a file a backup takes");
    }
    return {};
}

QString SkippedFile::logLine() const {
    return QStringLiteral("Skipping file: \"%1\" %2").arg(name, skipReasonText(reason));
}

BackupPlaces BackupPlaces::of(const WorkingDirs& dirs, const QString& machineSettings) {
    return {dirs.AppDir, dirs.TablesDir, dirs.ReportsDir, machineSettings};
}

QList<BackupFile> CountBackupFiles(const BackupPlaces& places, const QString& archive) {
    const QString self = QFileInfo(archive).absoluteFilePath();
    QList<BackupFile> files;
    const auto take = [&](const QFileInfo& info, const QString& entry) {
        if (!info.isFile() || info.isHidden() || isJournal(info.fileName()) ||
            info.absoluteFilePath() == self)
            return;
        files.append({info.absoluteFilePath(), entry, info.size()});
    };
    // Entries are named below the data folder, so an archive says nothing of where it was made
    // and a restore finds each file's place by its name alone.
    const QDir app(places.appDir);
    for (const QString& name : profileFiles())
        for (const QFileInfo& info : app.entryInfoList({QFileInfo(name).completeBaseName() + QLatin1String(".*")},
                                                       QDir::Files, QDir::Name))
            if (isTableFile(info.fileName()))
                take(info, info.fileName());
    take(QFileInfo(places.appDir + QLatin1String(ClerkAccountsFile)), QLatin1String(ClerkAccountsFile));
    // Of the tables folder, the inventory tables: the files a restore puts back.
    for (const QFileInfo& info : QDir(places.tablesDir).entryInfoList(QDir::Files, QDir::Name)) {
        const TableDef* table = tableByFileName(info.fileName());
        if (table && table->folder == TableFolder::Tables)
            take(info, QLatin1String("TABLES/") + info.fileName());
    }
    for (const QString& name : hostFiles())
        take(QFileInfo(places.reportsDir + name), QLatin1String("REPORTS/") + name);
    if (!places.machineSettings.isEmpty()) {
        const QFileInfo settings(places.machineSettings);
        take(settings, settings.absoluteDir().dirName() + QLatin1Char('/') + settings.fileName());
    }
    return files;
}

ZipResult BackupTo(const QString& archive, const BackupPlaces& places, const ZipProgress& progress) {
    const QList<BackupFile> files = CountBackupFiles(places, archive);
    qint64 total = 0;
    for (const BackupFile& file : files)
        total += file.size;
    if (progress.counted)
        progress.counted(static_cast<int>(files.size()), total);

    ZipResult result;
    // Every file is opened (and every table locked) before the first byte is written, so the
    // archive holds one moment of the agency's data.
    std::vector<std::unique_ptr<AddedEntry>> entries;
    for (const BackupFile& file : files) {
        auto entry = std::make_unique<AddedEntry>();
        entry->file = file;
        entry->progress = &progress;
        zip_error_init(&entry->error);
        SkipReason reason = SkipReason::CannotOpen;
        QString detail;
        if (!entry->source.open(file.path, reason, detail)) {
            if (!detail.isEmpty())
                return failure(ZipStatus::CannotAccess, detail);
            result.skipped.append({file.path, reason});
            continue;
        }
        entries.push_back(std::move(entry));
    }

    int error = 0;
    // A file at that name that is not an archive is someone's file: it is left alone. An
    // archive there is replaced whole, so it holds one backup and nothing older.
    if (QFileInfo::exists(archive)) {
        ZipHandle existing(zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error));
        if (!existing) {
            zip_error_t openError;
            zip_error_init_with_code(&openError, error);
            ZipResult failed = failure(&openError, QDir::toNativeSeparators(archive));
            zip_error_fini(&openError);
            return failed;
        }
    }
    ZipHandle zip(zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!zip) {
        zip_error_t openError;
        zip_error_init_with_code(&openError, error);
        if (error == ZIP_ER_OPEN || error == ZIP_ER_READ)
            zip_error_set(&openError, error, errno);
        ZipResult failed = failure(&openError, QDir::toNativeSeparators(archive));
        zip_error_fini(&openError);
        return failed;
    }
    for (const auto& entry : entries) {
        zip_source_t* source = zip_source_function(zip.get(), readEntry, entry.get());
        if (!source)
            return failure(zip_get_error(zip.get()), entry->file.entry);
        const zip_int64_t index = zip_file_add(zip.get(), entry->file.entry.toUtf8().constData(),
                                               source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return failure(zip_get_error(zip.get()), entry->file.entry);
        }
        const bool stored = storedExtensions().contains(QFileInfo(entry->file.path).suffix(),
                                                        Qt::CaseInsensitive);
        zip_set_file_compression(zip.get(), static_cast<zip_uint64_t>(index),
                                 stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, stored ? 0 : 6);
        zip_file_set_mtime(zip.get(), static_cast<zip_uint64_t>(index),
                           zipTime(entry->source.modified()), 0);
        zip_file_set_external_attributes(zip.get(), static_cast<zip_uint64_t>(index), 0,
                                         ZIP_OPSYS_UNIX, (S_IFREG | 0644u) << 16);
    }
    // libzip writes into a temporary file beside the archive and renames it over the archive
    // only when everything is written; a failure or a cancel leaves the archive as it was.
    if (zip_close(zip.get()) != 0)
        return failure(zip_get_error(zip.get()), QDir::toNativeSeparators(archive));
    zip.release();
    if (!SyncToDisk(archive, false) || !SyncToDisk(QFileInfo(archive).absolutePath(), true))
        return failure(ZipStatus::CannotAccess,
                       QStringLiteral("%1 could not be flushed to disk")
                           .arg(QDir::toNativeSeparators(archive)));
    result.files = static_cast<int>(entries.size());
    if (!result.skipped.isEmpty()) // the archive lacks those files: not a whole backup
        result.status = ZipStatus::SomeSkipped;
    return result;
}

QString restoreTargetFor(const QString& entry, const BackupPlaces& places, SkipReason& reason) {
    reason = SkipReason::NotBackedUp;
    if (entry.isEmpty() || entry.contains(QLatin1Char('\\')) || entry.contains(QChar(0)))
        return {};
    if (entry.startsWith(QLatin1Char('/')) ||
        (entry.size() >= 2 && entry.at(1) == QLatin1Char(':'))) {
        reason = SkipReason::LeavesFolders;
        return {};
    }
    const QStringList steps = entry.split(QLatin1Char('/'));
    for (const QString& step : steps)
        if (step == QLatin1String("..")) {
            reason = SkipReason::LeavesFolders;
            return {};
        }
    // Entries are named below the data folder ("TABLES/IvDetail.db"); archives of earlier
    // versions carry the whole path before that, so a file is known by its last steps.
    const QString name = steps.last();
    const QString parent = steps.size() >= 2 ? steps.at(steps.size() - 2) : QString();
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || isJournal(name))
        return {};
    if (parent.compare(QLatin1String("TABLES"), Qt::CaseInsensitive) == 0) {
        const TableDef* table = tableByFileName(name);
        return table && table->folder == TableFolder::Tables ? places.tablesDir + table->fileName
                                                             : QString();
    }
    if (parent.compare(QLatin1String("REPORTS"), Qt::CaseInsensitive) == 0) {
        for (const QString& host : hostFiles())
            if (host.compare(name, Qt::CaseInsensitive) == 0)
                return places.reportsDir + host;
        return {};
    }
    for (const QString& profile : profileFiles())
        if (profile.compare(name, Qt::CaseInsensitive) == 0)
            return places.appDir + profile;
    if (name.compare(QLatin1String(ClerkAccountsFile), Qt::CaseInsensitive) == 0)
        return places.appDir + QLatin1String(ClerkAccountsFile);
    const QFileInfo settings(places.machineSettings);
    if (!places.machineSettings.isEmpty() &&
        name.compare(settings.fileName(), Qt::CaseInsensitive) == 0 &&
        parent.compare(settings.absoluteDir().dirName(), Qt::CaseInsensitive) == 0)
        return places.machineSettings;
    return {};
}

ZipResult RestoreFrom(const QString& archive, const BackupPlaces& places,
                      const ZipProgress& progress) {
    if (!QFileInfo(archive).isFile())
        return failure(ZipStatus::ArchiveNotFound, QDir::toNativeSeparators(archive));
    if (QFileInfo::exists(places.appDir + QLatin1String(RestoreIntentFile)))
        return failure(ZipStatus::CannotAccess,
                       QStringLiteral("An earlier restore was cut off and is not yet finished or "
                                      "undone: start the program again first."));
    int error = 0;
    ZipHandle zip(zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS,
                           &error));
    if (!zip) {
        zip_error_t openError;
        zip_error_init_with_code(&openError, error);
        ZipResult failed = failure(&openError, QDir::toNativeSeparators(archive));
        zip_error_fini(&openError);
        return failed;
    }

    // Which entries come back, and where to. Two entries for one file leave no way to tell
    // which is the backup, so such an archive is refused whole.
    ZipResult result;
    QList<Incoming> files;
    QMap<QString, QString> entryOfTarget; // by upper-case target
    qint64 total = 0;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        if (zip_stat_index(zip.get(), index, 0, &stat) != 0)
            return failure(zip_get_error(zip.get()), QDir::toNativeSeparators(archive));
        const QString name = QString::fromUtf8(stat.name);
        if (name.endsWith(QLatin1Char('/')))
            continue; // a folder: nothing to write
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(zip.get(), index, 0, &system, &attributes);
        const unsigned mode = attributes >> 16;
        SkipReason reason = SkipReason::NotBackedUp;
        QString target;
        if (system == ZIP_OPSYS_UNIX && (mode & S_IFMT) != 0 && (mode & S_IFMT) != S_IFREG)
            reason = (mode & S_IFMT) == S_IFLNK ? SkipReason::Link : SkipReason::NotBackedUp;
        else if (stat.encryption_method != ZIP_EM_NONE)
            reason = SkipReason::Encrypted;
        else if (!zip_compression_method_supported(stat.comp_method, 0))
            reason = SkipReason::UnknownCompression;
        else
            target = restoreTargetFor(name, places, reason);
        if (target.isEmpty()) {
            result.skipped.append({name, reason});
            continue;
        }
        if (const QString other = entryOfTarget.value(target.toUpper()); !other.isEmpty())
            return failure(ZipStatus::RepeatedNames,
                           QStringLiteral("The entries \"%1\" and \"%2\" of the archive are both "
                                          "%3: the archive is refused.")
                               .arg(other, name, QFileInfo(target).fileName()));
        entryOfTarget.insert(target.toUpper(), name);
        files.append({name, index, existingSpelling(target)});
        total += static_cast<qint64>(stat.size);
    }
    // The tables belong together: an archive without all of them would put one generation's
    // items beside another's history.
    QStringList missing;
    for (const TableDef& table : tableDefs()) {
        const QString folder = table.folder == TableFolder::App ? places.appDir : places.tablesDir;
        if (!entryOfTarget.contains((folder + table.fileName).toUpper()))
            missing << table.fileName;
    }
    if (!missing.isEmpty())
        return failure(ZipStatus::TestFailed,
                       QStringLiteral("The archive lacks the table%1 %2: it is not a whole backup, "
                                      "and nothing was restored.")
                           .arg(missing.size() > 1 ? QStringLiteral("s") : QString(),
                                missing.join(QStringLiteral(", "))));
    if (progress.counted)
        progress.counted(static_cast<int>(files.size()), total);

    // The plan names every copy before the first is written, so that a restore cut off from
    // here on is undone at the next start.
    RestorePlan plan;
    plan.archive = QFileInfo(archive).absoluteFilePath();
    for (const Incoming& file : files) {
        const QString folder = QFileInfo(file.target).absolutePath();
        if (!QDir().mkpath(folder))
            return failure(ZipStatus::CannotAccess, QDir::toNativeSeparators(folder));
        SwapFile swap;
        swap.target = file.target;
        swap.incoming = incomingNameFor(file.target);
        swap.aside = asideNameFor(file.target);
        plan.files.append(swap);
    }
    // A file in the way of the swap was left by an earlier version's restore: it may be the
    // agency's only copy of that file, so it is never removed here.
    for (const SwapFile& swap : plan.files)
        for (const QString& suffix : QStringList{QString()} + journalSuffixes())
            if (QFileInfo::exists(swap.aside + suffix))
                return failure(ZipStatus::CannotAccess,
                               QStringLiteral("%1 is in the way of the restore: it was left by an "
                                              "earlier restore. Move it elsewhere first.")
                                   .arg(QDir::toNativeSeparators(swap.aside + suffix)));
    QString problem;
    if (!writeRestoreIntent(places.appDir, plan, problem))
        return failure(ZipStatus::CannotAccess, problem);
    const auto abandon = [&](ZipResult failed) {
        abandonRestore(places.appDir, plan);
        return failed;
    };

    // Every entry is written beside the file it replaces and checked there (each table on a
    // thread of its own while the next entries are read); no live file is touched until all
    // are in and sound.
    std::vector<std::future<QString>> checks;
    const auto awaitChecks = [&checks] {
        QString found;
        for (std::future<QString>& check : checks)
            if (const QString problem = check.get(); found.isEmpty())
                found = problem;
        checks.clear();
        return found;
    };
    constexpr qint64 ChunkSize = 256 * 1024;
    QByteArray buffer(ChunkSize, Qt::Uninitialized);
    for (qsizetype k = 0; k < files.size(); ++k) {
        const Incoming& file = files[k];
        const QString& incoming = plan.files[k].incoming;
        zip_stat_t stat;
        zip_stat_index(zip.get(), file.index, 0, &stat);
        const auto size = static_cast<qint64>(stat.size);
        if (progress.started)
            progress.started(QFileInfo(file.target).fileName(), size);
        const auto stop = [&](ZipResult failed) {
            awaitChecks();
            return abandon(std::move(failed));
        };
        std::unique_ptr<zip_file_t, FileCloser> in(zip_fopen_index(zip.get(), file.index, 0));
        if (!in)
            return stop(failure(zip_get_error(zip.get()), file.entry));
        QFile out(incoming);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return stop(failure(ZipStatus::CannotAccess, QDir::toNativeSeparators(incoming)));
        qint64 done = 0;
        for (;;) {
            if (progress.status && !progress.status(done))
                return stop(failure(ZipStatus::Aborted, QStringLiteral("cancelled")));
            const zip_int64_t read = zip_fread(in.get(), buffer.data(), ChunkSize);
            if (read < 0)
                return stop(failure(zip_file_get_error(in.get()), file.entry));
            if (read == 0)
                break;
            done += read;
            if (done > size) // more than the directory says: the archive lies
                return stop(failure(ZipStatus::Corrupted, file.entry));
            if (out.write(buffer.constData(), read) != read)
                return stop(failure(out.error() == QFileDevice::ResourceError ? ZipStatus::DiskFull
                                                                              : ZipStatus::CannotAccess,
                                    QDir::toNativeSeparators(incoming) + QLatin1String(": ") +
                                        out.errorString()));
        }
        if (done != size)
            return stop(failure(ZipStatus::Corrupted, file.entry));
        if (!out.flush())
            return stop(failure(ZipStatus::DiskFull, QDir::toNativeSeparators(incoming)));
        out.close();
        // The clerk accounts keep to their owner.
        const QString name = QFileInfo(file.target).fileName();
        const bool ownerOnly = name.compare(QLatin1String(ClerkAccountsFile), Qt::CaseInsensitive) == 0;
        QFile::setPermissions(incoming, ownerOnly ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ReadGroup | QFileDevice::ReadOther);
        checks.push_back(std::async(std::launch::async, [incoming, name] {
            if (!SyncToDisk(incoming, false))
                return QStringLiteral("%1 could not be flushed to disk").arg(name);
            return isTableFile(name) ? checkTableFile(incoming, name) : QString();
        }));
        if (progress.status)
            progress.status(done);
    }
    if (const QString problem = awaitChecks(); !problem.isEmpty())
        return abandon(failure(problem.endsWith(QLatin1String("flushed to disk")) ? ZipStatus::DiskFull
                                                                                  : ZipStatus::TestFailed,
                               problem));

    // The swap. A journal a broken session left beside a live table goes with the old state:
    // beside the restored file it would be replayed into it.
    QList<SwapFile> journals;
    for (SwapFile& swap : plan.files) {
        swap.hadTarget = QFileInfo::exists(swap.target) || QFileInfo(swap.target).isSymLink();
        for (const QString& suffix : journalSuffixes())
            if (QFileInfo::exists(swap.target + suffix))
                journals.append({swap.target + suffix, QString(), asideNameFor(swap.target + suffix), true});
    }
    plan.files.append(journals);
    if (!swapRestoredFiles(places.appDir, plan, problem))
        return failure(ZipStatus::CannotAccess, problem);
    result.notes = AfterRestoreCompleted(places);
    closeRestore(places.appDir, plan);
    result.files = static_cast<int>(files.size());
    // Entries left out make a partial restore, never a successful one.
    if (!result.skipped.isEmpty())
        result.status = ZipStatus::SomeSkipped;
    return result;
}

int ListArchive(const QString& archive, QList<ArchiveEntry>& entries) {
    entries.clear();
    if (!QFileInfo(archive).isFile())
        return ZipStatus::ArchiveNotFound;
    int error = 0;
    ZipHandle zip(zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error));
    if (!zip) {
        zip_error_t openError;
        zip_error_init_with_code(&openError, error);
        const int status = statusOf(&openError);
        zip_error_fini(&openError);
        return status;
    }
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0)
            return statusOf(zip_get_error(zip.get()));
        ArchiveEntry entry;
        entry.name = QString::fromUtf8(stat.name);
        entry.modified = QDateTime::fromSecsSinceEpoch(stat.mtime);
        entry.size = static_cast<qint64>(stat.size);
        entry.packed = static_cast<qint64>(stat.comp_size);
        entry.ratio = entry.size > 0 ? static_cast<int>(std::lround(
                                           100.0 * (1.0 - double(entry.packed) / double(entry.size))))
                                     : 0;
        entries.append(entry);
    }
    return ZipStatus::Success;
}

ZipProgress ZipMeters::progress(std::function<bool(qint64, qint64)> keepGoing) {
    ZipProgress calls;
    calls.counted = [this](int files, qint64 bytes) {
        const std::lock_guard lock(m_lock);
        m_now = {};
        m_now.N = files;
        m_now.total = bytes;
        m_before = m_soFar = 0;
    };
    calls.started = [this](const QString& name, qint64 size) {
        const std::lock_guard lock(m_lock);
        m_before = m_soFar;
        m_soFar += size;
        m_now.name = name;
        m_now.size = size;
        ++m_now.n;
        m_now.filePercent = 0;
    };
    calls.status = [this, keepGoing](qint64 doneOfEntry) {
        qint64 done = 0, total = 0;
        {
            const std::lock_guard lock(m_lock);
            m_now.filePercent = m_now.size > 0 ? static_cast<int>(doneOfEntry * 100 / m_now.size) : 100;
            done = m_before + doneOfEntry;
            total = m_now.total;
            m_now.done = done;
            m_now.totalPercent = total > 0 ? static_cast<int>(std::lround(done * 100.0 / total)) : 0;
        }
        return keepGoing ? keepGoing(done, total) : true;
    };
    return calls;
}

ZipMeters::Reading ZipMeters::read() const {
    const std::lock_guard lock(m_lock);
    return m_now;
}

} // namespace brl
