#include "store/DM1.h"

#include "store/Codes.h"
#include "store/Query.h"
#include "store/PlainRows.h"
#include "store/internal/RowIO.h"
#include "store/Schema.h"
#include "store/Transaction.h"
#include "toolkit/core/Error.h"


#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace brl {

namespace {

// How many items a long post writes between two calls of its progress.
constexpr qint64 ProgressStep = 1000;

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
        : m_connection(connection), m_clerk(clerk), m_items(connection), m_latest(connection),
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
        rowio::utf8Into(m_itemClerkText, clerk,
                        tableDef(QStringLiteral("IvDetail"))
                            .requireField(QStringLiteral("IvClerk"))
                            .size);
    }

    void post(DetailRow& row) {
        row.IvModDate = m_today;
        row.IvClerk = m_clerk;
        // A new item has no history yet: ids are never handed out twice.
        const QString oldStatus = row.DetailIdCode == 0 ? QString()
                                                         : m_latest.of(row.DetailIdCode);
        m_items.post(row);
        writeHistory(row, oldStatus);
    }

    // Only the status and the stamp: the item's indexed fields are not written, so its
    // indexes are left alone.
    void postStatus(DetailRow& row) {
        if (row.DetailIdCode == 0)
            throw Error(QStringLiteral("A status change needs an item on file"));
        row.IvModDate = m_today;
        row.IvClerk = m_clerk;
        const QString oldStatus = m_latest.of(row.DetailIdCode);
        if (!m_statusUpdate)
            m_statusUpdate.emplace(m_connection,
                                   QStringLiteral("UPDATE IvDetail SET IvStat = ?, IvModDate = ?, "
                                                  "IvClerk = ?, IvIssueDate = COALESCE(?, "
                                                  "IvIssueDate) WHERE DetailIdCode = ?"));
        SQLite::Statement& u = m_statusUpdate->statement();
        u.reset();
        rowio::utf8Into(m_newStatus, row.IvStat, 1);
        rowio::bindText(u, 1, m_newStatus);
        if (m_todayText.empty())
            rowio::dateInto(m_todayText, m_today);
        rowio::bindText(u, 2, m_todayText);
        rowio::bindText(u, 3, m_itemClerkText);
        // An issue date given with the status (the host's status batch) is written too; none
        // keeps the stored one.
        if (row.IvIssueDate.isValid()) {
            rowio::dateInto(m_issueText, row.IvIssueDate);
            rowio::bindText(u, 4, m_issueText);
        } else {
            u.bind(4);
        }
        u.bind(5, row.DetailIdCode);
        if (u.exec() == 0)
            throw Error(QStringLiteral("Record not found: DetailIdCode %1 in IvDetail.db")
                            .arg(row.DetailIdCode));
        writeHistory(row, oldStatus);
    }

private:
    void writeHistory(const DetailRow& row, const QString& oldStatus) {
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

    Connection& m_connection;
    QString m_clerk;
    QDate m_today;
    RowWriter<DetailRow> m_items;
    LatestStatus m_latest;
    Query m_history;
    std::optional<Query> m_statusUpdate;
    // Bound without copies: they stay put until the rows are written.
    std::string m_moment, m_clerkText, m_itemClerkText, m_todayText, m_issueText, m_oldStatus,
        m_newStatus, m_action;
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
    postEachItem(rows, clerk, progress, &ItemPoster::post);
}

void TDM1::postItemStatuses(QList<DetailRow>& rows, const QString& clerk,
                            const Progress& progress) {
    postEachItem(rows, clerk, progress, &ItemPoster::postStatus);
}

template <class Post>
void TDM1::postEachItem(QList<DetailRow>& rows, const QString& clerk, const Progress& progress,
                        Post post) {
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
            (poster.*post)(row);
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

bool TDM1::postItemStatusWithoutRules(int detailId, const QString& status) {
    Query update(connection(),
                 QStringLiteral("UPDATE IvDetail SET IvStat = ? WHERE DetailIdCode = ?"));
    update.bind(1, status.left(1)).bind(2, detailId);
    return update.exec() > 0;
}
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
