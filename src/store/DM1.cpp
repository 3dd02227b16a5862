/*
 * Implements TDM1's reads and writes of templates, ranges (IvMaster), groups and items, on either
 * the table files or a server depending on whether useServer set m_server. Item writes go through
 * an ItemPoster built once per transaction. It fixes one moment and one clerk for the whole post,
 * writes each item with a RowWriter, and adds a history row whose old status is read by the insert
 * itself. On a server it passes new items and status changes to ServerItemWrites, which flush must
 * write before the commit. Bulk item posts and status changes run inside retryingWrites and ask
 * for progress every 1000 items.
 */
#include "store/DM1.h"

#include "store/Codes.h"
#include "store/Query.h"
#include "store/PlainRows.h"
#include "store/internal/RowIO.h"
#include "store/Schema.h"
#include "store/ServerItemWrites.h"
#include "store/Transaction.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/WorkClock.h"

namespace brl {

namespace {

// How many items a long post writes between two calls of its progress.
constexpr qint64 ProgressStep = 1000;

} // namespace

// Writes items with their stamps and history rows; one per post. The moment of the post is
// taken once: every item and history row of it carries the same date, time and clerk.
class ItemPoster {
public:
    ItemPoster(Connection& connection, const QString& clerk)
        : m_connection(connection), m_clerk(clerk), m_items(connection),
          m_history(connection, historySql(true)), m_firstHistory(connection, historySql(false)) {
        // Milliseconds are dropped, so every row of the post carries the same whole-second moment.
        const QDateTime now = workDateTime();
        m_today = now.date();
        rowio::timestampInto(m_moment, QDateTime(m_today, QTime(now.time().hour(),
                                                                now.time().minute(),
                                                                now.time().second())));
        const auto& history = tableDef(QStringLiteral("IvHistry"));
        // The clerk is turned into bound text once, using each table's own IvClerk field size,
        // rather than once per row.
        rowio::utf8Into(m_clerkText, clerk, history.requireField(QStringLiteral("IvClerk")).size);
        rowio::utf8Into(m_itemClerkText, clerk,
                        tableDef(QStringLiteral("IvDetail"))
                            .requireField(QStringLiteral("IvClerk"))
                            .size);
        // On a server the items go many at a time (ServerItemWrites.h); the table files take
        // them one by one as cheaply.
        if (connection.onServer()) {
            std::string today;
            rowio::dateInto(today, m_today);
            // The server writer gets the same date, clerk text and moment, so the rows it writes
            // match the ones written directly.
            m_server.emplace(connection, today, m_itemClerkText, m_moment, m_clerkText);
        }
    }

    void post(DetailRow& row) {
        row.IvModDate = m_today;
        row.IvClerk = m_clerk;
        // A new item has no history yet: ids are never handed out twice.
        const bool added = row.DetailIdCode == 0;
        if (m_server) {
            if (added) {
                // A new item waits in the server batch, and this method writes no history row for
                // it.
                m_server->addItem(row);
                return;
            }
            // The rows are written in the order given.
            m_server->flush();
        }
        m_items.post(row);
        // A new item uses the insert that stores NULL as its old status, while an existing item's
        // insert reads its latest history row. DetailIdCode is read after m_items.post, so an
        // added item's new key is used.
        writeHistory(added ? m_firstHistory : m_history, row.DetailIdCode, row.IvDealerID,
                     row.IvStat);
    }

    // Only the columns the change names, with the stamp: the item's other indexed fields are
    // not written, so their indexes are left alone. The item is claimed from the status it was
    // read in: a row no longer in it was changed by another workstation meanwhile.
    void change(const StatusChange& change) {
        // Checked first, so an item with no key is never queued or written.
        if (change.detailId == 0)
            throw Error(QStringLiteral("A status change needs an item on file"));
        if (m_server) {
            m_server->addChange(change);
            return;
        }
        const bool guarded = !change.from.isEmpty();
        const bool moves = change.group.has_value();
        // Four statement shapes are cached at slot guarded + 2 * moves; for example, a guarded
        // move uses slot 3 and is prepared on its first use.
        std::optional<Query>& query = m_changes[(guarded ? 1 : 0) + (moves ? 2 : 0)];
        if (!query)
            query.emplace(m_connection, changeSql(guarded, moves));
        backend::Statement& u = statementOf(*query);
        // reset clears the previous change's bindings before the new ones are bound.
        u.reset();
        rowio::utf8Into(m_newStatus, change.to, 1);
        rowio::bindText(u, 1, m_newStatus);
        // The date text is built on first use and then reused, since it stays bound without a
        // copy.
        if (m_todayText.empty())
            rowio::dateInto(m_todayText, m_today);
        rowio::bindText(u, 2, m_todayText);
        rowio::bindText(u, 3, m_itemClerkText);
        // An issue date given with the status (the host's status batch) is written too; none
        // keeps the stored one.
        bindDate(u, 4, m_issueText, change.issueDate);
        // Parameter numbers shift with the shape: without a move, the id is 5 and the from-status
        // 6; with a move, the id is 8 and the from-status 9.
        int next = 5;
        if (moves) {
            bindDate(u, next++, m_assignText, change.assignDate);
            bindKey(u, next++, *change.group);
            bindKey(u, next++, change.dealerId);
        }
        u.bindInteger(next++, change.detailId);
        if (guarded) {
            rowio::utf8Into(m_fromStatus, change.from, 1);
            rowio::bindText(u, next, m_fromStatus);
        }
        // If no row changed, a guarded update means the status moved on since it was read, or the
        // item is gone; an unguarded update means the item is not on file.
        if (u.exec() == 0) {
            if (guarded)
                throw ItemsChangedMeanwhile(change.detailId);
            throw ItemNotFound(change.detailId);
        }
        // A change always uses the history insert that reads the latest history row for the old
        // status.
        writeHistory(m_history, change.detailId, change.dealerId, change.to);
    }

    // Writes and checks what waits to go to a server; nothing on the table files, where every
    // post is written at once.
    void flush() {
        if (m_server)
            m_server->flush();
    }

private:
    // The old status is the first letter of the item's latest history row, read by the insert
    // itself (one statement per item, not two); an item just added has none to read. The
    // action letter depends on the old status only for a return to "A" (from "M" it is "F");
    // the caller binds the one for any other old status.
    static QString historySql(bool hasHistory) {
        // ?1 is the item's id, used again inside the subquery. NULLIF turns an empty first letter
        // into NULL, so an empty old status is stored as NULL.
        const QString latest =
            hasHistory ? QStringLiteral("(SELECT NULLIF(substr(IvNewStat, 1, 1), '') FROM IvHistry "
                                        "WHERE IvDetailID = ?1 ORDER BY HistoryIdCode DESC LIMIT 1)")
                       : QStringLiteral("NULL");
        // For example, an item whose latest IvNewStat is "M" that returns to "A" is stored with
        // action F instead of the bound ?4.
        return QStringLiteral("INSERT INTO IvHistry (IvDetailID, IvDealerID, IvOldStat, IvNewStat, "
                              "IvAction, IvModDate, IvClerk) VALUES (?1, ?2, %1, ?3, "
                              "CASE WHEN ?3 = 'A' AND %1 = 'M' THEN 'F' ELSE ?4 END, ?5, ?6)")
            .arg(latest);
    }

    static QString changeSql(bool guarded, bool moves) {
        // When NULL is bound, COALESCE keeps the stored issue date.
        QString sql = QStringLiteral("UPDATE IvDetail SET IvStat = ?, IvModDate = ?, IvClerk = ?, "
                                     "IvIssueDate = COALESCE(?, IvIssueDate)");
        if (moves)
            sql += QStringLiteral(", IvAssignDate = COALESCE(?, IvAssignDate), IvGroupID = ?, "
                                  "IvDealerID = ?");
        sql += QStringLiteral(" WHERE DetailIdCode = ?");
        if (guarded)
            sql += QStringLiteral(" AND IvStat = ?");
        return sql;
    }

    static void bindKey(backend::Statement& q, int index, int key) {
        // A key of 0 means none and is stored as NULL.
        if (key == 0)
            q.bindNull(index);
        else
            q.bindInteger(index, key);
    }

    static void bindDate(backend::Statement& q, int index, std::string& buffer, const QDate& date) {
        // An invalid date binds NULL. The buffer is a member because the text is bound without a
        // copy and must stay put until the statement runs.
        if (date.isValid()) {
            rowio::dateInto(buffer, date);
            rowio::bindText(q, index, buffer);
        } else {
            q.bindNull(index);
        }
    }

    void writeHistory(Query& history, int detailId, int dealerId, const QString& newStatus) {
        backend::Statement& h = statementOf(history);
        h.reset();
        h.bindInteger(1, detailId);
        bindKey(h, 2, dealerId);
        rowio::utf8Into(m_newStatus, newStatus, 1);
        rowio::bindText(h, 3, m_newStatus);
        // ActionFor gets an empty old status here. The SQL itself swaps in F for a change from M
        // to A, so the bound letter covers every other case.
        rowio::utf8Into(m_action, ActionFor(QString(), newStatus), 1);
        rowio::bindText(h, 4, m_action);
        // The history row gets m_moment rather than the current time, so all rows of the post
        // share one moment.
        rowio::bindText(h, 5, m_moment);
        rowio::bindText(h, 6, m_clerkText);
        h.exec();
    }

    Connection& m_connection;
    QString m_clerk;
    QDate m_today;
    RowWriter<DetailRow> m_items;
    Query m_history, m_firstHistory; // the item's latest history read, or none to read
    std::optional<Query> m_changes[4]; // by guarded + 2 * moves
    // Set only on a server; its presence makes post and change use batched writes.
    std::optional<ServerItemWrites> m_server;
    // Bound without copies: they stay put until the rows are written.
    std::string m_moment, m_clerkText, m_itemClerkText, m_todayText, m_issueText, m_assignText,
        m_newStatus, m_fromStatus, m_action;
};

namespace {

// The clerk as the stamp's field holds it (IvClerk is 8 characters in every ruled table).
QString stampedClerk(const QString& clerk) { return clerk.left(8); }

QString masterSelect() {
    // The template's description follows MasterRow's own columns in the select list.
    return QStringLiteral("SELECT %1, t.IvDescription FROM IvMaster m "
                          "LEFT JOIN IvTplate t ON t.TemplateIdCode = m.TemplateID")
        .arg(selectList<MasterRow>(QStringLiteral("m")));
}

QList<MasterRow> readMasters(Connection& connection, const QString& where, int key) {
    Query q(connection, masterSelect() + QStringLiteral(" WHERE ") + where +
                            QStringLiteral(" ORDER BY m.MasterIdCode"));
    // The where text must hold exactly one parameter, which is bound to key.
    q.bind(1, key);
    QList<MasterRow> rows;
    // The description's column index equals the number of MasterRow members, because it comes
    // right after them.
    const int descriptionColumn = static_cast<int>(rowMeta<MasterRow>().members.size());
    while (q.next()) {
        MasterRow row = readRow<MasterRow>(q);
        row.IvDescription = q.text(descriptionColumn);
        rows.append(row);
    }
    return rows;
}

} // namespace

Error ItemNotFound(int detailId) {
    return Error(QStringLiteral("Record not found: DetailIdCode %1 in IvDetail.db").arg(detailId));
}

Error ItemsChangedMeanwhile(int detailId) {
    return Error(QStringLiteral("Item %1 was changed at another workstation meanwhile; nothing "
                                "was changed here. Try again.")
                     .arg(detailId));
}

TDM1::TDM1(QString appDir, QString tablesDir) : m_files(std::move(appDir), std::move(tablesDir)) {}

// Closes the profile tables and then the inventory tables, on whichever store is in use.
TDM1::~TDM1() {
    CloseProfileTables();
    CloseInventoryTables();
}

QStringList TDM1::missingTableFiles() const {
    // A server has no table files that could be missing.
    if (m_server)
        return {};
    return m_files.missingFiles();
}

void TDM1::useServer(const QString& url) {
    // The choice is refused while either set of tables is open on the files or on the current
    // server.
    if (m_files.allOpen(TableFolder::App) || m_files.allOpen(TableFolder::Tables) ||
        (m_server &&
         (m_server->allOpen(TableFolder::App) || m_server->allOpen(TableFolder::Tables))))
        throw Error(QStringLiteral("Close the tables before choosing where they are"));
    // Any previous server is replaced; from here on, every method chooses the server because
    // m_server is set.
    m_server = std::make_unique<ServerTables>(url);
}

bool TDM1::OpenProfileTables() {
    if (!m_server)
        return m_files.open(TableFolder::App);
    // open gives nothing back on a server, so success is answered as true.
    m_server->open(TableFolder::App);
    return true;
}

bool TDM1::OpenInventoryTables() {
    if (!m_server)
        return m_files.open(TableFolder::Tables);
    m_server->open(TableFolder::Tables);
    return true;
}

void TDM1::CloseProfileTables() {
    if (m_server)
        m_server->close(TableFolder::App);
    else
        m_files.close(TableFolder::App);
}

void TDM1::CloseInventoryTables() {
    if (m_server)
        m_server->close(TableFolder::Tables);
    else
        m_files.close(TableFolder::Tables);
}

bool TDM1::profileTablesOpen() const {
    return m_server ? m_server->allOpen(TableFolder::App) : m_files.allOpen(TableFolder::App);
}

bool TDM1::inventoryTablesOpen() const {
    return m_server ? m_server->allOpen(TableFolder::Tables) : m_files.allOpen(TableFolder::Tables);
}

bool TDM1::isOpen(const QString& table) const {
    return m_server ? m_server->isOpen(table) : m_files.isOpen(table);
}

const QStringList& TDM1::createdFiles() const {
    return m_server ? m_server->createdTables() : m_files.createdFiles();
}

QStringList TDM1::damagedFiles() const {
    if (m_server)
        return {};
    return m_files.damagedFiles();
}

Connection& TDM1::connection() {
    return m_server ? m_server->connection() : m_files.connection();
}

void TDM1::stamp(QDate& modDate, QString& clerkField, const QString& clerk) const {
    // Unlike the UPDATE stamps, which use stampedClerk, this keeps the clerk as given.
    modDate = workDate();
    clerkField = clerk;
}

// --- templates ---

QList<TemplateRow> TDM1::templates() {
    // Templates are ordered by description, with the key breaking ties.
    return selectRows<TemplateRow>(connection(), {}, {},
                                   QStringLiteral("IvDescription, TemplateIdCode"));
}

std::optional<TemplateRow> TDM1::templateRow(int templateId) {
    return findRow<TemplateRow>(connection(), templateId);
}

int TDM1::postTemplate(TemplateRow& row) { return postRow(connection(), row); }
void TDM1::deleteTemplate(int templateId) { deleteRow<TemplateRow>(connection(), templateId); }

// --- ranges ---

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

void TDM1::changeBatchAvailable(int masterId, int delta, const QString& clerk) {
    // COALESCE lets a NULL count take the delta as if it were 0; the delta may be negative.
    Query q(connection(), QStringLiteral("UPDATE IvMaster SET IvAvailable = "
                                         "COALESCE(IvAvailable, 0) + ?, IvModDate = ?, "
                                         "IvClerk = ? WHERE MasterIdCode = ?"));
    q.bindAll({delta, workDate(), stampedClerk(clerk), masterId});
    // No changed row means the range is not on file.
    if (q.exec() == 0)
        throw rowio::recordNotFound(*rowMeta<MasterRow>().table, masterId);
}

bool TDM1::takeFromBatch(int masterId, int n, const QString& clerk) {
    // The >= guard makes the take all or nothing: taking 5 when 3 are available changes nothing
    // and returns false, and a NULL count never matches.
    Query q(connection(), QStringLiteral("UPDATE IvMaster SET IvAvailable = IvAvailable - ?, "
                                         "IvModDate = ?, IvClerk = ? "
                                         "WHERE MasterIdCode = ? AND IvAvailable >= ?"));
    q.bindAll({n, workDate(), stampedClerk(clerk), masterId, n});
    return q.exec() > 0;
}

int TDM1::recountBatch(int masterId, const QString& clerk) {
    // The count is the range's items in status A; recountGroup counts a group's items in status S
    // instead.
    Query q(connection(), QStringLiteral("UPDATE IvMaster SET IvAvailable = (SELECT COUNT(*) "
                                         "FROM IvDetail WHERE IvMasterID = ? AND IvStat = 'A'), "
                                         "IvModDate = ?, IvClerk = ? WHERE MasterIdCode = ?"));
    q.bindAll({masterId, workDate(), stampedClerk(clerk), masterId});
    if (q.exec() == 0)
        throw rowio::recordNotFound(*rowMeta<MasterRow>().table, masterId);
    // The new count is read back with a second query, giving 0 when no row is found.
    Query count(connection(),
                QStringLiteral("SELECT IvAvailable FROM IvMaster WHERE MasterIdCode = ?"));
    count.bind(1, masterId);
    return count.next() ? count.integer(0) : 0;
}

void TDM1::deleteBatch(int masterId) { rowio::remove<MasterRow>(connection(), masterId); }

// --- groups ---

std::optional<GroupRow> TDM1::group(int groupId) {
    return findRow<GroupRow>(connection(), groupId);
}

int TDM1::postGroup(GroupRow& row, const QString& clerk) {
    stamp(row.IvModDate, row.IvClerk, clerk);
    return rowio::post(connection(), row);
}

void TDM1::changeGroup(int groupId, int availableDelta, const std::optional<QString>& status,
                       const QString& clerk) {
    // The statement grows with the optional status, and the values follow in the same order with
    // the group id last.
    QString sql = QStringLiteral("UPDATE IvGroups SET IvAvailable = COALESCE(IvAvailable, 0) + ?, "
                                 "IvModDate = ?, IvClerk = ?");
    QVariantList values{availableDelta, workDate(), stampedClerk(clerk)};
    if (status) {
        sql += QStringLiteral(", IvStat = ?");
        // Only the status's first letter is stored.
        values << status->left(1);
    }
    Query q(connection(), sql + QStringLiteral(" WHERE GroupIdCode = ?"));
    q.bindAll(values << groupId);
    if (q.exec() == 0)
        throw rowio::recordNotFound(*rowMeta<GroupRow>().table, groupId);
}

int TDM1::recountGroup(int groupId, const QString& clerk) {
    Query q(connection(), QStringLiteral("UPDATE IvGroups SET IvAvailable = (SELECT COUNT(*) "
                                         "FROM IvDetail WHERE IvGroupID = ? AND IvStat = 'S'), "
                                         "IvModDate = ?, IvClerk = ? WHERE GroupIdCode = ?"));
    q.bindAll({groupId, workDate(), stampedClerk(clerk), groupId});
    if (q.exec() == 0)
        throw rowio::recordNotFound(*rowMeta<GroupRow>().table, groupId);
    Query count(connection(),
                QStringLiteral("SELECT IvAvailable FROM IvGroups WHERE GroupIdCode = ?"));
    count.bind(1, groupId);
    return count.next() ? count.integer(0) : 0;
}

// Posts the row without stamping its date and clerk.
int TDM1::postGroupWithoutRules(GroupRow& row) { return rowio::post(connection(), row); }

// --- items ---

std::optional<DetailRow> TDM1::item(int detailId) {
    return findRow<DetailRow>(connection(), detailId);
}

int TDM1::postItem(DetailRow& row, const QString& clerk) {
    // A single item goes through the bulk path, so it gets the same transaction, retries and
    // history row; the copy back hands the caller its key.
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
    QList<StatusChange> changes;
    changes.reserve(rows.size());
    // Only the id, status, dealer and issue date carry over. With no from-status the changes are
    // unguarded, and with no group the items are not moved.
    for (DetailRow& row : rows) {
        StatusChange change;
        change.detailId = row.DetailIdCode;
        change.to = row.IvStat;
        change.dealerId = row.IvDealerID;
        change.issueDate = row.IvIssueDate;
        changes.append(change);
    }
    changeItemStatuses(changes, clerk, progress);
    const QDate today = workDate();
    // The caller's rows are stamped to match the stamp the writes gave them.
    for (DetailRow& row : rows) {
        row.IvModDate = today;
        row.IvClerk = clerk;
    }
}

// One ItemPoster is kept across calls, so the transaction belongs to the caller; without flush,
// changes queued for a server are not written.
ItemStatusChanger::ItemStatusChanger(TDM1& dm, const QString& clerk)
    : m_poster(std::make_unique<ItemPoster>(dm.connection(), clerk)) {}

ItemStatusChanger::~ItemStatusChanger() = default;

void ItemStatusChanger::change(const StatusChange& change) { m_poster->change(change); }

void ItemStatusChanger::flush() { m_poster->flush(); }

void TDM1::changeItemStatuses(const QList<StatusChange>& changes, const QString& clerk,
                              const Progress& progress) {
    // Each try rebuilds the transaction and the ItemPoster, so cached statements and queued server
    // writes never carry over from a failed try.
    retryingWrites(connection(), [&] {
        Transaction transaction = connection().transaction();
        ItemPoster poster(connection(), clerk);
        const qint64 total = changes.size();
        qint64 done = 0;
        for (const StatusChange& change : changes) {
            poster.change(change);
            // Progress is asked at every 1000th change and at the last one; 2500 changes ask at
            // 1000, 2000 and 2500. A false answer throws Cancelled before the commit.
            if (progress && (++done % ProgressStep == 0 || done == total) && !progress(done, total))
                throw Cancelled();
        }
        // Queued server writes are sent and checked while the transaction is still open.
        poster.flush();
        transaction.commit();
    });
}

template <class Post>
void TDM1::postEachItem(QList<DetailRow>& rows, const QString& clerk, const Progress& progress,
                        Post post) {
    // Keys handed out by a post that is then undone must not stay in the rows: a second try
    // would update rows that do not exist.
    std::vector<int> keys;
    // The keys the rows came with are saved once, before the first try.
    keys.reserve(static_cast<size_t>(rows.size()));
    for (const DetailRow& row : rows)
        keys.push_back(row.DetailIdCode);
    // A post that lost against another workstation is run again from the keys it came with.
    retryingWrites(connection(), [&] {
        try {
            Transaction transaction = connection().transaction();
            ItemPoster poster(connection(), clerk);
            const qint64 total = rows.size();
            qint64 done = 0;
            for (DetailRow& row : rows) {
                (poster.*post)(row);
                // Asked every so many items: often enough for a bar, rarely enough to cost
                // nothing. On a server the items it hears of may still wait to be sent.
                if (progress && (++done % ProgressStep == 0 || done == total) &&
                    !progress(done, total))
                    throw Cancelled();
            }
            poster.flush();
            transaction.commit();
        } catch (...) {
            // Any failure, Cancelled included, restores every row's key before rethrowing, so a
            // retry adds the new rows again instead of updating keys the failed try handed out.
            for (qsizetype i = 0; i < rows.size(); ++i)
                rows[i].DetailIdCode = keys[static_cast<size_t>(i)];
            throw;
        }
    });
}

int TDM1::postItemWithoutRules(DetailRow& row) { return rowio::post(connection(), row); }

// Writes only the status letter, with no stamp and no history row; returns false when no item has
// that id.
bool TDM1::postItemStatusWithoutRules(int detailId, const QString& status) {
    Query update(connection(),
                 QStringLiteral("UPDATE IvDetail SET IvStat = ? WHERE DetailIdCode = ?"));
    update.bind(1, status.left(1)).bind(2, detailId);
    return update.exec() > 0;
}

QString TDM1::GetDealerName(const QString& dealerId) {
    bool ok = false;
    // An id that is not a number, or that matches no dealer, is named "Vault"; " 12 " looks up
    // dealer 12, while "abc" gives "Vault".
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
