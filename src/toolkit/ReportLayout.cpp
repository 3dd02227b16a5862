/*
 * Turns a report definition and a stream of rows into pages of positioned items, handing out one
 * finished page at a time. nextPage pulls rows through advance until a page is ready. For each
 * row, startRow closes and opens the groups whose values changed, then places the detail band and
 * the sub-details. place starts a new page when a band would run into the room kept for the page
 * footer. newPage places the page header, title and column header, and finishPage sets the footer
 * at the foot of the page and queues the page. Text is measured at 1200 dpi, so wrapped heights do
 * not depend on the screen.
 */
#include "toolkit/ReportLayout.h"

#include "toolkit/core/Dates.h"
#include "toolkit/ReportFonts.h"

#include <QFontMetricsF>
#include <QImage>

#include <algorithm>

namespace brl {

namespace {
// Texts are measured on an image of the printer's resolution, in millimetres.
constexpr double MeasureDpi = 1200;
// This is about 47.24 dots per millimetre; each measurement is made in dots and divided back into
// mm.
constexpr double DotsPerMm = MeasureDpi / 25.4;
} // namespace

// An empty band name collects the texts of every band, in the order they were placed.
QStringList Page::texts(const QString& band) const {
    QStringList result;
    for (const PageItem& item : items)
        if (item.kind == PageItem::Kind::Text && (band.isEmpty() || item.band == band))
            result.append(item.text);
    return result;
}

// Only text items are searched, and the first one with the name is returned when a band printed
// more than once on the page.
const PageItem* Page::item(const QString& name) const {
    for (const PageItem& item : items)
        if (item.kind == PageItem::Kind::Text && item.name == name)
            return &item;
    return nullptr;
}

struct ReportLayout::Measure {
    QImage device{1, 1, QImage::Format_Mono};
    // QFontMetricsF measures at the image's resolution: 1200 dpi is about 47 244 dots per metre.
    Measure() {
        const int dotsPerMeter = qRound(DotsPerMm * 1000);
        device.setDotsPerMeterX(dotsPerMeter);
        device.setDotsPerMeterY(dotsPerMeter);
    }
    // Height in mm of a text wrapped into width mm.
    double wrappedHeight(const ReportFont& font, const QString& text, double width) {
        const QFontMetricsF metrics(qtFont(font), &device);
        // The rectangle is as wide as the element and practically unbounded in height, so
        // boundingRect gives the full height of the wrapped text.
        const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width * DotsPerMm, 1e9),
                                                   Qt::TextWordWrap | Qt::AlignLeft, text);
        // The result is at least one line high, so an empty text still takes a line.
        return std::max(bounds.height(), metrics.height()) / DotsPerMm;
    }
};

ReportLayout::ReportLayout(const Report& report, RowSource& rows, QDateTime printedAt)
    : m_report(report), m_rows(rows), m_printedAt(std::move(printedAt)),
      m_measure(std::make_unique<Measure>()) {}

ReportLayout::~ReportLayout() = default;

std::optional<Page> ReportLayout::nextPage() {
    // Each advance consumes one row or finishes the report, which may complete no page or several;
    // the loop runs until a page is ready or the rows are done.
    while (m_ready.empty() && !m_done)
        advance();
    if (m_ready.empty())
        return std::nullopt;
    Page page = std::move(m_ready.front());
    m_ready.pop_front();
    return page;
}

void ReportLayout::advance() {
    if (std::optional<Row> row = m_rows.next()) {
        // m_previous is empty only before the first row, so the field check runs once, on the
        // first row.
        if (!m_previous)
            checkReportFields(m_report, *row);
        startRow(*row);
        return;
    }
    finishRows();
    m_done = true;
}

void ReportLayout::startRow(const Row& row) {
    const auto& groups = m_report.groups;
    // The outermost group whose value changed; every group inside it breaks as well.
    std::size_t changed = groups.size();
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // With no previous row the outermost group counts as changed, so every group header prints
        // for the first row.
        if (!m_previous || m_previous->value(groups[i].field) != row.value(groups[i].field)) {
            changed = i;
            break;
        }
    }
    if (m_previous)
        for (std::size_t i = groups.size(); i-- > changed;)
            place(groups[i].footer, *m_previous);
    for (std::size_t i = changed; i < groups.size(); ++i) {
        // A page breaks only when the page already holds body bands, so a group that starts a page
        // leaves no empty page behind.
        if (groups[i].newPage && m_bodyOnPage)
            newPage(row);
        place(groups[i].header, row);
    }
    place(m_report.detail, row);
    printSubDetails(m_report.subDetails, row);
    m_previous = row;
}

void ReportLayout::printSubDetails(const std::vector<SubDetail>& subs, const Row& master) {
    for (const SubDetail& sub : subs) {
        if (!sub.open)
            continue;
        const std::unique_ptr<RowSource> rows = sub.open(master);
        if (!rows)
            continue;
        std::optional<Row> last;
        while (std::optional<Row> row = rows->next()) {
            // insert succeeds only the first time this sub-detail's address is seen, so each
            // sub-detail's fields are checked once per layout, against its first row.
            if (!last && m_checkedSubDetails.insert(&sub).second)
                checkSubDetailFields(m_report, sub, *row);
            if (!last)
                place(sub.header, *row);
            place(sub.detail, *row);
            printSubDetails(sub.subDetails, *row);
            last = std::move(row);
        }
        // The footer prints only when at least one row printed, and it shows the last one.
        if (last)
            place(sub.footer, *last);
    }
}

void ReportLayout::finishRows() {
    // This is set before the closing bands are placed, so every BandContext from here on reports
    // the end.
    m_atEnd = true;
    // With no rows and printIfEmpty off, no page is made at all and nextPage returns nothing.
    if (!m_previous && !m_report.printIfEmpty)
        return;
    const Row last = m_previous.value_or(Row());
    // This makes sure a page exists even with no rows, so the headers and fixed bands print on it.
    ensurePage(last);
    if (m_previous)
        for (std::size_t i = m_report.groups.size(); i-- > 0;)
            place(m_report.groups[i].footer, last, true);
    place(m_report.summary, last, true);
    finishPage(true);
}

bool ReportLayout::place(const Band& band, const Row& row, bool atEnd) {
    if (!band.enabled)
        return false;
    // Before any page exists, the band belongs to the page about to be started.
    const int pageNumber = m_page ? m_page->number : m_pageCount + 1;
    BandContext context(row, pageNumber, atEnd || m_atEnd);
    // A suppressed band places nothing, and its children are skipped.
    if (band.beforePrint && !band.beforePrint(context))
        return false;
    // The height is measured with the texts the hook set, so it matches the band as it will print.
    const double height = heightOf(band, row, context.texts());
    // Headers placed by newPage skip this block, so placing them can never start another page from
    // inside newPage.
    if (!m_placingHeaders) {
        ensurePage(row);
        // A band taller than a whole page goes on a fresh page and is cut there.
        if (m_y + height > bodyBottom() + 1e-9 && m_bodyOnPage)
            newPage(row);
        m_bodyOnPage = true;
    }
    placeOn(band, row, context.texts(), height);
    // Later bands start under this one, at its measured height, which wrapping may have grown.
    m_y += height;
    for (const Band& child : band.children)
        place(child, row, atEnd);
    return true;
}

void ReportLayout::placeOn(const Band& band, const Row& row, const QHash<QString, QString>& texts,
                           double height) {
    // Element rectangles are band-relative; adding the left margin and the current y turns them
    // into page coordinates.
    const double left = m_report.page.marginLeft;
    const double top = m_y;
    Page& page = *m_page;
    page.bands.push_back(band.name);
    // The background spans the content width and the band's placed height; it is added first, so
    // it lies under the elements.
    if (band.background.isValid()) {
        PageItem fill;
        fill.kind = PageItem::Kind::Fill;
        fill.rect = QRectF(left, top, m_report.page.contentWidth(), height);
        fill.fill = band.background;
        fill.band = band.name;
        page.items.push_back(std::move(fill));
    }
    for (const ReportElement& element : band.elements) {
        PageItem item;
        item.rect = element.rect.translated(left, top);
        item.band = band.name;
        item.name = element.name;
        item.penWidth = element.penWidth;
        item.fill = element.fill;
        item.color = element.color;
        switch (element.kind) {
        case ReportElement::Kind::Line:
            item.kind = PageItem::Kind::Line;
            break;
        case ReportElement::Kind::Box:
            item.kind = PageItem::Kind::Box;
            break;
        case ReportElement::Kind::Barcode:
            // A barcode that cannot be encoded or does not fit pushes no item at all.
            if (!placeBarcode(item, element, textOf(element, row, texts)))
                continue;
            break;
        case ReportElement::Kind::Text:
            item.kind = PageItem::Kind::Text;
            item.text = textOf(element, row, texts);
            item.font = fontOf(element);
            item.align = element.align;
            item.wrap = element.wrap;
            // The item grows to the wrapped text's height but never shrinks below its declared
            // height.
            if (element.wrap)
                item.rect.setHeight(std::max(element.rect.height(),
                                             m_measure->wrappedHeight(item.font, item.text,
                                                                      element.rect.width())));
            break;
        }
        page.items.push_back(std::move(item));
    }
}

// Fits the symbol of text into the element's rectangle at scanning size: never shrunk, so a
// symbol that has no room is left out (answering false) and the report keeps its layout.
bool ReportLayout::placeBarcode(PageItem& item, const ReportElement& element, const QString& text) {
    const std::optional<BarcodeSymbol> symbol = EncodeCode128(text);
    // Text that EncodeCode128 cannot encode, or a rectangle lower than the minimum barcode height,
    // leaves the symbol out.
    if (!symbol || element.rect.height() < BarcodeMinHeightMm)
        return false;
    const double width = symbol->modules * BarcodeModuleMm;
    const double room = item.rect.width();
    if (width > room + 1e-9)
        return false;
    // Example: a 20 mm symbol in a 30 mm rectangle starts 10 mm in when right-aligned and 5 mm in
    // when centred.
    double left = item.rect.left();
    if (element.align == Align::Right)
        left += room - width;
    else if (element.align == Align::Center)
        left += (room - width) / 2;
    item.kind = PageItem::Kind::Barcode;
    item.rect = QRectF(left, item.rect.top(), width, item.rect.height());
    item.text = symbol->text;
    item.moduleMm = BarcodeModuleMm;
    // The symbol is shared, so copying the page item does not copy the symbol.
    item.barcode = std::make_shared<const BarcodeSymbol>(std::move(*symbol));
    return true;
}

double ReportLayout::heightOf(const Band& band, const Row& row,
                              const QHash<QString, QString>& texts) const {
    // The band starts at its declared height; only wrapped text elements can make it taller.
    double height = band.height;
    for (const ReportElement& element : band.elements) {
        if (element.kind != ReportElement::Kind::Text || !element.wrap)
            continue;
        const double textHeight = m_measure->wrappedHeight(fontOf(element),
                                                           textOf(element, row, texts),
                                                           element.rect.width());
        // Example: a wrapped element at top 2 mm, declared 5 mm high, whose text needs 12 mm,
        // makes a 10 mm band 2 + 12 = 14 mm tall.
        height = std::max(height, element.rect.top() + std::max(textHeight, element.rect.height()));
    }
    return height;
}

QString ReportLayout::textOf(const ReportElement& element, const Row& row,
                             const QHash<QString, QString>& texts) const {
    // A text that a hook set for this printing, keyed by element name, replaces the whole text,
    // prefix included; unnamed elements cannot be set this way.
    if (!element.name.isEmpty()) {
        const auto set = texts.constFind(element.name);
        if (set != texts.constEnd())
            return *set;
    }
    switch (element.source) {
    case TextSource::Fixed:
        return element.text;
    case TextSource::Field:
        return element.text + displayText(row.value(element.field));
    case TextSource::Computed:
        return element.text + (element.compute ? element.compute(row) : QString());
    case TextSource::PageNumber:
        // The page number follows the same rule as in place: before a page exists, the number of
        // the one about to start.
        return element.text + QString::number(m_page ? m_page->number : m_pageCount + 1);
    case TextSource::PrintedDate:
        return element.text + formatDate(m_printedAt.date());
    case TextSource::PrintedDateTime:
        return element.text + formatDate(m_printedAt.date()) + QLatin1Char(' ')
               + formatTime(m_printedAt.time());
    }
    return element.text;
}

ReportFont ReportLayout::fontOf(const ReportElement& element) const {
    if (element.useBodyFont)
        return m_report.page.bodyFont;
    return element.font;
}

void ReportLayout::ensurePage(const Row& row) {
    if (!m_page)
        newPage(row);
}

void ReportLayout::newPage(const Row& row) {
    if (m_page)
        finishPage(false);
    Page page;
    page.number = ++m_pageCount;
    page.paper = m_report.page.paper;
    m_page = std::move(page);
    // The body starts at the top margin; the headers placed next push m_y down.
    m_y = m_report.page.marginTop;
    m_bodyOnPage = false;
    // The body stops above the footer as it will print: measured, not as declared.
    m_footerReserve = footerHeight(row, m_page->number);
    // While this is set, place neither starts nor breaks a page, so the headers always land on
    // this page.
    m_placingHeaders = true;
    place(m_report.pageHeader, row);
    // The title band prints only on the first page of the layout.
    if (m_pageCount == 1)
        place(m_report.titleBand, row);
    place(m_report.columnHeader, row);
    m_placingHeaders = false;
}

void ReportLayout::finishPage(bool last) {
    const Band& footer = m_report.pageFooter;
    // The last page gets a footer only when footerOnLastPage is set.
    if (footer.enabled && (!last || m_report.footerOnLastPage)) {
        // The footer shows the last row placed, or an empty row when no row was placed.
        const Row row = m_previous.value_or(Row());
        BandContext context(row, m_page->number, last);
        if (!footer.beforePrint || footer.beforePrint(context)) {
            const double height = heightOf(footer, row, context.texts());
            // The footer sits at the foot of the page; should its texts have grown since the
            // page began, it moves down rather than print over the body.
            const double bottom = m_report.page.paper.height() - m_report.page.marginBottom;
            // Example: paper 279.4 mm, bottom margin 12.7 mm and a 10 mm footer put the footer's
            // top at 256.7 mm, unless the body already reaches lower.
            m_y = std::max(bottom - height, m_y);
            placeOn(footer, row, context.texts(), height);
        }
    }
    m_ready.push_back(std::move(*m_page));
    // With m_page empty, the next place or ensurePage starts a new page.
    m_page.reset();
}

// The room the footer takes on this page, as its texts are measured (a wrapped footer is
// taller than declared); a footer its hook suppresses for now keeps its declared room.
double ReportLayout::footerHeight(const Row& row, int pageNumber) {
    const Band& footer = m_report.pageFooter;
    if (!footer.enabled)
        return 0;
    BandContext context(row, pageNumber, false);
    // A hook that suppresses the footer now may allow it when the page finishes, so the declared
    // height is kept as room.
    if (footer.beforePrint && !footer.beforePrint(context))
        return footer.height;
    return heightOf(footer, row, context.texts());
}

double ReportLayout::bodyBottom() const {
    // Example: paper 279.4 mm, bottom margin 12.7 mm and an 8 mm footer reserve give a body bottom
    // of 258.7 mm.
    return m_report.page.paper.height() - m_report.page.marginBottom - m_footerReserve;
}

int layoutReport(const Report& report, RowSource& rows, const std::function<void(Page&&)>& sink,
                 QDateTime printedAt) {
    ReportLayout layout(report, rows, std::move(printedAt));
    int count = 0;
    // Each page goes to the sink as soon as it is complete, and the count of pages is returned.
    while (std::optional<Page> page = layout.nextPage()) {
        ++count;
        sink(std::move(*page));
    }
    return count;
}

} // namespace brl
