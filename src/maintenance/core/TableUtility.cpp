#include "maintenance/core/TableUtility.h"

#include "store/Schema.h"
#include "store/TableFiles.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/WorkingDirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace brl {

namespace {

constexpr int ErrorMessageSize = 150;
constexpr int IntegrityLines = 200;
constexpr int ProgressEveryRows = 1024;
constexpr int ProgressEveryOps = 20000;

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }
QString quoted(const QString& name) {
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// An SQLite connection of our own: the table utility works on files while the program's
// connection is closed, and needs the engine's error codes to tell damage from other failures.
class Db {
public:
    Db(const QString& path, bool writable, bool uris = false) {
        const int flags = (writable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) |
                          (uris ? SQLITE_OPEN_URI : 0);
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                         : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            throw Error(QStringLiteral("The table %1 cannot be opened: %2").arg(shown(path), message));
        }
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, 3000);
    }
    ~Db() { sqlite3_close_v2(m_db); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    sqlite3* handle() const { return m_db; }
    QString message() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }
    // Runs statements; returns the result code instead of throwing.
    int tryExec(const QString& sql) {
        return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    }
    void exec(const QString& sql) {
        if (tryExec(sql) != SQLITE_OK)
            throw Error(message());
    }

private:
    sqlite3* m_db = nullptr;
};

class Stmt {
public:
    Stmt(Db& db, const QString& sql) : m_db(db) {
        m_rc = sqlite3_prepare_v2(db.handle(), sql.toUtf8().constData(), -1, &m_stmt, nullptr);
    }
    ~Stmt() { sqlite3_finalize(m_stmt); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    bool prepared() const { return m_rc == SQLITE_OK && m_stmt; }
    int prepareCode() const { return m_rc; }
    void require() const {
        if (!prepared())
            throw Error(m_db.message());
    }
    sqlite3_stmt* handle() const { return m_stmt; }
    int step() { return sqlite3_step(m_stmt); }
    void reset() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    QString text(int column) const {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return t ? QString::fromUtf8(t) : QString();
    }
    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

private:
    Db& m_db;
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_OK;
};

// Damage, as opposed to a locked file or a full disk: the verdict is on the file.
bool isDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || rc == SQLITE_IOERR_SHORT_READ ||
           primary == SQLITE_FORMAT || primary == SQLITE_RANGE;
}

// Hands the routine's progress to SQLite's own, so a long integrity check can be cancelled.
class ProgressHook {
public:
    ProgressHook(Db& db, const Progress& progress) : m_db(db), m_progress(progress) {
        if (m_progress)
            sqlite3_progress_handler(m_db.handle(), ProgressEveryOps, &ProgressHook::call, this);
    }
    ~ProgressHook() { sqlite3_progress_handler(m_db.handle(), 0, nullptr, nullptr); }
    ProgressHook(const ProgressHook&) = delete;
    ProgressHook& operator=(const ProgressHook&) = delete;
    bool cancelled() const { return m_cancelled; }

private:
    static int call(void* self) {
        auto* hook = static_cast<ProgressHook*>(self);
        if (!hook->m_progress(++hook->m_ticks, 0)) {
            hook->m_cancelled = true;
            return 1;
        }
        return 0;
    }
    Db& m_db;
    const Progress& m_progress;
    qint64 m_ticks = 0;
    bool m_cancelled = false;
};

struct SchemaEntry {
    QString type, name, tableName, sql;
    qint64 rootPage = 0;
    qint64 rowid = 0;
};

// The entries of the file's header. The first try reads them as the engine does; when a
// statement in it no longer parses, they are read again as plain rows.
struct Header {
    std::vector<SchemaEntry> entries;
    bool parsed = true; // every statement in the header could be read by the engine
};

std::optional<Header> readHeader(Db& db) {
    Header header;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1) {
            header.parsed = false;
            db.tryExec(QStringLiteral("PRAGMA writable_schema = ON"));
        }
        Stmt q(db, QStringLiteral("SELECT type, name, tbl_name, rootpage, sql, rowid FROM sqlite_master"));
        if (!q.prepared()) {
            if (!isDamage(q.prepareCode()))
                throw Error(db.message());
            continue;
        }
        header.entries.clear();
        int rc;
        while ((rc = q.step()) == SQLITE_ROW)
            header.entries.push_back({q.text(0), q.text(1), q.text(2), q.text(4), q.integer(3),
                                      q.integer(5)});
        if (rc == SQLITE_DONE)
            return header;
        if (!isDamage(rc))
            throw Error(db.message());
    }
    return std::nullopt;
}

// The entry of the file's table: the one named like the file, else the file's only table.
const SchemaEntry* tableEntry(const Header& header, const QString& path) {
    const QString base = QFileInfo(path).completeBaseName();
    const SchemaEntry* only = nullptr;
    int tables = 0;
    for (const SchemaEntry& e : header.entries) {
        if (e.type != QLatin1String("table") || e.name.startsWith(QLatin1String("sqlite_")))
            continue;
        if (e.name.compare(base, Qt::CaseInsensitive) == 0)
            return &e;
        only = &e;
        ++tables;
    }
    return tables == 1 ? only : nullptr;
}

// The program's own table of that file name, when it is one.
const TableDef* programTable(const QString& path) {
    const QString file = QFileInfo(path).fileName();
    for (const TableDef& t : tableDefs())
        if (t.fileName.compare(file, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

struct Columns {
    QStringList names, types;
    int key = -1; // the INTEGER PRIMARY KEY column (the row's number)
};

std::optional<Columns> columnsOf(Db& db, const QString& table) {
    Stmt probe(db, QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(quoted(table)));
    if (!probe.prepared())
        return std::nullopt;
    Stmt q(db, QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)));
    if (!q.prepared())
        return std::nullopt;
    Columns c;
    int keys = 0, keyAt = -1;
    while (q.step() == SQLITE_ROW) {
        c.names << q.text(1);
        c.types << q.text(2);
        if (q.integer(5) > 0) {
            ++keys;
            keyAt = static_cast<int>(c.names.size()) - 1;
        }
    }
    if (c.names.isEmpty())
        return std::nullopt;
    if (keys == 1 && c.types.at(keyAt).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
        c.key = keyAt;
    return c;
}

QString cut(const QString& text) { return text.left(ErrorMessageSize); }

// The level of one line of the engine's integrity check, its text as a clerk reads it. The
// engine joins the findings of one tree walk into a single answer, so each line is judged on
// its own: a page that cannot be read must not pass for an index entry or a free page.
TableErrorRow classify(QString line) {
    line = line.simplified();
    static const QRegularExpression pageLine(
        QStringLiteral("^(?:Page (\\d+)|On tree page (\\d+)|Tree \\d+ page (\\d+))[ :]"));
    const auto onPage = pageLine.match(line);
    if (onPage.hasMatch()) {
        if (line.contains(QLatin1String("never used")))
            return {TableErrorCode::FreePages, VerifyIndexes, cut(line)};
        if (line.contains(QLatin1String("out of order")) || line.contains(QLatin1String("duplicate")))
            return {TableErrorCode::KeyOrder, VerifyData, cut(line)};
        static const QRegularExpression page(QStringLiteral("^Page (\\d+): (.*)$"));
        if (const auto m = page.match(line); m.hasMatch())
            line = QStringLiteral("Page %1 cannot be read (%2)").arg(m.captured(1), m.captured(2));
        return {TableErrorCode::PageDamaged, VerifyData, cut(line)};
    }
    // "row 5 missing from index bySerial", "wrong # of entries in index bySerial".
    if (line.contains(QLatin1String(" index "), Qt::CaseInsensitive))
        return {TableErrorCode::IndexEntries, VerifyIndexes, cut(line)};
    return {TableErrorCode::PageDamaged, VerifyData, cut(line)};
}

// The separate findings in one answer of the engine's integrity check.
QStringList integrityLines(const QString& answer) {
    QStringList lines;
    for (const QString& line : answer.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString l = line.trimmed();
        if (!l.isEmpty() && l != QLatin1String("ok") && !l.startsWith(QLatin1String("*** in database")))
            lines << l;
    }
    return lines;
}

quint32 bigEndian(const QByteArray& bytes, int at, int size) {
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | static_cast<quint8>(bytes.at(at + i));
    return value;
}

// The first 100 bytes of an SQLite file; empty when the file is not one.
QByteArray fileHeader(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The table %1 cannot be read: %2").arg(shown(path), file.errorString()));
    const QByteArray head = file.read(100);
    if (head.size() < 100 || !head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return {};
    return head;
}

// Reads every row that can be read, in key order, one statement step at a time. When a page
// cannot be read, the reading starts again after the last good row; when even that start
// fails, the next start that reads is searched (doubling, then halving), so one bad page costs
// only the rows on it.
class RowScan {
public:
    using OnRow = std::function<void(sqlite3_stmt* row, qint64 rowid)>;
    using OnGap = std::function<void(std::optional<qint64> lastGood, std::optional<qint64> resumedAt)>;

    RowScan(Db& db, const QString& table, const QStringList& columns) : m_db(db) {
        QStringList list{QStringLiteral("rowid")};
        for (const QString& c : columns)
            list << quoted(c);
        m_stmt = std::make_unique<Stmt>(
            db, QStringLiteral("SELECT %1 FROM %2 WHERE rowid >= ?1 ORDER BY rowid")
                    .arg(list.join(QLatin1String(", ")), quoted(table)));
        m_stmt->require();
    }

    void run(const OnRow& onRow, const OnGap& onGap, const Progress& progress, qint64 total) {
        std::optional<qint64> lastGood;
        qint64 rows = 0;
        runFrom(std::numeric_limits<qint64>::min(), lastGood, {}, 0, rows, onRow, onGap, progress, total);
    }

    // Reads from start on, the row before it being lastGood; stops before the first row at or
    // past until, or after limit rows (0: none). Returns where reading goes on, nothing at the
    // table's end. rows counts the rows read for the progress.
    std::optional<qint64> runFrom(qint64 start, std::optional<qint64>& lastGood, std::optional<qint64> until,
                                  qint64 limit, qint64& rows, const OnRow& onRow, const OnGap& onGap,
                                  const Progress& progress, qint64 total) {
        qint64 taken = 0;
        std::optional<qint64> stoppedAt;
        while (true) {
            bool readAny = false;
            const int rc = from(start, [&](sqlite3_stmt* s, qint64 id) {
                if (until && id >= *until) {
                    stoppedAt = id;
                    return false;
                }
                readAny = true;
                lastGood = id;
                onRow(s, id);
                if (++rows % ProgressEveryRows == 0 && progress && !progress(rows, total))
                    throw Cancelled();
                if (limit > 0 && ++taken >= limit) {
                    if (id == std::numeric_limits<qint64>::max())
                        return false;
                    stoppedAt = id + 1;
                    return false;
                }
                return true;
            });
            if (stoppedAt)
                return stoppedAt;
            if (rc == SQLITE_DONE)
                return std::nullopt;
            if (!isDamage(rc))
                throw Error(m_db.message());
            if (readAny && *lastGood < std::numeric_limits<qint64>::max()) {
                start = *lastGood + 1; // a fresh seek may pass where the walk could not
                continue;
            }
            // The seek itself lands on damage: find the first start after it that reads.
            const std::optional<qint64> resume = nextReadable(start);
            onGap(lastGood, resume);
            if (!resume)
                return std::nullopt;
            start = *resume;
        }
    }

private:
    // Steps the rows from start while each answers true; SQLITE_DONE also when each stopped.
    template <class F>
    int from(qint64 start, F&& each) {
        m_stmt->reset();
        sqlite3_bind_int64(m_stmt->handle(), 1, start);
        int rc;
        while ((rc = m_stmt->step()) == SQLITE_ROW) {
            // A row whose values cannot all be decoded shows as an error of the step itself.
            if (!each(m_stmt->handle(), sqlite3_column_int64(m_stmt->handle(), 0))) {
                rc = SQLITE_DONE;
                break;
            }
        }
        const int result = rc;
        m_stmt->reset();
        return result;
    }

    // Whether reading can begin at start (a row or the end comes back).
    bool readsFrom(qint64 start) {
        m_stmt->reset();
        sqlite3_bind_int64(m_stmt->handle(), 1, start);
        const int rc = m_stmt->step();
        m_stmt->reset();
        if (rc == SQLITE_ROW || rc == SQLITE_DONE)
            return true;
        if (!isDamage(rc))
            throw Error(m_db.message());
        return false;
    }

    std::optional<qint64> nextReadable(qint64 bad) {
        constexpr qint64 top = std::numeric_limits<qint64>::max();
        qint64 step = 1;
        qint64 good = 0;
        bool found = false;
        while (!found) {
            if (bad > top - step)
                return readsFrom(top) ? std::optional<qint64>(top) : std::nullopt;
            const qint64 probe = bad + step;
            if (readsFrom(probe)) {
                good = probe;
                found = true;
            } else {
                bad = probe;
                step = step > top / 2 ? top : step * 2;
            }
        }
        while (good - bad > 1) {
            const qint64 mid = bad + (good - bad) / 2;
            (readsFrom(mid) ? good : bad) = mid;
        }
        return good;
    }

    Db& m_db;
    std::unique_ptr<Stmt> m_stmt;
};

QString rangeText(std::optional<qint64> lastGood, std::optional<qint64> resumedAt) {
    if (!lastGood && !resumedAt)
        return QStringLiteral("every row");
    if (!lastGood)
        return QStringLiteral("the rows before id %1").arg(*resumedAt);
    if (!resumedAt)
        return QStringLiteral("the rows after id %1").arg(*lastGood);
    return QStringLiteral("the rows between id %1 and id %2").arg(*lastGood).arg(*resumedAt);
}

// The rows of the table itself: the engine would otherwise count the entries of its smallest
// index, which still answers when the table's own pages are lost.
qint64 countRows(Db& db, const QString& table, bool sound) {
    if (sound) {
        Stmt q(db, QStringLiteral("SELECT count(*) FROM %1 NOT INDEXED").arg(quoted(table)));
        if (q.prepared() && q.step() == SQLITE_ROW)
            return q.integer(0);
    }
    qint64 rows = 0;
    RowScan scan(db, table, {});
    scan.run([&](sqlite3_stmt*, qint64) { ++rows; }, [](auto, auto) {}, {}, 0);
    return rows;
}

int recordSizeOf(const QStringList& types) {
    int size = 0;
    for (const QString& t : types)
        size += fieldBytes(t);
    return size;
}

// A name that is free: the path itself, else the same with a number before the extension.
QString freeName(const QString& path) {
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return path;
    const QFileInfo info(path);
    for (int n = 2;; ++n) {
        const QString candidate = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                                  QString::number(n) + QLatin1Char('.') + info.suffix();
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

// Makes a new empty file under a name the repair knows beside the table; a file left there by
// a rebuild that was cut off before its swap was recorded is the repair's own and is replaced.
QString makeOwnFile(const QString& made) {
    QFile::remove(made + QStringLiteral("-journal"));
    if (::unlink(QFile::encodeName(made).constData()) != 0 && errno != ENOENT)
        throw Error(QStringLiteral("The file %1 cannot be replaced: %2")
                        .arg(shown(made), QString::fromLocal8Bit(std::strerror(errno))));
    const int fd = ::open(QFile::encodeName(made).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        throw Error(QStringLiteral("No new file can be made beside %1: %2")
                        .arg(shown(made), QString::fromLocal8Bit(std::strerror(errno))));
    ::close(fd);
    return made;
}

void syncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void syncFolderOf(const QString& path) { syncFile(QFileInfo(path).absolutePath()); }

bool journalBeside(const QString& path) {
    const QFileInfo journal(path + QStringLiteral("-journal"));
    return journal.exists() && journal.size() > 0;
}

// A rebuild's swap: the new table and the original trade names, with a record beside the table
// saying where the original goes and which file is the new one, so that a rebuild cut off at
// any point is carried through at the next start and the table's name never names nothing.
struct SwapRecord {
    QString backup;      // where the original is kept
    quint64 device = 0;  // the new table's file, known by its identity whatever its name
    quint64 inode = 0;
};

struct FileId {
    bool present = false;
    quint64 device = 0, inode = 0;
};

FileId fileId(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno == ENOENT)
            return {};
        throw Error(QStringLiteral("The file %1 cannot be checked: %2")
                        .arg(shown(path), QString::fromLocal8Bit(std::strerror(errno))));
    }
    if (!S_ISREG(st.st_mode))
        throw Error(QStringLiteral("%1 is not a file.").arg(shown(path)));
    return {true, static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

bool isRebuilt(const FileId& id, const SwapRecord& record) {
    return id.present && id.device == record.device && id.inode == record.inode;
}

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

void writeSwapRecord(const QString& tablePath, const SwapRecord& record) {
    const QString file = tablePath + QLatin1String(SwapSuffix);
    const QString draft = file + QStringLiteral(".new");
    const QByteArray text = QStringLiteral("backup %1\nrebuilt %2 %3\n")
                                .arg(record.backup)
                                .arg(record.device)
                                .arg(record.inode)
                                .toUtf8();
    const int fd = ::open(QFile::encodeName(draft).constData(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    bool written = fd >= 0 && ::write(fd, text.constData(), text.size()) == text.size() && ::fsync(fd) == 0;
    const int e = errno;
    if (fd >= 0)
        ::close(fd);
    if (written && ::rename(QFile::encodeName(draft).constData(), QFile::encodeName(file).constData()) != 0)
        written = false;
    if (!written) {
        QFile::remove(draft);
        throw Error(QStringLiteral("The rebuilt table cannot take the place of %1: %2")
                        .arg(shown(tablePath), errnoText(e ? e : errno)));
    }
    syncFolderOf(file);
}

// The record beside a table; the original may go only beside the table or into its repair
// folder, whatever the file says.
SwapRecord readSwapRecord(const QString& tablePath) {
    const QString file = tablePath + QLatin1String(SwapSuffix);
    QFile f(file);
    const auto unreadable = [&] {
        return Error(QStringLiteral("The record %1 of an unfinished table rebuild cannot be read. Keep "
                                    "the files beside %2 and call support.")
                         .arg(shown(file), QFileInfo(tablePath).fileName()));
    };
    if (!f.open(QIODevice::ReadOnly) || f.size() > 4096)
        throw unreadable();
    SwapRecord record;
    bool haveBackup = false, haveId = false;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(QLatin1String("backup "))) {
            record.backup = line.mid(7);
            haveBackup = true;
        } else if (line.startsWith(QLatin1String("rebuilt "))) {
            const QStringList parts = line.split(QLatin1Char(' '));
            bool a = false, b = false;
            if (parts.size() == 3) {
                record.device = parts.at(1).toULongLong(&a);
                record.inode = parts.at(2).toULongLong(&b);
            }
            haveId = a && b;
        }
    }
    const QString folder = QFileInfo(tablePath).absolutePath();
    const QFileInfo backup(record.backup);
    const QString backupFolder = backup.absolutePath();
    const bool placeAllowed = backup.isAbsolute() && !backup.fileName().isEmpty() &&
                              (backupFolder == folder || backupFolder == folder + QStringLiteral("/Repair"));
    if (!haveBackup || !haveId || !placeAllowed || backup.fileName().startsWith(QLatin1Char('.')))
        throw unreadable();
    return record;
}

// Gives a file a name no file has; moves on to a free variant of the name when it is taken.
QString moveToFree(const QString& from, const QString& to) {
    QString target = to;
    for (int attempt = 0; attempt < 100; ++attempt) {
        target = freeName(target);
        const int e = fileCalls().moveNoReplace(QFile::encodeName(from), QFile::encodeName(target));
        if (e == 0)
            return target;
        if (e != EEXIST)
            throw Error(QStringLiteral("The file %1 cannot be moved to %2: %3")
                            .arg(shown(from), shown(target), errnoText(e)));
    }
    throw Error(QStringLiteral("No free name for %1.").arg(shown(to)));
}

// Trades the names of two files in one step; 0, or the errno (EINVAL and the like where the
// file system cannot).
int exchangeNames(const QString& a, const QString& b) {
    if (::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(),
                    RENAME_EXCHANGE) != 0)
        return errno;
    syncFolderOf(b);
    return 0;
}

bool exchangeRefused(int e) { return e == EINVAL || e == ENOSYS || e == ENOTSUP; }

// How a recorded swap ended: the new table in place and the original kept, or the original back.
struct SwapEnd {
    bool rebuiltInPlace = false;
    QString backup; // where the original is kept, when the new table is in place
};

// Carries a recorded swap through from wherever it stopped.
SwapEnd completeSwap(const QString& tablePath) {
    const SwapRecord record = readSwapRecord(tablePath);
    const QString rebuilt = tablePath + QLatin1String(RebuiltSuffix);
    for (const QString& f : {tablePath, rebuilt})
        if (journalBeside(f))
            throw Error(QStringLiteral("A journal lies beside %1 in the middle of a table rebuild. Keep the "
                                       "files as they are and call support.").arg(shown(f)));
    const FileId table = fileId(tablePath);
    FileId other = fileId(rebuilt);
    SwapEnd end{true, record.backup};
    QString& backup = end.backup;
    if (isRebuilt(table, record)) {
        // The new table is in place; the original has the rebuilt file's name until it moves on.
        if (other.present)
            backup = moveToFree(rebuilt, record.backup);
    } else if (table.present) {
        if (isRebuilt(other, record)) {
            const int e = exchangeNames(rebuilt, tablePath);
            if (e == 0) {
                backup = moveToFree(rebuilt, record.backup);
            } else if (exchangeRefused(e)) {
                // Without a swap in one step the record carries the moment the name is free.
                backup = moveToFree(tablePath, record.backup);
                if (const int m = fileCalls().moveNoReplace(QFile::encodeName(rebuilt), QFile::encodeName(tablePath));
                    m != 0)
                    throw Error(QStringLiteral("The rebuilt table cannot take the place of %1: %2")
                                    .arg(shown(tablePath), errnoText(m)));
            } else {
                throw Error(QStringLiteral("The rebuilt table cannot take the place of %1: %2")
                                .arg(shown(tablePath), errnoText(e)));
            }
        }
        else
            end = {}; // the new file is gone: the original stays where it is
    } else if (isRebuilt(other, record)) {
        // Cut off between moving the original away and moving the new table in.
        if (const int m = fileCalls().moveNoReplace(QFile::encodeName(rebuilt), QFile::encodeName(tablePath)); m != 0)
            throw Error(QStringLiteral("The rebuilt table cannot take the place of %1: %2")
                            .arg(shown(tablePath), errnoText(m)));
    } else if (fileId(record.backup).present) {
        // Neither the table nor the new file is there: the original goes back.
        if (const int m = fileCalls().moveNoReplace(QFile::encodeName(record.backup), QFile::encodeName(tablePath));
            m != 0)
            throw Error(QStringLiteral("The table %1 cannot be put back from %2: %3")
                            .arg(shown(tablePath), shown(record.backup), errnoText(m)));
        end = {};
    } else {
        throw Error(QStringLiteral("The table %1, its rebuilt file and its backup %2 are all missing.")
                        .arg(shown(tablePath), shown(record.backup)));
    }
    if (::unlink(QFile::encodeName(tablePath + QLatin1String(SwapSuffix)).constData()) != 0 && errno != ENOENT)
        throw Error(QStringLiteral("The record %1 cannot be removed: %2")
                        .arg(shown(tablePath + QLatin1String(SwapSuffix)), errnoText(errno)));
    syncFolderOf(tablePath);
    return end;
}

// Whether a value fits its declared field: text no longer than CHAR(n), whole numbers in
// INTEGER fields, ISO dates and times, 0 or 1 in BOOLEAN fields. Empty when it fits.
// Whether text follows a pattern of 'd' (a digit) and literal characters; ' ' also takes 'T'.
bool shaped(const char* text, const char* pattern) {
    for (; *pattern; ++pattern, ++text) {
        const char c = *text;
        if (*pattern == 'd' ? (c < '0' || c > '9') : (c != *pattern && !(*pattern == ' ' && c == 'T')))
            return false;
    }
    return true;
}

bool digitsOnly(const char* text, int size) {
    if (size <= 0)
        return false;
    for (int i = 0; i < size; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

class FieldRule {
public:
    explicit FieldRule(const QString& declared) {
        static const QRegularExpression charType(QStringLiteral("^\\s*(?:VAR)?CHAR\\s*\\(\\s*(\\d+)\\s*\\)\\s*$"),
                                                 QRegularExpression::CaseInsensitiveOption);
        const QString t = declared.trimmed().toUpper();
        if (const auto m = charType.match(declared); m.hasMatch()) {
            m_kind = Kind::Char;
            m_size = m.captured(1).toInt();
        } else if (t == QLatin1String("INTEGER") || t == QLatin1String("SMALLINT")) {
            m_kind = Kind::Integer;
        } else if (t == QLatin1String("DATE")) {
            m_kind = Kind::Date;
        } else if (t == QLatin1String("TIMESTAMP")) {
            m_kind = Kind::Timestamp;
        } else if (t == QLatin1String("BOOLEAN")) {
            m_kind = Kind::Boolean;
        }
    }

    bool checks() const { return m_kind != Kind::Any; }

    bool fits(sqlite3_value* v) const {
        const int type = sqlite3_value_type(v);
        if (type == SQLITE_NULL || m_kind == Kind::Any)
            return true;
        switch (m_kind) {
        case Kind::Char: {
            if (type == SQLITE_BLOB)
                return false;
            const int bytes = sqlite3_value_bytes(v);
            if (bytes <= m_size)
                return true;
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
            return QString::fromUtf8(text, bytes).size() <= m_size;
        }
        case Kind::Integer:
            return type == SQLITE_INTEGER;
        case Kind::Boolean:
            return type == SQLITE_INTEGER &&
                   (sqlite3_value_int64(v) == 0 || sqlite3_value_int64(v) == 1);
        case Kind::Date:
        case Kind::Timestamp: {
            if (type != SQLITE_TEXT)
                return false;
            // Checked by hand: this runs for every date of every row.
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
            const int bytes = sqlite3_value_bytes(v);
            if (m_kind == Kind::Date)
                return bytes == 10 && shaped(text, "dddd-dd-dd");
            return (bytes == 16 && shaped(text, "dddd-dd-dd dd:dd")) ||
                   (bytes >= 19 && shaped(text, "dddd-dd-dd dd:dd:dd") &&
                    (bytes == 19 || (text[19] == '.' && digitsOnly(text + 20, bytes - 20))));
        }
        case Kind::Any:
            break;
        }
        return true;
    }

private:
    enum class Kind { Any, Char, Integer, Date, Timestamp, Boolean };
    Kind m_kind = Kind::Any;
    int m_size = 0;
};

// A side table for rejected rows: inside the file, a table named like the rebuilt one, so
// several tables' rejects share one file and nothing earlier is overwritten.
class RejectTable {
public:
    RejectTable(QString path, const TableStructure& s, bool withReason)
        : m_path(std::move(path)), m_structure(s), m_withReason(withReason) {}

    void add(sqlite3_stmt* row, const QString& reason) {
        open();
        const int n = static_cast<int>(m_structure.fields.size());
        for (int i = 0; i < n; ++i)
            sqlite3_bind_value(m_insert->handle(), i + 1, sqlite3_column_value(row, i + 1));
        QByteArray why = reason.left(ErrorMessageSize).toUtf8();
        if (m_withReason)
            sqlite3_bind_text(m_insert->handle(), n + 1, why.constData(), static_cast<int>(why.size()),
                              SQLITE_TRANSIENT);
        const int rc = m_insert->step();
        m_insert->reset();
        if (rc != SQLITE_DONE)
            throw Error(QStringLiteral("The rejected row cannot be kept in %1: %2")
                            .arg(shown(m_path), m_db->message()));
        ++m_count;
    }
    qint64 count() const { return m_count; }
    bool used() const { return m_db != nullptr; }
    void commit() {
        if (m_db)
            m_db->exec(QStringLiteral("COMMIT"));
    }

private:
    void open() {
        if (m_db)
            return;
        m_db = std::make_unique<Db>(m_path, true);
        m_db->exec(QStringLiteral("BEGIN IMMEDIATE"));
        QStringList columns, params;
        for (int i = 0; i < m_structure.fields.size(); ++i) {
            columns << quoted(m_structure.fields.at(i)) + QLatin1Char(' ') + m_structure.declaredTypes.at(i);
            params << QStringLiteral("?");
        }
        QStringList names;
        for (const QString& f : m_structure.fields)
            names << quoted(f);
        if (m_withReason) {
            columns << QStringLiteral("\"Problem\" CHAR(150)");
            names << QStringLiteral("\"Problem\"");
            params << QStringLiteral("?");
        }
        m_db->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                       .arg(quoted(m_structure.tableName), columns.join(QLatin1String(", "))));
        m_insert = std::make_unique<Stmt>(*m_db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                     .arg(quoted(m_structure.tableName),
                                                          names.join(QLatin1String(", ")),
                                                          params.join(QLatin1String(", "))));
        if (!m_insert->prepared())
            throw Error(QStringLiteral("The rejected rows cannot be kept in %1: %2")
                            .arg(shown(m_path), m_db->message()));
    }

    QString m_path;
    const TableStructure& m_structure;
    bool m_withReason;
    std::unique_ptr<Db> m_db;
    std::unique_ptr<Stmt> m_insert;
    qint64 m_count = 0;
};

// Reads a table's rows straight from the pages of its file, for rows its tree no longer reaches
// (a damaged root or inner page). Every leaf page of a table is read that belongs to no other
// table's tree and is not on the list of free pages; a cell that does not parse, or holds more
// fields than the table has, is passed over. The file is only read.
class PageSalvage {
public:
    struct Value {
        int type = SQLITE_NULL;
        qint64 integer = 0;
        double real = 0;
        QByteArray bytes;
    };
    using OnRow = std::function<void(qint64 rowid, const std::vector<Value>& values)>;

    PageSalvage(const QString& path, int fieldCount, int keyField)
        : m_file(path), m_fields(fieldCount), m_key(keyField) {}

    // otherRoots: the root pages of the file's other tables.
    void run(const std::vector<qint64>& otherRoots, const OnRow& onRow) {
        if (!m_file.open(QIODevice::ReadOnly))
            return;
        m_size = m_file.size();
        m_data = m_file.map(0, m_size);
        if (!m_data || m_size < 100)
            return;
        try {
            m_pageSize = u16(16) == 1 ? 65536 : u16(16);
            const int reserved = u8(20);
            if (m_pageSize < 512 || (m_pageSize & (m_pageSize - 1)) != 0 || u32(56) != 1 /* UTF-8 */)
                return;
            m_usable = m_pageSize - reserved;
        } catch (const Unparsable&) {
            return;
        }
        m_pages = m_size / m_pageSize;
        m_taken.assign(static_cast<size_t>(m_pages + 1), 0);
        markTree(1, 0);
        for (qint64 root : otherRoots)
            markTree(root, 0);
        markFreeList();
        for (qint64 page = 2; page <= m_pages; ++page)
            if (!m_taken[static_cast<size_t>(page)])
                readLeaf(page, onRow);
    }

private:
    struct Unparsable {};

    int u8(qint64 at) const {
        if (at < 0 || at >= m_size)
            throw Unparsable();
        return m_data[at];
    }
    int u16(qint64 at) const { return (u8(at) << 8) | u8(at + 1); }
    quint32 u32(qint64 at) const { return (quint32(u16(at)) << 16) | quint32(u16(at + 2)); }
    qint64 varint(qint64& at, qint64 end) const {
        quint64 v = 0;
        for (int i = 0; i < 9; ++i) {
            if (at >= end)
                throw Unparsable();
            const int b = u8(at++);
            if (i == 8)
                return static_cast<qint64>((v << 8) | quint64(b));
            v = (v << 7) | quint64(b & 0x7f);
            if (!(b & 0x80))
                break;
        }
        return static_cast<qint64>(v);
    }
    qint64 base(qint64 page) const { return (page - 1) * m_pageSize; }
    qint64 header(qint64 page) const { return base(page) + (page == 1 ? 100 : 0); }
    bool valid(qint64 page) const { return page >= 1 && page <= m_pages; }

    void markTree(qint64 page, int depth) {
        if (!valid(page) || m_taken[static_cast<size_t>(page)] || depth > 64)
            return;
        m_taken[static_cast<size_t>(page)] = 1;
        try {
            const qint64 h = header(page);
            const int type = u8(h);
            if (type != 0x05 && type != 0x02)
                return;
            const int cells = u16(h + 3);
            for (int c = 0; c < cells; ++c)
                markTree(u32(base(page) + u16(h + 12 + 2 * c)), depth + 1);
            markTree(u32(h + 8), depth + 1);
        } catch (const Unparsable&) {
        }
    }

    void markFreeList() {
        try {
            qint64 trunk = u32(32);
            for (qint64 guard = 0; valid(trunk) && guard < m_pages; ++guard) {
                m_taken[static_cast<size_t>(trunk)] = 1;
                const qint64 count = std::min<qint64>(u32(base(trunk) + 4), (m_usable - 8) / 4);
                for (qint64 i = 0; i < count; ++i)
                    if (const qint64 leaf = u32(base(trunk) + 8 + 4 * i); valid(leaf))
                        m_taken[static_cast<size_t>(leaf)] = 1;
                trunk = u32(base(trunk));
            }
        } catch (const Unparsable&) {
        }
    }

    // How much of a payload stays on the leaf page itself.
    qint64 localSize(qint64 payload) const {
        const qint64 x = m_usable - 35;
        if (payload <= x)
            return payload;
        const qint64 m = ((m_usable - 12) * 32 / 255) - 23;
        const qint64 k = m + ((payload - m) % (m_usable - 4));
        return k <= x ? k : m;
    }

    void readLeaf(qint64 page, const OnRow& onRow) {
        const qint64 h = header(page);
        try {
            if (u8(h) != 0x0d)
                return;
            const int cells = u16(h + 3);
            const qint64 pointers = h + 8;
            if (pointers + 2 * cells > base(page) + m_usable)
                return;
            for (int c = 0; c < cells; ++c) {
                try {
                    readCell(page, u16(pointers + 2 * c), onRow);
                } catch (const Unparsable&) {
                }
            }
        } catch (const Unparsable&) {
        }
    }

    void readCell(qint64 page, int offset, const OnRow& onRow) {
        const qint64 end = base(page) + m_usable;
        qint64 at = base(page) + offset;
        if (offset < 8 || at >= end)
            throw Unparsable();
        const qint64 payloadSize = varint(at, end);
        const qint64 rowid = varint(at, end);
        if (payloadSize < 1 || payloadSize > 1'000'000'000)
            throw Unparsable();
        const qint64 local = localSize(payloadSize);
        if (at + local > end)
            throw Unparsable();
        QByteArray payload(reinterpret_cast<const char*>(m_data + at), static_cast<qsizetype>(local));
        if (payloadSize > local) {
            qint64 next = u32(at + local);
            for (qint64 guard = 0; payload.size() < payloadSize; ++guard) {
                if (!valid(next) || guard > m_pages)
                    throw Unparsable();
                const qint64 take = std::min<qint64>(m_usable - 4, payloadSize - payload.size());
                if (base(next) + 4 + take > m_size)
                    throw Unparsable();
                payload.append(reinterpret_cast<const char*>(m_data + base(next) + 4), static_cast<qsizetype>(take));
                next = u32(base(next));
            }
        }
        onRow(rowid, record(payload, rowid));
    }

    // The values of one record; the row's own number stands in the key field.
    std::vector<Value> record(const QByteArray& payload, qint64 rowid) const {
        const auto* p = reinterpret_cast<const unsigned char*>(payload.constData());
        const qint64 size = payload.size();
        qint64 at = 0;
        const auto var = [&](qint64& pos, qint64 end) {
            quint64 v = 0;
            for (int i = 0; i < 9; ++i) {
                if (pos >= end)
                    throw Unparsable();
                const int b = p[pos++];
                if (i == 8)
                    return static_cast<qint64>((v << 8) | quint64(b));
                v = (v << 7) | quint64(b & 0x7f);
                if (!(b & 0x80))
                    break;
            }
            return static_cast<qint64>(v);
        };
        const qint64 headerSize = var(at, size);
        if (headerSize < 1 || headerSize > size)
            throw Unparsable();
        std::vector<qint64> types;
        while (at < headerSize)
            types.push_back(var(at, headerSize));
        if (types.empty() || static_cast<int>(types.size()) > m_fields)
            throw Unparsable();
        std::vector<Value> values(static_cast<size_t>(m_fields));
        qint64 body = headerSize;
        for (size_t i = 0; i < types.size(); ++i) {
            const qint64 t = types[i];
            Value& v = values[i];
            const auto need = [&](qint64 n) {
                if (n < 0 || body + n > size)
                    throw Unparsable();
            };
            const auto bigEndianInt = [&](int n) {
                need(n);
                qint64 x = (p[body] & 0x80) ? -1 : 0;
                for (int k = 0; k < n; ++k)
                    x = static_cast<qint64>((static_cast<quint64>(x) << 8) | p[body + k]);
                body += n;
                return x;
            };
            if (t == 0) {
                v.type = SQLITE_NULL;
            } else if (t >= 1 && t <= 6) {
                static constexpr int widths[] = {0, 1, 2, 3, 4, 6, 8};
                v.type = SQLITE_INTEGER;
                v.integer = bigEndianInt(widths[t]);
            } else if (t == 7) {
                const qint64 bits = bigEndianInt(8);
                v.type = SQLITE_FLOAT;
                std::memcpy(&v.real, &bits, sizeof v.real);
            } else if (t == 8 || t == 9) {
                v.type = SQLITE_INTEGER;
                v.integer = t - 8;
            } else if (t >= 12) {
                const qint64 n = (t - (t % 2 ? 13 : 12)) / 2;
                need(n);
                v.type = t % 2 ? SQLITE_TEXT : SQLITE_BLOB;
                v.bytes = QByteArray(reinterpret_cast<const char*>(p + body), static_cast<qsizetype>(n));
                body += n;
            } else {
                throw Unparsable();
            }
        }
        if (m_key >= 0 && m_key < m_fields && values[static_cast<size_t>(m_key)].type == SQLITE_NULL) {
            values[static_cast<size_t>(m_key)].type = SQLITE_INTEGER;
            values[static_cast<size_t>(m_key)].integer = rowid;
        }
        return values;
    }

    QFile m_file;
    int m_fields;
    int m_key;
    const uchar* m_data = nullptr;
    qint64 m_size = 0;
    qint64 m_pageSize = 0, m_usable = 0, m_pages = 0;
    std::vector<char> m_taken;
};

// The rows salvaged from pages, held in a scratch table of the same column names so that they
// are read like any other rows.
class SalvagedRows {
public:
    SalvagedRows(const QStringList& fileColumns) : m_db(QStringLiteral(":memory:"), true) {
        QStringList columns, params{QStringLiteral("?1")};
        for (int i = 0; i < fileColumns.size(); ++i) {
            columns << quoted(fileColumns.at(i));
            params << QStringLiteral("?%1").arg(i + 2);
        }
        m_db.exec(QStringLiteral("CREATE TABLE salvage (%1)").arg(columns.join(QLatin1String(", "))));
        m_insert = std::make_unique<Stmt>(m_db, QStringLiteral("INSERT OR IGNORE INTO salvage (rowid, %1) VALUES (%2)")
                                                    .arg(columns.join(QLatin1String(", ")),
                                                         params.join(QLatin1String(", "))));
        m_insert->require();
        m_db.exec(QStringLiteral("BEGIN"));
    }

    void add(qint64 rowid, const std::vector<PageSalvage::Value>& values) {
        sqlite3_stmt* q = m_insert->handle();
        sqlite3_bind_int64(q, 1, rowid);
        for (size_t i = 0; i < values.size(); ++i) {
            const PageSalvage::Value& v = values[i];
            const int at = static_cast<int>(i) + 2;
            switch (v.type) {
            case SQLITE_INTEGER: sqlite3_bind_int64(q, at, v.integer); break;
            case SQLITE_FLOAT: sqlite3_bind_double(q, at, v.real); break;
            case SQLITE_TEXT:
                sqlite3_bind_text(q, at, v.bytes.constData(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
                break;
            case SQLITE_BLOB:
                sqlite3_bind_blob(q, at, v.bytes.constData(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
                break;
            default: sqlite3_bind_null(q, at); break;
            }
        }
        m_insert->step();
        m_insert->reset();
    }

    // Steps the rows in key order: rowid first, then the columns asked for.
    void each(const QStringList& columns, const std::function<void(sqlite3_stmt*, qint64)>& onRow) {
        QStringList list{QStringLiteral("rowid")};
        for (const QString& c : columns)
            list << quoted(c);
        Stmt q(m_db, QStringLiteral("SELECT %1 FROM salvage ORDER BY rowid").arg(list.join(QLatin1String(", "))));
        q.require();
        while (q.step() == SQLITE_ROW)
            onRow(q.handle(), q.integer(0));
    }

private:
    Db m_db;
    std::unique_ptr<Stmt> m_insert;
};

// The rows the table is known to hold: its own count where its pages all read, else the
// entries of its fullest index (an index keeps one entry for each row).
qint64 rowsKnown(Db& db, const QString& table) {
    {
        Stmt q(db, QStringLiteral("SELECT count(*) FROM %1 NOT INDEXED").arg(quoted(table)));
        if (q.prepared() && q.step() == SQLITE_ROW)
            return q.integer(0);
    }
    qint64 known = 0;
    QStringList indexes;
    {
        Stmt q(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 COLLATE NOCASE"));
        if (q.prepared()) {
            const QByteArray name = table.toUtf8();
            sqlite3_bind_text(q.handle(), 1, name.constData(), -1, SQLITE_TRANSIENT);
            while (q.step() == SQLITE_ROW)
                indexes << q.text(0);
        }
    }
    for (const QString& index : indexes) {
        // count(*) may still be answered from the table when its rows are small; the row numbers
        // are in every index entry, so this one is read from the index alone.
        Stmt q(db, QStringLiteral("SELECT count(rowid) FROM %1 INDEXED BY %2").arg(quoted(table), quoted(index)));
        if (q.prepared() && q.step() == SQLITE_ROW)
            known = std::max(known, q.integer(0));
    }
    return known;
}

// The source of a rebuild opened for reading: the file itself, or (when its own structure
// cannot be read) a scratch copy whose header carries the borrowed structure.
struct Source {
    std::unique_ptr<Db> db;
    QString path;        // the file db reads
    QString table;
    QStringList columns; // the columns read, in the order of the new table
    QString scratch;     // the copy to remove afterwards
    qint64 sequence = 0; // the table's last handed-out number, as far as it can be read
    QStringList fileColumns; // the columns as the file's rows hold them, in their order
    int key = -1;            // the one that is the row's own number
    qint64 root = 0;         // the table's root page
    ~Source() {
        db.reset();
        if (!scratch.isEmpty()) {
            QFile::remove(scratch);
            QFile::remove(scratch + QStringLiteral("-journal"));
        }
    }
};

qint64 sequenceOf(Db& db, const QString& table) {
    Stmt q(db, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?1 COLLATE NOCASE"));
    if (!q.prepared())
        return 0;
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(q.handle(), 1, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    return q.step() == SQLITE_ROW ? q.integer(0) : 0;
}

void openSource(Source& source, const QString& path, const TableStructure& target) {
    source.db = std::make_unique<Db>(path, false);
    source.path = path;
    const std::optional<Header> header = readHeader(*source.db);
    const SchemaEntry* entry = header ? tableEntry(*header, path) : nullptr;
    if (!entry)
        throw Error(QStringLiteral("The rows of %1 cannot be found: the table cannot be rebuilt.")
                        .arg(shown(path)));
    const std::optional<Columns> own = columnsOf(*source.db, entry->name);
    source.sequence = sequenceOf(*source.db, entry->name);
    source.root = entry->rootPage;
    if (own) {
        source.fileColumns = own->names;
        source.key = own->key;
        // Columns are matched by name; a field the file lacks is read as empty.
        source.table = entry->name;
        for (const QString& f : target.fields)
            source.columns << (own->names.contains(f, Qt::CaseInsensitive) ? f : QString());
        return;
    }
    // The file's own structure is unreadable: a copy of it gets the borrowed one in its header,
    // which the engine then reads the rows by.
    const qint64 root = entry->rootPage;
    source.db.reset();
    source.scratch = path + QLatin1String(BorrowedSuffix);
    QFile::remove(source.scratch);
    if (!QFile::copy(path, source.scratch))
        throw Error(QStringLiteral("The table %1 cannot be copied for the rebuild.").arg(shown(path)));
    {
        Db scratch(source.scratch, true);
        scratch.exec(QStringLiteral("PRAGMA writable_schema = ON"));
        Stmt put(scratch, QStringLiteral("UPDATE sqlite_master SET name = ?1, tbl_name = ?1, sql = ?2 "
                                         "WHERE type = 'table' AND rootpage = ?3"));
        put.require();
        const QByteArray name = target.tableName.toUtf8(), sql = target.createTable.toUtf8();
        sqlite3_bind_text(put.handle(), 1, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(put.handle(), 2, sql.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(put.handle(), 3, root);
        if (put.step() != SQLITE_DONE)
            throw Error(scratch.message());
        // Indexes and triggers of the old structure are not needed to read the rows.
        scratch.tryExec(QStringLiteral("DELETE FROM sqlite_master WHERE type IN ('index', 'trigger')"));
    }
    source.db = std::make_unique<Db>(source.scratch, false);
    source.path = source.scratch;
    const std::optional<Columns> borrowed = columnsOf(*source.db, target.tableName);
    if (!borrowed)
        throw Error(QStringLiteral("The borrowed structure does not fit the rows of %1.").arg(shown(path)));
    source.fileColumns = borrowed->names;
    source.key = borrowed->key;
    source.table = target.tableName;
    source.columns = target.fields;
}

// The source file attached read-only to the connection that builds the new table, so that
// rows can be copied by the engine; false when it cannot be (the rows are then read one by one).
constexpr auto SourceSchema = "rebuild_source";
bool attachSource(Db& out, const QString& path) {
    Stmt attach(out, QStringLiteral("ATTACH DATABASE ?1 AS %1").arg(QLatin1String(SourceSchema)));
    if (!attach.prepared())
        return false;
    const QByteArray uri = QByteArrayLiteral("file:") + QUrl::toPercentEncoding(path, "/") +
                           QByteArrayLiteral("?mode=ro");
    sqlite3_bind_text(attach.handle(), 1, uri.constData(), static_cast<int>(uri.size()), SQLITE_TRANSIENT);
    return attach.step() == SQLITE_DONE;
}

// Copies the rows of one block of row numbers from the attached source into the new table in
// one statement. The block is read first on the source's own connection, every value decoded
// and checked against its field: damage found there cannot touch the new table's transaction
// (the engine stops writing in a transaction once it has met a damaged page), and the copy then
// reads the same bytes again. A repeated key fails the copy, which is taken back whole.
class BlockCopy {
public:
    static constexpr qint64 Rows = 8192;

    struct Outcome {
        bool copied = false;        // the block is in the new table (rows may be 0: the end)
        qint64 rows = 0;
        std::optional<qint64> last; // the block's last row number, when its rows all read and fit
        bool more = false;          // the block was full: rows may follow it
    };

    BlockCopy(Db& out, bool attached, Db& sourceDb, const Source& source, const TableStructure& target,
              const std::vector<FieldRule>& rules)
        : m_out(out), m_source(sourceDb) {
        if (!attached)
            return;
        QStringList names, values, read;
        for (int i = 0; i < target.fields.size(); ++i) {
            names << quoted(target.fields.at(i));
            const QString& column = source.columns.at(i);
            if (column.isEmpty()) {
                values << QStringLiteral("NULL");
                continue;
            }
            values << quoted(column);
            read << quoted(column);
            const FieldRule& rule = rules[static_cast<size_t>(i)];
            m_rules.push_back(rule.checks() ? &rule : nullptr);
        }
        if (read.isEmpty() ||
            sqlite3_create_function_v2(sourceDb.handle(), "rebuild_fits", static_cast<int>(m_rules.size()),
                                       SQLITE_UTF8 | SQLITE_DIRECTONLY, this, &BlockCopy::fitsCall,
                                       nullptr, nullptr, nullptr) != SQLITE_OK)
            return;
        m_probe = std::make_unique<Stmt>(
            sourceDb, QStringLiteral("SELECT count(*), max(r), min(f) FROM (SELECT rowid AS r, rebuild_fits(%1) AS f "
                                     "FROM %2 WHERE rowid >= ?1 ORDER BY rowid LIMIT ?2)")
                          .arg(read.join(QLatin1String(", ")), quoted(source.table)));
        m_copy = std::make_unique<Stmt>(
            out, QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM %4.%5 WHERE rowid BETWEEN ?1 AND ?2 "
                                "ORDER BY rowid")
                     .arg(quoted(target.tableName), names.join(QLatin1String(", ")),
                          values.join(QLatin1String(", ")), QLatin1String(SourceSchema), quoted(source.table)));
        m_usable = m_probe->prepared() && m_copy->prepared();
    }
    ~BlockCopy() {
        m_probe.reset();
        m_copy.reset();
        if (!m_rules.empty())
            sqlite3_create_function_v2(m_source.handle(), "rebuild_fits", static_cast<int>(m_rules.size()),
                                       SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    BlockCopy(const BlockCopy&) = delete;
    BlockCopy& operator=(const BlockCopy&) = delete;

    bool usable() const { return m_usable; }

    Outcome copy(qint64 start) {
        Outcome outcome;
        sqlite3_bind_int64(m_probe->handle(), 1, start);
        sqlite3_bind_int64(m_probe->handle(), 2, Rows);
        const int probed = m_probe->step();
        const qint64 count = probed == SQLITE_ROW ? m_probe->integer(0) : 0;
        const qint64 last = m_probe->integer(1);
        m_probe->reset();
        if (probed != SQLITE_ROW)
            return outcome; // damage or a value that does not fit: the caller reads row by row // damage: the caller reads past it row by row
        if (count == 0) {
            outcome.copied = true;
            return outcome;
        }
        outcome.last = last;
        outcome.more = count >= Rows;
        m_out.exec(QStringLiteral("SAVEPOINT rebuild_block"));
        sqlite3_bind_int64(m_copy->handle(), 1, start);
        sqlite3_bind_int64(m_copy->handle(), 2, last);
        const int rc = m_copy->step();
        const qint64 copied = sqlite3_changes64(m_out.handle());
        m_copy->reset();
        if (rc == SQLITE_DONE && copied == count) {
            m_out.exec(QStringLiteral("RELEASE rebuild_block"));
            outcome.copied = true;
            outcome.rows = copied;
            return outcome;
        }
        if (sqlite3_get_autocommit(m_out.handle()))
            throw Error(QStringLiteral("The rebuilt table cannot be written: %1").arg(m_out.message()));
        m_out.exec(QStringLiteral("ROLLBACK TO rebuild_block"));
        m_out.exec(QStringLiteral("RELEASE rebuild_block"));
        return outcome;
    }

private:
    static void fitsCall(sqlite3_context* context, int count, sqlite3_value** values) {
        const auto* self = static_cast<const BlockCopy*>(sqlite3_user_data(context));
        for (int i = 0; i < count; ++i)
            if (const FieldRule* rule = self->m_rules[static_cast<size_t>(i)]; rule && !rule->fits(values[i])) {
                sqlite3_result_error(context, "A value does not fit its field.", -1);
                return;
            }
        sqlite3_result_int(context, 1);
    }

    Db& m_out;
    Db& m_source;
    std::vector<const FieldRule*> m_rules; // per column read; none where anything fits
    std::unique_ptr<Stmt> m_probe, m_copy;
    bool m_usable = false;
};

// Renames the borrowed table inside statements so the new table keeps its own name.
TableStructure underName(TableStructure s, const QString& name) {
    if (s.tableName.compare(name, Qt::CaseSensitive) == 0)
        return s;
    // Built in a scratch database so the engine itself rewrites every statement.
    Db scratch(QStringLiteral(":memory:"), true);
    scratch.exec(s.createTable);
    for (const QString& sql : s.indexes + s.others)
        scratch.tryExec(sql);
    scratch.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoted(s.tableName), quoted(name)));
    Stmt q(scratch, QStringLiteral("SELECT type, sql FROM sqlite_master WHERE sql IS NOT NULL "
                                   "AND name NOT LIKE 'sqlite_%' ORDER BY rowid"));
    q.require();
    TableStructure renamed = s;
    renamed.tableName = name;
    renamed.indexes.clear();
    renamed.others.clear();
    while (q.step() == SQLITE_ROW) {
        const QString type = q.text(0);
        if (type == QLatin1String("table"))
            renamed.createTable = q.text(1);
        else if (type == QLatin1String("index"))
            renamed.indexes << q.text(1);
        else
            renamed.others << q.text(1);
    }
    return renamed;
}

} // namespace

int fieldBytes(const QString& declaredType) {
    static const QRegularExpression charType(QStringLiteral("CHAR\\s*\\(\\s*(\\d+)\\s*\\)"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (const auto m = charType.match(declaredType); m.hasMatch())
        return m.captured(1).toInt();
    const QString t = declaredType.trimmed().toUpper();
    if (t == QLatin1String("TIMESTAMP") || t == QLatin1String("REAL") || t == QLatin1String("DOUBLE"))
        return 8;
    if (t == QLatin1String("BOOLEAN"))
        return 1;
    if (t == QLatin1String("SMALLINT"))
        return 2;
    return 4; // INTEGER, AUTOINC, DATE
}

TableCheck checkTable(const QString& path, const Progress& progress) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw Error(QStringLiteral("Table not found."));
    TableCheck check;
    check.properties.tableName = info.completeBaseName();
    auto fail = [&](int code, int level, const QString& message) {
        check.errors.push_back({code, level, cut(message)});
        check.status = std::max(check.status, level);
    };
    const QByteArray head = fileHeader(path);
    if (head.isEmpty()) {
        fail(TableErrorCode::NotATableFile, VerifyUnrepairable,
             QStringLiteral("%1 is not a table file, or its first page is damaged.").arg(info.fileName()));
        return check;
    }
    Db db(path, false);
    const std::optional<Header> header = readHeader(db);
    if (!header) {
        fail(TableErrorCode::NotATableFile, VerifyUnrepairable,
             QStringLiteral("The header of %1 cannot be read.").arg(info.fileName()));
        return check;
    }
    const SchemaEntry* entry = tableEntry(*header, path);
    if (!entry) {
        fail(TableErrorCode::TableNotFound, VerifyUnrepairable,
             QStringLiteral("%1 holds no table named %2.").arg(info.fileName(), info.completeBaseName()));
        return check;
    }
    check.properties.tableName = entry->name;
    const std::optional<Columns> columns = columnsOf(db, entry->name);
    if (!columns) {
        fail(TableErrorCode::StructureUnreadable, VerifyStructure,
             QStringLiteral("The structure of the table %1 cannot be read.").arg(entry->name));
        return check;
    }
    check.properties.fieldCount = static_cast<int>(columns->names.size());
    check.properties.recordSize = recordSizeOf(columns->types);
    const TableDef* def = programTable(path);
    if (def) {
        QStringList expected;
        for (const FieldDef& f : def->fields)
            expected << f.name.toUpper();
        QStringList found;
        for (const QString& n : columns->names)
            found << n.toUpper();
        if (found != expected)
            fail(TableErrorCode::FieldsDiffer, VerifyStructure,
                 QStringLiteral("The fields of %1 are not those of the program's table.").arg(info.fileName()));
    }
    if (!header->parsed)
        fail(TableErrorCode::IndexEntries, VerifyIndexes,
             QStringLiteral("A statement in the header of %1 cannot be read.").arg(info.fileName()));

    // A file shorter than its header says lost its last pages.
    quint32 pageSize = bigEndian(head, 16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    const quint32 pages = bigEndian(head, 28, 4);
    const bool countValid = bigEndian(head, 24, 4) == bigEndian(head, 92, 4);
    if (countValid && pageSize > 0 && pages > 0 && info.size() < qint64(pages) * pageSize)
        fail(TableErrorCode::FileShort, VerifyData,
             QStringLiteral("The file ends after %1 of its %2 pages.")
                 .arg(info.size() / pageSize).arg(pages));

    if (check.status < VerifyStructure) {
        ProgressHook hook(db, progress);
        Stmt q(db, QStringLiteral("PRAGMA integrity_check(%1)").arg(IntegrityLines));
        int rc = q.prepared() ? SQLITE_OK : q.prepareCode();
        if (q.prepared()) {
            QStringList freePages;
            while ((rc = q.step()) == SQLITE_ROW)
                for (const QString& line : integrityLines(q.text(0))) {
                    const TableErrorRow e = classify(line);
                    if (e.code == TableErrorCode::FreePages)
                        freePages << line.section(QLatin1Char(' '), 1, 1);
                    else
                        fail(e.code, e.level, e.message);
                }
            // Pages lost to every table come by the hundred when a tree's root is damaged: one line.
            if (freePages.size() == 1)
                fail(TableErrorCode::FreePages, VerifyIndexes,
                     QStringLiteral("Page %1 is never used").arg(freePages.front()));
            else if (!freePages.isEmpty())
                fail(TableErrorCode::FreePages, VerifyIndexes,
                     QStringLiteral("%1 pages are never used: %2").arg(freePages.size()).arg(freePages.join(QStringLiteral(", "))));
        }
        if (hook.cancelled())
            throw Cancelled();
        if (rc != SQLITE_DONE) {
            if (!isDamage(rc))
                throw Error(db.message());
            fail(TableErrorCode::PageDamaged, VerifyData,
                 QStringLiteral("The pages of %1 cannot all be read: %2").arg(info.fileName(), db.message()));
        }
    }
    if (def && check.status < VerifyStructure) {
        for (const IndexDef& index : def->indexes) {
            const bool there = std::any_of(header->entries.begin(), header->entries.end(), [&](const SchemaEntry& e) {
                return e.type == QLatin1String("index") && e.name.compare(index.name, Qt::CaseInsensitive) == 0;
            });
            if (!there)
                fail(TableErrorCode::IndexMissing, VerifyIndexes,
                     QStringLiteral("The index %1 of %2 is missing.").arg(index.name, info.fileName()));
        }
    }
    if (check.status < VerifyStructure)
        check.properties.recordCount = countRows(db, entry->name, check.status <= VerifyIndexes);
    check.properties.headerValid = check.status < VerifyStructure;
    return check;
}

void writeErrorTable(const QString& path, const std::vector<TableErrorRow>& errors) {
    dropErrorTable(path);
    Db db(path, true);
    db.exec(QStringLiteral("BEGIN"));
    const QString table = QFileInfo(path).completeBaseName();
    db.exec(QStringLiteral("CREATE TABLE %1 (\"Error Code\" SMALLINT, \"Error Level\" SMALLINT, "
                           "\"Error Message\" CHAR(150))").arg(quoted(table)));
    Stmt insert(db, QStringLiteral("INSERT INTO %1 VALUES (?1, ?2, ?3)").arg(quoted(table)));
    insert.require();
    for (const TableErrorRow& e : errors) {
        const QByteArray message = cut(e.message).toUtf8();
        sqlite3_bind_int(insert.handle(), 1, e.code);
        sqlite3_bind_int(insert.handle(), 2, e.level);
        sqlite3_bind_text(insert.handle(), 3, message.constData(), -1, SQLITE_TRANSIENT);
        if (insert.step() != SQLITE_DONE)
            throw Error(db.message());
        insert.reset();
    }
    db.exec(QStringLiteral("COMMIT"));
}

std::vector<TableErrorRow> readErrorTable(const QString& path) {
    std::vector<TableErrorRow> rows;
    if (!QFileInfo::exists(path))
        return rows;
    Db db(path, false);
    Stmt q(db, QStringLiteral("SELECT \"Error Code\", \"Error Level\", \"Error Message\" FROM %1 ORDER BY rowid")
                   .arg(quoted(QFileInfo(path).completeBaseName())));
    q.require();
    while (q.step() == SQLITE_ROW)
        rows.push_back({static_cast<int>(q.integer(0)), static_cast<int>(q.integer(1)), q.text(2)});
    return rows;
}

void dropErrorTable(const QString& path) {
    if (path.isEmpty())
        return;
    for (const QString& f : {path, path + QStringLiteral("-journal")})
        if (QFileInfo::exists(f) && !QFile::remove(f))
            throw Error(QStringLiteral("The error table %1 cannot be deleted.").arg(shown(f)));
}

TableStructure readStructure(const QString& path) {
    if (!QFileInfo::exists(path))
        throw Error(QStringLiteral("Table not found."));
    if (fileHeader(path).isEmpty())
        throw Error(QStringLiteral("%1 is not a table file.").arg(shown(path)));
    Db db(path, false);
    const std::optional<Header> header = readHeader(db);
    const SchemaEntry* entry = header ? tableEntry(*header, path) : nullptr;
    const std::optional<Columns> columns = entry ? columnsOf(db, entry->name) : std::nullopt;
    if (!columns)
        throw Error(QStringLiteral("The structure of %1 cannot be read.").arg(shown(path)));
    TableStructure s;
    s.tableName = entry->name;
    s.createTable = entry->sql;
    s.fields = columns->names;
    s.declaredTypes = columns->types;
    s.keyField = columns->key;
    for (const SchemaEntry& e : header->entries) {
        if (e.sql.isEmpty() || e.tableName.compare(entry->name, Qt::CaseInsensitive) != 0)
            continue;
        if (e.type == QLatin1String("index"))
            s.indexes << e.sql;
        else if (e.type == QLatin1String("trigger"))
            s.others << e.sql;
    }
    // An index the program's table has and the file lost comes back with the rebuild.
    if (const TableDef* def = programTable(path)) {
        for (const IndexDef& index : def->indexes) {
            const bool there = std::any_of(header->entries.begin(), header->entries.end(), [&](const SchemaEntry& e) {
                return e.type == QLatin1String("index") && e.name.compare(index.name, Qt::CaseInsensitive) == 0;
            });
            if (!there)
                s.indexes << QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                                 .arg(index.name, quoted(s.tableName), index.field);
        }
    }
    return s;
}

RebuildResult rebuildTable(const RebuildPlan& plan, const Progress& progress) {
    const QString& path = plan.tablePath;
    // An earlier rebuild of this table that was cut off is carried through first.
    finishInterruptedRebuild(path);
    if (!QFileInfo::exists(path))
        throw Error(QStringLiteral("Table not found."));
    if (journalBeside(path))
        throw Error(QStringLiteral("An unfinished change lies beside %1 (its journal). Log on once so "
                                   "that it is undone, log off, then repair the table.").arg(shown(path)));
    // The new table keeps the file's own table name; a borrowed structure is renamed to it.
    QString name = QFileInfo(path).completeBaseName();
    {
        Db db(path, false);
        if (const std::optional<Header> header = readHeader(db))
            if (const SchemaEntry* entry = tableEntry(*header, path))
                name = entry->name;
    }
    const TableStructure structure = plan.borrowedFrom.isEmpty()
                                         ? readStructure(path)
                                         : underName(readStructure(plan.borrowedFrom), name);

    Source source;
    openSource(source, path, structure);

    RebuildResult result;
    const QString made = makeOwnFile(path + QLatin1String(RebuiltSuffix));
    bool keep = false;
    struct Discard {
        const QString& file;
        bool& keep;
        ~Discard() {
            if (!keep) {
                QFile::remove(file);
                QFile::remove(file + QStringLiteral("-journal"));
            }
        }
    } discard{made, keep};

    RejectTable keyViolations(plan.keyViolationPath, structure, false);
    RejectTable problems(plan.problemsPath, structure, true);
    {
        Db out(made, true, true);
        // The file is thrown away if anything fails; the journal is kept in memory only so that
        // a block of rows that fails can be taken back (its pages are new and cost no copies).
        out.exec(QStringLiteral("PRAGMA main.journal_mode = MEMORY"));
        out.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        const bool attached = attachSource(out, source.path);
        out.exec(QStringLiteral("BEGIN"));
        out.exec(structure.createTable);
        QStringList names, params;
        for (const QString& f : structure.fields) {
            names << quoted(f);
            params << QStringLiteral("?");
        }
        Stmt insert(out, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(quoted(structure.tableName), names.join(QLatin1String(", ")),
                                  params.join(QLatin1String(", "))));
        insert.require();
        std::vector<FieldRule> rules;
        for (const QString& t : structure.declaredTypes)
            rules.emplace_back(t);

        // Columns the source lacks (an empty name) are written as NULL.
        const QStringList& readColumns = source.columns;
        const qint64 total = rowsKnown(*source.db, source.table);
        result.rowsHeld = total;
        // The rows met one by one, whether kept or set aside: a page read later must not bring
        // them a second time.
        std::unordered_set<qint64> seen;
        qint64 largestKey = source.sequence;
        const int n = static_cast<int>(structure.fields.size());
        std::vector<int> sourceColumn(n);
        QStringList scanColumns;
        for (int i = 0; i < n; ++i) {
            if (readColumns.at(i).isEmpty()) {
                sourceColumn[i] = -1;
            } else {
                sourceColumn[i] = static_cast<int>(scanColumns.size()) + 1;
                scanColumns << readColumns.at(i);
            }
        }
        const bool direct = std::all_of(sourceColumn.begin(), sourceColumn.end(), [](int c) { return c >= 0; });
        RowScan scan(*source.db, source.table, scanColumns);
        const RowScan::OnRow onRow = [&](sqlite3_stmt* row, qint64 rowid) {
                seen.insert(rowid);
                largestKey = std::max(largestKey, rowid);
                sqlite3_stmt* ins = insert.handle();
                QString problem;
                for (int i = 0; i < n; ++i) {
                    if (sourceColumn[i] < 0) {
                        sqlite3_bind_null(ins, i + 1);
                        continue;
                    }
                    sqlite3_value* v = sqlite3_column_value(row, sourceColumn[i]);
                    if (problem.isEmpty() && !rules[static_cast<size_t>(i)].fits(v))
                        problem = QStringLiteral("The value of %1 does not fit the field.")
                                      .arg(structure.fields.at(i));
                    sqlite3_bind_value(ins, i + 1, v);
                }
                if (!problem.isEmpty()) {
                    insert.reset();
                    if (direct)
                        problems.add(row, problem);
                    else
                        ++result.problems; // counted; the partial row stays in the backup
                    return;
                }
                const int rc = insert.step();
                insert.reset();
                if (rc == SQLITE_DONE) {
                    ++result.rowsRecovered;
                    return;
                }
                if ((rc & 0xff) == SQLITE_CONSTRAINT) {
                    const bool key = rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE ||
                                     rc == SQLITE_CONSTRAINT_ROWID;
                    if (direct)
                        (key ? keyViolations : problems).add(row, key ? QString() : out.message());
                    return;
                }
                throw Error(QStringLiteral("The rebuilt table cannot be written: %1").arg(out.message()));
            };
        const RowScan::OnGap onGap = [&](std::optional<qint64> lastGood, std::optional<qint64> resumedAt) {
                result.unreadableRanges << rangeText(lastGood, resumedAt);
                if (lastGood && resumedAt)
                    result.rowsUnreadable += *resumedAt - *lastGood - 1;
            };

        // Sound blocks of rows are copied by the engine in one statement each, their values
        // checked against the fields in the same statement; a block that fails (a page that
        // cannot be read, a repeated key, a value that does not fit) is taken back and read row
        // by row above, which steps past damage and sorts out the rejected rows.
        BlockCopy blocks(out, attached, *source.db, source, structure, rules);
        std::optional<qint64> lastGood;
        qint64 rows = 0;
        std::optional<qint64> next{std::numeric_limits<qint64>::min()};
        while (next) {
            const qint64 start = *next;
            if (!blocks.usable()) {
                next = scan.runFrom(start, lastGood, {}, 0, rows, onRow, onGap, progress, total);
                break;
            }
            const BlockCopy::Outcome block = blocks.copy(start);
            if (block.copied) {
                if (block.rows == 0)
                    break;
                const qint64 last = *block.last;
                result.rowsRecovered += block.rows;
                rows += block.rows;
                lastGood = last;
                largestKey = std::max(largestKey, last);
                next = block.more && last < std::numeric_limits<qint64>::max() ? std::optional<qint64>(last + 1)
                                                                               : std::nullopt;
            } else if (block.last) {
                // The rows are there but one of them is rejected: only this block row by row.
                next = scan.runFrom(start, lastGood, *block.last == std::numeric_limits<qint64>::max()
                                                         ? std::nullopt
                                                         : std::optional<qint64>(*block.last + 1),
                                    0, rows, onRow, onGap, progress, total);
            } else {
                // The block's rows cannot all be read: row by row past the damage, a block's worth.
                next = scan.runFrom(start, lastGood, {}, BlockCopy::Rows, rows, onRow, onGap, progress, total);
            }
            if (progress && !progress(rows, total))
                throw Cancelled();
        }

        // Rows the tree no longer leads to may still lie whole on their pages.
        const auto accounted = [&] {
            return result.rowsRecovered + result.problems + keyViolations.count() + problems.count();
        };
        const qint64 gapEstimate = result.rowsUnreadable;
        if (!result.unreadableRanges.isEmpty() || accounted() < total) {
            SalvagedRows salvaged(source.fileColumns);
            std::vector<qint64> otherRoots;
            if (const std::optional<Header> header = readHeader(*source.db))
                for (const SchemaEntry& e : header->entries)
                    if (e.type == QLatin1String("table") && e.rootPage != source.root)
                        otherRoots.push_back(e.rootPage);
            PageSalvage(source.path, static_cast<int>(source.fileColumns.size()), source.key)
                .run(otherRoots, [&](qint64 rowid, const std::vector<PageSalvage::Value>& values) {
                    salvaged.add(rowid, values);
                });
            Stmt present(out, QStringLiteral("SELECT 1 FROM main.%1 WHERE rowid = ?1").arg(quoted(structure.tableName)));
            present.require();
            salvaged.each(scanColumns, [&](sqlite3_stmt* row, qint64 rowid) {
                if (seen.count(rowid))
                    return;
                sqlite3_bind_int64(present.handle(), 1, rowid);
                const bool there = present.step() == SQLITE_ROW;
                present.reset();
                if (there)
                    return;
                const qint64 before = accounted();
                onRow(row, rowid);
                result.rowsSalvaged += accounted() - before;
            });
        }
        result.rowsUnreadable = std::max<qint64>({0, total - accounted(), gapEstimate - result.rowsSalvaged});
        // Ranges whose every row came back from their pages are no loss to speak of.
        if (result.rowsSalvaged > 0 && total > 0 && result.rowsUnreadable == 0)
            result.unreadableRanges.clear();

        // Indexes and triggers after the rows: one sort per index instead of a tree walk per row.
        for (const QString& sql : structure.indexes)
            if (out.tryExec(sql) != SQLITE_OK)
                throw Error(QStringLiteral("An index of the rebuilt table cannot be made: %1").arg(out.message()));
        for (const QString& sql : structure.others)
            out.exec(sql);
        // A number once handed out is never handed out again.
        if (out.tryExec(QStringLiteral("SELECT 1 FROM sqlite_sequence LIMIT 0")) == SQLITE_OK) {
            Stmt seq(out, QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?1) WHERE name = ?2"));
            seq.require();
            const QByteArray tableName = structure.tableName.toUtf8();
            sqlite3_bind_int64(seq.handle(), 1, largestKey);
            sqlite3_bind_text(seq.handle(), 2, tableName.constData(), -1, SQLITE_TRANSIENT);
            seq.step();
            if (sqlite3_changes(out.handle()) == 0 && largestKey > 0) {
                Stmt add(out, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)"));
                add.require();
                sqlite3_bind_text(add.handle(), 1, tableName.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(add.handle(), 2, largestKey);
                add.step();
            }
        }
        out.exec(QStringLiteral("COMMIT"));
        out.exec(QStringLiteral("PRAGMA main.journal_mode = DELETE"));
    }
    if (progress && !progress(result.rowsRecovered, result.rowsRecovered))
        throw Cancelled();
    syncFile(made);
    source.db.reset();

    // The rejected rows are kept before the table changes hands: should the swap fail, they are
    // still in the original as well, and nothing is lost either way.
    keyViolations.commit();
    problems.commit();
    result.keyViolations += keyViolations.count();
    result.problems += problems.count();
    if (keyViolations.used())
        result.keyViolationFile = plan.keyViolationPath;
    if (problems.used())
        result.problemsFile = plan.problemsPath;

    // The journal beside the new file is gone with its last change; none may follow it.
    if (journalBeside(made))
        throw Error(QStringLiteral("The rebuilt table %1 was left unfinished.").arg(shown(made)));
    SwapRecord record;
    record.backup = QFileInfo(freeName(plan.backupPath)).absoluteFilePath();
    const FileId id = fileId(made);
    record.device = id.device;
    record.inode = id.inode;
    writeSwapRecord(path, record);
    // From here on the record owns the new file: a failure is finished by the next start.
    keep = true;
    result.backupFile = completeSwap(path).backup;
    return result;
}

QString finishInterruptedRebuild(const QString& tablePath) {
    const QString record = tablePath + QLatin1String(SwapSuffix);
    const QString rebuilt = tablePath + QLatin1String(RebuiltSuffix);
    QString note;
    if (fileId(record).present) {
        const SwapEnd end = completeSwap(tablePath);
        note = end.rebuiltInPlace
                   ? QStringLiteral("The rebuild of %1 that was cut off has been finished; the table as it "
                                    "was is kept in %2.")
                         .arg(shown(tablePath), shown(end.backup))
                   : QStringLiteral("The rebuild of %1 that was cut off has been undone; the table is as it was.")
                         .arg(shown(tablePath));
    } else {
        // A new file without its record: the rebuild stopped before the swap began, and the
        // table is as it was. The file is the repair's own work in progress.
        for (const QString& f : {rebuilt + QStringLiteral("-journal"), rebuilt, record + QStringLiteral(".new")})
            if (::unlink(QFile::encodeName(f).constData()) != 0 && errno != ENOENT)
                throw Error(QStringLiteral("The file %1 cannot be removed: %2").arg(shown(f), errnoText(errno)));
    }
    // The copy read through a borrowed structure is only ever a copy.
    const QString borrowed = tablePath + QLatin1String(BorrowedSuffix);
    for (const QString& f : {borrowed + QStringLiteral("-journal"), borrowed})
        if (::unlink(QFile::encodeName(f).constData()) != 0 && errno != ENOENT)
            throw Error(QStringLiteral("The file %1 cannot be removed: %2").arg(shown(f), errnoText(errno)));
    return note;
}

QStringList RecoverInterruptedRebuilds(const WorkingDirs& dirs) {
    QStringList notes;
    for (const QString& folder : {dirs.AppDir, dirs.TablesDir}) {
        if (folder.isEmpty())
            continue;
        QStringList tables;
        const QStringList left = QDir(folder).entryList(
            {QStringLiteral("*") + QLatin1String(SwapSuffix), QStringLiteral("*") + QLatin1String(SwapSuffix) + QStringLiteral(".new"),
             QStringLiteral("*") + QLatin1String(RebuiltSuffix), QStringLiteral("*") + QLatin1String(RebuiltSuffix) + QStringLiteral("-journal"),
             QStringLiteral("*") + QLatin1String(BorrowedSuffix), QStringLiteral("*") + QLatin1String(BorrowedSuffix) + QStringLiteral("-journal")},
            QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : left) {
            for (const char* suffix : {SwapSuffix, RebuiltSuffix, BorrowedSuffix}) {
                const qsizetype at = name.lastIndexOf(QLatin1String(suffix));
                if (at > 0) {
                    const QString table = folder + name.left(at);
                    if (!tables.contains(table))
                        tables << table;
                    break;
                }
            }
        }
        for (const QString& table : tables) {
            try {
                if (const QString note = finishInterruptedRebuild(table); !note.isEmpty())
                    notes << note;
            } catch (const Error& e) {
                notes << e.message();
            }
        }
    }
    return notes;
}

std::vector<IndexState> indexStates(const QString& path, const Progress& progress) {
    if (!QFileInfo::exists(path))
        throw Error(QStringLiteral("Table not found."));
    Db db(path, false);
    const std::optional<Header> header = readHeader(db);
    const SchemaEntry* entry = header ? tableEntry(*header, path) : nullptr;
    if (!entry)
        throw Error(QStringLiteral("The structure of %1 cannot be read.").arg(shown(path)));
    QStringList damaged;
    {
        ProgressHook hook(db, progress);
        Stmt q(db, QStringLiteral("PRAGMA integrity_check(%1)").arg(IntegrityLines));
        if (q.prepared())
            while (q.step() == SQLITE_ROW)
                for (const QString& line : integrityLines(q.text(0)))
                    if (classify(line).code == TableErrorCode::IndexEntries)
                        damaged << line.section(QLatin1Char(' '), -1);
        if (hook.cancelled())
            throw Cancelled();
    }
    std::vector<IndexState> states{{QStringLiteral("Primary"), false, false}};
    QStringList present;
    for (const SchemaEntry& e : header->entries) {
        if (e.type != QLatin1String("index") || e.sql.isEmpty() ||
            e.tableName.compare(entry->name, Qt::CaseInsensitive) != 0)
            continue;
        present << e.name;
        states.push_back({e.name, damaged.contains(e.name, Qt::CaseInsensitive), false});
    }
    if (const TableDef* def = programTable(path))
        for (const IndexDef& index : def->indexes)
            if (!present.contains(index.name, Qt::CaseInsensitive))
                states.push_back({index.name, true, true});
    return states;
}

void regenerateIndexes(const QString& path, const Progress& progress) {
    const std::vector<IndexState> states = indexStates(path, progress);
    if (journalBeside(path))
        throw Error(QStringLiteral("An unfinished change lies beside %1 (its journal). Log on once so "
                                   "that it is undone, log off, then repair the table.").arg(shown(path)));
    Db db(path, true);
    ProgressHook hook(db, progress);
    const TableDef* def = programTable(path);
    QString table = QFileInfo(path).completeBaseName();
    if (const std::optional<Header> header = readHeader(db))
        if (const SchemaEntry* entry = tableEntry(*header, path))
            table = entry->name;
    db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        for (const IndexState& s : states) {
            if (s.name == QLatin1String("Primary"))
                continue;
            if (s.missing) {
                for (const IndexDef& index : def->indexes)
                    if (index.name.compare(s.name, Qt::CaseInsensitive) == 0)
                        db.exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                                    .arg(index.name, quoted(table), index.field));
            } else {
                db.exec(QStringLiteral("REINDEX %1").arg(quoted(s.name)));
            }
        }
        db.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        db.tryExec(QStringLiteral("ROLLBACK"));
        if (hook.cancelled())
            throw Cancelled();
        throw;
    }
}

} // namespace brl
