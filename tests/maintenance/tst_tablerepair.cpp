// The table utility against damaged copies of real table files (a page of garbage, a cut-off
// file, a dropped index, a key forced in twice, a broken structure), Rebuild All, and the
// Table Repair Utility window driven as support staff drive it.
#include "KillHarness.h"
#include "ScriptedMessageBoxes.h"
#include "TestFolder.h"
#include "WindowDriving.h"

#include "maintenance/core/TableRepair.h"
#include "maintenance/TableRepairForm.h"
#include "maintenance/core/TableUtility.h"
#include "store/DM1.h"
#include "store/TableFiles.h"
#include "toolkit/core/FileOps.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/core/Error.h"
#include "WindowShots.h"

#include <QApplication>
#include <QSettings>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <set>

using namespace brl;
using brl::test::button;
using brl::test::child;
using brl::test::ScriptedMessageBoxes;
using brl::test::TestFolder;

namespace {

// Default row count for a fixture table. Tests that damage a page check there are more than four
// leaf pages, so with this count the rows spread over several pages.
constexpr int Items = 3000;

// Writes the id after an S, padded with zeros to seven digits; e.g. 42 gives "S0000042". fill
// writes with it and idsIn checks with it, so a row that comes back carrying another row's serial
// is caught.
QString serialOf(qint64 id) { return QStringLiteral("S%1").arg(id, 7, 10, QLatin1Char('0')); }

// The program's own table files, made by its log-on, with items in IvDetail.
struct Tables {
    // Declared before items on purpose: members are initialised in declaration order, and items
    // reads folder's directories.
    TestFolder folder;
    QString items = folder.dirs().TablesDir + QStringLiteral("IvDetail.db");

    // Lets the program create its own table files by opening and closing the profile and inventory
    // tables through TDM1. The inner block ends dm's lifetime before fill opens IvDetail for
    // writing. A count of 0 leaves IvDetail empty.
    explicit Tables(int itemCount = Items) {
        {
            TDM1 dm(folder.dirs().AppDir, folder.dirs().TablesDir);
            if (!dm.OpenProfileTables() || !dm.OpenInventoryTables())
                qFatal("tables do not open");
            dm.CloseInventoryTables();
            dm.CloseProfileTables();
        }
        fill(items, itemCount);
    }

    // Inserts rows 1..count in one transaction with one prepared statement. reset after each exec
    // lets the same statement be bound again. Only the key and the serial differ from row to row;
    // IvMasterID, status, dates and clerk are the same constants.
    static void fill(const QString& path, int count) {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Transaction t(db);
        SQLite::Statement q(db, "INSERT INTO IvDetail (DetailIdCode, IvMasterID, IvSerial, IvStat, "
                                "IvRcvdDate, IvModDate, IvClerk) VALUES (?, 1, ?, 'A', '2024-03-15', "
                                "'2024-03-15', 'ABC')");
        // With a count of 0 the loop body never runs and an empty transaction is committed.
        for (int id = 1; id <= count; ++id) {
            q.bind(1, id);
            q.bind(2, serialOf(id).toStdString());
            q.exec();
            q.reset();
        }
        t.commit();
    }
};

// Returns the key of every row in the named table, opening the file read-only. For IvDetail it
// also checks each serial against serialOf of the key and aborts the whole run with qFatal on a
// mismatch. So every set it returns also vouches for the contents of those rows. The problems file
// is read through the same IvDetail table name.
std::set<qint64> idsIn(const QString& path, const char* table = "IvDetail") {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, std::string("SELECT DetailIdCode, IvSerial FROM ") + table);
    std::set<qint64> ids;
    while (q.executeStep()) {
        ids.insert(q.getColumn(0).getInt64());
        // Every recovered row is the row that was written, not a neighbour's.
        if (std::string(table) == "IvDetail" && QString::fromStdString(q.getColumn(1).getString()) !=
                                                    serialOf(q.getColumn(0).getInt64()))
            qFatal("row %lld came back with another serial", static_cast<long long>(q.getColumn(0).getInt64()));
    }
    return ids;
}

// Reading the b-tree of a table file by hand, to damage exactly one page and to know which
// rows lived on it.
struct Pages {
    // The whole file as it was when the object was built; writes made to the file afterwards are
    // not reflected here.
    QByteArray bytes;
    int pageSize = 0;

    // Takes one snapshot of the file. The page size is the big-endian 16-bit value at file offset
    // 16 of the SQLite header; e.g. bytes 0x10 0x00 give 4096.
    explicit Pages(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        bytes = f.readAll();
        pageSize = (quint8(bytes[16]) << 8) | quint8(bytes[17]);
    }
    // Gives the file offset of a page's b-tree header. Pages are numbered from 1, and page 1's
    // b-tree header follows the 100-byte database header. With 4096-byte pages, page 3 gives 8192
    // and page 1 gives 100.
    int offset(int page) const { return (page - 1) * pageSize + (page == 1 ? 100 : 0); }
    int u8(int at) const { return quint8(bytes[at]); }
    // All multi-byte integers in the file format are big-endian, hence the high byte first here
    // and in u32.
    int u16(int at) const { return (u8(at) << 8) | u8(at + 1); }
    quint32 u32(int at) const { return (quint32(u16(at)) << 16) | quint32(u16(at + 2)); }
    // Reads an SQLite varint and advances at past it. Each of the first eight bytes adds seven
    // bits while its high bit is set, and a ninth byte adds all eight of its bits. E.g. 0x81 0x00:
    // the first step gives v=1 and continues, the second gives (1<<7)|0 = 128 and stops.
    qint64 varint(int& at) const {
        qint64 v = 0;
        for (int i = 0; i < 9; ++i) {
            const int b = u8(at++);
            if (i == 8)
                return (v << 8) | b;
            v = (v << 7) | (b & 0x7f);
            if (!(b & 0x80))
                break;
        }
        return v;
    }
    // The leaf pages of a table tree in key order, each with the row ids on it.
    void leaves(int page, std::vector<std::pair<int, std::vector<qint64>>>& out) const {
        // Byte 0 of a page header is the page type and bytes 3-4 the cell count. Cell pointers are
        // relative to the start of the page, not of the header, so base is kept apart from h. The
        // two differ only on page 1.
        const int h = offset(page);
        const int type = u8(h), cells = u16(h + 3);
        const int base = (page - 1) * pageSize;
        // 0x0d is a leaf table page. Its header is 8 bytes, so the cell pointer array starts at
        // h+8. Each cell starts with the payload-size varint and then the row id varint. Cells are
        // in key order, so the ids come out ascending.
        if (type == 0x0d) {
            std::vector<qint64> ids;
            for (int c = 0; c < cells; ++c) {
                int at = base + u16(h + 8 + 2 * c);
                varint(at); // payload size
                ids.push_back(varint(at));
            }
            out.push_back({page, ids});
            return;
        }
        // Any other type is walked as an interior table page. Its header is 12 bytes, so the
        // pointers start at h+12, and each cell begins with the 4-byte number of its left child.
        // Children are visited in cell order and then the right-most child at h+8, so leaves come
        // out in key order.
        for (int c = 0; c < cells; ++c)
            leaves(static_cast<int>(u32(base + u16(h + 12 + 2 * c))), out);
        leaves(static_cast<int>(u32(h + 8)), out);
    }
    // Where the row id of a cell of a leaf page is written.
    int rowidAt(int page, int cell) const {
        const int h = offset(page);
        // Uses the leaf layout, with the pointer array at h+8, and skips the payload-size varint.
        // The returned offset is where the row id varint begins, so one byte written there
        // replaces a one-byte id.
        int at = (page - 1) * pageSize + u16(h + 8 + 2 * cell);
        varint(at);
        return at;
    }
};

// Looks the table's root page number up in sqlite_master; 0 means no such table.
int rootPage(const QString& path, const char* table = "IvDetail") {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = ?");
    q.bind(1, table);
    return q.executeStep() ? q.getColumn(0).getInt() : 0;
}

// Opened ReadWrite so the bytes are overwritten in place; the rest of the file and its length stay
// as they were.
void writeAt(const QString& path, qint64 at, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(at));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A 32-bit xorshift with shifts 13, 17 and 5 and a fixed seed; each byte is the low eight bits of
// the next state. The same damage is therefore written on every run.
QByteArray garbage(int size) {
    QByteArray bytes(size, '\0');
    quint32 x = 2463534242u;
    for (char& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<char>(x);
    }
    return bytes;
}

// The ids fill writes for the same count, 1..count; e.g. 3 gives {1, 2, 3}.
std::set<qint64> allIds(int count) {
    std::set<qint64> ids;
    for (int i = 1; i <= count; ++i)
        ids.insert(i);
    return ids;
}

// The backup goes into the tables folder as _repair_.DB. The key-violation and problems tables go
// into the test folder itself. borrowedFrom stays empty unless a test supplies a sound copy whose
// structure the rebuild should take.
RebuildPlan planFor(const Tables& t, const QString& borrowed = {}) {
    RebuildPlan plan;
    plan.tablePath = t.items;
    plan.backupPath = t.folder.dirs().TablesDir + QStringLiteral("_repair_.DB");
    plan.keyViolationPath = t.folder.path(QStringLiteral("KEYVIOL.DB"));
    plan.problemsPath = t.folder.path(QStringLiteral("PROBLEMS.DB"));
    plan.borrowedFrom = borrowed;
    return plan;
}

// An unreadable or missing file gives an empty array, so comparing against a removed file compares
// against empty bytes.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers the file dialogs from a list, recording what was asked.
class ScriptedFileDialogs final : public FileDialogs {
public:
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    // Records the caption with the starting folder, and the filter, so tests can check what the
    // form asked. Answers are used first in, first out. With none left it returns an empty name,
    // which is what the standard dialog returns on cancel.
    QString openFileName(QWidget*, const QString& caption, const QString& folder, const QString& filter) override {
        asked << caption + QStringLiteral(" in ") + folder;
        filters << filter;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    // Filled and read directly by the tests.
    QStringList answers, asked, filters;

private:
    // Built from *this and declared last, so it is constructed after the lists it leads to. Tests
    // rely on the form's Browse reaching openFileName while this object lives.
    InstallFileDialogs m_installed{*this};
};

// Closes the next modal window once it shows, noting its caption and what it held.
void closeNextModal(QString& caption, int* gridRows = nullptr) {
    // A zero-delay single shot fires only once the event loop runs, which here is inside the modal
    // window's own loop started by the click. caption is captured by reference, so the caller's
    // variable must outlive that click. gridRows, when given, receives the row count of the
    // window's ErrorGrid before it is closed.
    QTimer::singleShot(0, [&caption, gridRows] {
        QWidget* modal = QApplication::activeModalWidget();
        // Inside the lambda a failed QVERIFY returns only from the lambda; the test still fails on
        // it.
        QVERIFY(modal);
        caption = modal->windowTitle();
        if (gridRows)
            *gridRows = child<QTableWidget>(modal, "ErrorGrid")->rowCount();
        modal->close();
    });
}

} // namespace

// QtTest runs the private slots in the order declared here, not the order defined below. Each slot
// builds its own Tables in a fresh TestFolder, so no test sees another's files.
class TestTableRepair : public QObject {
    Q_OBJECT
private slots:
    void soundTableVerifiesClean();
    void damagedPageLosesOnlyItsRows_data();
    void damagedPageLosesOnlyItsRows();
    void truncatedFileKeepsPagesBeforeTheCut();
    void droppedIndexIsOutOfDateAndComesBack();
    void repeatedKeyGoesToKeyViolations();
    void misfitValueGoesToProblems();
    void brokenStructureNeedsABorrowedOne();
    void notATableFileCannotBeRepaired();
    void rebuildKeepsNumberingAndEarlierBackups();
    void rebuildAllOverSoundTablesEmptiesRepairFolder();
    void rebuildAllStopsAtATableItCannotProcess();
    void cancelledRebuildLeavesTheFile();
    void windowVerifiesAndRebuilds();
    void windowRefusesDbaseAndEmptyTables();
    void damagedRootIsReadFromItsLeaves_data();
    void damagedRootIsReadFromItsLeaves();
    void damagedTableReadingEmptyIsNotPassedOver();
    void logOnChecksAgainAfterARepair();
    void swapCutOffIsFinishedAtStart();
    void rebuildAllKilledAtEveryStep();
};

// A table just written by fill must check as sound: no errors, every row counted, and the header
// and record layout as the program defines them.
void TestTableRepair::soundTableVerifiesClean() {
    Tables t;
    const TableCheck check = checkTable(t.items);
    QCOMPARE(check.status, int(VerifySound));
    QVERIFY(check.errors.empty());
    QCOMPARE(check.properties.recordCount, qint64(Items));
    QCOMPARE(check.properties.fieldCount, 14);
    // 4 + 4 + 4 + 4 + 10 + 1 + 10 + 12 + 1 + 4 * 4 + 8
    QCOMPARE(check.properties.recordSize, 74);
    QVERIFY(check.properties.headerValid);
    // Adding an x names a file that does not exist; checking it throws Error rather than returning
    // a status.
    QVERIFY_THROWS_EXCEPTION(Error, checkTable(t.items + QStringLiteral("x")));
}

// Each row names the number of rows fill writes before one leaf page is overwritten.
void TestTableRepair::damagedPageLosesOnlyItsRows_data() {
    QTest::addColumn<int>("rows");
    // The rebuild copies sound blocks of rows whole and reads a damaged block row by row: a
    // table of one block, and one of three where the damage sits in the middle block.
    QTest::newRow("one block") << Items;
    QTest::newRow("several blocks") << 20000;
}

// Overwrites the middle leaf page, which is neither the first nor the last leaf. Exactly that
// leaf's rows are expected to be lost: the rest come back, the loss is one unreadable range, and
// the backup is the damaged file as it stood.
void TestTableRepair::damagedPageLosesOnlyItsRows() {
    QFETCH(int, rows);
    Tables t(rows);
    Pages pages(t.items);
    std::vector<std::pair<int, std::vector<qint64>>> leaves;
    pages.leaves(rootPage(t.items), leaves);
    QVERIFY(leaves.size() > 4);
    const auto& victim = leaves[leaves.size() / 2];
    // Page p starts at file offset (p-1)*pageSize; e.g. page 5 with 4096-byte pages starts at
    // 16384. The garbage covers the page header too, so nothing of the leaf can be read.
    writeAt(t.items, qint64(victim.first - 1) * pages.pageSize, garbage(pages.pageSize));

    const TableCheck check = checkTable(t.items);
    QCOMPARE(check.status, int(VerifyData));
    QVERIFY(check.properties.headerValid);

    // Taken before the rebuild so the backup can be compared byte for byte with what was damaged.
    const QByteArray damaged = fileBytes(t.items);
    const RebuildResult result = rebuildTable(planFor(t));
    std::set<qint64> expected = allIds(rows);
    for (qint64 id : victim.second)
        expected.erase(id);
    QCOMPARE(idsIn(t.items), expected);
    QCOMPARE(result.rowsRecovered, qint64(expected.size()));
    QCOMPARE(result.unreadableRanges.size(), 1);
    QCOMPARE(result.rowsUnreadable, qint64(victim.second.size()));
    // The damaged file itself is the backup, byte for byte.
    QCOMPARE(fileBytes(result.backupFile), damaged);
    // The rebuilt file itself must check as sound afterwards, not only yield the right ids.
    QCOMPARE(checkTable(t.items).status, int(VerifySound));
}

void TestTableRepair::truncatedFileKeepsPagesBeforeTheCut() {
    Tables t;
    Pages pages(t.items);
    std::vector<std::pair<int, std::vector<qint64>>> leaves;
    pages.leaves(rootPage(t.items), leaves);
    // Keeps two thirds of the whole pages, rounding down. E.g. 61 pages gives 61*2/3 = 40, so the
    // file is cut to 40 pages.
    const int keptPages = static_cast<int>(pages.bytes.size() / pages.pageSize) * 2 / 3;
    QVERIFY(QFile::resize(t.items, qint64(keptPages) * pages.pageSize));

    const TableCheck check = checkTable(t.items);
    QCOMPARE(check.status, int(VerifyData));
    // The check must name the cut, not just report some data error.
    const bool saysShort = std::any_of(check.errors.begin(), check.errors.end(), [](const TableErrorRow& e) {
        return e.code == TableErrorCode::FileShort;
    });
    QVERIFY(saysShort);

    rebuildTable(planFor(t));
    std::set<qint64> expected;
    // A leaf survives only if its page number lies within the kept pages; interior pages play no
    // part in what is expected.
    for (const auto& [page, ids] : leaves)
        if (page <= keptPages)
            expected.insert(ids.begin(), ids.end());
    // Guards that the cut really falls inside the leaves, so the test neither keeps nothing nor
    // keeps everything.
    QVERIFY(!expected.empty() && expected.size() < size_t(Items));
    QCOMPARE(idsIn(t.items), expected);
    QCOMPARE(checkTable(t.items).status, int(VerifySound));
}

void TestTableRepair::droppedIndexIsOutOfDateAndComesBack() {
    Tables t;
    {
        SQLite::Database db(t.items.toStdString(), SQLite::OPEN_READWRITE);
        // Dropping one index leaves the rows whole, so the check reports VerifyIndexes with
        // IndexMissing first rather than a data fault.
        db.exec("DROP INDEX bySerial");
    }
    const TableCheck check = checkTable(t.items);
    QCOMPARE(check.status, int(VerifyIndexes));
    QCOMPARE(check.errors.front().code, TableErrorCode::IndexMissing);

    // indexStates lists the primary key first, and only the dropped index is out of date.
    const std::vector<IndexState> states = indexStates(t.items);
    QCOMPARE(states.front().name, QStringLiteral("Primary"));
    QStringList outOfDate;
    for (const IndexState& s : states)
        if (s.outOfDate)
            outOfDate << s.name;
    QCOMPARE(outOfDate, QStringList{QStringLiteral("bySerial")});

    // Regenerating the indexes must leave every row in place as well as make the table sound.
    regenerateIndexes(t.items);
    QCOMPARE(checkTable(t.items).status, int(VerifySound));
    QCOMPARE(idsIn(t.items), allIds(Items));

    // A rebuild from the table's own structure brings a lost index back as well.
    {
        SQLite::Database db(t.items.toStdString(), SQLite::OPEN_READWRITE);
        // A different index is dropped so the rebuild path, not regenerateIndexes, has to restore
        // it.
        db.exec("DROP INDEX byGroupID");
    }
    rebuildTable(planFor(t));
    QCOMPARE(checkTable(t.items).status, int(VerifySound));
}

void TestTableRepair::repeatedKeyGoesToKeyViolations() {
    Tables t;
    Pages pages(t.items);
    std::vector<std::pair<int, std::vector<qint64>>> leaves;
    pages.leaves(rootPage(t.items), leaves);
    // Row 10 is made to carry the key of row 9 (both keys take one byte).
    const auto& first = leaves.front();
    // The tenth cell of the first leaf must hold row id 10. Both 9 and 10 fit a one-byte varint,
    // below 128, so writing one byte changes the key without moving anything else in the cell.
    QVERIFY(first.second.size() > 10 && first.second[9] == 10);
    writeAt(t.items, pages.rowidAt(first.first, 9), QByteArray(1, char(9)));

    QCOMPARE(checkTable(t.items).status, int(VerifyData));
    const RebuildResult result = rebuildTable(planFor(t));
    // Two rows now share key 9. The original row 9 is kept, which idsIn confirms through the
    // serials. Row 10's values go to the key-violation table under key 9, and key 10 is gone from
    // the table.
    QCOMPARE(result.keyViolations, qint64(1));
    std::set<qint64> expected = allIds(Items);
    expected.erase(10);
    QCOMPARE(idsIn(t.items), expected);
    // The row that lost keeps its own values in the key-violation table.
    SQLite::Database kv(planFor(t).keyViolationPath.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(kv, "SELECT DetailIdCode, IvSerial FROM IvDetail");
    QVERIFY(q.executeStep());
    QCOMPARE(q.getColumn(0).getInt(), 9);
    QCOMPARE(QString::fromStdString(q.getColumn(1).getString()), serialOf(10));
    QVERIFY(!q.executeStep());
}

void TestTableRepair::misfitValueGoesToProblems() {
    // A status wider than its one-letter field, in the middle block of a table of three.
    Tables t(20000);
    {
        SQLite::Database db(t.items.toStdString(), SQLite::OPEN_READWRITE);
        // Key 12345 lies in the middle block of 20000 rows, so the row-by-row reading of that
        // block is what must catch it.
        db.exec("UPDATE IvDetail SET IvStat = 'TOOLONG' WHERE DetailIdCode = 12345");
    }
    const RebuildResult result = rebuildTable(planFor(t));
    QCOMPARE(result.problems, qint64(1));
    QCOMPARE(result.keyViolations, qint64(0));
    std::set<qint64> expected = allIds(20000);
    expected.erase(12345);
    QCOMPARE(idsIn(t.items), expected);
    QCOMPARE(result.rowsRecovered, qint64(expected.size()));
    // The problems file is read through the same IvDetail table name and holds only the misfit
    // row.
    QCOMPARE(idsIn(result.problemsFile), (std::set<qint64>{12345}));
    QCOMPARE(checkTable(t.items).status, int(VerifySound));
}

void TestTableRepair::brokenStructureNeedsABorrowedOne() {
    Tables t;
    // A sound copy is made before the damage, to be lent as the structure later.
    const QString sound = t.folder.path(QStringLiteral("sound/IvDetail.db"));
    QDir().mkpath(QFileInfo(sound).absolutePath());
    QVERIFY(QFile::copy(t.items, sound));
    {
        SQLite::Database db(t.items.toStdString(), SQLite::OPEN_READWRITE);
        // writable_schema lets an UPDATE reach sqlite_master. The stored CREATE text is made
        // unparseable while every data page is left whole.
        db.exec("PRAGMA writable_schema = ON");
        db.exec("UPDATE sqlite_master SET sql = 'CREATE TABLE IvDetail (DetailIdCode INTEGER, ##' "
                "WHERE name = 'IvDetail'");
    }
    const TableCheck check = checkTable(t.items);
    QCOMPARE(check.status, int(VerifyStructure));
    QVERIFY(!check.properties.headerValid);
    // Without a borrowed structure the rebuild throws, and the file still checks as before. With
    // the sound copy lent, every row is recovered.
    QVERIFY_THROWS_EXCEPTION(Error, rebuildTable(planFor(t)));
    QCOMPARE(checkTable(t.items).status, int(VerifyStructure)); // untouched

    const RebuildResult result = rebuildTable(planFor(t, sound));
    QCOMPARE(result.rowsRecovered, qint64(Items));
    QCOMPARE(idsIn(t.items), allIds(Items));
    QCOMPARE(checkTable(t.items).status, int(VerifySound));
}

void TestTableRepair::notATableFileCannotBeRepaired() {
    Tables t;
    // The first 4096 bytes include the database header, so the file no longer reads as a table at
    // all.
    writeAt(t.items, 0, garbage(4096));
    const TableCheck check = checkTable(t.items);
    QCOMPARE(check.status, int(VerifyUnrepairable));
    QVERIFY(!check.properties.headerValid);
    const QByteArray before = fileBytes(t.items);
    QVERIFY_THROWS_EXCEPTION(Error, rebuildTable(planFor(t)));
    // The failed rebuild must leave the file byte for byte as it was.
    QCOMPARE(fileBytes(t.items), before);
}

void TestTableRepair::rebuildKeepsNumberingAndEarlierBackups() {
    Tables t(50);
    {
        // The last items were deleted: their numbers must not be handed out again.
        SQLite::Database db(t.items.toStdString(), SQLite::OPEN_READWRITE);
        // Rows 41 to 50 are deleted, so the highest key in use is 40 while 50 has been handed out.
        db.exec("DELETE FROM IvDetail WHERE DetailIdCode > 40");
    }
    const RebuildPlan plan = planFor(t);
    const RebuildResult first = rebuildTable(plan);
    QCOMPARE(first.backupFile, plan.backupPath);
    const RebuildResult second = rebuildTable(plan);
    // A second rebuild with the same plan must pick a new backup name rather than overwrite the
    // first.
    QVERIFY(second.backupFile != first.backupFile); // the earlier backup stays
    QVERIFY(QFile::exists(first.backupFile) && QFile::exists(second.backupFile));
    SQLite::Database db(t.items.toStdString(), SQLite::OPEN_READWRITE);
    // No key is given, so SQLite chooses one. 51 shows the rebuilt table still knows that 50 was
    // used.
    db.exec("INSERT INTO IvDetail (IvSerial) VALUES ('NEW')");
    QCOMPARE(db.getLastInsertRowid(), 51);
}

void TestTableRepair::rebuildAllOverSoundTablesEmptiesRepairFolder() {
    Tables t(500);
    const QString tables = t.folder.dirs().TablesDir;
    {
        SQLite::Database db((tables + QStringLiteral("IvMaster.db")).toStdString(), SQLite::OPEN_READWRITE);
        // Gives IvMaster a row so that it too is rebuilt; tables without rows are left alone.
        db.exec("INSERT INTO IvMaster (TemplateID, IvSerialBeg) VALUES (1, 'S0000001')");
    }
    TTableRepair repair;
    repair.setSourceDirectory(tables);
    repair.setRepairTempPath(tables + QStringLiteral("Repair"));
    const TTableRepair::Outcome outcome = repair.FixAll();
    QVERIFY2(outcome.ok, qPrintable(outcome.reason));
    // The two tables with rows were rebuilt; the empty ones were left alone.
    QCOMPARE(outcome.rebuilt, (QStringList{QStringLiteral("IvDetail.db"), QStringLiteral("IvMaster.db")}));
    // After a run where everything succeeds, the repair folder keeps no files.
    QVERIFY(QDir(tables + QStringLiteral("Repair")).entryList(QDir::Files).isEmpty());
    QCOMPARE(idsIn(t.items), allIds(500));
    QCOMPARE(checkTable(tables + QStringLiteral("IvMaster.db")).status, int(VerifySound));

    TTableRepair nowhere;
    // A missing source folder is refused when set. FixAll on an object with no source returns this
    // reason instead of throwing.
    QVERIFY_THROWS_EXCEPTION(Error, nowhere.setSourceDirectory(tables + QStringLiteral("missing")));
    QCOMPARE(nowhere.FixAll().reason, QStringLiteral("Source or Alt Source Directory missing in FixAll"));
}

void TestTableRepair::rebuildAllStopsAtATableItCannotProcess() {
    Tables t(500);
    const QString tables = t.folder.dirs().TablesDir;
    const QString groups = tables + QStringLiteral("IvGroups.db");
    // The header of IvGroups is overwritten, making it the table FixAll cannot process.
    writeAt(groups, 0, garbage(4096));
    TTableRepair repair;
    repair.setSourceDirectory(tables);
    repair.setRepairTempPath(tables + QStringLiteral("Repair"));
    const TTableRepair::Outcome outcome = repair.FixAll();
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.failedTable, QStringLiteral("IvGroups.db"));
    // The failure names the table and carries the utility's failure text at the start of the
    // reason.
    QVERIFY(outcome.reason.startsWith(QStringLiteral("TUtility Excute Failure")));
    // IvDetail came first and was rebuilt; its backup stays with the failure.
    QVERIFY(QFile::exists(tables + QStringLiteral("Repair/_IvDetail.db")));
    QVERIFY(!QFile::exists(tables + QStringLiteral("Repair/_IvMaster.db")));
}

void TestTableRepair::cancelledRebuildLeavesTheFile() {
    Tables t;
    const QByteArray before = fileBytes(t.items);
    int calls = 0;
    // The progress callback takes two counts and returns whether to go on. ++calls < 2 is true on
    // the first call and false on the second, so the rebuild is cancelled at its second report and
    // throws Cancelled.
    QVERIFY_THROWS_EXCEPTION(Cancelled, rebuildTable(planFor(t), [&](qint64, qint64) { return ++calls < 2; }));
    QCOMPARE(fileBytes(t.items), before);
    QVERIFY(!QFile::exists(planFor(t).backupPath));
    // No file with rebuild in its name may remain in the tables folder after the cancel.
    const QStringList left = QDir(t.folder.dirs().TablesDir).entryList({QStringLiteral("*rebuild*")}, QDir::Files);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
}

void TestTableRepair::windowVerifiesAndRebuilds() {
    Tables t;
    Pages pages(t.items);
    std::vector<std::pair<int, std::vector<qint64>>> leaves;
    pages.leaves(rootPage(t.items), leaves);
    // Overwrites the third leaf page; its row count is used later to check the window's messages
    // and labels.
    writeAt(t.items, qint64(leaves[2].first - 1) * pages.pageSize, garbage(pages.pageSize));

    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
    // The private folder is created before the form is built and is passed as its second folder.
    const QString priv = t.folder.path(QStringLiteral("priv/"));
    QDir().mkpath(priv);
    TTableRepairForm form(t.folder.dirs().TablesDir, priv);
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("Table Repair Utility"));
    // Verify and Rebuild stay disabled until a table is chosen.
    QVERIFY(!button(&form, "ButtonVerify")->isEnabled());
    QVERIFY(!button(&form, "ButtonRebuild")->isEnabled());

    // Queues the name the form's Browse will receive.
    dialogs.answers << t.items;
    button(&form, "ButtonBrowse")->click();
    QCOMPARE(dialogs.asked.first(), QStringLiteral("File Browser in ") + t.folder.dirs().TablesDir);
    QCOMPARE(form.TableName(), t.items);
    // Choosing a table checks it at once: the status is VerifyData, the two buttons enable and the
    // property labels fill.
    QCOMPARE(form.verifyStatus(), int(VerifyData));
    QVERIFY(button(&form, "ButtonVerify")->isEnabled());
    QVERIFY(button(&form, "ButtonRebuild")->isEnabled());
    QCOMPARE(child<QLabel>(&form, "LabelFields")->text(), QStringLiteral("14"));
    QCOMPARE(child<QLabel>(&form, "LabelPassword")->text(), QStringLiteral("False"));

    // Verify, view the problems, close the viewer.
    boxes.answer(Answer::Yes);
    QString viewer;
    int errorRows = 0;
    closeNextModal(viewer, &errorRows);
    button(&form, "ButtonVerify")->click();
    QCOMPARE(boxes.texts().last(),
             QStringLiteral("The table is corrupt and must be repaired! \nDo you want to view the problems?"));
    QCOMPARE(viewer, QStringLiteral("Daignosed Table Errors"));
    QVERIFY(errorRows > 0);
    // The error table written to disk holds as many rows as the viewer's grid showed.
    QCOMPARE(readErrorTable(form.errorTablePath()).size(), size_t(errorRows));

    // Screenshots are kept only when a shots folder is configured.
    if (!brl::test::shotsFolder().isEmpty()) {
        brl::test::keepShot(&form, QStringLiteral("after-verify"));
        form.errorViewer()->show();
        brl::test::keepShot(form.errorViewer(), QStringLiteral("error-viewer"));
        form.errorViewer()->hide();
    }

    boxes.clear();
    button(&form, "ButtonRebuild")->click();
    // The rows of the damaged page are gone: no word of success, the loss and the backup named.
    // The backup is kept in the repair folder, where neither a backup nor Rebuild All takes it
    // for a table.
    const QString repairFolder = t.folder.dirs().TablesDir + QStringLiteral("Repair/");
    // Exactly one message names the lost rows, the total and the backup path in native separators.
    // It is the only warning, and no success text is shown.
    QCOMPARE(boxes.texts(),
             QStringList{QStringLiteral("%1 of the table's %2 rows could not be recovered.\nThe table as it was is kept in %3.")
                             .arg(leaves[2].second.size())
                             .arg(Items)
                             .arg(QDir::toNativeSeparators(repairFolder + QStringLiteral("_repair_.DB")))});
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Warning).size(), 1);
    QVERIFY(QFile::exists(repairFolder + QStringLiteral("_repair_.DB")));
    // The backup sits in the Repair subfolder, and no repair file is left beside the tables.
    QVERIFY(QDir(t.folder.dirs().TablesDir).entryList({QStringLiteral("*repair*")}, QDir::Files).isEmpty());
    QCOMPARE(form.verifyStatus(), int(VerifySound));
    // Shows the rows left; e.g. if the damaged leaf held 70 rows, 3000 - 70 = 2930.
    QCOMPARE(child<QLabel>(&form, "LabelRecords")->text(),
             QString::number(Items - leaves[2].second.size()));

    boxes.clear();
    button(&form, "ButtonVerify")->click();
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("The table's header and data test O.K.")});
    brl::test::keepShot(&form, QStringLiteral("after-rebuild-verify"));

    boxes.clear();
    button(&form, "ButtonIndex")->click();
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("All indexes successfully rebuilt.")});

    // A second rebuild keeps the first backup and names its own so that Purge knows it too.
    boxes.clear();
    button(&form, "ButtonRebuild")->click();
    QCOMPARE(boxes.texts().first(), QStringLiteral("The table was successfully rebuilt!"));
    // The second backup takes the next numbered name. PurgeTemporaryFiles then removes both
    // backups and leaves the table.
    QCOMPARE(QDir(repairFolder).entryList({QStringLiteral("_repair*")}, QDir::Files),
             (QStringList{"_repair_.DB", "_repair_2_.DB"}));
    PurgeTemporaryFiles(t.folder.path(QStringLiteral("temp")), t.folder.dirs().TablesDir);
    QVERIFY(QDir(repairFolder).entryList({QStringLiteral("_repair*")}, QDir::Files).isEmpty());
    QVERIFY(QFile::exists(t.items));

    // Exit drops the error table.
    button(&form, "btnExit")->click();
    // Clicking Exit removes the error table the form wrote.
    QVERIFY(!QFile::exists(form.errorTablePath()));
}

void TestTableRepair::windowRefusesDbaseAndEmptyTables() {
    Tables t(0);
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
    TTableRepairForm form(t.folder.dirs().TablesDir, t.folder.path(QStringLiteral("priv/")));
    // A file with a .DBF name and a few bytes of content, so that Browse is offered a dBase table.
    const QString dbase = t.folder.dirs().TablesDir + QStringLiteral("DEALERS.DBF");
    QFile f(dbase);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("\x03 dBase header");
    f.close();

    dialogs.answers << dbase;
    button(&form, "ButtonBrowse")->click();
    // The dialog's filter offers dBase files, yet choosing one yields a single message and no
    // table is taken.
    QVERIFY(dialogs.filters.first().contains(QStringLiteral("DBase Files")));
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY(boxes.texts().first().contains(QStringLiteral("dBase")));
    QVERIFY(form.TableName().isEmpty());
    QVERIFY(!button(&form, "ButtonVerify")->isEnabled());

    boxes.clear();
    // The empty IvDetail written by Tables(0) is refused; the record count shows 0 and Rebuild
    // stays disabled.
    dialogs.answers << t.items;
    button(&form, "ButtonBrowse")->click();
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("The chosen table contains no records, and\n"
                                                       "cannot be diagnosed or repaired.")});
    QVERIFY(form.TableName().isEmpty());
    QCOMPARE(child<QLabel>(&form, "LabelRecords")->text(), QStringLiteral("0"));
    QVERIFY(!button(&form, "ButtonRebuild")->isEnabled());
}

namespace {

// Copies a folder's files and subfolders into another, which is emptied first.
void copyTree(const QString& from, const QString& to) {
    // Empties the target first. QFile::copy does not overwrite, so copying onto old files would
    // otherwise fail.
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    // Hidden entries and subfolders are included so that nothing of the folder is missed.
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Maps each source path to the same relative path under the target.
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else if (!QFile::copy(path, target))
            qFatal("cannot copy a fixture file");
    }
}

} // namespace

// Rebuild All over a table with a damaged root, killed before each of its renames and removals
// in turn: the next start leaves every table there, the damaged one either as it was or rebuilt
// with every row, nothing of the rebuild left beside it, and the tables open.
void TestTableRepair::rebuildAllKilledAtEveryStep() {
    Tables t(3000);
    const int root = rootPage(t.items);
    // A page of garbage over IvDetail's root page; the leaves are left whole.
    writeAt(t.items, qint64(root - 1) * Pages(t.items).pageSize, garbage(Pages(t.items).pageSize));
    const QString app = t.folder.dirs().AppDir;
    // A snapshot of the damaged app folder. It is copied back before every run, so each run starts
    // from the same state.
    const QString fixture = t.folder.path(QStringLiteral("fixture"));
    copyTree(app, fixture);
    const QByteArray original = fileBytes(t.items);

    // Each entry of calls is one step of a rebuild-all run at which runJob with that index kills
    // the job. The checks require several steps and at least one renameat2 among them.
    const QStringList calls = brl::test::traceJob({QStringLiteral("rebuild-all")});
    QVERIFY2(calls.size() > 5, qPrintable(calls.join(QLatin1Char('\n'))));
    QVERIFY(calls.join(QLatin1Char('\n')).contains(QStringLiteral("renameat2")));
    // old counts runs where the table came back as the damaged file. rebuilt counts runs where it
    // came back sound with all 3000 rows. Both outcomes must occur over the runs.
    int old = 0, rebuilt = 0;
    for (int n = 1; n <= calls.size(); ++n) {
        copyTree(fixture, app);
        const brl::test::JobRun cut = brl::test::runJob({QStringLiteral("rebuild-all")}, n);
        QVERIFY2(cut.killed, qPrintable(QStringLiteral("%1: %2").arg(calls.at(n - 1), cut.output)));
        // After each kill a normal start must run to exit code 0 without being killed.
        const brl::test::JobRun start = brl::test::runJob({QStringLiteral("start")});
        QVERIFY2(!start.killed && start.exitCode == 0, qPrintable(calls.at(n - 1) + QStringLiteral(": ") + start.output));
        // Every defined table must exist in its folder, the App folder or the tables folder.
        for (const TableDef& table : tableDefs())
            QVERIFY2(QFile::exists((table.folder == TableFolder::App ? app : t.folder.dirs().TablesDir) + table.fileName),
                     qPrintable(table.fileName));
        if (fileBytes(t.items) == original) {
            ++old;
        } else {
            QCOMPARE(idsIn(t.items), allIds(3000));
            QCOMPARE(checkTable(t.items).status, int(VerifySound));
            ++rebuilt;
        }
        // No file with the swap or rebuilt suffixes may be left in the tables folder.
        const QStringList left = QDir(t.folder.dirs().TablesDir)
                                     .entryList({QStringLiteral("*.swap*"), QStringLiteral("*.rebuilt*")}, QDir::Files);
        QVERIFY2(left.isEmpty(), qPrintable(calls.at(n - 1) + QStringLiteral(": ") + left.join(QLatin1Char(' '))));
    }
    QVERIFY(old > 0 && rebuilt > 0);
}


void TestTableRepair::damagedRootIsReadFromItsLeaves_data() {
    QTest::addColumn<bool>("leafLost");
    QTest::newRow("root only") << false;
    QTest::newRow("root and a leaf") << true;
}

// A page of garbage over the root of IvDetail: the indexes still count every row, but the
// table's own tree leads nowhere. Its rows are read from its leaves, and what is lost is said.
void TestTableRepair::damagedRootIsReadFromItsLeaves() {
    // When true, a leaf page is overwritten as well as the root.
    QFETCH(bool, leafLost);
    constexpr int rows = 20000;
    Tables t(rows);
    const int root = rootPage(t.items);
    Pages pages(t.items);
    std::vector<std::pair<int, std::vector<qint64>>> leaves;
    // The leaves are listed before the root is overwritten; afterwards the tree can no longer be
    // walked from the root.
    pages.leaves(root, leaves);
    writeAt(t.items, qint64(root - 1) * pages.pageSize, garbage(pages.pageSize));
    std::set<qint64> expected = allIds(rows);
    if (leafLost) {
        // A leaf a third of the way along in key order.
        const auto& victim = leaves[leaves.size() / 3];
        writeAt(t.items, qint64(victim.first - 1) * pages.pageSize, garbage(pages.pageSize));
        for (qint64 id : victim.second)
            expected.erase(id);
    }

    const TableCheck check = checkTable(t.items);
    QCOMPARE(check.status, int(VerifyData));
    QVERIFY(std::any_of(check.errors.begin(), check.errors.end(),
                        [](const TableErrorRow& e) { return e.code == TableErrorCode::PageDamaged; }));
    QCOMPARE(check.properties.recordCount, qint64(0)); // the table's own rows, not an index's entries

    const QByteArray damaged = fileBytes(t.items);
    // Runs Rebuild All over the whole set of tables rather than a single rebuildTable call.
    const TTableRepair::Outcome outcome = RebuildAllTables(t.folder.dirs());
    QCOMPARE(idsIn(t.items), expected);
    QCOMPARE(checkTable(t.items).status, int(VerifySound));
    const QString backup = t.folder.dirs().TablesDir + QStringLiteral("Repair/_IvDetail.db");
    const qint64 lost = rows - qint64(expected.size());
    // rowsLost counts only the rows of the lost leaf. The outcome is ok only when nothing was
    // lost.
    QCOMPARE(outcome.rowsLost, lost);
    QCOMPARE(outcome.ok, !leafLost);
    if (leafLost) {
        // The clerk is told how many rows are gone and where the table as it was is kept.
        QCOMPARE(outcome.problems.size(), 1);
        // The message must give both counts and the backup path, and that backup must hold the
        // damaged bytes.
        QVERIFY2(outcome.problems.front().contains(QStringLiteral("%1 of its %2 rows").arg(lost).arg(rows)) &&
                     outcome.problems.front().contains(QDir::toNativeSeparators(backup)),
                 qPrintable(outcome.problems.front()));
        QCOMPARE(fileBytes(backup), damaged);
    } else {
        QVERIFY(outcome.problems.isEmpty());
        QCOMPARE(outcome.repaired.size(), 1);
        // With no loss the table is reported as repaired, not as a problem.
        QVERIFY(outcome.repaired.front().startsWith(QStringLiteral("IvDetail.db was damaged")));
    }
    // Numbers once handed out stay taken.
    SQLite::Database db(t.items.toStdString(), SQLite::OPEN_READWRITE);
    db.exec("INSERT INTO IvDetail (IvSerial) VALUES ('NEW')");
    // The next key follows the 20000 written before the damage.
    QCOMPARE(db.getLastInsertRowid(), rows + 1);
}

// A small table whose only page is overwritten reads as sound and empty to a careless look.
void TestTableRepair::damagedTableReadingEmptyIsNotPassedOver() {
    Tables t(10);
    const QString master = t.folder.dirs().TablesDir + QStringLiteral("IvMaster.db");
    {
        SQLite::Database db(master.toStdString(), SQLite::OPEN_READWRITE);
        // Three rows in IvMaster, which the existing comment takes to sit on its root as its only
        // page.
        db.exec("INSERT INTO IvMaster (TemplateID, IvSerialBeg) VALUES (1, 'S0000001'), (1, 'S0000101'), "
                "(2, 'S0000201')");
    }
    Pages pages(master);
    // IvMaster's root page is looked up by table name in its own file.
    writeAt(master, qint64(rootPage(master, "IvMaster") - 1) * pages.pageSize, garbage(pages.pageSize));
    const TableCheck check = checkTable(master);
    QCOMPARE(check.status, int(VerifyData));
    QCOMPARE(check.properties.recordCount, qint64(0));
    // The header still reads as valid; only the record count of 0 and the VerifyData status show
    // the damage.
    QVERIFY(check.properties.headerValid);

    const TTableRepair::Outcome outcome = RebuildAllTables(t.folder.dirs());
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.rowsLost, qint64(3)); // its index still knew the three rows
    // The problem line names the table and the three rows lost.
    QVERIFY(std::any_of(outcome.problems.begin(), outcome.problems.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("IvMaster.db: 3 of its 3 rows could not be recovered"));
    }));
    QVERIFY(QFile::exists(t.folder.dirs().TablesDir + QStringLiteral("Repair/_IvMaster.db")));

    // The window shows it as a problem too, never as a plain success.
    QFile::remove(master);
    // Puts the damaged copy back from its backup so that the window's Rebuild All meets the same
    // damage.
    QVERIFY(QFile::copy(t.folder.dirs().TablesDir + QStringLiteral("Repair/_IvMaster.db"), master));
    ScriptedMessageBoxes boxes;
    QDir().mkpath(t.folder.path(QStringLiteral("priv")));
    TTableRepairForm form(t.folder.dirs().TablesDir, t.folder.path(QStringLiteral("priv/")));
    // The form is never shown; the click alone runs Rebuild All. Exactly one warning must name the
    // loss, with no text of success.
    button(&form, "btnRebuildAll")->click();
    const QString shown = boxes.texts().join(QLatin1Char('|'));
    QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Warning).size(), 1);
    QVERIFY2(shown.contains(QStringLiteral("IvMaster.db: 3 of its 3 rows could not be recovered")), qPrintable(shown));
    QVERIFY(!shown.contains(QStringLiteral("All tables were rebuilt.")));
}

// The day's page check is not trusted after a repair: the next log-on looks at every page.
void TestTableRepair::logOnChecksAgainAfterARepair() {
    Tables t;
    const WorkingDirs& dirs = t.folder.dirs();
    TDM1 dm(dirs.AppDir, dirs.TablesDir);
    QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
    dm.CloseInventoryTables();
    dm.CloseProfileTables();
    // The check state is an INI file in the App folder. Opening the inventory tables writes its
    // LastCheck/Inventory key.
    const QString state = dirs.AppDir + QLatin1String(TableFiles::CheckStateFile);
    QVERIFY(QSettings(state, QSettings::IniFormat).contains(QStringLiteral("LastCheck/Inventory")));

    // Rebuild All forgets the day's check before it touches a file.
    QVERIFY(RebuildAllTables(dirs).ok);
    // The key must be gone after Rebuild All, and the tables must still open.
    QVERIFY(!QSettings(state, QSettings::IniFormat).contains(QStringLiteral("LastCheck/Inventory")));
    QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
    dm.CloseInventoryTables();
    dm.CloseProfileTables();

    // A damaged file put back (as a restore might) after today's check: a marked log-on finds it.
    Pages pages(t.items);
    std::vector<std::pair<int, std::vector<qint64>>> leaves;
    pages.leaves(rootPage(t.items), leaves);
    // Overwrites the second leaf after the day's check is already recorded.
    writeAt(t.items, qint64(leaves[1].first - 1) * pages.pageSize, garbage(pages.pageSize));
    // Marks the tables for a fresh check, so the next opening inspects every page and reports the
    // damaged file in native separators.
    MarkTablesForRecheck(dirs);
    QVERIFY(dm.OpenProfileTables() && dm.OpenInventoryTables());
    QCOMPARE(dm.damagedFiles(), QStringList{QDir::toNativeSeparators(t.items)});
    dm.CloseInventoryTables();
    dm.CloseProfileTables();
}

namespace {
struct Cut {}; // a crash, as far as the routine under test can tell
} // namespace

// A rebuild cut off after the names were traded, before the original reached its backup: the
// next start finishes it. A new file without its record is removed and the table left.
void TestTableRepair::swapCutOffIsFinishedAtStart() {
    Tables t(500);
    const QByteArray before = fileBytes(t.items);
    const RebuildPlan plan = planFor(t);
    {
        // The second call of InstallFileCalls, which takes two byte strings, throws Cut; the first
        // is left empty. The rebuild throws Cut out to the test.
        InstallFileCalls crash({{}, [](const QByteArray&, const QByteArray&) -> int { throw Cut(); }});
        QVERIFY_THROWS_EXCEPTION(Cut, rebuildTable(plan));
    }
    // The cut leaves a swap record, and the original file under the rebuilt suffix.
    QVERIFY(QFile::exists(t.items + QLatin1String(SwapSuffix)));
    QCOMPARE(fileBytes(t.items + QLatin1String(RebuiltSuffix)), before); // the original, by its other name
    // Recovery finishes the rebuild: one note saying finished, the backup holds the original
    // bytes, every row is present, and both leftovers are removed.
    const QStringList notes = RecoverInterruptedRebuilds(t.folder.dirs());
    QCOMPARE(notes.size(), 1);
    QVERIFY(notes.front().contains(QStringLiteral("finished")));
    QCOMPARE(fileBytes(plan.backupPath), before);
    QCOMPARE(idsIn(t.items), allIds(500));
    QVERIFY(!QFile::exists(t.items + QLatin1String(SwapSuffix)));
    QVERIFY(!QFile::exists(t.items + QLatin1String(RebuiltSuffix)));

    const QByteArray now = fileBytes(t.items);
    // A rebuilt-suffix file with no swap record beside it is removed without a note, and the table
    // is not touched.
    t.folder.writeFile(QStringLiteral("app/TABLES/IvDetail.db") + QLatin1String(RebuiltSuffix), "half a table");
    QVERIFY(RecoverInterruptedRebuilds(t.folder.dirs()).isEmpty());
    QVERIFY(!QFile::exists(t.items + QLatin1String(RebuiltSuffix)));
    QCOMPARE(fileBytes(t.items), now);

    // A record that points the original anywhere else is not followed.
    t.folder.writeFile(QStringLiteral("app/TABLES/IvDetail.db") + QLatin1String(SwapSuffix),
                       "backup /etc/passwd\nrebuilt 1 2\n");
    // A swap record naming some other path for the backup is refused with a note and not acted on;
    // the table stays as it was.
    const QStringList refused = RecoverInterruptedRebuilds(t.folder.dirs());
    QCOMPARE(refused.size(), 1);
    QVERIFY(refused.front().contains(QStringLiteral("cannot be read")));
    QCOMPARE(fileBytes(t.items), now);
}

// Runs every private slot of TestTableRepair in order. The moc include that follows supplies the
// meta-object code for a class declared inside this .cpp.
QTEST_MAIN(TestTableRepair)
#include "tst_tablerepair.moc"
