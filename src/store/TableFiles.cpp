/*
 * Finds, creates, checks and attaches the table files of each folder on one SQLite connection. The
 * first file opened becomes the connection's main database, and each later one is attached under
 * its table name. open first locates every table of a folder, then creates missing files, seeding
 * their key counter above numbers other tables still use. It attaches and verifies each table, and
 * runs a page check once a day or after an unfinished change, guarding damaged files with
 * temporary triggers. closeTable detaches one table and drops the connection after the last. File
 * status and no-replace moves go through replaceable calls installed by InstallFileCalls.
 */
#include "store/TableFiles.h"

#include "store/LockWait.h"
#include "store/TableCheck.h"
#include "store/Query.h"
#include "store/SqlValues.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/WorkingDirs.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QFileInfo>
#include <QRandomGenerator>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brl {

namespace {

// How long a statement waits for another program holding a table file.
constexpr int BusyTimeoutMs = 3000;

QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// A text as an SQL string literal, for the one statement that cannot bind (a trigger body).
QString literal(QString text) {
    // Each single quote is doubled, so it's becomes 'it''s'.
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Returns 0 and fills mode on success, or returns the errno. With follow false, lstat reports a
// link itself rather than its target.
int statusOf(const QByteArray& path, bool follow, unsigned& mode) {
    struct stat st {};
    if ((follow ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st)) != 0)
        return errno;
    mode = st.st_mode;
    return 0;
}

// Syncs the folder so that a new name made in it survives a crash. A folder that cannot be opened
// is skipped silently.
void syncFolder(const QByteArray& file) {
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(file)).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// RENAME_NOREPLACE fails with EEXIST when the target exists, and the link fallback fails the same
// way, so a file another program put there is never overwritten. Returns 0 on success or the
// errno.
int moveWithoutReplacing(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            return errno;
        // A file system without the no-replace rename: a new link never replaces either.
        if (::link(from.constData(), to.constData()) != 0)
            return errno;
        ::unlink(from.constData());
    }
    syncFolder(to);
    return 0;
}

FileCalls& currentCalls() {
    // One table of calls for the whole process. InstallFileCalls swaps it and restores it later.
    static FileCalls calls{statusOf, moveWithoutReplacing};
    return calls;
}

// The names in a folder equal to name but for letter case; throws when the folder cannot be
// read, since then nothing can be said about the file.
QStringList namesLike(const QString& folder, const QString& name) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        throw Error(QStringLiteral("The folder %1 cannot be read: %2")
                        .arg(shown(folder), systemError(errno)));
    QStringList found;
    // readdir returns null both at the end and on error, so errno is cleared before each call and
    // tells the two apart.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QString entryName = QFile::decodeName(entry->d_name);
        if (entryName.compare(name, Qt::CaseInsensitive) == 0)
            found << entryName;
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0)
        throw Error(QStringLiteral("The folder %1 cannot be read: %2")
                        .arg(shown(folder), systemError(error)));
    // Sorting gives a fixed order both for the listed names and for which match is picked.
    found.sort();
    return found;
}

// Whether a journal lies beside a file: a change to it was left unfinished. An empty journal
// file is what a finished change may leave and does not count.
bool journalBeside(const QString& path) {
    const QString journal = path + QStringLiteral("-journal");
    struct stat st {};
    if (::lstat(QFile::encodeName(journal).constData(), &st) != 0) {
        if (errno == ENOENT)
            return false;
        throw Error(QStringLiteral("The journal %1 cannot be checked: %2")
                        .arg(shown(journal), systemError(errno)));
    }
    // Anything at the journal's name that is not a regular file, such as a folder or a link,
    // counts as a journal.
    return !S_ISREG(st.st_mode) || st.st_size > 0;
}

// Makes a new empty file under a free name beside path (path + ".new-" + random letters):
// 0 and its name, or the errno. Made with the mode SQLite gives the files it creates.
int makeOwnFile(const QString& path, QString& made) {
    // Each attempt tries a random 64-bit number in base 36. O_EXCL makes a name that already
    // exists fail with EEXIST, which tries again; any other error returns at once. After 100
    // collisions the result is EEXIST.
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = path + QStringLiteral(".new-") +
               QString::number(QRandomGenerator::global()->generate64(), 36);
        const int fd = ::open(QFile::encodeName(made).constData(),
                              O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// The tables whose key other tables refer to, and where.
struct Reference {
    const char* table;
    const char* field;
};
struct KeyUse {
    const char* table;
    std::vector<Reference> references;
};

// For each table whose key others refer to, the fields that hold that key. createTableFile reads
// them to find the first free number.
const std::vector<KeyUse>& keyUses() {
    static const std::vector<KeyUse> uses{
        {"BRDealer", {{"IvGroups", "IvDealerID"}, {"IvDetail", "IvDealerID"},
                      {"IvHistry", "IvDealerID"}, {"BRContct", "DealerID"},
                      {"IvOrders", "DealerID"}}},
        {"IvTplate", {{"IvMaster", "TemplateID"}, {"IvOrders", "IvTemplateID"}}},
        {"IvMaster", {{"IvGroups", "IvMasterID"}, {"IvDetail", "IvMasterID"},
                      {"IvOrders", "IvMasterID"}}},
        {"IvGroups", {{"IvDetail", "IvGroupID"}, {"IvOrders", "IvGroupID"}}},
        {"IvDetail", {{"IvHistry", "IvDetailID"}, {"SpDetail", "IvDetailIdCode"}}},
    };
    return uses;
}

// Opens the file on a connection of its own. An empty table gives NULL, which getInt64 reads as 0.
// Any failure becomes an Error naming the file.
qint64 largestValue(const TableLocation& at, const QString& field) {
    try {
        SQLite::Database db(at.path.toStdString(), SQLite::OPEN_READWRITE, BusyTimeoutMs);
        const QString from = QStringLiteral(" FROM %1").arg(quoted(at.table->tableName()));
        // MAX over the plain column uses its index where it has one; text stored in a number
        // field counts as the number it starts with.
        SQLite::Statement plain(db, (QStringLiteral("SELECT MAX(%1)").arg(field) + from)
                                        .toStdString());
        plain.executeStep();
        // SQLite orders text after every number. If text like '12abc' stands beside 500, the plain
        // MAX returns the text, so the second query casts each value: 12 against 500 gives 500.
        if (plain.getColumn(0).isNull() || plain.getColumn(0).isInteger())
            return plain.getColumn(0).getInt64();
        SQLite::Statement cast(db, (QStringLiteral("SELECT MAX(CAST(%1 AS INTEGER))").arg(field) +
                                    from).toStdString());
        cast.executeStep();
        return cast.getColumn(0).getInt64();
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("Error opening table %1: %2")
                        .arg(at.table->fileName, QString::fromUtf8(e.what())));
    }
}

// A table file made before a speed index existed, or rebuilt without it, gets it here. Only
// speed depends on it: when it cannot be made now (the file busy with another writer), the
// table opens without it and the next open tries again.
void addSpeedIndexes(SQLite::Database& db, const QString& schema, const TableDef& table) {
    // The index is looked up by name, case-insensitively, in that schema's sqlite_master.
    for (const SpeedIndex& index : speedIndexes(table)) {
        SQLite::Statement there(db, QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = "
                                                   "'index' AND name = ? COLLATE NOCASE")
                                        .arg(quoted(schema))
                                        .toStdString());
        there.bind(1, index.name.toStdString());
        if (there.executeStep())
            continue;
        QString sql = index.sql;
        // The index SQL names no schema. Rewriting "EXISTS name ON" as "EXISTS schema.name ON"
        // builds it in the attached file instead of main. SQL not written in exactly that form is
        // left unchanged.
        sql.replace(QStringLiteral("EXISTS %1 ON").arg(index.name),
                    QStringLiteral("EXISTS %1.%2 ON").arg(quoted(schema), index.name));
        try {
            // A failure is dropped: the table opens without the index.
            db.exec(sql.toStdString());
        } catch (const SQLite::Exception&) {
        }
    }
}

} // namespace

const FileCalls& fileCalls() { return currentCalls(); }

QString tableFileProblem(SQLite::Database& db, const QString& schema, const TableDef& table) {
    const std::string schemaName = schema.toStdString();
    const std::string tableName = table.tableName().toStdString();
    SQLite::Statement objects(db, QStringLiteral("SELECT type, name, tbl_name FROM %1.sqlite_master")
                                      .arg(quoted(schema))
                                      .toStdString());
    bool haveTable = false;
    QStringList indexes;
    while (objects.executeStep()) {
        const QString type = columnText(objects.getColumn(0));
        const QString name = columnText(objects.getColumn(1));
        const QString owner = columnText(objects.getColumn(2));
        // tbl_name links each index to its table, so every index of the table is collected, and
        // objects of other tables are skipped.
        if (owner.compare(table.tableName(), Qt::CaseInsensitive) != 0)
            continue;
        if (type == QLatin1String("table"))
            haveTable = true;
        else if (type == QLatin1String("index"))
            indexes << name;
    }
    if (!haveTable)
        return QStringLiteral("Table %1 not found in %2").arg(table.tableName(), table.fileName);
    for (const IndexDef& index : table.indexes) {
        const auto found = std::find_if(indexes.cbegin(), indexes.cend(), [&](const QString& name) {
            return name.compare(index.name, Qt::CaseInsensitive) == 0;
        });
        if (found == indexes.cend())
            return QStringLiteral("Index %1 not found on %2").arg(index.name, table.fileName);
        SQLite::Statement on(db, "SELECT name FROM pragma_index_info(?, ?)");
        on.bind(1, found->toStdString());
        on.bind(2, schemaName);
        QStringList fields;
        while (on.executeStep())
            fields << columnText(on.getColumn(0));
        if (fields.size() != 1 || fields.front().compare(index.field, Qt::CaseInsensitive) != 0)
            return QStringLiteral("Index %1 on %2 is not on the field %3")
                .arg(index.name, table.fileName, index.field);
    }
    struct Column {
        QString type;
        bool key = false;
    };
    // Keyed by the upper-case name, so field names match regardless of letter case.
    QMap<QString, Column> columns; // by upper-case name
    SQLite::Statement info(db, "SELECT name, type, pk FROM pragma_table_info(?, ?)");
    info.bind(1, tableName);
    info.bind(2, schemaName);
    while (info.executeStep())
        columns.insert(columnText(info.getColumn(0)).toUpper(),
                       {columnText(info.getColumn(1)), info.getColumn(2).getInt() > 0});
    for (const FieldDef& field : table.fields) {
        const auto column = columns.constFind(field.name.toUpper());
        if (column == columns.cend())
            return QStringLiteral("Field %1 not found in %2").arg(field.name, table.fileName);
        // The declared type text must match declaredType apart from letter case.
        if (column->type.compare(declaredType(field), Qt::CaseInsensitive) != 0)
            return QStringLiteral("Field %1 of %2 is %3 instead of %4")
                .arg(field.name, table.fileName, column->type, declaredType(field));
    }
    QStringList keys;
    for (auto column = columns.cbegin(); column != columns.cend(); ++column)
        if (column->key)
            keys << column.key();
    // A table declared without a key must have no key column. Otherwise there must be exactly one
    // key column, the declared one; a composite key fails.
    const QStringList wantedKeys = table.primaryKey.isEmpty() ? QStringList()
                                                              : QStringList{table.primaryKey.toUpper()};
    if (keys != wantedKeys)
        return table.primaryKey.isEmpty()
                   ? QStringLiteral("%1 has a key it must not have").arg(table.fileName)
                   : QStringLiteral("The key of %1 is not %2").arg(table.fileName, table.primaryKey);
    return {};
}

// A member left empty keeps the call that was installed before. The destructor puts back the whole
// previous table, so nested installs unwind in reverse order.
InstallFileCalls::InstallFileCalls(FileCalls calls) : m_previous(currentCalls()) {
    if (!calls.status)
        calls.status = m_previous.status;
    if (!calls.moveNoReplace)
        calls.moveNoReplace = m_previous.moveNoReplace;
    currentCalls() = std::move(calls);
}

InstallFileCalls::~InstallFileCalls() { currentCalls() = m_previous; }

// The tables of one folder, in tableDefs order.
std::vector<const TableDef*> tablesIn(TableFolder folder) {
    std::vector<const TableDef*> tables;
    for (const TableDef& t : tableDefs())
        if (t.folder == folder)
            tables.push_back(&t);
    return tables;
}

// The folder must end with a separator, since the file name is appended to it directly. The exact
// name is tried first. If it is missing, a single file whose name differs only in letter case is
// used instead. A link is followed, and its target must be a regular file.
TableLocation locateTable(const TableDef& table, const QString& folder) {
    TableLocation at;
    at.table = &table;
    at.path = folder + table.fileName;
    unsigned mode = 0;
    int error = fileCalls().status(QFile::encodeName(at.path), false, mode);
    if (error == ENOENT) {
        const QStringList like = namesLike(folder, table.fileName);
        if (like.size() > 1)
            throw Error(QStringLiteral("Several files in %1 are named %2: %3. Keep the right "
                                       "one, move the others away, then log on again.")
                            .arg(shown(folder), table.fileName,
                                 like.join(QStringLiteral(", "))));
        if (like.isEmpty()) {
            // A journal without its file: the file was lost in the middle of a change. A new
            // file there would take the old file's pages from the journal.
            if (journalBeside(at.path))
                throw Error(QStringLiteral("The table file %1 is missing but its journal is "
                                           "still there: restore the file from a backup.")
                                .arg(shown(at.path)));
            // Not present: the path keeps the exact declared name, which is where createTableFile
            // makes the file.
            return at;
        }
        at.path = folder + like.front();
        error = fileCalls().status(QFile::encodeName(at.path), false, mode);
    }
    if (error != 0)
        throw Error(QStringLiteral("The table file %1 cannot be checked: %2")
                        .arg(shown(at.path), systemError(error)));
    if (S_ISLNK(mode)) {
        error = fileCalls().status(QFile::encodeName(at.path), true, mode);
        if (error != 0)
            throw Error(QStringLiteral("The table file %1 is a link to %2, which cannot be "
                                       "reached (%3). Connect the drive it is on, then log on "
                                       "again.")
                            .arg(shown(at.path),
                                 shown(QFile::symLinkTarget(at.path)), systemError(error)));
    }
    if (!S_ISREG(mode))
        throw Error(QStringLiteral("The table file %1 is not a file.").arg(shown(at.path)));
    at.present = true;
    at.journal = journalBeside(at.path);
    return at;
}

TableFiles::TableFiles(QString appDir, QString tablesDir)
    : m_appDir(std::move(appDir)), m_tablesDir(std::move(tablesDir)) {}

TableFiles::~TableFiles() = default;

QString TableFiles::folderOf(const TableDef& table) const {
    return table.folder == TableFolder::App ? m_appDir : m_tablesDir;
}

// locateTable may throw here too, for example on an unreadable folder or several names that differ
// only in case.
QStringList TableFiles::missingFiles() const {
    QStringList missing;
    for (const TableDef& t : tableDefs()) {
        const TableLocation at = locateTable(t, folderOf(t));
        if (!at.present)
            missing << shown(at.path);
    }
    return missing;
}

// Every table is located before any is opened, so a journal beside any file of the folder forces
// the page check on all of them.
bool TableFiles::open(TableFolder folder) {
    m_created.clear();
    m_creationError.clear();
    const std::vector<const TableDef*> tables = tablesIn(folder);
    std::vector<TableLocation> found;
    bool journal = false;
    for (const TableDef* t : tables) {
        found.push_back(locateTable(*t, folderOf(*t)));
        journal = journal || found.back().journal;
    }
    // Looking through every page costs time on a large vault: once a day, and after a
    // session that ended in the middle of a change.
    const bool checkPages = journal || lastPageCheck(folder) != QDate::currentDate();
    QStringList openedNow;
    try {
        for (const TableLocation& at : found) {
            const TableDef& t = *at.table;
            // A table already open, for example from an earlier call, is skipped and is not
            // checked again.
            if (isOpen(t.tableName()))
                continue;
            if (!at.present) {
                switch (createTableFile(t, at.path)) {
                case Creation::Failed:
                    // Returns false with m_creationError set. Tables attached earlier in this call
                    // stay open.
                    return false;
                case Creation::Made:
                    m_created << t.fileName;
                    break;
                case Creation::FoundMeanwhile:
                    break;
                }
            }
            attach(t, at.path);
            openedNow << t.tableName();
            if (checkPages)
                checkPagesOf(t, at.path);
        }
    } catch (...) {
        // On any throw, only the tables attached in this call are closed, latest first; tables
        // that were open before stay open.
        for (auto it = openedNow.crbegin(); it != openedNow.crend(); ++it)
            closeTable(*it);
        throw;
    }
    // The day is remembered only when no open table is recorded as damaged, so a damaged file is
    // checked again at each open.
    if (checkPages && damagedFiles().isEmpty())
        rememberPageCheck(folder);
    return true;
}

void TableFiles::close(TableFolder folder) {
    for (const TableDef* t : tablesIn(folder))
        closeTable(t->tableName());
}

bool TableFiles::allOpen(TableFolder folder) const {
    for (const TableDef* t : tablesIn(folder))
        if (!isOpen(t->tableName()))
            return false;
    return true;
}

// The name is matched apart from letter case.
bool TableFiles::isOpen(const QString& table) const {
    return m_open.contains(table, Qt::CaseInsensitive);
}

// The damaged tables' paths in tableDefs order, with native separators.
QStringList TableFiles::damagedFiles() const {
    QStringList files;
    for (const TableDef& t : tableDefs())
        if (m_damaged.contains(t.tableName()))
            files << shown(m_damaged.value(t.tableName()));
    return files;
}

// The main table is reached as "main", and every other table as the schema named after it.
QString TableFiles::schemaOf(const QString& table) const {
    return table == m_mainTable ? QStringLiteral("main") : table;
}

// Example: if the largest IvDealerID is 120 in IvHistry and 150 in IvOrders, firstFree is 150. The
// sqlite_sequence row then makes the next AUTOINCREMENT key 151. Referring files that are absent
// are skipped.
TableFiles::Creation TableFiles::createTableFile(const TableDef& table, const QString& path) {
    // Numbers the other tables still refer to are never handed out again. A referring file
    // that cannot be read is an error of that file, thrown like any other.
    qint64 firstFree = 0;
    for (const KeyUse& use : keyUses()) {
        if (table.tableName() != QLatin1String(use.table))
            continue;
        for (const Reference& r : use.references) {
            const TableDef& other = tableDef(QLatin1String(r.table));
            const TableLocation at = locateTable(other, folderOf(other));
            if (at.present)
                firstFree = std::max(firstFree, largestValue(at, QLatin1String(r.field)));
        }
    }
    // A name of our own beside the file's place: made here, so removing it loses nothing.
    QString madePath;
    // The new file is made in the target's folder, so the final move stays within one file system.
    if (const int error = makeOwnFile(path, madePath); error != 0) {
        m_creationError = table.fileName + QStringLiteral(": ") + systemError(error);
        return Creation::Failed;
    }
    // Removes the file made under our own name and any journal SQLite left beside it.
    const auto discard = [&] {
        QFile::remove(madePath);
        QFile::remove(madePath + QStringLiteral("-journal"));
    };
    try {
        SQLite::Database file(madePath.toStdString(), SQLite::OPEN_READWRITE);
        // The file is thrown away if anything fails: no journal file is needed beside it.
        file.exec("PRAGMA journal_mode = MEMORY");
        // If anything throws before commit, the transaction's destructor rolls it back, and
        // discard removes the file.
        SQLite::Transaction creation(file);
        file.exec(createTableSql(table).toStdString());
        for (const IndexDef& index : table.indexes)
            file.exec(createIndexSql(table, index).toStdString());
        for (const QString& extra : createExtraSql(table))
            file.exec(extra.toStdString());
        for (const SpeedIndex& index : speedIndexes(table))
            file.exec(index.sql.toStdString());
        if (firstFree > 0 && !table.primaryKey.isEmpty()) {
            // This insert works only when the created table keeps its counter in sqlite_sequence;
            // otherwise it throws and creation fails.
            SQLite::Statement seed(file, "INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)");
            seed.bind(1, table.tableName().toStdString());
            seed.bind(2, static_cast<int64_t>(firstFree));
            seed.exec();
        }
        creation.commit();
    } catch (const std::exception& e) {
        m_creationError = table.fileName + QStringLiteral(": ") + QString::fromUtf8(e.what());
        discard();
        return Creation::Failed;
    }
    // The finished file takes the target name only if no other file holds it yet.
    const int error = fileCalls().moveNoReplace(QFile::encodeName(madePath),
                                                QFile::encodeName(path));
    if (error == 0)
        return Creation::Made;
    discard();
    if (error == EEXIST)
        return Creation::FoundMeanwhile; // another program made it first: use that one
    m_creationError = table.fileName + QStringLiteral(": ") + systemError(error);
    return Creation::Failed;
}

// Errors from SQLite become an Error naming the file. Errors already raised as Error pass through
// unchanged.
void TableFiles::attach(const TableDef& table, const QString& path) {
    const QString name = table.tableName();
    try {
        // A file or folder the program cannot write would fail at the first change with no
        // word of which file it was. The mode bits count even for a user the system lets
        // write anyway: the file was marked read-only on purpose or by a copy.
        const QByteArray file = QFile::encodeName(path);
        struct stat st {};
        // The file needs both a write bit in its mode and write access for this process.
        if (::stat(file.constData(), &st) != 0 || (st.st_mode & 0222) == 0 ||
            ::access(file.constData(), W_OK) != 0)
            throw Error(QStringLiteral("The table file %1 is read-only. Make it writable, then "
                                       "log on again.").arg(shown(path)));
        const QString folder = QFileInfo(path).absolutePath();
        // The folder needs write and search access because SQLite creates and deletes the rollback
        // journal beside the file.
        if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
            throw Error(QStringLiteral("The folder %1 of the table file %2 cannot be written. "
                                       "Make it writable, then log on again.")
                            .arg(shown(folder), table.fileName));
        QString schema = name;
        // The first table opened makes the connection, and its file becomes main. A later table
        // that is not the main one is attached under its own table name, with the path bound as a
        // value.
        if (!m_db) {
            m_connection = std::make_unique<Connection>(std::make_unique<SQLite::Database>(
                path.toStdString(), SQLite::OPEN_READWRITE, BusyTimeoutMs));
            m_db = &m_connection->database();
            waitForLocks(m_db->getHandle());
            m_mainTable = name;
            schema = QStringLiteral("main");
        } else if (name == m_mainTable) {
            schema = QStringLiteral("main");
        } else {
            m_connection->forgetStatements();
            SQLite::Statement q(*m_db, QStringLiteral("ATTACH DATABASE ? AS %1")
                                           .arg(quoted(name))
                                           .toStdString());
            q.bind(1, path.toStdString());
            q.exec();
        }
        try {
            // The order is verify, then the journal mode, then speed indexes. If any step fails,
            // an attached file is detached again. A failed main file drops the connection only
            // when no other table is open.
            verify(table, schema);
            m_db->exec(QStringLiteral("PRAGMA %1.journal_mode = DELETE").arg(quoted(schema))
                           .toStdString());
            addSpeedIndexes(*m_db, schema, table);
        } catch (...) {
            if (schema != QLatin1String("main"))
                m_db->exec(QStringLiteral("DETACH DATABASE %1").arg(quoted(name)).toStdString());
            else if (m_open.isEmpty())
                dropConnection();
            throw;
        }
        // A table counts as open only after every check has passed.
        m_open << name;
    } catch (const Error&) {
        throw;
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("Error opening table %1: %2")
                        .arg(table.fileName, QString::fromUtf8(e.what())));
    }
}

void TableFiles::verify(const TableDef& table, const QString& schema) {
    if (const QString problem = tableFileProblem(*m_db, schema, table); !problem.isEmpty())
        throw Error(problem);
}

// Runs quick_check(1), which stops at the first problem; only a single "ok" row counts as sound.
// Extended codes are masked to their primary code. A damaged table is recorded and guarded but
// stays open for reading.
void TableFiles::checkPagesOf(const TableDef& table, const QString& path) {
    const QString schema = schemaOf(table.tableName());
    try {
        bool sound = false;
        try {
            SQLite::Statement q(*m_db, QStringLiteral("PRAGMA %1.quick_check(1)")
                                           .arg(quoted(schema))
                                           .toStdString());
            sound = q.executeStep() && columnText(q.getColumn(0)) == QLatin1String("ok");
        } catch (const SQLite::Exception& e) {
            const int code = e.getErrorCode() & 0xff;
            if (code != SQLITE_CORRUPT && code != SQLITE_NOTADB)
                throw; // locked, out of memory: not a verdict on the file
        }
        if (!sound) {
            m_damaged.insert(table.tableName(), path);
            guardAgainstWrites(table, schema, path);
        }
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("Error checking table %1: %2")
                        .arg(table.fileName, QString::fromUtf8(e.what())));
    }
}

// Adds three TEMP triggers named Damaged plus the table plus the change. Each one aborts any
// insert, update or delete on that schema's table with the refusal text. The text is pasted as a
// literal because a trigger body has nothing to bind.
void TableFiles::guardAgainstWrites(const TableDef& table, const QString& schema,
                                    const QString& path) {
    const QString refusal =
        QStringLiteral("The table file %1 is damaged: nothing can be written to it until it is "
                       "repaired with Maintenance > Table Maintenance.")
            .arg(shown(path));
    for (const char* change : {"INSERT", "UPDATE", "DELETE"})
        m_db->exec(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 BEFORE %2 ON %3.%4 "
                                  "BEGIN SELECT RAISE(ABORT, %5); END")
                       .arg(quoted(QStringLiteral("Damaged%1%2").arg(table.tableName(),
                                                                   QLatin1String(change))),
                            QLatin1String(change), quoted(schema), quoted(table.tableName()),
                            literal(refusal))
                       .toStdString());
}

// An unknown name does nothing. Closing the last table drops the whole connection, which takes its
// attachments and its temp triggers with it, and clears the main name.
void TableFiles::closeTable(const QString& table) {
    const qsizetype at = m_open.indexOf(table);
    if (at < 0)
        return;
    m_open.removeAt(at);
    m_damaged.remove(table);
    if (m_open.isEmpty()) {
        dropConnection();
        m_mainTable.clear();
        return;
    }
    m_connection->forgetStatements();
    // A guard left behind would refuse writes into the file opened next under this name.
    for (const char* change : {"INSERT", "UPDATE", "DELETE"})
        m_db->exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.%1")
                       .arg(quoted(QStringLiteral("Damaged%1%2").arg(table,
                                                                   QLatin1String(change))))
                       .toStdString());
    // The main database stays with the connection until the last table closes.
    if (table != m_mainTable)
        m_db->exec(QStringLiteral("DETACH DATABASE %1").arg(quoted(table)).toStdString());
}

void TableFiles::dropConnection() {
    // m_db points into the connection, so it is cleared first and never outlives it.
    m_db = nullptr;
    m_connection.reset();
}

// A date that was never stored parses as invalid, and an invalid date never equals today, so the
// check runs.
QDate TableFiles::lastPageCheck(TableFolder folder) const {
    const QSettings state(m_appDir + QLatin1String(CheckStateFile), QSettings::IniFormat);
    return QDate::fromString(
        state.value(folder == TableFolder::App ? QStringLiteral("LastCheck/Profiles")
                                               : QStringLiteral("LastCheck/Inventory"))
            .toString(),
        Qt::ISODate);
}

void TableFiles::rememberPageCheck(TableFolder folder) const {
    // Not being able to remember only means the next log-on checks again.
    QSettings state(m_appDir + QLatin1String(CheckStateFile), QSettings::IniFormat);
    state.setValue(folder == TableFolder::App ? QStringLiteral("LastCheck/Profiles")
                                              : QStringLiteral("LastCheck/Inventory"),
                   QDate::currentDate().toString(Qt::ISODate));
}

// Removes the dates of both folders, so the next open of each one runs the page check. Throws when
// the file cannot be written, so the caller knows the check will not happen.
void MarkTablesForRecheck(const WorkingDirs& dirs) {
    if (dirs.AppDir.isEmpty())
        return; // no data folder: no log-on to tell
    const QString file = dirs.AppDir + QLatin1String(TableFiles::CheckStateFile);
    QSettings state(file, QSettings::IniFormat);
    state.remove(QStringLiteral("LastCheck"));
    state.sync();
    if (state.status() != QSettings::NoError)
        throw Error(QStringLiteral("%1 cannot be written: the next log-on would not check the repaired "
                                   "tables. Make it writable and try again.")
                        .arg(shown(file)));
}

// Throws while no table is open.
Connection& TableFiles::connection() {
    if (!m_connection)
        throw Error(QStringLiteral("The data tables are not open"));
    return *m_connection;
}

// Sets synchronous OFF on every database the connection lists, including main, temp and each
// attached file. Commits then stop waiting for the disk, for as long as the connection lasts.
void CommitWithoutDiskSync(Connection& connection) {
    SQLite::Database& db = connection.database();
    QStringList schemas;
    SQLite::Statement list(db, "PRAGMA database_list");
    while (list.executeStep())
        schemas << QString::fromStdString(list.getColumn(1).getString());
    for (const QString& schema : schemas)
        db.exec(QStringLiteral("PRAGMA %1.synchronous = OFF").arg(quoted(schema)).toStdString());
}

} // namespace brl
