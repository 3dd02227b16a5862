// Two workstations on one data folder (or one database server): each has its own connection
// and, at the same time, receives stock into one series and assigns from that series' first
// batch with stock to its own dealer. No item may be handed out twice and every count must equal
// its items.
#include "../store/OpenStore.h"

#include "inventory/core/Assignment.h"
#include "inventory/core/PurchaseOrders.h"
#include "inventory/core/Receiving.h"
#include "store/DM1.h"
#include "store/PlainRows.h"
#include "store/Query.h"
#include "toolkit/core/Error.h"

#include <QTest>

#include <atomic>
#include <thread>

using namespace brl;
using brl::test::OpenStore;

namespace {

constexpr int Rounds = 200;
constexpr int PerReceipt = 5;

// One workstation's share: receives a range of its own each round, then assigns one or two
// items (whatever the first batch allows) to its dealer.
struct Writer {
    TDM1& dm;
    TemplateRow series;
    DealerRow dealer;
    QString clerk;
    QString prefix; // its serials: prefix + 3 digits
    int assigned = 0;
    int refused = 0;
    QString failure;

    void run() {
        try {
            for (int round = 0; round < Rounds; ++round) {
                const QString beginning = prefix + QStringLiteral("%1").arg(round * PerReceipt, 3,
                                                                            10, QLatin1Char('0'));
                const QString ending = prefix + QStringLiteral("%1").arg(
                                                    round * PerReceipt + PerReceipt - 1, 3, 10,
                                                    QLatin1Char('0'));
                const ReceiptOutcome receipt =
                    ReceiveBatch(dm, series, beginning, ending, PerReceipt, clerk, 1);
                if (receipt.refusal)
                    throw Error(QStringLiteral("receipt refused: ") + receipt.refusal->message);
                const AssignmentParties parties{series, dealer, clerk};
                AssignmentOutcome out = AssignToDealer(dm, parties, true, 1 + round % 2, nullptr);
                // The other workstation emptied the batch down to one item meanwhile.
                if (!out.refusal.isEmpty() && out.adjustedQuantity)
                    out = AssignToDealer(dm, parties, true, *out.adjustedQuantity, nullptr);
                if (out.refusal.isEmpty())
                    assigned += out.moved;
                else
                    ++refused;
            }
        } catch (const std::exception& e) {
            failure = errorText(e);
        }
    }
};

int single(Connection& connection, const QString& sql) {
    Query q(connection, sql);
    return q.next() ? q.integer(0) : -1;
}

} // namespace

class TestTwoWriters : public QObject {
    Q_OBJECT
private slots:
    void assignAndReceiveAtOnce();
    void quantityChangeKeepsTheOtherWritersColumns();
};

void TestTwoWriters::assignAndReceiveAtOnce() {
    OpenStore first;
    TDM1 second(first.folder.dirs().AppDir, first.folder.dirs().TablesDir);
    first.pointAtSameTables(second);
    QVERIFY(second.OpenProfileTables());
    QVERIFY(second.OpenInventoryTables());

    TemplateRow series;
    series.IvDescription = QStringLiteral("PLATES");
    series.IvTagCode = QStringLiteral("PL1");
    series.IvType = QStringLiteral("D");
    series.IvTagType = QStringLiteral("A");
    series.IvBeginTemplate = QStringLiteral("1aa999");
    series.IvEndTemplate = QStringLiteral("1zz999");
    first.dm.postTemplate(series);
    DealerRow dealerA, dealerB;
    dealerA.Name = QStringLiteral("A MOTORS");
    dealerA.QelCode = QStringLiteral("A1");
    dealerB.Name = QStringLiteral("B MOTORS");
    dealerB.QelCode = QStringLiteral("B1");
    postRow(first.dm.connection(), dealerA);
    postRow(first.dm.connection(), dealerB);

    Writer a{first.dm, series, dealerA, QStringLiteral("ANNA"), QStringLiteral("1AA")};
    Writer b{second, series, dealerB, QStringLiteral("BOB"), QStringLiteral("1BB")};
    std::thread ta([&] { a.run(); });
    std::thread tb([&] { b.run(); });
    ta.join();
    tb.join();
    QVERIFY2(a.failure.isEmpty(), qPrintable(a.failure));
    QVERIFY2(b.failure.isEmpty(), qPrintable(b.failure));

    Connection& c = first.dm.connection();
    const int items = 2 * Rounds * PerReceipt;
    QCOMPARE(single(c, QStringLiteral("SELECT COUNT(*) FROM IvDetail")), items);
    // Every item handed out once: one move to a dealer in its history, one group, and the
    // groups hold exactly the items handed out.
    QCOMPARE(single(c, QStringLiteral("SELECT COUNT(*) FROM IvDetail WHERE IvStat = 'S'")),
             a.assigned + b.assigned);
    QCOMPARE(single(c, QStringLiteral("SELECT COUNT(*) FROM (SELECT IvDetailID FROM IvHistry "
                                      "WHERE IvNewStat = 'S' GROUP BY IvDetailID "
                                      "HAVING COUNT(*) > 1) twice")),
             0);
    QCOMPARE(single(c, QStringLiteral("SELECT COUNT(*) FROM IvHistry WHERE IvNewStat = 'S'")),
             a.assigned + b.assigned);
    QCOMPARE(single(c, QStringLiteral("SELECT COALESCE(SUM(IvCount), 0) FROM IvGroups")),
             a.assigned + b.assigned);
    QCOMPARE(single(c, QStringLiteral("SELECT COUNT(*) FROM IvGroups g WHERE g.IvCount <> "
                                      "(SELECT COUNT(*) FROM IvDetail d "
                                      "WHERE d.IvGroupID = g.GroupIdCode AND d.IvStat = 'S' "
                                      "AND d.IvDealerID = g.IvDealerID)")),
             0);
    // Counts equal to the items: each batch's IvAvailable is its items in "A", each group's
    // its items on hand.
    QCOMPARE(single(c, QStringLiteral("SELECT COUNT(*) FROM IvMaster m WHERE m.IvAvailable <> "
                                      "(SELECT COUNT(*) FROM IvDetail d "
                                      "WHERE d.IvMasterID = m.MasterIdCode AND d.IvStat = 'A')")),
             0);
    QCOMPARE(single(c, QStringLiteral("SELECT COUNT(*) FROM IvGroups g WHERE g.IvAvailable <> "
                                      "(SELECT COUNT(*) FROM IvDetail d "
                                      "WHERE d.IvGroupID = g.GroupIdCode AND d.IvStat = 'S')")),
             0);
    QCOMPARE(single(c, QStringLiteral("SELECT SUM(IvCount) FROM IvMaster")), items);
    // Both really worked: each assigned in most rounds.
    QVERIFY(a.assigned >= Rounds);
    QVERIFY(b.assigned >= Rounds);
}

// One workstation changes an order line's quantity while the other ships from it: neither
// undoes the other's write.
void TestTwoWriters::quantityChangeKeepsTheOtherWritersColumns() {
    OpenStore first;
    TDM1 second(first.folder.dirs().AppDir, first.folder.dirs().TablesDir);
    first.pointAtSameTables(second);
    QVERIFY(second.OpenProfileTables());
    QVERIFY(second.OpenInventoryTables());
    OrderRow line;
    line.POnum = QStringLiteral("PO1");
    line.OrderQty = 5;
    line.ShipQty = 0;
    postRow(first.dm.connection(), line);

    QString failure;
    std::thread changer([&] {
        try {
            for (int round = 0; round < Rounds; ++round)
                ChangeOrderQuantity(first.dm.connection(), line.IdCode, 6 + round % 2);
        } catch (const std::exception& e) {
            failure = errorText(e);
        }
    });
    for (int round = 0; round < Rounds; ++round)
        retryingWrites(second.connection(), [&] {
            Query ship(second.connection(),
                       QStringLiteral("UPDATE IvOrders SET ShipQty = ShipQty + 1 WHERE IdCode = ?"));
            ship.bind(1, line.IdCode);
            ship.exec();
        });
    changer.join();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const std::optional<OrderRow> after = findRow<OrderRow>(first.dm.connection(), line.IdCode);
    QCOMPARE(after->ShipQty, OptInt(Rounds));
    QCOMPARE(after->OrderQty, OptInt(6 + (Rounds - 1) % 2));
    QCOMPARE(after->OrderChangeFlag, QStringLiteral("R"));
}

QTEST_GUILESS_MAIN(TestTwoWriters)
#include "tst_twowriters.moc"
