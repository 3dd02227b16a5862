/*
 * Lets reports be described in code and checked before layout. Each Band builder appends one
 * element, switches the band on and returns the element for further settings; child and shown do
 * the same for sub-bands and height. checkReportFields and checkSubDetailFields walk the bands
 * against the first data row and throw an Error naming the report, element and band for the first
 * field the rows lack.
 */
#include "toolkit/Report.h"

#include "toolkit/core/Error.h"

#include <algorithm>

namespace brl {

namespace {
// The base name, or the base with the first free number after it.
QString freeName(const Band& band, const QString& base) {
    // Names are compared only within this band, not its children: with amount and amount_2 taken,
    // the result is amount_3.
    const auto taken = [&band](const QString& name) {
        return std::any_of(band.elements.begin(), band.elements.end(),
                           [&name](const ReportElement& e) { return e.name == name; });
    };
    if (!taken(base))
        return base;
    for (int n = 2;; ++n) {
        const QString numbered = base + QLatin1Char('_') + QString::number(n);
        if (!taken(numbered))
            return numbered;
    }
}

ReportElement& add(Band& band, ReportElement element) {
    // Any band given an element is switched on, so adding is enough to make it print.
    band.enabled = true;
    band.elements.push_back(std::move(element));
    return band.elements.back();
}

ReportElement textElement(const QRectF& rect, const QString& text, TextSource source) {
    ReportElement element;
    element.rect = rect;
    element.text = text;
    element.source = source;
    return element;
}

// Throws for the first element of the band, or of a band under it, that shows a field the row
// lacks. A band switched off never prints, so what it names does not matter.
void checkBand(const Report& report, const Band& band, const Row& row) {
    if (!band.enabled)
        return;
    for (const ReportElement& element : band.elements) {
        // Only Text and Barcode elements whose source is Field name a row field; lines, boxes and
        // computed, page-number and date texts are skipped.
        const bool showsText = element.kind == ReportElement::Kind::Text
                               || element.kind == ReportElement::Kind::Barcode;
        if (!showsText || element.source != TextSource::Field || row.has(element.field))
            continue;
        QString which = element.name.isEmpty()
                            ? QStringLiteral("an element")
                            : QStringLiteral("the element \"%1\"").arg(element.name);
        if (!band.name.isEmpty())
            which += QStringLiteral(" of the band \"%1\"").arg(band.name);
        throw Error(QStringLiteral("The report \"%1\" cannot be laid out: %2 shows the field "
                                   "\"%3\", which its rows do not have.")
                        .arg(report.title, which, element.field));
    }
    // Children are checked after the band's own elements, each under its own enabled test.
    for (const Band& child : band.children)
        checkBand(report, child, row);
}
} // namespace

void checkReportFields(const Report& report, const Row& first) {
    // Bands are checked in this fixed order, so the error names the first offending element in
    // that order.
    for (const Band* band : {&report.pageHeader, &report.titleBand, &report.columnHeader})
        checkBand(report, *band, first);
    for (const ReportGroup& group : report.groups) {
        // A group on a field the rows lack would never break: one group for the whole report.
        if (!first.has(group.field))
            throw Error(QStringLiteral("The report \"%1\" cannot be laid out: it groups on the "
                                       "field \"%2\", which its rows do not have.")
                            .arg(report.title, group.field));
        checkBand(report, group.header, first);
        checkBand(report, group.footer, first);
    }
    for (const Band* band : {&report.detail, &report.summary, &report.pageFooter})
        checkBand(report, *band, first);
}

// A sub-detail is checked against its own first row, whose fields may differ from the report's.
void checkSubDetailFields(const Report& report, const SubDetail& sub, const Row& first) {
    for (const Band* band : {&sub.header, &sub.detail, &sub.footer})
        checkBand(report, *band, first);
}

ReportElement& Band::text(const QRectF& rect, const QString& text) {
    return add(*this, textElement(rect, text, TextSource::Fixed));
}

ReportElement& Band::field(const QRectF& rect, const QString& field, const QString& prefix) {
    // The prefix is stored as the element's text; the name defaults to the field, numbered when
    // the band already uses it.
    ReportElement element = textElement(rect, prefix, TextSource::Field);
    element.field = field;
    element.name = freeName(*this, field);
    return add(*this, std::move(element));
}

ReportElement& Band::computed(const QRectF& rect, std::function<QString(const Row&)> compute) {
    ReportElement element = textElement(rect, {}, TextSource::Computed);
    element.compute = std::move(compute);
    return add(*this, std::move(element));
}

ReportElement& Band::pageNumber(const QRectF& rect, const QString& prefix) {
    return add(*this, textElement(rect, prefix, TextSource::PageNumber));
}

ReportElement& Band::printedDate(const QRectF& rect, const QString& prefix) {
    return add(*this, textElement(rect, prefix, TextSource::PrintedDate));
}

ReportElement& Band::printedDateTime(const QRectF& rect, const QString& prefix) {
    return add(*this, textElement(rect, prefix, TextSource::PrintedDateTime));
}

ReportElement& Band::rule(double x1, double y1, double x2, double y2, double widthMm) {
    ReportElement element;
    element.kind = ReportElement::Kind::Line;
    // The rect keeps the two points as given, so the line runs from (x1, y1) to (x2, y2) even when
    // x2 is less than x1.
    element.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
    element.penWidth = widthMm;
    return add(*this, std::move(element));
}

ReportElement& Band::barcode(const QRectF& rect, std::function<QString(const Row&)> compute) {
    // Barcodes take their content from compute like computed text and differ only in kind.
    ReportElement element = textElement(rect, {}, TextSource::Computed);
    element.kind = ReportElement::Kind::Barcode;
    element.compute = std::move(compute);
    return add(*this, std::move(element));
}

ReportElement& Band::box(const QRectF& rect, double widthMm) {
    ReportElement element;
    element.kind = ReportElement::Kind::Box;
    element.rect = rect;
    element.penWidth = widthMm;
    return add(*this, std::move(element));
}

// The child is switched on at once; the returned reference points into children.
Band& Band::child(const QString& childName, double childHeight) {
    Band band;
    band.name = childName;
    band.height = childHeight;
    band.enabled = true;
    children.push_back(std::move(band));
    return children.back();
}

// Switches the band on at the given height, even with no elements.
Band& Band::shown(double bandHeight) {
    height = bandHeight;
    enabled = true;
    return *this;
}

} // namespace brl
