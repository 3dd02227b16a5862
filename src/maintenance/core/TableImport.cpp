/*
 * Imports the program's tables from Paradox table files in a data folder into the database behind
 * TDM1, replacing what the tables held. The constructor finds each table's file (profile tables in
 * the folder, the rest in its TABLES folder), matches the file's fields with the table's and loads
 * one code page per page number. run backs up tables that already hold rows, opens a transaction
 * and calls importAll. importAll empties every table, copies each record field by field (refusing
 * records with bad values or repeated ids), raises numbering above every number in use and runs
 * the import checks. Nothing is kept until commit; ImportTables joins these steps with the
 * caller's confirmations.
 */
#include "maintenance/core/TableImport.h"

#include "maintenance/core/ImportChecks.h"
#include "maintenance/core/ParadoxTable.h"
#include "maintenance/core/ServerBackup.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/Transaction.h"
#include "toolkit/core/Error.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_set>

namespace brl {

// Summed over every table; ImportTables asks keepWithRefusals only when this is above zero.
qint64 ImportResult::refusedRows() const {
    qint64 n = 0;
    for (const ImportTableCount& t : tables)
        n += t.refused;
    return n;
}

namespace {

// The one entry of `folder` named `name` in any letter case; empty when there is none.
QString findInFolder(const QString& folder, const QString& name) {
    // Hidden and system entries are listed too, so every entry whose name matches in any case is
    // seen; a second match throws Error rather than picking one (TABLES and Tables side by side
    // are refused).
    const QStringList entries =
        QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot |
                               QDir::System);
    QString found;
    for (const QString& e : entries) {
        if (e.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (!found.isEmpty())
            throw Error(QStringLiteral("Two files in %1 are named %2 and %3: keep only one")
                            .arg(QDir::toNativeSeparators(folder), found, e));
        found = e;
    }
    return found.isEmpty() ? QString() : QDir(folder).filePath(found);
}

// Whether a field of the file can fill a field of the program's table.
bool typeFits(const FieldDef& target, const ParadoxField& source) {
    // AutoInc targets also take a Long field and Integer targets take Short or Long; every other
    // type needs its exact Paradox type. Any target type not listed falls through to false.
    switch (target.type) {
    case FieldType::AutoInc:
        return source.type == pxtype::AutoInc || source.type == pxtype::Long;
    case FieldType::Integer:
        return source.type == pxtype::Long || source.type == pxtype::Short;
    case FieldType::Char:
        return source.type == pxtype::Alpha;
    case FieldType::Date:
        return source.type == pxtype::Date;
    case FieldType::Timestamp:
        return source.type == pxtype::Timestamp;
    case FieldType::Boolean:
        return source.type == pxtype::Logical;
    }
    return false;
}

// One field of the program's table and the field of the file that fills it.
struct Column {
    const FieldDef* target = nullptr;
    ParadoxField source;
};

// Matches the file's fields with the table's, by name without regard to case. Throws Error
// naming the file and every difference.
std::vector<Column> matchLayout(const TableDef& table, const ParadoxTable& file,
                                QStringList& notes) {
    std::vector<Column> columns;
    QStringList problems;
    // Marks the file fields that were matched, so the ones left unmarked can be reported
    // afterwards.
    std::vector<bool> used(file.fields().size(), false);
    for (const FieldDef& f : table.fields) {
        const ParadoxField* match = nullptr;
        // The first file field whose name matches wins; a later one of the same name stays
        // unmarked and is reported as having no place.
        for (size_t i = 0; i < file.fields().size(); ++i)
            if (file.fields()[i].name.compare(f.name, Qt::CaseInsensitive) == 0) {
                match = &file.fields()[i];
                used[i] = true;
                break;
            }
        // Problems are collected instead of thrown one by one, so the single Error names every
        // difference at once.
        if (!match) {
            problems << QStringLiteral("field %1 is missing").arg(f.name);
            continue;
        }
        if (!typeFits(f, *match)) {
            problems << QStringLiteral("field %1 is %2 in the file, %3 here")
                            .arg(f.name, paradoxTypeName(match->type, match->length),
                                 declaredType(f));
            continue;
        }
        // A wider Alpha field is accepted with a note; fieldValue then refuses only the values
        // that really are too long. With A(40) against CHAR(30), a 35-character value is refused
        // and a 20-character one is written.
        if (f.type == FieldType::Char && match->length > f.size)
            notes << QStringLiteral("%1: field %2 is A(%3) in the file, CHAR(%4) here; longer "
                                    "values are refused")
                         .arg(table.fileName, f.name)
                         .arg(match->length)
                         .arg(f.size);
        columns.push_back({&f, *match});
    }
    for (size_t i = 0; i < used.size(); ++i)
        if (!used[i])
            problems << QStringLiteral("field %1 of the file has no place here")
                            .arg(file.fields()[i].name);
    if (!problems.isEmpty())
        throw Error(QStringLiteral("The Paradox table %1 is not laid out as %2: %3")
                        .arg(file.path(), table.fileName, problems.join(QStringLiteral("; "))));
    return columns;
}

// The value of one field of a record for its column, or the reason the record is refused.
QVariant fieldValue(const Column& c, const char* record, const CodePage& codePage,
                    QString& refusal) {
    const char* bytes = record + c.source.offset;
    const QString& name = c.target->name;
    switch (c.target->type) {
    case FieldType::AutoInc:
    case FieldType::Integer: {
        // For a Short field v stays empty when shortValue gives nothing; for a Long field v takes
        // longValue's optional as is. An empty v becomes NULL for Integer, but AutoInc also
        // refuses the record, since every row needs its key.
        std::optional<qint32> v;
        if (c.source.type == pxtype::Short) {
            if (const auto s = paradox::shortValue(bytes))
                v = *s;
        } else {
            v = paradox::longValue(bytes);
        }
        if (!v) {
            if (c.target->type == FieldType::AutoInc)
                refusal = QStringLiteral("the record has no %1").arg(name);
            return {};
        }
        return QVariant(static_cast<qlonglong>(*v));
    }
    case FieldType::Char: {
        QString text;
        // Text that does not decode in the file's code page refuses the record rather than being
        // stored altered.
        if (!codePage.decode(bytes, c.source.length, text)) {
            refusal = QStringLiteral("%1 holds bytes that are no text in code page %2")
                          .arg(name)
                          .arg(codePage.number());
            return {};
        }
        // The width is counted in decoded characters, against the table's CHAR size.
        if (text.size() > c.target->size) {
            refusal = QStringLiteral("%1 is %2 characters wide, more than its %3 (\"%4\")")
                          .arg(name)
                          .arg(text.size())
                          .arg(c.target->size)
                          .arg(text);
            return {};
        }
        // An empty text is stored as NULL, so a blank field and an absent one import alike.
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case FieldType::Date: {
        // No day number gives NULL; a day number that yields no valid date refuses the record.
        const auto day = paradox::longValue(bytes);
        if (!day)
            return {};
        const QDate date = paradox::dateOfDay(*day);
        if (!date.isValid()) {
            refusal = QStringLiteral("%1 holds no date (day number %2)").arg(name).arg(*day);
            return {};
        }
        return QVariant(date);
    }
    case FieldType::Timestamp: {
        const auto ms = paradox::timestampValue(bytes);
        if (!ms)
            return {};
        const QDateTime moment = paradox::momentOf(*ms);
        if (!moment.isValid()) {
            refusal = QStringLiteral("%1 holds no date and time").arg(name);
            return {};
        }
        return QVariant(moment);
    }
    case FieldType::Boolean: {
        const auto v = paradox::logicalValue(bytes);
        if (!v)
            return {};
        // A negative logical value refuses the record; 1 becomes true and any other value false.
        if (*v < 0) {
            refusal = QStringLiteral("%1 holds no logical value").arg(name);
            return {};
        }
        return QVariant(*v == 1);
    }
    }
    return {};
}

// Names only the matched columns, in the order of columns, so importTable's values bind by
// position: columns A and B give "INSERT INTO T (A, B) VALUES (?, ?)".
QString insertSql(const TableDef& table, const std::vector<Column>& columns) {
    QStringList names, marks;
    for (const Column& c : columns) {
        names << c.target->name;
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table.tableName(), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

// Zero when the query gives no row.
qint64 rowsIn(Connection& connection, const TableDef& table) {
    Query q(connection, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table.tableName()));
    return q.next() ? q.integer64(0) : 0;
}

// Tables whose numbers other tables carry: a number still carried (an old history row of an
// item deleted long ago) or already handed out by the file is never given to a new row.
struct NumberUse {
    // The table whose key numbers are handed out.
    const char* table;
    // Pairs of table and field that hold numbers of that key.
    std::vector<std::pair<const char*, const char*>> carriedBy;
};

// Built once, on the first call; importAll walks it in this order.
const std::vector<NumberUse>& numberUses() {
    static const std::vector<NumberUse> uses{
        {"BRDealer", {{"IvGroups", "IvDealerID"}, {"IvDetail", "IvDealerID"},
                      {"IvHistry", "IvDealerID"}, {"BRContct", "DealerID"},
                      {"IvOrders", "DealerID"}}},
        {"BRContct", {}},
        {"BRDMV", {}},
        {"IvTplate", {{"IvMaster", "TemplateID"}, {"IvOrders", "IvTemplateID"}}},
        {"IvMaster", {{"IvGroups", "IvMasterID"}, {"IvDetail", "IvMasterID"},
                      {"IvOrders", "IvMasterID"}}},
        {"IvGroups", {{"IvDetail", "IvGroupID"}, {"IvOrders", "IvGroupID"}}},
        {"IvDetail", {{"IvHistry", "IvDetailID"}, {"SpDetail", "IvDetailIdCode"}}},
        {"SpDetail", {}},
        {"IvHistry", {}},
        {"IvOrders", {}},
    };
    return uses;
}

// Zero when the query gives no row.
qint64 largest(Connection& connection, const QString& table, const QString& field) {
    Query q(connection, QStringLiteral("SELECT MAX(%1) FROM %2").arg(field, table));
    return q.next() ? q.integer64(0) : 0;
}

// Numbering continues above `floor`: a row numbered so, put in and taken out again, leaves the
// table's counter there (a deleted number is never handed out again).
// On a server the table's counter moves only for the numbers the server hands out itself, not
// for the rows put in with their own: it is set above those too. It never goes back (the
// counter is outside the transaction: an import undone leaves it where the import set it).
void numberAbove(Connection& connection, const TableDef& table, qint64 floor) {
    const QString key = table.keyField();
    // The largest key now in the table, after the import's own rows.
    const qint64 taken = largest(connection, table.tableName(), key);
    // On a server the sequence behind the key column is set with setval to the greatest of the
    // bound value, its last value and 1. The third argument is false only when both are zero, so
    // the next number is 1; otherwise it is one above. Tables whose key has no sequence give no
    // row and are left alone. Example: floor 500, taken 620, last value 300 gives setval(s, 620,
    // true) and the next number is 621.
    if (connection.onServer()) {
        Query counter(connection, QStringLiteral(
            "SELECT setval(c.s, GREATEST(?1, COALESCE(pg_sequence_last_value(c.s), 0), 1), "
            "GREATEST(?1, COALESCE(pg_sequence_last_value(c.s), 0)) > 0) "
            "FROM (SELECT pg_get_serial_sequence(?2, ?3)::regclass AS s) AS c WHERE c.s IS NOT NULL"));
        // A floor above 0x7FFFFFFF is replaced by 0 here, so only the largest key taken counts;
        // names are passed in lower case.
        counter.bindAll({std::max(floor > 0x7FFFFFFF ? 0 : floor, taken), table.tableName().toLower(),
                         key.toLower()});
        counter.next();
        return;
    }
    // Nothing to do when the floor is at or below the largest key taken, or above 0x7FFFFFFF.
    // Otherwise a row keyed at the floor is put in and taken out: with 120 taken and a floor of
    // 150, key 150 is inserted and deleted.
    if (floor <= taken || floor > 0x7FFFFFFF)
        return;
    Query in(connection, QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table.tableName(), key));
    in.bind(1, floor);
    in.exec();
    Query out(connection, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table.tableName(), key));
    out.bind(1, floor);
    out.exec();
}

} // namespace

// Returns one path per table in tableDefs order, which the constructor relies on by pairing
// paths[i] with tableDefs()[i]. Throws Error when the folder or any file is absent; with no TABLES
// folder every inventory table is reported under sourceDir/TABLES.
QStringList ParadoxSourceFiles(const QString& sourceDir) {
    if (!QFileInfo(sourceDir).isDir())
        throw Error(QStringLiteral("The folder %1 does not exist")
                        .arg(QDir::toNativeSeparators(sourceDir)));
    const QString tablesDir = findInFolder(sourceDir, QStringLiteral("TABLES"));
    QStringList files;
    for (const TableDef& t : tableDefs()) {
        const QString folder = t.folder == TableFolder::App ? sourceDir : tablesDir;
        const QString shownFolder =
            t.folder == TableFolder::App ? sourceDir : QDir(sourceDir).filePath(QStringLiteral("TABLES"));
        const QString path = folder.isEmpty() ? QString() : findInFolder(folder, t.fileName);
        if (path.isEmpty() || !QFileInfo(path).isFile())
            throw Error(QStringLiteral("The Paradox table %1 is missing")
                            .arg(QDir::toNativeSeparators(QDir(shownFolder).filePath(t.fileName))));
        files << path;
    }
    return files;
}

// A table to import: the program's table, its Paradox file and how the fields match.
struct TableImport::Source {
    const TableDef* table = nullptr;
    // Owned by this source; its records are read during importTable.
    std::unique_ptr<ParadoxTable> file;
    // Matched columns in the table's field order, as given by matchLayout.
    std::vector<Column> columns;
    // Shared by every source whose file names the same page.
    std::shared_ptr<const CodePage> codePage;
};

// Every check here throws before anything is written: missing files, layouts that differ and code
// pages that cannot be loaded.
TableImport::TableImport(const QString& sourceDir, TDM1& dm) : m_dm(dm) {
    m_result.source = QDir::toNativeSeparators(QDir(sourceDir).absolutePath());
    const QStringList paths = ParadoxSourceFiles(sourceDir);
    std::map<int, std::shared_ptr<const CodePage>> codePages;
    for (size_t i = 0; i < tableDefs().size(); ++i) {
        Source s;
        s.table = &tableDefs()[i];
        s.file = std::make_unique<ParadoxTable>(paths[static_cast<qsizetype>(i)]);
        s.columns = matchLayout(*s.table, *s.file, m_result.notes);
        int page = s.file->codePage();
        if (page <= 0) {
            page = 437; // what DOS wrote when a table names none
            m_result.notes << QStringLiteral("%1 names no code page: its text was read as code "
                                             "page 437")
                                  .arg(s.table->fileName);
        }
        // Each page number is loaded once; a failure is thrown again with the file's path.
        if (!codePages.count(page)) {
            try {
                codePages[page] = std::make_shared<const CodePage>(page);
            } catch (const Error& e) {
                throw Error(QStringLiteral("The Paradox table %1: %2").arg(s.file->path(), e.message()));
            }
        }
        s.codePage = codePages.at(page);
        // Entry i of m_result.tables belongs to m_sources[i]; importAll passes them together by
        // index.
        m_result.tables.append({s.table->fileName, 0, 0, 0});
        m_sources.push_back(std::move(s));
    }
}

TableImport::~TableImport() = default;

// Lists only tables with at least one row; run uses it to decide on a backup and ImportTables to
// ask confirmReplace.
QList<TableRows> TableImport::tablesHoldingRows() const {
    QList<TableRows> holding;
    for (const Source& s : m_sources)
        if (const qint64 n = rowsIn(m_dm.connection(), *s.table); n > 0)
            holding.append({s.table->fileName, n});
    return holding;
}

// The progress total: every record in the files, refused ones included.
qint64 TableImport::records() const {
    qint64 n = 0;
    for (const Source& s : m_sources)
        n += s.file->recordCount();
    return n;
}

// archiveDir is joined as given, so it must end with a separator for the archive to land inside
// it; the name carries the current time to the second.
QString importBackupName(const QString& archiveDir, bool onServer) {
    return archiveDir + QStringLiteral("BeforeImport-%1.%2")
                            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")),
                                 onServer ? QLatin1String(ServerBackupSuffix) : QLatin1String("zip"));
}

const ImportResult& TableImport::run(const ImportBackup& backup, const Progress& progress) {
    // A transaction left open by an earlier run refuses a second run.
    if (m_transaction)
        throw Error(QStringLiteral("The import has run already"));
    Connection& connection = m_dm.connection();
    // The backup is made only when some table holds rows, and a failed backup throws before any
    // row is deleted.
    if (!tablesHoldingRows().isEmpty()) {
        // On a server the data folder's files are not the agency's tables: the server's own
        // dump keeps them.
        if (m_dm.onServer() && backup.serverUrl.isEmpty())
            throw Error(QStringLiteral("The tables were not replaced: no server was named for "
                                       "their backup."));
        const ZipResult made = m_dm.onServer() ? ServerBackupTo(backup.serverUrl, backup.archive)
                                               : BackupTo(backup.archive, backup.places, {});
        if (!made)
            throw Error(QStringLiteral("The tables were not replaced: the backup %1 failed: %2%3")
                            .arg(QDir::toNativeSeparators(backup.archive),
                                 zipStatusMessage(made.status, QStringLiteral("writing the archive")),
                                 made.detail.isEmpty() ? QString() : QStringLiteral(" ") + made.detail));
        m_result.backupArchive = QDir::toNativeSeparators(backup.archive);
    }

    // Run again whole when it lost against another workstation's write (on a server), each
    // time from the counts as they stood before the first row was read.
    const bool outermost = !connection.inTransaction();
    // Keeps the counts, notes and listings from before any attempt, so a rerun starts from them
    // and not from the lost attempt.
    const ImportResult before = m_result;
    for (int attempt = 1;; ++attempt) {
        // A transaction is made only by its connection; the prvalue is taken over without a
        // copy.
        m_transaction.reset(new Transaction(m_dm.connection().transaction()));
        try {
            // The transaction is left open on success; the rows are kept only by commit.
            importAll(progress);
            return m_result;
        } catch (const WriteConflict&) {
            m_transaction.reset(); // rolls back
            if (!outermost || !connection.onServer())
                throw;
            m_result = before;
            // Given the number of the attempt that lost before the loop tries again.
            afterWriteConflict(attempt);
        } catch (...) {
            // Any other failure, Cancelled included, undoes the partial import before going up.
            m_transaction.reset(); // rolls back
            throw;
        }
    }
}

void TableImport::importAll(const Progress& progress) {
    Connection& connection = m_dm.connection();
    // Every table is emptied first, inside the transaction, so refused records leave no old rows
    // behind.
    for (const Source& s : m_sources)
        Query(connection, QStringLiteral("DELETE FROM %1").arg(s.table->tableName())).exec();
    qint64 done = 0;
    const qint64 total = records();
    // A false answer from progress throws Cancelled, which run turns into a rollback.
    const auto report = [&] {
        if (!progress(done, total))
            throw Cancelled();
    };
    // Reports zero of the total before the first record is read.
    report();
    for (size_t i = 0; i < m_sources.size(); ++i)
        importTable(m_sources[i], m_result.tables[static_cast<qsizetype>(i)], done, report);

    // Numbering goes on above every number the files held, handed out or still carry.
    for (const NumberUse& use : numberUses()) {
        const TableDef& t = tableDef(QLatin1String(use.table));
        qint64 floor = 0;
        for (const Source& s : m_sources)
            if (s.table == &t)
                floor = s.file->nextAutoIncrement();
        for (const auto& [table, field] : use.carriedBy)
            floor =
                std::max(floor, largest(connection, QLatin1String(table), QLatin1String(field)));
        numberAbove(connection, t, floor);
    }
    // The checks run on the imported rows, still inside the transaction, and list at most
    // ImportListedLines lines.
    m_result.checks = RunImportChecks(connection, ImportListedLines);
}

void TableImport::importTable(Source& s, ImportTableCount& count, qint64& done,
                              const std::function<void()>& report) {
    // Index of the AutoInc column, or -1 when the table has none and no ids are checked for
    // repeats.
    const int keyColumn = [&] {
        for (size_t c = 0; c < s.columns.size(); ++c)
            if (s.columns[c].target->type == FieldType::AutoInc)
                return static_cast<int>(c);
        return -1;
    }();
    std::unordered_set<qint64> ids;
    ids.reserve(static_cast<size_t>(s.file->recordCount()));
    Query insert(m_dm.connection(), insertSql(*s.table, s.columns));
    // Reused for every record; the field loop stops at the first refusal.
    QVariantList values(static_cast<qsizetype>(s.columns.size()));
    for (qint64 r = 0; r < s.file->recordCount(); ++r) {
        const char* record = s.file->record(r);
        ++count.read;
        QString refusal;
        for (size_t c = 0; c < s.columns.size() && refusal.isEmpty(); ++c)
            values[static_cast<qsizetype>(c)] = fieldValue(s.columns[c], record, *s.codePage, refusal);
        QString key;
        if (keyColumn >= 0 && values[keyColumn].isValid()) {
            key = values[keyColumn].toString();
            // Only records not already refused enter ids, so of two records numbered 7 the first
            // is written and the second refused.
            if (refusal.isEmpty() && !ids.insert(values[keyColumn].toLongLong()).second)
                refusal = QStringLiteral("%1 %2 is taken by an earlier record")
                              .arg(s.table->keyField(), key);
        }
        if (!refusal.isEmpty()) {
            ++count.refused;
            // Only the first ImportListedLines refusals are listed, with 1-based record numbers;
            // count.refused counts all of them.
            if (m_result.refused.size() < ImportListedLines)
                m_result.refused.append({s.table->fileName, r + 1, key, refusal});
        } else {
            insert.bindAll(values);
            insert.exec();
            // Clears the bound values before the next record reuses the query.
            insert.reset();
            ++count.written;
        }
        // done runs across all tables, so progress is reported every 1000 records overall and once
        // more at the end of each table.
        if (++done % 1000 == 0)
            report();
    }
    report();
}

void TableImport::commit() {
    if (!m_transaction)
        throw Error(QStringLiteral("There is no import to keep"));
    try {
        // A conflict here is not retried: the clerk has already seen these rows.
        m_transaction->commit();
    } catch (const WriteConflict&) {
        // The rows were shown to the clerk already, so the import is not run again unasked.
        m_transaction.reset();
        afterWriteConflict(writeAttempts()); // throws the clerk's message: nothing was changed
    }
    // Reached only after a successful commit.
    m_transaction.reset();
    m_result.committed = true;
}

// Errors from the constructor come before anything is asked or written. When tables hold rows, a
// missing or declining confirmReplace cancels. When records are refused and keepWithRefusals
// declines, the result is returned unkept and the open transaction ends with the import; with no
// keepWithRefusals the import is committed.
ImportResult ImportTables(const QString& sourceDir, TDM1& dm, const ImportBackup& backup,
                          const ImportCalls& calls) {
    TableImport import(sourceDir, dm);
    const QList<TableRows> holding = import.tablesHoldingRows();
    if (!holding.isEmpty() && (!calls.confirmReplace || !calls.confirmReplace(holding)))
        throw Cancelled();
    const ImportResult& result = import.run(backup, calls.progress);
    if (result.refusedRows() > 0 && calls.keepWithRefusals && !calls.keepWithRefusals(result))
        return result; // the tables stay as they were
    import.commit();
    return import.result();
}

} // namespace brl
