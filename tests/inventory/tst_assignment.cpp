// Assigning vault stock to dealers: order lines filled and split, manual assignment, the fill
// from returned items, on real table files.
#include "ReceiveFixture.h"
#include "../store/OpenStore.h"

#include "inventory/core/Assignment.h"
#include "StoreReads.h"
#include "inventory/core/Receiving.h"
#include "inventory/core/VaultBatches.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "store/PlainRows.h"

#include <QTest>

using namespace brl;
using brl::test::receive;
using brl::test::OpenStore;
using brl::test::RefusedWrites;

namespace {

// Every assignment and status post in these tests is made as this clerk. The filled lines are
// expected to carry it back in ClerkID.
const QString Clerk = QStringLiteral("ANNA");

// Posts a series template and returns the row that was handed to postTemplate. makeLine and
// ReturnedStock later read its TemplateIdCode and description, so callers use the returned row
// rather than building their own.
TemplateRow makeSeries(TDM1& dm, const QString& description, const QString& type = "D",
                       const QString& tagType = "A") {
    TemplateRow t;
    t.IvDescription = description;
    t.IvTagCode = QStringLiteral("PL1");
    t.IvType = type;
    t.IvTagType = tagType;
    // Only a "D" series gets serial templates. The "Q" series in quantitySeriesMovesCountsOnly is
    // left without them and is received with empty serials.
    if (type == QLatin1String("D")) {
        t.IvBeginTemplate = QStringLiteral("1aa999");
        t.IvEndTemplate = QStringLiteral("1zz999");
    }
    dm.postTemplate(t);
    return t;
}

// Each dealer field holds apostrophes or double quotes. Later assertions read CMF, MVSDealerID and
// the dealer's name back unchanged, so a fill that pasted them into SQL text would fail here.
DealerRow makeDealer(TDM1& dm) {
    DealerRow d;
    d.Name = QStringLiteral("O'Brien \"Best\" Motors");
    d.QelCode = QStringLiteral("O'B\"1");
    d.DMVLicense = QStringLiteral("LIC'9");
    postRow(dm.connection(), d);
    return d;
}

// Posts an open imported order line for the dealer and series. OrderDate is fixed so the split
// test can check that the remainder keeps it. The flag defaults to empty; "R" is passed where a
// test checks which half of a split keeps it.
OrderRow makeLine(TDM1& dm, const TemplateRow& series, const DealerRow& dealer, int quantity,
                  const QString& flag = {}) {
    OrderRow line;
    line.DealerID = dealer.DealerIdCode;
    line.POnum = QStringLiteral("P'1");
    line.CMF = dealer.QelCode;
    line.IvTagCode = series.IvTagCode;
    line.IvTemplateID = series.TemplateIdCode;
    line.IvDescription = series.IvDescription;
    line.OrderQty = quantity;
    line.OrderDate = QDate(2026, 3, 15);
    line.OrderChangeFlag = flag;
    OrderQueries(dm.connection()).postOrder(line);
    return line;
}

// Yields -1 when the batch's IvAvailable is unset, so an unset count never passes for an expected
// 0. The batch must exist, since the result of batch() is dereferenced.
int available(TDM1& dm, int masterId) { return dm.batch(masterId)->IvAvailable.value_or(-1); }

// Returns the batch's item ids in ascending order. The tests index this list as serial positions,
// reading ids[2] as the third serial of the batch.
QList<int> itemIds(OpenStore& s, int masterId) {
    return test::firstColumnNumbers(
        s.dm.connection(), QStringLiteral("SELECT DetailIdCode FROM IvDetail WHERE IvMasterID = ? ORDER BY 1"),
        {masterId});
}

// Items a dealer sent back to the vault, as the dealer window marks them.
void markReturned(TDM1& dm, const QList<int>& ids) {
    // Each item is copied, set to "B" and collected, then all are posted in one call.
    // vaultReturnsFillInRuns relies on these items showing old status "B" in their history.
    QList<DetailRow> rows;
    for (int id : ids) {
        DetailRow row = *dm.item(id);
        row.IvStat = QStringLiteral("B");
        rows.append(row);
    }
    dm.postItemStatuses(rows, Clerk);
}

// Every table a fill touches, as one comparable text.
QString tableState(OpenStore& s) {
    // Each query's rows are flattened to '|'-separated values, with one newline per query. Two
    // equal strings therefore mean the batch counts, groups, item assignments, history size and
    // order lines all match. Tests use this to show that a refused or failed fill wrote nothing.
    QString state;
    for (const char* sql :
         {"SELECT MasterIdCode, IvAvailable FROM IvMaster ORDER BY 1",
          "SELECT * FROM IvGroups ORDER BY 1",
          "SELECT DetailIdCode, IvStat, IvGroupID, IvDealerID, IvAssignDate FROM IvDetail "
          "ORDER BY 1",
          "SELECT COUNT(*) FROM IvHistry", "SELECT * FROM IvOrders ORDER BY 1"}) {
        Query q(s.dm.connection(), QString::fromLatin1(sql));
        while (q.next())
            for (int c = 0; c < q.columnCount(); ++c)
                state += q.value(c).toString() + u'|';
        state += u'\n';
    }
    return state;
}

// Members are initialised in declaration order. The store must open before the series and dealer
// are posted into it, and parties is built from series and dealer, so it must stay declared after
// both.
struct Fixture {
    OpenStore s;
    // The description's quotes come back verbatim in manualAssignment's refusal text.
    TemplateRow series = makeSeries(s.dm, QStringLiteral("PLATES \"NEW\" O'NEIL"));
    DealerRow dealer = makeDealer(s.dm);
    AssignmentParties parties{series, dealer, Clerk};
};

} // namespace

// Every slot builds its own Fixture or OpenStore, so no table state carries from one test to the
// next.
class TestAssignment : public QObject {
    Q_OBJECT

private slots:
    void partialFillSplitsAndSecondFillTakesNextBatch();
    void exactAndSingleFills_data();
    void exactAndSingleFills();
    void noStockLeavesLineOpen();
    void quantitySeriesMovesCountsOnly();
    void manualAssignment();
    void titlesAreRefused();
    void damagedItemInsideBatchIsSkipped();
    void holesMakeGroupsForEveryFill();
    void vaultReturnsFillInRuns();
    void vaultReturnsRunningOutLeaveOpenRemainder();
    void failurePartWayLeavesNothing();
};

// Holds 30 in the first batch and 100 in the second, then orders 100. A fill draws on one batch
// only, so the first fill moves 30 and splits off a line for 70. The second fill takes those 70
// from the next batch.
void TestAssignment::partialFillSplitsAndSecondFillTakesNextBatch() {
    Fixture f;
    const int first = receive(f.s.dm, f.series, "1AA000", "1AA029", 30);
    const int second = receive(f.s.dm, f.series, "1AB000", "1AB099", 100);
    OrderRow line = makeLine(f.s.dm, f.series, f.dealer, 100, "R");
    // This copy keeps the imported id, PO number and date, for comparison once the fill has
    // rewritten the line.
    const OrderRow asImported = line;

    // After the split, rest receives the new open line for the quantity still owed.
    OrderRow rest;
    const AssignmentOutcome one = FillOrderLine(f.s.dm, f.parties, line, &rest);
    QCOMPARE(one.moved, 30);
    QCOMPARE(available(f.s.dm, first), 0);
    QCOMPARE(available(f.s.dm, second), 100);
    const GroupRow g = *f.s.dm.group(one.group.GroupIdCode);
    QCOMPARE(g.IvCount, OptInt(30));
    QCOMPARE(g.IvAvailable, OptInt(30));
    QCOMPARE(g.IvMasterID, first);
    QCOMPARE(g.IvDealerID, f.dealer.DealerIdCode);
    QCOMPARE(g.IvSerialBeg, QStringLiteral("1AA000"));
    QCOMPARE(g.IvSerialEnd, QStringLiteral("1AA029"));
    QCOMPARE(g.IvStat, QStringLiteral("S"));
    QCOMPARE(g.IvDescription, f.series.IvDescription);
    QCOMPARE(g.IvRcvdDate, QDate::currentDate());
    QVERIFY(!g.IvPrint);

    // The filled line stands for what was shipped; the copy keeps the order's own fields.
    const OrderRow filled = *OrderQueries(f.s.dm.connection()).order(asImported.IdCode);
    QCOMPARE(filled.OrderQty, OptInt(30));
    QCOMPARE(filled.ShipQty, OptInt(30));
    // A partial fill does not back-order the shortfall; the split line carries it instead.
    QVERIFY(!filled.BackOrderQty);
    QVERIFY(filled.OrderChangeFlag.isEmpty());
    QCOMPARE(filled.IvGroupID, g.GroupIdCode);
    QCOMPARE(filled.IvMasterID, first);
    QCOMPARE(filled.CMF, f.dealer.QelCode);
    QCOMPARE(filled.MVSDealerID, f.dealer.DMVLicense);
    QCOMPARE(filled.ClerkID, Clerk);
    QCOMPARE(filled.ShipDate, QDate::currentDate());
    QCOMPARE(filled.IvSerialBeg, QStringLiteral("1AA000"));
    QCOMPARE(filled.IvSerialEnd, QStringLiteral("1AA029"));
    // The remainder is a separate row, not the filled row reused.
    QVERIFY(rest.IdCode != 0 && rest.IdCode != filled.IdCode);
    const OrderRow open = *OrderQueries(f.s.dm.connection()).order(rest.IdCode);
    QCOMPARE(open.OrderQty, OptInt(70));
    QVERIFY(!open.ShipQty && !open.BackOrderQty);
    QCOMPARE(open.POnum, asImported.POnum);
    QCOMPARE(open.OrderDate, asImported.OrderDate);
    QCOMPARE(open.OrderChangeFlag, QStringLiteral("R"));
    // The group id is a number, so it is appended to the SQL text directly.
    const QByteArray inGroup = "SELECT COUNT(*) FROM IvDetail WHERE IvStat = 'S' AND IvGroupID = " +
                               QByteArray::number(g.GroupIdCode);
    QCOMPARE(f.s.count(inGroup.constData()), 30);

    // The second Process fills the remainder from the next batch.
    OrderRow none;
    // none keeps IdCode 0 when the order is met in full and no split is needed.
    const AssignmentOutcome two = FillOrderLine(f.s.dm, f.parties, rest, &none);
    QCOMPARE(two.moved, 70);
    QCOMPARE(none.IdCode, 0);
    QCOMPARE(available(f.s.dm, second), 30);
    QCOMPARE(rest.ShipQty, OptInt(70));
    QCOMPARE(rest.OrderQty, OptInt(70));
    QVERIFY(!rest.BackOrderQty);
    QCOMPARE(rest.IvSerialBeg, QStringLiteral("1AB000"));
    // Seventy items counted from 1AB000 end at 1AB069, which leaves 30 of the batch's 100.
    QCOMPARE(rest.IvSerialEnd, QStringLiteral("1AB069"));
    QCOMPARE(f.s.count("SELECT COUNT(*) FROM IvOrders"), 2);

    // A filled line is not filled again.
    QCOMPARE(FillOrderLine(f.s.dm, f.parties, rest).moved, 0);
    // A second fill of the same line moves nothing, so the batch count stays at 30.
    QCOMPARE(available(f.s.dm, second), 30);
}

// Ordering the whole batch of 10 ends the range at 1AA009. A single item has no ending serial, so
// the group and the line both leave it empty.
void TestAssignment::exactAndSingleFills_data() {
    QTest::addColumn<int>("ordered");
    QTest::addColumn<QString>("ending");
    QTest::newRow("exactly the batch") << 10 << QStringLiteral("1AA009");
    QTest::newRow("one item: no ending serial") << 1 << QString();
}

void TestAssignment::exactAndSingleFills() {
    QFETCH(int, ordered);
    QFETCH(QString, ending);
    Fixture f;
    const int batch = receive(f.s.dm, f.series, "1AA000", "1AA009", 10);
    OrderRow line = makeLine(f.s.dm, f.series, f.dealer, ordered);
    OrderRow rest;
    const AssignmentOutcome out = FillOrderLine(f.s.dm, f.parties, line, &rest);
    QCOMPARE(out.moved, ordered);
    QCOMPARE(rest.IdCode, 0);
    // Taking 10 empties the batch, and taking 1 leaves 9.
    QCOMPARE(available(f.s.dm, batch), 10 - ordered);
    const OrderRow stored = *OrderQueries(f.s.dm.connection()).order(line.IdCode);
    QCOMPARE(stored.ShipQty, OptInt(ordered));
    QVERIFY(!stored.BackOrderQty);
    QCOMPARE(stored.IvSerialBeg, QStringLiteral("1AA000"));
    QCOMPARE(stored.IvSerialEnd, ending);
    QCOMPARE(f.s.dm.group(out.group.GroupIdCode)->IvSerialEnd, ending);
    // An exact fill creates no split line.
    QCOMPARE(f.s.count("SELECT COUNT(*) FROM IvOrders"), 1);
    // One history row per item moved, from "A" to "S".
    QCOMPARE(f.s.count("SELECT COUNT(*) FROM IvHistry WHERE IvNewStat = 'S' AND IvOldStat = 'A'"),
             ordered);
}

// With nothing received there is no stock at all. The fill must move 0, change no table, and leave
// the line's id and ShipQty untouched.
void TestAssignment::noStockLeavesLineOpen() {
    Fixture f;
    OrderRow line = makeLine(f.s.dm, f.series, f.dealer, 5);
    const OrderRow before = line;
    const QString state = tableState(f.s);
    QCOMPARE(FillOrderLine(f.s.dm, f.parties, line).moved, 0);
    QCOMPARE(tableState(f.s), state);
    QCOMPARE(line.IdCode, before.IdCode);
    QVERIFY(!line.ShipQty);
}

// A "Q" series is received as a bare count of 50 with no serials. Filling 20 leaves 30, marks the
// group's serials "N/A" and creates no item rows at all.
void TestAssignment::quantitySeriesMovesCountsOnly() {
    OpenStore s;
    const TemplateRow series = makeSeries(s.dm, QStringLiteral("STICKERS"), "Q", "Y");
    const DealerRow dealer = makeDealer(s.dm);
    const int batch = receive(s.dm, series, {}, {}, 50);
    OrderRow line = makeLine(s.dm, series, dealer, 20);
    const AssignmentOutcome out = FillOrderLine(s.dm, {series, dealer, Clerk}, line);
    QCOMPARE(out.moved, 20);
    QCOMPARE(available(s.dm, batch), 30);
    QCOMPARE(out.group.IvSerialBeg, QStringLiteral("N/A"));
    QCOMPARE(out.group.IvSerialEnd, QStringLiteral("N/A"));
    QCOMPARE(line.ShipQty, OptInt(20));
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvDetail"), 0);
}

// The two batches hold 30 and 100. Typing 31 is refused and adjusted to 30, and the extra text
// cites 130, the two batches together. Typing 0 or -4 is adjusted to 1.
void TestAssignment::manualAssignment() {
    Fixture f;
    const int batch = receive(f.s.dm, f.series, "1AA000", "1AA029", 30);
    receive(f.s.dm, f.series, "1AB000", "1AB099", 100);
    const QString state = tableState(f.s);
    // Outside 1..the first batch's available count: refused, the field adjusted.
    for (const auto& [typed, adjusted] : {std::pair{31, 30}, std::pair{0, 1}, std::pair{-4, 1}}) {
        const AssignmentOutcome out = AssignToDealer(f.s.dm, f.parties, true, typed, nullptr);
        // Above the batch: one batch at a time, and what the series holds in all.
        QCOMPARE(out.refusal,
                 QStringLiteral("Quanity Must Be Between \n1 and 30") +
                     (typed > 30 ? QStringLiteral("\n\nStock is assigned from one batch at a "
                                                  "time: the first batch with stock holds 30. "
                                                  "The vault holds 130 PLATES \"NEW\" O'NEIL in "
                                                  "all; order the rest once these are assigned.")
                                 : QString()));
        QCOMPARE(out.adjustedQuantity, OptInt(adjusted));
        // Each refusal leaves every table exactly as it was.
        QCOMPARE(tableState(f.s), state);
    }
    // A manual assignment writes its own line under PO number "9999999", ordered and shipped at
    // 30, and stamps an assign date on each of the 30 items.
    const AssignmentOutcome out = AssignToDealer(f.s.dm, f.parties, true, 30, nullptr);
    QVERIFY(out.refusal.isEmpty());
    QCOMPARE(out.moved, 30);
    QCOMPARE(available(f.s.dm, batch), 0);
    const OrderRow line = *OrderQueries(f.s.dm.connection()).order(out.line.IdCode);
    QCOMPARE(line.POnum, QStringLiteral("9999999"));
    QCOMPARE(line.OrderQty, OptInt(30));
    QCOMPARE(line.ShipQty, OptInt(30));
    QVERIFY(!line.BackOrderQty);
    QCOMPARE(line.IvGroupID, out.group.GroupIdCode);
    QCOMPARE(line.DealerID, f.dealer.DealerIdCode);
    QCOMPARE(f.s.count("SELECT COUNT(*) FROM IvDetail WHERE IvAssignDate IS NOT NULL"), 30);
}

// Title series carry tag type "T". Two of its items are marked returned so that the returns fill
// has stock on hand; its refusal is then due to the tag type and not to a lack of stock.
void TestAssignment::titlesAreRefused() {
    OpenStore s;
    const TemplateRow titles = makeSeries(s.dm, QStringLiteral("TITLES"), "D", "T");
    const DealerRow dealer = makeDealer(s.dm);
    const int batch = receive(s.dm, titles, "1AA000", "1AA009", 10);
    markReturned(s.dm, itemIds(s, batch).mid(0, 2));
    OrderRow line = makeLine(s.dm, titles, dealer, 3);
    const AssignmentParties parties{titles, dealer, Clerk};
    const QString state = tableState(s);
    QCOMPARE(AssignToDealer(s.dm, parties, true, 1, nullptr).refusal,
             QStringLiteral("Titles cannot be shipped to dealers"));
    QCOMPARE(FillOrderLine(s.dm, parties, line).refusal, TitlesRefusedText());
    QCOMPARE(FillFromVaultReturns(s.dm, parties, line).refusal, TitlesRefusedText());
    QCOMPARE(tableState(s), state);
}

void TestAssignment::damagedItemInsideBatchIsSkipped() {
    Fixture f;
    const int batch = receive(f.s.dm, f.series, "1AA000", "1AA009", 10);
    const QList<int> ids = itemIds(f.s, batch);
    // The third item is damaged: the batch holds 9 available, the first of them item 1.
    UpdateItemStatus(f.s.dm, batch, {ids[2]}, QStringLiteral("D"), Clerk);
    QCOMPARE(available(f.s.dm, batch), 9);
    // The first available serial is still 1AA000, because the damaged item sits later in the
    // batch.
    const FirstAvailable first = FirstAvailableSerial(f.s.dm.connection(), f.series);
    QCOMPARE(first.serial, QStringLiteral("1AA000"));
    QCOMPARE(first.available, 9);
    // Five items counted from 1AA000 while skipping the damaged 1AA002 are 000, 001, 003, 004 and
    // 005, so the run ends at 1AA005.
    QCOMPARE(LastSerialFor(f.s.dm.connection(), f.series, *first.batch, 5),
             QStringLiteral("1AA005"));

    // An order for 5 over the hole: two groups a packer can count (000-001 and 003-005), each
    // with a line of its own carrying the order's number; nothing is left open.
    OrderRow line = makeLine(f.s.dm, f.series, f.dealer, 5);
    OrderRow rest;
    const AssignmentOutcome out = FillOrderLine(f.s.dm, f.parties, line, &rest);
    QCOMPARE(out.moved, 5);
    QCOMPARE(out.groups.size(), 2);
    QCOMPARE(out.ranges, QStringList({"1AA000 - 1AA001", "1AA003 - 1AA005"}));
    // The expected serial range and count for each group that the fill creates around the hole.
    struct Expected {
        const char* beginning;
        const char* ending;
        int count;
    };
    const QList<Expected> expected{{"1AA000", "1AA001", 2}, {"1AA003", "1AA005", 3}};
    for (int g = 0; g < 2; ++g) {
        const GroupRow group = *f.s.dm.group(out.groups[g].GroupIdCode);
        QCOMPARE(group.IvSerialBeg, QString::fromLatin1(expected[g].beginning));
        QCOMPARE(group.IvSerialEnd, QString::fromLatin1(expected[g].ending));
        QCOMPARE(group.IvCount, OptInt(expected[g].count));
        QCOMPARE(group.IvPoNum, QStringLiteral("P'1"));
        // Its items are exactly its serials.
        Query q(f.s.dm.connection(), QStringLiteral("SELECT MIN(IvSerial), MAX(IvSerial), COUNT(*) "
                                                    "FROM IvDetail WHERE IvGroupID = ?"));
        q.bind(1, group.GroupIdCode);
        QVERIFY(q.next());
        QCOMPARE(q.text(0), group.IvSerialBeg);
        QCOMPARE(q.text(1), group.IvSerialEnd);
        QCOMPARE(q.integer(2), expected[g].count);
        // And its order line ships them.
        Query l(f.s.dm.connection(), QStringLiteral("SELECT OrderQty, ShipQty, IvSerialBeg, IvSerialEnd, "
                                                    "POnum, BackOrderQty FROM IvOrders WHERE IvGroupID = ?"));
        l.bind(1, group.GroupIdCode);
        QVERIFY(l.next());
        QCOMPARE(l.integer(0), expected[g].count);
        QCOMPARE(l.integer(1), expected[g].count);
        QCOMPARE(l.text(2), group.IvSerialBeg);
        QCOMPARE(l.text(3), group.IvSerialEnd);
        QCOMPARE(l.text(4), QStringLiteral("P'1"));
        // The split lines do not back-order anything.
        QVERIFY(l.isNull(5));
    }
    QCOMPARE(rest.IdCode, 0);
    QCOMPARE(f.s.count("SELECT COUNT(*) FROM IvOrders"), 2);
    // No line is left open with nothing shipped, because the two runs cover the whole order for 5.
    QCOMPARE(f.s.count("SELECT COUNT(*) FROM IvOrders WHERE COALESCE(ShipQty, 0) = 0"), 0);
    // Nine available less five moved leaves 4.
    QCOMPARE(available(f.s.dm, batch), 4);
    QCOMPARE(f.s.dm.item(ids[2])->IvStat, QStringLiteral("D"));
    // The four items still "A" are 1AA006 to 1AA009.
    QCOMPARE(f.s.count("SELECT COUNT(*) FROM IvDetail WHERE IvStat = 'A'"), 4);

    // The groups never claim more than they got: with only 4 left in "A" but the count saying
    // more, an order for 6 ships the 4 and leaves 2 to a later fill.
    f.s.execute(QStringLiteral("UPDATE IvMaster SET IvAvailable = 7"));
    OrderRow more = makeLine(f.s.dm, f.series, f.dealer, 6);
    OrderRow rest2;
    const AssignmentOutcome out2 = FillOrderLine(f.s.dm, f.parties, more, &rest2);
    QCOMPARE(out2.moved, 4);
    QCOMPARE(out2.groups.size(), 1);
    QCOMPARE(f.s.dm.group(out2.group.GroupIdCode)->IvCount, OptInt(4));
    QCOMPARE(more.ShipQty, OptInt(4));
    QCOMPARE(more.OrderQty, OptInt(4));
    QCOMPARE(rest2.OrderQty, OptInt(2));
    QCOMPARE(available(f.s.dm, batch), 3);

    // Update Detail in the vault list on an item at the dealer: it stays the dealer's, its
    // history row names the dealer, not the vault, and its group counts it no more.
    const int groupOfFirst = f.s.dm.item(ids[0])->IvGroupID;
    const int onHand = f.s.dm.group(groupOfFirst)->IvAvailable.value_or(0);
    UpdateItemStatus(f.s.dm, batch, {ids[0]}, QStringLiteral("D"), Clerk);
    QCOMPARE(f.s.dm.item(ids[0])->IvDealerID, f.dealer.DealerIdCode);
    // The group's available count drops by the one item now damaged.
    QCOMPARE(f.s.dm.group(groupOfFirst)->IvAvailable, OptInt(onHand - 1));
    const QList<HistoryEntry> history = HistoryOfItem(f.s.dm, ids[0]);
    QCOMPARE(history.back().row.IvNewStat, QStringLiteral("D"));
    QCOMPARE(history.back().row.IvOldStat, QStringLiteral("S"));
    QCOMPARE(history.back().row.IvDealerID, f.dealer.DealerIdCode);
    // The history entry resolves the dealer's name from the id stored on the row.
    QCOMPARE(HistoryEntryOf(f.s.dm, history.back().row, DealerNames::With).DealerNameStr,
             f.dealer.Name);
}

void TestAssignment::holesMakeGroupsForEveryFill() {
    // Items 1AA002, 1AA005 and 1AA008 are missing: a manual assignment of 4 makes two manual
    // groups and lines; then an order for 5 gets the last three in two groups, each run's line
    // closed at what it shipped, and one open line for the 2 still missing.
    Fixture f;
    const int batch = receive(f.s.dm, f.series, "1AA000", "1AA009", 10);
    const QList<int> ids = itemIds(f.s, batch);
    // Status "M" takes these three items out of the vault's available stock, leaving 7 of 10.
    UpdateItemStatus(f.s.dm, batch, {ids[2], ids[5], ids[8]}, QStringLiteral("M"), Clerk);
    // Four items skipping 1AA002 are 000, 001, 003 and 004. That makes two runs, each with its own
    // manual line shipped at 2, and leaves 7 - 4 = 3 available.
    const AssignmentOutcome manual = AssignToDealer(f.s.dm, f.parties, true, 4, nullptr);
    QCOMPARE(manual.moved, 4);
    QCOMPARE(manual.ranges, QStringList({"1AA000 - 1AA001", "1AA003 - 1AA004"}));
    QCOMPARE(manual.beginning, QStringLiteral("1AA000"));
    QCOMPARE(manual.ending, QStringLiteral("1AA004"));
    QCOMPARE(f.s.count("SELECT COUNT(*) FROM IvOrders WHERE POnum = '9999999' AND OrderQty = 2 "
                       "AND ShipQty = 2"), 2);
    // A manual assignment fills no purchase order: no number to print.
    QCOMPARE(f.s.count("SELECT COUNT(*) FROM IvGroups WHERE COALESCE(IvPoNum, '') = ''"), 2);
    QCOMPARE(available(f.s.dm, batch), 3);

    // Only 1AA006, 1AA007 and 1AA009 are left, since 1AA008 is missing. An order for 5 ships 2 and
    // then 1, and keeps an open line for 2, so the PO's OrderQty sums to 2 + 1 + 2 = 5.
    OrderRow line = makeLine(f.s.dm, f.series, f.dealer, 5);
    OrderRow rest;
    const AssignmentOutcome out = FillOrderLine(f.s.dm, f.parties, line, &rest);
    QCOMPARE(out.moved, 3);
    QCOMPARE(out.ranges, QStringList({"1AA006 - 1AA007", "1AA009"}));
    QCOMPARE(f.s.count("SELECT COUNT(*) FROM IvOrders WHERE POnum = 'P''1' AND ShipQty = 2 AND "
                       "OrderQty = 2 AND IvSerialBeg = '1AA006' AND IvSerialEnd = '1AA007'"), 1);
    QCOMPARE(f.s.count("SELECT COUNT(*) FROM IvOrders WHERE POnum = 'P''1' AND ShipQty = 1 AND "
                       "OrderQty = 1 AND IvSerialBeg = '1AA009'"), 1);
    QCOMPARE(rest.OrderQty, OptInt(2));
    QCOMPARE(f.s.count("SELECT COUNT(*) FROM IvOrders WHERE POnum = 'P''1' AND "
                       "COALESCE(ShipQty, 0) = 0 AND OrderQty = 2"), 1);
    QCOMPARE(f.s.count("SELECT SUM(OrderQty) FROM IvOrders WHERE POnum = 'P''1'"), 5);
    QCOMPARE(f.s.count("SELECT COUNT(*) FROM IvGroups WHERE IvPoNum = 'P''1'"), 2);
    QCOMPARE(f.s.count("SELECT COUNT(*) FROM IvGroups WHERE IvPoNum = 'P''1' AND "
                       "IvSerialBeg = '1AA009' AND COALESCE(IvSerialEnd, '') = '' AND "
                       "IvCount = 1"), 1);
    QCOMPARE(available(f.s.dm, batch), 0);
}

void TestAssignment::vaultReturnsFillInRuns() {
    Fixture f;
    const int batch = receive(f.s.dm, f.series, "1AA000", "1AA009", 10);
    // The first item's id is 1, so id n holds serial n - 1. Ids 5, 6, 7 and 9 are therefore 1AA004
    // to 1AA006 plus 1AA008: one run of 3 and a single item.
    QCOMPARE(itemIds(f.s, batch).front(), 1);
    markReturned(f.s.dm, {5, 6, 7, 9});
    QCOMPARE(ReturnedStock(f.s.dm.connection(), f.series.TemplateIdCode).size(), 4);
    const int historyBefore = f.s.count("SELECT COUNT(*) FROM IvHistry");
    // Read before the fill, because the returned items are expected to keep their earlier assign
    // date rather than being restamped.
    const QDate assigned = f.s.dm.item(5)->IvAssignDate;
    const int vaultCount = available(f.s.dm, batch);
    OrderRow line = makeLine(f.s.dm, f.series, f.dealer, 4);
    const int lineId = line.IdCode;

    // line is passed by reference and ends up as the second run's line, as the later id check
    // shows.
    const VaultReturnOutcome out = FillFromVaultReturns(f.s.dm, f.parties, line);
    QCOMPARE(out.moved, 4);
    QCOMPARE(out.groups.size(), 2);
    QCOMPARE(out.groups[0].IvCount, OptInt(3));
    QCOMPARE(out.groups[0].IvSerialBeg, QStringLiteral("1AA004"));
    QCOMPARE(out.groups[0].IvSerialEnd, QStringLiteral("1AA006"));
    QCOMPARE(out.groups[1].IvCount, OptInt(1));
    QCOMPARE(out.groups[1].IvSerialBeg, QStringLiteral("1AA008"));
    QVERIFY(out.groups[1].IvSerialEnd.isEmpty());
    // Each group carries the number of the order it fills, for the packing list.
    for (const GroupRow& group : out.groups)
        QCOMPARE(f.s.dm.group(group.GroupIdCode)->IvPoNum, QStringLiteral("P'1"));
    for (int id : {5, 6, 7, 9}) {
        const DetailRow item = *f.s.dm.item(id);
        QCOMPARE(item.IvStat, QStringLiteral("S"));
        QCOMPARE(item.IvDealerID, f.dealer.DealerIdCode);
        QCOMPARE(item.IvGroupID, out.groups[id == 9 ? 1 : 0].GroupIdCode);
        QCOMPARE(item.IvAssignDate, assigned);
    }
    // One history row per item, "B" to "S", and no second post.
    QCOMPARE(f.s.count("SELECT COUNT(*) FROM IvHistry"), historyBefore + 4);
    QCOMPARE(f.s.count("SELECT COUNT(*) FROM IvHistry WHERE IvOldStat = 'B' AND IvNewStat = 'S'"),
             4);
    // The first run leaves the line at 3 shipped and opens a line for 1, which the second fills.
    OrderQueries orders(f.s.dm.connection());
    const OrderRow firstLine = *orders.order(lineId);
    QCOMPARE(firstLine.OrderQty, OptInt(3));
    QCOMPARE(firstLine.ShipQty, OptInt(3));
    QVERIFY(!firstLine.BackOrderQty);
    QCOMPARE(firstLine.IvGroupID, out.groups[0].GroupIdCode);
    QCOMPARE(out.lines.size(), 2);
    const OrderRow secondLine = *orders.order(out.lines[1].IdCode);
    QCOMPARE(secondLine.OrderQty, OptInt(1));
    QCOMPARE(secondLine.ShipQty, OptInt(1));
    QCOMPARE(secondLine.IvGroupID, out.groups[1].GroupIdCode);
    QCOMPARE(line.IdCode, secondLine.IdCode);
    QCOMPARE(orders.orders().size(), 2);
    // Returned stock is not vault stock: the batch's count is untouched.
    QCOMPARE(available(f.s.dm, batch), vaultCount);
}

// A fill from returns with no returned stock must move nothing and change no table.
void TestAssignment::vaultReturnsRunningOutLeaveOpenRemainder() {
    Fixture f;
    receive(f.s.dm, f.series, "1AA000", "1AA009", 10);
    OrderRow line = makeLine(f.s.dm, f.series, f.dealer, 5);
    // No returned stock: nothing happens.
    const QString state = tableState(f.s);
    QCOMPARE(FillFromVaultReturns(f.s.dm, f.parties, line).moved, 0);
    QCOMPARE(tableState(f.s), state);

    // Items 2 and 3 are serials 1AA001 and 1AA002. They form one run of 2, with its own closed
    // line, while the open line keeps its id with 3 still owed.
    markReturned(f.s.dm, {2, 3});
    const VaultReturnOutcome out = FillFromVaultReturns(f.s.dm, f.parties, line);
    QCOMPARE(out.moved, 2);
    QCOMPARE(out.groups.size(), 1);
    QCOMPARE(out.lines.size(), 2);
    QCOMPARE(out.lines[0].ShipQty, OptInt(2));
    QCOMPARE(out.lines[0].OrderQty, OptInt(2));
    const OrderRow open = *OrderQueries(f.s.dm.connection()).order(line.IdCode);
    QCOMPARE(open.OrderQty, OptInt(3));
    QVERIFY(!open.ShipQty && !open.BackOrderQty);
    // A later Process fills the rest from the vault, around the two items now at the dealer:
    // two groups, the line ending as the second one's.
    const AssignmentOutcome rest = FillOrderLine(f.s.dm, f.parties, line);
    QCOMPARE(rest.moved, 3);
    QCOMPARE(rest.ranges, QStringList({"1AA000", "1AA003 - 1AA004"}));
    QCOMPARE(line.IvSerialBeg, QStringLiteral("1AA003"));
    QCOMPARE(line.IvSerialEnd, QStringLiteral("1AA004"));
}

// Every step below fails or is cancelled part-way through a fill. Each must leave tableState
// unchanged, and the in-memory line as it was before the call.
void TestAssignment::failurePartWayLeavesNothing() {
    Fixture f;
    receive(f.s.dm, f.series, "1AA000", "1AA009", 10);
    receive(f.s.dm, f.series, "1AB000", "1AB009", 10);
    markReturned(f.s.dm, {5, 6, 7, 9});
    OrderRow line = makeLine(f.s.dm, f.series, f.dealer, 8);
    const OrderRow before = line;
    const QString state = tableState(f.s);

    // The split's new line fails after the group, items, batch and line were written.
    {
        const RefusedWrites full(f.s.dm.connection(), QStringLiteral("refuse"), QStringLiteral("INSERT"),
                                 QStringLiteral("IvOrders"), {}, QStringLiteral("orders table full"));
        // The thrown exception must roll back the group, items, batch count and line already
        // written, and also restore the caller's line.
        QVERIFY_THROWS_EXCEPTION(std::exception, FillOrderLine(f.s.dm, f.parties, line));
        QCOMPARE(tableState(f.s), state);
        QCOMPARE(line.ShipQty, OptInt(before.ShipQty));
    }

    // The second run's group fails after the first run was written.
    {
        // The condition lets the first insert into IvGroups through and refuses the next. The
        // first run (1AA004 to 1AA006) is therefore written before the second run (1AA008) fails.
        const RefusedWrites full(f.s.dm.connection(), QStringLiteral("refuse"), QStringLiteral("INSERT"),
                                 QStringLiteral("IvGroups"), QStringLiteral("(SELECT COUNT(*) FROM IvGroups) >= 1"),
                                 QStringLiteral("groups table full"));
        QVERIFY_THROWS_EXCEPTION(std::exception, FillFromVaultReturns(f.s.dm, f.parties, line));
        QCOMPARE(tableState(f.s), state);
        QCOMPARE(line.IdCode, before.IdCode);
        QVERIFY(!line.ShipQty);
    }

    // A cancel through the progress undoes the fill too.
    QVERIFY_THROWS_EXCEPTION(Cancelled, FillOrderLine(f.s.dm, f.parties, line, nullptr,
                                                      [](qint64, qint64) { return false; }));
    QCOMPARE(tableState(f.s), state);

    // Afterwards the same fill goes through whole.
    QCOMPARE(FillFromVaultReturns(f.s.dm, f.parties, line).moved, 4);
}

// These tests need no GUI, so the test application starts without one.
QTEST_GUILESS_MAIN(TestAssignment)
#include "tst_assignment.moc"
