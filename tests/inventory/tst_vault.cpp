// The vault's core: templates and their checks, receiving batches, and what the vault list does
// to a batch (delete, return, Update Detail, counts, search), on real table files.
#include "ReceiveFixture.h"
#include "../store/OpenStore.h"

#include "inventory/core/Receiving.h"
#include "inventory/core/Templates.h"
#include "inventory/core/VaultBatches.h"
#include "inventory/core/VaultQueries.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "toolkit/core/Error.h"

#include <QElapsedTimer>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

using namespace brl;
using brl::test::receive;
using brl::test::OpenStore;

// Registers TemplateField with Qt's meta-type system so it can be a QTest data column and be read
// back with QFETCH in checkTemplate.
Q_DECLARE_METATYPE(brl::TemplateField)
Q_DECLARE_METATYPE(brl::ReceiptField)

namespace {

// The clerk name written on receipts and updates; one history query in receivesDetailSeries
// matches this value as a literal, so the two must change together.
const QString Clerk = QStringLiteral("ANNA");
// A description holding an apostrophe and double quotes. It is used in the duplicate-description
// row, in the lookups of quotedDescriptionWorksEverywhere and in the return question text, to show
// these characters pass through unchanged.
const QString Special = QStringLiteral("JOHN'S \"SPECIAL\"");

// Posts a template through dm.postTemplate and returns the row. Callers take the returned row's
// TemplateIdCode as the stored template's id. With the defaults the series is a detail ("D")
// series whose serials follow 1aa999 to 1zz999; for a quantity series callers pass "Q" with empty
// masks.
TemplateRow makeTemplate(TDM1& dm, const QString& description, const QString& tagCode,
                         const QString& type = QStringLiteral("D"),
                         const QString& begin = QStringLiteral("1aa999"),
                         const QString& end = QStringLiteral("1zz999"),
                         const QString& tagType = QStringLiteral("A")) {
    TemplateRow t;
    t.IvDescription = description;
    t.IvTagCode = tagCode;
    t.IvType = type;
    t.IvTagType = tagType;
    t.IvBeginTemplate = begin;
    t.IvEndTemplate = end;
    // Every template gets county 7; receivesDetailSeries expects the received batch to carry this
    // same county.
    t.IvCounty = 7;
    // The row must be fully filled before posting; nothing else in the helper touches the store.
    dm.postTemplate(t);
    return t;
}

// The three tables a vault change touches, as one comparable snapshot.
QString tableState(OpenStore& s) {
    // Serialises the chosen columns of IvMaster, IvDetail and IvHistry, ordered by id, into one
    // string: cells joined by '|', rows by newline, tables separated by "--". Equal strings before
    // and after an action mean no row was added, removed or changed in these columns. A change to
    // any other column, such as the batch clerk, does not show here.
    QString state;
    for (const char* sql : {"SELECT MasterIdCode, IvCount, IvAvailable, IvModDate FROM IvMaster "
                            "ORDER BY MasterIdCode",
                            "SELECT DetailIdCode, IvSerial, IvStat FROM IvDetail "
                            "ORDER BY DetailIdCode",
                            "SELECT HistoryIdCode, IvDetailID, IvNewStat FROM IvHistry "
                            "ORDER BY HistoryIdCode"}) {
        // Each statement runs on the same connection as the code under test, so it also sees
        // writes made inside an open transaction.
        Query q(s.dm.connection(), QString::fromLatin1(sql));
        while (q.next()) {
            for (int c = 0; c < q.columnCount(); ++c)
                state += q.text(c) + QLatin1Char('|');
            state += QLatin1Char('\n');
        }
        state += QLatin1String("--\n");
    }
    return state;
}

// IvCount is the number received and IvAvailable the items in "A", for a detail batch.
void verifyCounts(OpenStore& s, int masterId, int received) {
    // Dereferences the batch without checking it, so the batch must exist. value_or(-1) makes a
    // null count fail the comparison rather than pass by chance.
    const MasterRow batch = *BatchRow(s.dm.connection(), masterId);
    QCOMPARE(batch.IvCount.value_or(-1), received);
    // The number of detail items must equal the received count. For a batch of 10 with two items
    // damaged, IvCount stays 10 while IvAvailable drops to 8.
    QCOMPARE(ItemsOfBatch(s.dm.connection(), masterId).size(), received);
    // Available is recounted from the items in status "A" and compared with the stored column, so
    // a stale IvAvailable fails here.
    QCOMPARE(batch.IvAvailable.value_or(-1), AvailableItemsOfBatch(s.dm.connection(), masterId));
}

// Item ids in the order ItemsOfBatch returns them. The tests index into this list, and in
// searchAndAvailableCount index 12 of the batch B00001..B00020 is the item B00013, so the order
// follows the serials.
QList<int> itemIds(OpenStore& s, int masterId) {
    QList<int> ids;
    for (const DetailRow& item : ItemsOfBatch(s.dm.connection(), masterId))
        ids << item.DetailIdCode;
    return ids;
}

// Counts history rows across all batches, so callers compare it against an earlier count taken
// from the same store.
int historyRows(OpenStore& s) { return s.count("SELECT COUNT(*) FROM IvHistry"); }

} // namespace

// The Qt Test class for the vault: every private slot is one test, and a slot named X_data
// supplies the rows for slot X.
class TestVault : public QObject {
    Q_OBJECT

    // One store for the rows of a data table: each row works inside a transaction that is
    // rolled back when the row ends, so every row starts from the same tables.
    std::unique_ptr<OpenStore> m_shared;
    // Opens the shared store the first time a data-driven test needs it. Tests that need their own
    // history of receipts create a fresh OpenStore instead.
    OpenStore& shared() {
        if (!m_shared)
            m_shared = std::make_unique<OpenStore>();
        return *m_shared;
    }

private slots:
    // Runs once after the last test, closing the shared store before the test run ends.
    void cleanupTestCase() { m_shared.reset(); }

    // templates
    void checkTemplate_data();
    // Runs once per row of checkTemplate_data against the shared store.
    void checkTemplate();
    void maskFieldKeys();
    void templateInUseIsNotDeleted();

    // receiving
    void receivesDetailSeries();
    // Quantity ("Q") series keep only counts, with no items and no history.
    void receivesQuantitySeries();
    void refusals_data();
    // Runs once per row of refusals_data; each row must be refused by both CheckReceipt and
    // ReceiveBatch.
    void refusals();
    void rangesOfOtherSeriesAndNeighboursAreAccepted();
    void quotedDescriptionWorksEverywhere();
    void overlapTestOverManyBatches();
    // Cancelling from the progress callback must roll back the whole receipt.
    void cancelHalfWayLeavesNothing();
    // A write failure part-way through receiving, returning or updating must leave the tables as
    // they were.
    void failurePartWayLeavesNothing();

    // vault batches
    void deleteBatch();
    void returnBatch();
    void updateDetail();
    // A foreign item or an unknown status letter must undo the items already changed in the same
    // call.
    void updateDetailRefusesForeignItemsAndLetters();
    void cancelledUpdateLeavesNothing();
    void searchAndAvailableCount();
    void questionTexts();
};

// --- templates ---

void TestVault::checkTemplate_data() {
    // The fields of the row being checked or saved; the stored "PLATES" template uses the default
    // masks of makeTemplate.
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("tagCode");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("isStoredRow"); // the row being saved is the stored "PLATES" row
    // False means the row is checked as unchanged: only the required fields are tested, so
    // duplicates pass. checkTemplate then also skips the save.
    QTest::addColumn<bool>("rowChanged");
    QTest::addColumn<QString>("message"); // empty: accepted
    // The field a refusal points at; it is ignored when the message is empty.
    QTest::addColumn<TemplateField>("field");

    // The refusal texts are compared exactly, so their wording and punctuation are part of what is
    // tested.
    const QString empty = QStringLiteral("Field cannot be empty");
    const QString dupDescription = QStringLiteral("Duplicate Description's are not allowed.");
    const QString dupTag = QStringLiteral("Duplicate Tag Code's are not allowed.");
    using F = TemplateField;
    // Accepted: the description and tag code are both unused and the detail masks are present.
    QTest::newRow("new, fine") << "STICKERS" << "ST1" << "D" << "A99" << "C99" << false << true
                               << "" << F::Description;
    QTest::newRow("no description") << "" << "ST1" << "D" << "A99" << "C99" << false << true
                                    << empty << F::Description;
    // A description of only spaces counts as empty.
    QTest::newRow("blank description") << "   " << "ST1" << "D" << "A99" << "C99" << false
                                       << true << empty << F::Description;
    // With tag code, type and masks all empty, the refusal names the tag code. The check order is
    // description, tag code, type, then masks.
    QTest::newRow("no tag code before no type") << "S" << "" << "" << "" << "" << false << true
                                                << empty << F::TagCode;
    QTest::newRow("no type") << "S" << "ST1" << "" << "A99" << "C99" << false << true << empty
                             << F::InvType;
    QTest::newRow("D without begin") << "S" << "ST1" << "D" << "" << "C99" << false << true
                                     << empty << F::BeginTemplate;
    QTest::newRow("D without end") << "S" << "ST1" << "D" << "A99" << "" << false << true << empty
                                   << F::EndTemplate;
    // A quantity series needs no begin or end template.
    QTest::newRow("Q without masks") << "S" << "ST1" << "Q" << "" << "" << false << true << ""
                                     << F::Description;
    QTest::newRow("duplicate description")
        << "PLATES" << "ST1" << "D" << "A99" << "C99" << false << true << dupDescription
        << F::Description;
    // Description and tag code are both taken; the description is reported first.
    QTest::newRow("description before tag code")
        << "PLATES" << "PL1" << "D" << "A99" << "C99" << false << true << dupDescription
        << F::Description;
    QTest::newRow("duplicate tag code") << "S" << "PL1" << "D" << "A99" << "C99" << false << true
                                        << dupTag << F::TagCode;
    // Matches the quoted template posted by checkTemplate, so the duplicate test must compare the
    // quotes as text.
    QTest::newRow("quoted duplicate") << Special << "ST1" << "Q" << "" << "" << false << true
                                      << dupDescription << F::Description;
    // Duplicates are matched by exact case, so lower-case copies of the stored description and tag
    // code are accepted.
    QTest::newRow("exact only: other case") << "plates" << "pl1" << "D" << "A99" << "C99"
                                            << false << true << "" << F::Description;
    // Saving the stored row under its own id does not count its own description and tag code as
    // duplicates. The masks match makeTemplate's defaults so nothing else differs.
    QTest::newRow("re-saving itself") << "PLATES" << "PL1" << "D" << "1aa999" << "1zz999" << true
                                      << true << "" << F::Description;
    // The description and tag code are the stored ones and the row is new, yet an unchanged row
    // skips the duplicate checks.
    QTest::newRow("unchanged row: only required fields")
        << "PLATES" << "PL1" << "D" << "A99" << "C99" << false << false << "" << F::Description;
    // Even unchanged, an empty begin template is still refused for a "D" row.
    QTest::newRow("unchanged row still needs its fields")
        << "PLATES" << "PL1" << "D" << "" << "C99" << false << false << empty
        << F::BeginTemplate;
}

void TestVault::checkTemplate() {
    QFETCH(QString, description);
    QFETCH(QString, tagCode);
    QFETCH(QString, type);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(bool, isStoredRow);
    QFETCH(bool, rowChanged);
    QFETCH(QString, message);
    QFETCH(TemplateField, field);

    OpenStore& s = shared();
    // The two templates below are posted inside this row's transaction. Every row therefore sees
    // exactly these two stored templates, and none of them carries over into the next row.
    const Transaction rowScope = s.dm.connection().transaction();
    const TemplateRow plates = makeTemplate(s.dm, QStringLiteral("PLATES"), QStringLiteral("PL1"));
    // The quoted template is a "Q" series with empty masks, used by the "quoted duplicate" row.
    makeTemplate(s.dm, Special, QStringLiteral("JS1"), QStringLiteral("Q"), {}, {});
    TemplateRow row;
    // 0 marks a new row; otherwise the row takes the stored PLATES id and is treated as an edit of
    // it.
    row.TemplateIdCode = isStoredRow ? plates.TemplateIdCode : 0;
    row.IvDescription = description;
    row.IvTagCode = tagCode;
    row.IvType = type;
    row.IvBeginTemplate = begin;
    row.IvEndTemplate = end;
    // CheckTemplate returns no value when the row is accepted, or a refusal with its message and
    // field.
    const auto refusal = brl::CheckTemplate(s.dm.connection(), row, rowChanged);
    QCOMPARE(refusal ? refusal->message : QString(), message);
    if (refusal)
        QCOMPARE(refusal->field, field);

    // Saving gives the same answer and writes only when accepted.
    if (!rowChanged)
        return;
    const int before = s.count("SELECT COUNT(*) FROM IvTplate");
    // SaveTemplate must reach the same verdict as CheckTemplate run with the row marked changed.
    const auto saved = SaveTemplate(s.dm, row);
    QCOMPARE(saved ? saved->message : QString(), message);
    // One row is added only for an accepted new template. Re-saving the stored row adds none, and
    // a refusal writes nothing.
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvTplate"),
             before + (message.isEmpty() && !isStoredRow ? 1 : 0));
    // The test expects SaveTemplate to set row.TemplateIdCode on insert; a refused new row keeps
    // 0.
    QCOMPARE(row.TemplateIdCode != 0, isStoredRow || message.isEmpty());
}

void TestVault::maskFieldKeys() {
    // Accepted in a mask field: the digits 1 to 9, '@', letters of either case and backspace
    // ('\b').
    for (const QChar key : QStringLiteral("123456789@AZaz\b"))
        QVERIFY2(MaskFieldAcceptsKey(key), qPrintable(QString(key)));
    // Refused: '0', space, the listed symbols and tab.
    for (const QChar key : QStringLiteral("0 #&-.*_\t"))
        QVERIFY2(!MaskFieldAcceptsKey(key), qPrintable(QString(key)));
    // A separate rule for the template window as a whole: '#' and '&' are dropped there, while a
    // plain letter is kept.
    QVERIFY(TemplateWindowDropsKey(QLatin1Char('#')));
    QVERIFY(TemplateWindowDropsKey(QLatin1Char('&')));
    QVERIFY(!TemplateWindowDropsKey(QLatin1Char('A')));
}

void TestVault::templateInUseIsNotDeleted() {
    OpenStore s;
    const TemplateRow used = makeTemplate(s.dm, QStringLiteral("PLATES"), QStringLiteral("PL1"));
    const TemplateRow unused = makeTemplate(s.dm, QStringLiteral("TITLES"), QStringLiteral("TI1"),
                                            QStringLiteral("Q"), {}, {});
    // One received item is enough to put the template in use; the TITLES template gets no batch.
    receive(s.dm, used, QStringLiteral("1AB001"), QStringLiteral("1AB001"), 1);

    const QString inUse = QStringLiteral("You cannot delete a template that is in use");
    // CheckTemplateDelete returns the refusal text, or nothing when the template may be deleted.
    QCOMPARE(CheckTemplateDelete(s.dm.connection(), used.TemplateIdCode).value_or(QString()),
             inUse);
    // DeleteTemplate checks again on its own and throws the same message, so a caller that skips
    // the check still cannot delete a template in use.
    try {
        DeleteTemplate(s.dm, used.TemplateIdCode);
        QFAIL("an in-use template was deleted");
    } catch (const Error& e) {
        QCOMPARE(e.message(), inUse);
    }
    // The template row is still present after the refused delete.
    QVERIFY(s.dm.templateRow(used.TemplateIdCode));

    QVERIFY(!CheckTemplateDelete(s.dm.connection(), unused.TemplateIdCode));
    // The confirmation text is "Delete " followed by the description.
    QCOMPARE(DeleteTemplateQuestion(QStringLiteral("TITLES")), QStringLiteral("Delete TITLES"));
    DeleteTemplate(s.dm, unused.TemplateIdCode);
    QVERIFY(!s.dm.templateRow(unused.TemplateIdCode));
}

// --- receiving ---

void TestVault::receivesDetailSeries() {
    OpenStore s;
    const TemplateRow series = makeTemplate(s.dm, QStringLiteral("PLATES"), QStringLiteral("PL1"));
    QList<qint64> seen;
    // The arguments are the series, the beginning and ending serials, the quantity, the clerk, the
    // agency id (3, checked below) and a progress callback. The callback returns true to go on;
    // here total is always 5, so it never cancels.
    const ReceiptOutcome outcome =
        ReceiveBatch(s.dm, series, QStringLiteral("1AB998"), QStringLiteral("1AC002"), 5, Clerk,
                     3, [&](qint64 done, qint64 total) {
                         seen << done;
                         return total == 5;
                     });
    QVERIFY(!outcome.refusal);
    // The last progress call reports all 5 items as done.
    QCOMPARE(seen.last(), 5);

    const MasterRow batch = *BatchRow(s.dm.connection(), outcome.masterId);
    QCOMPARE(batch.AgencyID, 3);
    QCOMPARE(batch.TemplateID, series.TemplateIdCode);
    QCOMPARE(batch.IvCounty, OptInt(7));
    QCOMPARE(batch.IvSerialBeg, QStringLiteral("1AB998"));
    QCOMPARE(batch.IvSerialEnd, QStringLiteral("1AC002"));
    // Both the received and the modified date are today's date at the time of the receipt.
    QCOMPARE(batch.IvRcvdDate, QDate::currentDate());
    QCOMPARE(batch.IvModDate, QDate::currentDate());
    QCOMPARE(batch.IvClerk, Clerk);
    verifyCounts(s, outcome.masterId, 5);
    // A fresh batch has every item available.
    QCOMPARE(batch.IvAvailable, OptInt(5));

    QStringList serials;
    for (const DetailRow& item : ItemsOfBatch(s.dm.connection(), outcome.masterId)) {
        serials << item.IvSerial;
        QCOMPARE(item.IvStat, QStringLiteral("A"));
        // The group id -1 stays -1, while a dealer id of 0 reads back as 0 but is stored as NULL
        // in the table, as the counts below show.
        QCOMPARE(item.IvGroupID, -1);
        QCOMPARE(item.IvDealerID, 0);
        QCOMPARE(item.IvRcvdDate, QDate::currentDate());
        QCOMPARE(item.IvClerk, Clerk);
        // Assignment date and control id stay empty until an item is assigned.
        QVERIFY(item.IvAssignDate.isNull() && item.IvControlID.isEmpty());
    }
    // The count carries from the digits into the letters: 1AB998, 1AB999, then 999 wraps to 000
    // and B becomes C, giving 1AC000, 1AC001, 1AC002, which are five serials.
    QCOMPARE(serials, QStringList({"1AB998", "1AB999", "1AC000", "1AC001", "1AC002"}));
    // -1 is stored as -1 (not as "no group"), and the empty references stay empty.
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvDetail WHERE IvGroupID = -1"), 5);
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvDetail WHERE IvDealerID IS NULL"), 5);
    // One first history row per item: nothing before, "A", Added.
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvHistry h JOIN IvDetail d "
                     "ON d.DetailIdCode = h.IvDetailID WHERE h.IvOldStat IS NULL AND "
                     "h.IvNewStat = 'A' AND h.IvAction = 'A' AND h.IvClerk = 'ANNA'"),
             5);
    // No history rows exist beyond the one per item.
    QCOMPARE(historyRows(s), 5);

    // Quantity 1: the ending equals the beginning, one item.
    const int single = receive(s.dm, series, QStringLiteral("1BA000"), QStringLiteral("1BA000"), 1);
    verifyCounts(s, single, 1);
}

void TestVault::receivesQuantitySeries() {
    OpenStore s;
    // A quantity series with empty masks and an empty tag type.
    const TemplateRow series = makeTemplate(s.dm, QStringLiteral("TITLES"), QStringLiteral("TI1"),
                                            QStringLiteral("Q"), {}, {}, {});
    // Empty serials are accepted for "Q" and stored as "N/A", as the loop below checks.
    const int first = receive(s.dm, series, {}, {}, 250);
    // Quantities only: the same empty range again is no overlap.
    const int second = receive(s.dm, series, {}, {}, 10000);
    for (const int id : {first, second}) {
        const MasterRow batch = *BatchRow(s.dm.connection(), id);
        QCOMPARE(batch.IvSerialBeg, QStringLiteral("N/A"));
        QCOMPARE(batch.IvSerialEnd, QStringLiteral("N/A"));
        QCOMPARE(batch.IvCount, batch.IvAvailable);
    }
    // 10000 is the largest quantity allowed (see refusals_data), and it is stored as given.
    QCOMPARE(BatchRow(s.dm.connection(), second)->IvCount, OptInt(10000));
    // A quantity receipt writes neither items nor history.
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvDetail"), 0);
    QCOMPARE(historyRows(s), 0);
}

void TestVault::refusals_data() {
    QTest::addColumn<QString>("begin"); // the series' begin template
    QTest::addColumn<QString>("beginning");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("message");
    QTest::addColumn<ReceiptField>("field");

    // Stock in the vault for every row: 1AB100 - 1AB199 of the same series.
    const QString beginBad = QStringLiteral("The beginning serial does not match the required "
                                            "format.");
    const QString endBad = QStringLiteral("The ending serial does not match the required format.");
    const QString duplicate = QStringLiteral("Using the beginning serial and ending serial "
                                             "specified, duplicate inventory would be generated.");
    const QString pastMask = QStringLiteral("The serial range runs past the last serial the "
                                            "series' template can express.");
    using F = ReceiptField;
    // The leading '1' in the begin template is fixed, so a serial starting with 2 does not match.
    QTest::newRow("beginning of another first digit")
        << "1aa999" << "2AB999" << "2AC000" << 2 << beginBad << F::BeginningSerial;
    // Q is not a valid letter in the serials; the carry test elsewhere skips I, O and Q.
    QTest::newRow("beginning with Q") << "1aa999" << "1AQ999" << "1AR000" << 2 << beginBad
                                      << F::BeginningSerial;
    // When both serials are malformed, only the beginning is reported.
    QTest::newRow("both bad: beginning first") << "1aa999" << "1A" << "1B" << 2 << beginBad
                                               << F::BeginningSerial;
    QTest::newRow("ending bad") << "1aa999" << "1AB998" << "1AC00" << 5 << endBad
                                << F::EndingSerial;
    // The ending is computed from beginning plus quantity minus one: 1AB998 plus 4 is 1AC002 over
    // the carry, so 1AC003 is refused and the message names the expected ending.
    QTest::newRow("ending not counted")
        << "1aa999" << "1AB998" << "1AC003" << 5
        << "The ending serial number should be 1AC002 using a batch count of 5."
        << F::EndingSerial;
    // With quantity 1 the expected ending is the beginning itself.
    QTest::newRow("quantity 1 needs ending = beginning")
        << "1aa999" << "1AB998" << "1AB999" << 1
        << "The ending serial number should be 1AB998 using a batch count of 1."
        << F::EndingSerial;
    // The quantity must lie in 1..10000; both ends outside the range are tried.
    QTest::newRow("quantity 0") << "1aa999" << "1AB998" << "1AB998" << 0
                                << "The quantity must be from 1 to 10000." << F::Quantity;
    QTest::newRow("quantity 10001") << "1aa999" << "1AB998" << "1AB998" << 10001
                                    << "The quantity must be from 1 to 10000." << F::Quantity;
    // Overlap rows against the stock 1AB100-1AB199: a range starting inside, ending inside,
    // enclosing it, equal to it, or sharing only 1AB199. Each is refused on the beginning serial.
    QTest::newRow("begins inside") << "1aa999" << "1AB150" << "1AB249" << 100 << duplicate
                                   << F::BeginningSerial;
    QTest::newRow("ends inside") << "1aa999" << "1AB050" << "1AB149" << 100 << duplicate
                                 << F::BeginningSerial;
    QTest::newRow("encloses") << "1aa999" << "1AB050" << "1AB249" << 200 << duplicate
                              << F::BeginningSerial;
    QTest::newRow("the same range") << "1aa999" << "1AB100" << "1AB199" << 100 << duplicate
                                    << F::BeginningSerial;
    QTest::newRow("touches the last") << "1aa999" << "1AB199" << "1AB200" << 2 << duplicate
                                      << F::BeginningSerial;
    // 1ZZ999 is the last serial of 1aa999: one more would wrap to 1AA000.
    QTest::newRow("past the mask") << "1aa999" << "1ZZ999" << "1AA000" << 2 << pastMask
                                   << F::EndingSerial;
    // A begin template of just "1" has no part that can count, so any quantity above 1 runs past
    // the mask. The stock is not received for this row.
    QTest::newRow("nothing counts") << "1" << "1" << "1" << 2 << pastMask << F::EndingSerial;
}

void TestVault::refusals() {
    QFETCH(QString, begin);
    QFETCH(QString, beginning);
    QFETCH(QString, ending);
    QFETCH(int, quantity);
    QFETCH(QString, message);
    QFETCH(ReceiptField, field);

    OpenStore& s = shared();
    // All writes of this row, the template and its stock, are rolled back when the row ends.
    const Transaction rowScope = s.dm.connection().transaction();
    const TemplateRow series = makeTemplate(s.dm, QStringLiteral("PLATES"), QStringLiteral("PL1"),
                                            QStringLiteral("D"), begin, QStringLiteral("1zz999"));
    // Only the default-mask rows get stock; the "1" template would not accept these serials.
    if (begin == QLatin1String("1aa999"))
        receive(s.dm, series, QStringLiteral("1AB100"), QStringLiteral("1AB199"), 100);
    // Snapshot taken after the stock is in, so only changes made by the refused receipt would
    // show.
    const QString before = tableState(s);

    // CheckReceipt returns the first refusal with its message and the field to focus.
    const auto checked = CheckReceipt(s.dm.connection(), series, beginning, ending, quantity);
    QVERIFY(checked);
    QCOMPARE(checked->message, message);
    QCOMPARE(checked->field, field);

    // Called without a progress callback. A refusal comes back in the outcome rather than as an
    // exception, with masterId 0.
    const ReceiptOutcome outcome =
        ReceiveBatch(s.dm, series, beginning, ending, quantity, Clerk, 1);
    QVERIFY(outcome.refusal);
    QCOMPARE(outcome.refusal->message, message);
    QCOMPARE(outcome.masterId, 0);
    QCOMPARE(tableState(s), before);
}

void TestVault::rangesOfOtherSeriesAndNeighboursAreAccepted() {
    OpenStore s;
    const TemplateRow plates = makeTemplate(s.dm, QStringLiteral("PLATES"), QStringLiteral("PL1"));
    const TemplateRow others = makeTemplate(s.dm, QStringLiteral("OTHER PLATES"),
                                            QStringLiteral("PL2"));
    receive(s.dm, plates, QStringLiteral("1AB100"), QStringLiteral("1AB199"), 100);
    // The same range under another series, and the ranges right before and after.
    QVERIFY(!CheckReceipt(s.dm.connection(), others, QStringLiteral("1AB100"),
                          QStringLiteral("1AB199"), 100));
    receive(s.dm, others, QStringLiteral("1AB100"), QStringLiteral("1AB199"), 100);
    // Ranges ending right before (1AB099) or starting right after (1AB200) the stock are accepted;
    // only shared serials count as overlap.
    receive(s.dm, plates, QStringLiteral("1AB000"), QStringLiteral("1AB099"), 100);
    receive(s.dm, plates, QStringLiteral("1AB200"), QStringLiteral("1AB299"), 100);
    // Counting over a letter carry skips I, O and Q.
    const int carried = receive(s.dm, plates, QStringLiteral("1AH999"), QStringLiteral("1AJ000"),
                                2);
    QCOMPARE(ItemsOfBatch(s.dm.connection(), carried).last().IvSerial, QStringLiteral("1AJ000"));
    // Four batches of 100 plus the two carried items: 402 detail rows.
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvDetail"), 402);
}

void TestVault::quotedDescriptionWorksEverywhere() {
    OpenStore s;
    // A tag code with an apostrophe and a double quote, and an empty tag type.
    const TemplateRow series = makeTemplate(s.dm, Special, QStringLiteral("J'S\""),
                                            QStringLiteral("D"), QStringLiteral("A99999"),
                                            QStringLiteral("C99999"), QString());
    const int id = receive(s.dm, series, QStringLiteral("B00001"), QStringLiteral("B00010"), 10);
    // The third argument is an id to leave out of the search: 0 leaves out none, so the stored
    // description is found.
    QVERIFY(DescriptionTaken(s.dm.connection(), Special, 0));
    // Leaving out the series' own id makes its own description free.
    QVERIFY(!DescriptionTaken(s.dm.connection(), Special, series.TemplateIdCode));
    QVERIFY(TagCodeTaken(s.dm.connection(), QStringLiteral("J'S\""), 0));
    QVERIFY(TemplateInUse(s.dm.connection(), series.TemplateIdCode));
    // Counts the available items of the series' batches and returns the series description along
    // with it.
    const SeriesAvailable available = AvailableOfSeries(s.dm.connection(), series.TemplateIdCode);
    QCOMPARE(available.count, 10);
    QCOMPARE(AvailableCountText(available.count, available.description),
             QStringLiteral("10 JOHN'S \"SPECIAL\" Available"));
    // The exact serial is found together with its batch and template.
    const auto hit = FindSerial(s.dm.connection(), QStringLiteral("B00007"));
    QVERIFY(hit);
    QCOMPARE(hit->masterId, id);
    QCOMPARE(hit->templateId, series.TemplateIdCode);
    // ReturnBatch returns how many items were returned, here all 10 available ones.
    QCOMPARE(ReturnBatch(s.dm, id, Clerk), 10);
    QCOMPARE(AvailableOfSeries(s.dm.connection(), series.TemplateIdCode).count, 0);
}

void TestVault::overlapTestOverManyBatches() {
    OpenStore s;
    const TemplateRow series = makeTemplate(s.dm, QStringLiteral("PLATES"), QStringLiteral("PL1"),
                                            QStringLiteral("D"), QStringLiteral("A99999"),
                                            QStringLiteral("C99999"), QString());
    // 3,000 batches of 10 serials each, written straight into the table.
    {
        Transaction transaction = s.dm.connection().transaction();
        // Only the columns the overlap test needs are filled; no items or history are written.
        Query q(s.dm.connection(), QStringLiteral("INSERT INTO IvMaster (TemplateID, IvSerialBeg, "
                                                  "IvSerialEnd, IvCount, IvAvailable) "
                                                  "VALUES (?, ?, ?, 10, 10)"));
        for (int i = 0; i < 3000; ++i) {
            q.bind(1, series.TemplateIdCode);
            // Zero-padded to five digits: i = 0 gives A00001-A00010, and i = 2999 gives
            // A29991-A30000, the last batch.
            q.bind(2, QStringLiteral("A%1").arg(i * 10 + 1, 5, 10, QLatin1Char('0')));
            q.bind(3, QStringLiteral("A%1").arg(i * 10 + 10, 5, 10, QLatin1Char('0')));
            q.exec();
            // reset lets the same prepared statement run again with new bindings.
            q.reset();
        }
        transaction.commit();
    }
    QElapsedTimer timer;
    timer.start();
    // A29995-A30004 shares A29995..A30000 with the last batch.
    QVERIFY(RangeOverlapsStock(s.dm.connection(), series, QStringLiteral("A29995"),
                               QStringLiteral("A30004")));
    // Starts right after the last stored serial, A30000.
    QVERIFY(!RangeOverlapsStock(s.dm.connection(), series, QStringLiteral("A30001"),
                                QStringLiteral("A30010")));
    QVERIFY(!RangeOverlapsStock(s.dm.connection(), series, QStringLiteral("B00001"),
                                QStringLiteral("B00010")));
    // The three checks over 3000 batches must finish within 500 ms; the elapsed time is shown if
    // they do not.
    QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
    // A quantity series never overlaps, whatever its batches say.
    TemplateRow quantities = series;
    // Same batches, but the series is a quantity one, for which no range is compared.
    quantities.IvType = QStringLiteral("Q");
    QVERIFY(!RangeOverlapsStock(s.dm.connection(), quantities, QStringLiteral("A00001"),
                                QStringLiteral("A00001")));
}

void TestVault::cancelHalfWayLeavesNothing() {
    OpenStore s;
    const TemplateRow series = makeTemplate(s.dm, QStringLiteral("PLATES"), QStringLiteral("PL1"));
    receive(s.dm, series, QStringLiteral("1AA000"), QStringLiteral("1AA009"), 10);
    const QString before = tableState(s);
    qint64 asked = 0;
    // 1AB000-1AC999 is 2000 serials. The callback returns false once done reaches 1000, so
    // ReceiveBatch throws Cancelled half way through.
    QVERIFY_THROWS_EXCEPTION(Cancelled,
                             ReceiveBatch(s.dm, series, QStringLiteral("1AB000"),
                                          QStringLiteral("1AC999"), 2000, Clerk, 1,
                                          [&](qint64 done, qint64) {
                                              asked = done;
                                              return done < 1000;
                                          }));
    // The callback was last called with 1000; no further progress was reported after it declined.
    QCOMPARE(asked, 1000);
    QCOMPARE(tableState(s), before);
    // The store goes on working afterwards.
    receive(s.dm, series, QStringLiteral("1AB000"), QStringLiteral("1AB999"), 1000);
}

void TestVault::failurePartWayLeavesNothing() {
    OpenStore s;
    const TemplateRow series = makeTemplate(s.dm, QStringLiteral("PLATES"), QStringLiteral("PL1"));
    const int kept = receive(s.dm, series, QStringLiteral("1AA000"), QStringLiteral("1AA009"), 10);
    const QString before = tableState(s);
    // The history table fails once 600 rows are in: part-way through the items.
    const auto historyFull = [&](int rows) {
        return std::make_unique<test::RefusedWrites>(
            s.dm.connection(), QStringLiteral("historyFull"), QStringLiteral("INSERT"),
            QStringLiteral("IvHistry"), QStringLiteral("(SELECT COUNT(*) FROM IvHistry) >= %1").arg(rows),
            QStringLiteral("history table full"));
    };
    // The kept batch already wrote 10 history rows, so the limit of 600 is reached after 590 of
    // the 1000 new items.
    auto full = historyFull(600);
    QVERIFY_THROWS_EXCEPTION(std::exception,
                             ReceiveBatch(s.dm, series, QStringLiteral("1AB000"),
                                          QStringLiteral("1AB999"), 1000, Clerk, 1));
    QCOMPARE(tableState(s), before);

    // The same for a return and an Update Detail that fail part-way.
    full.reset();
    const int big = receive(s.dm, series, QStringLiteral("1AC000"), QStringLiteral("1AC999"), 1000);
    const QString beforeChanges = tableState(s);
    // After the big receipt there are 10 + 1000 = 1010 history rows; 1600 lets 590 more in, so the
    // return of 1000 items fails part-way. The update then fails at the same point, because the
    // return's rows were rolled back.
    full = historyFull(1600);
    QVERIFY_THROWS_EXCEPTION(std::exception, ReturnBatch(s.dm, big, Clerk));
    QVERIFY_THROWS_EXCEPTION(std::exception,
                             UpdateItemStatus(s.dm, big, itemIds(s, big), QStringLiteral("D"),
                                              Clerk));
    QCOMPARE(tableState(s), beforeChanges);
    // Counts are recomputed and must match the stored columns of both batches.
    verifyCounts(s, big, 1000);
    verifyCounts(s, kept, 10);
}

// --- vault batches ---

void TestVault::deleteBatch() {
    OpenStore s;
    const TemplateRow series = makeTemplate(s.dm, QStringLiteral("PLATES"), QStringLiteral("PL1"));
    const int id = receive(s.dm, series, QStringLiteral("1AA000"), QStringLiteral("1AA009"), 10);
    const int other = receive(s.dm, series, QStringLiteral("1AB000"), QStringLiteral("1AB009"), 10);

    // Id 0 gives an informational answer (warning false), not a warning.
    const auto nothing = CheckDeleteBatch(s.dm.connection(), 0);
    QVERIFY(nothing && !nothing->warning);
    QCOMPARE(nothing->message, QStringLiteral("Nothing to delete"));

    // One damaged item: the batch is in use.
    const int damaged = itemIds(s, id).at(3);
    UpdateItemStatus(s.dm, id, {damaged}, QStringLiteral("D"), Clerk);
    const auto inUse = CheckDeleteBatch(s.dm.connection(), id);
    QVERIFY(inUse && inUse->warning);
    QCOMPARE(inUse->message, QStringLiteral("Cannot delete inventory that is in use"));
    // DeleteBatch checks on its own and throws, and no item is removed.
    QVERIFY_THROWS_EXCEPTION(Error, DeleteBatch(s.dm, id));
    QCOMPARE(ItemsOfBatch(s.dm.connection(), id).size(), 10);

    // Even with counts that were set equal by hand, an item out of "A" keeps the batch.
    Query(s.dm.connection(), QStringLiteral("UPDATE IvMaster SET IvAvailable = IvCount")).exec();
    QVERIFY(CheckDeleteBatch(s.dm.connection(), id));
    // Puts the first batch back to its real 9 available items, so later count checks hold again.
    Query(s.dm.connection(),
          QStringLiteral("UPDATE IvMaster SET IvAvailable = 9 WHERE IvSerialBeg = '1AA000'"))
        .exec();

    // Back to available through Update Detail: deletable again.
    UpdateItemStatus(s.dm, id, {damaged}, QStringLiteral("A"), Clerk);
    QVERIFY(!CheckDeleteBatch(s.dm.connection(), id));
    const int historyBefore = historyRows(s);
    DeleteBatch(s.dm, id);
    QVERIFY(!BatchRow(s.dm.connection(), id));
    // The 10 items left belong to the other batch, so deleting a batch removes its items.
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvDetail"), 10);
    QCOMPARE(historyRows(s), historyBefore); // the history stays
    verifyCounts(s, other, 10);
    // Once the batch is gone its id reports "Nothing to delete", the same as id 0.
    QCOMPARE(CheckDeleteBatch(s.dm.connection(), id)->message, QStringLiteral("Nothing to delete"));

    // A quantity batch has no items and goes whole.
    const TemplateRow titles = makeTemplate(s.dm, QStringLiteral("TITLES"), QStringLiteral("TI1"),
                                            QStringLiteral("Q"), {}, {});
    // A quantity batch of 40 has no items, and it is deleted like any other batch.
    const int counted = receive(s.dm, titles, {}, {}, 40);
    DeleteBatch(s.dm, counted);
    QVERIFY(!BatchRow(s.dm.connection(), counted));
}

void TestVault::returnBatch() {
    OpenStore s;
    const TemplateRow series = makeTemplate(s.dm, QStringLiteral("PLATES"), QStringLiteral("PL1"));
    const int id = receive(s.dm, series, QStringLiteral("1AA000"), QStringLiteral("1AA009"), 10);
    const QList<int> ids = itemIds(s, id);
    // Items 2 and 6 are damaged and stay out of the return.
    UpdateItemStatus(s.dm, id, {ids.at(1), ids.at(5)}, QStringLiteral("D"), Clerk);
    const int historyBefore = historyRows(s);

    // No refusal: the batch still has available items.
    QVERIFY(!CheckReturnBatch(s.dm.connection(), id));
    // Only the 8 items in "A" are returned; the clerk passed here becomes the batch clerk.
    QCOMPARE(ReturnBatch(s.dm, id, QStringLiteral("BOB")), 8);
    const QMap<QString, int> byStatus = ItemCountsByStatus(s.dm.connection(), id);
    QCOMPARE(byStatus.value(QStringLiteral("Q")), 8);
    QCOMPARE(byStatus.value(QStringLiteral("D")), 2);
    QCOMPARE(byStatus.size(), 2);
    verifyCounts(s, id, 10);
    // Available drops to 0 while IvCount keeps the 10 received.
    QCOMPARE(BatchRow(s.dm.connection(), id)->IvAvailable, OptInt(0));
    QCOMPARE(BatchRow(s.dm.connection(), id)->IvClerk, QStringLiteral("BOB"));
    // A history row for each returned item: "A" to "Q", no action.
    QCOMPARE(historyRows(s), historyBefore + 8);
    // Return history has no action code, unlike receiving ('A') and found items ('F').
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvHistry WHERE IvOldStat = 'A' AND IvNewStat = 'Q' "
                     "AND IvAction IS NULL AND IvClerk = 'BOB'"),
             8);

    const auto nothing = CheckReturnBatch(s.dm.connection(), id);
    QVERIFY(nothing && !nothing->warning);
    QCOMPARE(nothing->message, QStringLiteral("Nothing to return"));
    // ReturnBatch throws Error when there is nothing left to return.
    QVERIFY_THROWS_EXCEPTION(Error, ReturnBatch(s.dm, id, Clerk));
    QCOMPARE(CheckReturnBatch(s.dm.connection(), 0)->message, QStringLiteral("Nothing to return"));

    // A quantity batch: only its count goes to 0.
    const TemplateRow titles = makeTemplate(s.dm, QStringLiteral("TITLES"), QStringLiteral("TI1"),
                                            QStringLiteral("Q"), {}, {});
    const int counted = receive(s.dm, titles, {}, {}, 40);
    // A quantity batch returns no items, yet its available count goes to 0 while its count stays
    // 40.
    QCOMPARE(ReturnBatch(s.dm, counted, Clerk), 0);
    QCOMPARE(BatchRow(s.dm.connection(), counted)->IvAvailable, OptInt(0));
    QCOMPARE(BatchRow(s.dm.connection(), counted)->IvCount, OptInt(40));
}

void TestVault::updateDetail() {
    OpenStore s;
    const TemplateRow series = makeTemplate(s.dm, QStringLiteral("PLATES"), QStringLiteral("PL1"));
    const int id = receive(s.dm, series, QStringLiteral("1AA000"), QStringLiteral("1AA009"), 10);
    const QList<int> ids = itemIds(s, id);

    // Missing, then found again: the history says "L" then "F".
    StatusUpdate update = UpdateItemStatus(s.dm, id, {ids.at(7), ids.at(2)},
                                           QStringLiteral("M"), QStringLiteral("SUPPORT"));
    QCOMPARE(update.changed, 2);
    // The result gives how many items changed and the recounted available: 10 - 2 = 8.
    QCOMPARE(update.available, 8);
    verifyCounts(s, id, 10);
    QCOMPARE(BatchRow(s.dm.connection(), id)->IvClerk, QStringLiteral("SUPPORT"));
    // The items are posted in the order of selection.
    QCOMPARE(s.count("SELECT IvDetailID FROM IvHistry WHERE IvNewStat = 'M' "
                     "ORDER BY HistoryIdCode LIMIT 1"),
             ids.at(7));

    // Selecting a missing item, an available one and the same missing item twice: the
    // available one is unchanged and gets no history row.
    const int historyBefore = historyRows(s);
    // Item 3 is missing, item 5 is available, and item 3 appears again. Only the first occurrence
    // changes status; the rest are already "A" and are skipped with no history row.
    update = UpdateItemStatus(s.dm, id, {ids.at(2), ids.at(4), ids.at(2)}, QStringLiteral("A"),
                              Clerk);
    QCOMPARE(update.changed, 1);
    QCOMPARE(update.available, 9);
    QCOMPARE(historyRows(s), historyBefore + 1);
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvHistry WHERE IvOldStat = 'M' AND IvNewStat = 'A' "
                     "AND IvAction = 'F'"),
             1);
    verifyCounts(s, id, 10);

    // Nothing to change still recounts a stale count.
    Query(s.dm.connection(), QStringLiteral("UPDATE IvMaster SET IvAvailable = 3")).exec();
    update = UpdateItemStatus(s.dm, id, {ids.at(0)}, QStringLiteral("A"), Clerk);
    QCOMPARE(update.changed, 0);
    // 9 items are really in "A" (item 8 is still missing), so 3 is corrected to 9.
    QCOMPARE(update.available, 9);
    verifyCounts(s, id, 10);

    // Every vault line writes its letter.
    for (const StatusLine& line : VaultStatusLines()) {
        // Moves all 10 items to the line's letter, then checks all 10 carry it and the counts
        // still agree.
        UpdateItemStatus(s.dm, id, ids, line.letter, Clerk);
        QCOMPARE(ItemCountsByStatus(s.dm.connection(), id).value(line.letter), 10);
        verifyCounts(s, id, 10);
    }
    // Re-posting an item keeps what Update Detail does not change.
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvDetail WHERE IvGroupID = -1 AND IvDealerID IS NULL"),
             10);
    for (const DetailRow& item : ItemsOfBatch(s.dm.connection(), id))
        QCOMPARE(item.IvRcvdDate, QDate::currentDate());
    // The vault offers 7 status lines in a fixed order; the fourth line's text is checked.
    QCOMPARE(VaultStatusLines().size(), 7);
    QCOMPARE(VaultStatusLines().at(3).line, QStringLiteral("Pending Damaged"));
}

void TestVault::updateDetailRefusesForeignItemsAndLetters() {
    OpenStore s;
    const TemplateRow series = makeTemplate(s.dm, QStringLiteral("PLATES"), QStringLiteral("PL1"));
    const int id = receive(s.dm, series, QStringLiteral("1AA000"), QStringLiteral("1AA009"), 10);
    const int other = receive(s.dm, series, QStringLiteral("1AB000"), QStringLiteral("1AB009"), 10);
    const QString before = tableState(s);
    // The first item changes before the foreign one is met: it must not stay changed.
    QVERIFY_THROWS_EXCEPTION(Error, UpdateItemStatus(s.dm, id,
                                                     {itemIds(s, id).at(0), itemIds(s, other).at(0)},
                                                     QStringLiteral("D"), Clerk));
    // "S" is not accepted as a vault status letter.
    QVERIFY_THROWS_EXCEPTION(Error, UpdateItemStatus(s.dm, id, itemIds(s, id),
                                                     QStringLiteral("S"), Clerk));
    // An empty letter is refused as well.
    QVERIFY_THROWS_EXCEPTION(Error, UpdateItemStatus(s.dm, id, itemIds(s, id), QString(), Clerk));
    QCOMPARE(tableState(s), before);
    // An empty selection changes nothing.
    QCOMPARE(UpdateItemStatus(s.dm, id, {}, QStringLiteral("D"), Clerk).changed, 0);
    QCOMPARE(tableState(s), before);
}

void TestVault::cancelledUpdateLeavesNothing() {
    OpenStore s;
    const TemplateRow series = makeTemplate(s.dm, QStringLiteral("PLATES"), QStringLiteral("PL1"));
    // 1AA000-1AA999 is 1000 items.
    const int id = receive(s.dm, series, QStringLiteral("1AA000"), QStringLiteral("1AA999"), 1000);
    const QString before = tableState(s);
    // The callback continues while done * 2 < total, so with 1000 items it declines at 500, half
    // way.
    QVERIFY_THROWS_EXCEPTION(Cancelled, UpdateItemStatus(s.dm, id, itemIds(s, id),
                                                         QStringLiteral("K"), Clerk,
                                                         [](qint64 done, qint64 total) {
                                                             return done * 2 < total;
                                                         }));
    QCOMPARE(tableState(s), before);
    // Returns true only on the first call (done 0) and declines at the next, so the return is
    // cancelled early and leaves nothing behind.
    QVERIFY_THROWS_EXCEPTION(Cancelled, ReturnBatch(s.dm, id, Clerk, [](qint64 done, qint64) {
                                 return done == 0;
                             }));
    QCOMPARE(tableState(s), before);
}

void TestVault::searchAndAvailableCount() {
    OpenStore s;
    const TemplateRow plates = makeTemplate(s.dm, QStringLiteral("PLATES"), QStringLiteral("PL1"));
    const TemplateRow others = makeTemplate(s.dm, QStringLiteral("STICKERS"),
                                            QStringLiteral("ST1"), QStringLiteral("D"),
                                            QStringLiteral("A99999"), QStringLiteral("C99999"),
                                            QString());
    const TemplateRow empty = makeTemplate(s.dm, QStringLiteral("EMPTY"), QStringLiteral("EM1"));
    // Plates get two batches, 10 + 5 items; the stickers batch belongs to another series.
    const int a = receive(s.dm, plates, QStringLiteral("1AA000"), QStringLiteral("1AA009"), 10);
    receive(s.dm, plates, QStringLiteral("1AB000"), QStringLiteral("1AB004"), 5);
    const int b = receive(s.dm, others, QStringLiteral("B00001"), QStringLiteral("B00020"), 20);

    UpdateItemStatus(s.dm, a, {itemIds(s, a).at(0)}, QStringLiteral("D"), Clerk);
    const SeriesAvailable available = AvailableOfSeries(s.dm.connection(), plates.TemplateIdCode);
    // 15 plate items minus the one damaged gives 14; the 20 sticker items are not counted.
    QCOMPARE(available.count, 14);
    QCOMPARE(AvailableCountText(available.count, available.description),
             QStringLiteral("14 PLATES Available"));
    // A series without batches: 0 and no description.
    const SeriesAvailable none = AvailableOfSeries(s.dm.connection(), empty.TemplateIdCode);
    // With no batches the description is empty, which leaves two spaces between the count and
    // "Available".
    QCOMPARE(AvailableCountText(none.count, none.description), QStringLiteral("0  Available"));

    const auto hit = FindSerial(s.dm.connection(), QStringLiteral("B00013"));
    QVERIFY(hit);
    QCOMPARE(hit->masterId, b);
    QCOMPARE(hit->templateId, others.TemplateIdCode);
    QCOMPARE(hit->serial, QStringLiteral("B00013"));
    // B00013 is the 13th serial from B00001, so it is index 12 in the batch's item list.
    QCOMPARE(hit->detailId, itemIds(s, b).at(12));
    // Exact only: no pattern, no leading part.
    QVERIFY(!FindSerial(s.dm.connection(), QStringLiteral("B0001%")));
    QVERIFY(!FindSerial(s.dm.connection(), QStringLiteral("B0001")));
    // A string made of quotes and OR finds nothing; the serial is compared as plain text.
    QVERIFY(!FindSerial(s.dm.connection(), QStringLiteral("\" OR \"\"=\"")));
    // The not-found text is "Can't find " followed by the serial searched for.
    QCOMPARE(CantFindText(QStringLiteral("ZZ1")), QStringLiteral("Can't find ZZ1"));
}

void TestVault::questionTexts() {
    QCOMPARE(DeleteBatchQuestion(QStringLiteral("PLATES"), QStringLiteral("1AA000"),
                                 QStringLiteral("1AA009")),
             QStringLiteral("Delete ?\n\nPLATES\n1AA000 - 1AA009"));
    // With a count of 1 the text reads "1 available item goes".
    QCOMPARE(ReturnBatchQuestion(Special, QStringLiteral("N/A"), QStringLiteral("N/A"), 1),
             QStringLiteral("Return all remaining available to DMV?\n\nJOHN'S \"SPECIAL\"\n"
                            "N/A - N/A\n\n1 available item goes back to the DMV (status Pending "
                            "Returned)."));
    // Without a chosen template, save stays disabled whatever is typed.
    QVERIFY(!ReceiptSaveEnabled(std::nullopt, QStringLiteral("1"), QStringLiteral("2"), 3));
    TemplateRow d;
    d.IvType = QStringLiteral("D");
    TemplateRow q;
    q.IvType = QStringLiteral("Q");
    QVERIFY(ReceiptSaveEnabled(d, QStringLiteral("1"), QStringLiteral("2"), 3));
    // A detail series needs both serials and a quantity above 0.
    QVERIFY(!ReceiptSaveEnabled(d, QStringLiteral("1"), QString(), 3));
    QVERIFY(!ReceiptSaveEnabled(d, QStringLiteral("1"), QStringLiteral("2"), 0));
    // A quantity series needs only the quantity.
    QVERIFY(ReceiptSaveEnabled(q, QString(), QString(), 1));
}

QTEST_GUILESS_MAIN(TestVault)
#include "tst_vault.moc"
