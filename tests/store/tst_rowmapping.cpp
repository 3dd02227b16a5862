// Each table is declared once: the file the store creates and the row struct that moves in and
// out of it must agree field by field, for every table. Also the checked field lookup, the
// kept statements of the row reads and writes, and a bulk item post cancelled half-way.
#include "StoreReads.h"
#include "OpenStore.h"

#include "maintenance/core/ProfileQueries.h"
#include "store/DM1.h"
#include "store/PlainRows.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "store/internal/RowIO.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/Progress.h"

#include <QTest>

using namespace brl;
using brl::test::OpenStore;

namespace {

// A value for field i that no other field of the row has, cut to the field's size as the
// store cuts it.
template <class Row>
void fill(Row& row, const RowMember<Row>& member, const FieldDef& field, int i) {
    std::visit(
        [&](auto pointer) {
            using T = std::remove_cvref_t<decltype(row.*pointer)>;
            if constexpr (std::is_same_v<T, int> || std::is_same_v<T, OptInt>)
                row.*pointer = 100 + i;
            else if constexpr (std::is_same_v<T, QString>)
                row.*pointer = QString(QChar(u'A' + i)) + QStringLiteral("%1ÄB").arg(i);
            else if constexpr (std::is_same_v<T, QDate>)
                row.*pointer = QDate(2005, 3, 1 + i);
            else if constexpr (std::is_same_v<T, QDateTime>)
                row.*pointer = QDateTime(QDate(2005, 4, 1 + i), QTime(13, 7, i));
            else
                row.*pointer = true;
            if constexpr (std::is_same_v<T, QString>)
                if (field.size > 0)
                    row.*pointer = (row.*pointer).left(field.size);
        },
        member);
}

// The text the field's column should hold for the filled value.
template <class Row>
QString expectedText(const Row& row, const RowMember<Row>& member) {
    return std::visit(
        [&](auto pointer) -> QString {
            using T = std::remove_cvref_t<decltype(row.*pointer)>;
            const T& value = row.*pointer;
            if constexpr (std::is_same_v<T, int>)
                return QString::number(value);
            else if constexpr (std::is_same_v<T, OptInt>)
                return QString::number(*value);
            else if constexpr (std::is_same_v<T, QString>)
                return value;
            else if constexpr (std::is_same_v<T, QDate>)
                return sqlDate(value);
            else if constexpr (std::is_same_v<T, QDateTime>)
                return sqlTimestamp(value);
            else
                return QStringLiteral("1");
        },
        member);
}

// The type a field's column is declared with on the table files, or on a server.
QString typeOnBackend(const FieldDef& field, bool server) {
    if (!server)
        return declaredType(field);
    switch (field.type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
        return QStringLiteral("integer");
    case FieldType::Char:
        return QStringLiteral("text");
    case FieldType::Date:
        return QStringLiteral("date");
    case FieldType::Timestamp:
        return QStringLiteral("timestamp without time zone");
    case FieldType::Boolean:
        return QStringLiteral("boolean");
    }
    return {};
}

// Where the member lies in the struct: the structs keep their members in field order, so a
// field mapped to the wrong member shows as an offset out of order.
template <class Row>
std::ptrdiff_t offsetOf(const Row& row, const RowMember<Row>& member) {
    return std::visit(
        [&](auto pointer) {
            return reinterpret_cast<const char*>(&(row.*pointer)) -
                   reinterpret_cast<const char*>(&row);
        },
        member);
}

template <class Row>
bool sameMember(const Row& a, const Row& b, const RowMember<Row>& member) {
    return std::visit([&](auto pointer) { return a.*pointer == b.*pointer; }, member);
}

// Every disagreement between the table's file and its row mapping, as "field: what".
template <class Row>
QStringList mismatches(OpenStore& store) {
    QStringList found;
    Connection& connection = store.dm.connection();
    const TableDecl<Row>& decl = tableDecl<Row>();
    const TableDef& table = tableDef(QLatin1String(decl.fileName));

    // The schema the table was made from is the declaration's, in order (on a server, in its
    // own type names and in lower case).
    const bool server = connection.onServer();
    Query columns(connection,
                  server ? QStringLiteral("SELECT column_name, data_type FROM "
                                          "information_schema.columns WHERE table_name = '%1' "
                                          "ORDER BY ordinal_position")
                               .arg(table.tableName().toLower())
                         : QStringLiteral("SELECT name, type FROM pragma_table_info('%1')")
                               .arg(table.tableName()));
    for (const FieldDecl<Row>& f : decl.fields) {
        if (!columns.next()) {
            found << f.def.name + QStringLiteral(": no column");
            continue;
        }
        const QString name = server ? f.def.name.toLower() : f.def.name;
        if (columns.text(0) != name || columns.text(1) != typeOnBackend(f.def, server))
            found << f.def.name + QStringLiteral(": column ") + columns.text(0) +
                         QLatin1Char(' ') + columns.text(1);
    }
    if (columns.next())
        found << columns.text(0) + QStringLiteral(": column not declared");

    const Row blank;
    for (size_t i = 1; i < decl.fields.size(); ++i)
        if (offsetOf(blank, decl.fields[i].member) <= offsetOf(blank, decl.fields[i - 1].member))
            found << decl.fields[i].def.name + QStringLiteral(": member out of field order");

    // A row with a distinct value in every field lands in the column of that field's name
    // and reads back whole.
    Row row;
    for (size_t i = 1; i < decl.fields.size(); ++i)
        fill(row, decl.fields[i].member, decl.fields[i].def, static_cast<int>(i));
    const int key = rowio::post(connection, row);
    for (size_t i = 1; i < decl.fields.size(); ++i) {
        Query q(connection, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                .arg(decl.fields[i].def.name, table.tableName(),
                                     table.keyField()));
        q.bind(1, key);
        const QString stored = q.next() ? q.text(0) : QStringLiteral("(no row)");
        if (stored != expectedText(row, decl.fields[i].member))
            found << decl.fields[i].def.name + QStringLiteral(": stored ") + stored;
    }
    const std::optional<Row> back = findRow<Row>(connection, key);
    if (!back)
        found << QStringLiteral("row %1 not read back").arg(key);
    else
        for (const FieldDecl<Row>& f : decl.fields)
            if (!sameMember(row, *back, f.member))
                found << f.def.name + QStringLiteral(": read back differs");
    return found;
}

} // namespace

class TestRowMapping : public QObject {
    Q_OBJECT

private slots:
    void everyTableAgreesWithItsRows_data();
    void everyTableAgreesWithItsRows();
    void unknownFieldIsAnError();
    void rowReadsAndWritesKeepTheirStatements();
    void cancelledItemPostLeavesTablesAsTheyWere();
};

void TestRowMapping::everyTableAgreesWithItsRows_data() {
    QTest::addColumn<QString>("table");
    for (const TableDef& t : tableDefs())
        QTest::newRow(qPrintable(t.tableName())) << t.tableName();
}

void TestRowMapping::everyTableAgreesWithItsRows() {
    QFETCH(QString, table);
    OpenStore store;
    QStringList found;
    bool checked = false;
    std::apply(
        [&](auto... rows) {
            (([&] {
                 using Row = decltype(rows);
                 if (table == tableDef(QLatin1String(tableDecl<Row>().fileName)).tableName()) {
                     found = mismatches<Row>(store);
                     checked = true;
                 }
             }()),
             ...);
        },
        AllRows{});
    QVERIFY(checked);
    QCOMPARE(found.join(QStringLiteral("; ")), QString());
}

void TestRowMapping::unknownFieldIsAnError() {
    const TableDef& dealers = tableDef(QStringLiteral("BRDealer"));
    QCOMPARE(dealers.requireField(QStringLiteral("mailzip")).size, 10);
    try {
        dealers.requireField(QStringLiteral("MailZipCode"));
        QFAIL("an unknown field was taken");
    } catch (const Error& e) {
        QCOMPARE(e.message(), QStringLiteral("Unknown field MailZipCode in table BRDealer"));
    }
}

void TestRowMapping::rowReadsAndWritesKeepTheirStatements() {
    OpenStore store;
    Connection& connection = store.dm.connection();
    auto work = [&](int round) {
        DealerRow dealer;
        dealer.Name = QStringLiteral("DEALER %1").arg(round);
        ProfileQueries profiles(connection);
        profiles.postDealer(dealer);
        dealer.City = QStringLiteral("SPRINGFIELD");
        profiles.postDealer(dealer);
        QCOMPARE(profiles.dealer(dealer.DealerIdCode)->City, QStringLiteral("SPRINGFIELD"));
        QCOMPARE(profiles.dealers().size(), round);
        QList<DetailRow> items(3);
        for (DetailRow& item : items)
            item.IvStat = QStringLiteral("A");
        store.dm.postItems(items, QStringLiteral("ANNA"));
        for (DetailRow& item : items)
            item.IvStat = QStringLiteral("S");
        store.dm.postItems(items, QStringLiteral("ANNA"));
        QCOMPARE(HistoryOfItem(store.dm, items.front().DetailIdCode).size(), 2);
    };
    work(1);
    const int prepared = connection.statementsPrepared();
    work(2);
    QCOMPARE(connection.statementsPrepared(), prepared);
}

void TestRowMapping::cancelledItemPostLeavesTablesAsTheyWere() {
    OpenStore store;
    QList<DetailRow> earlier(10);
    for (DetailRow& item : earlier)
        item.IvStat = QStringLiteral("A");
    store.dm.postItems(earlier, QStringLiteral("ANNA"));
    const auto snapshot = [&] {
        return QStringList{
            QString::number(store.count("SELECT count(*) FROM IvDetail")),
            QString::number(store.count("SELECT count(*) FROM IvHistry")),
            QString::number(store.count("SELECT count(*) FROM IvDetail WHERE IvStat = 'A'")),
            QString::number(store.count("SELECT max(DetailIdCode) FROM IvDetail"))};
    };
    const QStringList before = snapshot();

    // The earlier items move to a dealer and 4,990 new ones arrive; the clerk stops at 2,000.
    QList<DetailRow> post = earlier;
    for (DetailRow& item : post) {
        item.IvStat = QStringLiteral("S");
        item.IvDealerID = 4;
    }
    for (int i = 0; i < 4990; ++i) {
        DetailRow item;
        item.IvSerial = QString::number(i);
        item.IvStat = QStringLiteral("A");
        post.append(item);
    }
    QList<qint64> heard;
    const Progress stopHalfway = [&](qint64 done, qint64 total) {
        heard << done;
        return !(done >= 2000 && total == 5000);
    };
    QVERIFY_THROWS_EXCEPTION(Cancelled,
                             store.dm.postItems(post, QStringLiteral("ANNA"), stopHalfway));
    QCOMPARE(heard, (QList<qint64>{1000, 2000}));
    QCOMPARE(snapshot(), before);
    // The rows keep the keys they came with: the new ones none, so a second try inserts them.
    QCOMPARE(post.front().DetailIdCode, earlier.front().DetailIdCode);
    QCOMPARE(post.back().DetailIdCode, 0);

    heard.clear();
    store.dm.postItems(post, QStringLiteral("ANNA"), [&](qint64 done, qint64) {
        heard << done;
        return true;
    });
    QCOMPARE(heard.size(), 5);
    QCOMPARE(heard.back(), 5000);
    QCOMPARE(store.count("SELECT count(*) FROM IvDetail"), 5000);
    QCOMPARE(store.count("SELECT count(*) FROM IvHistry"), 5010);
    QCOMPARE(store.count("SELECT count(*) FROM IvDetail WHERE IvStat = 'S' AND IvDealerID = 4"),
             10);
}

QTEST_GUILESS_MAIN(TestRowMapping)
#include "tst_rowmapping.moc"
