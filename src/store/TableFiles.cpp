#include "store/TableFiles.h"

#include "store/Query.h"
#include "store/Sql.h"
#include "toolkit/core/Error.h"

#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace brl {

namespace {

// How long a statement waits for another program holding a table file.
constexpr int BusyTimeoutMs = 3000;

QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

} // namespace

std::vector<const TableDef*> tablesIn(TableFolder folder) {
    std::vector<const TableDef*> tables;
    for (const TableDef& t : tableDefs())
        if (t.folder == folder)
            tables.push_back(&t);
    return tables;
}

TableFiles::TableFiles(QString appDir, QString tablesDir)
    : m_appDir(std::move(appDir)), m_tablesDir(std::move(tablesDir)) {}

TableFiles::~TableFiles() = default;

QString TableFiles::folderOf(const TableDef& table) const {
    return table.folder == TableFolder::App ? m_appDir : m_tablesDir;
}

bool TableFiles::open(TableFolder folder) { return openTables(tablesIn(folder)); }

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

bool TableFiles::isOpen(const QString& table) const {
    return m_open.contains(table, Qt::CaseInsensitive);
}

bool TableFiles::openTables(const std::vector<const TableDef*>& tables) {
    m_created.clear();
    m_creationError.clear();
    QStringList openedNow;
    try {
        for (const TableDef* t : tables) {
            if (isOpen(t->tableName()))
                continue;
            const QString path = folderOf(*t) + t->fileName;
            if (!QFileInfo::exists(path)) {
                if (!createTableFile(*t, path))
                    return false;
                m_created << t->fileName;
            }
            attach(*t, path);
            openedNow << t->tableName();
        }
    } catch (...) {
        for (auto it = openedNow.crbegin(); it != openedNow.crend(); ++it)
            closeTable(*it);
        throw;
    }
    return true;
}

bool TableFiles::createTableFile(const TableDef& table, const QString& path) {
    try {
        SQLite::Database file(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // The table and its indexes land together or not at all.
        SQLite::Transaction creation(file);
        file.exec(createTableSql(table).toStdString());
        for (const IndexDef& index : table.indexes)
            file.exec(createIndexSql(table, index).toStdString());
        for (const QString& extra : createExtraSql(table))
            file.exec(extra.toStdString());
        creation.commit();
        return true;
    } catch (const std::exception& e) {
        m_creationError = table.fileName + QStringLiteral(": ") + QString::fromUtf8(e.what());
    }
    // A file left half made would be taken as a table at the next log-on and fail there;
    // without it the next log-on simply tries again.
    QFile::remove(path);
    return false;
}

void TableFiles::attach(const TableDef& table, const QString& path) {
    const QString name = table.tableName();
    try {
        QString schema = name;
        if (!m_db) {
            m_connection = std::make_unique<Connection>(std::make_unique<SQLite::Database>(
                path.toStdString(), SQLite::OPEN_READWRITE, BusyTimeoutMs));
            m_db = &m_connection->database();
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
            verify(table, schema);
            m_db->exec(QStringLiteral("PRAGMA %1.journal_mode = DELETE").arg(quoted(schema))
                           .toStdString());
        } catch (...) {
            if (schema != QLatin1String("main"))
                m_db->exec(QStringLiteral("DETACH DATABASE %1").arg(quoted(name)).toStdString());
            else if (m_open.isEmpty())
                dropConnection();
            throw;
        }
        m_open << name;
    } catch (const Error&) {
        throw;
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("Error opening table %1: %2")
                        .arg(table.fileName, QString::fromUtf8(e.what())));
    }
}

void TableFiles::verify(const TableDef& table, const QString& schema) {
    SQLite::Statement q(*m_db, QStringLiteral("SELECT type, name, tbl_name FROM %1.sqlite_master")
                                   .arg(quoted(schema))
                                   .toStdString());
    bool haveTable = false;
    QStringList indexes;
    while (q.executeStep()) {
        const QString type = columnText(q.getColumn(0));
        const QString name = columnText(q.getColumn(1));
        const QString owner = columnText(q.getColumn(2));
        if (owner.compare(table.tableName(), Qt::CaseInsensitive) != 0)
            continue;
        if (type == QLatin1String("table"))
            haveTable = true;
        else if (type == QLatin1String("index"))
            indexes << name;
    }
    if (!haveTable)
        throw Error(QStringLiteral("Table %1 not found in %2").arg(table.tableName(),
                                                                   table.fileName));
    for (const IndexDef& index : table.indexes)
        if (!indexes.contains(index.name, Qt::CaseInsensitive))
            throw Error(QStringLiteral("Index %1 not found on %2").arg(index.name,
                                                                       table.fileName));
}

void TableFiles::closeTable(const QString& table) {
    const qsizetype at = m_open.indexOf(table);
    if (at < 0)
        return;
    m_open.removeAt(at);
    if (m_open.isEmpty()) {
        dropConnection();
        m_mainTable.clear();
        return;
    }
    // The main database stays with the connection until the last table closes.
    m_connection->forgetStatements();
    if (table != m_mainTable)
        m_db->exec(QStringLiteral("DETACH DATABASE %1").arg(quoted(table)).toStdString());
}

void TableFiles::dropConnection() {
    m_db = nullptr;
    m_connection.reset();
}

Connection& TableFiles::connection() {
    if (!m_connection)
        throw Error(QStringLiteral("The data tables are not open"));
    return *m_connection;
}

SQLite::Database& TableFiles::db() {
    if (!m_db)
        throw Error(QStringLiteral("The data tables are not open"));
    return *m_db;
}

} // namespace brl
