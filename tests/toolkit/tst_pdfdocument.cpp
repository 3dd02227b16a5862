// The PDF writer for laid-out pages: files a reader opens (cross-reference offsets checked by
// hand, since poppler quietly repairs a broken table), the same marks and texts as the painter
// puts on a QPdfWriter page, and the texts given back by pdftotext.
#include "toolkit/PdfDocument.h"
#include "toolkit/PdfFile.h"
#include "toolkit/core/Error.h"
#include "toolkit/ReportPainter.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace brl;

namespace {

// Builds a text item from the rect, text, alignment and wrap flag. Font, colour, pen and fill keep
// PageItem's defaults, so callers set those on the returned copy.
PageItem textItem(const QRectF& rect, const QString& text, Align align = Align::Left,
                  bool wrap = false) {
    PageItem item;
    item.kind = PageItem::Kind::Text;
    item.rect = rect;
    item.text = text;
    item.align = align;
    item.wrap = wrap;
    return item;
}

// Builds a non-text item of the given kind. The fill defaults to a default-constructed QColor,
// which is invalid.
PageItem shape(PageItem::Kind kind, const QRectF& rect, double penWidth, const QColor& fill = {}) {
    PageItem item;
    item.kind = kind;
    item.rect = rect;
    item.penWidth = penWidth;
    item.fill = fill;
    return item;
}

// Two pages with every kind of item; the second repeats texts of the first elsewhere.
std::vector<Page> samplePages() {
    // Both pages get the same items in the same order. Only the vertical offset and the barcode's
    // content differ between them.
    std::vector<Page> pages(2);
    for (int n = 0; n < 2; ++n) {
        Page& page = pages[std::size_t(n)];
        page.number = n + 1;
        // Letter paper in millimetres: 215.9 / 25.4 × 72 = 612 and 279.4 / 25.4 × 72 = 792. That
        // is the point size crossReferencesAndInfo expects pdfinfo to report.
        page.paper = QSizeF(215.9, 279.4);
        // Page 1 starts its items at 15 mm and page 2 at 55 mm, so the repeated texts land
        // elsewhere on the second page.
        const double y = 15 + n * 40;
        // The silver band shares the title's rect and is pushed before it, so it comes first in
        // the item list for the same box.
        page.items.push_back(shape(PageItem::Kind::Fill, {12.7, y, 190.5, 9}, 0, SilverBand));
        PageItem title = textItem({12.7, y, 190.5, 9}, QStringLiteral("Inventory History"),
                                  Align::Center);
        title.font.pointSize = 18;
        title.font.bold = true;
        page.items.push_back(title);
        // The umlaut, the en dash and ß take this text outside ASCII. givesTheTextsBack looks for
        // this exact string in the extracted text.
        page.items.push_back(textItem({12.7, y + 12, 60, 5}, QStringLiteral("Müller – Straße")));
        // Backslash and unbalanced parentheses are characters a PDF literal string must escape
        // (compare textStrings). The whole string, quote included, must come back unchanged from
        // pdftotext.
        page.items.push_back(textItem({80, y + 12, 60, 5},
                                      QStringLiteral("O\"Brien \\ (left) ) ("), Align::Right));
        // Underlined and set in a second family. With the regular and bold faces, this makes up
        // the three fonts fontsEmbeddedOnceAsSubsets counts.
        PageItem underlined = textItem({150, y + 12, 50, 5}, QStringLiteral("Serial"), Align::Center);
        underlined.font.underline = true;
        underlined.font.family = QStringLiteral("Courier New");
        page.items.push_back(underlined);
        // Carries several optional looks on one text at once: a non-black colour, a 0.3 pen and a
        // pale fill.
        PageItem coloured = textItem({12.7, y + 20, 40, 5}, QStringLiteral("Framed red"));
        coloured.color = Qt::red;
        coloured.penWidth = 0.3;
        coloured.fill = QColor(255, 255, 200);
        page.items.push_back(coloured);
        // Too long for its box: cut at the edge.
        page.items.push_back(textItem({60, y + 20, 25, 5},
                                      QStringLiteral("CENTRAL MOTORS OF BRASTIA AND FAR BEYOND")));
        // Right-aligned and wrapping in a 60 × 22 mm box, with a text long enough for several
        // lines. Line breaking and right alignment therefore both show in the rendered comparison.
        page.items.push_back(textItem({100, y + 20, 60, 22},
                                      QStringLiteral("A remark long enough to wrap over three lines "
                                                     "of its box, aligned to the right."),
                                      Align::Right, true));
        // An explicit newline inside a wrapping, centred text, so a forced break and wrapping meet
        // in one 38 mm box.
        page.items.push_back(textItem({165, y + 20, 38, 22},
                                      QStringLiteral("Centred words\nover lines"), Align::Center,
                                      true));
        // A zero-height rect makes a horizontal rule across the 190.5 mm width, 45 mm below the
        // band's top, blue at pen width 0.5.
        PageItem rule = shape(PageItem::Kind::Line, {12.7, y + 45, 190.5, 0}, 0.5);
        rule.color = Qt::blue;
        page.items.push_back(rule);
        page.items.push_back(shape(PageItem::Kind::Box, {12.7, y + 48, 80, 20}, 0.25,
                                   QColor(220, 230, 255)));
        // The width starts at 0 and is set just below, once the symbol's module count is known.
        PageItem barcode = shape(PageItem::Kind::Barcode, {100, y + 48, 0, 12}, 0);
        // Page 1 encodes "BR41" and page 2 "BR42", so the two pages' bars differ.
        const std::optional<BarcodeSymbol> symbol = EncodeCode128(QStringLiteral("BR%1").arg(n + 41));
        barcode.barcode = std::make_shared<const BarcodeSymbol>(*symbol);
        barcode.moduleMm = BarcodeModuleMm;
        // The width is the module count times the module width in mm, so the bars fill the rect
        // exactly.
        barcode.rect.setWidth(symbol->modules * BarcodeModuleMm);
        page.items.push_back(barcode);
    }
    return pages;
}

// Writes the pages in order into an in-memory buffer. It returns the bytes only after finish() has
// been called following the last page.
QByteArray newPdf(const std::vector<Page>& pages, const QString& title, int compression) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PdfDocument document(buffer, title, compression);
    for (const Page& page : pages)
        document.addPage(page);
    document.finish();
    return buffer.data();
}

// The same pages through QPainter on a QPdfWriter, as the print path paints them.
QByteArray painterPdf(const std::vector<Page>& pages) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The enclosing block destroys the QPainter, which ends painting, and then the writer,
        // both before buffer.data() is read. The returned bytes therefore hold the completed file.
        QPdfWriter writer(&buffer);
        // At 600 dpi, paintPage gets 600 / 25.4 ≈ 23.6 device units per millimetre. Zero margins
        // put millimetre 0 at the paper edge.
        writer.setResolution(600);
        // Only the first page's paper size is used; every sample page has the same size.
        writer.setPageLayout(QPageLayout(QPageSize(pages.front().paper, QPageSize::Millimeter),
                                         QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter));
        QPainter painter(&writer);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            // QPdfWriter begins on a page already, so newPage() comes before every page after the
            // first.
            if (i > 0)
                writer.newPage();
            paintPage(painter, pages[i], 600 / 25.4);
        }
    }
    return buffer.data();
}

// findExecutable searches PATH and returns an empty string when the program is not found.
bool haveTool(const char* name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

// Never throws. A 60 s timeout or a non-zero exit returns a marker holding stderr, which then
// fails whichever comparison uses the output and shows the reason in it.
QByteArray run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return "<failed: " + process.readAllStandardError() + ">";
    return process.readAllStandardOutput();
}

// Returns an empty path when the file cannot be opened or fully written. The tool then fails on
// that path, and run() reports it.
QString saved(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// The pages rendered by poppler at 100 dpi, in grey.
std::vector<QImage> rendered(const QTemporaryDir& dir, const QString& pdf, const QString& stem) {
    // pdftoppm writes one PNG per page, named from the stem and a page number. Its output is
    // ignored here; a failed run leaves no images, which fails the page-count checks.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"),
                                     QStringLiteral("-gray"), QStringLiteral("-png"), pdf,
                                     dir.filePath(stem)});
    std::vector<QImage> images;
    // Loads pages 1, 2, … until the first file that does not load, so the vector's size is the
    // number of pages rendered.
    for (int n = 1;; ++n) {
        const QImage image(dir.filePath(QStringLiteral("%1-%2.png").arg(stem).arg(n)));
        if (image.isNull())
            break;
        // Grayscale8 gives one byte per pixel, which unmatchedInk reads directly from the scan
        // lines.
        images.push_back(image.convertToFormat(QImage::Format_Grayscale8));
    }
    return images;
}

// How many clearly dark pixels of `a` have no pixel nearly as dark within `reach` pixels in
// `b`: text moved by more than that, a missing bar or line, a missing glyph.
int unmatchedInk(const QImage& a, const QImage& b, int reach) {
    int unmatched = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* row = a.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) {
            if (row[x] > 100)
                continue;
            bool found = false;
            for (int dy = -reach; dy <= reach && !found; ++dy) {
                const int yy = y + dy;
                // Rows outside `b` are skipped, so a smaller `b` is never read out of range.
                if (yy < 0 || yy >= b.height())
                    continue;
                const uchar* other = b.constScanLine(yy);
                for (int dx = -reach; dx <= reach && !found; ++dx) {
                    const int xx = x + dx;
                    // row[x] is promoted to int, so adding 90 cannot wrap. xx is range-checked
                    // before other[xx] is read.
                    found = xx >= 0 && xx < b.width() && other[xx] < row[x] + 90;
                }
            }
            unmatched += found ? 0 : 1;
        }
    }
    return unmatched;
}

// Splitting on runs of whitespace and dropping empty parts keeps only the words and their order.
// Two extractions that differ in spaces or line breaks therefore compare equal.
QStringList words(const QByteArray& text) {
    return QString::fromUtf8(text).split(QRegularExpression(QStringLiteral("\\s+")),
                                         Qt::SkipEmptyParts);
}

// Every object the cross-reference table names starts where it says.
QString checkCrossReferences(const QByteArray& pdf) {
    // The last occurrence is used, the one nearest the end of the file.
    const qsizetype start = pdf.lastIndexOf("startxref");
    if (start < 0)
        return QStringLiteral("no startxref");
    // start + 10 skips the nine letters of "startxref" and the line break after them. The offset
    // is then read from the next line.
    const qsizetype xref = pdf.mid(start + 10).trimmed().split('\n').first().toLongLong();
    // The offset must land exactly on the keyword followed by a single '\n'.
    if (pdf.mid(xref, 5) != "xref\n")
        return QStringLiteral("startxref points at %1").arg(QString::fromLatin1(pdf.mid(xref, 10)));
    // lines[0] is "xref" and lines[1] the subsection header "0 N", whose second number is the
    // entry count; entry n sits at lines[2 + n]. Only one subsection starting at 0 is read.
    const QList<QByteArray> lines = pdf.mid(xref).split('\n');
    const int count = lines[1].split(' ')[1].toInt();
    // Entry 0 is the head of the free list, so checking starts at object 1.
    for (int n = 1; n < count; ++n) {
        const QByteArray entry = lines[2 + n];
        // A table entry such as "0000000015 00000 n " plus '\n' is 20 bytes. Split on '\n', 19
        // bytes remain, ending in " n ".
        if (entry.size() != 19 || !entry.endsWith(" n "))
            return QStringLiteral("entry %1 is '%2'").arg(n).arg(QString::fromLatin1(entry));
        const qsizetype offset = entry.left(10).toLongLong();
        // The object header must start at the recorded offset. "1 0 obj" cannot match "10 0 obj",
        // because the space must follow the number directly.
        if (!pdf.mid(offset).startsWith(QByteArray::number(n) + " 0 obj"))
            return QStringLiteral("object %1 is not at %2").arg(n).arg(offset);
    }
    return {};
}

} // namespace

// Each slot checks one part of PdfDocument: number and string formatting, file structure and Info,
// font embedding, appearance against QPainter output, text extraction, and a failing device. Slots
// that need a poppler tool skip when it is not installed.
class TestPdfDocument : public QObject {
    Q_OBJECT

private slots:
    void numbers_data();
    void numbers();
    void textStrings();
    void crossReferencesAndInfo_data();
    void crossReferencesAndInfo();
    void fontsEmbeddedOnceAsSubsets();
    void looksLikeThePaintedPdf();
    void givesTheTextsBack();
    void failedWriteThrows();
};

// The rows cover these cases: trailing zeros dropped, a leading zero kept before a negative
// fraction, a negative that rounds to zero printed as "0" rather than "-0", and 0.9996 carrying to
// "1". A tiny value such as 1e-9 prints as "0", never in exponent form.
void TestPdfDocument::numbers_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("whole") << 612.0 << 3 << QByteArray("612");
    QTest::newRow("zero") << 0.0 << 3 << QByteArray("0");
    QTest::newRow("trailing zeros go") << 2.5 << 3 << QByteArray("2.5");
    QTest::newRow("rounded") << 2.8346456 << 3 << QByteArray("2.835");
    QTest::newRow("negative") << -0.0425 << 4 << QByteArray("-0.0425");
    QTest::newRow("negative rounding to zero") << -0.0001 << 3 << QByteArray("0");
    QTest::newRow("carry into the whole") << 0.9996 << 3 << QByteArray("1");
    QTest::newRow("no exponent for small values") << 1e-9 << 3 << QByteArray("0");
}

void TestPdfDocument::numbers() {
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QByteArray, expected);
    QByteArray out;
    // The output array starts empty, so the comparison also proves nothing is written before or
    // after the number.
    appendPdfNumber(out, value, decimals);
    QCOMPARE(out, expected);
}

void TestPdfDocument::textStrings() {
    QCOMPARE(pdfTextString(QStringLiteral("Dealers (all) \\ 100%")),
             QByteArray("(Dealers \\(all\\) \\\\ 100%)"));
    // With ß the whole string becomes hex UTF-16BE after the FEFF byte order mark: 0053 for S
    // through 00DF for ß.
    QCOMPARE(pdfTextString(QStringLiteral("Straße")), QByteArray("<FEFF005300740072006100DF0065>"));
}

void TestPdfDocument::crossReferencesAndInfo_data() {
    QTest::addColumn<int>("compression");
    // Compression 1 and 0, so the offsets are checked both with deflated stream content and with
    // plain stream content.
    QTest::newRow("deflated") << 1;
    QTest::newRow("plain") << 0;
}

void TestPdfDocument::crossReferencesAndInfo() {
    QFETCH(int, compression);
    // The title carries an umlaut, parentheses and a backslash. The Info entry needs both escaping
    // and the Unicode form, and must come back intact through pdfinfo.
    const QString title = QStringLiteral("Müller (north) \\ list");
    const QByteArray pdf = newPdf(samplePages(), title, compression);
    QVERIFY(pdf.startsWith("%PDF-1.4\n"));
    // The header and offset checks run before the skip, so they hold even where pdfinfo is absent.
    QCOMPARE(checkCrossReferences(pdf), QString());
    if (!haveTool("pdfinfo"))
        QSKIP("pdfinfo is not installed");
    QTemporaryDir dir;
    const QString out = QString::fromUtf8(
        run(QStringLiteral("pdfinfo"), {saved(dir, QStringLiteral("a.pdf"), pdf)}));
    QVERIFY2(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))), qPrintable(out));
    QVERIFY2(out.contains(QRegularExpression(QStringLiteral("Title:\\s+Müller \\(north\\) \\\\ list\\n"))),
             qPrintable(out));
    QVERIFY2(out.contains(QRegularExpression(QStringLiteral("Creator:\\s+BR Ri-Zevu Razoza\\n"))),
             qPrintable(out));
    // 612 × 792 points is the 215.9 × 279.4 mm paper of samplePages.
    QVERIFY2(out.contains(QStringLiteral("612 x 792 pts")), qPrintable(out));
    // "rror" matches both "Error" and "error" anywhere in the text that came back.
    QVERIFY2(!out.contains(QStringLiteral("rror")), qPrintable(out));
}

void TestPdfDocument::fontsEmbeddedOnceAsSubsets() {
    if (!haveTool("pdffonts"))
        QSKIP("pdffonts is not installed");
    QTemporaryDir dir;
    const QByteArray pdf = newPdf(samplePages(), QStringLiteral("Fonts"), 1);
    const QString out = QString::fromUtf8(
        run(QStringLiteral("pdffonts"), {saved(dir, QStringLiteral("f.pdf"), pdf)}));
    // Sans, Sans bold and Mono: each once, a subset, embedded, with a map back to Unicode.
    const QStringList fonts = out.split(u'\n', Qt::SkipEmptyParts).mid(2);
    // mid(2) drops the table's heading and dashed lines, leaving one line per font. Exactly three
    // lines means no face appears twice.
    QCOMPARE(fonts.size(), 3);
    // Six capital letters and a '+' prefix a subset font's name. The three "yes" columns are
    // embedded, subset and Unicode map.
    for (const QString& font : fonts)
        QVERIFY2(font.contains(QRegularExpression(
                     QStringLiteral("^[A-Z]{6}\\+Liberation\\S+\\s+CID TrueType\\s+Identity-H\\s+yes yes yes"))),
                 qPrintable(out));
    // The subsets keep the file small: the whole Liberation Sans alone is 400 kB.
    QVERIFY2(pdf.size() < 60000, qPrintable(QString::number(pdf.size())));
}

// The QPainter output is the reference. Both files are rendered at 100 dpi, and the dark pixels of
// each must have a counterpart within two pixels in the other.
void TestPdfDocument::looksLikeThePaintedPdf() {
    if (!haveTool("pdftoppm"))
        QSKIP("pdftoppm is not installed");
    QTemporaryDir dir;
    const std::vector<Page> pages = samplePages();
    const std::vector<QImage> painted =
        rendered(dir, saved(dir, QStringLiteral("painted.pdf"), painterPdf(pages)), QStringLiteral("painted"));
    const std::vector<QImage> written = rendered(
        dir, saved(dir, QStringLiteral("written.pdf"), newPdf(pages, QStringLiteral("T"), 1)),
        QStringLiteral("written"));
    // Kept for looking at when asked to.
    if (const QByteArray keep = qgetenv("BRL_KEEP_PDF"); !keep.isEmpty()) {
        // Only when BRL_KEEP_PDF names a path: the written file is copied there, and the painted
        // one next to it with ".painted.pdf" appended.
        QFile::copy(dir.filePath(QStringLiteral("written.pdf")), QString::fromLocal8Bit(keep));
        QFile::copy(dir.filePath(QStringLiteral("painted.pdf")), QString::fromLocal8Bit(keep) + ".painted.pdf");
    }
    QCOMPARE(written.size(), std::size_t(2));
    QCOMPARE(painted.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        // The same paper at the same resolution must give equal image sizes, so both images share
        // one pixel grid.
        QCOMPARE(written[i].size(), painted[i].size());
        // Within a pixel or two both ways; a few stray antialiased pixels allowed.
        const int missing = unmatchedInk(painted[i], written[i], 2);
        const int extra = unmatchedInk(written[i], painted[i], 2);
        // The page images are saved before the assertions, because a failing QVERIFY2 returns from
        // the slot at once.
        if (missing > 10 || extra > 10) {
            written[i].save(QStringLiteral("/tmp/pdfdocument-written-%1.png").arg(i));
            painted[i].save(QStringLiteral("/tmp/pdfdocument-painted-%1.png").arg(i));
        }
        QVERIFY2(missing <= 10, qPrintable(QStringLiteral("page %1: %2 pixels missing").arg(i + 1).arg(missing)));
        QVERIFY2(extra <= 10, qPrintable(QStringLiteral("page %1: %2 pixels extra").arg(i + 1).arg(extra)));
    }
}

void TestPdfDocument::givesTheTextsBack() {
    if (!haveTool("pdftotext"))
        QSKIP("pdftotext is not installed");
    QTemporaryDir dir;
    const std::vector<Page> pages = samplePages();
    const QString painted = saved(dir, QStringLiteral("painted.pdf"), painterPdf(pages));
    const QString written = saved(dir, QStringLiteral("written.pdf"), newPdf(pages, QStringLiteral("T"), 1));
    const QByteArray text = run(QStringLiteral("pdftotext"), {written, QStringLiteral("-")});
    // The word lists of the written and the painted file must be equal. Spacing may differ, but no
    // word may be lost, added or reordered.
    QCOMPARE(words(text), words(run(QStringLiteral("pdftotext"), {painted, QStringLiteral("-")})));
    const QString all = QString::fromUtf8(text);
    // These exact strings check that the escaping and the Unicode mapping give back the original
    // characters, spaces included.
    QVERIFY2(all.contains(QStringLiteral("Müller – Straße")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("O\"Brien \\ (left) ) (")), qPrintable(all));
    // The title is on both pages, so it must appear exactly twice.
    QCOMPARE(all.count(QStringLiteral("Inventory History")), 2);
}

void TestPdfDocument::failedWriteThrows() {
    QBuffer buffer;
    buffer.open(QIODevice::ReadOnly); // refuses every write
    // The constructor alone must throw Error, before any page is added, so it writes to the device
    // as soon as it is built. The default compression is used.
    QVERIFY_THROWS_EXCEPTION(Error, PdfDocument(buffer, QStringLiteral("T")));
}

QTEST_MAIN(TestPdfDocument)
#include "tst_pdfdocument.moc"
