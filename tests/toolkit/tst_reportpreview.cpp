// The preview window and the outputs: pages shown as laid out, printing and saving as PDF.
#include "toolkit/ReportPreview.h"

#include "CsvReader.h"
#include "RecordingReportDevices.h"
#include "ScriptedMessageBoxes.h"
#include "toolkit/ReportCsv.h"
#include "toolkit/core/Error.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace brl;

namespace {

// 40 lines a page; rows counted as they are read.
ReportJob numbersJob(int rows, int* read = nullptr) {
    auto report = std::make_shared<Report>();
    report->title = "Numbers";
    report->page.setMargins(10);
    report->detail.shown(6.4).field({0, 0, 60, 6}, "N");
    report->pageFooter.shown(3.4).pageNumber({0, 0, 60, 3.4}, "Page ").named("page");
    report->printIfEmpty = false;
    RowOpener open = [rows, read]() -> std::unique_ptr<RowSource> {
        auto next = std::make_shared<int>(0);
        return std::make_unique<FunctionRowSource>([rows, read, next]() -> std::optional<Row> {
            if (*next == rows)
                return std::nullopt;
            if (read)
                ++*read;
            return Row({"N"}, {++*next});
        });
    };
    return {report, open, QDateTime(QDate(2005, 1, 2), QTime(10, 0))};
}

// The numbers report with one more column, on a field its rows do not have.
ReportJob numbersJobNaming(const QString& field) {
    ReportJob job = numbersJob(100);
    auto report = std::make_shared<Report>(*job.report);
    report->detail.name = "line";
    report->detail.field({70, 0, 60, 6}, field);
    job.report = report;
    return job;
}

QString errorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const Error& error) {
        return error.message();
    }
    return {};
}

} // namespace

class TestReportPreview : public QObject {
    Q_OBJECT
private slots:
    void laysOutOnlyWhatIsShown();
    void navigatesAndZooms();
    void printsAndSavesFromPreview();
    void emptyReportHasNoPages();
    void renderedPageShowsTheBands();
    void textStaysInItsBox_data();
    void textStaysInItsBox();
    void savesDetailRowsAsCsv();
    void lastPageCanBeStopped();
    void cancelledPdfLeavesNoFile();
    void missingFieldStopsPreviewAndOutputs();
    void missingFieldLaterKeepsEarlierPages();
};

void TestReportPreview::laysOutOnlyWhatIsShown() {
    int read = 0;
    ReportPreview preview(numbersJob(100000, &read));
    QCOMPARE(preview.pagesLaidOut(), 1);
    QVERIFY(!preview.allPagesKnown());
    QVERIFY(read < 100); // the first page and one row more, not the report
    preview.goToPage(3);
    QCOMPARE(preview.currentPage(), 3);
    QCOMPARE(preview.pagesLaidOut(), 3);
}

void TestReportPreview::navigatesAndZooms() {
    ReportPreview preview(numbersJob(100)); // 3 pages
    preview.show();
    QVERIFY(QTest::qWaitForWindowActive(&preview));
    QTest::keyClick(&preview, Qt::Key_PageDown);
    QCOMPARE(preview.currentPage(), 2);
    QCOMPARE(preview.page()->item("page")->text, QString("Page 2"));
    QTest::keyClick(&preview, Qt::Key_End);
    QCOMPARE(preview.currentPage(), 3);
    QVERIFY(preview.allPagesKnown());
    preview.nextPage(); // past the end: stays
    QCOMPARE(preview.currentPage(), 3);
    QTest::keyClick(&preview, Qt::Key_Home);
    QCOMPARE(preview.currentPage(), 1);
    preview.priorPage();
    QCOMPARE(preview.currentPage(), 1);

    preview.setZoom(1.0);
    const auto* image = preview.findChild<QLabel*>();
    QVERIFY(image);
    const int width100 = preview.findChildren<QLabel*>().first()->pixmap().width();
    preview.zoomIn();
    QCOMPARE(preview.zoom(), 1.25);
    QVERIFY(preview.findChildren<QLabel*>().first()->pixmap().width() > width100);
    QCOMPARE(qRound(width100 / preview.devicePixelRatioF()), qRound(215.9 / 25.4 * 96));

    QTest::keyClick(&preview, Qt::Key_X, Qt::AltModifier);
    QVERIFY(!preview.isVisible());
}

void TestReportPreview::printsAndSavesFromPreview() {
    test::RecordingReportDevices devices;
    QTemporaryDir dir;
    ReportPreview preview(numbersJob(100));
    preview.print();
    QCOMPARE(devices.prints.size(), 1);
    QVERIFY(devices.prints[0].choosePrinter); // from the preview the clerk picks the printer
    QCOMPARE(int(devices.prints[0].pages.size()), 3);

    devices.saveAnswers = {dir.filePath("numbers")};
    preview.saveAsPdf();
    QCOMPARE(devices.asked, QStringList{"Save as PDF: Numbers.pdf"});
    QVERIFY(QFile::exists(dir.filePath("numbers.pdf"))); // the suffix is added
    QVERIFY(preview.statusBar()->currentMessage().startsWith("3 page(s) saved"));

    preview.saveAsPdf(); // cancelled: nothing written, no error
    QCOMPARE(devices.asked.size(), 2);
}

void TestReportPreview::emptyReportHasNoPages() {
    test::RecordingReportDevices devices;
    ReportPreview preview(numbersJob(0));
    QCOMPARE(preview.pagesLaidOut(), 0);
    QVERIFY(preview.allPagesKnown());
    QVERIFY(!preview.page());
    preview.print();
    QVERIFY(devices.prints.isEmpty());

    // A PDF of no pages is not left behind.
    QTemporaryDir dir;
    QCOMPARE(writeReportPdf(numbersJob(0), dir.filePath("none.pdf")), 0);
    QVERIFY(!QFile::exists(dir.filePath("none.pdf")));
}

void TestReportPreview::renderedPageShowsTheBands() {
    // A black band with white text: the band is dark, its text light, the paper white.
    Report report;
    report.page.setMargins(10);
    report.detail.shown(10).background = Qt::black;
    report.detail.text({0, 0, 100, 10}, "WHITE ON BLACK").colored(Qt::white).size(14);
    ListRowSource rows({"x"}, {{1}});
    std::vector<Page> pages;
    layoutReport(report, rows, [&](Page&& page) { pages.push_back(std::move(page)); });
    const QImage image = renderPage(pages[0], 72);
    const double perMm = 72 / 25.4;
    QCOMPARE(image.pixelColor(5, 5), QColor(Qt::white)); // in the margin
    QCOMPARE(image.pixelColor(qRound(150 * perMm), qRound(15 * perMm)), QColor(Qt::black));
    int light = 0;
    for (int x = qRound(10 * perMm); x < qRound(80 * perMm); ++x)
        if (image.pixelColor(x, qRound(15 * perMm)).lightness() > 128)
            ++light;
    QVERIFY(light > 0);

    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(Error, writeReportPdf(numbersJob(3), dir.filePath("no/such/dir.pdf")));
}

void TestReportPreview::textStaysInItsBox_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("align");
    QTest::addColumn<bool>("fits");
    QTest::newRow("left") << "LEFT 123" << int(Align::Left) << true;
    QTest::newRow("centred") << "MIDDLE" << int(Align::Center) << true;
    QTest::newRow("right") << "9,876" << int(Align::Right) << true;
    QTest::newRow("too long, cut at the box")
        << "NORTHERN COUNTIES AUTOMOTIVE GROUP OF BRASTIA" << int(Align::Left) << false;
    QTest::newRow("too long, right aligned")
        << "NORTHERN COUNTIES AUTOMOTIVE GROUP OF BRASTIA" << int(Align::Right) << false;
}

void TestReportPreview::textStaysInItsBox() {
    // The ink of a one-line text lies in its box, placed as its alignment says; a text longer
    // than its box is cut at the box's edges, never painted over its neighbours.
    QFETCH(QString, text);
    QFETCH(int, align);
    QFETCH(bool, fits);
    const QRectF box(20, 10, 40, 6); // millimetres
    Page page;
    page.paper = QSizeF(100, 30);
    PageItem item;
    item.rect = box;
    item.text = text;
    item.align = static_cast<Align>(align);
    page.items.push_back(item);
    // Painted twice: the second time the text's setting is reused.
    for (int round = 0; round < 2; ++round) {
        const double dpi = 150, perMm = dpi / 25.4;
        const QImage image = renderPage(page, dpi);
        QRect ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).lightness() < 160)
                    ink |= QRect(x, y, 1, 1);
        QVERIFY(!ink.isEmpty());
        const QRect inBox(qFloor(box.left() * perMm), qFloor(box.top() * perMm),
                          qCeil(box.width() * perMm) + 2, qCeil(box.height() * perMm) + 2);
        QVERIFY2(inBox.contains(ink), qPrintable(QStringLiteral("ink %1,%2 %3x%4")
                                                     .arg(ink.x()).arg(ink.y())
                                                     .arg(ink.width()).arg(ink.height())));
        const int left = ink.left() - inBox.left(), right = inBox.right() - ink.right();
        constexpr int Edge = 9; // a side bearing, or a gap between letters where it is cut
        if (!fits) {
            QVERIFY(left < Edge && right < Edge); // filled to both edges, and cut there
        } else if (item.align == Align::Left) {
            QVERIFY(left < Edge && right > 40);
        } else if (item.align == Align::Right) {
            QVERIFY(right < Edge && left > 40);
        } else {
            QVERIFY(qAbs(left - right) < 4);
        }
    }
}

void TestReportPreview::savesDetailRowsAsCsv() {
    // Headings from the column header band over each column; a column without one is headed by
    // its field. Computed columns come too; prefixes and fixed texts do not.
    auto report = std::make_shared<Report>();
    report->title = "Dealers";
    report->columnHeader.shown(6);
    report->columnHeader.text({0, 0, 30, 6}, "Serial No.");
    report->columnHeader.text({32, 0, 60, 6}, "Dealer Name");
    report->columnHeader.text({150, 0, 40, 6}, "Printed by hand"); // over no column
    report->detail.shown(6);
    report->detail.field({0, 0, 30, 6}, "Serial", "No. ");
    report->detail.field({35, 0, 50, 6}, "Dealer");
    report->detail.text({90, 0, 10, 6}, "|");
    report->detail.field({100, 0, 20, 6}, "Count");
    report->detail.computed({122, 0, 20, 6}, [](const Row& row) {
        return QString::number(row.value("Count").toInt() * 2);
    }).named("Twice");
    const std::vector<QVariantList> rows{{"A0001", "Müller, \"Söhne\"", 3},
                                         {"A0002", "Two\nLines", 10}};
    ReportJob job{report, [rows] {
                      return std::make_unique<ListRowSource>(QStringList{"Serial", "Dealer", "Count"}, rows);
                  }, {}};

    test::RecordingReportDevices devices;
    test::ScriptedMessageBoxes boxes;
    QTemporaryDir dir;
    ReportPreview preview(job);
    devices.saveAnswers = {dir.filePath("dealers")};
    preview.saveAsCsv();
    QCOMPARE(devices.asked, QStringList{"Save as CSV: Dealers.csv"});
    QFile file(dir.filePath("dealers.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    bool ok = false;
    const QList<QStringList> records = test::readCsv(file.readAll(), &ok);
    QVERIFY(ok);
    QCOMPARE(records, (QList<QStringList>{{"Serial No.", "Dealer Name", "Count", "Twice"},
                                          {"A0001", "Müller, \"Söhne\"", "3", "6"},
                                          {"A0002", "Two\nLines", "10", "20"}}));
    QVERIFY(preview.statusBar()->currentMessage().startsWith("2 row(s) saved"));
    QVERIFY(boxes.texts().isEmpty());

    // Without a column header, the field names head the columns.
    report->columnHeader = Band();
    const QList<ReportCsvColumn> columns = reportCsvColumns(*report);
    QCOMPARE(columns.size(), 4);
    QCOMPARE(columns[0].title, QString("Serial"));
    QCOMPARE(columns[3].title, QString("Twice"));

    // A file that cannot be written is reported, not passed over.
    devices.saveAnswers = {dir.filePath("no/such/folder.csv")};
    preview.saveAsCsv();
    QCOMPARE(boxes.texts(test::ScriptedMessageBoxes::Kind::Error).size(), 1);
    QVERIFY(boxes.texts().first().startsWith("Cannot write the file"));
}

void TestReportPreview::lastPageCanBeStopped() {
    // Rows without end: only Cancel ends the way to the last page, and the preview stays on
    // the last page laid out by then.
    ReportPreview preview(numbersJob(-1));
    preview.show();
    QTimer::singleShot(500, &preview, [&preview] {
        auto* progress = preview.findChild<QDialog*>();
        QVERIFY(progress && progress->isVisible());
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
    });
    preview.lastPage();
    QVERIFY(!preview.allPagesKnown());
    QVERIFY(preview.pagesLaidOut() > 1);
    QCOMPARE(preview.currentPage(), preview.pagesLaidOut());
    QVERIFY(!preview.findChild<QDialog*>());
    QVERIFY(!QApplication::overrideCursor());
}

void TestReportPreview::cancelledPdfLeavesNoFile() {
    QTemporaryDir dir;
    // Stopped at the third page: no file, and a file already there is left as it was.
    const QString fresh = dir.filePath("fresh.pdf");
    const QString earlier = dir.filePath("earlier.pdf");
    {
        QFile old(earlier);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("EARLIER");
    }
    qint64 heard = 0;
    const Progress stopAtThird = [&heard](qint64 done, qint64) {
        heard = done;
        return done < 3;
    };
    for (const QString& path : {fresh, earlier})
        QVERIFY_THROWS_EXCEPTION(Cancelled, writeReportPdf(numbersJob(400), path, stopAtThird));
    QCOMPARE(heard, 3);
    QVERIFY(!QFile::exists(fresh));
    QFile old(earlier);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("EARLIER"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"earlier.pdf"});

    // Save PDF of a report without end, cancelled half-way from its progress window: no file,
    // and the preview goes on working.
    test::RecordingReportDevices devices;
    devices.saveAnswers << dir.filePath("endless.pdf");
    ReportPreview preview(numbersJob(-1));
    preview.show();
    QTimer::singleShot(500, &preview, [&preview] {
        auto* progress = preview.findChild<QDialog*>();
        QVERIFY(progress && progress->isVisible());
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
    });
    preview.saveAsPdf();
    QVERIFY(!QFile::exists(dir.filePath("endless.pdf")));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"earlier.pdf"});
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!preview.findChild<QDialog*>());
    QCOMPARE(preview.findChild<QStatusBar*>()->currentMessage(),
             QStringLiteral("Saving cancelled; no file was written"));
    preview.goToPage(2);
    QCOMPARE(preview.currentPage(), 2);
    QCOMPARE(preview.page()->item("page")->text, QString("Page 2"));
}

void TestReportPreview::missingFieldStopsPreviewAndOutputs() {
    const ReportJob job = numbersJobNaming("Number");
    const QString expected = "The report \"Numbers\" cannot be laid out: the element \"Number\" "
                             "of the band \"line\" shows the field \"Number\", which its rows "
                             "do not have.";
    test::ScriptedMessageBoxes boxes;
    test::RecordingReportDevices devices;
    {
        ReportPreview preview(job);
        QCOMPARE(boxes.texts(test::ScriptedMessageBoxes::Kind::Error), QStringList{expected});
        QCOMPARE(preview.layoutError(), expected);
        QCOMPARE(preview.pagesLaidOut(), 0);
        QVERIFY(preview.allPagesKnown());
        QCOMPARE(preview.statusBar()->currentMessage(), expected);
        bool shownOnThePage = false;
        for (const QLabel* label : preview.findChildren<QLabel*>())
            shownOnThePage |= label->text() == expected;
        QVERIFY(shownOnThePage);
        preview.print(); // nothing to print
        QVERIFY(devices.prints.isEmpty());
    }

    // Called as the windows call it: the error alone, no empty window to close.
    boxes.clear();
    bool windowOpened = false;
    QTimer::singleShot(2000, [&windowOpened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            windowOpened = true;
            modal->close();
        }
    });
    ReportPreview::preview(job);
    QVERIFY(!windowOpened);
    QCOMPARE(boxes.texts(), QStringList{expected});

    // PDF and CSV fail the same way, and leave no file (nor change one already there).
    QTemporaryDir dir;
    const QString earlier = dir.filePath("earlier.csv");
    {
        QFile old(earlier);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("EARLIER");
    }
    QCOMPARE(errorOf([&] { writeReportPdf(job, dir.filePath("numbers.pdf")); }), expected);
    QCOMPARE(errorOf([&] { writeReportCsv(job, dir.filePath("numbers.csv")); }), expected);
    QCOMPARE(errorOf([&] { writeReportCsv(job, earlier); }), expected);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"earlier.csv"});
    QFile old(earlier);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("EARLIER"));

    // The same report over rows that have the field prints.
    ReportJob good = job;
    good.openRows = [] {
        return std::make_unique<ListRowSource>(QStringList{"N", "number"},
                                               std::vector<QVariantList>{{1, "one"}});
    };
    QCOMPARE(writeReportPdf(good, dir.filePath("good.pdf")), 1);
    QCOMPARE(writeReportCsv(good, dir.filePath("good.csv")), 1);
}

void TestReportPreview::missingFieldLaterKeepsEarlierPages() {
    // Serial numbers listed under the rows from 60 on, by a sub-detail whose rows lack the
    // "Kind" it shows: found on the second page, after the first was laid out and shown.
    ReportJob job = numbersJob(100);
    auto report = std::make_shared<Report>(*job.report);
    SubDetail serials;
    serials.open = [](const Row& row) {
        std::vector<QVariantList> values;
        if (row.value("N").toInt() >= 60)
            values.push_back({"1AA001"});
        return std::make_unique<ListRowSource>(QStringList{"Serial"}, std::move(values));
    };
    serials.detail.name = "serials";
    serials.detail.shown(6.4).field({10, 0, 60, 6}, "Serial");
    serials.detail.field({80, 0, 60, 6}, "Kind");
    report->subDetails.push_back(serials);
    job.report = report;

    test::ScriptedMessageBoxes boxes;
    ReportPreview preview(job);
    QCOMPARE(preview.pagesLaidOut(), 1);
    QVERIFY(boxes.texts().isEmpty());
    preview.nextPage();
    QCOMPARE(boxes.texts(test::ScriptedMessageBoxes::Kind::Error),
             QStringList{"The report \"Numbers\" cannot be laid out: the element \"Kind\" of the "
                         "band \"serials\" shows the field \"Kind\", which its rows do not have."});
    QVERIFY(preview.allPagesKnown());
    QCOMPARE(preview.currentPage(), 1);
    QVERIFY(preview.page());
    QCOMPARE(preview.page()->texts().first(), QString("1"));
}

QTEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
