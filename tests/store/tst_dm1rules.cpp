// The data module's rules: stamps on ranges, groups and items, a history row per item post
// with the action of the status change, the posts that bypass them, and the calculated texts.
#include "StoreReads.h"
#include "OpenStore.h"

#include "maintenance/core/ProfileQueries.h"
#include "store/Codes.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "store/Sql.h"
#include "toolkit/core/Error.h"

#include <QTest>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

using namespace brl;
using brl::test::OpenStore;

namespace {

// Builds an unsaved item of range 1 with the given serial and status and a fixed received date.
// The tests read DetailIdCode from the passed row after a post, so the post writes the new key
// back into that row.
DetailRow newItem(const QString& serial, const QString& status) {
    DetailRow item;
    item.IvMasterID = 1;
    item.IvSerial = serial;
    item.IvStat = status;
    item.IvRcvdDate = QDate(2005, 3, 15);
    return item;
}

} // namespace

// Each slot opens its own OpenStore. It checks the data module's rules through its public posts
// and reads, and through direct SQL counts on the tables.
class TestDm1Rules : public QObject {
    Q_OBJECT

private slots:
    void stampsOverwriteWhatTheWindowSet();
    void bypassPostsKeepTheirValues();
    void itemPostsWriteHistory_data();
    void itemPostsWriteHistory();
    void manyItemsPostInOneGo();
    void statusPostsTouchOnlyTheStatus();
    void claimsAndCountsHoldWithAnotherWriter();
    void manyStatusChangesInOneGo();
    void failedHistoryUndoesTheItem();
    void historyTextsAndDealerNames();
    void batchesCarryTheirSeriesDescription();
    void deletingDealerTakesItsContacts();
};

// The row is given a stale modification date and a clerk of its own first. The checks then show
// that the post replaced both with today's date and the clerk passed in.
void TestDm1Rules::stampsOverwriteWhatTheWindowSet() {
    OpenStore s;
    MasterRow batch;
    batch.TemplateID = 1;
    batch.IvModDate = QDate(2001, 1, 1);
    batch.IvClerk = QStringLiteral("OTHER");
    s.dm.postBatch(batch, QStringLiteral("ANNA"));
    // batch.MasterIdCode is read after the post, so postBatch fills in the new key on the caller's
    // row.
    QCOMPARE(s.dm.batch(batch.MasterIdCode)->IvModDate, QDate::currentDate());
    QCOMPARE(s.dm.batch(batch.MasterIdCode)->IvClerk, QStringLiteral("ANNA"));

    GroupRow group;
    group.IvDealerID = 7;
    group.IvModDate = QDate(2001, 1, 1);
    s.dm.postGroup(group, QStringLiteral("BOB"));
    group.IvClerk = QStringLiteral("ZED");
    // The row now carries the clerk "ZED", but the stored clerk is "CARL". The clerk argument wins
    // over the row's field on an edit as well as on the first insert.
    s.dm.postGroup(group, QStringLiteral("CARL")); // an edit is stamped again
    const GroupRow stored = *s.dm.group(group.GroupIdCode);
    QCOMPARE(stored.IvModDate, QDate::currentDate());
    QCOMPARE(stored.IvClerk, QStringLiteral("CARL"));

    // Nobody logged on stamps an empty clerk.
    DetailRow item = newItem(QStringLiteral("A1"), QStringLiteral("A"));
    item.IvClerk = QStringLiteral("X");
    // A null QString as the clerk overwrites the "X" set on the row. The stored clerk comes back
    // empty, not as the row's own value.
    s.dm.postItem(item, QString());
    QCOMPARE(s.dm.item(item.DetailIdCode)->IvClerk, QString());
}

// Contrasts the ...WithoutRules posts with the ruled ones. A stale modification date and an old
// clerk set on the row reach the table unchanged, and no history row is added.
void TestDm1Rules::bypassPostsKeepTheirValues() {
    OpenStore s;
    GroupRow group;
    s.dm.postGroup(group, QStringLiteral("ANNA"));
    group.IvPrint = true;
    group.IvPrintDate = QDate(2005, 4, 1);
    group.IvModDate = QDate(2005, 1, 1);
    // The 2005-01-01 date goes in unchanged. The clerk still reads "ANNA", the value the first,
    // ruled post stamped.
    s.dm.postGroupWithoutRules(group);
    const GroupRow printed = *s.dm.group(group.GroupIdCode);
    QVERIFY(printed.IvPrint);
    QCOMPARE(printed.IvModDate, QDate(2005, 1, 1));
    QCOMPARE(printed.IvClerk, QStringLiteral("ANNA"));

    DetailRow item = newItem(QStringLiteral("B1"), QStringLiteral("C"));
    s.dm.postItem(item, QStringLiteral("ANNA"));
    item.IvStat = QStringLiteral("D");
    item.IvModDate = QDate(2004, 2, 2);
    item.IvClerk = QStringLiteral("OLD");
    s.dm.postItemWithoutRules(item);
    QCOMPARE(s.dm.item(item.DetailIdCode)->IvStat, QStringLiteral("D"));
    QCOMPARE(s.dm.item(item.DetailIdCode)->IvClerk, QStringLiteral("OLD"));
    // Only the history row of the first, ruled post exists. The status change from "C" to "D" went
    // in without one.
    QCOMPARE(HistoryOfItem(s.dm, item.DetailIdCode).size(), 1);
}

// The statuses of a row are posted in turn to one item, and the history holds one entry per post.
// The first entry has an empty old status because the item was not on file before that post.
void TestDm1Rules::itemPostsWriteHistory_data() {
    // Statuses posted one after another; per post the expected old status, new status and
    // action of its history row, as "old>new:action".
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<QStringList>("history");
    QTest::newRow("receipt, lost, found")
        << QStringList{"A", "M", "A"} << QStringList{">A:A", "A>M:L", "M>A:F"};
    // Posting "S" twice still writes a second row "S>S:T". A history row comes with every item
    // post, not only with a change of status.
    QTest::newRow("on hand edited keeps writing")
        << QStringList{"A", "S", "S"} << QStringList{">A:A", "A>S:T", "S>S:T"};
    // A move to "Q" carries an empty action, while leaving "Q" for "R" carries "R".
    QTest::newRow("pending return has no action")
        << QStringList{"A", "Q", "R"} << QStringList{">A:A", "A>Q:", "Q>R:R"};
    // An unrecognised status "Z" gets no action on receipt. Leaving it for "A" gets the same "A"
    // action as a receipt does.
    QTest::newRow("unknown status") << QStringList{"Z", "A"} << QStringList{">Z:", "Z>A:A"};
}

void TestDm1Rules::itemPostsWriteHistory() {
    QFETCH(QStringList, statuses);
    QFETCH(QStringList, history);
    OpenStore s;
    DetailRow item = newItem(QStringLiteral("C1"), statuses.front());
    item.IvDealerID = 3;
    // The window opens a second early, so that a stamp kept only to the whole second still falls
    // inside the range checked below.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    for (const QString& status : statuses) {
        item.IvStat = status;
        s.dm.postItem(item, QStringLiteral("ANNA"));
    }
    QStringList written;
    // The history comes back in posting order. The composed "old>new:action" strings are compared
    // against the expected list position by position.
    for (const HistoryEntry& e : HistoryOfItem(s.dm, item.DetailIdCode)) {
        written << e.row.IvOldStat + QLatin1Char('>') + e.row.IvNewStat + QLatin1Char(':') +
                       e.row.IvAction;
        // Every row carries the item's dealer 3 and the clerk given to its post.
        QCOMPARE(e.row.IvDealerID, 3);
        QCOMPARE(e.row.IvClerk, QStringLiteral("ANNA"));
        QVERIFY(e.row.IvModDate >= before && e.row.IvModDate <= QDateTime::currentDateTime());
    }
    QCOMPARE(written, history);
}

// Posts 2000 items with serials N000000 to N001999 in a single postItems call, then moves them all
// in a second call.
void TestDm1Rules::manyItemsPostInOneGo() {
    OpenStore s;
    QList<DetailRow> items;
    for (int i = 0; i < 2000; ++i)
        items.append(newItem(QStringLiteral("N%1").arg(i, 6, 10, QLatin1Char('0')),
                             QStringLiteral("A")));
    // postItems fills in DetailIdCode on each element of the list, which the key check below
    // reads.
    s.dm.postItems(items, QStringLiteral("ANNA"));
    QCOMPARE(s.count("SELECT count(*) FROM IvDetail"), 2000);
    QCOMPARE(s.count("SELECT count(*) FROM IvHistry WHERE IvOldStat IS NULL AND IvNewStat = 'A' "
                     "AND IvAction = 'A'"),
             2000);
    // Consecutive ids for consecutive serials: the runs the return lists rely on.
    QCOMPARE(items.back().DetailIdCode - items.front().DetailIdCode, 1999);

    // Moving them to a dealer in one go: each gets its own "A" to "S" row.
    for (DetailRow& item : items) {
        // Every item goes from "A" to "S" under dealer 9. The second postItems finds each stored
        // status "A" and writes an "A" to "S" row with action "T", stamped with dealer 9 and clerk
        // "BOB".
        item.IvStat = QStringLiteral("S");
        item.IvDealerID = 9;
    }
    s.dm.postItems(items, QStringLiteral("BOB"));
    QCOMPARE(s.count("SELECT count(*) FROM IvHistry WHERE IvOldStat = 'A' AND IvNewStat = 'S' "
                     "AND IvAction = 'T' AND IvDealerID = 9 AND IvClerk = 'BOB'"),
             2000);
}

// postItemStatuses takes rows that hold only a key and a status. It changes the status and stamps
// the clerk and date, and every other stored field keeps its value.
void TestDm1Rules::statusPostsTouchOnlyTheStatus() {
    OpenStore s;
    DetailRow item = newItem(QStringLiteral("S1"), QStringLiteral("S"));
    item.IvDealerID = 4;
    item.IvGroupID = 7;
    item.IvAssignDate = QDate(2026, 11, 2);
    s.dm.postItem(item, QStringLiteral("ANNA"));

    // Only the key and the new status are given: the rest stays as stored.
    DetailRow change;
    // The bare row has no serial, dealer, group or assign date. A post that wrote whole rows would
    // fail the checks below on "S1", dealer 4, group 7 and 2026-11-02.
    change.DetailIdCode = item.DetailIdCode;
    change.IvStat = QStringLiteral("B");
    QList<DetailRow> changes{change};
    s.dm.postItemStatuses(changes, QStringLiteral("BOB"));
    const DetailRow stored = *s.dm.item(item.DetailIdCode);
    QCOMPARE(stored.IvStat, QStringLiteral("B"));
    QCOMPARE(stored.IvSerial, QStringLiteral("S1"));
    QCOMPARE(stored.IvDealerID, 4);
    QCOMPARE(stored.IvGroupID, 7);
    QCOMPARE(stored.IvAssignDate, QDate(2026, 11, 2));
    QCOMPARE(stored.IvClerk, QStringLiteral("BOB"));
    QCOMPARE(stored.IvModDate, QDate::currentDate());
    const QList<HistoryEntry> history = HistoryOfItem(s.dm, item.DetailIdCode);
    QCOMPARE(history.size(), 2);
    // The new history row takes its old status "S" from the stored row, since the bare change
    // never had one.
    QCOMPARE(history.last().row.IvOldStat, QStringLiteral("S"));
    QCOMPARE(history.last().row.IvNewStat, QStringLiteral("B"));
    // The expected action comes from ActionFor rather than a literal, so the check holds whatever
    // action the mapping gives for "S" to "B".
    QCOMPARE(history.last().row.IvAction, ActionFor(QStringLiteral("S"), QStringLiteral("B")));

    // An item not on file changes nothing, not even the items before it.
    DetailRow missing;
    // The key 100 past the item's has no row. The earlier change to "M" in the same list must not
    // survive the failure.
    missing.DetailIdCode = item.DetailIdCode + 100;
    missing.IvStat = QStringLiteral("D");
    change.IvStat = QStringLiteral("M");
    QList<DetailRow> withMissing{change, missing};
    // After the throw the status still reads "B" and there are still two history rows. The list is
    // written all or nothing.
    QVERIFY_THROWS_EXCEPTION(Error, s.dm.postItemStatuses(withMissing, QStringLiteral("BOB")));
    QCOMPARE(s.dm.item(item.DetailIdCode)->IvStat, QStringLiteral("B"));
    QCOMPARE(HistoryOfItem(s.dm, item.DetailIdCode).size(), 2);
}

// changeItemStatuses checks each change's expected old status against the stored one. A claim made
// from a stale read fails instead of overwriting another writer's change.
void TestDm1Rules::claimsAndCountsHoldWithAnotherWriter() {
    OpenStore s;
    DetailRow first = newItem(QStringLiteral("C1"), QStringLiteral("A"));
    DetailRow second = newItem(QStringLiteral("C2"), QStringLiteral("A"));
    s.dm.postItem(first, QStringLiteral("ANNA"));
    s.dm.postItem(second, QStringLiteral("ANNA"));
    // Another workstation took the second item after this one read it as "A".
    DetailRow taken = *s.dm.item(second.DetailIdCode);
    // BOB's post moves the second item to "S", while this test's claims still expect "A".
    taken.IvStat = QStringLiteral("S");
    s.dm.postItem(taken, QStringLiteral("BOB"));

    // The claim of both fails on the second and undoes the first: nothing is handed out twice.
    const QList<StatusChange> claims{
        {first.DetailIdCode, QStringLiteral("A"), QStringLiteral("S"), 4, 9, QDate(2026, 5, 1), {}},
        {second.DetailIdCode, QStringLiteral("A"), QStringLiteral("S"), 4, 9, QDate(2026, 5, 1), {}}};
    // The error must name the item that changed: its message equals the one ItemsChangedMeanwhile
    // builds for the second key.
    try {
        s.dm.changeItemStatuses(claims, QStringLiteral("CARL"));
        QFAIL("the second claim must fail");
    } catch (const Error& e) {
        QCOMPARE(e.message(), ItemsChangedMeanwhile(second.DetailIdCode).message());
    }
    // The first item keeps status "A", its original group and a single history row. Its successful
    // claim was undone when the second one failed.
    QCOMPARE(s.dm.item(first.DetailIdCode)->IvStat, QStringLiteral("A"));
    QCOMPARE(s.dm.item(first.DetailIdCode)->IvGroupID, first.IvGroupID);
    QCOMPARE(HistoryOfItem(s.dm, first.DetailIdCode).size(), 1);
    // A claim that holds moves the item to its group and dealer, its other fields as stored.
    s.dm.changeItemStatuses({claims.front()}, QStringLiteral("CARL"));
    const DetailRow moved = *s.dm.item(first.DetailIdCode);
    QCOMPARE(moved.IvStat, QStringLiteral("S"));
    QCOMPARE(moved.IvGroupID, 9);
    QCOMPARE(moved.IvDealerID, 4);
    QCOMPARE(moved.IvAssignDate, QDate(2026, 5, 1));
    QCOMPARE(moved.IvSerial, QStringLiteral("C1"));
    QCOMPARE(moved.IvClerk, QStringLiteral("CARL"));

    // Counts move by deltas and recounts in SQL, whatever the row held when it was read.
    MasterRow batch;
    // A batch of 10 with 10 available. The two decrements below start from different reads of the
    // same row.
    batch.IvCount = 10;
    batch.IvAvailable = 10;
    s.dm.postBatch(batch, QStringLiteral("ANNA"));
    const MasterRow readEarlier = *s.dm.batch(batch.MasterIdCode);
    s.dm.changeBatchAvailable(batch.MasterIdCode, -3, QStringLiteral("BOB"));
    // CARL's change uses a copy read before BOB's -3. Because the delta is applied in SQL, 10 - 3
    // - 2 leaves 5, not the 8 that writing back the copy's 10 - 2 would leave.
    s.dm.changeBatchAvailable(readEarlier.MasterIdCode, -2, QStringLiteral("CARL"));
    QCOMPARE(s.dm.batch(batch.MasterIdCode)->IvAvailable, OptInt(5));
    QCOMPARE(s.dm.batch(batch.MasterIdCode)->IvCount, OptInt(10));
    // takeFromBatch returns false and takes nothing when asked for 6 of the 5 left. It then
    // succeeds for exactly 5, leaving 0 and stamping BOB.
    QVERIFY(!s.dm.takeFromBatch(batch.MasterIdCode, 6, QStringLiteral("BOB")));
    QVERIFY(s.dm.takeFromBatch(batch.MasterIdCode, 5, QStringLiteral("BOB")));
    QCOMPARE(s.dm.batch(batch.MasterIdCode)->IvAvailable, OptInt(0));
    QCOMPARE(s.dm.batch(batch.MasterIdCode)->IvClerk, QStringLiteral("BOB"));
    // A batch key with no row makes changeBatchAvailable throw rather than do nothing.
    QVERIFY_THROWS_EXCEPTION(Error, s.dm.changeBatchAvailable(batch.MasterIdCode + 1, 1,
                                                              QStringLiteral("BOB")));

    GroupRow group;
    group.IvAvailable = 2;
    group.IvStat = QStringLiteral("P");
    s.dm.postGroup(group, QStringLiteral("ANNA"));
    // changeGroup takes a delta and an optional status. Here nullopt keeps "P" while 2 - 1 leaves
    // 1; below, a zero delta with "S" changes only the status.
    s.dm.changeGroup(group.GroupIdCode, -1, std::nullopt, QStringLiteral("BOB"));
    QCOMPARE(s.dm.group(group.GroupIdCode)->IvAvailable, OptInt(1));
    QCOMPARE(s.dm.group(group.GroupIdCode)->IvStat, QStringLiteral("P"));
    s.dm.changeGroup(group.GroupIdCode, 0, QStringLiteral("S"), QStringLiteral("BOB"));
    QCOMPARE(s.dm.group(group.GroupIdCode)->IvStat, QStringLiteral("S"));
    // The recount: its items on hand ("S").
    DetailRow inGroup = newItem(QStringLiteral("G1"), QStringLiteral("S"));
    inGroup.IvGroupID = group.GroupIdCode;
    s.dm.postItem(inGroup, QStringLiteral("ANNA"));
    // recountGroup returns the count it stored: the one item of the group with status "S", which
    // here equals the 1 already held.
    QCOMPARE(s.dm.recountGroup(group.GroupIdCode, QStringLiteral("BOB")), 1);
    QCOMPARE(s.dm.group(group.GroupIdCode)->IvAvailable, OptInt(1));
}

// 2600 items make more than two blocks of 1000. This lets the test see both the progress callback
// and a failure after the first blocks were already changed.
void TestDm1Rules::manyStatusChangesInOneGo() {
    OpenStore s;
    QList<DetailRow> items;
    for (int i = 0; i < 2600; ++i)
        items.append(newItem(QStringLiteral("M%1").arg(i, 6, 10, QLatin1Char('0')),
                             QStringLiteral("A")));
    s.dm.postItems(items, QStringLiteral("ANNA"));
    // Builds a change of item id from `from` to `to` under dealer 4, leaving the group, date and
    // last field empty.
    const auto change = [](int id, const char* from, const char* to) {
        return StatusChange{id, QLatin1String(from), QLatin1String(to), 4, {}, {}, {}};
    };
    // The history count before the failing call, used to prove the call added none.
    const int history = s.count("SELECT count(*) FROM IvHistry");

    // A claim that fails deep among the changes: none of them is written.
    QList<StatusChange> changes;
    for (const DetailRow& item : items)
        changes.append(change(item.DetailIdCode, "A", "S"));
    // Change 1700 expects "M" while the item holds "A", so the claim fails after 1700 changes were
    // applied. The checks below find no item off "A" and no new history.
    changes[1700].from = QStringLiteral("M");
    try {
        s.dm.changeItemStatuses(changes, QStringLiteral("BOB"));
        QFAIL("the claim of an item no longer missing must fail");
    } catch (const Error& e) {
        QCOMPARE(e.message(), ItemsChangedMeanwhile(items[1700].DetailIdCode).message());
    }
    QCOMPARE(s.count("SELECT count(*) FROM IvDetail WHERE IvStat <> 'A'"), 0);
    QCOMPARE(s.count("SELECT count(*) FROM IvHistry"), history);

    // All of them, and one item changed again and again in the same go: each history row
    // starts from the status the one before it left.
    changes[1700].from = QStringLiteral("A");
    const int again = items[2].DetailIdCode;
    changes << change(again, "S", "M") << change(again, "M", "A") << change(again, "", "S");
    QList<qint64> heard;
    // The callback receives the count done and a second count it ignores, and always returns true.
    // It is heard at 1000 and 2000 and once at the end with 2603, which is 2600 plus the three
    // extra changes.
    s.dm.changeItemStatuses(changes, QStringLiteral("BOB"), [&](qint64 done, qint64) {
        heard << done;
        return true;
    });
    QCOMPARE(heard, (QList<qint64>{1000, 2000, 2603}));
    QCOMPARE(s.count("SELECT count(*) FROM IvDetail WHERE IvStat = 'S' AND IvClerk = 'BOB'"),
             2600);
    // There are 2601 "A" to "S" rows: one per item, plus item 2's last change, which starts from
    // the "A" that the change before it left.
    QCOMPARE(s.count("SELECT count(*) FROM IvHistry WHERE IvOldStat = 'A' AND IvNewStat = 'S' "
                     "AND IvAction = 'T' AND IvDealerID = 4"),
             2601);
    QStringList written;
    for (const HistoryEntry& e : HistoryOfItem(s.dm, again))
        written << e.row.IvOldStat + QLatin1Char('>') + e.row.IvNewStat + QLatin1Char(':') +
                       e.row.IvAction;
    // The middle row's action comes from ActionFor. Leaving "M" for "A" is recorded as "F", as in
    // the single-post test.
    QCOMPARE(written, (QStringList{">A:A", "A>S:T", "S>M:" + ActionFor("S", "M"), "M>A:F",
                                   "A>S:T"}));

    // An item that is not on file, unclaimed, among them: an error, and nothing written.
    const QList<StatusChange> withMissing{change(items[0].DetailIdCode, "", "D"),
                                          change(items.back().DetailIdCode + 10, "", "D")};
    // The first change has no expected status and would apply. The key 10 past the last has no
    // row, so the call throws and item 0 stays "S".
    QVERIFY_THROWS_EXCEPTION(Error, s.dm.changeItemStatuses(withMissing, QStringLiteral("BOB")));
    QCOMPARE(s.dm.item(items[0].DetailIdCode)->IvStat, QStringLiteral("S"));
}

// Installs a trigger that refuses every history insert, then checks that item posts fail and leave
// the items as they were.
void TestDm1Rules::failedHistoryUndoesTheItem() {
    OpenStore s;
    DetailRow item = newItem(QStringLiteral("D1"), QStringLiteral("A"));
    s.dm.postItem(item, QStringLiteral("ANNA"));
    // The trigger is built in the connection's own dialect: a plpgsql function and trigger on a
    // server, a temporary SQLite trigger otherwise.
    if (s.dm.connection().onServer()) {
        Query(s.dm.connection(), QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger AS $$ "
                                                "BEGIN RAISE EXCEPTION 'history table locked'; "
                                                "END $$ LANGUAGE plpgsql"))
            .exec();
        Query(s.dm.connection(), QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON IvHistry "
                                                "FOR EACH ROW EXECUTE FUNCTION refuse()"))
            .exec();
    } else {
        s.dm.connection().database().exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON IvHistry "
                                          "BEGIN SELECT RAISE(ABORT, 'history table locked'); END");
    }
    DetailRow changed = item;
    changed.IvStat = QStringLiteral("M");
    // Only std::exception is required of the throw, not Error, because the refusal is raised by
    // the trigger.
    QVERIFY_THROWS_EXCEPTION(std::exception, s.dm.postItem(changed, QStringLiteral("ANNA")));
    // The status is still "A": the item update and the refused history insert were undone
    // together.
    QCOMPARE(s.dm.item(item.DetailIdCode)->IvStat, QStringLiteral("A"));
    QList<DetailRow> many{newItem(QStringLiteral("D2"), QStringLiteral("A")),
                          newItem(QStringLiteral("D3"), QStringLiteral("A"))};
    // Neither D2 nor D3 remains. The count of 1 is the first item alone.
    QVERIFY_THROWS_EXCEPTION(std::exception, s.dm.postItems(many, QStringLiteral("ANNA")));
    QCOMPARE(s.count("SELECT count(*) FROM IvDetail"), 1);
}

// Status, old status and action come back as display texts. Dealer names are filled only when
// DealerNames::With is asked for, and "Vault" stands where there is no dealer.
void TestDm1Rules::historyTextsAndDealerNames() {
    OpenStore s;
    DealerRow dealer;
    dealer.Name = QStringLiteral("MAIN STREET MOTORS");
    // postDealer returns the new dealer's key, which dealerItem below is assigned to.
    const int dealerId = ProfileQueries(s.dm.connection()).postDealer(dealer);
    DetailRow vaultItem = newItem(QStringLiteral("E1"), QStringLiteral("M"));
    s.dm.postItem(vaultItem, QStringLiteral("ANNA"));
    vaultItem.IvStat = QStringLiteral("A");
    s.dm.postItem(vaultItem, QStringLiteral("ANNA"));
    DetailRow dealerItem = newItem(QStringLiteral("E2"), QStringLiteral("S"));
    dealerItem.IvDealerID = dealerId;
    s.dm.postItem(dealerItem, QStringLiteral("ANNA"));

    const HistoryEntry found = HistoryOfItem(s.dm, vaultItem.DetailIdCode).back();
    QCOMPARE(found.ActionStr, QStringLiteral("Found"));
    QCOMPARE(found.StatStr, QStringLiteral("Available"));
    QCOMPARE(found.OldStatStr, QStringLiteral("Missing"));
    QCOMPARE(found.DealerNameStr, QString()); // no dealer names asked for

    // vaultItem has no dealer and reads "Vault", while the item posted with the dealer's key reads
    // that dealer's name.
    QCOMPARE(HistoryOfItem(s.dm, vaultItem.DetailIdCode, DealerNames::With).back().DealerNameStr,
             QStringLiteral("Vault"));
    QCOMPARE(HistoryOfItem(s.dm, dealerItem.DetailIdCode, DealerNames::With).back().DealerNameStr,
             QStringLiteral("MAIN STREET MOTORS"));

    // GetDealerName takes the key as text. An empty text, a key with no dealer, and text that is
    // not a key all give "Vault".
    QCOMPARE(s.dm.GetDealerName(QString::number(dealerId)), QStringLiteral("MAIN STREET MOTORS"));
    QCOMPARE(s.dm.GetDealerName(QString()), QStringLiteral("Vault"));
    QCOMPARE(s.dm.GetDealerName(QStringLiteral("999")), QStringLiteral("Vault"));
    QCOMPARE(s.dm.GetDealerName(QStringLiteral("1 OR 1=1")), QStringLiteral("Vault"));
}

// The batch list of a template carries the template's description in each batch's IvDescription.
void TestDm1Rules::batchesCarryTheirSeriesDescription() {
    OpenStore s;
    TemplateRow plates;
    plates.IvDescription = QStringLiteral("PASSENGER PLATES");
    // postTemplate fills in TemplateIdCode, which the batch below uses as its template.
    s.dm.postTemplate(plates);
    MasterRow batch;
    batch.TemplateID = plates.TemplateIdCode;
    batch.IvSerialBeg = QStringLiteral("AAA0001");
    s.dm.postBatch(batch, QStringLiteral("ANNA"));
    const QList<MasterRow> batches = BatchesOfTemplate(s.dm, plates.TemplateIdCode);
    QCOMPARE(batches.size(), 1);
    QCOMPARE(batches.front().IvDescription, QStringLiteral("PASSENGER PLATES"));
    // Ver101 is never set. It reads back as an empty string while the column itself holds NULL.
    QCOMPARE(batches.front().Ver101, QString());
    QCOMPARE(s.count("SELECT count(*) FROM IvMaster WHERE Ver101 IS NULL"), 1);
}

// Deleting a dealer removes its three contacts but not the other dealer's one. A second delete of
// the same key throws.
void TestDm1Rules::deletingDealerTakesItsContacts() {
    OpenStore s;
    DealerRow dealer, other;
    ProfileQueries(s.dm.connection()).postDealer(dealer);
    ProfileQueries(s.dm.connection()).postDealer(other);
    for (int i = 0; i < 3; ++i) {
        ContactRow c;
        c.DealerID = dealer.DealerIdCode;
        c.Name = QStringLiteral("PERSON %1").arg(i);
        ProfileQueries(s.dm.connection()).postContact(c);
    }
    ContactRow kept;
    kept.DealerID = other.DealerIdCode;
    ProfileQueries(s.dm.connection()).postContact(kept);
    QCOMPARE(ProfileQueries(s.dm.connection()).contactsOfDealer(dealer.DealerIdCode).size(), 3);
    ProfileQueries(s.dm.connection()).deleteDealer(dealer.DealerIdCode);
    QVERIFY(!ProfileQueries(s.dm.connection()).dealer(dealer.DealerIdCode));
    // The single contact left is the other dealer's.
    QCOMPARE(s.count("SELECT count(*) FROM BRContct"), 1);
    // The dealer is already gone, so deleting it again is an error rather than a no-op.
    QVERIFY_THROWS_EXCEPTION(Error,
                             ProfileQueries(s.dm.connection()).deleteDealer(dealer.DealerIdCode));
}

// Runs the slots with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestDm1Rules)
#include "tst_dm1rules.moc"
