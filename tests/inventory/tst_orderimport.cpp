// The import of the host's order file: records into order lines, the stop at a bad record with
// the file cut down to the rest, and mangled files.
#include "OpenStore.h"
#include "store/Query.h"

#include "inventory/core/OrderImport.h"
#include "store/AppliedFiles.h"
#include "store/Ovra.h"
#include "store/PlainRows.h"
#include "toolkit/core/Error.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace brl;
using brl::test::OpenStore;

namespace {

// Passed to the import as today's date, so a record with an empty date field gets this day no
// matter when the tests run.
const QDate Today(2026, 12, 13);

// The text of one record's fields, in aggregate order: dealer code, tag, quantity, then licence,
// clerk, PO number and date, which have defaults. Passing {} for a defaulted field gives an empty
// string, which overrides the default.
struct RecordFields {
    QString cmf, tag, qty, mvs = QStringLiteral("MVS123"), clerk = QStringLiteral("HOSTCLK"),
                           po = QStringLiteral("PO1"), date = QStringLiteral("20261201");
};

// Builds one fixed-width record: OvraRecordSize blanks with each field written at its index by
// WriteOvraField. Field 0 is "ORDER", and fields 1 and 5 to 8 stay blank. The bytes are Latin-1
// with no line ending, so callers add line breaks.
QByteArray record(const RecordFields& f) {
    QString r(OvraRecordSize, QLatin1Char(' '));
    WriteOvraField(r, 0, QStringLiteral("ORDER"));
    WriteOvraField(r, 2, f.cmf);
    WriteOvraField(r, 3, f.tag);
    WriteOvraField(r, 4, f.qty);
    WriteOvraField(r, 9, f.mvs);
    WriteOvraField(r, 10, f.clerk);
    WriteOvraField(r, 11, f.po);
    WriteOvraField(r, 12, f.date);
    return r.toLatin1();
}

// A record that imports cleanly against Store's fixtures and differs for each n. Odd n gives CMF-B
// and even n gives CMF-A. A multiple of 3 gives ST1 and anything else gives PL1. The quantity is
// n+1, and the date keeps its default. For example, good(3) is CMF-B, ST1, quantity 4, PO3.
QByteArray good(int n) {
    return record({n % 2 ? QStringLiteral("CMF-B") : QStringLiteral("CMF-A"),
                   n % 3 ? QStringLiteral("PL1") : QStringLiteral("ST1"), QString::number(n + 1),
                   QStringLiteral("MVS%1").arg(n), QStringLiteral("CLK%1").arg(n),
                   QStringLiteral("PO%1").arg(n)});
}

// Dealers CMF-A and CMF-B, series PL1 (with two vault batches) and ST1 (with none).
struct Store : OpenStore {
    // Ids returned by the inserts, used to check the foreign keys that imported lines carry.
    int dealerA = 0, dealerB = 0, plates = 0, stickers = 0, firstPlateBatch = 0;

    // firstPlateBatch is kept because a PL1 line is expected to point at the first of the two
    // batches. The second batch's id is never needed.
    Store() {
        dealerA = dealer(QStringLiteral("CMF-A"), QStringLiteral("Alpha Motors"));
        dealerB = dealer(QStringLiteral("CMF-B"), QStringLiteral("Beta Cars"));
        plates = series(QStringLiteral("PLATES"), QStringLiteral("PL1"));
        stickers = series(QStringLiteral("STICKERS"), QStringLiteral("ST1"));
        firstPlateBatch = batch(plates, QStringLiteral("1AA000"));
        batch(plates, QStringLiteral("1AB000"));
    }
    // Inserts a dealer row and returns its id. The import matches a record's field 2 against
    // QelCode: goodFileBecomesOrderLines expects a CMF-B record to get dealerB's id.
    int dealer(const QString& code, const QString& name) {
        DealerRow d;
        d.QelCode = code;
        d.Name = name;
        return postRow(dm.connection(), d);
    }
    // Posts a series of type "D". The tag code is what record field 3 is matched against, and
    // IvDescription is copied into each order line. This is public because
    // laterImportResumesAtTheBadRecord adds a series between imports.
    int series(const QString& description, const QString& tag) {
        TemplateRow t;
        t.IvDescription = description;
        t.IvTagCode = tag;
        t.IvType = QStringLiteral("D");
        return dm.postTemplate(t);
    }
    // A vault batch holding one serial: first equals last, with a count and availability of 1.
    int batch(int templateId, const QString& first) {
        MasterRow m;
        m.TemplateID = templateId;
        m.IvSerialBeg = first;
        m.IvSerialEnd = first;
        m.IvCount = 1;
        m.IvAvailable = 1;
        return dm.postBatch(m, QStringLiteral("TESTER"));
    }
    QString orderFile() const { return OrderFilePath(folder.dirs().ReportsDir); }
    // Replaces the whole file. A failed open or a short write aborts the run, so a test never
    // continues on a partial fixture. It is also called from inside a progress callback to change
    // the file mid-import.
    void writeOrderFile(const QByteArray& bytes) const {
        QFile f(orderFile());
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write the order file");
    }
    // Returns empty bytes when the file cannot be opened, so a deleted file reads the same as an
    // empty one. Tests that need to tell them apart also check QFile::exists.
    QByteArray orderFileBytes() const {
        QFile f(orderFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QList<OrderRow> lines() { return selectRows<OrderRow>(dm.connection()); }
    // Runs the real import on this store's connection and reports folder with the fixed Today. The
    // progress callback receives (done, total), and tests return false from it to cancel.
    OrderImportOutcome import(const Progress& progress = noProgress()) {
        return ImportOrderFile(dm.connection(), folder.dirs().ReportsDir, progress, Today);
    }
};

// Joins the records with lineEnd and, if asked, adds one more lineEnd. For example, {a,b} with
// "\n" and true gives "a\nb\n". An empty list stays empty instead of becoming a lone line break.
QByteArray joined(const QList<QByteArray>& records, const QByteArray& lineEnd, bool finalBreak) {
    QByteArray bytes = records.join(lineEnd);
    if (finalBreak && !records.isEmpty())
        bytes += lineEnd;
    return bytes;
}

} // namespace

// Each _data slot supplies table rows to the slot of the same name.
class TestOrderImport : public QObject {
    Q_OBJECT

private slots:
    void goodFileBecomesOrderLines_data();
    void goodFileBecomesOrderLines();
    void badRecordStopsWithTheRestKept_data();
    void badRecordStopsWithTheRestKept();
    void laterImportResumesAtTheBadRecord();
    void trimmedRecordsReadAsPadded();
    void cancelStoresNothing();
    void importCutOffAfterCommitIsFinished_data();
    void importCutOffAfterCommitIsFinished();
    void fileChangedMeanwhileStoresNothing();
    void mangledFiles();
};

// The rows vary the line ending, whether the last record ends in a break, and junk between the
// first two records. In the last row "\r\n\n" follows a "\n", giving one empty CRLF line and one
// empty LF line, and neither may count as a record.
void TestOrderImport::goodFileBecomesOrderLines_data() {
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<bool>("finalBreak");
    QTest::addColumn<QByteArray>("between"); // put between the first two records
    QTest::newRow("CR LF") << QByteArray("\r\n") << true << QByteArray();
    QTest::newRow("LF") << QByteArray("\n") << true << QByteArray();
    QTest::newRow("no final line break") << QByteArray("\r\n") << false << QByteArray();
    QTest::newRow("blank lines are no records") << QByteArray("\n") << true << QByteArray("\r\n\n");
}

void TestOrderImport::goodFileBecomesOrderLines() {
    QFETCH(QByteArray, lineEnd);
    QFETCH(bool, finalBreak);
    QFETCH(QByteArray, between);
    Store s;
    // The quantity "00025" must be read as 25 despite its leading zeros, and the date 20261130
    // must replace the default.
    const QByteArray first = record({QStringLiteral("CMF-B"), QStringLiteral("PL1"),
                                     QStringLiteral("00025"), QStringLiteral("LIC-77"),
                                     QStringLiteral("HOSTCLK"), QStringLiteral("1234567"),
                                     QStringLiteral("20261130")});
    // The {} entries blank the licence, clerk and date, overriding RecordFields' defaults. The
    // blank date must come back as Today.
    const QByteArray second = record({QStringLiteral("CMF-A"), QStringLiteral("ST1"),
                                      QStringLiteral("7"), {}, {}, QStringLiteral("88"), {}});
    s.writeOrderFile(first + lineEnd + between
                     + joined({second, good(3)}, lineEnd, finalBreak));

    const OrderImportOutcome outcome = s.import();
    // On failure, the message shows the import's error and detail.
    QVERIFY2(!outcome.stopped(), qPrintable(outcome.error + QLatin1Char(' ') + outcome.detail));
    QCOMPARE(outcome.stored, 3);
    QVERIFY(outcome.fileDeleted);
    QVERIFY(!QFile::exists(s.orderFile()));

    const QList<OrderRow> rows = s.lines();
    QCOMPARE(rows.size(), 3);
    const OrderRow& a = rows[0];
    QCOMPARE(a.DealerID, s.dealerB);
    QCOMPARE(a.CMF, QStringLiteral("CMF-B"));
    QCOMPARE(a.IvTagCode, QStringLiteral("PL1"));
    QCOMPARE(a.IvTemplateID, s.plates);
    QCOMPARE(a.IvDescription, QStringLiteral("PLATES"));
    // PL1 has two batches, and the line must point at the first one posted.
    QCOMPARE(a.IvMasterID, s.firstPlateBatch);
    QCOMPARE(a.OrderQty, OptInt(25));
    QCOMPARE(a.OrderDate, QDate(2026, 11, 30));
    QCOMPARE(a.MVSDealerID, QStringLiteral("LIC-77"));
    QCOMPARE(a.ClerkID, QStringLiteral("HOSTCLK"));
    QCOMPARE(a.POnum, QStringLiteral("1234567"));
    // The import fills only order-side fields. Ship, back-order and serial fields stay unset.
    QCOMPARE(a.ShipQty, OptInt());
    QCOMPARE(a.BackOrderQty, OptInt());
    QVERIFY(a.ShipDate.isNull() && a.OrderChangeFlag.isEmpty() && a.IvSerialBeg.isEmpty());
    // A series without a vault batch, an empty date (today), no licence or clerk.
    const OrderRow& b = rows[1];
    QCOMPARE(b.DealerID, s.dealerA);
    QCOMPARE(b.IvTemplateID, s.stickers);
    QCOMPARE(b.IvMasterID, 0);
    QCOMPARE(b.OrderQty, OptInt(7));
    QCOMPARE(b.OrderDate, Today);
    QVERIFY(b.MVSDealerID.isEmpty() && b.ClerkID.isEmpty());
}

// Each bad record is a valid CMF-A/PL1/quantity-5 record with one change. Failed lookups give
// messages that name the value. Any malformed field or byte gives the same generic failure text.
void TestOrderImport::badRecordStopsWithTheRestKept_data() {
    QTest::addColumn<QByteArray>("bad");
    QTest::addColumn<QString>("error");
    const auto with = [](auto change) {
        RecordFields f{QStringLiteral("CMF-A"), QStringLiteral("PL1"), QStringLiteral("5")};
        change(f);
        return record(f);
    };
    const QString failure = QStringLiteral("Add to IvOrders failure");
    // Supplies rows whose bad record fails a dealer or series lookup, or has a malformed field,
    // long length or stray byte.
    QTest::newRow("unknown tag code")
        << with([](RecordFields& f) { f.tag = QStringLiteral("ZZ9"); })
        << QStringLiteral("Invalid Tag Code:ZZ9");
    QTest::newRow("unknown dealer code")
        << with([](RecordFields& f) { f.cmf = QStringLiteral("NOPE"); })
        << QStringLiteral("Invalid CMF:NOPE");
    QTest::newRow("no dealer code") << with([](RecordFields& f) { f.cmf.clear(); })
                                    << QStringLiteral("Invalid CMF:");
    // The dealer is looked up before the series.
    QTest::newRow("both unknown") << with([](RecordFields& f) {
        f.cmf = QStringLiteral("NOPE");
        f.tag = QStringLiteral("ZZ9");
    }) << QStringLiteral("Invalid CMF:NOPE");
    // The letter O in place of a zero, so the quantity is not a number.
    QTest::newRow("quantity not a number")
        << with([](RecordFields& f) { f.qty = QStringLiteral("1O"); }) << failure;
    QTest::newRow("no quantity") << with([](RecordFields& f) { f.qty.clear(); }) << failure;
    QTest::newRow("date not a number")
        << with([](RecordFields& f) { f.date = QStringLiteral("2026DEC1"); }) << failure;
    // All digits, but month 13 and day 40 make no date.
    QTest::newRow("date not a day")
        << with([](RecordFields& f) { f.date = QStringLiteral("20261340"); }) << failure;
    // One blank past OvraRecordSize.
    QTest::newRow("long record") << good(2) + ' ' << failure;
    // Bytes are overwritten at fixed offsets inside an otherwise good record.
    QByteArray nul = good(2);
    nul[60] = '\0';
    QTest::newRow("NUL byte") << nul << failure;
    QByteArray latin = good(2);
    latin[20] = '\xe9';
    QTest::newRow("non-ASCII byte") << latin << failure;
    QByteArray tab = good(2);
    tab[3] = '\t';
    QTest::newRow("control character") << tab << failure;
}

// The bad record is third of five. The import must store the two before it, report record 3, and
// leave the file holding exactly the bad record and everything after it, CRLFs included.
void TestOrderImport::badRecordStopsWithTheRestKept() {
    QFETCH(QByteArray, bad);
    QFETCH(QString, error);
    Store s;
    const QByteArray rest = bad + "\r\n" + good(3) + "\r\n" + good(4);
    s.writeOrderFile(good(0) + "\r\n" + good(1) + "\r\n" + rest);

    const OrderImportOutcome outcome = s.import();
    QCOMPARE(outcome.error, error);
    QCOMPARE(outcome.recordNumber, 3);
    QCOMPARE(outcome.stored, 2);
    QVERIFY(!outcome.fileDeleted);
    QCOMPARE(s.lines().size(), 2);
    // The second stored line is good(1), whose PO number is PO1.
    QCOMPARE(s.lines().at(1).POnum, QStringLiteral("PO1"));
    QCOMPARE(s.orderFileBytes(), rest);
    // Written back in place: nothing else is left in the folder.
    QCOMPARE(QDir(s.folder.dirs().ReportsDir).entryList(QDir::Files | QDir::Hidden),
             QStringList{QLatin1String(OrderFileName)});
}

void TestOrderImport::trimmedRecordsReadAsPadded() {
    // A host or an ASCII transfer that trims trailing blanks: every record is shorter than
    // 144 characters, one down to its quantity field. They store what the whole records do.
    const auto trimmed = [](QByteArray r) {
        while (r.endsWith(' '))
            r.chop(1);
        return r;
    };
    // Licence, clerk, PO and date are blank, so trimming cuts this record right after its quantity
    // field.
    const QByteArray shortest = trimmed(
        record({QStringLiteral("CMF-A"), QStringLiteral("PL1"), QStringLiteral("9"), {}, {}, {}, {}}));
    QVERIFY(shortest.size() < 40);
    // A reference store fed the same records at full length. The shortest record is padded back
    // with blanks.
    Store whole;
    whole.writeOrderFile(joined({good(0), good(1), good(2), shortest.leftJustified(OvraRecordSize, ' ')},
                                "\r\n", true));
    QVERIFY(!whole.import().stopped());
    Store cut;
    cut.writeOrderFile(joined({trimmed(good(0)), trimmed(good(1)), trimmed(good(2)), shortest},
                              "\r\n", true));
    // Confirms trimming really shortened a good record; otherwise the comparison below would prove
    // nothing.
    QVERIFY(trimmed(good(0)).size() < OvraRecordSize);
    const OrderImportOutcome outcome = cut.import();
    QVERIFY2(!outcome.stopped(), qPrintable(outcome.error + QLatin1Char(' ') + outcome.detail));
    QCOMPARE(outcome.stored, 4);
    QVERIFY(!QFile::exists(cut.orderFile()));
    const QList<OrderRow> expected = whole.lines(), rows = cut.lines();
    QCOMPARE(rows.size(), 4);
    // Field-by-field comparison with the padded import. Ids are left out of the comparison.
    for (int k = 0; k < rows.size(); ++k) {
        QCOMPARE(rows[k].CMF, expected[k].CMF);
        QCOMPARE(rows[k].IvTagCode, expected[k].IvTagCode);
        QCOMPARE(rows[k].OrderQty, expected[k].OrderQty);
        QCOMPARE(rows[k].POnum, expected[k].POnum);
        QCOMPARE(rows[k].ClerkID, expected[k].ClerkID);
        QCOMPARE(rows[k].MVSDealerID, expected[k].MVSDealerID);
        QCOMPARE(rows[k].OrderDate, expected[k].OrderDate);
    }
    // Longer than a record, a control byte or a non-ASCII byte in a short one still stop.
    for (const QByteArray& bad : {good(2) + ' ', trimmed(good(2)) + '\t', trimmed(good(2)) + '\xe9'}) {
        // Each bad second record must stop the import at record 2 with one line stored.
        Store s;
        s.writeOrderFile(good(0) + "\r\n" + bad + "\r\n");
        const OrderImportOutcome stop = s.import();
        QCOMPARE(stop.recordNumber, 2);
        QCOMPARE(stop.stored, 1);
    }
}

// The first import stops at the unknown tag NEW and cuts the file to start there. A second import
// stops at record 1, stores nothing and leaves the bytes untouched. After the series exists, a
// third import stores the last two records and deletes the file.
void TestOrderImport::laterImportResumesAtTheBadRecord() {
    Store s;
    const QByteArray unknown = record({QStringLiteral("CMF-A"), QStringLiteral("NEW"), QStringLiteral("9")});
    s.writeOrderFile(good(0) + '\n' + good(1) + '\n' + unknown + '\n' + good(3) + '\n');
    QCOMPARE(s.import().error, QStringLiteral("Invalid Tag Code:NEW"));
    const QByteArray second = s.orderFileBytes();
    QCOMPARE(second, unknown + '\n' + good(3) + '\n');

    // An import that stops at its first record stores nothing and keeps the file whole.
    const OrderImportOutcome again = s.import();
    QCOMPARE(again.stored, 0);
    QCOMPARE(again.recordNumber, 1);
    QCOMPARE(s.orderFileBytes(), second);

    // Adding the NEW series makes the kept first record valid.
    s.series(QStringLiteral("NEW SERIES"), QStringLiteral("NEW"));
    const OrderImportOutcome resumed = s.import();
    QVERIFY(!resumed.stopped());
    QCOMPARE(resumed.stored, 2);
    QVERIFY(!QFile::exists(s.orderFile()));
    // Two lines from the first import and two from the resumed one give 4.
    QCOMPARE(s.count("SELECT COUNT(*) FROM IvOrders"), 4);
    // The third line is the record that first failed, now carrying the new series' description.
    QCOMPARE(s.lines().at(2).IvDescription, QStringLiteral("NEW SERIES"));
}

// The state a process leaves when it dies between the import's commit and its file step: the
// lines and the record of the file are stored, the file is still whole. The next import
// finishes the file (removed, or cut down to the bad record) and stores nothing twice.
void TestOrderImport::importCutOffAfterCommitIsFinished_data() {
    // badLine is the 1-based position of a record with the unknown dealer NOBODY, or 0 for none.
    QTest::addColumn<int>("badLine"); // 0: none
    QTest::newRow("every record stored") << 0;
    QTest::newRow("stopped at line 11") << 11;
}

// The first normal import gives the stored count and the leftover bytes. The test then restores
// the whole file and records it as applied, reproducing the state of a process that died after its
// commit.
void TestOrderImport::importCutOffAfterCommitIsFinished() {
    QFETCH(int, badLine);
    Store s;
    QList<QByteArray> records;
    // good(1) through good(20), except at badLine.
    for (int n = 1; n <= 20; ++n)
        records << (n == badLine ? record({QStringLiteral("NOBODY"), QStringLiteral("PL1"),
                                           QStringLiteral("1")})
                                 : good(n));
    const QByteArray bytes = joined(records, "\r\n", true);
    s.writeOrderFile(bytes);
    const OrderImportOutcome first = s.import();
    const int stored = badLine ? badLine - 1 : 20;
    QCOMPARE(first.stored, stored);
    const QByteArray rest = s.orderFileBytes();

    s.writeOrderFile(bytes);
    // Describes the whole file by its size and digest, with the records stored and the offset of
    // bytes consumed. With no bad line the file was deleted and rest is empty, so the offset is
    // the whole size.
    AppliedFile applied;
    applied.kind = QLatin1String(AppliedOrderFile);
    applied.fileName = QLatin1String(OrderFileName);
    applied.size = bytes.size();
    applied.sha256 = contentDigest(bytes);
    applied.records = stored;
    applied.offset = bytes.size() - rest.size();
    applied.place = AppliedFilePlace(s.folder.dirs().ReportsDir);
    RecordAppliedFile(s.dm.connection(), applied);

    // The import must find the entry, finish the file step, and leave the line count unchanged, so
    // nothing is stored twice. The applied-file list is then emptied.
    const OrderImportOutcome next = s.import();
    QCOMPARE(next.finishedEarlier.size(), 1);
    QCOMPARE(s.lines().size(), stored);
    QCOMPARE(s.orderFileBytes(), rest);
    QCOMPARE(QFile::exists(s.orderFile()), badLine != 0);
    QVERIFY(AppliedFiles(s.dm.connection()).isEmpty());
    if (badLine) { // the rest stops again at its first record, storing nothing
        QCOMPARE(next.recordNumber, 1);
        QCOMPARE(next.stored, 0);
    }
}

// The callback returns true for done 1 and 2 and false at 3, and it demands a total of 4, the
// record count. The cancel must throw Cancelled, store no lines and leave the file byte for byte.
void TestOrderImport::cancelStoresNothing() {
    Store s;
    const QByteArray bytes = joined({good(0), good(1), good(2), good(3)}, "\n", true);
    s.writeOrderFile(bytes);
    QList<qint64> heard;
    const auto stopAtThird = [&heard](qint64 done, qint64 total) {
        heard << done;
        return done < 3 && total == 4;
    };
    QVERIFY_THROWS_EXCEPTION(Cancelled, s.import(stopAtThird));
    QCOMPARE(heard, (QList<qint64>{1, 2, 3}));
    QCOMPARE(s.lines().size(), 0);
    QCOMPARE(s.orderFileBytes(), bytes);
}

// After two records the callback rewrites the file with other content. The import must throw
// Error, store nothing, and leave the newer file as written rather than cutting it.
void TestOrderImport::fileChangedMeanwhileStoresNothing() {
    Store s;
    s.writeOrderFile(joined({good(0), good(1), good(2)}, "\n", true));
    const QByteArray newer = joined({good(4), good(5)}, "\n", true);
    const auto hostWritesAgain = [&s, &newer](qint64 done, qint64) {
        if (done == 2)
            s.writeOrderFile(newer);
        // Always returns true, so only the rewrite, never a cancel, can stop the import.
        return true;
    };
    QVERIFY_THROWS_EXCEPTION(Error, s.import(hostWritesAgain));
    QCOMPARE(s.lines().size(), 0);
    QCOMPARE(s.orderFileBytes(), newer);
}

// Hundreds of files cut, flipped, broken and stretched at random (fixed seeds): the import
// never crashes, stores exactly the records before the one it stops at, each one whole, and
// leaves the file holding exactly the records from that one on.
void TestOrderImport::mangledFiles() {
    // One store is reused for all seeds. Its lines are deleted before each import, and the file is
    // overwritten.
    Store s;
    QList<QByteArray> goodRecords;
    for (int n = 0; n < 6; ++n)
        goodRecords << good(n);

    int stops = 0, wholeFiles = 0;
    // Fixed seeds let any failure be reproduced from the seed printed in its message.
    for (quint32 seed = 1; seed <= 300; ++seed) {
        QRandomGenerator random(seed);
        QByteArray bytes = joined(goodRecords, random.bounded(2) ? "\r\n" : "\n", random.bounded(2));
        // Makes 1 to 3 changes, stopping early once the bytes are empty, since bounded() needs a
        // nonzero size.
        const int mutations = 1 + random.bounded(3);
        for (int m = 0; m < mutations && !bytes.isEmpty(); ++m) {
            const qsizetype at = random.bounded(int(bytes.size()));
            // The changes are: truncate, overwrite a byte with any value, insert a line break that
            // splits a record, insert a run of 5000 to 24999 X's, delete 1 to 200 bytes, copy up
            // to 150 bytes from elsewhere, or empty the file.
            switch (random.bounded(7)) {
            case 0: bytes.truncate(at); break;
            case 1: bytes[at] = char(random.bounded(256)); break;
            case 2: bytes.insert(at, random.bounded(2) ? "\n" : "\r\n"); break;
            case 3: bytes.insert(at, QByteArray(5000 + random.bounded(20000), 'X')); break;
            case 4: bytes.remove(at, 1 + random.bounded(200)); break;
            case 5: bytes.insert(at, bytes.mid(random.bounded(int(bytes.size())), 150)); break;
            case 6: bytes.clear(); break;
            }
        }
        s.writeOrderFile(bytes);
        // Removes the previous seed's lines so the rows checked come only from this import.
        QVERIFY(Query(s.dm.connection(), QStringLiteral("DELETE FROM IvOrders")).exec() >= 0);

        OrderImportOutcome outcome;
        // Any exception fails the test, naming the seed.
        try {
            outcome = s.import();
        } catch (const std::exception& e) {
            QFAIL(qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(errorText(e))));
        }

        // The file's lines as the host wrote them: where each starts and its text.
        QList<qsizetype> starts;
        QList<QByteArray> texts;
        // Splits on '\n' and drops one trailing '\r'. For example, "a\r\nb\n" gives starts 0 and 3
        // and texts a and b. A final break adds no empty line.
        for (qsizetype p = 0; p < bytes.size();) {
            const qsizetype end = bytes.indexOf('\n', p);
            const qsizetype stop = end < 0 ? bytes.size() : end;
            starts << p;
            texts << (bytes.mid(p, stop - p).endsWith('\r') ? bytes.mid(p, stop - p - 1)
                                                            : bytes.mid(p, stop - p));
            p = stop + 1;
        }
        // recordNumber is used as a 1-based line number that counts blank lines, while blank lines
        // are left out of the stored records.
        const int lastLine = outcome.stopped() ? outcome.recordNumber - 1 : int(texts.size());
        QList<QByteArray> storedRecords;
        for (int k = 0; k < lastLine; ++k)
            if (!texts[k].isEmpty())
                storedRecords << texts[k];

        const QString where = QStringLiteral("seed %1").arg(seed);
        QVERIFY2(outcome.stored == storedRecords.size(), qPrintable(where));
        const QList<OrderRow> rows = s.lines();
        QVERIFY2(rows.size() == storedRecords.size(), qPrintable(where));
        for (int k = 0; k < rows.size(); ++k) {
            // Only whole records of plain text get in, each stored whole.
            const QByteArray& record = storedRecords[k];
            // A stored record must fit OvraRecordSize and hold only printable ASCII, 0x20 to 0x7e.
            QVERIFY2(record.size() <= OvraRecordSize
                         && std::all_of(record.begin(), record.end(),
                                        [](char c) { return c >= 0x20 && c <= 0x7e; }),
                     qPrintable(where));
            // A record cut short (its trailing blanks trimmed) reads as padded with blanks.
            const QString text = QString::fromLatin1(record).leftJustified(OvraRecordSize, ' ');
            // Each line must match its padded record field by field, have nonzero dealer and
            // series ids, and carry Today when the date field is blank.
            QVERIFY2(rows[k].CMF == ReadOvraField(text, 2) && rows[k].DealerID != 0
                         && rows[k].IvTagCode == ReadOvraField(text, 3) && rows[k].IvTemplateID != 0
                         && rows[k].OrderQty == ReadOvraField(text, 4).toInt()
                         && rows[k].POnum == ReadOvraField(text, 11)
                         && rows[k].ClerkID == ReadOvraField(text, 10)
                         && rows[k].OrderDate
                                == (ReadOvraField(text, 12).isEmpty()
                                        ? Today // a record cut before its date
                                        : QDate::fromString(ReadOvraField(text, 12), QStringLiteral("yyyyMMdd"))),
                     qPrintable(where));
        }
        ++(outcome.stopped() ? stops : wholeFiles);
        if (outcome.stopped()) {
            // A stop must point at an existing line, so an emptied file can only pass as imported
            // whole.
            QVERIFY2(outcome.recordNumber >= 1 && outcome.recordNumber <= texts.size(),
                     qPrintable(where));
            // A good record never stops the import.
            QVERIFY2(!goodRecords.contains(texts[outcome.recordNumber - 1]), qPrintable(where));
            // The file must hold everything from the start of the stopping line onward.
            QVERIFY2(s.orderFileBytes() == bytes.mid(starts[outcome.recordNumber - 1]),
                     qPrintable(where));
        } else {
            QVERIFY2(!QFile::exists(s.orderFile()), qPrintable(where));
        }
    }
    // The mangling reaches both ends: files stopped part-way and files imported whole.
    qInfo("stopped %d, imported whole %d", stops, wholeFiles);
    // Both thresholds must hold, so the stop checks and the deletion check are each exercised many
    // times.
    QVERIFY(stops > 100 && wholeFiles > 10);
}

// A main function with no GUI application. Because Q_OBJECT is declared in this .cpp, the
// generated moc file is included below.
QTEST_GUILESS_MAIN(TestOrderImport)
#include "tst_orderimport.moc"
