/*
 * Moves the agency's tables between SQLite table files in a data folder and the server's schema,
 * and proves each move with a digest computed the same way on both ends. A digest is the row count
 * plus the sum, over all rows, of the first eight bytes of the MD5 of a canonical row text:
 * DigestBuilder makes it from file values, while serverCanonicalRowSql and serverTableDigest have
 * the server build the same text in SQL. CopyTablesToServer vets every file first, then loads all
 * tables in one server transaction and commits only when each digest matches. CopyTablesFromServer
 * reads one server snapshot into a hidden folder, checks it, flushes it and renames it into place.
 */
#include "maintenance/core/TableCopy.h"

#include "maintenance/core/ServerLink.h"
#include "store/AppliedFiles.h"
#include "store/Schema.h"
#include "store/ServerSql.h"
#include "store/ServerTables.h"
#include "store/TableFiles.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/FileOps.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>


#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace brl {

namespace {

// With 5000 rows, progress is reported at 2000 and 4000, then once more when the stage ends.
constexpr qint64 RowsPerReport = 2000;
// Rows are gathered until a chunk reaches 256 KiB, so each PQputCopyData but the last sends at
// least that much; one long row can push a chunk past it.
constexpr qsizetype CopyChunk = 256 * 1024;

QString schemaName() { return QLatin1String(ServerSchema); }

// "brl"."ivdetail": the program's own names, never names from outside.
QString serverTable(const TableDef& table) {
    return quotedServerName(schemaName()) + QLatin1Char('.') + table.tableName().toLower();
}
// Unquoted text for regclass parameters such as to_regclass and pg_get_serial_sequence, where a
// lowercase name resolves the same as the quoted form.
QString regclassName(const TableDef& table) {
    return schemaName() + QLatin1Char('.') + table.tableName().toLower();
}

// Lowercased and in the order of fields, so the COPY columns line up by position with the file's
// SELECT.
QString columnList(const TableDef& table) {
    QStringList names;
    for (const FieldDef& f : table.fields)
        names << f.name.toLower();
    return names.join(QStringLiteral(", "));
}

// Builds decimal digits by repeated %10, since __int128 has no standard text conversion. Negation
// goes through -(value+1)+1 so the smallest value does not overflow: -5 gives -(-4)=4, plus 1 is
// 5, written "-5".
QString decimal(__int128 value) {
    if (value == 0)
        return QStringLiteral("0");
    const bool negative = value < 0;
    unsigned __int128 magnitude = negative ? static_cast<unsigned __int128>(-(value + 1)) + 1
                                           : static_cast<unsigned __int128>(value);
    QString digits;
    while (magnitude > 0) {
        digits.prepend(QLatin1Char(static_cast<char>('0' + static_cast<int>(magnitude % 10))));
        magnitude /= 10;
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

// A column of a table file as its canonical text; nullopt for NULL. Yes/no fields are
// 1 or 0 when the file holds a number; anything else is taken as it is stored.
std::optional<QByteArray> fileValue(const SQLite::Column& column, const FieldDef& field) {
    if (column.isNull())
        return std::nullopt;
    // A SQLite integer is written in decimal; in a Boolean field any nonzero value, such as 7,
    // becomes "1".
    if (column.isInteger()) {
        if (field.type == FieldType::Boolean)
            return QByteArray(column.getInt64() != 0 ? "1" : "0");
        return QByteArray::number(static_cast<qlonglong>(column.getInt64()));
    }
    // The length comes from getBytes, so the whole stored value is kept, embedded zero bytes
    // included.
    const char* text = column.getText();
    return QByteArray(text ? text : "", column.getBytes());
}

// Defined field names in fields order, so column i of each row is fields[i]; the table name is
// quoted as the file defines it.
QString selectAll(const TableDef& table) {
    QStringList names;
    for (const FieldDef& f : table.fields)
        names << f.name;
    return QStringLiteral("SELECT %1 FROM \"%2\"").arg(names.join(QStringLiteral(", ")), table.tableName());
}

void report(const Progress& progress, qint64 done, qint64 total) {
    if (!progress(done, total))
        throw Cancelled();
}

// A relative or untidy folder becomes its cleaned absolute path ending in "/", so "TABLES/" can be
// appended directly.
QString folderWithSlash(const QString& folder) {
    QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

// The number the table file last handed out for its key (its own count of every number ever
// given, deleted rows included); 0 when it keeps none.
qint64 fileKeyCounter(SQLite::Database& db, const TableDef& table) {
    // SQLite keeps sqlite_sequence only once a table with AUTOINCREMENT exists; without it there
    // is no counter, so 0.
    if (!db.tableExists("sqlite_sequence"))
        return 0;
    // NOCASE finds the table's row however its name is cased in the file.
    SQLite::Statement q(db, "SELECT seq FROM sqlite_sequence WHERE name = ? COLLATE NOCASE");
    q.bind(1, table.tableName().toStdString());
    return q.executeStep() ? q.getColumn(0).getInt64() : 0;
}

qint64 fileLargestKey(SQLite::Database& db, const TableDef& table) {
    // IFNULL gives 0 for an empty table.
    SQLite::Statement q(db, QStringLiteral("SELECT IFNULL(MAX(%1), 0) FROM \"%2\"")
                                .arg(table.keyField(), table.tableName())
                                .toStdString());
    return q.executeStep() ? q.getColumn(0).getInt64() : 0;
}

} // namespace

// "N;" marks a NULL apart from an empty value, which is written "0:;".
void DigestBuilder::addNull() { m_row += "N;"; }

// The byte-length prefix keeps rows unambiguous: "ab" is "2:ab;" while the two values "a" and "b"
// are "1:a;1:b;".
void DigestBuilder::addValue(const QByteArray& utf8) {
    m_row += QByteArray::number(utf8.size());
    m_row += ':';
    m_row += utf8;
    m_row += ';';
}

void DigestBuilder::endRow() {
    const QByteArray md5 = QCryptographicHash::hash(m_row, QCryptographicHash::Md5);
    // The first 8 bytes read as a signed big-endian number, as the server reads them.
    m_sum += static_cast<qint64>(qFromBigEndian<quint64>(md5.constData()));
    ++m_rows;
    m_row.clear();
}

// The sum is written as decimal text so it compares with the server's numeric sum, which comes
// back as text.
TableDigest DigestBuilder::digest() const { return {m_rows, decimal(m_sum).toLatin1()}; }

// Builds, in SQL, the same "length:value;" text DigestBuilder makes: integers via ::text, dates
// and moments via to_char in the files' forms, and octet_length giving the byte length.
QString serverCanonicalRowSql(const TableDef& table) {
    QStringList parts;
    for (const FieldDef& f : table.fields) {
        const QString c = f.name.toLower();
        QString text;
        switch (f.type) {
        case FieldType::AutoInc:
        case FieldType::Integer:
            text = c + QStringLiteral("::text");
            break;
        case FieldType::Char:
            text = c;
            break;
        case FieldType::Date:
            text = QStringLiteral("to_char(%1, 'YYYY-MM-DD')").arg(c);
            break;
        case FieldType::Timestamp:
            text = QStringLiteral("to_char(%1, 'YYYY-MM-DD HH24:MI:SS')").arg(c);
            break;
        case FieldType::Boolean:
            // Booleans yield fixed texts that match the file side's "1" and "0", so they skip the
            // generic form below.
            parts << QStringLiteral("CASE WHEN %1 IS NULL THEN 'N;' WHEN %1 THEN '1:1;' ELSE '1:0;' END")
                         .arg(c);
            continue;
        }
        // The CASE is needed because || with a NULL operand yields NULL, which would void the
        // whole row text.
        parts << QStringLiteral("CASE WHEN %1 IS NULL THEN 'N;' ELSE octet_length(%2) || ':' || %2 || ';' END")
                     .arg(c, text);
    }
    return parts.join(QStringLiteral(" || "));
}

TableDigest serverTableDigest(ServerLink& server, const QString& schema, const TableDef& table) {
    // 'x' plus 16 hex digits, cast to bit(64) and then bigint, reads the first eight MD5 bytes as
    // a signed big-endian number like the file side. sum over bigint is numeric, and COALESCE
    // turns an empty table's NULL into 0, matching decimal(0).
    const QList<QStringList> rows = server.rows(
        QStringLiteral("SELECT count(*), COALESCE(sum(('x' || substr(md5(%1), 1, 16))::bit(64)::bigint), 0) "
                       "FROM %2.%3")
            .arg(serverCanonicalRowSql(table), quotedServerName(schema), table.tableName().toLower()));
    return {rows.value(0).value(0).toLongLong(), rows.value(0).value(1).toLatin1()};
}

TableDigest fileTableDigest(const QString& path, const TableDef& table) {
    // The file is opened afresh read-only, so the digest reflects what SQLite reads from disk, not
    // what was bound while writing.
    SQLite::Database db(QFile::encodeName(path).toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, selectAll(table).toStdString());
    DigestBuilder digest;
    while (q.executeStep()) {
        for (size_t i = 0; i < table.fields.size(); ++i) {
            const std::optional<QByteArray> v = fileValue(q.getColumn(static_cast<int>(i)), table.fields[i]);
            if (v)
                digest.addValue(*v);
            else
                digest.addNull();
        }
        digest.endRow();
    }
    return digest.digest();
}

QList<CopiedTable> CopyTablesToServer(const QString& dataFolder, const QString& serverUrl,
                                      const Progress& progress) {
    const QString appDir = folderWithSlash(dataFolder);
    const QString tablesDir = appDir + QStringLiteral("TABLES/");
    // Each file stays open with its read transaction until the copy ends.
    struct Source {
        const TableDef* table = nullptr;
        std::unique_ptr<SQLite::Database> db;
        qint64 rows = 0;
        qint64 nextAbove = 0; // the numbering carries on above this
        TableDigest digest;
    };
    std::vector<Source> sources;
    qint64 total = 0;
    // Every file is opened, counted and vetted before the server is contacted, so a refusal here
    // leaves the server untouched.
    for (const TableDef& t : tableDefs()) {
        const TableLocation at = locateTable(t, t.folder == TableFolder::App ? appDir : tablesDir);
        if (!at.present)
            throw Error(QStringLiteral("The data folder %1 has no table file %2: nothing was copied.")
                            .arg(QDir::toNativeSeparators(appDir), t.fileName));
        // A leftover journal means a change that was never finished; copying now could capture
        // half of it.
        if (at.journal)
            throw Error(QStringLiteral("%1 was left in the middle of a change: log on once in this "
                                       "data folder so that the change is rolled back, then copy "
                                       "again. Nothing was copied.")
                            .arg(QDir::toNativeSeparators(at.path)));
        Source s;
        s.table = &t;
        // 5000 ms busy timeout: a file briefly locked by a writer is waited for instead of failing
        // at once.
        s.db = std::make_unique<SQLite::Database>(QFile::encodeName(at.path).toStdString(),
                                                  SQLite::OPEN_READONLY, 5000);
        // A read transaction on every file before the first row is copied: writers wait until
        // the copy is done, so the copy is one moment of the data.
        s.db->exec("BEGIN");
        SQLite::Statement count(*s.db, QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(t.tableName()).toStdString());
        count.executeStep();
        s.rows = count.getColumn(0).getInt64();
        // With a counter of 120 (rows 101 to 120 deleted) and a largest key of 100 this is 120, so
        // the server never hands out 101 to 120 again; with no counter kept it is the largest key.
        s.nextAbove = t.fields.front().type == FieldType::AutoInc
                          ? std::max(fileKeyCounter(*s.db, t), fileLargestKey(*s.db, t))
                          : 0;
        // A host file applied to the tables whose own step (removing the file) is not done yet
        // is finished by the next log-on from its record, which the server has no place for.
        if (s.db->tableExists(AppliedFilesTable)) {
            SQLite::Statement pending(*s.db, QStringLiteral("SELECT COUNT(*) FROM \"%1\"")
                                                  .arg(QLatin1String(AppliedFilesTable))
                                                  .toStdString());
            if (pending.executeStep() && pending.getColumn(0).getInt64() > 0)
                throw Error(QStringLiteral("A host file applied to the tables of %1 is not finished yet: "
                                           "log on once in this data folder (or run an exchange) so "
                                           "that it is, then copy again. Nothing was copied.")
                                .arg(QDir::toNativeSeparators(appDir)));
        }
        // Each row counts twice: once when copied and once when checked.
        total += 2 * s.rows;
        sources.push_back(std::move(s));
    }

    ServerLink server(serverUrl);
    // Everything from here to COMMIT is one transaction, so any throw leaves nothing of the copy
    // on the server.
    server.exec(QStringLiteral("BEGIN"));
    // Another workstation opening the server meanwhile waits, and then finds the tables made.
    server.exec(QStringLiteral("SET LOCAL lock_timeout = '30s'"));
    // The advisory lock is held until the transaction ends, and lock_timeout bounds the wait for
    // it and for the table locks at 30 seconds.
    server.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('brl tables'))"));
    // value() returns a boolean as the text "t" or "f".
    if (server.value(QStringLiteral("SELECT to_regnamespace($1) IS NULL"), {schemaName()}) == QLatin1String("t"))
        server.exec(QStringLiteral("CREATE SCHEMA %1").arg(quotedServerName(schemaName())));
    // LOCAL limits the search path to this transaction, so unqualified names resolve in the
    // agency's schema only while the copy runs.
    server.exec(QStringLiteral("SET LOCAL search_path TO %1").arg(quotedServerName(schemaName())));
    std::vector<bool> there;
    for (const Source& s : sources) {
        const bool exists = server.value(QStringLiteral("SELECT to_regclass($1) IS NOT NULL"),
                                         {regclassName(*s.table)}) == QLatin1String("t");
        there.push_back(exists);
        if (!exists)
            continue;
        // The exclusive lock keeps other writers out until commit, so a table found empty stays
        // empty.
        server.exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(serverTable(*s.table)));
        if (server.value(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(serverTable(*s.table))) ==
            QLatin1String("t"))
            throw Error(QStringLiteral("The database %1 already holds the agency's records (%2 has "
                                       "rows): nothing was copied. Copy only into an empty database.")
                            .arg(server.address(), s.table->tableName()));
    }

    qint64 done = 0;
    report(progress, done, total);
    QList<CopiedTable> copied;
    for (size_t k = 0; k < sources.size(); ++k) {
        Source& s = sources[k];
        const TableDef& t = *s.table;
        const QStringList make = serverCreateSql(t);
        // Only missing tables are created; an existing empty table keeps its own definition and
        // indexes.
        if (!there[k])
            server.exec(make.front()); // the indexes follow the rows: faster than row by row
        SQLite::Statement rows(*s.db, selectAll(t).toStdString());
        DigestBuilder digest;
        qint64 taken = 0;
        try {
            taken = server.copyIn(
            QStringLiteral("COPY %1 (%2) FROM STDIN").arg(serverTable(t), columnList(t)),
            [&](QByteArray& chunk) {
                // The producer fills the chunk row by row, adding each value to the digest exactly
                // as it is sent.
                while (chunk.size() < CopyChunk) {
                    // Returning false ends the copy; the partial chunk built so far is still sent.
                    if (!rows.executeStep())
                        return false;
                    for (size_t i = 0; i < t.fields.size(); ++i) {
                        if (i > 0)
                            chunk += '\t';
                        std::optional<QByteArray> v = fileValue(rows.getColumn(static_cast<int>(i)), t.fields[i]);
                        if (!v) {
                            // \N is COPY's text-format NULL.
                            chunk += "\\N";
                            digest.addNull();
                            continue;
                        }
                        digest.addValue(*v);
                        // File 1 and 0 are sent as t and f for Boolean columns; any other text
                        // goes through appendCopyText.
                        if (t.fields[i].type == FieldType::Boolean && (*v == "1" || *v == "0"))
                            chunk += *v == "1" ? 't' : 'f';
                        else
                            appendCopyText(chunk, std::string_view(v->constData(), static_cast<size_t>(v->size())));
                    }
                    chunk += '\n';
                    digest.endRow();
                    if (++done % RowsPerReport == 0)
                        report(progress, done, total);
                }
                return true;
            });
        } catch (const Error& e) {
            // The server's reason names a column or a constraint; the clerk needs the table.
            throw Error(QStringLiteral("%1 cannot be copied: %2 Nothing was copied.")
                            .arg(t.fileName, e.message()));
        }
        s.digest = digest.digest();
        // The server's count is checked against the rows the producer actually sent.
        if (taken != s.digest.rows)
            throw Error(QStringLiteral("The server took %1 of the %2 rows of %3: nothing was copied.")
                            .arg(taken)
                            .arg(s.digest.rows)
                            .arg(t.tableName()));
        // The statements after the create one run only after the rows are in.
        for (qsizetype i = 1; i < make.size(); ++i)
            server.exec(make.at(i));
        if (t.fields.front().type == FieldType::AutoInc) {
            const QString sequence = server.value(QStringLiteral("SELECT pg_get_serial_sequence($1, $2)"),
                                                  {regclassName(t), t.keyField().toLower()})
                                         .value_or(QString());
            if (sequence.isEmpty())
                throw Error(QStringLiteral("The table %1 on the server numbers no rows.").arg(t.tableName()));
            // Run through rows() because setval returns a row. nextAbove 57 gives setval(57,
            // true), so the next number is 58; 0 gives setval(1, false), so the next number is 1.
            server.rows(QStringLiteral("SELECT setval($1::regclass, $2, $3)"),
                        {sequence, QString::number(std::max<qint64>(s.nextAbove, 1)),
                         s.nextAbove > 0 ? QStringLiteral("true") : QStringLiteral("false")});
        }
        copied.append({t.tableName(), s.digest.rows});
    }

    // Each table as the server holds it now, told the same way as the file told it.
    for (const Source& s : sources) {
        // Read in the same transaction, so it sees the rows just copied.
        const TableDigest onServer = serverTableDigest(server, schemaName(), *s.table);
        if (!(onServer == s.digest))
            throw Error(QStringLiteral("%1 on the server differs from the table file after the copy "
                                       "(%2 rows against %3): nothing was copied.")
                            .arg(s.table->tableName())
                            .arg(onServer.rows)
                            .arg(s.digest.rows));
        // The second half of the progress, a table's rows at a time.
        done += s.rows;
        report(progress, done, total);
    }
    // The server commits first; the files' read transactions end only afterwards.
    server.exec(QStringLiteral("COMMIT"));
    for (Source& s : sources)
        s.db->exec("COMMIT");
    return copied;
}

QList<CopiedTable> CopyTablesFromServer(const QString& serverUrl, const QString& newDataFolder,
                                        const Progress& progress) {
    const QFileInfo target(QDir::cleanPath(QFileInfo(newDataFolder).absoluteFilePath()));
    // A symbolic link is refused even when it points to a folder, and an existing folder must be
    // empty.
    if (target.exists() || target.isSymLink()) {
        if (!target.isDir() || target.isSymLink())
            throw Error(QStringLiteral("%1 is there and is not a folder: nothing was copied.")
                            .arg(QDir::toNativeSeparators(target.filePath())));
        if (!QDir(target.filePath())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                 .isEmpty())
            throw Error(QStringLiteral("The folder %1 is not empty: the tables are copied only into a "
                                       "new or empty folder. Nothing was copied.")
                            .arg(QDir::toNativeSeparators(target.filePath())));
    }
    const QString parent = target.absolutePath();
    // The parent is made so the hidden building folder can sit beside the target.
    if (!QDir().mkpath(parent))
        throw Error(QStringLiteral("The folder %1 cannot be made.").arg(QDir::toNativeSeparators(parent)));

    ServerLink server(serverUrl);
    // One moment of the server's data for the copy and for its check.
    server.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    struct Plan {
        const TableDef* table;
        qint64 rows = 0;
        qint64 lastNumber = 0; // the last number the server handed out for the key
    };
    std::vector<Plan> plans;
    qint64 total = 0;
    for (const TableDef& t : tableDefs()) {
        // A missing table stops the copy before any file is written.
        if (server.value(QStringLiteral("SELECT to_regclass($1) IS NULL"), {regclassName(t)}) == QLatin1String("t"))
            throw Error(QStringLiteral("The database %1 has no table %2 in the schema %3: nothing was "
                                       "copied.")
                            .arg(server.address(), t.tableName(), schemaName()));
        Plan p{&t};
        p.rows = server.value(QStringLiteral("SELECT count(*) FROM %1").arg(serverTable(t))).value_or(QString()).toLongLong();
        // A sequence that never handed out a number gives NULL, which value_or turns into 0.
        if (t.fields.front().type == FieldType::AutoInc)
            p.lastNumber = server.value(QStringLiteral("SELECT pg_sequence_last_value(pg_get_serial_sequence($1, $2)::regclass)"),
                                        {regclassName(t), t.keyField().toLower()})
                               .value_or(QStringLiteral("0"))
                               .toLongLong();
        total += 2 * p.rows;
        plans.push_back(p);
    }

    // Built under a name no one takes for a data folder, removed whole unless it is finished.
    QTemporaryDir building(parent + QStringLiteral("/.~") + target.fileName() + QStringLiteral(".building-XXXXXX"));
    if (!building.isValid())
        throw Error(QStringLiteral("No folder can be made in %1: %2")
                        .arg(QDir::toNativeSeparators(parent), building.errorString()));
    const QString appDir = building.path() + QLatin1Char('/');
    const QString tablesDir = appDir + QStringLiteral("TABLES/");
    if (!QDir().mkpath(tablesDir))
        throw Error(QStringLiteral("The folder %1 cannot be made.").arg(QDir::toNativeSeparators(tablesDir)));

    qint64 done = 0;
    report(progress, done, total);
    QList<CopiedTable> copied;
    QStringList files;
    for (const Plan& p : plans) {
        const TableDef& t = *p.table;
        const QString path = (t.folder == TableFolder::App ? appDir : tablesDir) + t.fileName;
        files << path;
        SQLite::Database db(QFile::encodeName(path).toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("PRAGMA journal_mode = MEMORY"); // a file cut off here goes with its folder
        // One transaction per file; the table is created, then filled, then indexed.
        db.exec("BEGIN");
        db.exec(createTableSql(t).toStdString());
        QStringList marks;
        QStringList names;
        for (const FieldDef& f : t.fields) {
            marks << QStringLiteral("?");
            names << f.name;
        }
        SQLite::Statement insert(db, QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                         .arg(t.tableName(), names.join(QStringLiteral(", ")),
                                              marks.join(QStringLiteral(", ")))
                                         .toStdString());
        qint64 written = 0;
        // ORDER BY 1 writes the rows in order of their first column, the key.
        server.eachRow(QStringLiteral("SELECT %1 FROM %2 ORDER BY 1").arg(columnList(t), serverTable(t)),
                       [&](const ServerLink::Row& row) {
                           for (size_t i = 0; i < t.fields.size(); ++i) {
                               const int column = static_cast<int>(i);
                               if (row.isNull(column)) {
                                   // bind with only an index binds NULL.
                                   insert.bind(column + 1);
                                   continue;
                               }
                               const char* v = row.raw(column);
                               switch (t.fields[i].type) {
                               case FieldType::AutoInc:
                               case FieldType::Integer:
                                   // The server's decimal text is parsed back to a 64-bit integer.
                                   insert.bind(column + 1, static_cast<int64_t>(std::strtoll(v, nullptr, 10)));
                                   break;
                               case FieldType::Boolean:
                                   // The server writes booleans as t or f, stored here as 1 or 0.
                                   insert.bind(column + 1, v[0] == 't' ? 1 : 0);
                                   break;
                               default:
                                   // The server's text stays in place until the row is written.
                                   insert.bindNoCopy(column + 1, v);
                               }
                           }
                           // reset readies the statement for the next row with the same bindings
                           // slots.
                           insert.exec();
                           insert.reset();
                           ++written;
                           if (++done % RowsPerReport == 0)
                               report(progress, done, total);
                       });
        for (const IndexDef& index : t.indexes)
            db.exec(createIndexSql(t, index).toStdString());
        for (const QString& extra : createExtraSql(t))
            db.exec(extra.toStdString());
        for (const SpeedIndex& index : speedIndexes(t))
            db.exec(index.sql.toStdString());
        // Inserting explicit keys already moves SQLite's counter to the largest key; this raises
        // it to the server's last number, so with keys up to 480 and 500 handed out, the next new
        // row gets 501.
        if (!t.primaryKey.isEmpty() && p.lastNumber > 0) {
            SQLite::Statement raise(db, "UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?");
            raise.bind(1, static_cast<int64_t>(p.lastNumber));
            raise.bind(2, t.tableName().toStdString());
            // No row was updated when the table has no sqlite_sequence entry, as with an empty
            // table, so one is added.
            if (raise.exec() == 0) {
                SQLite::Statement add(db, "INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)");
                add.bind(1, t.tableName().toStdString());
                add.bind(2, static_cast<int64_t>(p.lastNumber));
                add.exec();
            }
        }
        db.exec("COMMIT");
        copied.append({t.tableName(), written});
    }

    // Each new file told the same way as the server tells its table, from the same moment.
    for (qsizetype k = 0; k < files.size(); ++k) {
        const TableDef& t = *plans[static_cast<size_t>(k)].table;
        const TableDigest inFile = fileTableDigest(files.at(k), t);
        const TableDigest onServer = serverTableDigest(server, schemaName(), t);
        if (!(inFile == onServer))
            throw Error(QStringLiteral("%1 in the new folder differs from the server's table (%2 rows "
                                       "against %3): nothing was kept.")
                            .arg(t.fileName)
                            .arg(inFile.rows)
                            .arg(onServer.rows));
        done += inFile.rows;
        report(progress, done, total);
    }
    // Ends the snapshot once every file has matched it.
    server.exec(QStringLiteral("COMMIT"));

    // Each file is flushed, then both folders, so the files and their entries reach the disk
    // before the rename.
    for (const QString& file : files)
        if (!SyncToDisk(file, false))
            throw Error(QStringLiteral("%1 cannot be written to disk.").arg(QDir::toNativeSeparators(file)));
    SyncToDisk(tablesDir, true);
    SyncToDisk(appDir, true);
    // The rename moves the folder in one step on the same filesystem, and on POSIX it replaces an
    // empty target folder.
    if (::rename(QFile::encodeName(building.path()).constData(), QFile::encodeName(target.filePath()).constData()) != 0)
        throw Error(QStringLiteral("The new data folder cannot be moved to %1: %2. Nothing was kept.")
                        .arg(QDir::toNativeSeparators(target.filePath()), QString::fromLocal8Bit(std::strerror(errno))));
    // Kept only after a successful rename; before that, any throw removes the building folder.
    building.setAutoRemove(false);
    // Flushing the parent makes the rename itself survive a crash.
    SyncToDisk(parent, true);
    return copied;
}

} // namespace brl
