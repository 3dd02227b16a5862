#include "store/DM1.h"

#include "store/Codes.h"
#include "store/Query.h"
#include "store/RowIO.h"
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
    explicit LatestStatus(SQLite::Database& db)
        : m_query(db, "SELECT IvNewStat FROM IvHistry WHERE IvDetailID = ? "
                      "ORDER BY HistoryIdCode DESC LIMIT 1") {}

    QString of(int detailId) {
        m_query.reset();
        m_query.bind(1, detailId);
        if (!m_query.executeStep())
            return {};
        return columnText(m_query.getColumn(0)).left(1);
    }

private:
    SQLite::Statement m_query;
};

// Writes items with their history rows; one per batch of posts.
class ItemPoster {
public:
    // The moment is taken once: the posts of one call are one clerk action, and asking the
    // clock (and with it the time zone) per item cost more than writing the item.
    explicit ItemPoster(SQLite::Database& db)
        : m_items(db), m_history(db), m_latest(db), m_now(wholeSeconds()) {}

    void post(DetailRow& row, const QString& clerk) {
        row.IvModDate = m_now.date();
        row.IvClerk = clerk;
        // A new item has no history yet: ids are never handed out twice.
        const QString oldStatus = row.DetailIdCode == 0 ? QString()
                                                         : m_latest.of(row.DetailIdCode);
        m_items.post(row);
        HistoryRow h;
        h.IvDetailID = row.DetailIdCode;
        h.IvDealerID = row.IvDealerID;
        h.IvOldStat = oldStatus;
        h.IvNewStat = row.IvStat;
        h.IvAction = ActionFor(oldStatus, row.IvStat);
        h.IvModDate = m_now;
        h.IvClerk = clerk;
        m_history.insert(h);
    }

private:
    static QDateTime wholeSeconds() {
        const QDateTime now = QDateTime::currentDateTime();
        return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(),
                                           now.time().second()));
    }

    RowWriter<DetailRow> m_items;
    RowWriter<HistoryRow> m_history;
    LatestStatus m_latest;
    const QDateTime m_now;
};

template <class Row>
int postOne(SQLite::Database& db, Row& row) {
    RowWriter<Row> writer(db);
    return writer.post(row);
}

template <class Row>
std::optional<Row> first(SQLite::Database& db) {
    // The agency table has no key: "first" is the first row stored.
    const QList<Row> rows = selectRows<Row>(db, {}, {}, QStringLiteral("rowid LIMIT 1"));
    if (rows.isEmpty())
        return std::nullopt;
    return rows.front();
}

template <class Row>
void removeOne(SQLite::Database& db, int key) {
    if (!deleteRow<Row>(db, key))
        throw Error(QStringLiteral("Record not found: %1 %2 in %3")
                        .arg(rowMeta<Row>().table->keyField())
                        .arg(key)
                        .arg(rowMeta<Row>().table->fileName));
}

QString masterSelect() {
    return QStringLiteral("SELECT %1, t.IvDescription FROM IvMaster m "
                          "LEFT JOIN IvTplate t ON t.TemplateIdCode = m.TemplateID")
        .arg(selectList<MasterRow>(QStringLiteral("m")));
}

QList<MasterRow> readMasters(SQLite::Database& db, const QString& where, int key) {
    SQLite::Statement q(db, (masterSelect() + QStringLiteral(" WHERE ") + where +
                             QStringLiteral(" ORDER BY m.MasterIdCode"))
                                .toStdString());
    q.bind(1, key);
    QList<MasterRow> rows;
    const int descriptionColumn = static_cast<int>(rowMeta<MasterRow>().members.size());
    while (q.executeStep()) {
        MasterRow row = rowFrom<MasterRow>(q);
        row.IvDescription = columnText(q.getColumn(descriptionColumn));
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

// --- profiles ---

std::optional<AgencyRow> TDM1::agency() { return first<AgencyRow>(db()); }
int TDM1::postAgency(AgencyRow& row) { return postOne(db(), row); }

QList<DealerRow> TDM1::dealers() {
    return selectRows<DealerRow>(db(), {}, {}, QStringLiteral("Name, DealerIdCode"));
}

std::optional<DealerRow> TDM1::dealer(int dealerId) { return findRow<DealerRow>(db(), dealerId); }

std::optional<DealerRow> TDM1::dealerByQelCode(const QString& qelCode) {
    const QList<DealerRow> rows =
        selectRows<DealerRow>(db(), QStringLiteral("QelCode = ?"), {qelCode});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.front();
}

int TDM1::postDealer(DealerRow& row) { return postOne(db(), row); }

bool TDM1::dealerHasGroups(int dealerId) {
    SQLite::Statement q(db(), "SELECT 1 FROM IvGroups WHERE IvDealerID = ? LIMIT 1");
    q.bind(1, dealerId);
    return q.executeStep();
}

void TDM1::deleteDealer(int dealerId) {
    Transaction transaction(db());
    SQLite::Statement contacts(db(), "DELETE FROM BRContct WHERE DealerID = ?");
    contacts.bind(1, dealerId);
    contacts.exec();
    removeOne<DealerRow>(db(), dealerId);
    transaction.commit();
}

QList<ContactRow> TDM1::contactsOfDealer(int dealerId) {
    return selectRows<ContactRow>(db(), QStringLiteral("DealerID = ?"), {dealerId});
}

int TDM1::postContact(ContactRow& row) { return postOne(db(), row); }
void TDM1::deleteContact(int contactId) { removeOne<ContactRow>(db(), contactId); }

std::optional<DMVRow> TDM1::dmv() { return first<DMVRow>(db()); }
int TDM1::postDMV(DMVRow& row) { return postOne(db(), row); }

// --- templates ---

QList<TemplateRow> TDM1::templates() {
    return selectRows<TemplateRow>(db(), {}, {}, QStringLiteral("IvDescription, TemplateIdCode"));
}

std::optional<TemplateRow> TDM1::templateRow(int templateId) {
    return findRow<TemplateRow>(db(), templateId);
}

int TDM1::postTemplate(TemplateRow& row) { return postOne(db(), row); }
void TDM1::deleteTemplate(int templateId) { removeOne<TemplateRow>(db(), templateId); }

// --- ranges ---

QList<MasterRow> TDM1::batchesOfTemplate(int templateId) {
    return readMasters(db(), QStringLiteral("m.TemplateID = ?"), templateId);
}

std::optional<MasterRow> TDM1::batch(int masterId) {
    const QList<MasterRow> rows = readMasters(db(), QStringLiteral("m.MasterIdCode = ?"),
                                              masterId);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.front();
}

int TDM1::postBatch(MasterRow& row, const QString& clerk) {
    stamp(row.IvModDate, row.IvClerk, clerk);
    return postOne(db(), row);
}

void TDM1::deleteBatch(int masterId) { removeOne<MasterRow>(db(), masterId); }

// --- groups ---

QList<GroupRow> TDM1::groupsOfDealer(int dealerId) {
    return selectRows<GroupRow>(db(), QStringLiteral("IvDealerID = ?"), {dealerId});
}

std::optional<GroupRow> TDM1::group(int groupId) { return findRow<GroupRow>(db(), groupId); }

int TDM1::postGroup(GroupRow& row, const QString& clerk) {
    stamp(row.IvModDate, row.IvClerk, clerk);
    return postOne(db(), row);
}

int TDM1::postGroupWithoutRules(GroupRow& row) { return postOne(db(), row); }
void TDM1::deleteGroup(int groupId) { removeOne<GroupRow>(db(), groupId); }

// --- items ---

std::optional<DetailRow> TDM1::item(int detailId) { return findRow<DetailRow>(db(), detailId); }

int TDM1::postItem(DetailRow& row, const QString& clerk) {
    Transaction transaction(db());
    ItemPoster poster(db());
    poster.post(row, clerk);
    transaction.commit();
    return row.DetailIdCode;
}

void TDM1::postItems(QList<DetailRow>& rows, const QString& clerk) {
    Transaction transaction(db());
    ItemPoster poster(db());
    for (DetailRow& row : rows)
        poster.post(row, clerk);
    transaction.commit();
}

int TDM1::postItemWithoutRules(DetailRow& row) { return postOne(db(), row); }
void TDM1::deleteItem(int detailId) { removeOne<DetailRow>(db(), detailId); }

// --- history ---

QList<HistoryEntry> TDM1::historyOfItem(int detailId) {
    QList<HistoryEntry> entries;
    for (const HistoryRow& row :
         selectRows<HistoryRow>(db(), QStringLiteral("IvDetailID = ?"), {detailId}))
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
        SQLite::Statement q(db(), "SELECT Name FROM BRDealer WHERE DealerIdCode = ?");
        q.bind(1, id);
        if (q.executeStep())
            return columnText(q.getColumn(0));
    }
    return QStringLiteral("Vault");
}

// --- orders and shipping detail ---

QList<OrderRow> TDM1::orders() { return selectRows<OrderRow>(db()); }
std::optional<OrderRow> TDM1::order(int idCode) { return findRow<OrderRow>(db(), idCode); }
int TDM1::postOrder(OrderRow& row) { return postOne(db(), row); }
void TDM1::deleteOrder(int idCode) { removeOne<OrderRow>(db(), idCode); }

QList<SpDetailRow> TDM1::shippingDetail(const QString& batchNumber) {
    return selectRows<SpDetailRow>(db(), QStringLiteral("BatchNumber = ?"), {batchNumber});
}

int TDM1::postSpDetail(SpDetailRow& row) { return postOne(db(), row); }

} // namespace brl
