#include "store/DM1.h"

#include "store/Codes.h"
#include "store/Query.h"
#include "store/RowIO.h"
#include "store/Schema.h"
#include "store/Transaction.h"
#include "toolkit/core/Error.h"


#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace brl {

namespace {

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
    explicit ItemPoster(SQLite::Database& db) : m_items(db), m_history(db), m_latest(db) {}

    void post(DetailRow& row, const QString& clerk) {
        row.IvModDate = QDate::currentDate();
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
        const QDateTime now = QDateTime::currentDateTime();
        h.IvModDate = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(),
                                                  now.time().second()));
        h.IvClerk = clerk;
        m_history.insert(h);
    }

private:
    RowWriter<DetailRow> m_items;
    RowWriter<HistoryRow> m_history;
    LatestStatus m_latest;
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

TDM1::TDM1(QString appDir, QString tablesDir) : m_files(std::move(appDir), std::move(tablesDir)) {}

TDM1::~TDM1() {
    CloseProfileTables();
    CloseInventoryTables();
}

bool TDM1::OpenProfileTables() { return m_files.open(TableFolder::App); }

bool TDM1::OpenInventoryTables() { return m_files.open(TableFolder::Tables); }

void TDM1::CloseProfileTables() {
    m_dealerLookupOpen = false;
    m_files.close(TableFolder::App);
}

void TDM1::CloseInventoryTables() { m_files.close(TableFolder::Tables); }

bool TDM1::profileTablesOpen() const { return m_files.allOpen(TableFolder::App); }

bool TDM1::inventoryTablesOpen() const { return m_files.allOpen(TableFolder::Tables); }

bool TDM1::isOpen(const QString& table) const { return m_files.isOpen(table); }

Connection& TDM1::connection() { return m_files.connection(); }

SQLite::Database& TDM1::db() { return m_files.db(); }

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
