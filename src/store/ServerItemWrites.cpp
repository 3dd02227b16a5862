/*
 * Sends the data module's item writes to a PostgreSQL server in batches of up to ItemsPerTrip
 * rows. addItem queues pointers to new rows; flushItems draws their keys in one query, builds
 * IvDetail and IvHistry rows as copy text through CopyText, copies both tables, and only then
 * writes the keys back into the rows. addChange spreads each status change over nine parallel
 * ServerArrays, and flushChanges sends them as one UPDATE over unnest, checks that every change
 * found its item, then adds all history rows with one INSERT. Queuing one kind flushes the other
 * first, so writes reach the server in call order.
 */
#include "store/ServerItemWrites.h"

#include "store/Codes.h"
#include "store/Schema.h"
#include "store/ServerSql.h"
#include "store/internal/RowIO.h"
#include "toolkit/core/Error.h"

#include <QStringList>

#include <unordered_set>

namespace brl {

namespace {

// Rows in the server's copy text (Backend::copyRows), built field by field; a row binder
// binds into it as into a statement, the fields in order.
class CopyText final : public backend::Statement {
public:
    // \N is the copy text form of NULL. The parameter indexes are ignored throughout, so fields
    // land in the order they are bound.
    void bindNull(int) override { field() += "\\N"; }
    void bindInteger(int, qint64 value) override { field() += std::to_string(value); }
    void bindReal(int, double value) override {
        field() += QByteArray::number(value, 'g', 17).toStdString();
    }
    void bindTextRef(int, const std::string& utf8) override { appendText(utf8); }
    void bindText(int, const std::string& utf8) override { appendText(utf8); }
    // A newline ends the row, and the next bound field starts a new row without a leading tab.
    void endRow() {
        m_rows += '\n';
        m_rowStarted = false;
    }
    const std::string& rows() const { return m_rows; }

    // Only the binding half of Statement means anything here; each reading or running call throws
    // through unused().
    bool step() override { return unused(); }
    int exec() override { return unused(); }
    void reset() override {}
    int columnCount() const override { return 0; }
    QString columnName(int) const override { return {}; }
    bool isNull(int) const override { return unused(); }
    qint64 integer(int) const override { return unused(); }
    QString text(int) const override { return {}; }
    QVariant value(int) const override { return {}; }
    backend::RawValue raw(int) const override {
        unused();
    }

private:
    // Puts a tab before every field but the first of a row, then returns the text to append to.
    // Binding 7, NULL and 3 and then calling endRow gives 7, tab, \N, tab, 3 and a newline.
    std::string& field() {
        if (m_rowStarted)
            m_rows += '\t';
        m_rowStarted = true;
        return m_rows;
    }
    void appendText(const std::string& utf8) { appendCopyText(field(), utf8); }
    [[noreturn]] static int unused() {
        throw Error(QStringLiteral("Rows copied to a server are not a statement to run"));
    }

    std::string m_rows;
    bool m_rowStarted = false;
};

QStringList fieldNames(const TableDef& table) {
    QStringList names;
    for (const FieldDef& f : table.fields)
        names << f.name;
    return names;
}

// n keys of the table's own numbering, in order, handed out now for rows written next. The
// sequence behind the key is looked up once, not once a key.
std::vector<int> drawKeys(Connection& connection, const TableDef& table, int n) {
    // pg_get_serial_sequence finds the sequence behind the key column once, through the
    // MATERIALIZED step. Each row of generate_series(1, n) then takes one nextval, giving n keys.
    // Names are lower-cased because the server folded them when the tables were made.
    Query q(connection,
            QStringLiteral("WITH brl_sequence AS MATERIALIZED (SELECT "
                           "pg_get_serial_sequence('%1', '%2')::regclass AS brl_name) "
                           "SELECT nextval(s.brl_name) FROM brl_sequence s "
                           "CROSS JOIN generate_series(1, ?) AS n ORDER BY n")
                .arg(table.tableName().toLower(), table.keyField().toLower()));
    q.bind(1, n);
    std::vector<int> keys;
    keys.reserve(static_cast<size_t>(n));
    while (q.next())
        keys.push_back(static_cast<int>(q.integer64(0)));
    // Too few keys would leave items without one, so the post stops here, and the caller's
    // transaction undoes it.
    if (static_cast<int>(keys.size()) != n)
        throw Error(QStringLiteral("The database server handed out %1 of %2 keys for %3")
                        .arg(keys.size())
                        .arg(n)
                        .arg(table.fileName));
    return keys;
}

void appendKey(ServerArray& array, int key) {
    // Key 0 stands for none and is written as NULL, so a change that moves an item without a group
    // or dealer clears that column.
    if (key == 0)
        array.appendNull();
    else
        array.appendInteger(key);
}

// The first letter as the status fields hold it; NULL for none.
void appendLetter(ServerArray& array, const QString& text) {
    // Keeps only the first letter, as the one-letter status fields hold it. An empty text gives
    // NULL rather than an empty string.
    std::string utf8;
    rowio::utf8Into(utf8, text, 1);
    if (utf8.empty())
        array.appendNull();
    else
        array.appendText(utf8);
}

void appendDate(ServerArray& array, const QDate& date) {
    // An invalid date, including a default QDate, goes as NULL, which the UPDATE's COALESCE reads
    // as "keep the stored date".
    if (date.isValid()) {
        std::string text;
        rowio::dateInto(text, date);
        array.appendText(text);
    } else {
        array.appendNull();
    }
}

void bindArray(Query& q, int index, const ServerArray& array) {
    // The whole array is a single text parameter; the ?n::type[] cast in the statement turns it
    // into an array on the server.
    q.bindText(index, QString::fromStdString(array.literal()));
}

void bindUtf8(Query& q, int index, const std::string& utf8) {
    if (utf8.empty())
        q.bind(index, QVariant());
    else
        q.bindText(index, QString::fromStdString(utf8));
}

// The history rows of items just changed or added: the old status is the first letter of the
// item's latest history row before this statement (none for a new item), the action as the
// row-by-row post writes it.
const QString& historyEachSql() {
    // Pairs the arrays by position through unnest WITH ORDINALITY and inserts the rows in that
    // order. When ?7 is false, an item's old status is the first letter of its latest history row
    // by HistoryIdCode, with an empty letter turned into NULL. The SELECT does not see rows this
    // same INSERT adds, which is why one item never appears twice in a batch. A change from M to A
    // is recorded with action F, every other change with the action given.
    static const QString sql = QStringLiteral(
        "INSERT INTO IvHistry (IvDetailID, IvDealerID, IvOldStat, IvNewStat, IvAction, IvModDate, "
        "IvClerk) "
        "SELECT y.brl_id, y.brl_dealer, y.brl_old, y.brl_new, "
        "CASE WHEN y.brl_new = 'A' AND y.brl_old = 'M' THEN 'F' ELSE y.brl_action END, "
        "?1::timestamp, ?2::text FROM ("
        "SELECT x.*, CASE WHEN ?7::boolean THEN NULL ELSE "
        "(SELECT NULLIF(substr(h.IvNewStat, 1, 1), '') FROM IvHistry h "
        "WHERE h.IvDetailID = x.brl_id ORDER BY h.HistoryIdCode DESC LIMIT 1) END AS brl_old "
        "FROM unnest(?3::integer[], ?4::integer[], ?5::text[], ?6::text[]) WITH ORDINALITY "
        "AS x(brl_id, brl_dealer, brl_new, brl_action, brl_n)) y "
        "ORDER BY y.brl_n");
    return sql;
}

} // namespace

ServerItemWrites::ServerItemWrites(Connection& connection, std::string today,
                                   std::string itemClerk, std::string moment,
                                   std::string historyClerk)
    : m_connection(connection), m_today(std::move(today)), m_itemClerk(std::move(itemClerk)),
      m_moment(std::move(moment)), m_historyClerk(std::move(historyClerk)) {}

void ServerItemWrites::addItem(DetailRow& row) {
    // Waiting changes go first so that the server's writes follow the call order. The row is held
    // by pointer until flushItems fills in its key.
    if (!m_changes.empty())
        flushChanges();
    m_items.push_back(&row);
    if (static_cast<int>(m_items.size()) >= ItemsPerTrip)
        flushItems();
}

void ServerItemWrites::addChange(const StatusChange& change) {
    if (!m_items.empty())
        flushItems();
    // Besides keeping the history order, this keeps ids unique within a batch: an UPDATE ... FROM
    // that joins one item to two array entries applies only one of them, and the claimed-count
    // check in flushChanges counts on distinct ids.
    if (m_changing.contains(change.detailId))
        flushChanges();
    const bool guarded = !change.from.isEmpty();
    const bool moves = change.group.has_value();
    m_changes.push_back({change.detailId, guarded});
    m_changing.insert(change.detailId);
    // Every array gets exactly one element per change, so they stay the same length and unnest
    // pairs them row by row.
    m_ids.appendInteger(change.detailId);
    if (guarded)
        appendLetter(m_from, change.from);
    else
        m_from.appendNull();
    appendLetter(m_to, change.to);
    appendDate(m_issue, change.issueDate);
    // A change that does not move the item sends NULL for the assign date and group, and the
    // UPDATE ignores both through brl_moves. The dealer is sent either way, and the history row
    // takes it.
    m_moves.appendText(moves ? "t" : "f");
    appendDate(m_assign, moves ? change.assignDate : QDate());
    appendKey(m_group, moves ? *change.group : 0);
    appendKey(m_dealer, change.dealerId);
    // The action is worked out with no old status; the history statement turns M to A into F on
    // the server, where the old status is known.
    appendLetter(m_action, ActionFor(QString(), change.to));
    if (static_cast<int>(m_changes.size()) >= ItemsPerTrip)
        flushChanges();
}

void ServerItemWrites::flush() {
    flushItems();
    flushChanges();
}

void ServerItemWrites::flushItems() {
    if (m_items.empty())
        return;
    const TableDef& table = *rowMeta<DetailRow>().table;
    const int n = static_cast<int>(m_items.size());
    const std::vector<int> keys = drawKeys(m_connection, table, n);

    // The items and their history rows (a new item has no old status) by copy, the
    // server's fastest way in.
    CopyText items, history;
    rowio::RowBinder<DetailRow> binder;
    std::string status, action;
    for (int i = 0; i < n; ++i) {
        const DetailRow& row = *m_items[static_cast<size_t>(i)];
        const int key = keys[static_cast<size_t>(i)];
        // The drawn key goes first, and the binder adds the row's other fields. CopyText ignores
        // indexes, so those fields must come in table order to match fieldNames.
        items.bindInteger(1, key);
        binder.bind(items, row, 1, 2);
        items.endRow();

        // History fields follow IvHistry without its key: detail id, dealer (NULL for 0), old
        // status (NULL for a new item), new status, action, moment and clerk.
        history.bindInteger(1, key);
        if (row.IvDealerID == 0)
            history.bindNull(2);
        else
            history.bindInteger(2, row.IvDealerID);
        history.bindNull(3);
        rowio::utf8Into(status, row.IvStat, 1);
        rowio::bindText(history, 4, status);
        rowio::utf8Into(action, ActionFor(QString(), row.IvStat), 1);
        rowio::bindText(history, 5, action);
        rowio::bindText(history, 6, m_moment);
        rowio::bindText(history, 7, m_historyClerk);
        history.endRow();
    }
    backend::Backend& server = m_connection.backend();
    server.copyRows(table.tableName(), fieldNames(table), items.rows());
    const TableDef& historyTable = tableDef(QStringLiteral("IvHistry"));
    QStringList historyFields = fieldNames(historyTable);
    historyFields.removeFirst(); // the key is the table's own
    server.copyRows(historyTable.tableName(), historyFields, history.rows());

    // The keys go into the rows only once both are written.
    for (int i = 0; i < n; ++i)
        m_items[static_cast<size_t>(i)]->DetailIdCode = keys[static_cast<size_t>(i)];
    // Cleared only after both copies succeed; on a throw the queue stays as it was and the rows
    // keep their old DetailIdCode for the caller's rollback.
    m_items.clear();
}

void ServerItemWrites::flushChanges() {
    if (m_changes.empty())
        return;
    // Only the columns a change names: a change that moves the item writes its group, dealer
    // and assignment date too; the others keep what is stored.
    Query update(
        m_connection,
        QStringLiteral(
            "UPDATE IvDetail AS d SET IvStat = x.brl_to, IvModDate = ?1::date, "
            "IvClerk = ?2::text, IvIssueDate = COALESCE(x.brl_issue, d.IvIssueDate), "
            "IvAssignDate = CASE WHEN x.brl_moves THEN COALESCE(x.brl_assign, d.IvAssignDate) "
            "ELSE d.IvAssignDate END, "
            "IvGroupID = CASE WHEN x.brl_moves THEN x.brl_group ELSE d.IvGroupID END, "
            "IvDealerID = CASE WHEN x.brl_moves THEN x.brl_dealer ELSE d.IvDealerID END "
            "FROM unnest(?3::integer[], ?4::text[], ?5::text[], ?6::date[], ?7::boolean[], "
            "?8::date[], ?9::integer[], ?10::integer[]) "
            "AS x(brl_id, brl_from, brl_to, brl_issue, brl_moves, brl_assign, brl_group, "
            "brl_dealer) "
            "WHERE d.DetailIdCode = x.brl_id AND (x.brl_from IS NULL OR d.IvStat = x.brl_from) "
            "RETURNING d.DetailIdCode"));
    bindUtf8(update, 1, m_today);
    bindUtf8(update, 2, m_itemClerk);
    bindArray(update, 3, m_ids);
    bindArray(update, 4, m_from);
    bindArray(update, 5, m_to);
    bindArray(update, 6, m_issue);
    bindArray(update, 7, m_moves);
    bindArray(update, 8, m_assign);
    bindArray(update, 9, m_group);
    bindArray(update, 10, m_dealer);
    // RETURNING lists the updated items. Since ids in a batch never repeat, the set's size equals
    // the number of changes exactly when every change found its item. With ids 7, 8 and 9, where 8
    // is guarded by A but now holds B, the UPDATE returns 7 and 9, and the loop throws
    // ItemsChangedMeanwhile(8).
    std::unordered_set<int> claimed;
    claimed.reserve(m_changes.size());
    while (update.next())
        claimed.insert(update.integer(0));
    if (claimed.size() != m_changes.size()) {
        // The first change, in the order given, that found no item: the error the row-by-row
        // post gives at that change.
        for (const PendingChange& change : m_changes) {
            if (claimed.count(change.detailId) != 0)
                continue;
            if (change.guarded)
                throw ItemsChangedMeanwhile(change.detailId);
            throw ItemNotFound(change.detailId);
        }
    }

    // Runs after the UPDATE with ?7 false, so each item's old status comes from its existing
    // history rows.
    Query history(m_connection, historyEachSql());
    bindUtf8(history, 1, m_moment);
    bindUtf8(history, 2, m_historyClerk);
    bindArray(history, 3, m_ids);
    bindArray(history, 4, m_dealer);
    bindArray(history, 5, m_to);
    bindArray(history, 6, m_action);
    history.bind(7, false);
    history.exec();

    m_changes.clear();
    m_changing.clear();
    for (ServerArray* array :
         {&m_ids, &m_from, &m_to, &m_issue, &m_moves, &m_assign, &m_group, &m_dealer, &m_action})
        array->clear();
}

} // namespace brl
