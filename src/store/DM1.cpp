#include "store/DM1.h"

#include "store/Codes.h"
#include "store/Query.h"
#include "store/PlainRows.h"
#include "store/internal/RowIO.h"
#include "store/Schema.h"
#include "store/Transaction.h"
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

// How many items a long post writes between two calls of its progress.
constexpr qint64 ProgressStep = 1000;

std::vector<const TableDef*> tablesIn(TableFolder folder) {
    std::vector<const TableDef*> tables;
    for (const TableDef& t : tableDefs())
        if (t.folder == folder)
            tables.push_back(&t);
    return tables;
}

QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// The latest history row's new status of an item, its first character; empty without history.
class LatestStatus {
public:
    explicit LatestStatus(Connection& connection) : m_connection(connection) {}

    QString of(int detailId) {
        if (!m_query)
            m_query.emplace(m_connection, QStringLiteral(
                                              "SELECT IvNewStat FROM IvHistry WHERE IvDetailID = ? "
                                              "ORDER BY HistoryIdCode DESC LIMIT 1"));
        m_query->reset();
        m_query->bind(1, detailId);
        return m_query->next() ? m_query->text(0).left(1) : QString();
    }

private:
    Connection& m_connection;
    std::optional<Query> m_query;
};

// Writes items with their stamps and history rows; one per post. The moment of the post is
// taken once: every item and history row of it carries the same date, time and clerk.
class ItemPoster {
public:
    ItemPoster(Connection& connection, const QString& clerk)
        : m_clerk(clerk), m_items(connection), m_latest(connection),
          m_history(connection,
                    QStringLiteral("INSERT INTO IvHistry (IvDetailID, IvDealerID, IvOldStat, "
                                   "IvNewStat, IvAction, IvModDate, IvClerk) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?)")) {
        const QDateTime now = QDateTime::currentDateTime();
        m_today = now.date();
        rowio::timestampInto(m_moment, QDateTime(m_today, QTime(now.time().hour(),
                                                                now.time().minute(),
                                                                now.time().second())));
        const auto& history = tableDef(QStringLiteral("IvHistry"));
        rowio::utf8Into(m_clerkText, clerk, history.requireField(QStringLiteral("IvClerk")).size);
    }

    void post(DetailRow& row) {
        row.IvModDate = m_today;
        row.IvClerk = m_clerk;
        // A new item has no history yet: ids are never handed out twice.
        const QString oldStatus = row.DetailIdCode == 0 ? QString()
                                                         : m_latest.of(row.DetailIdCode);
        m_items.post(row);
        SQLite::Statement& h = m_history.statement();
        h.reset();
        h.bind(1, row.DetailIdCode);
        if (row.IvDealerID == 0)
            h.bind(2);
        else
            h.bind(2, row.IvDealerID);
        rowio::utf8Into(m_oldStatus, oldStatus, 1);
        rowio::bindText(h, 3, m_oldStatus);
        rowio::utf8Into(m_newStatus, row.IvStat, 1);
        rowio::bindText(h, 4, m_newStatus);
        rowio::utf8Into(m_action, ActionFor(oldStatus, row.IvStat), 1);
        rowio::bindText(h, 5, m_action);
        rowio::bindText(h, 6, m_moment);
        rowio::bindText(h, 7, m_clerkText);
        h.exec();
    }

private:
    QString m_clerk;
    QDate m_today;
    RowWriter<DetailRow> m_items;
    LatestStatus m_latest;
    Query m_history;
    // Bound without copies: they stay put until the history row is written.
    std::string m_moment, m_clerkText, m_oldStatus, m_newStatus, m_action;
};

QString masterSelect() {
    return QStringLiteral("SELECT %1, t.IvDescription FROM IvMaster m "
                          "LEFT JOIN IvTplate t ON t.TemplateIdCode = m.TemplateID")
        .arg(selectList<MasterRow>(QStringLiteral("m")));
}

QList<MasterRow> readMasters(Connection& connection, const QString& where, int key) {
    Query q(connection, masterSelect() + QStringLiteral(" WHERE ") + where +
                            QStringLiteral(" ORDER BY m.MasterIdCode"));
    q.bind(1, key);
    QList<MasterRow> rows;
    const int descriptionColumn = static_cast<int>(rowMeta<MasterRow>().members.size());
    while (q.next()) {
        MasterRow row = readRow<MasterRow>(q);
        row.IvDescription = q.text(descriptionColumn);
        rows.append(row);
    }
    return rows;
}

} // namespace

TDM1::TDM1(QString appDir, QString tablesDir)
    : m_appDir(std::move(appDir)), m_tablesDir(std::move(tablesDir)) {}

TDM1::~TDM1() {
    CloseProfileTables();
    CloseInventoryTables();
}

QString TDM1::folderOf(const TableDef& table) const {
    return table.folder == TableFolder::App ? m_appDir : m_tablesDir;
}

bool TDM1::OpenProfileTables() { return openTables(tablesIn(TableFolder::App)); }

bool TDM1::OpenInventoryTables() { return openTables(tablesIn(TableFolder::Tables)); }

void TDM1::CloseProfileTables() {
    m_dealerLookupOpen = false;
    closeTables(tablesIn(TableFolder::App));
}

void TDM1::CloseInventoryTables() { closeTables(tablesIn(TableFolder::Tables)); }

bool TDM1::profileTablesOpen() const {
    for (const TableDef* t : tablesIn(TableFolder::App))
        if (!isOpen(t->tableName()))
            return false;
    return true;
}

bool TDM1::inventoryTablesOpen() const {
    for (const TableDef* t : tablesIn(TableFolder::Tables))
        if (!isOpen(t->tableName()))
            return false;
    return true;
}

bool TDM1::isOpen(const QString& table) const {
    return m_open.contains(table, Qt::CaseInsensitive);
}

bool TDM1::openTables(const std::vector<const TableDef*>& tables) {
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

void TDM1::closeTables(const std::vector<const TableDef*>& tables) {
    for (const TableDef* t : tables)
        closeTable(t->tableName());
}

bool TDM1::createTableFile(const TableDef& table, const QString& path) {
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

void TDM1::attach(const TableDef& table, const QString& path) {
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

void TDM1::verify(const TableDef& table, const QString& schema) {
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

void TDM1::closeTable(const QString& table) {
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

void TDM1::dropConnection() {
    m_db = nullptr;
    m_connection.reset();
}

Connection& TDM1::connection() {
    if (!m_connection)
        throw Error(QStringLiteral("The data tables are not open"));
    return *m_connection;
}

SQLite::Database& TDM1::db() {
    if (!m_db)
        throw Error(QStringLiteral("The data tables are not open"));
    return *m_db;
}

void TDM1::stamp(QDate& modDate, QString& clerkField, const QString& clerk) const {
    modDate = QDate::currentDate();
    clerkField = clerk;
}

// --- templates ---

QList<TemplateRow> TDM1::templates() {
    return selectRows<TemplateRow>(connection(), {}, {},
                                   QStringLiteral("IvDescription, TemplateIdCode"));
}

std::optional<TemplateRow> TDM1::templateRow(int templateId) {
    return findRow<TemplateRow>(connection(), templateId);
}

int TDM1::postTemplate(TemplateRow& row) { return postRow(connection(), row); }
void TDM1::deleteTemplate(int templateId) { deleteRow<TemplateRow>(connection(), templateId); }

// --- ranges ---

QList<MasterRow> TDM1::batchesOfTemplate(int templateId) {
    return readMasters(connection(), QStringLiteral("m.TemplateID = ?"), templateId);
}

std::optional<MasterRow> TDM1::batch(int masterId) {
    const QList<MasterRow> rows =
        readMasters(connection(), QStringLiteral("m.MasterIdCode = ?"), masterId);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.front();
}

int TDM1::postBatch(MasterRow& row, const QString& clerk) {
    stamp(row.IvModDate, row.IvClerk, clerk);
    return rowio::post(connection(), row);
}

void TDM1::deleteBatch(int masterId) { rowio::remove<MasterRow>(connection(), masterId); }

// --- groups ---

QList<GroupRow> TDM1::groupsOfDealer(int dealerId) {
    return selectRows<GroupRow>(connection(), QStringLiteral("IvDealerID = ?"), {dealerId});
}

std::optional<GroupRow> TDM1::group(int groupId) {
    return findRow<GroupRow>(connection(), groupId);
}

int TDM1::postGroup(GroupRow& row, const QString& clerk) {
    stamp(row.IvModDate, row.IvClerk, clerk);
    return rowio::post(connection(), row);
}

int TDM1::postGroupWithoutRules(GroupRow& row) { return rowio::post(connection(), row); }
void TDM1::deleteGroup(int groupId) { rowio::remove<GroupRow>(connection(), groupId); }

// --- items ---

std::optional<DetailRow> TDM1::item(int detailId) {
    return findRow<DetailRow>(connection(), detailId);
}

int TDM1::postItem(DetailRow& row, const QString& clerk) {
    QList<DetailRow> rows{row};
    postItems(rows, clerk);
    row = rows.front();
    return row.DetailIdCode;
}

void TDM1::postItems(QList<DetailRow>& rows, const QString& clerk, const Progress& progress) {
    // Keys handed out by a post that is then undone must not stay in the rows: a second try
    // would update rows that do not exist.
    std::vector<int> keys;
    keys.reserve(static_cast<size_t>(rows.size()));
    for (const DetailRow& row : rows)
        keys.push_back(row.DetailIdCode);
    try {
        Transaction transaction(db());
        ItemPoster poster(connection(), clerk);
        const qint64 total = rows.size();
        qint64 done = 0;
        for (DetailRow& row : rows) {
            poster.post(row);
            // Asked every so many items: often enough for a bar, rarely enough to cost nothing.
            if (progress && (++done % ProgressStep == 0 || done == total) &&
                !progress(done, total))
                throw Cancelled();
        }
        transaction.commit();
    } catch (...) {
        for (qsizetype i = 0; i < rows.size(); ++i)
            rows[i].DetailIdCode = keys[static_cast<size_t>(i)];
        throw;
    }
}

int TDM1::postItemWithoutRules(DetailRow& row) { return rowio::post(connection(), row); }
void TDM1::deleteItem(int detailId) { rowio::remove<DetailRow>(connection(), detailId); }

// --- history ---

QList<HistoryEntry> TDM1::historyOfItem(int detailId) {
    QList<HistoryEntry> entries;
    for (const HistoryRow& row :
         selectRows<HistoryRow>(connection(), QStringLiteral("IvDetailID = ?"), {detailId}))
        entries.append(historyEntry(row));
    return entries;
}

HistoryEntry TDM1::historyEntry(const HistoryRow& row) {
    HistoryEntry e;
    e.row = row;
    e.ActionStr = ActionName(row.IvAction);
    e.StatStr = StatusName(row.IvNewStat);
    e.OldStatStr = StatusName(row.IvOldStat);
    if (m_dealerLookupOpen)
        e.DealerNameStr =
            GetDealerName(row.IvDealerID == 0 ? QString() : QString::number(row.IvDealerID));
    return e;
}

QString TDM1::GetDealerName(const QString& dealerId) {
    bool ok = false;
    const int id = dealerId.trimmed().toInt(&ok);
    if (ok) {
        Query q(connection(), QStringLiteral("SELECT Name FROM BRDealer WHERE DealerIdCode = ?"));
        q.bind(1, id);
        if (q.next())
            return q.text(0);
    }
    return QStringLiteral("Vault");
}

} // namespace brl
