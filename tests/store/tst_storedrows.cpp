// Rows kept as read: each value reads as the statement gave it (typed by its column), shared,
// calculated and derived values sit where the names say, calculated values are worked out once
// per row as it is read and derived ones only when asked for, and a row outlives its source.
#include "OpenStore.h"

#include "store/GridViews.h"
#include "store/Query.h"
#include "store/SqlView.h"
#include "store/StoredRows.h"

#include <QTest>

#include <memory>

using namespace brl;
using brl::test::OpenStore;

// Lets FieldType serve as a column type in the data table and be read back with QFETCH.
Q_DECLARE_METATYPE(brl::FieldType)

class TestStoredRows : public QObject {
    Q_OBJECT

private slots:
    void valuesReadAsTheStatementGaveThem_data();
    void valuesReadAsTheStatementGaveThem();
    void sharedCalculatedDerivedAndTrailing();
    void viewRowsKeepTheirNamesAcrossPages();
};

// Each row pairs an SQL expression with the type declared for its column and the value expected
// back. The expected value follows what the statement yields: "real" declares Integer but expects
// the double 2.5, and "no date" expects an invalid QVariant rather than an error.
void TestStoredRows::valuesReadAsTheStatementGaveThem_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("integer") << "42" << FieldType::Integer << QVariant(qlonglong(42));
    // 9000000000 is beyond the 32-bit range, so this row shows the value kept whole as a
    // qlonglong.
    QTest::newRow("large integer") << "9000000000" << FieldType::Integer
                                   << QVariant(qlonglong(9'000'000'000));
    QTest::newRow("real") << "2.5" << FieldType::Integer << QVariant(2.5);
    QTest::newRow("null") << "NULL" << FieldType::Char << QVariant();
    QTest::newRow("text") << "'MÜLLER & SÖHNE'" << FieldType::Char
                          << QVariant(QStringLiteral("MÜLLER & SÖHNE"));
    // An empty text stays an empty QString, apart from the "null" row's invalid QVariant.
    QTest::newRow("empty text") << "''" << FieldType::Char << QVariant(QString(""));
    QTest::newRow("date") << "'2024-02-29'" << FieldType::Date << QVariant(QDate(2024, 2, 29));
    // A Date column given a date with a time keeps only the date part.
    QTest::newRow("date of a timestamp") << "'2024-02-29 13:45:10'" << FieldType::Date
                                         << QVariant(QDate(2024, 2, 29));
    QTest::newRow("no date") << "'garbled'" << FieldType::Date << QVariant();
    QTest::newRow("null date") << "NULL" << FieldType::Date << QVariant();
    QTest::newRow("timestamp") << "'2024-02-29 13:45:10'" << FieldType::Timestamp
                               << QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10)));
    // A Boolean column reads 1 as true and 0 as false.
    QTest::newRow("yes") << "1" << FieldType::Boolean << QVariant(true);
    QTest::newRow("no") << "0" << FieldType::Boolean << QVariant(false);
}

void TestStoredRows::valuesReadAsTheStatementGaveThem() {
    QFETCH(QString, expression);
    QFETCH(FieldType, type);
    QFETCH(QVariant, expected);
    OpenStore s;
    // The names are stored with capitals, yet the lookup below asks for "value" and finds "Value",
    // so names are matched without regard to case.
    auto shape = std::make_shared<RowShape>();
    shape->names = {QStringLiteral("Before"), QStringLiteral("Value"), QStringLiteral("After")};
    shape->types = {FieldType::Char, type, FieldType::Char};
    // A single row is built: 'ahead' in column 0, the tested expression in column 1, 'behind' in
    // column 2.
    const auto rows = std::make_shared<StoredRows>(shape);
    // Texts on either side: a value must not run into its neighbours' bytes.
    Query q(s.dm.connection(),
            QStringLiteral("SELECT 'ahead', %1, 'behind'").arg(expression));
    // A SELECT without FROM yields exactly one row, so next() must succeed once.
    QVERIFY(q.next());
    rows->append(q);
    const Row row = rows->row(0);
    const QVariant value = row.value(QStringLiteral("value"));
    // QVariant equality can hold across numeric types, for example an int 42 against a qlonglong
    // 42, so the type is compared on its own first.
    QCOMPARE(value.typeId(), expected.typeId());
    QCOMPARE(value, expected);
    QCOMPARE(row.valueAt(0), QVariant(QStringLiteral("ahead")));
    QCOMPARE(row.valueAt(2), QVariant(QStringLiteral("behind")));
    // values() gives every column in statement order, with the typed value in the middle.
    QCOMPARE(row.values(), (QVariantList{QStringLiteral("ahead"), expected, QStringLiteral("behind")}));
    // With three columns the valid indexes are 0 to 2, so index 3 reads as an invalid QVariant.
    QVERIFY(!row.valueAt(3).isValid());
}

void TestStoredRows::sharedCalculatedDerivedAndTrailing() {
    OpenStore s;
    // The counters are captured by reference so the test can see how often each function runs.
    int calculations = 0, derivations = 0;
    auto shape = std::make_shared<RowShape>();
    // Four names: Code comes from the statement's typed column, Series from the shared values,
    // Twice is calculated and Label is derived. The statement's second column has no name and is
    // kept as a trailing value.
    shape->names = {QStringLiteral("Code"), QStringLiteral("Series"), QStringLiteral("Twice"),
                    QStringLiteral("Label")};
    shape->types = {FieldType::Integer};
    shape->shared = 1;
    // Each appended row doubles Code; over three rows this gives 2, 4 and 6.
    shape->calculated = {[&calculations](const Row& row) {
        ++calculations;
        return QVariant(row.value(QStringLiteral("Code")).toInt() * 2);
    }};
    // Label joins Series and Twice, so a derived value can read both shared and calculated values.
    // For row 0 it gives "PLATES/2".
    shape->derived = {[&derivations](const Row& row) {
        ++derivations;
        return QVariant(row.value(QStringLiteral("Series")).toString() + QLatin1Char('/') +
                        row.value(QStringLiteral("Twice")).toString());
    }};
    shape->trailing = 1;
    std::vector<Row> kept;
    {
        // One shared value, matching shared = 1, fills Series for every row.
        const auto rows = std::make_shared<StoredRows>(shape, QVariantList{QStringLiteral("PLATES")});
        Query q(s.dm.connection(),
                QStringLiteral("SELECT 1, 'one' UNION ALL SELECT 2, 'two' UNION ALL "
                               "SELECT 3, NULL ORDER BY 1"));
        while (q.next())
            rows->append(q);
        // After three appends, three calculations have run and no derivation has, because derived
        // values wait until they are asked for.
        QCOMPARE(rows->size(), std::size_t(3));
        QCOMPARE(calculations, 3);
        QCOMPARE(derivations, 0);
        // Trailing values are read by row index: row 1 holds 'two', and row 2's NULL reads as an
        // invalid QVariant.
        QCOMPARE(rows->trailing(1), QVariantList{QStringLiteral("two")});
        QCOMPARE(rows->trailing(2), QVariantList{QVariant()});
        // The rows are copied out while the StoredRows is alive; it is destroyed at the closing
        // brace.
        for (std::size_t r = 0; r < rows->size(); ++r)
            kept.push_back(rows->row(r));
    }
    // The rows hold their block once the reader is gone.
    QCOMPARE(kept[1].value(QStringLiteral("SERIES")), QVariant(QStringLiteral("PLATES")));
    // Row 2 has Code 3, so Twice reads 3 * 2 = 6, the value calculated when the row was appended.
    QCOMPARE(kept[2].value(QStringLiteral("Twice")), QVariant(6));
    QCOMPARE(kept[0].value(QStringLiteral("Label")), QVariant(QStringLiteral("PLATES/2")));
    QCOMPARE(kept[0].value(QStringLiteral("Label")), QVariant(QStringLiteral("PLATES/2")));
    // Two reads of Label ran the derivation twice, so a derived value is worked out again on every
    // read and not kept.
    QCOMPARE(derivations, 2);
    // Reading Twice calculates nothing again; the count stays at one per appended row.
    QCOMPARE(calculations, 3);
    // An unknown name reads as an invalid QVariant rather than raising.
    QVERIFY(!kept[0].value(QStringLiteral("Nothing")).isValid());
}

// A view's columns, calculated and derived fields added in any order read under their own
// names, page after page.
void TestStoredRows::viewRowsKeepTheirNamesAcrossPages() {
    OpenStore s;
    {
        // All 25 rows go in under one transaction, which is committed before the view reads them.
        Transaction transaction = s.dm.connection().transaction();
        for (int i = 0; i < 25; ++i) {
            Query insert(s.dm.connection(),
                         QStringLiteral("INSERT INTO IvDetail (IvMasterID, IvSerial, IvStat, "
                                        "IvModDate) VALUES (1, ?, ?, ?)"));
            // The serials are padded to three digits (S000 to S024), so text order matches number
            // order for the ORDER BY below.
            insert.bind(1, QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')));
            // Odd numbers get status M and even numbers get A; the calculated field below turns
            // them into m and a.
            insert.bind(2, i % 2 ? QStringLiteral("M") : QStringLiteral("A"));
            insert.bind(3, QDate(2024, 1, 1).addDays(i));
            insert.exec();
        }
        transaction.commit();
    }
    SqlView view = tableView(s.dm, QStringLiteral("IvDetail"));
    // Tag is added before Upper, the field it reads, which checks that a derived field can use a
    // calculated field added after it.
    view.addDerived(QStringLiteral("Tag"), [](const Row& row) {
            return QVariant(row.value(QStringLiteral("IvSerial")).toString() + QLatin1Char('-') +
                            row.value(QStringLiteral("Upper")).toString());
        })
        .addCalculated(QStringLiteral("Upper"), [](const Row& row) {
            return QVariant(row.value(QStringLiteral("IvStat")).toString().toLower());
        })
        .addColumn({QStringLiteral("IvDetail.IvMasterID + 100"), QStringLiteral("Shifted"),
                    FieldType::Integer});
    // The loop expects S024 first, so this flag gives descending order.
    view.orderBy({{QStringLiteral("COALESCE(IvDetail.IvSerial, '')"), true}});
    // opener(4) returns a function; calling it opens the source, which the loop reads with next()
    // until no row is left.
    const std::unique_ptr<RowSource> rows = view.opener(4)();
    int read = 0;
    while (const std::optional<Row> row = rows->next()) {
        // The first row read is i = 24, then 23, and so on down to 0.
        const int i = 24 - read++;
        const QString serial = QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0'));
        const QString status = i % 2 ? QStringLiteral("m") : QStringLiteral("a");
        QCOMPARE(row->value(QStringLiteral("IvSerial")), QVariant(serial));
        QCOMPARE(row->value(QStringLiteral("IvModDate")), QVariant(QDate(2024, 1, 1).addDays(i)));
        QCOMPARE(row->value(QStringLiteral("Shifted")), QVariant(qlonglong(101)));
        QCOMPARE(row->value(QStringLiteral("Upper")), QVariant(status));
        QCOMPARE(row->value(QStringLiteral("Tag")), QVariant(serial + QLatin1Char('-') + status));
        // Each row carries every name the view has: the table's columns and the added column,
        // calculated field and derived field.
        QCOMPARE(row->names().size(), view.names().size());
    }
    // Exactly 25 rows come back, so no row is lost or repeated from one page to the next.
    QCOMPARE(read, 25);
}

// Runs each private slot as a test without a GUI application object.
QTEST_GUILESS_MAIN(TestStoredRows)
#include "tst_storedrows.moc"
