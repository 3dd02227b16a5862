// Grids over the data module's views: rows come in pages restarting after the last key,
// detail grids follow their master, rows far ahead are found by key, lookups are joins,
// calculated columns and default column labels.
#include "OpenStore.h"

#include "maintenance/core/ProfileQueries.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "toolkit/SqlGridModel.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/Dates.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace brl;
using brl::test::OpenStore;

namespace {

// Returns the labels of the visible columns only, in column order. This is what the default-column
// rows compare against.
QStringList visibleLabels(const SqlGridModel& model) {
    QStringList labels;
    for (int c = 0; c < model.columnCount(); ++c)
        if (model.column(c).visible)
            labels << model.headerData(c, Qt::Horizontal).toString();
    return labels;
}

// Items of two ranges through plain SQL in one transaction: every tenth of range 2, the rest of
// range 1 (so the keys of one range have gaps). Serials S000000... by insertion order. Many
// rows to a statement, so that a server is not asked once per row.
void insertItems(OpenStore& s, int count) {
    // Writes 500 value rows per INSERT, so 100,000 items take 200 statements.
    constexpr int PerStatement = 500;
    Transaction transaction = s.dm.connection().transaction();
    for (int first = 0; first < count; first += PerStatement) {
        const int n = std::min(PerStatement, count - first);
        QStringList rows;
        QVariantList values;
        for (int i = first; i < first + n; ++i) {
            rows << QStringLiteral("(?, ?, 'A')");
            // Insertion number i goes to range 2 when divisible by 10, else to range 1. Its serial
            // is i padded to six digits; for example, 42 goes to range 1 as "S000042".
            values << (i % 10 == 0 ? 2 : 1) << QStringLiteral("S%1").arg(i, 6, 10, QLatin1Char('0'));
        }
        test::execute(s.dm.connection(),
                      "INSERT INTO IvDetail (IvMasterID, IvSerial, IvStat) VALUES " + rows.join(u','),
                      values);
    }
    transaction.commit();
}

// Gives the same serial text that insertItems writes for insertion number i.
QString serialOf(int i) { return QStringLiteral("S%1").arg(i, 6, 10, QLatin1Char('0')); }

// Finds the column by its header label and returns the cell's display text. An unknown label
// returns a marker text, so a failed comparison shows which label was missing.
QString cell(const SqlGridModel& model, int row, const QString& label) {
    for (int c = 0; c < model.columnCount(); ++c)
        if (model.headerData(c, Qt::Horizontal).toString() == label)
            return model.data(model.index(row, c)).toString();
    return QStringLiteral("<no column %1>").arg(label);
}

} // namespace

class TestGridModel : public QObject {
    Q_OBJECT

private slots:
    void largeBatchOpensPageByPage();
    void orderedByNameAcrossPages();
    void defaultColumns_data();
    void defaultColumns();
    void historyLocationNamesDealersWhenAsked();
    void testerOverHundredThousandItems();
    void pagesRestartAmongEqualNames();
    void masterDetailSwitching();
    void locationJoinsDealer();
    void unknownFieldRefused_data();
    void unknownFieldRefused();
};

// Posts 600 items of range 1 and 400 of range 2, with item 5 marked "M".
void TestGridModel::largeBatchOpensPageByPage() {
    OpenStore s;
    QList<DetailRow> items;
    for (int i = 0; i < 1000; ++i) {
        DetailRow item;
        item.IvMasterID = i < 600 ? 1 : 2;
        item.IvSerial = QStringLiteral("S%1").arg(i, 5, 10, QLatin1Char('0'));
        item.IvStat = i == 5 ? QStringLiteral("M") : QStringLiteral("A");
        items << item;
    }
    s.dm.postItems(items, QStringLiteral("ANNA"));

    std::unique_ptr<SqlGridModel> model(makeGridModel(s.dm, GridView::IvDetailTbl));
    // With no master key chosen, the grid has nothing to fetch.
    QVERIFY(!model->canFetchMore()); // no range chosen yet
    // Setting the key loads nothing yet. Rows arrive only through fetchMore, one page of PageSize
    // at a time.
    model->setMasterKey(1);
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(model->canFetchMore());
    model->fetchMore();
    QCOMPARE(model->rowCount(), SqlGridModel::PageSize);
    // Row 5 shows the text "Missing" for the stored status "M".
    QCOMPARE(cell(*model, 5, QStringLiteral("Status")), QStringLiteral("Missing"));
    QCOMPARE(cell(*model, 0, QStringLiteral("Serial Number")), QStringLiteral("S00000"));
    while (model->canFetchMore())
        model->fetchMore();
    QCOMPARE(model->rowCount(), 600);
    // After reading every page the rows are in key order: row 599 holds the 600th item posted.
    QCOMPARE(model->keyAt(599), items[599].DetailIdCode);

    model->setMasterKey(2);
    // On range 2, rowOfKey finds the last item at row 399 (items 600 to 999), while the first
    // item, of range 1, gives -1.
    QCOMPARE(model->rowOfKey(items[999].DetailIdCode), 399);
    QCOMPARE(model->rowOfKey(items[0].DetailIdCode), -1);
    // value reads by field name rather than by column label.
    QCOMPARE(model->value(399, QStringLiteral("IvSerial")).toString(), QStringLiteral("S00999"));
}

// Dealers are posted from 299 down to 0, so key order is the reverse of name order. The grid must
// keep name order across the page boundary.
void TestGridModel::orderedByNameAcrossPages() {
    OpenStore s;
    // 300 dealers entered in reverse order: the grid lists them by name over two pages.
    for (int i = 299; i >= 0; --i) {
        DealerRow d;
        d.Name = QStringLiteral("DEALER %1").arg(i, 3, 10, QLatin1Char('0'));
        ProfileQueries(s.dm.connection()).postDealer(d);
    }
    std::unique_ptr<SqlGridModel> model(makeGridModel(s.dm, GridView::DealerTbl));
    while (model->canFetchMore())
        model->fetchMore();
    QCOMPARE(model->rowCount(), 300);
    for (int r = 0; r < 300; ++r)
        QCOMPARE(cell(*model, r, QStringLiteral("Name")),
                 QStringLiteral("DEALER %1").arg(r, 3, 10, QLatin1Char('0')));
}

// Each row names a view and the labels of its visible columns, in order.
void TestGridModel::defaultColumns_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("dealers") << int(GridView::DealerTbl)
        << QStringList{"Name", "City", "County", "AgencyID", "Route", "SchedCode"};
    QTest::newRow("contacts") << int(GridView::ContactTbl)
        << QStringList{"Contact", "Title", "Phone", "Ext", "FAX", "EMail"};
    // The leading space in " Series Description" is part of the expected label.
    QTest::newRow("templates") << int(GridView::IvTmPlateTbl)
                               << QStringList{" Series Description"};
    QTest::newRow("ranges") << int(GridView::IvMasterTbl)
        << QStringList{"Serial Beg", "Serial End", "Count", "Available"};
    QTest::newRow("groups") << int(GridView::IvGroupsTbl)
        << QStringList{"Description", "Serial Beg", "Serial End", "Available", "IvPoNum"};
    QTest::newRow("group items") << int(GridView::GroupDtlTbl)
                                 << QStringList{"Serial", "Status"};
    QTest::newRow("history") << int(GridView::IvHistoryTbl)
        << QStringList{"Date/Time", "Location", "Status", "Clerk"};
    // Every field of orders shows, each labelled by its field name.
    QTest::newRow("orders: every field") << int(GridView::IvOrdersTbl)
        << QStringList{"IdCode", "DealerID", "POnum", "CMF", "IvMasterID", "IvGroupID",
                       "IvTemplateID", "IvDescription", "IvTagCode", "IvSerialBeg",
                       "IvSerialEnd", "OrderQty", "ShipQty", "BackOrderQty", "OrderDate",
                       "ShipDate", "OrderChangeFlag", "MVSDealerID", "ClerkID"};
}

void TestGridModel::defaultColumns() {
    QFETCH(int, view);
    QFETCH(QStringList, labels);
    OpenStore s;
    std::unique_ptr<SqlGridModel> model(makeGridModel(s.dm, GridView(view)));
    QCOMPARE(visibleLabels(*model), labels);
}

// The history grid's Location stays empty unless the grid is built with dealerNames.
void TestGridModel::historyLocationNamesDealersWhenAsked() {
    OpenStore s;
    DealerRow dealer;
    dealer.Name = QStringLiteral("HILLSIDE AUTO");
    ProfileQueries(s.dm.connection()).postDealer(dealer);
    DetailRow item;
    item.IvSerial = QStringLiteral("H1");
    item.IvStat = QStringLiteral("A");
    s.dm.postItem(item, QStringLiteral("ANNA"));
    item.IvStat = QStringLiteral("S");
    item.IvDealerID = dealer.DealerIdCode;
    s.dm.postItem(item, QStringLiteral("ANNA"));

    std::unique_ptr<SqlGridModel> model(makeGridModel(s.dm, GridView::IvHistoryTbl));
    model->setMasterKey(item.DetailIdCode);
    model->fetchMore();
    QCOMPARE(model->rowCount(), 2);
    // Row 0 is the receipt, which has no dealer.
    QCOMPARE(cell(*model, 0, QStringLiteral("Location")), QString());
    // Row 1 is the move from "A" to "S", shown as action "Used" with old status "Available".
    QCOMPARE(cell(*model, 1, QStringLiteral("Action")), QStringLiteral("Used"));
    QCOMPARE(cell(*model, 1, QStringLiteral("Old Status")), QStringLiteral("Available"));
    QCOMPARE(cell(*model, 1, QStringLiteral("Clerk")), QStringLiteral("ANNA"));
    // The Date/Time cell begins with today's date as formatDate writes it.
    QVERIFY(cell(*model, 0, QStringLiteral("Date/Time")).startsWith(formatDate(QDate::currentDate())));
    std::unique_ptr<SqlGridModel> named(makeGridModel(s.dm, GridView::IvHistoryTbl, nullptr,
                                                      GridViewOptions{.dealerNames = true}));
    named->setMasterKey(item.DetailIdCode);
    named->fetchMore();
    // With names asked for, the row without a dealer reads "Vault".
    QCOMPARE(cell(*named, 0, QStringLiteral("Location")), QStringLiteral("Vault"));
    QCOMPARE(cell(*named, 1, QStringLiteral("Location")), QStringLiteral("HILLSIDE AUTO"));
}

// Loads 100,000 items with the model tester attached; range 1 holds the 90,000 whose insertion
// number is not divisible by 10.
void TestGridModel::testerOverHundredThousandItems() {
    OpenStore s;
    constexpr int Count = 100'000;
    insertItems(s, Count);
    // Row r of range 1 holds insertion number r + r/9 + 1. For example, row 300 gives 300 + 33 + 1
    // = 334.
    std::vector<int> ofRange1; // insertion numbers of range 1's items, in key order
    for (int i = 0; i < Count; ++i)
        if (i % 10 != 0)
            ofRange1.push_back(i);
    const int rows = static_cast<int>(ofRange1.size());

    std::unique_ptr<SqlGridModel> model(makeGridModel(s.dm, GridView::IvDetailTbl));
    QAbstractItemModelTester tester(model.get(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    model->setMasterKey(1);
    model->fetchMore();
    model->fetchMore(); // the tester reads on too
    // Two fetches read at least two pages, and the tester may read further. Staying under ten
    // pages shows the grid did not read everything.
    QVERIFY(model->rowCount() >= 2 * SqlGridModel::PageSize);
    QVERIFY(model->rowCount() < 10 * SqlGridModel::PageSize);
    // Row 300 must show serial "S000334", insertion number 334.
    QCOMPARE(model->value(300, QStringLiteral("IvSerial")).toString(), serialOf(ofRange1[300]));

    // The last item is found by counting the rows before it, not by reading the pages between
    // (timed on a grid of its own: the tester checks every change it sees).
    const int lastKey = ofRange1.back() + 1; // keys count from 1 in a fresh table
    {
        std::unique_ptr<SqlGridModel> plain(makeGridModel(s.dm, GridView::IvDetailTbl));
        plain->setMasterKey(1);
        QElapsedTimer timer;
        timer.start();
        // The timer bounds the lookup at one second, on a fresh grid without the tester.
        QCOMPARE(plain->rowOfKey(lastKey), rows - 1);
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        // After the lookup rowCount already reports all 90,000 rows, though the pages in between
        // were never read.
        QCOMPARE(plain->rowCount(), rows);
    }
    QCOMPARE(model->rowOfKey(lastKey), rows - 1);
    QCOMPARE(model->rowCount(), rows);
    QVERIFY(!model->canFetchMore());
    QCOMPARE(model->keyAt(rows - 1), lastKey);
    // Rows in between are read when looked at: from a neighbouring page, or by position.
    for (int row : {rows - 2, rows - SqlGridModel::PageSize - 1, 50'000, 600, 12'345})
        QCOMPARE(model->value(row, QStringLiteral("IvSerial")).toString(), serialOf(ofRange1[row]));
    // Read through once, in order, as an export does: every row, each once.
    int checked = 0;
    // Every seventh row is checked, with keys compared to insertion number + 1. That is rows 0 to
    // 89,999, 12,858 in all.
    for (int row = 0; row < rows; row += 7, ++checked)
        QCOMPARE(model->keyAt(row), ofRange1[row] + 1);
    QVERIFY(checked > 10'000);
}

// 900 dealers cycle through seven names chosen by (i * 5) % 7. Equal names therefore straddle page
// boundaries, and the grid must order ties by key.
void TestGridModel::pagesRestartAmongEqualNames() {
    OpenStore s;
    // Names repeat across page boundaries; empty and missing names sort first.
    const char* names[] = {"ACME", nullptr, "BRAVO", "", "ACME", "ACME MOTORS", "BRAVO"};
    std::vector<std::pair<QString, int>> expected; // (name as sorted, key)
    {
        Transaction transaction = s.dm.connection().transaction();
        Query insert(s.dm.connection(), QStringLiteral("INSERT INTO BRDealer (Name) VALUES (?)"));
        for (int i = 0; i < 900; ++i) {
            const char* name = names[(i * 5) % 7];
            // A null entry binds SQL NULL and "" binds an empty text. expected records both as "",
            // and both must sort first.
            if (name)
                insert.bindText(1, QString::fromLatin1(name));
            else
                insert.bind(1, QVariant());
            insert.exec();
            insert.reset();
            expected.emplace_back(QString::fromLatin1(name ? name : ""),
                                  static_cast<int>(s.dm.connection().lastInsertId()));
        }
        transaction.commit();
    }
    // Sorting the (name, key) pairs gives the expected grid order: by name, then by key.
    std::sort(expected.begin(), expected.end());
    const int rows = static_cast<int>(expected.size());

    // Forward, page after page.
    std::unique_ptr<SqlGridModel> model(makeGridModel(s.dm, GridView::DealerTbl));
    model->fetchAll();
    QCOMPARE(model->rowCount(), rows);
    for (int r = 0; r < rows; ++r)
        QCOMPARE(model->keyAt(r), expected[r].second);

    // From a row found by key: backwards into the pages before it, then on to the end.
    for (int target : {650, 300, 255, 256, 0, rows - 1}) {
        // refresh drops the rows read so far. rowOfKey then places the grid at the target row,
        // after which the rows before it are read backwards and the rest forwards.
        model->refresh();
        QCOMPARE(model->rowOfKey(expected[target].second), target);
        for (int r = target; r >= 0; --r)
            QCOMPARE(model->keyAt(r), expected[r].second);
        model->fetchAll();
        QCOMPARE(model->rowCount(), rows);
        for (int r = target; r < rows; ++r)
            QCOMPARE(model->keyAt(r), expected[r].second);
    }
    // A key beyond every dealer gives -1.
    QCOMPARE(model->rowOfKey(100'000), -1);
}

void TestGridModel::masterDetailSwitching() {
    OpenStore s;
    insertItems(s, 3000); // range 2: 300 items, keys 1, 11, 21...
    std::unique_ptr<SqlGridModel> model(makeGridModel(s.dm, GridView::IvDetailTbl));
    QAbstractItemModelTester tester(model.get(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    model->setMasterKey(2);
    model->fetchAll();
    QCOMPARE(model->rowCount(), 300);
    QCOMPARE(model->keyAt(299), 2991);
    // Key 2 is insertion number 1, which belongs to range 1.
    QCOMPARE(model->rowOfKey(2), -1); // an item of range 1
    model->setMasterKey(1);
    // Switching the master empties the grid until the next fetch. rowOfKey still finds key 2 at
    // row 0 of range 1 and refuses 2991, which is of range 2.
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(model->rowOfKey(2), 0);
    QCOMPARE(model->rowOfKey(2991), -1);
    // Master key 0 selects nothing: no rows, nothing to fetch, and no key found.
    model->setMasterKey(0);
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(!model->canFetchMore());
    QCOMPARE(model->rowOfKey(2), -1);
    // After a post the grid reads afresh.
    model->setMasterKey(2);
    model->fetchAll();
    DetailRow item;
    item.IvMasterID = 2;
    item.IvSerial = QStringLiteral("NEW");
    item.IvStat = QStringLiteral("A");
    s.dm.postItem(item, QStringLiteral("ANNA"));
    // The new item is found at row 300 before any refresh, since its key sorts after the 300
    // already shown.
    QCOMPARE(model->rowOfKey(item.DetailIdCode), 300);
    // refresh and fetchAll bring the new row into the loaded rows.
    model->refresh();
    model->fetchAll();
    QCOMPARE(model->rowCount(), 301);
    QCOMPARE(cell(*model, 300, QStringLiteral("Serial Number")), QStringLiteral("NEW"));
}

// Inserts history rows by SQL for item 7 with no dealer, two dealers, and dealer key 999, which
// has no row. The Location names come from a join with the dealers.
void TestGridModel::locationJoinsDealer() {
    OpenStore s;
    // The name is longer than 30 characters, so Location shows only its first 30.
    const QString longName = QStringLiteral("NORTHERN COUNTIES AUTOMOTIVE GROUP"); // 34 characters
    DealerRow near, far;
    near.Name = QStringLiteral("HILLSIDE AUTO");
    far.Name = longName;
    ProfileQueries(s.dm.connection()).postDealer(near);
    ProfileQueries(s.dm.connection()).postDealer(far);
    {
        Query insert(s.dm.connection(), QStringLiteral("INSERT INTO IvHistry (IvDetailID, IvDealerID, IvNewStat, "
                                                       "IvAction, IvModDate, IvClerk) VALUES (7, ?, 'S', 'A', "
                                                       "'2005-03-15 09:30:00', 'ANNA')"));
        for (const int dealer : {0, near.DealerIdCode, far.DealerIdCode, 999}) {
            // Dealer 0 is bound as NULL.
            insert.bind(1, dealer ? QVariant(dealer) : QVariant());
            insert.exec();
            insert.reset();
        }
    }
    // NULL and the unknown key 999 both read "Vault", and the long name is cut to 30 characters.
    const QStringList expected{"Vault", "HILLSIDE AUTO", longName.left(30), "Vault"};
    std::unique_ptr<SqlGridModel> model(makeGridModel(s.dm, GridView::IvHistoryTbl));
    model->setMasterKey(7);
    model->fetchMore();
    QCOMPARE(model->rowCount(), 4);
    for (int r = 0; r < 4; ++r)
        QCOMPARE(cell(*model, r, QStringLiteral("Location")), QString()); // no names asked for
    model.reset(makeGridModel(s.dm, GridView::IvHistoryTbl, nullptr,
                              GridViewOptions{.dealerNames = true}));
    model->setMasterKey(7);
    model->fetchMore();
    for (int r = 0; r < 4; ++r)
        QCOMPARE(cell(*model, r, QStringLiteral("Location")), expected[r]);
    // The stored "09:30:00" shows as "9:30:00 AM" after the month/day/year date.
    QCOMPARE(cell(*model, 1, QStringLiteral("Date/Time")), QStringLiteral("03/15/2005 9:30:00 AM"));

    // The report reads the same rows.
    auto rows = itemHistoryRows(s.dm, 7)();
    QStringList places;
    while (const std::optional<Row> row = rows->next())
        places << row->value(QStringLiteral("DealerNameStr")).toString();
    QCOMPARE(places, expected);
}

// Each row misspells one field as "Nmae" in one place: the column, the order or the link.
void TestGridModel::unknownFieldRefused_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("column");
    QTest::newRow("column") << "" << "" << "Nmae";
    QTest::newRow("order") << "" << "Nmae" << "Name";
    QTest::newRow("link") << "Nmae" << "" << "Name";
}

void TestGridModel::unknownFieldRefused() {
    QFETCH(QString, link);
    QFETCH(QString, order);
    QFETCH(QString, column);
    OpenStore s;
    // Building the grid must throw an Error whose message names both the table and the unknown
    // field.
    try {
        SqlGridModel model(tableView(s.dm, QStringLiteral("BRContct"), link, order),
                           {GridColumn{column, QStringLiteral("Contact"), 25, true, {}}});
        QFAIL("the grid was built");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("BRContct")) &&
                     e.message().contains(QStringLiteral("Nmae")),
                 qPrintable(e.message()));
    }
}

// Runs the slots with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestGridModel)
#include "tst_gridmodel.moc"
