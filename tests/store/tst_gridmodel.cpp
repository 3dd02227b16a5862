// Grids over the data module's views: rows come in pages, detail grids follow their master,
// calculated columns and default column labels.
#include "OpenStore.h"

#include "maintenance/ProfileQueries.h"
#include "store/DM1.h"
#include "store/GridModel.h"
#include "toolkit/core/Dates.h"

#include <QTest>

#include <memory>

using namespace brl;
using brl::test::OpenStore;

namespace {

QStringList visibleLabels(const TGridModel& model) {
    QStringList labels;
    for (int c = 0; c < model.columnCount(); ++c)
        if (model.column(c).visible)
            labels << model.headerData(c, Qt::Horizontal).toString();
    return labels;
}

QString cell(const TGridModel& model, int row, const QString& label) {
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
    void historyLocationFollowsDealerLookup();
};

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

    std::unique_ptr<TGridModel> model(makeGridModel(s.dm, GridView::IvDetailTbl));
    QVERIFY(!model->canFetchMore()); // no range chosen yet
    model->setMasterKey(1);
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(model->canFetchMore());
    model->fetchMore();
    QCOMPARE(model->rowCount(), TGridModel::PageSize);
    QCOMPARE(cell(*model, 5, QStringLiteral("Status")), QStringLiteral("Missing"));
    QCOMPARE(cell(*model, 0, QStringLiteral("Serial Number")), QStringLiteral("S00000"));
    while (model->canFetchMore())
        model->fetchMore();
    QCOMPARE(model->rowCount(), 600);
    QCOMPARE(model->keyAt(599), items[599].DetailIdCode);

    model->setMasterKey(2);
    QCOMPARE(model->rowOfKey(items[999].DetailIdCode), 399);
    QCOMPARE(model->rowOfKey(items[0].DetailIdCode), -1);
    QCOMPARE(model->value(399, QStringLiteral("IvSerial")).toString(), QStringLiteral("S00999"));
}

void TestGridModel::orderedByNameAcrossPages() {
    OpenStore s;
    // 300 dealers entered in reverse order: the grid lists them by name over two pages.
    for (int i = 299; i >= 0; --i) {
        DealerRow d;
        d.Name = QStringLiteral("DEALER %1").arg(i, 3, 10, QLatin1Char('0'));
        ProfileQueries(s.dm.connection()).postDealer(d);
    }
    std::unique_ptr<TGridModel> model(makeGridModel(s.dm, GridView::DealerTbl));
    while (model->canFetchMore())
        model->fetchMore();
    QCOMPARE(model->rowCount(), 300);
    for (int r = 0; r < 300; ++r)
        QCOMPARE(cell(*model, r, QStringLiteral("Name")),
                 QStringLiteral("DEALER %1").arg(r, 3, 10, QLatin1Char('0')));
}

void TestGridModel::defaultColumns_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("dealers") << int(GridView::DealerTbl)
        << QStringList{"Name", "City", "County", "AgencyID", "Route", "SchedCode"};
    QTest::newRow("contacts") << int(GridView::ContactTbl)
        << QStringList{"Contact", "Title", "Phone", "Ext", "FAX", "EMail"};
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
    std::unique_ptr<TGridModel> model(makeGridModel(s.dm, GridView(view)));
    QCOMPARE(visibleLabels(*model), labels);
}

void TestGridModel::historyLocationFollowsDealerLookup() {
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

    std::unique_ptr<TGridModel> model(makeGridModel(s.dm, GridView::IvHistoryTbl));
    model->setMasterKey(item.DetailIdCode);
    model->fetchMore();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(cell(*model, 0, QStringLiteral("Location")), QString());
    QCOMPARE(cell(*model, 1, QStringLiteral("Action")), QStringLiteral("Used"));
    QCOMPARE(cell(*model, 1, QStringLiteral("Old Status")), QStringLiteral("Available"));
    QCOMPARE(cell(*model, 1, QStringLiteral("Clerk")), QStringLiteral("ANNA"));
    QVERIFY(cell(*model, 0, QStringLiteral("Date/Time")).startsWith(formatDate(QDate::currentDate())));
    s.dm.openDealerLookup();
    QCOMPARE(cell(*model, 0, QStringLiteral("Location")), QStringLiteral("Vault"));
    QCOMPARE(cell(*model, 1, QStringLiteral("Location")), QStringLiteral("HILLSIDE AUTO"));
}

QTEST_GUILESS_MAIN(TestGridModel)
#include "tst_gridmodel.moc"
