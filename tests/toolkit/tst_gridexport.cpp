// Every grid copies its rows and exports them as CSV, whatever model stands behind it.
#include "toolkit/GridExport.h"

#include "CsvReader.h"
#include "ScriptedMessageBoxes.h"
#include "toolkit/core/Csv.h"
#include "toolkit/core/Error.h"
#include "toolkit/DataGrid.h"
#include "toolkit/FileDialogs.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QtTest>

using namespace brl;

namespace {

// These are the column titles for numberedRows. The export test hides Note and moves Dealer in
// front of Serial.
const QStringList Titles{"Serial", "Dealer", "Note"};

// Texts that CSV must carry through intact.
const QList<QStringList> Awkward{
    {"A0001", "Müller & Söhne, Inc.", "said \"ok\""},
    {"A0002", "Ñandú Motors", "two\nlines"},
    {"A0003", "", "windows\r\nline, and \"quotes\""},
    {"A0004", " leading blank", "日本語"},
    {"A0005", "\"", ","},
};

// A model that reads its rows in batches, as the program's grids do.
class BatchModel final : public QAbstractTableModel {
public:
    // The model starts with no rows read. Each fetchMore adds up to batch rows, so rowCount only
    // grows when a view or an export asks. That lets the tests see whether exports and copies
    // reach rows that were never fetched.
    BatchModel(QList<QStringList> rows, QStringList titles, int batch)
        : m_all(std::move(rows)), m_titles(std::move(titles)), m_batch(batch) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        // Only the rows read so far are counted, not all of m_all.
        return parent.isValid() ? 0 : m_read;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_titles.size();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        // Only the display role carries text; any other role returns an empty QVariant.
        return m_all[index.row()][index.column()];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_titles[section];
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    bool canFetchMore(const QModelIndex& parent) const override {
        return !parent.isValid() && m_read < m_all.size();
    }
    void fetchMore(const QModelIndex& parent) override {
        if (!canFetchMore(parent))
            return;
        // The batch is capped by what is left. With 1000 rows and batch 100, the first call reads
        // rows 0 to 99; with 10 rows and batch 100, one call reads all 10.
        const int more = std::min<int>(m_batch, m_all.size() - m_read);
        // Announcing the insert around the change of m_read lets attached views and selection
        // models see the new rows.
        beginInsertRows({}, m_read, m_read + more - 1);
        m_read += more;
        endInsertRows();
    }

private:
    QList<QStringList> m_all;
    QStringList m_titles;
    int m_batch;
    int m_read = 0;
};

// Serials are padded to five digits, as in S00001. Dealers cycle through i % 7, so row 1000 gets
// "Dealer 6" (1000 = 7 × 142 + 6), and so does row 300.
QList<QStringList> numberedRows(int count) {
    QList<QStringList> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({QString("S%1").arg(i, 5, 10, QChar('0')), QString("Dealer %1").arg(i % 7),
                     QString("note %1").arg(i)});
    return rows;
}

// An unreadable or missing file gives an empty array, which a comparison then catches.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ScriptedFileDialogs final : public FileDialogs {
public:
    QString saveFileName(QWidget*, const QString& caption, const QString& suggested,
                         const QString&) override {
        // Each request is recorded as "caption: suggested name", so the test can check the name
        // the grid suggested.
        asked.append(caption + ": " + suggested);
        // Answers are handed out in order. With none left the result is an empty string, which the
        // export test treats as a cancelled dialog.
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QStringList answers;
    QStringList asked;

private:
    InstallFileDialogs m_installed{*this};
};

// Returns the widget's action with exactly this text, or null when there is none, so the test can
// check what the grid's pop-up menu offers.
QAction* action(QWidget& widget, const QString& text) {
    for (QAction* candidate : widget.actions())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

} // namespace

class TestGridExport : public QObject {
    Q_OBJECT
private slots:
    void csvFieldsQuoteWhatTheyMust_data();
    void csvFieldsQuoteWhatTheyMust();
    void csvReadsBackIntact();
    void exportFromThePopUpMenu();
    void exportErrorsLeaveTheTarget();
    void copySelectedOrAllRows();
};

void TestGridExport::csvFieldsQuoteWhatTheyMust_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << "A0001" << "A0001";
    QTest::newRow("empty") << "" << "";
    // Blanks at either end do not force quotes and are kept as they are.
    QTest::newRow("blanks kept") << " a b " << " a b ";
    QTest::newRow("comma") << "a,b" << "\"a,b\"";
    // A quote forces quoting and is doubled: say "hi" becomes "say ""hi""" inside outer quotes.
    QTest::newRow("quote") << "say \"hi\"" << "\"say \"\"hi\"\"\"";
    QTest::newRow("line feed") << "a\nb" << "\"a\nb\"";
    QTest::newRow("carriage return") << "a\rb" << "\"a\rb\"";
    // Non-ASCII letters alone do not force quotes.
    QTest::newRow("non-ASCII alone") << "Ñandú" << "Ñandú";
}

void TestGridExport::csvFieldsQuoteWhatTheyMust() {
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(csvField(text), field);
}

void TestGridExport::csvReadsBackIntact() {
    QTemporaryDir dir;
    const QString path = dir.filePath("grid.csv");
    BatchModel model(Awkward, {"Serial", "Händler", "Note, remarks"}, 2);
    // The export has to fetch the rows itself, since the model has read none yet.
    QCOMPARE(model.rowCount(), 0); // nothing read yet
    int calls = 0;
    // The callback counts its calls and returns true to go on, which shows that progress is
    // reported during the write.
    writeGridCsv(model, {0, 1, 2}, path, [&](qint64, qint64) { return ++calls > 0; });
    QVERIFY(calls > 0);
    const QByteArray bytes = fileBytes(path);
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF")); // plain UTF-8, no byte-order mark
    bool ok = false;
    const QList<QStringList> records = test::readCsv(bytes, &ok);
    QVERIFY2(ok, bytes.constData());
    // The file holds one header record plus the five awkward rows. Embedded line breaks, quotes
    // and commas all survive the round trip.
    QCOMPARE(records.size(), Awkward.size() + 1);
    QCOMPARE(records[0], (QStringList{"Serial", "Händler", "Note, remarks"}));
    for (int i = 0; i < Awkward.size(); ++i)
        QCOMPARE(records[i + 1], Awkward[i]);
    // Only the chosen columns, in the order chosen.
    writeGridCsv(model, {2, 0}, path);
    const QList<QStringList> two = test::readCsv(fileBytes(path), &ok);
    QVERIFY(ok);
    QCOMPARE(two[1], (QStringList{"said \"ok\"", "A0001"}));
}

void TestGridExport::exportFromThePopUpMenu() {
    QTemporaryDir dir;
    test::ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
    QWidget window;
    // The suggested file name replaces the colon and the slash with underscores, giving "Vault
    // Inventory_ A_B.csv".
    window.setWindowTitle("Vault Inventory: A/B");
    DataGrid grid(&window);
    BatchModel model(numberedRows(1000), Titles, 100);
    // One fetch reads 100 of the 1000 rows before the grid sees the model.
    model.fetchMore({});
    grid.setModel(&model);
    grid.setColumnHidden(2, true); // what the grid does not show is not exported
    grid.horizontalHeader()->moveSection(1, 0); // and columns come in the order shown
    window.show();

    QAction* exportCsv = action(grid, "Export to CSV...");
    QVERIFY(exportCsv);
    QCOMPARE(grid.contextMenuPolicy(), Qt::ActionsContextMenu);

    exportCsv->trigger(); // cancelled in the dialog: nothing written
    QCOMPARE(dialogs.asked, QStringList{"Export to CSV: Vault Inventory_ A_B.csv"});
    QVERIFY(QDir(dir.path()).isEmpty());

    dialogs.answers << dir.filePath("vault"); // ".csv" added
    exportCsv->trigger();
    bool ok = false;
    const QList<QStringList> records = test::readCsv(fileBytes(dir.filePath("vault.csv")), &ok);
    QVERIFY(ok);
    QCOMPARE(records.size(), 1001); // every row, also those the grid had not read
    // The header follows the shown order, Dealer then Serial, and the hidden Note column is left
    // out.
    QCOMPARE(records[0], (QStringList{"Dealer", "Serial"}));
    QCOMPARE(records[1000], (QStringList{"Dealer 6", "S01000"}));
    QVERIFY(boxes.texts().isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"vault.csv"}); // no leftovers
}

void TestGridExport::exportErrorsLeaveTheTarget() {
    QTemporaryDir dir;
    test::ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
    DataGrid grid;
    BatchModel model(numberedRows(10), Titles, 100);
    grid.setModel(&model);

    // A folder that is not there: the clerk is told, plainly.
    const QString nowhere = dir.filePath("missing/out.csv");
    // The folder "missing" does not exist, so writing there must fail.
    dialogs.answers << nowhere;
    action(grid, "Export to CSV...")->trigger();
    // Exactly one error box appears; the export raises nothing else.
    QCOMPARE(boxes.texts(test::ScriptedMessageBoxes::Kind::Error).size(), 1);
    // The message starts with the path in native separators, so the clerk sees it in the
    // platform's own form.
    QVERIFY2(boxes.texts().first().startsWith("Cannot write the file " + QDir::toNativeSeparators(nowhere)),
             qPrintable(boxes.texts().first()));

    // Stopped half-way: an earlier file of that name is left exactly as it was, no temporary
    // file beside it.
    const QString target = dir.filePath("keep.csv");
    QFile earlier(target);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier export\r\n");
    earlier.close();
    // The callback lets through calls with a zero total and steps below 5, then returns false.
    // writeGridCsv is expected to stop by throwing Cancelled.
    QVERIFY_THROWS_EXCEPTION(Cancelled, writeGridCsv(model, {0, 1}, target, [](qint64 done, qint64 total) {
        return total == 0 || done < 5;
    }));
    // The earlier bytes are untouched and no other file remains, so the cut-off export wrote
    // nowhere the clerk can see.
    QCOMPARE(fileBytes(target), QByteArray("earlier export\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.csv"});
}

void TestGridExport::copySelectedOrAllRows() {
    DataGrid grid;
    QList<QStringList> rows = numberedRows(300);
    // Row 2 gets a tab and a line break in its note, which the copy must turn into blanks.
    rows[1][2] = "tab\there\nand a line";
    BatchModel model(rows, Titles, 100);
    model.fetchMore({});
    grid.setModel(&model);
    // Multi-select lets two separate rows be selected at once.
    grid.enableMultiSelect();
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QVERIFY(action(grid, "Copy"));
    QCOMPARE(action(grid, "Copy")->shortcut(), QKeySequence(QKeySequence::Copy));

    // Selected rows, in the grid's order, under a header line; tabs and breaks inside a
    // text become blanks.
    grid.selectionModel()->select(model.index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Row index 3 is selected before index 1, yet the clipboard lists S00002 first, because the
    // copy follows the grid's order, not the order of selection.
    grid.selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid.setFocus();
    // Ctrl+C reaches the Copy action through its standard shortcut.
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(),
             QString("Serial\tDealer\tNote\n"
                     "S00002\tDealer 2\ttab here and a line\n"
                     "S00004\tDealer 4\tnote 4\n"));

    // Nothing selected: every row, also those not read yet.
    grid.unselectAllRows();
    // With no selection, Copy takes every row; the model had read only 100 of them.
    action(grid, "Copy")->trigger();
    const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    // The 301 lines are the header plus 300 rows. SkipEmptyParts drops the empty piece after the
    // final line feed.
    QCOMPARE(lines.size(), 301);
    QCOMPARE(lines.last(), QString("S00300\tDealer 6\tnote 300"));
}

QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
