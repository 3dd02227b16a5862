#include "toolkit/ReportPainter.h"

#include "toolkit/ReportFonts.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace brl {

namespace {

Qt::Alignment alignmentOf(Align align) {
    switch (align) {
    case Align::Center:
        return Qt::AlignHCenter;
    case Align::Right:
        return Qt::AlignRight;
    case Align::Left:
        break;
    }
    return Qt::AlignLeft;
}

QPen penOf(const PageItem& item, double dotsPerMm) {
    QPen pen(item.color);
    pen.setWidthF(std::max(1.0, item.penWidth * dotsPerMm));
    return pen;
}

void paintText(QPainter& painter, const PageItem& item, const QRectF& rect, double dotsPerMm) {
    if (item.fill.isValid())
        painter.fillRect(rect, item.fill);
    painter.save();
    painter.setClipRect(rect.adjusted(0, 0, 1, 1));
    painter.setFont(qtFont(item.font));
    painter.setPen(item.color);
    const int flags = alignmentOf(item.align)
                      | (item.wrap ? (Qt::TextWordWrap | Qt::AlignTop)
                                   : (Qt::TextSingleLine | Qt::AlignVCenter));
    painter.drawText(rect, flags, item.text);
    painter.restore();
    if (item.penWidth > 0) {
        painter.setPen(penOf(item, dotsPerMm));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect);
    }
}

// Bars as filled rectangles, vectors on a printer or PDF. Their edges are snapped to the
// device's dots so that on a raster (preview, image) every module keeps one width in dots: a
// scanner reads widths, and antialiased or uneven edges cost it the narrow bars.
void paintBarcode(QPainter& painter, const PageItem& item, const QRectF& rect, double dotsPerMm) {
    if (!item.barcode)
        return;
    const double module = item.moduleMm * dotsPerMm;
    const double left = std::round(rect.left());
    const double top = std::round(rect.top());
    const double bottom = std::round(rect.bottom());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(item.color);
    for (const BarcodeSymbol::Bar& bar : item.barcode->bars) {
        const double x1 = left + std::round(bar.start * module);
        const double x2 = left + std::round((bar.start + bar.width) * module);
        painter.drawRect(QRectF(x1, top, x2 - x1, bottom - top));
    }
    painter.restore();
}

} // namespace

void paintPage(QPainter& painter, const Page& page, double dotsPerMm) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const PageItem& item : page.items) {
        const QRectF rect(item.rect.x() * dotsPerMm, item.rect.y() * dotsPerMm,
                          item.rect.width() * dotsPerMm, item.rect.height() * dotsPerMm);
        switch (item.kind) {
        case PageItem::Kind::Fill:
            painter.fillRect(rect, item.fill);
            break;
        case PageItem::Kind::Line:
            painter.setPen(penOf(item, dotsPerMm));
            painter.drawLine(rect.topLeft(), rect.bottomRight());
            break;
        case PageItem::Kind::Box:
            if (item.fill.isValid())
                painter.fillRect(rect, item.fill);
            if (item.penWidth > 0) {
                painter.setPen(penOf(item, dotsPerMm));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(rect);
            }
            break;
        case PageItem::Kind::Text:
            paintText(painter, item, rect, dotsPerMm);
            break;
        case PageItem::Kind::Barcode:
            paintBarcode(painter, item, rect, dotsPerMm);
            break;
        }
    }
    painter.restore();
}

} // namespace brl
