// The host files: the status batch with its exceptions log, the address file, the order file
// set aside and joined, the dated discrepancy reports, the listing selection, the phone form,
// mangled input for every reader, and the host report viewer with its printing.
#include "StoreReads.h"
#include "FileBytes.h"
#include "OpenStore.h"
#include "ScriptedMessageBoxes.h"

#include "../toolkit/RecordingReportDevices.h"

#include "host/core/AddressFile.h"
#include "host/core/HostFiles.h"
#include "host/HostReports.h"
#include "host/core/StatusBatch.h"
#include "maintenance/core/TableUtility.h"
#include "store/AppliedFiles.h"
#include "store/Query.h"
#include "host/frmQelReportsDlg.h"
#include "host/frmViewRpt.h"
#include "store/Ovra.h"
#include "store/PlainRows.h"
#include "store/Query.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/core/Error.h"
#include "WindowShots.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <SQLiteCpp/Database.h>

using namespace brl;
using brl::test::OpenStore;

using brl::test::readAll;
using brl::test::writeAll;

namespace {

// The clerk name passed to every post and to ApplyStatusBatch. issueDateAndHistory checks that it
// lands on the changed item, on its group and on the new history row.
const QString Clerk = QStringLiteral("HOSTTEST");

// One status record as the tests build it. A brace list fills letter, qty, first and last in that
// order, so {letter, qty, serial, {}} leaves last blank and keeps the default date.
struct BatchLine {
    QString letter, qty, first, last, date = QStringLiteral("20260115");
};

// Builds one fixed-width record: OvraRecordSize spaces, then each value written into its field by
// index. Fields 0 and 2 always get the same date and the dealer code CMF1, the code BatchStore
// gives its dealer. The bytes carry no line break; writeBatch adds CRLF after each record.
// unmatchedRecordsGoToTheExceptionsLog cuts and pokes these bytes directly.
QByteArray batchRecord(const BatchLine& b) {
    QString r(OvraRecordSize, QLatin1Char(' '));
    WriteOvraField(r, 0, QStringLiteral("20260115"));
    WriteOvraField(r, 2, QStringLiteral("CMF1"));
    WriteOvraField(r, 4, b.qty);
    WriteOvraField(r, 6, b.first);
    WriteOvraField(r, 7, b.last);
    WriteOvraField(r, 8, b.letter);
    WriteOvraField(r, 12, b.date);
    return r.toLatin1();
}

// A dealer with one group of items X001..X005 in a vault batch, and before them (lower ids) a
// vault item that carries the serial X001 too.
struct BatchStore : OpenStore {
    // Ids of the posted rows. vaultTwin is the one item outside the group, posted with dealer 0
    // and group 0.
    int dealerId = 0, masterId = 0, groupId = 0, vaultTwin = 0;
    // Ids of the group's items in serial order, so items[k] holds serial X00(k+1); statuses()
    // reads them in this order.
    QList<int> items;

    // statuses gives one letter per group item. groupEnd sets only the group's IvSerialEnd, not
    // the number of items, so a group ending at X003 still holds all five items. The default store
    // has five S items in a group of X001..X005.
    explicit BatchStore(const QStringList& statuses = QStringList(5, QStringLiteral("S")),
                        const QString& groupEnd = QStringLiteral("X005")) {
        // Many small commits: these tests do not need them on the disk.
        if (!dm.onServer()) {
            std::vector<std::string> schemas;
            SQLite::Statement list(dm.connection().database(), "PRAGMA database_list");
            while (list.executeStep())
                schemas.push_back(list.getColumn(1).getString());
            for (const std::string& schema : schemas)
                dm.connection().database().exec("PRAGMA \"" + schema + "\".synchronous = OFF");
        }
        // The dealer code matches the one batchRecord writes, so every record built in these tests
        // names this dealer.
        DealerRow d;
        d.QelCode = QStringLiteral("CMF1");
        d.Name = QStringLiteral("Alpha Motors");
        dealerId = postRow(dm.connection(), d);
        TemplateRow t;
        t.IvDescription = QStringLiteral("PLATES");
        t.IvTagCode = QStringLiteral("PL1");
        // A template, then a master batch over X001..X005. Every group and item below hangs from
        // this master.
        const int templateId = dm.postTemplate(t);
        MasterRow m;
        m.TemplateID = templateId;
        m.IvSerialBeg = QStringLiteral("X001");
        m.IvSerialEnd = QStringLiteral("X005");
        masterId = dm.postBatch(m, Clerk);
        // Posted before the group and its items, so its id is the lowest. It shares serial X001
        // with items[0] but has dealer 0, group 0 and status A.
        vaultTwin = item(0, 0, QStringLiteral("X001"), QStringLiteral("A"));
        // The group's IvAvailable starts at the number of S items, the same rule countsAgree
        // checks, so every store begins with agreeing counts. For example, "STSSS" gives 4.
        int available = 0;
        for (const QString& s : statuses)
            available += s == QLatin1String("S");
        groupId = group(QStringLiteral("X001"), groupEnd, available);
        for (int k = 0; k < statuses.size(); ++k)
            items.append(item(groupId, dealerId, QStringLiteral("X00%1").arg(k + 1), statuses[k]));
    }
    // Posts a group of this dealer under the master, with status P. failurePartWayChangesNothing
    // adds a second group through it.
    int group(const QString& first, const QString& last, int available) {
        GroupRow g;
        g.IvMasterID = masterId;
        g.IvDealerID = dealerId;
        g.IvStat = QStringLiteral("P");
        g.IvSerialBeg = first;
        g.IvSerialEnd = last;
        g.IvAvailable = available;
        return dm.postGroup(g, Clerk);
    }
    // Posts one item with issue date 2025-01-01. issueDateAndHistory expects this date to survive
    // a batch date that is blank or not a date.
    int item(int group, int dealer, const QString& serial, const QString& status) {
        DetailRow r;
        r.IvMasterID = masterId;
        r.IvGroupID = group;
        r.IvDealerID = dealer;
        r.IvSerial = serial;
        r.IvStat = status;
        r.IvIssueDate = QDate(2025, 1, 1);
        return dm.postItem(r, Clerk);
    }
    // Joins the current status of each group item in id order. For example, it gives "SSSST" after
    // only X005 changed to T. The vault twin is left out.
    QString statuses() {
        QString s;
        for (int id : items)
            s += dm.item(id)->IvStat;
        return s;
    }
    // Reads the group row afresh on each call, so a value taken before apply can be compared with
    // one taken after.
    GroupRow groupRow() { return *dm.group(groupId); }
    // Each change writes one history row, so the difference across an apply is compared with
    // outcome.itemsChanged.
    int history() { return count("SELECT COUNT(*) FROM IvHistry"); }
    QString reports() const { return folder.dirs().ReportsDir; }
    QString logs() const { return folder.dirs().LogsDir; }
    // The batch and log paths join the folder strings directly with the file names, so these
    // folder paths carry their trailing separator.
    QString batchFile() const { return reports() + QLatin1String(HostBatchFile); }
    QString exceptionsLog() const { return logs() + QLatin1String(UpdateExceptionsLog); }
    // Joins the records with CRLF and ends the last one with CRLF as well.
    void writeBatch(const QList<QByteArray>& records) {
        writeAll(batchFile(), records.join("\r\n") + "\r\n");
    }
    // Applies whatever batch lies in the reports folder and logs exceptions to the logs folder,
    // with no message callback. A test may pass a progress callback; cancelChangesNothing passes
    // one that stops part way.
    StatusBatchOutcome apply(const Progress& progress = noProgress()) {
        return ApplyStatusBatch(dm, Clerk, reports(), logs(), {}, progress);
    }
    // Every table row, for "nothing changed" checks.
    QString dump() {
        // Reads four tables in first-column order, one line per row, with each column's text
        // followed by '|'. Two dumps are equal only if every row and every value is.
        QString out;
        for (const char* sql : {"SELECT * FROM IvDetail ORDER BY 1", "SELECT * FROM IvGroups ORDER BY 1",
                                "SELECT * FROM IvHistry ORDER BY 1", "SELECT * FROM BRDealer ORDER BY 1"}) {
            Query q(dm.connection(), QString::fromLatin1(sql));
            while (q.next()) {
                for (int c = 0; c < q.columnCount(); ++c)
                    out += q.text(c) + QLatin1Char('|');
                out += QLatin1Char('\n');
            }
        }
        return out;
    }
    // IvAvailable of every group against the number of its items on hand.
    bool countsAgree() {
        // Counts the groups whose IvAvailable (null read as 0) differs from the number of their S
        // items. The store agrees only when that count is zero.
        return count("SELECT COUNT(*) FROM IvGroups g WHERE IFNULL(g.IvAvailable, 0) <> "
                     "(SELECT COUNT(*) FROM IvDetail d WHERE d.IvGroupID = g.GroupIdCode "
                     "AND d.IvStat = 'S')") == 0;
    }
};

// Applies 1 to 6 random edits to the bytes and returns the result. The six kinds of edit are: cut
// at a point, insert up to 199 'Z', replace one byte, insert NUL 0x01 0xff CR, remove up to 39
// bytes, or insert up to 299 random bytes. A fixed seed in each caller makes every round repeat
// exactly.
QByteArray mangle(QByteArray bytes, QRandomGenerator& random) {
    const int edits = 1 + int(random.bounded(6));
    for (int e = 0; e < edits; ++e) {
        // On empty bytes every edit happens at 0. bounded(size) is called only when there is at
        // least one byte.
        const int at = bytes.isEmpty() ? 0 : int(random.bounded(bytes.size()));
        switch (random.bounded(6)) {
        case 0: bytes.truncate(at); break;                                   // cut short
        case 1: bytes.insert(at, QByteArray(int(random.bounded(200)), 'Z')); break; // long
        // Skipped on empty bytes, since there is no byte at 0 to replace.
        case 2: if (!bytes.isEmpty()) bytes[at] = char(random.bounded(256)); break;  // garbled
        case 3: bytes.insert(at, "\0\x01\xff\r", 4); break;                  // binary
        // A removal that runs past the end only shortens the bytes to what is there, as
        // QByteArray::remove allows.
        case 4: bytes.remove(at, int(random.bounded(40))); break;
        default: {
            QByteArray noise(int(random.bounded(300)), '\0');
            for (char& c : noise)
                c = char(random.bounded(256));
            bytes.insert(at, noise);
        }
        }
    }
    return bytes;
}

} // namespace

// A Qt Test class. Each private slot is one test, and each _data slot feeds rows to the slot of
// the same name.
class TestHostFiles : public QObject {
    Q_OBJECT

private slots:
    void selectHostFiles_data();
    void selectHostFiles();
    void formatPhoneNumber_data();
    void formatPhoneNumber();

    void statusBatchEdgeCases_data();
    void statusBatchEdgeCases();
    void serialOfAVaultItemTooFindsTheDealersItem();
    void unmatchedRecordsGoToTheExceptionsLog();
    void issueDateAndHistory();
    void recordsOfOneBatchSeeEachOther();
    void statusUpdateFileComesFirst();
    void failurePartWayChangesNothing();
    void cancelChangesNothing();
    void mangledBatchesNeverHalfApply();
    void batchCutOffAfterCommitIsFinishedOnce_data();
    void batchCutOffAfterCommitIsFinishedOnce();
    void recordTableLeavesTheOrderFileSound();

    void addressFileUpdatesAndAddsDealers();
    void badAddressLineStopsWithNothingChanged();
    void mangledAddressFiles();

    void discrepancyReportsOfOneDayJoin();
    void orderFileSetAsideAndJoined();
    void interruptedExchangeKeepsTheWaitingOrders();
    void mangledOrderFilesJoinLineForLine();
    void orderFilesLeftAsideAreJoinedBack();

    void reportListByDate();
    void displayAndPrint();
    void printedTextFileAsPdf();
    void textLinesEndAtCrLfOrBoth_data();
    void textLinesEndAtCrLfOrBoth();
    void printHostReport();
};

// --- listing and phone ---

void TestHostFiles::selectHostFiles_data() {
    // Each listing line is name|type ending at a line feed. The rows show that names match in any
    // case and come back as written. The type must be exactly a lowercase f, and a trailing space
    // spoils it. A path, a suffix or another name is no match, and a last line with no line feed
    // is dropped.
    QTest::addColumn<QString>("listing");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("the four names, any case, as written")
        << QStringLiteral("brinvorder|f\nBRINVAddress|f\nBrInvDisc|f\nINVBATCH.br|f\n")
        << QStringList{QStringLiteral("brinvorder"), QStringLiteral("BRINVAddress"),
                       QStringLiteral("BrInvDisc"), QStringLiteral("INVBATCH.br")};
    QTest::newRow("only type f") << QStringLiteral("BRINVOrder|d\nBRINVOrder|F\nBRINVOrder|f \n")
                                 << QStringList{};
    QTest::newRow("other files ignored")
        << QStringLiteral("BRINVShip|f\nBRINVOrder.bak|f\n../BRINVOrder|f\nBRINVDisc|f\n")
        << QStringList{QStringLiteral("BRINVDisc")};
    QTest::newRow("text after the last line feed is no line")
        << QStringLiteral("BRINVOrder|f\nBRINVDisc|f") << QStringList{QStringLiteral("BRINVOrder")};
    QTest::newRow("empty") << QString() << QStringList{};
}

// The names must come back in listing order, not sorted.
void TestHostFiles::selectHostFiles() {
    QFETCH(QString, listing);
    QFETCH(QStringList, names);
    QCOMPARE(SelectHostFiles(listing), names);
}

// Takes the last ten characters as three, three and four, shows them as (xxx) xxx-xxxx, and keeps
// anything before them in front. For example, "015551234567" gives "01(555) 123-4567". Seven
// characters leave the area as three spaces, and no character is checked to be a digit.
void TestHostFiles::formatPhoneNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("ten digits") << QStringLiteral("5551234567") << QStringLiteral("(555) 123-4567");
    QTest::newRow("seven digits") << QStringLiteral("1234567") << QStringLiteral("(   ) 123-4567");
    QTest::newRow("beyond ten in front") << QStringLiteral("015551234567")
                                         << QStringLiteral("01(555) 123-4567");
    QTest::newRow("any characters") << QStringLiteral("AB\"CDEFGHIJ")
                                    << QStringLiteral("A(B\"C) DEF-GHIJ");
}

void TestHostFiles::formatPhoneNumber() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(FormatPhoneNumber(text), shown);
}

// --- status batch ---

void TestHostFiles::statusBatchEdgeCases_data() {
    // Each row sets the five starting statuses and one record, then gives the statuses afterwards,
    // the change in IvAvailable, the group's status and the number of history rows.
    QTest::addColumn<QString>("before"); // the five items' statuses
    QTest::addColumn<QString>("groupEnd");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("availableChange");
    QTest::addColumn<QString>("groupStat");
    QTest::addColumn<int>("historyRows");

    // O on five S items changes nothing and writes no history. O over G in the next row turns the
    // item to S, so the letter O sets status S.
    QTest::newRow("letter already the status") << "SSSSS" << "X005" << "O" << "1" << "X001" << ""
                                               << "SSSSS" << 0 << "P" << 0;
    // The item becomes S, yet the row expects IvAvailable unchanged from the 0 that five G items
    // gave the group.
    QTest::newRow("O over G adds nothing") << "GGGGG" << "X005" << "O" << "1" << "X001" << ""
                                           << "SGGGG" << 0 << "P" << 1;
    // Three T items turn S and the count rises by 3. The group keeps P because the range
    // X001..X003 is not its X001..X005. With the group ending at X003, the next row's same record
    // also sets the group to S.
    QTest::newRow("S with 3 over T, range not the group's")
        << "TTTTT" << "X005" << "S" << "3" << "X001" << "X003" << "SSSTT" << 3 << "P" << 3;
    QTest::newRow("S with 3 over T, the group's range")
        << "TTTTT" << "X003" << "S" << "3" << "X001" << "X003" << "SSSTT" << 3 << "S" << 3;
    // A quantity of 10 from X004 reaches only X004 and X005 before the items run out, each changed
    // once to C. Both were S, so the count falls by 2.
    QTest::newRow("past the group's end: each item once")
        << "SSSSS" << "X005" << "D" << "10" << "X004" << "" << "SSSCC" << -2 << "P" << 2;
    // Quantity 0 changes no item, yet a range equal to the group's still sets the group's status
    // to S.
    QTest::newRow("quantity 0 with the group's range")
        << "TTTTT" << "X005" << "S" << "0" << "X001" << "X005" << "TTTTT" << 0 << "S" << 0;
    // Each item's old status decides its own count change. X001 and X003 were S and take 1 each;
    // X002 was already T. That makes −2 in all.
    QTest::newRow("mixed old statuses judged one by one")
        << "STSSS" << "X005" << "I" << "3" << "X001" << "" << "TTTSS" << -2 << "P" << 3;
    // The C item and the S item both become Q. Only the S one was counted, so the count falls by
    // 1.
    QTest::newRow("pending over pending") << "CSSSS" << "X005" << "R" << "2" << "X001" << ""
                                          << "QQSSS" << -1 << "P" << 2;
    // "x3" and a blank quantity both act as 1: only X002 changes to M and the count drops by 1. A
    // quantity of "-3" changes nothing.
    QTest::newRow("quantity not a number counts 1") << "SSSSS" << "X005" << "M" << "x3" << "X002"
                                                    << "" << "SMSSS" << -1 << "P" << 1;
    QTest::newRow("blank quantity counts 1") << "SSSSS" << "X005" << "M" << "" << "X002" << ""
                                             << "SMSSS" << -1 << "P" << 1;
    QTest::newRow("negative quantity changes no item") << "SSSSS" << "X005" << "M" << "-3"
                                                       << "X002" << "" << "SSSSS" << 0 << "P" << 0;
    // Two S items take the letter X, yet the row expects IvAvailable unchanged.
    QTest::newRow("another letter moves no count") << "SSSSS" << "X005" << "X" << "2" << "X001"
                                                   << "" << "XXSSS" << -0 << "P" << 2;
}

void TestHostFiles::statusBatchEdgeCases() {
    QFETCH(QString, before);
    QFETCH(QString, groupEnd);
    QFETCH(QString, letter);
    QFETCH(QString, qty);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, after);
    QFETCH(int, availableChange);
    QFETCH(QString, groupStat);
    QFETCH(int, historyRows);
    // Splitting on an empty separator with SkipEmptyParts gives one string per letter, for example
    // "STSSS" to S, T, S, S, S.
    BatchStore s(before.split(QString(), Qt::SkipEmptyParts), groupEnd);
    // Baselines taken before apply, so the row's numbers are differences.
    const int available = s.groupRow().IvAvailable.value_or(0);
    const int history = s.history();
    s.writeBatch({batchRecord({letter, qty, first, last})});

    const StatusBatchOutcome outcome = s.apply();
    QCOMPARE(s.statuses(), after);
    QCOMPARE(s.groupRow().IvAvailable.value_or(0) - available, availableChange);
    QCOMPARE(s.groupRow().IvStat, groupStat);
    QCOMPARE(s.history() - history, historyRows);
    // Every changed item writes one history row, so itemsChanged must equal the rows added.
    QCOMPARE(outcome.itemsChanged, historyRows);
    QCOMPARE(outcome.exceptions, 0);
    // After an apply with no exceptions, the batch file is gone and no exceptions log is created.
    QVERIFY(!QFile::exists(s.batchFile()));
    QVERIFY(!QFile::exists(s.exceptionsLog()));
    // The vault item that also carries X001 must keep status A in every row.
    QCOMPARE(s.dm.item(s.vaultTwin)->IvStat, QStringLiteral("A"));
}

void TestHostFiles::serialOfAVaultItemTooFindsTheDealersItem() {
    BatchStore s;
    // The twin comes first in id order and shares X001. The record must still change the dealer's
    // group item: items[0] becomes T and the twin stays A.
    QVERIFY(s.vaultTwin < s.items.front()); // the vault item comes first in id order
    s.writeBatch({batchRecord({QStringLiteral("I"), QStringLiteral("1"), QStringLiteral("X001"), {}})});
    QCOMPARE(s.apply().applied, 1);
    QCOMPARE(s.statuses(), QStringLiteral("TSSSS"));
    QCOMPARE(s.dm.item(s.vaultTwin)->IvStat, QStringLiteral("A"));
}

// Seven records that match nothing and one good one. The seven are: a blank letter, a line cut to
// 60 bytes, an unknown serial, a serial held only by a vault item, a control byte at 100, two
// records run together on one line, and a Latin-1 byte at 130 on an unknown serial.
void TestHostFiles::unmatchedRecordsGoToTheExceptionsLog() {
    BatchStore s;
    const QByteArray blankLetter = batchRecord({QString(), QStringLiteral("1"), QStringLiteral("X001"), {}});
    const QByteArray shortLine = batchRecord({QStringLiteral("O"), QStringLiteral("1"),
                                              QStringLiteral("X002"), {}}).left(60);
    const QByteArray unknown = batchRecord({QStringLiteral("I"), QStringLiteral("1"), QStringLiteral("Q999"), {}});
    const QByteArray vaultOnly = batchRecord({QStringLiteral("I"), QStringLiteral("1"), QStringLiteral("X001"), {}})
                                     .replace("X001", "X000");
    QByteArray binary = batchRecord({QStringLiteral("I"), QStringLiteral("1"), QStringLiteral("X003"), {}});
    binary[100] = '\x01';
    QByteArray twoInOne = batchRecord({QStringLiteral("I"), QStringLiteral("1"), QStringLiteral("X004"), {}});
    twoInOne += twoInOne;
    const QByteArray good = batchRecord({QStringLiteral("I"), QStringLiteral("1"), QStringLiteral("X005"), {}});
    // A Latin-1 "é" (no UTF-8) in an unknown item's record.
    QByteArray latin = batchRecord({QStringLiteral("I"), QStringLiteral("1"), QStringLiteral("Q998"), {}});
    latin[130] = '\xe9';
    // X000 now exists, but only in the vault with dealer 0, so vaultOnly still finds no dealer
    // item.
    s.item(0, 0, QStringLiteral("X000"), QStringLiteral("A")); // a vault item only
    const int available = s.groupRow().IvAvailable.value_or(0);
    s.writeBatch({blankLetter, shortLine, unknown, vaultOnly, binary, twoInOne, latin, good});

    const StatusBatchOutcome outcome = s.apply();
    // records counts every line, exceptions the seven, and applied the one good X005 record, which
    // lowers the count by 1.
    QCOMPARE(outcome.records, 8);
    QCOMPARE(outcome.exceptions, 7);
    QCOMPARE(outcome.applied, 1);
    QCOMPARE(s.statuses(), QStringLiteral("SSSST"));
    QCOMPARE(s.groupRow().IvAvailable.value_or(0), available - 1);
    // Every unmatched record byte for byte as the host sent it.
    QCOMPARE(readAll(s.exceptionsLog()),
             QList<QByteArray>({blankLetter, shortLine, unknown, vaultOnly, binary, twoInOne, latin})
                     .join("\r\n") + "\r\n");
}

void TestHostFiles::issueDateAndHistory() {
    BatchStore s;
    // The first date is yyyyMMdd and is taken. "2026-3-1" and a blank date leave the posted
    // 2025-01-01 in place.
    s.writeBatch({batchRecord({QStringLiteral("I"), QStringLiteral("1"), QStringLiteral("X001"), {},
                               QStringLiteral("20260301")}),
                  batchRecord({QStringLiteral("I"), QStringLiteral("1"), QStringLiteral("X002"), {},
                               QStringLiteral("2026-3-1")}),
                  batchRecord({QStringLiteral("I"), QStringLiteral("1"), QStringLiteral("X003"), {},
                               QString()})});
    s.apply();
    QCOMPARE(s.dm.item(s.items[0])->IvIssueDate, QDate(2026, 3, 1));
    QCOMPARE(s.dm.item(s.items[1])->IvIssueDate, QDate(2025, 1, 1)); // not a date: kept
    QCOMPARE(s.dm.item(s.items[2])->IvIssueDate, QDate(2025, 1, 1)); // blank: kept
    const QList<HistoryEntry> history = HistoryOfItem(s.dm, s.items[0]);
    // Two rows for items[0]: the one from posting, then the batch change from S to T, with action
    // T, the clerk and the dealer.
    QCOMPARE(history.size(), 2);
    QCOMPARE(history.last().row.IvOldStat, QStringLiteral("S"));
    QCOMPARE(history.last().row.IvNewStat, QStringLiteral("T"));
    QCOMPARE(history.last().row.IvAction, QStringLiteral("T"));
    QCOMPARE(history.last().row.IvClerk, Clerk);
    QCOMPARE(history.last().row.IvDealerID, s.dealerId);
    QCOMPARE(s.dm.item(s.items[0])->IvClerk, Clerk);
    QCOMPARE(s.groupRow().IvClerk, Clerk);
}

void TestHostFiles::recordsOfOneBatchSeeEachOther() {
    // A later record finds the items as the earlier ones of the same batch left them.
    const auto record = [](const char* letter, const char* qty, const char* first) {
        return batchRecord({QLatin1String(letter), QLatin1String(qty), QLatin1String(first), {}});
    };
    BatchStore s;
    const int available = s.groupRow().IvAvailable.value_or(0);
    s.writeBatch({record("I", "2", "X001"), record("O", "1", "X001"), record("O", "1", "X001"),
                  record("D", "3", "X002")});
    // Trace: I 2 X001 turns X001 and X002 to T (count 5 to 3). O 1 X001 turns X001 back to S (4).
    // The second O finds X001 already S and is unchanged. D 3 X002 turns X002, X003 and X004 to C,
    // and only X003 and X004 were S (2). So applied is 3, unchanged 1, and 2+1+3 = 6 items
    // changed.
    const StatusBatchOutcome outcome = s.apply();
    QCOMPARE(outcome.applied, 3);
    QCOMPARE(outcome.unchanged, 1);
    QCOMPARE(outcome.itemsChanged, 6);
    QCOMPARE(s.statuses(), QStringLiteral("SCCCS"));
    QCOMPARE(s.groupRow().IvAvailable.value_or(0), available - 3);
    const auto chain = [&s](int item) {
        QStringList rows;
        for (const HistoryEntry& e : HistoryOfItem(s.dm, item))
            rows << e.row.IvOldStat + QLatin1Char('>') + e.row.IvNewStat;
        return rows;
    };
    // The first history row of each item comes from posting and has a blank old status.
    QCOMPARE(chain(s.items[0]), (QStringList{">S", "S>T", "T>S"}));
    QCOMPARE(chain(s.items[1]), (QStringList{">S", "S>T", "T>C"}));

    // Many records on one item, past the slices the batch is read in: each one sees the last.
    BatchStore many;
    QList<QByteArray> records;
    for (int k = 0; k < 1201; ++k)
        records << record(k % 2 == 0 ? "I" : "O", "1", "X003");
    many.writeBatch(records);
    QCOMPARE(many.apply().applied, 1201);
    QCOMPARE(many.statuses(), QStringLiteral("SSTSS"));
    QVERIFY(many.countsAgree());
    const QList<HistoryEntry> history = HistoryOfItem(many.dm, many.items[2]);
    // 1202 is the posting row plus one row per record. Each row's old status must equal the
    // previous row's new one.
    QCOMPARE(history.size(), 1202);
    for (qsizetype k = 1; k < history.size(); ++k)
        QCOMPARE(history[k].row.IvOldStat, history[k - 1].row.IvNewStat);
}

void TestHostFiles::statusUpdateFileComesFirst() {
    BatchStore s;
    s.writeBatch({batchRecord({QStringLiteral("I"), QStringLiteral("1"), QStringLiteral("X001"), {}})});
    // An update file lies beside the batch. ApplyStatusBatch applies it, names it in outcome.file
    // and removes it, and leaves the batch file in place. The callback receives the opening and
    // closing messages in that order.
    const QString update = s.reports() + QLatin1String(HostStatusUpdateFile);
    writeAll(update, batchRecord({QStringLiteral("I"), QStringLiteral("1"), QStringLiteral("X005"), {}}));
    QStringList told;
    const StatusBatchOutcome outcome =
        ApplyStatusBatch(s.dm, Clerk, s.reports(), s.logs(), [&](const QString& t) { told << t; });
    QCOMPARE(outcome.file, update);
    QCOMPARE(s.statuses(), QStringLiteral("SSSST"));
    QVERIFY(!QFile::exists(update));
    QVERIFY(QFile::exists(s.batchFile())); // waits for the next exchange
    QCOMPARE(told, (QStringList{QStringLiteral("Updating Inventory Status"),
                                QStringLiteral("Update Complete")}));

    // An empty batch is removed too; no batch at all says nothing.
    writeAll(s.batchFile(), "\r\n");
    told.clear();
    ApplyStatusBatch(s.dm, Clerk, s.reports(), s.logs(), [&](const QString& t) { told << t; });
    // An empty batch sends only the closing message, not the opening one.
    QCOMPARE(told, QStringList{QStringLiteral("Update Complete")});
    QVERIFY(!QFile::exists(s.batchFile()));
    told.clear();
    QVERIFY(ApplyStatusBatch(s.dm, Clerk, s.reports(), s.logs(),
                             [&](const QString& t) { told << t; }).file.isEmpty());
    QVERIFY(told.isEmpty());
}

void TestHostFiles::failurePartWayChangesNothing() {
    BatchStore s;
    // A second group, Y001, with one S item, so the third record touches a different group from
    // the first record.
    const int second = s.group(QStringLiteral("Y001"), QStringLiteral("Y001"), 1);
    s.item(second, s.dealerId, QStringLiteral("Y001"), QStringLiteral("S"));
    // The second group's table row is locked for this test: its post fails.
    auto locked = std::make_unique<test::RefusedWrites>(
        s.dm.connection(), QStringLiteral("lockGroup"), QStringLiteral("UPDATE"), QStringLiteral("IvGroups"),
        QStringLiteral("OLD.GroupIdCode = %1").arg(second), QStringLiteral("table is locked"));
    // The first record would change two items, the second is an exception, and the third fails on
    // the locked group. The whole apply throws: the dump and batch file stay as they were, no log
    // is written, and the reports folder holds only the batch file.
    const QList<QByteArray> records{
        batchRecord({QStringLiteral("I"), QStringLiteral("2"), QStringLiteral("X001"), {}}),
        batchRecord({QStringLiteral("I"), QStringLiteral("1"), QStringLiteral("Q999"), {}}),
        batchRecord({QStringLiteral("I"), QStringLiteral("1"), QStringLiteral("Y001"), {}})};
    s.writeBatch(records);
    const QByteArray file = readAll(s.batchFile());
    const QString before = s.dump();
    QVERIFY_THROWS_EXCEPTION(std::exception, s.apply());
    QCOMPARE(s.dump(), before);
    QCOMPARE(readAll(s.batchFile()), file);
    QVERIFY(!QFile::exists(s.exceptionsLog()));
    QCOMPARE(QDir(s.reports()).entryList(QDir::Files), QStringList{QLatin1String(HostBatchFile)});

    // With the lock gone, the same file applies. Two records are applied (the Q999 record is an
    // exception), and X001 and X002 become T.
    locked.reset();
    QCOMPARE(s.apply().applied, 2);
    QCOMPARE(s.statuses(), QStringLiteral("TTSSS"));
}

void TestHostFiles::cancelChangesNothing() {
    BatchStore s;
    s.writeBatch({batchRecord({QStringLiteral("I"), QStringLiteral("2"), QStringLiteral("X001"), {}}),
                  batchRecord({QStringLiteral("I"), QStringLiteral("1"), QStringLiteral("X005"), {}})});
    const QString before = s.dump();
    // The progress callback answers true until done reaches 2. The test expects Cancelled, then an
    // unchanged dump with the batch file still there.
    QVERIFY_THROWS_EXCEPTION(Cancelled, s.apply([](qint64 done, qint64) { return done < 2; }));
    QCOMPARE(s.dump(), before);
    QVERIFY(QFile::exists(s.batchFile()));
}

void TestHostFiles::mangledBatchesNeverHalfApply() {
    // Letters whose every change the group's count follows (a count of the items on hand):
    // a letter garbled into another one is put back after its round.
    const QStringList start{"S", "T", "C", "S", "C"};
    // The start S, T, C, S, C has two S items, so the group starts at 2. This is the value the
    // reset below writes back.
    BatchStore s(start);
    // Letters include a blank one. Quantities run from −1 to 6 and serials from X000 to X006; X000
    // and X006 match no group item. All draws share the seed 12 with the mangling.
    const QStringList letters{"D", "I", "O", "R", "S", "M", "", "T"};
    QRandomGenerator random(12);
    for (int round = 0; round < 300; ++round) {
        QList<QByteArray> records;
        for (int k = 0; k < 8; ++k)
            records.append(batchRecord({letters[int(random.bounded(letters.size()))],
                                        QString::number(int(random.bounded(8)) - 1),
                                        QStringLiteral("X00%1").arg(random.bounded(7)), {}}));
        const QByteArray bytes = mangle(records.join("\r\n"), random);
        writeAll(s.batchFile(), bytes);
        const int history = s.history();
        StatusBatchOutcome outcome;
        try {
            outcome = s.apply();
        } catch (const std::exception& e) {
            QFAIL(qPrintable(QStringLiteral("round %1: %2").arg(round).arg(errorText(e))));
        }
        // Each record is counted exactly once: as applied, unchanged or an exception.
        QCOMPARE(outcome.applied + outcome.unchanged + outcome.exceptions, outcome.records);
        QCOMPARE(s.history() - history, outcome.itemsChanged);
        QVERIFY(!QFile::exists(s.batchFile()));
        // A status outside this set means a garbled letter reached an item. Statuses and count are
        // then put back to the start, so the next round checks from agreeing numbers.
        if (s.count("SELECT COUNT(*) FROM IvDetail WHERE IvStat NOT IN ('S','T','C','M','Q','A')") > 0) {
            for (int k = 0; k < start.size(); ++k)
                Query(s.dm.connection(),
                      QStringLiteral("UPDATE IvDetail SET IvStat = '%1' WHERE DetailIdCode = %2")
                          .arg(start[k])
                          .arg(s.items[k]))
                    .exec();
            Query(s.dm.connection(),
                  QStringLiteral("UPDATE IvGroups SET IvAvailable = 2 WHERE GroupIdCode = %1")
                      .arg(s.groupId))
                .exec();
        }
        // The count must agree after every round, whether or not it was reset.
        QVERIFY2(s.countsAgree(), qPrintable(QStringLiteral("round %1").arg(round)));
    }
}

// The state a process leaves when it dies after the batch's commit: the changes and the record
// are in, the file is still there, and the exceptions were or were not logged yet. The next
// exchange finishes the file and logs the exceptions exactly once; nothing is applied again.
void TestHostFiles::batchCutOffAfterCommitIsFinishedOnce_data() {
    QTest::addColumn<bool>("logged");
    QTest::newRow("cut off before the log") << false;
    QTest::newRow("cut off after the log") << true;
}

void TestHostFiles::batchCutOffAfterCommitIsFinishedOnce() {
    QFETCH(bool, logged);
    BatchStore s;
    // Seeds the log, so lines added by the apply can be told from what was there before.
    writeAll(s.exceptionsLog(), "EARLIER\r\n");
    s.writeBatch({batchRecord({QStringLiteral("I"), QStringLiteral("2"), QStringLiteral("X001"), {}}),
                  batchRecord({QStringLiteral("I"), QStringLiteral("1"), QStringLiteral("NOPE"), {}})});
    const QByteArray file = readAll(s.batchFile());
    // A real first apply gives the database, log and dump that the finished state must match
    // afterwards.
    const StatusBatchOutcome first = s.apply();
    QCOMPARE(first.exceptions, 1);
    const QByteArray log = readAll(s.exceptionsLog());
    const QString applied = s.dump();

    // Put back what the process would have left: the file, the log as it was, the record.
    writeAll(s.batchFile(), file);
    if (!logged)
        writeAll(s.exceptionsLog(), "EARLIER\r\n");
    // The record as it would stand after the commit: whole file size and digest, two records read
    // up to the file's end, the log file's name, and the one unmatched record as the log text
    // still to write.
    AppliedFile record;
    record.kind = QLatin1String(AppliedStatusBatch);
    record.fileName = QLatin1String(HostBatchFile);
    record.size = file.size();
    record.sha256 = contentDigest(file);
    record.records = 2;
    record.offset = file.size();
    record.logName = QLatin1String(UpdateExceptionsLog);
    record.logText = QString::fromLatin1(batchRecord({QStringLiteral("I"), QStringLiteral("1"),
                                                      QStringLiteral("NOPE"), {}}));
    record.place = AppliedFilePlace(s.reports());
    RecordAppliedFile(s.dm.connection(), record);

    // The next apply finishes the recorded file instead of reading it. No record is read again and
    // the dump is unchanged. The log ends as after the first apply, whether or not the line was
    // already there. The file and the record are both gone.
    const StatusBatchOutcome next = s.apply();
    QCOMPARE(next.finishedEarlier.size(), 1);
    QCOMPARE(next.records, 0); // nothing applied again
    QCOMPARE(s.dump(), applied);
    QCOMPARE(readAll(s.exceptionsLog()), log);
    QVERIFY(!QFile::exists(s.batchFile()));
    QVERIFY(AppliedFiles(s.dm.connection()).isEmpty());
}

// The records of applied files live in a table of their own inside IvOrders.db: the log-on's
// open check and Table Maintenance's verify still see the order table, sound.
void TestHostFiles::recordTableLeavesTheOrderFileSound() {
    OpenStore s;
    // Skipped on a server, since the checks read the local table file directly.
    if (s.dm.onServer())
        QSKIP("the table files' own check");
    AppliedFile record;
    record.kind = QLatin1String(AppliedOrderFile);
    record.fileName = QLatin1String(HostOrderFile);
    record.size = 10;
    record.sha256 = contentDigest("0123456789");
    {
        // The record is written and committed before the tables close, so the checks below see it
        // on disk.
        Transaction transaction = s.dm.connection().transaction();
        RecordAppliedFile(s.dm.connection(), record);
        transaction.commit();
    }
    // With both table sets closed, checkTable and readStructure read IvOrders.db on its own. They
    // must find it sound and named IvOrders.
    s.dm.CloseInventoryTables();
    s.dm.CloseProfileTables();
    const QString orders = s.folder.dirs().TablesDir + QStringLiteral("IvOrders.db");
    const TableCheck check = checkTable(orders);
    QCOMPARE(check.status, int(VerifySound));
    QCOMPARE(check.properties.tableName, QStringLiteral("IvOrders"));
    QCOMPARE(readStructure(orders).tableName, QStringLiteral("IvOrders"));
    // Reopening must succeed and still hold the one record with its digest.
    QVERIFY(s.dm.OpenProfileTables() && s.dm.OpenInventoryTables());
    const QList<AppliedFile> kept = AppliedFiles(s.dm.connection());
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.front().sha256, record.sha256);
    // A record whose file is gone is finished by removing the record alone.
    QVERIFY(!FinishAppliedFile(s.dm.connection(), kept.front(), s.folder.dirs().ReportsDir, {}));
    QVERIFY(AppliedFiles(s.dm.connection()).isEmpty());
}

// --- address file ---

void TestHostFiles::addressFileUpdatesAndAddsDealers() {
    OpenStore s;
    DealerRow old;
    old.QelCode = QStringLiteral("CMF1");
    old.DMVLicense = QStringLiteral("OLDLIC");
    old.Name = QStringLiteral("Old Name");
    old.Address1 = QStringLiteral("1 Old Road");
    old.Phone = QStringLiteral("(111) 111-1111");
    old.PhoneFax = QStringLiteral("(222) 222-2222");
    old.Route = QStringLiteral("R1");
    const int oldId = postRow(s.dm.connection(), old);
    const QString reports = s.folder.dirs().ReportsDir;
    // CMF1 is already known and is updated. CMF2 is new: it has an extra field, a blank address
    // field, a name over 35 characters with quotes and SQL text, and an LF ending. CMF3 has only a
    // code and a license. The blank line between them is skipped.
    writeAll(reports + QLatin1String(HostAddressFile),
             "CMF1|LIC1|Alpha \"Motors\"|9 New St|Suite 2|Newtown|BR|12345|x|5550001111|5550002222\r\n"
             "\r\n"
             "CMF2|LIC2|O\"Brien's Cars; DROP TABLE BRDealer|2 Elm|  |Oldtown|BR|54321||5553334444|"
             "5553335555|extra\n"
             "CMF3|LIC3\n");
    QStringList told;
    // Returns 3, the dealer lines applied. Sends one message and then removes the file.
    QCOMPARE(UpdateDealersFromAddressFile(s.dm.connection(), reports,
                                          [&](const QString& t) { told << t; }),
             3);
    QCOMPARE(told, QStringList{QStringLiteral("Updating dealer records")});
    QVERIFY(!QFile::exists(reports + QLatin1String(HostAddressFile)));

    // For the known dealer, license, name and fax come from the file. Address, phone and route
    // keep their old values.
    const DealerRow updated = *findRow<DealerRow>(s.dm.connection(), oldId);
    QCOMPARE(updated.DMVLicense, QStringLiteral("LIC1"));
    QCOMPARE(updated.Name, QStringLiteral("Alpha \"Motors\""));
    QCOMPARE(updated.PhoneFax, QStringLiteral("(555) 000-2222"));
    QCOMPARE(updated.Address1, QStringLiteral("1 Old Road"));
    QCOMPARE(updated.Phone, QStringLiteral("(111) 111-1111"));
    QCOMPARE(updated.Route, QStringLiteral("R1"));

    const DealerRow added = *firstRow<DealerRow>(s.dm.connection(), QStringLiteral("QelCode = ?"),
                                                 {QStringLiteral("CMF2")});
    // The name is stored as plain text cut to 35 characters. Only three dealers exist afterwards.
    QCOMPARE(added.Name, QStringLiteral("O\"Brien's Cars; DROP TABLE BRDealer").left(35));
    QCOMPARE(added.Address1, QStringLiteral("2 Elm"));
    QCOMPARE(added.City, QStringLiteral("Oldtown"));
    QCOMPARE(added.Zip, QStringLiteral("54321"));
    // Both ten-digit numbers come back in the FormatPhoneNumber form.
    QCOMPARE(added.Phone, QStringLiteral("(555) 333-4444"));
    QCOMPARE(added.PhoneFax, QStringLiteral("(555) 333-5555"));
    QVERIFY(added.Route.isEmpty());
    const DealerRow bare = *firstRow<DealerRow>(s.dm.connection(), QStringLiteral("QelCode = ?"),
                                                {QStringLiteral("CMF3")});
    QCOMPARE(bare.DMVLicense, QStringLiteral("LIC3"));
    QVERIFY(bare.Name.isEmpty() && bare.PhoneFax.isEmpty());
    QCOMPARE(s.count("SELECT COUNT(*) FROM BRDealer"), 3);
}

void TestHostFiles::badAddressLineStopsWithNothingChanged() {
    const QList<QByteArray> bad{"|LIC|No code\r\n", "CMF123456|LIC|Code too long\r\n",
                                QByteArray("CMF9|LIC|Bin\0ary\r\n", 17)};
    for (const QByteArray& line : bad) {
        OpenStore s;
        const QString file = s.folder.dirs().ReportsDir + QLatin1String(HostAddressFile);
        const QByteArray bytes = "CMF1|LIC1|Good Dealer\r\n" + line;
        writeAll(file, bytes);
        try {
            UpdateDealersFromAddressFile(s.dm.connection(), s.folder.dirs().ReportsDir);
            QFAIL("a bad line was applied");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QLatin1String("line 2")), qPrintable(e.message()));
        }
        QCOMPARE(s.count("SELECT COUNT(*) FROM BRDealer"), 0);
        QCOMPARE(readAll(file), bytes);
    }
}

// Each round either applies and removes the file, or throws Error with the dump and the file
// unchanged. Any other exception ends the test. The store's dealer CMF1 means the rounds also
// update an existing dealer.
void TestHostFiles::mangledAddressFiles() {
    BatchStore s;
    const QString file = s.reports() + QLatin1String(HostAddressFile);
    const QByteArray good = "CMF1|LIC1|Alpha|1 Main|2nd|Town|BR|12345||5551112222|5553334444\r\n"
                            "CMF2|LIC2|Beta|2 Main||Town|BR|12345||5551112222|5553334444\r\n";
    QRandomGenerator random(21);
    for (int round = 0; round < 300; ++round) {
        const QByteArray bytes = mangle(good, random);
        writeAll(file, bytes);
        const QString before = s.dump();
        try {
            UpdateDealersFromAddressFile(s.dm.connection(), s.reports());
            QVERIFY(!QFile::exists(file));
        } catch (const Error&) {
            QCOMPARE(s.dump(), before);
            QCOMPARE(readAll(file), bytes);
        }
    }
}

// --- order and discrepancy files ---

void TestHostFiles::discrepancyReportsOfOneDayJoin() {
    QTemporaryDir dir;
    const QString reports = dir.path() + QLatin1Char('/');
    QVERIFY(StoreDiscrepancyReport(reports, QDate(2026, 1, 5)).isEmpty());
    writeAll(reports + QLatin1String(HostDiscrepancyFile), "first report\r\nline 2\r\n");
    QCOMPARE(StoreDiscrepancyReport(reports, QDate(2026, 1, 5)), reports + "BRINVDisc.20260105");
    writeAll(reports + QLatin1String(HostDiscrepancyFile), "second report");
    StoreDiscrepancyReport(reports, QDate(2026, 1, 5));
    writeAll(reports + QLatin1String(HostDiscrepancyFile), "next day");
    StoreDiscrepancyReport(reports, QDate(2026, 1, 6));
    QCOMPARE(readAll(reports + "BRINVDisc.20260105"), QByteArray("first report\r\nline 2\r\nsecond report"));
    QCOMPARE(readAll(reports + "BRINVDisc.20260106"), QByteArray("next day"));
    QCOMPARE(QDir(reports).entryList(QDir::Files),
             (QStringList{"BRINVDisc.20260105", "BRINVDisc.20260106"}));
}

void TestHostFiles::orderFileSetAsideAndJoined() {
    QTemporaryDir dir;
    const QString reports = dir.path() + QLatin1Char('/');
    const QString order = reports + QLatin1String(HostOrderFile);
    // With no order file, nothing is set aside and the name returned is empty.
    QVERIFY(SetAsideOrderFile(reports).isEmpty());

    // An older file, its last line without a break, joined with a new one: older lines first.
    writeAll(order, "OLD1\r\nOLD2");
    // The order file moves to a name of ORD, four hex digits and .TMP, byte for byte.
    const QString aside = SetAsideOrderFile(reports);
    QVERIFY2(QFileInfo(aside).fileName().contains(QRegularExpression("^ORD[0-9A-F]{4}\\.TMP$")),
             qPrintable(aside));
    QVERIFY(!QFile::exists(order));
    QCOMPARE(readAll(aside), QByteArray("OLD1\r\nOLD2"));
    writeAll(order, "NEW1\nNEW2\n");
    // The merge puts the older lines first and ends the older last line with CRLF. It turns the
    // newer LF endings into CRLF and removes the aside file.
    MergeOrderFile(reports, aside);
    QCOMPARE(readAll(order), QByteArray("OLD1\r\nOLD2\r\nNEW1\r\nNEW2\r\n"));
    QVERIFY(!QFile::exists(aside));
    RestoreOrderFile(reports, aside); // already joined: nothing more happens
    QCOMPARE(readAll(order), QByteArray("OLD1\r\nOLD2\r\nNEW1\r\nNEW2\r\n"));

    // No new order: the older file comes back byte for byte, at the merge and at the close.
    const QByteArray odd("ODD\rLINE\n\n\x00\xff", 13);
    // Round 0 restores and round 1 merges. With no new order, both give back the 13 bytes, lone
    // CR, NUL and 0xff included, and leave only the order file.
    for (int merge = 0; merge < 2; ++merge) {
        writeAll(order, odd);
        const QString again = SetAsideOrderFile(reports);
        if (merge)
            MergeOrderFile(reports, again);
        else
            RestoreOrderFile(reports, again);
        QCOMPARE(readAll(order), odd);
        QCOMPARE(QDir(reports).entryList(QDir::Files), QStringList{QLatin1String(HostOrderFile)});
    }
}

// Orders left aside by a process that died while the transfer window was open: the set-aside
// file (older) and a received file not yet joined (newer) come back around the order file,
// every line once; the open window's own set-aside file stays aside.
void TestHostFiles::orderFilesLeftAsideAreJoinedBack() {
    QTemporaryDir dir;
    const QString reports = dir.path() + QLatin1Char('/');
    const QString order = reports + QLatin1String(HostOrderFile);
    writeAll(order, "OLD1\r\nOLD2");
    const QString aside = SetAsideOrderFile(reports);
    writeAll(order, "NEW1\r\n");
    // A received file under the name NewOrderFileName gives, standing beside the order file.
    writeAll(reports + NewOrderFileName(reports), "NEWER\r\n");

    // With the open window's aside named, only the received file is joined, after the order's
    // lines, and one file is reported.
    QCOMPARE(RecoverOrderFiles(reports, aside).size(), 1); // the window's own stays aside
    QCOMPARE(readAll(order), QByteArray("NEW1\r\nNEWER\r\n"));
    QVERIFY(QFile::exists(aside));
    // Without that name, the aside file is joined in front of everything else.
    QCOMPARE(RecoverOrderFiles(reports).size(), 1); // the window is gone
    QCOMPARE(readAll(order), QByteArray("OLD1\r\nOLD2\r\nNEW1\r\nNEWER\r\n"));
    QCOMPARE(QDir(reports).entryList(QDir::Files), QStringList{QLatin1String(HostOrderFile)});
    // A third call finds nothing and changes nothing.
    QVERIFY(RecoverOrderFiles(reports).isEmpty());
    QCOMPARE(readAll(order), QByteArray("OLD1\r\nOLD2\r\nNEW1\r\nNEWER\r\n"));
}

void TestHostFiles::interruptedExchangeKeepsTheWaitingOrders() {
    QTemporaryDir dir;
    const QString reports = dir.path() + QLatin1Char('/');
    const QString order = reports + QLatin1String(HostOrderFile);
    writeAll(order, "OLD1\r\n");
    const QString aside = SetAsideOrderFile(reports);
    // The exchange fetched a new order file and then stopped with an error: no merge ran.
    writeAll(order, "NEW1\r\n");
    // Restore with a new order present joins the aside lines first, as a merge would, and leaves
    // only the order file.
    RestoreOrderFile(reports, aside);
    QCOMPARE(readAll(order), QByteArray("OLD1\r\nNEW1\r\n"));
    QCOMPARE(QDir(reports).entryList(QDir::Files), QStringList{QLatin1String(HostOrderFile)});

    // Next window: a set-aside whose file vanished meanwhile leaves the order file alone.
    const QString second = SetAsideOrderFile(reports);
    // The set-aside file is moved back by hand first, so Restore finds no aside file to bring
    // back.
    QVERIFY(QFile::rename(second, order));
    RestoreOrderFile(reports, second);
    QCOMPARE(readAll(order), QByteArray("OLD1\r\nNEW1\r\n"));
}

void TestHostFiles::mangledOrderFilesJoinLineForLine() {
    QTemporaryDir dir;
    const QString reports = dir.path() + QLatin1Char('/');
    const QString order = reports + QLatin1String(HostOrderFile);
    QRandomGenerator random(7);
    const QByteArray base = "A1234 record one\r\nB second\nC third\rD fourth";
    for (int round = 0; round < 200; ++round) {
        const QByteArray older = mangle(base, random), newer = mangle(base, random);
        writeAll(order, older);
        const QString aside = SetAsideOrderFile(reports);
        writeAll(order, newer);
        MergeOrderFile(reports, aside);
        // hostFileLines reads both sides. The joined file must hold exactly the older lines, then
        // the newer ones, for any mangling; an older file cut mid-line still ends its partial line
        // before the first newer line.
        QCOMPARE(hostFileLines(readAll(order)), hostFileLines(older) + hostFileLines(newer));
        QCOMPARE(QDir(reports).entryList(QDir::Files), QStringList{QLatin1String(HostOrderFile)});
        // Removing the order file means each round starts with no order file.
        QFile::remove(order);
    }
}

// --- the host report viewer ---

namespace {

// Records each desktop call as "verb file-name folder-name", for example "open
// BRINVDisc.20260105.pdf REPORTS".
struct DesktopCalls {
    QStringList calls;
    DesktopVerb verb() {
        return [this](const QString& verb, const QString& file, const QString& folder) {
            calls << verb + QLatin1Char(' ') + QFileInfo(file).fileName() + QLatin1Char(' ') +
                         QDir(folder).dirName();
        };
    }
};

// A folder of reports: one day with text and copy, one with the copy only, one with text only,
// and files that are no report of a day.
QString reportFolder(const QTemporaryDir& dir) {
    const QString f = dir.path() + QStringLiteral("/REPORTS/");
    QDir().mkpath(f);
    writeAll(f + "BRINVDisc.20260105", "Report of January 5   \r\nSecond line\t \r\n");
    writeAll(f + "BRINVDisc.20260105.pdf", "%PDF");
    writeAll(f + "BRINVDisc.20260210.pdf", "%PDF");
    writeAll(f + "BRINVDisc.20251231", "Old year\r\n");
    // A capital .PDF is not taken as a day's copy; the desktop calls in displayAndPrint name the
    // lowercase file. A tail that is not eight digits, and another file name, give no day.
    writeAll(f + "BRINVDisc.20260105.PDF", "not the copy");
    writeAll(f + "BRINVDisc.verylongtail", "left out");
    writeAll(f + "BRINVShip", "not a report");
    return f;
}

} // namespace

void TestHostFiles::reportListByDate() {
    QTemporaryDir dir;
    const QString folder = reportFolder(dir);
    DesktopCalls desktop;
    TQelReportsDlg dlg(desktop.verb());
    dlg.setFolder(folder);
    dlg.setWindowTitle(QStringLiteral("Inventory Discrepancy Reports"));
    dlg.show();
    QStringList shown;
    for (int k = 0; k < dlg.list()->count(); ++k)
        shown << dlg.list()->item(k)->text();
    // Three days, shown as MM/dd/yyyy, oldest first. The newest row is current.
    QCOMPARE(shown, (QStringList{"12/31/2025", "01/05/2026", "02/10/2026"}));
    QCOMPARE(dlg.list()->currentRow(), 2);
    brl::test::keepShot(&dlg, QStringLiteral("report_list"));

    // With no reports the list is empty and both buttons do nothing.
    QTemporaryDir empty;
    TQelReportsDlg none(desktop.verb());
    none.setFolder(empty.path() + QLatin1Char('/'));
    none.show();
    QCOMPARE(none.list()->count(), 0);
    // The recording devices catch any print, so the empty clicks can be checked to print nothing.
    test::RecordingReportDevices printer;
    none.printButton()->click();
    none.displayButton()->click();
    QVERIFY(printer.prints.isEmpty() && desktop.calls.isEmpty());
    // Both buttons stay enabled after a click that did nothing.
    QVERIFY(none.printButton()->isEnabled() && none.displayButton()->isEnabled());
}

void TestHostFiles::displayAndPrint() {
    QTemporaryDir dir;
    const QString folder = reportFolder(dir);
    DesktopCalls desktop;
    test::RecordingReportDevices printer;
    TQelReportsDlg dlg(desktop.verb());
    dlg.setFolder(folder);
    dlg.show();

    // Display on a day with text and copy: the text window, then the desktop viewer.
    dlg.list()->setCurrentRow(1);
    QString viewed;
    // The view is modal, so its checks run from a zero timer that fires inside the view's event
    // loop. Accepting it lets click return.
    QTimer::singleShot(0, [&] {
        auto* view = qobject_cast<TViewRptFrm*>(QApplication::activeModalWidget());
        QVERIFY(view);
        viewed = view->windowTitle() + QLatin1Char('|') + view->text();
        brl::test::keepShot(view, QStringLiteral("report_view"));
        view->accept();
    });
    dlg.displayButton()->click();
    // The shown text has CRLF turned into LF and keeps its trailing blanks. After the view closes,
    // the day's .pdf is opened on the desktop.
    QCOMPARE(viewed, QStringLiteral("Qel Reports View|Report of January 5   \nSecond line\t \n"));
    QCOMPARE(desktop.calls, QStringList{"open BRINVDisc.20260105.pdf REPORTS"});
    QVERIFY(dlg.displayButton()->isEnabled() && dlg.printButton()->isEnabled());

    // Print on a day with the copy only: only the copy goes, to the desktop's print.
    desktop.calls.clear();
    dlg.list()->setCurrentRow(2);
    dlg.printButton()->click();
    // This day has no text file, so nothing reaches the printer.
    QVERIFY(printer.prints.isEmpty());
    QCOMPARE(desktop.calls, QStringList{"print BRINVDisc.20260210.pdf REPORTS"});

    // Print on a day with both: the text on the printer without trailing blanks, and the copy.
    desktop.calls.clear();
    dlg.list()->setCurrentRow(1);
    dlg.printButton()->click();
    QCOMPARE(printer.prints.size(), 1);
    QCOMPARE(printer.prints[0].pages.size(), size_t(1));
    // One page. Trailing spaces and the tab are cut from each printed line, and the Line item uses
    // 12 pt Courier New.
    QCOMPARE(printer.prints[0].pages[0].texts(QStringLiteral("detail")),
             (QStringList{"Report of January 5", "Second line"}));
    const PageItem* line = printer.prints[0].pages[0].item(QStringLiteral("Line"));
    QVERIFY(line);
    QCOMPARE(line->font.pointSize, 12.0);
    QCOMPARE(line->font.family, QStringLiteral("Courier New"));
    QCOMPARE(desktop.calls, QStringList{"print BRINVDisc.20260105.pdf REPORTS"});

    // A report that cannot be read: the error reaches the caller and the buttons come back.
    QFile::remove(folder + "BRINVDisc.20260105");
    // A folder under the report's name cannot be read as text. The Error passes out through click,
    // and the buttons are enabled again afterwards.
    QVERIFY(QDir().mkdir(folder + "BRINVDisc.20260105"));
    QVERIFY_THROWS_EXCEPTION(Error, dlg.printButton()->click());
    QVERIFY(dlg.printButton()->isEnabled() && dlg.displayButton()->isEnabled());
}

void TestHostFiles::textLinesEndAtCrLfOrBoth_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Lone CR, LF, CRLF and mixed endings all give the same three lines, and a final line end adds
    // no empty line.
    QTest::newRow("CR") << QByteArray("LINE ONE\rLINE TWO\rLINE THREE\r");
    QTest::newRow("LF") << QByteArray("LINE ONE\nLINE TWO\nLINE THREE");
    QTest::newRow("CR LF") << QByteArray("LINE ONE\r\nLINE TWO\r\nLINE THREE\r\n");
    QTest::newRow("mixed") << QByteArray("LINE ONE\rLINE TWO\r\nLINE THREE\n");
}

void TestHostFiles::textLinesEndAtCrLfOrBoth() {
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("screports.002"));
    writeAll(text, bytes);
    test::RecordingReportDevices printer;
    // Called with no parent widget; the lines go to the recording printer.
    PrintTextFile(text, nullptr);
    QCOMPARE(printer.prints.size(), 1);
    QCOMPARE(printer.prints[0].pages[0].texts(QStringLiteral("detail")),
             (QStringList{"LINE ONE", "LINE TWO", "LINE THREE"}));
}

void TestHostFiles::printedTextFileAsPdf() {
    // Skipped when pdftoppm is not installed.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QSKIP("pdftoppm is not installed");
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("screports.001"));
    QByteArray bytes;
    for (int k = 1; k <= 70; ++k)
        bytes += QByteArray("LINE ") + QByteArray::number(k).rightJustified(3, '0') +
                 QByteArray(" MMMMMMMMMM") + QByteArray(30, ' ') + "\r\n";
    writeAll(text, bytes);
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    QCOMPARE(writeReportPdf(textFileJob(text), pdf), 2); // 12 pt lines: about 50 a page

    const QString shots = dir.path();
    // Renders only page 1, at 50 dpi, as printed-1.png; the tool must exit with 0.
    QCOMPARE(QProcess::execute(QStringLiteral("pdftoppm"),
                               {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"),
                                QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                QStringLiteral("1"), pdf, shots + QStringLiteral("/printed")}),
             0);
    QImage page(shots + QStringLiteral("/printed-1.png"));
    brl::test::keepFile(shots + QStringLiteral("/printed-1.png"), QStringLiteral("printed-1.png"));
    QVERIFY(!page.isNull());
    // Ink starts at the top left margin (half an inch), runs down the page, and stops where the
    // text ends: the trailing blanks of each line print nothing.
    int top = page.height(), left = page.width(), right = 0, bottom = 0;
    // The ink box takes in every pixel whose gray value is below 128.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // Half an inch at 50 dpi is 25 dots, so left must fall in 20..30 and top in 20..35.
    QVERIFY2(left >= 20 && left <= 30 && top >= 20 && top <= 35,
             qPrintable(QStringLiteral("%1,%2").arg(left).arg(top)));
    // About 50 of the 70 lines fill page 1, so ink reaches past three quarters of its height.
    QVERIFY(bottom > page.height() * 3 / 4);
    // 19 characters of 7.2 pt at 50 dpi: about 95 dots wide.
    QVERIFY2(right - left > 80 && right - left < 110, qPrintable(QString::number(right - left)));
}

void TestHostFiles::printHostReport() {
    // Stub file dialogs. Saving answers nothing. Opening records the caption, folder and filter
    // and returns answer, which is empty at first, so the first PrintHostReport call prints
    // nothing.
    struct Dialogs final : FileDialogs {
        QString answer, askedCaption, askedFolder, askedFilter;
        QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override {
            return {};
        }
        QString openFileName(QWidget*, const QString& caption, const QString& folder,
                             const QString& filter) override {
            askedCaption = caption;
            askedFolder = folder;
            askedFilter = filter;
            return answer;
        }
    } dialogs;
    // The stub is in use while installed lives, which covers both PrintHostReport calls.
    InstallFileDialogs installed(dialogs);
    test::RecordingReportDevices printer;
    QTemporaryDir dir;
    const QString reports = dir.path() + QLatin1Char('/');
    writeAll(reports + "screports.123", "Bundle   \r\n\r\nEnd\r\n");

    PrintHostReport(reports); // cancelled: nothing prints
    QCOMPARE(dialogs.askedCaption, QStringLiteral("Print Qel Host Report"));
    QCOMPARE(dialogs.askedFolder, reports);
    QCOMPARE(dialogs.askedFilter, QStringLiteral("Qel Host Reports (screports.*)"));
    QVERIFY(printer.prints.isEmpty());

    // Answering with the file prints it once as one copy. Trailing blanks are cut, and the blank
    // middle line stays as an empty string.
    dialogs.answer = reports + "screports.123";
    PrintHostReport(reports);
    QCOMPARE(printer.prints.size(), 1);
    QCOMPARE(printer.prints[0].copies, 1);
    QCOMPARE(printer.prints[0].pages[0].texts(QStringLiteral("detail")),
             (QStringList{"Bundle", "", "End"}));
}

// QTEST_MAIN creates the application object the widget tests need and runs every slot.
QTEST_MAIN(TestHostFiles)
#include "tst_hostfiles.moc"
