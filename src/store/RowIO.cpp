/*
 * Implements the connection-based row routines declared in store/PlainRows.h. Around them sit
 * helpers in rowio that do three jobs: they fill reusable std::string buffers with text, dates and
 * timestamps, they recover the key of a fresh insert, and they build the not-found error. Each
 * read builds "SELECT fields FROM table [WHERE ...] ORDER BY ...", binds the parameters in order
 * and turns each result row into a struct through rowio::rowFrom on the query's statement. Writes
 * are handed to rowio::post and rowio::remove. The explicit instantiations at the end give reads
 * for all eleven row structs and writes for seven of them, and other files can link only against
 * those.
 */
#include "store/PlainRows.h"
#include "store/internal/RowIO.h"

namespace brl {

namespace rowio {

// A positive size keeps at most that many UTF-16 units, and zero or less keeps the whole text;
// size limits units, not output bytes. ASCII is copied unit by unit. At the first unit of 0x80 or
// above, the rest is converted in one call and appended after the ASCII already pushed, so "ABéC"
// pushes 'A' and 'B', then "éC" as UTF-8.
void utf8Into(std::string& out, const QString& text, int size) {
    const qsizetype n = size > 0 ? std::min<qsizetype>(text.size(), size) : text.size();
    // The buffer is reused between calls, so earlier content must go before appending.
    out.clear();
    const QChar* chars = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = chars[i].unicode();
        if (c >= 0x80) {
            // Rare in these tables: the rest goes through Qt's converter.
            out += QStringView(chars + i, n - i).toUtf8().toStdString();
            return;
        }
        out.push_back(static_cast<char>(c));
    }
}

namespace {

// Writes exactly `width` decimal digits from right to left, padding with leading zeros; value 7
// with width 2 gives "07". Higher digits beyond `width` are dropped, and `width` must not exceed
// the 8-byte buffer.
void digits(std::string& out, int value, int width) {
    char buffer[8];
    for (int i = width - 1; i >= 0; --i) {
        buffer[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(buffer, static_cast<size_t>(width));
}

} // namespace

// An invalid date leaves the buffer empty, which the callers treat as NULL.
void dateInto(std::string& out, const QDate& date) {
    out.clear();
    if (!date.isValid())
        return;
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    // A year outside 1..9999 cannot be written as four digits, so such dates take the general
    // sqlDate text.
    if (y < 1 || y > 9999) {
        out = sqlDate(date).toStdString();
        return;
    }
    digits(out, y, 4);
    out.push_back('-');
    digits(out, m, 2);
    out.push_back('-');
    digits(out, d, 2);
}

// Produces the date text, a space and a zero-padded HH:MM:SS; for 9:05:03 the time part is
// "09:05:03". Milliseconds are not written.
void timestampInto(std::string& out, const QDateTime& moment) {
    if (!moment.isValid()) {
        out.clear();
        return;
    }
    // dateInto clears the buffer itself, so the date starts the text.
    dateInto(out, moment.date());
    const QTime t = moment.time();
    out.push_back(' ');
    digits(out, t.hour(), 2);
    out.push_back(':');
    digits(out, t.minute(), 2);
    out.push_back(':');
    digits(out, t.second(), 2);
}

// With a declared primary key, or on a server, the id of the last insert is the row's key.
// Otherwise the key column is numbered apart from the rowid, so it is read back by rowid; 0 means
// no row answered. The 64-bit id is narrowed to int.
int keyOfLastInsert(Connection& connection, const TableDef& table) {
    const qint64 rowid = connection.lastInsertId();
    // A server numbers the agency table's rows by its identity column, as every other.
    if (!table.primaryKey.isEmpty() || connection.onServer())
        return static_cast<int>(rowid);
    Query q(connection, insertedKeySql(table));
    q.bind(1, rowid);
    return q.next() ? q.integer(0) : 0;
}

Error recordNotFound(const TableDef& table, int key) {
    return Error(QStringLiteral("Record not found: %1 %2 in %3")
                     .arg(table.keyField())
                     .arg(key)
                     .arg(table.fileName));
}

} // namespace rowio

// Names come in the table definition's field order. readRow reads columns by position against
// rowMeta's members, so the two orders must agree.
template <class Row>
QString selectList(const QString& alias) {
    QStringList names;
    const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    for (const FieldDef& f : rowMeta<Row>().table->fields)
        names << prefix + f.name;
    return names.join(QStringLiteral(", "));
}

// `first` lets a joined SELECT place this row's columns after other columns; members.size()
// columns are read from there.
template <class Row>
Row readRow(Query& query, int first) {
    return rowio::rowFrom<Row>(statementOf(query), first);
}

// `where` is pasted in as written, so its ? marks take `params` in order. An empty `orderBy` sorts
// by the key field, which gives a stable order.
template <class Row>
QList<Row> selectRows(Connection& connection, const QString& where, const QVariantList& params,
                      const QString& orderBy) {
    const TableDef& t = *rowMeta<Row>().table;
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(selectList<Row>(), t.tableName());
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    sql += QStringLiteral(" ORDER BY ") + (orderBy.isEmpty() ? t.keyField() : orderBy);
    Query q(connection, sql);
    q.bindAll(params);
    QList<Row> rows;
    while (q.next())
        rows.append(readRow<Row>(q));
    return rows;
}

// Same SQL as selectRows plus LIMIT 1, so `orderBy` decides which matching row wins; std::nullopt
// when none matches.
template <class Row>
std::optional<Row> firstRow(Connection& connection, const QString& where,
                            const QVariantList& params, const QString& orderBy) {
    const TableDef& t = *rowMeta<Row>().table;
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(selectList<Row>(), t.tableName());
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    sql += QStringLiteral(" ORDER BY ") + (orderBy.isEmpty() ? t.keyField() : orderBy) +
           QStringLiteral(" LIMIT 1");
    Query q(connection, sql);
    q.bindAll(params);
    if (!q.next())
        return std::nullopt;
    return readRow<Row>(q);
}

// A lookup on the key field alone; the single key is the only parameter.
template <class Row>
std::optional<Row> findRow(Connection& connection, int key) {
    return firstRow<Row>(connection, rowMeta<Row>().table->keyField() + QStringLiteral(" = ?"),
                         {key});
}

// The PlainRow concept rejects MasterRow, GroupRow, DetailRow and HistoryRow at compile time. The
// returned value is the row's key, new or existing.
template <PlainRow Row>
int postRow(Connection& connection, Row& row) {
    return rowio::post(connection, row);
}

// The PlainRow constraint applies here as well, so rows of the four rules tables cannot be removed
// this way.
template <PlainRow Row>
void deleteRow(Connection& connection, int key) {
    rowio::remove<Row>(connection, key);
}

// The reads for every table, the writes for the tables without rules.
template QList<AgencyRow> selectRows<AgencyRow>(Connection&, const QString&, const QVariantList&,
                                                const QString&);
template std::optional<AgencyRow> firstRow<AgencyRow>(Connection&, const QString&,
                                                      const QVariantList&, const QString&);
template std::optional<AgencyRow> findRow<AgencyRow>(Connection&, int);
template QString selectList<AgencyRow>(const QString&);
template AgencyRow readRow<AgencyRow>(Query&, int);
template QList<DealerRow> selectRows<DealerRow>(Connection&, const QString&, const QVariantList&,
                                                const QString&);
template std::optional<DealerRow> firstRow<DealerRow>(Connection&, const QString&,
                                                      const QVariantList&, const QString&);
template std::optional<DealerRow> findRow<DealerRow>(Connection&, int);
template QString selectList<DealerRow>(const QString&);
template DealerRow readRow<DealerRow>(Query&, int);
template QList<ContactRow> selectRows<ContactRow>(Connection&, const QString&, const QVariantList&,
                                                  const QString&);
template std::optional<ContactRow> firstRow<ContactRow>(Connection&, const QString&,
                                                        const QVariantList&, const QString&);
template std::optional<ContactRow> findRow<ContactRow>(Connection&, int);
template QString selectList<ContactRow>(const QString&);
template ContactRow readRow<ContactRow>(Query&, int);
template QList<DMVRow> selectRows<DMVRow>(Connection&, const QString&, const QVariantList&,
                                          const QString&);
template std::optional<DMVRow> firstRow<DMVRow>(Connection&, const QString&, const QVariantList&,
                                                const QString&);
template std::optional<DMVRow> findRow<DMVRow>(Connection&, int);
template QString selectList<DMVRow>(const QString&);
template DMVRow readRow<DMVRow>(Query&, int);
template QList<TemplateRow> selectRows<TemplateRow>(Connection&, const QString&,
                                                    const QVariantList&, const QString&);
template std::optional<TemplateRow> firstRow<TemplateRow>(Connection&, const QString&,
                                                          const QVariantList&, const QString&);
template std::optional<TemplateRow> findRow<TemplateRow>(Connection&, int);
template QString selectList<TemplateRow>(const QString&);
template TemplateRow readRow<TemplateRow>(Query&, int);
template QList<MasterRow> selectRows<MasterRow>(Connection&, const QString&, const QVariantList&,
                                                const QString&);
template std::optional<MasterRow> firstRow<MasterRow>(Connection&, const QString&,
                                                      const QVariantList&, const QString&);
template std::optional<MasterRow> findRow<MasterRow>(Connection&, int);
template QString selectList<MasterRow>(const QString&);
template MasterRow readRow<MasterRow>(Query&, int);
template QList<GroupRow> selectRows<GroupRow>(Connection&, const QString&, const QVariantList&,
                                              const QString&);
template std::optional<GroupRow> firstRow<GroupRow>(Connection&, const QString&,
                                                    const QVariantList&, const QString&);
template std::optional<GroupRow> findRow<GroupRow>(Connection&, int);
template QString selectList<GroupRow>(const QString&);
template GroupRow readRow<GroupRow>(Query&, int);
template QList<DetailRow> selectRows<DetailRow>(Connection&, const QString&, const QVariantList&,
                                                const QString&);
template std::optional<DetailRow> firstRow<DetailRow>(Connection&, const QString&,
                                                      const QVariantList&, const QString&);
template std::optional<DetailRow> findRow<DetailRow>(Connection&, int);
template QString selectList<DetailRow>(const QString&);
template DetailRow readRow<DetailRow>(Query&, int);
template QList<SpDetailRow> selectRows<SpDetailRow>(Connection&, const QString&,
                                                    const QVariantList&, const QString&);
template std::optional<SpDetailRow> firstRow<SpDetailRow>(Connection&, const QString&,
                                                          const QVariantList&, const QString&);
template std::optional<SpDetailRow> findRow<SpDetailRow>(Connection&, int);
template QString selectList<SpDetailRow>(const QString&);
template SpDetailRow readRow<SpDetailRow>(Query&, int);
template QList<HistoryRow> selectRows<HistoryRow>(Connection&, const QString&, const QVariantList&,
                                                  const QString&);
template std::optional<HistoryRow> firstRow<HistoryRow>(Connection&, const QString&,
                                                        const QVariantList&, const QString&);
template std::optional<HistoryRow> findRow<HistoryRow>(Connection&, int);
template QString selectList<HistoryRow>(const QString&);
template HistoryRow readRow<HistoryRow>(Query&, int);
template QList<OrderRow> selectRows<OrderRow>(Connection&, const QString&, const QVariantList&,
                                              const QString&);
template std::optional<OrderRow> firstRow<OrderRow>(Connection&, const QString&,
                                                    const QVariantList&, const QString&);
template std::optional<OrderRow> findRow<OrderRow>(Connection&, int);
template QString selectList<OrderRow>(const QString&);
template OrderRow readRow<OrderRow>(Query&, int);
// Writes are instantiated only for the seven PlainRow types. An instantiation for one of the four
// rules tables would not compile, because the concept rules it out.
template int postRow<AgencyRow>(Connection&, AgencyRow&);
template void deleteRow<AgencyRow>(Connection&, int);
template int postRow<DealerRow>(Connection&, DealerRow&);
template void deleteRow<DealerRow>(Connection&, int);
template int postRow<ContactRow>(Connection&, ContactRow&);
template void deleteRow<ContactRow>(Connection&, int);
template int postRow<DMVRow>(Connection&, DMVRow&);
template void deleteRow<DMVRow>(Connection&, int);
template int postRow<TemplateRow>(Connection&, TemplateRow&);
template void deleteRow<TemplateRow>(Connection&, int);
template int postRow<SpDetailRow>(Connection&, SpDetailRow&);
template void deleteRow<SpDetailRow>(Connection&, int);
template int postRow<OrderRow>(Connection&, OrderRow&);
template void deleteRow<OrderRow>(Connection&, int);

} // namespace brl
