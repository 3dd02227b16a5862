// The read-only grid over a lazily read model.
#include "OpenStore.h"
#include "store/Query.h"

#include "toolkit/DataGrid.h"
#include "toolkit/SqlGridModel.h"

#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>


using namespace brl;

namespace {

const QList<GridColumn> Columns{{"IvSerial", "Serial Number", 10}, {"IvStat", "Status", 16}};

// Items S000000... in a fresh store (plain SQL, one transaction) and a grid model over them,
// its first page read.
struct Items {
    test::OpenStore store;
    SqlGridModel model;

    explicit Items(int count)
        : model((insert(store, count), tableView(store.dm, "IvDetail")), Columns) {
        model.fetchMore();
    }

    static int insert(test::OpenStore& store, int count) {
        Transaction transaction = store.dm.connection().transaction();
        constexpr int PerStatement = 500; // rows to a statement: a server is not asked per row
        for (int first = 0; first < count; first += PerStatement) {
            QStringList rows;
            QVariantList values;
            for (int n = first; n < std::min(count, first + PerStatement); ++n) {
                rows << QStringLiteral("(1, ?, ?)");
                values << QString("S%1").arg(n, 6, 10, QChar('0')) << QString(n % 2 ? "A" : "S");
            }
            test::execute(store.dm.connection(),
                          "INSERT INTO IvDetail (IvMasterID, IvSerial, IvStat) VALUES " + rows.join(u','),
                          values);
        }
        transaction.commit();
        return count;
    }
};

QPoint rowPoint(DataGrid& grid, int row) {
    return grid.visualRect(grid.model()->index(row, 0)).center();
}

} // namespace

class TestDataGrid : public QObject {
    Q_OBJECT
private slots:
    void readsLazily();
    void titlesAndWidths();
    void selectionFollowsClicks();
    void selectAllAndUnselectAll();
    void doubleClickActivatesRow();
};

void TestDataGrid::readsLazily() {
    Items items(100000);
    SqlGridModel& model = items.model;
    DataGrid grid;
    grid.setModel(&model);
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QVERIFY(model.rowCount() > 0);
    // A few pages, not the table.
    QVERIFY2(model.rowCount() <= 3 * SqlGridModel::PageSize, qPrintable(QString::number(model.rowCount())));
    QCOMPARE(model.index(0, 0).data().toString(), QString("S000000"));
    // Scrolling to the bottom reads more.
    const int before = model.rowCount();
    grid.scrollToBottom();
    QTRY_VERIFY(model.rowCount() > before);
    // Refreshing reads from the start again.
    model.refresh();
    QCOMPARE(model.rowCount(), 0);
    model.fetchMore();
    QCOMPARE(model.rowCount(), SqlGridModel::PageSize);
}

void TestDataGrid::titlesAndWidths() {
    Items items(3);
    SqlGridModel& model = items.model;
    DataGrid grid;
    grid.setModel(&model);
    grid.setColumns(Columns);
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Status"));
    // A column of n characters holds n of the widest capitals and digits, and its heading.
    const QFontMetrics metrics = grid.fontMetrics();
    for (const QString& widest : {QString(10, 'W'), QString(10, 'M'), QString(10, '0'), QString("1AB1234567")})
        QVERIFY2(metrics.horizontalAdvance(widest) + grid.cellMargins() <= grid.columnWidth(0),
                 qPrintable(widest));
    QVERIFY(grid.columnWidth(0) >= grid.horizontalHeader()->sectionSizeHint(0));
    QVERIFY(grid.columnWidth(1) > grid.columnWidth(0));
}

void TestDataGrid::selectionFollowsClicks() {
    Items items(20);
    SqlGridModel& model = items.model;
    DataGrid grid;
    grid.setModel(&model);
    grid.enableMultiSelect();
    grid.resize(400, 500);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QWidget* cells = grid.viewport();
    QTest::mouseClick(cells, Qt::LeftButton, {}, rowPoint(grid, 5));
    QCOMPARE(grid.selectedRowsInOrder(), QList<int>{5});
    QTest::mouseClick(cells, Qt::LeftButton, Qt::ControlModifier, rowPoint(grid, 2));
    QTest::mouseClick(cells, Qt::LeftButton, Qt::ControlModifier, rowPoint(grid, 8));
    QCOMPARE(grid.selectedRowsInOrder(), (QList<int>{5, 2, 8})); // order of selection
    QTest::mouseClick(cells, Qt::LeftButton, Qt::ControlModifier, rowPoint(grid, 2));
    QCOMPARE(grid.selectedRowsInOrder(), (QList<int>{5, 8}));
    // A whole row is selected, every column of it.
    QVERIFY(grid.selectionModel()->isSelected(model.index(8, 1)));
    // A plain click keeps only its row; Shift+click then takes the range from it.
    QTest::mouseClick(cells, Qt::LeftButton, {}, rowPoint(grid, 3));
    QCOMPARE(grid.selectedRowsInOrder(), QList<int>{3});
    QTest::mouseClick(cells, Qt::LeftButton, Qt::ShiftModifier, rowPoint(grid, 6));
    QCOMPARE(grid.selectedRowsInOrder(), (QList<int>{3, 4, 5, 6}));
}

void TestDataGrid::selectAllAndUnselectAll() {
    Items items(1000);
    SqlGridModel& model = items.model;
    DataGrid grid;
    grid.setModel(&model);
    grid.enableMultiSelect("&Select all", "&Unselect all");
    QCOMPARE(grid.actions().size(), 5); // and a separator, Copy, Export to CSV...
    QCOMPARE(grid.actions()[0]->text(), QString("&Select all"));
    QSignalSpy changed(&grid, &DataGrid::rowSelectionChanged);
    grid.actions()[0]->trigger();
    QCOMPARE(model.rowCount(), 1000); // every row, also those not read yet
    QCOMPARE(grid.selectedRowsInOrder().size(), 1000);
    grid.actions()[1]->trigger();
    QVERIFY(grid.selectedRowsInOrder().isEmpty());
    QVERIFY(changed.count() >= 2);
}

void TestDataGrid::doubleClickActivatesRow() {
    Items items(5);
    SqlGridModel& model = items.model;
    DataGrid grid;
    grid.setModel(&model);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy activated(&grid, &DataGrid::rowActivated);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, rowPoint(grid, 3));
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, rowPoint(grid, 3));
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated[0][0].toInt(), 3);
}

QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
