// The read-only grid over a lazily read model.
#include "toolkit/DataGrid.h"

#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

using namespace brl;

namespace {

// Serials S000000... with a counter of how many rows were handed out.
RowOpener serials(int count, int* read) {
    return [count, read]() -> std::unique_ptr<RowSource> {
        auto next = std::make_shared<int>(0);
        return std::make_unique<FunctionRowSource>([count, read, next]() -> std::optional<Row> {
            if (*next == count)
                return std::nullopt;
            ++*read;
            const int n = (*next)++;
            return Row({"IvSerial", "IvStat"},
                       {QString("S%1").arg(n, 6, 10, QChar('0')), n % 2 ? "A" : "S"});
        });
    };
}

const QList<GridColumn> Columns{{"IvSerial", "Serial Number", 10}, {"IvStat", "Status", 16}};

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
    int read = 0;
    LazyRowModel model(Columns, serials(100000, &read), nullptr, 100);
    DataGrid grid;
    grid.setModel(&model);
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QVERIFY(read > 0);
    QVERIFY2(read <= 300, qPrintable(QString::number(read))); // a few batches, not the table
    QCOMPARE(model.index(0, 0).data().toString(), QString("S000000"));
    // Scrolling to the bottom reads more.
    const int before = read;
    grid.scrollToBottom();
    QTRY_VERIFY(read > before);
    // Reopening reads from the start again.
    read = 0;
    model.reopen();
    QCOMPARE(model.rowCount(), 100);
    QCOMPARE(read, 100);
}

void TestDataGrid::titlesAndWidths() {
    int read = 0;
    LazyRowModel model(Columns, serials(3, &read));
    DataGrid grid;
    grid.setModel(&model);
    grid.setColumns(Columns);
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Status"));
    const int charWidth = grid.fontMetrics().averageCharWidth();
    QCOMPARE(grid.columnWidth(0), 10 * charWidth + 8);
    QVERIFY(grid.columnWidth(1) > grid.columnWidth(0));
}

void TestDataGrid::selectionFollowsClicks() {
    int read = 0;
    LazyRowModel model(Columns, serials(20, &read));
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
    int read = 0;
    LazyRowModel model(Columns, serials(1000, &read), nullptr, 100);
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
    int read = 0;
    LazyRowModel model(Columns, serials(5, &read));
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
