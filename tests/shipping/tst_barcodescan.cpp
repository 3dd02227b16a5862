// Barcodes of the serials on a ten-page packing list, the DMV shipping list and the count sheet,
// read back from pages rendered at 300 dpi as a scanner reads a print (zbarimg). Slow: it
// renders and reads a dozen pages.
#include "BarcodeScan.h"
#include "LaidOut.h"
#include "OpenStore.h"
#include "PackingListPages.h"
#include "WindowShots.h"

#include "reports/VltInRpt.h"
#include "shipping/PackList.h"
#include "shipping/ShpList.h"
#include "toolkit/ReportLayout.h"
#include "toolkit/ReportOutput.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace brl;
using brl::test::barcodeTexts;
using brl::test::decodePage;
using brl::test::layOut;
using brl::test::packingListPages;
using brl::test::textUnderBarcode;

class TestBarcodeScan : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void packingListReadsBack();
    void shippingListAndCountSheetReadBack();
    void pdfReadsBack();
};

void TestBarcodeScan::initTestCase() {
    QVERIFY2(brl::test::haveBarcodeReader(), "zbarimg (Debian zbar-tools) is not installed");
}

void TestBarcodeScan::packingListReadsBack() {
    QStringList serials;
    const std::vector<Page> pages = packingListPages(125, true, &serials);
    QVERIFY2(pages.size() >= 10, qPrintable(QString::number(pages.size())));
    if (!brl::test::shotsFolder().isEmpty())
        renderPage(pages.front(), 300).save(brl::test::shotsFolder() + "/packlist-barcodes.png");
    QStringList printed;
    for (const Page& page : pages) {
        printed << barcodeTexts(page);
        QCOMPARE(textUnderBarcode(page), QString());
    }
    // Every group's first and last serial, each once, as the lines print them, and each read
    // back by the scanner as printed (the serials are all different).
    std::sort(printed.begin(), printed.end());
    std::sort(serials.begin(), serials.end());
    QCOMPARE(printed, serials);
    QCOMPARE(brl::test::decodePages(pages), serials);
}

void TestBarcodeScan::shippingListAndCountSheetReadBack() {
    // The addresses the list shows, left blank.
    ListRowSource runs({"DMVIdCode", "Name", "BatchNumber", "ShipQTY", "Description",
                        "IvBegSerial", "IvEndSerial", "Address1", "Address2", "AgencyAddress1",
                        "AgencyAddress2", "AgencyPhone", "AgencyContact"},
                       {{1, "DMV NORTH", "73150343200000", 3, "PLATES", "1AB998", "1AC000", "",
                         "", "", "", "", ""},
                        {1, "DMV NORTH", "73150343200000", 1, "TITLES", "T0001234", "T0001234",
                         "", "", "", "", "", ""},
                        {1, "DMV NORTH", "73150343200000", 9, "STICKERS", "AB12345678",
                         "AB12345686", "", "", "", "", "", ""}});
    const std::vector<Page> shipping = layOut(*TrptShpList(true).report(), runs);
    QCOMPARE(shipping.size(), std::size_t(1));
    QCOMPARE(barcodeTexts(shipping.front()),
             (QStringList{"1AB998", "1AC000", "AB12345678", "AB12345686", "T0001234", "T0001234"}));
    // zbar reports equal symbols of one image once: the run of one item prints its serial twice.
    QStringList distinct = barcodeTexts(shipping.front());
    distinct.removeDuplicates();
    QCOMPARE(decodePage(shipping.front()), distinct);
    QCOMPARE(textUnderBarcode(shipping.front()), QString());

    brl::test::OpenStore store;
    const TrptInVault countSheet(store.dm, true);
    ListRowSource ranges({"IvMasterID", "IvDescription", "FirstSerial", "LastSerial", "IvAvailable"},
                         {{1, "PLATES", "1AB100", "1AB109", 10},
                          {2, "TITLES", "0000500001", "0000500020", 20},
                          {3, "LIFETIME", "N/A", "N/A", 40}});
    const std::vector<Page> sheet = layOut(*countSheet.report(), ranges);
    QCOMPARE(sheet.size(), std::size_t(1));
    // A quantities-only range has no serials to scan.
    QCOMPARE(barcodeTexts(sheet.front()), (QStringList{"0000500001", "0000500020", "1AB100", "1AB109"}));
    QCOMPARE(decodePage(sheet.front()), barcodeTexts(sheet.front()));
    QCOMPARE(textUnderBarcode(sheet.front()), QString());
}

// The PDF as a print shop's raster would make it (poppler at 300 dpi): the bars are vectors, so
// the file reads back as sharp as the pages laid out.
void TestBarcodeScan::pdfReadsBack() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("packlist.pdf");
    const RowOpener opener = [] {
        // The addresses and the order number the list shows, left blank.
        const QStringList blank{"Address1", "Address2", "CityLine", "Phone", "AgencyName",
                                "AgencyAddress1", "AgencyAddress2", "AgencyCityLine",
                                "AgencyPhone", "AgencyContact", "IvPoNum"};
        std::vector<QVariantList> rows{{"NORTHPORT MOTORS", true, 3, "PLATES", "1AB998", "1AC000"},
                                       {"NORTHPORT MOTORS", false, 9, "STICKERS", "AB12345678",
                                        "AB12345686"}};
        for (QVariantList& row : rows)
            for (qsizetype i = 0; i < blank.size(); ++i)
                row.append(QString());
        return std::make_unique<ListRowSource>(
            QStringList{"Name", "DealerFirst", "IvCount", "IvDescription", "IvSerialBeg",
                        "IvSerialEnd"} + blank,
            std::move(rows));
    };
    QCOMPARE(writeReportPdf(ReportJob{TrptPackList(true).report(), opener, {}}, pdf), 1);
    QProcess raster;
    raster.start("pdftoppm", {"-r", "300", "-gray", "-png", pdf, dir.filePath("page")});
    QVERIFY(raster.waitForFinished(60000));
    QCOMPARE(raster.exitCode(), 0);
    const QImage page(dir.filePath("page-1.png"));
    QVERIFY(!page.isNull());
    QCOMPARE(brl::test::decodeCode128({page}),
             (QStringList{"1AB998", "1AC000", "AB12345678", "AB12345686"}));
}

QTEST_MAIN(TestBarcodeScan)
#include "tst_barcodescan.moc"
