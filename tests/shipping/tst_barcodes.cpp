// Barcodes on report pages: placed at scanning size or left out, and the setting that turns them
// off; and the check of a shipment by scanning. The read-back of whole documents is in
// tst_barcodescan.
#include "BarcodeScan.h"
#include "LaidOut.h"
#include "OpenStore.h"
#include "PackingListPages.h"
#include "RecordingReportDevices.h"
#include "ScriptedMessageBoxes.h"
#include "TestFolder.h"
#include "WindowShots.h"
#include "WindowDriving.h"

#include "shell/core/QelRegistry.h"
#include "shipping/PackCheckWindow.h"
#include "shipping/PackList.h"
#include "shipping/core/PackListQueries.h"
#include "shipping/PkListSel.h"
#include "store/DM1.h"
#include "store/PlainRows.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/ReportLayout.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

using namespace brl;
using brl::test::barcodeTexts;
using brl::test::decodePage;
using brl::test::layOut;
using brl::test::packingListPages;
using brl::test::textUnderBarcode;

class TestBarcodes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void placement_data();
    void placement();
    void barcodesOffKeepTheLayout();
    void checkShipmentByScanning();
    void checkFromPackingListSelection();
};

void TestBarcodes::initTestCase() {
    QVERIFY2(brl::test::haveBarcodeReader(), "zbarimg (Debian zbar-tools) is not installed");
}

void TestBarcodes::placement_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("placed");
    // 1AB998 is start, six characters, check and stop: 11 * 8 + 13 = 101 modules, plus two
    // quiet zones of 10: 121 modules of 0.254 mm, 30.7 mm.
    QTest::newRow("room enough") << "1AB998" << 31.0 << 9.0 << true;
    QTest::newRow("a module too narrow") << "1AB998" << 30.5 << 9.0 << false;
    QTest::newRow("too low to scan") << "1AB998" << 60.0 << 4.0 << false;
    QTest::newRow("no serial") << "" << 60.0 << 9.0 << false;
    QTest::newRow("not ASCII") << QString::fromUtf8("1\xC3\x84" "B998") << 60.0 << 9.0 << false;
}

void TestBarcodes::placement() {
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(bool, placed);
    Report report;
    report.detail.shown(12);
    report.detail.text({0, 0, 30, 5}, text).named("serial");
    report.detail.barcode({40, 1, width, height}, [text](const Row&) { return text; })
        .named("code").aligned(Align::Right);
    ListRowSource rows({"x"}, std::vector<QVariantList>{QVariantList{1}});
    const std::vector<Page> pages = layOut(report, rows);
    QCOMPARE(pages.size(), std::size_t(1));
    const Page& page = pages.front();
    const auto code = std::find_if(page.items.begin(), page.items.end(), [](const PageItem& item) {
        return item.kind == PageItem::Kind::Barcode;
    });
    QCOMPARE(code != page.items.end(), placed);
    // Left out or not, the rest of the band is where it was.
    QCOMPARE(page.item("serial")->rect, QRectF(12.7, 12.7, 30, 5));
    if (!placed)
        return;
    // Never shrunk: at scanning size, right-aligned in its room, read back as the serial.
    QCOMPARE(code->moduleMm, BarcodeModuleMm);
    QCOMPARE(code->rect.width(), code->barcode->modules * BarcodeModuleMm);
    QCOMPARE(code->barcode->modules, 121);
    QCOMPARE(code->rect.right(), 12.7 + 40 + width);
    QCOMPARE(decodePage(page), QStringList{text});
}

void TestBarcodes::barcodesOffKeepTheLayout() {
    // On unless the machine's settings say otherwise.
    const brl::test::TestFolder folder;
    QVERIFY(ReadBarcodesSetting());
    TQelRegistry(machineSettingsFile())
        .WriteSetting("Barcodes", false, {}, SettingKind::Boolean);
    QVERIFY(!ReadBarcodesSetting());

    const std::vector<Page> off = packingListPages(3, false, nullptr);
    QCOMPARE(off.size(), std::size_t(1));
    QCOMPARE(barcodeTexts(off.front()), QStringList());
    // The line as it prints without barcodes: 7 mm, its boxes as tall.
    for (const PageItem& item : off.front().items)
        if (item.name == "packed")
            QCOMPARE(item.rect.height(), 7.0);
}

namespace {

// Two dealers' unprinted groups with their items, and what lies around them: a group of the
// first dealer printed before, an item damaged while packing, one still in the vault, and a
// serial that exists under both dealers.
struct Shipments {
    brl::test::OpenStore s;
    int north = 0;
    int south = 0;

    Shipments() {
        TDM1& dm = s.dm;
        const auto dealer = [&dm](const QString& name) {
            DealerRow row;
            row.Name = name;
            return postRow(dm.connection(), row);
        };
        const auto group = [&dm](int dealerId, const QString& description, bool printed) {
            GroupRow row;
            row.IvDealerID = dealerId;
            row.IvDescription = description;
            row.IvStat = "S";
            row.IvPrint = printed;
            return dm.postGroup(row, "ANNA");
        };
        const auto item = [&dm](int dealerId, int groupId, const QString& serial, const QString& stat) {
            DetailRow row;
            row.IvDealerID = dealerId;
            row.IvGroupID = groupId;
            row.IvSerial = serial;
            row.IvStat = stat;
            dm.postItem(row, "ANNA");
        };
        north = dealer("NORTH MOTORS");
        south = dealer("SOUTH MOTORS");
        const int plates = group(north, "PLATES", false);
        const int titles = group(north, "TITLES", false);
        const int shippedBefore = group(north, "PLATES", true);
        const int southPlates = group(south, "PLATES", false);
        for (const char* serial : {"1AA001", "1AA002", "1AA003"})
            item(north, plates, serial, "S");
        item(north, titles, "T0001", "S");
        item(north, titles, "T0002", "D");   // damaged while packing: not to ship
        item(north, shippedBefore, "1AD001", "S");
        item(south, southPlates, "1AC001", "S");
        item(0, -1, "1AE001", "A");          // still in the vault
        item(south, southPlates, "1AA002", "S"); // the same serial in another series
    }
};

// The scanner types each serial and Enter into the scan field; the answer shown.
QString scanInto(TfrmPackCheck& window, const QString& serial) {
    QTest::keyClicks(window.scanEdit(), serial);
    QTest::keyClick(window.scanEdit(), Qt::Key_Return);
    return window.resultLabel()->text();
}

} // namespace

void TestBarcodes::checkShipmentByScanning() {
    Shipments f;
    brl::test::ScriptedMessageBoxes boxes;
    TDM1& dm = f.s.dm;
    const int north = f.north;
    TfrmPackCheck window(dm, {"NORTH MOTORS"});
    brl::test::bringUp(&window);
    QCOMPARE(window.groupTable()->rowCount(), 2);
    QCOMPARE(window.totalLabel()->text(), QString("0 of 4 scanned"));

    // The scan field keeps the cursor for the next scan.
    const auto scan = [&window](const QString& serial) { return scanInto(window, serial); };
    struct Case {
        const char* serial;
        QString answer;
    };
    const Case cases[] = {
        {"1aa002", "OK: 1AA002 (1 of 3 PLATES)"},
        {"1AC001", "Other dealer: 1AC001 belongs to SOUTH MOTORS"},
        {"1AA002", "Already scanned: 1AA002"},
        {"1AD001", "Other group: 1AD001 is not in the groups being packed"},
        {"T0002", "Wrong status: T0002 is Damaged"},
        {"1AE001", "Wrong status: 1AE001 is Available in the vault"},
        {"ZZ9999", "Not found: ZZ9999 is not in the inventory"},
        {"1AA001", "OK: 1AA001 (2 of 3 PLATES)"},
        {"T0001", "OK: T0001 (1 of 1 TITLES)"},
    };
    for (const Case& c : cases) {
        QCOMPARE(scan(c.serial), c.answer);
        QCOMPARE(window.scanEdit()->text(), QString());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window.scanEdit()));
    }
    QVERIFY(window.isVisible());
    QCOMPARE(window.totalLabel()->text(), QString("3 of 4 scanned"));
    QVERIFY(!window.complete());
    QCOMPARE(window.checkedDealers(), QSet<qint64>());
    QCOMPARE(scan("1AA003"),
             QString("OK: 1AA003 (3 of 3 PLATES)\nAll items scanned: the shipment is checked"));
    QVERIFY(window.complete());
    QCOMPARE(window.checkedDealers(), QSet<qint64>{north});
    QCOMPARE(window.groupTable()->item(0, 3)->text(), QString("3"));
    brl::test::keepShot(&window, "packcheck");
    QCOMPARE(boxes.texts(), QStringList());

    // The checked dealer's list prints as ever; the other's says on its last line that it was
    // not checked.
    TrptPackList list(false);
    list.setCheckedDealers(window.checkedDealers());
    const std::vector<Page> pages =
        layOut(*list.report(), packingListRows(dm, {"NORTH MOTORS", "SOUTH MOTORS"}));
    QCOMPARE(pages.size(), std::size_t(2));
    QCOMPARE(pages[0].texts("unchecked"), QStringList());
    QCOMPARE(pages[1].texts("unchecked"), QStringList{TrptPackList::UncheckedNote});
    // A reprint knows nothing of checks and says nothing.
    const std::vector<Page> reprint =
        layOut(*TrptPackList(false).report(), packingListRows(dm, {"SOUTH MOTORS"}));
    QCOMPARE(brl::test::texts(reprint, "unchecked"), QStringList());
}

void TestBarcodes::checkFromPackingListSelection() {
    Shipments f;
    brl::test::ScriptedMessageBoxes boxes;
    brl::test::RecordingReportDevices devices;
    TfrmPackListSel selection(f.s.dm);
    brl::test::bringUp(&selection);
    QCOMPARE(selection.printNames(), (QStringList{"NORTH MOTORS", "SOUTH MOTORS"}));
    brl::test::keepShot(&selection, "packlistsel");
    // Check opens on the print list's shipments; the shipping clerk scans every item of NORTH
    // MOTORS, none of SOUTH MOTORS, and closes it.
    int groups = 0;
    brl::test::onNextModal([&groups](QWidget* modal) {
        auto* check = qobject_cast<TfrmPackCheck*>(modal);
        QVERIFY(check);
        groups = check->groupTable()->rowCount();
        for (const char* serial : {"1AA001", "1AA002", "1AA003", "T0001"})
            scanInto(*check, serial);
        QVERIFY(!check->complete());
        QTest::keyClick(check->scanEdit(), Qt::Key_Escape);
    });
    brl::test::button(&selection, "btnCheck")->click();
    QCOMPARE(groups, 3);
    // Printed: the checked list as ever, the other saying on its last line it was not checked.
    boxes.answer(Answer::No);
    brl::test::button(&selection, "btnPrint")->click();
    QCOMPARE(devices.prints.size(), 1);
    const std::vector<Page>& pages = devices.prints[0].pages;
    QCOMPARE(pages.size(), std::size_t(2));
    QCOMPARE(pages[0].texts("unchecked"), QStringList());
    QCOMPARE(pages[1].texts("unchecked"), QStringList{TrptPackList::UncheckedNote});
}

QTEST_MAIN(TestBarcodes)
#include "tst_barcodes.moc"
