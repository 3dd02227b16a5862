#include "toolkit/ReportPainter.h"

#include "toolkit/ReportFonts.h"

#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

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

// One line of text set once for a font and a resolution: its glyphs placed, its width and
// height known. A report repeats its captions, dates and dealer names on every page; setting
// them again for each (and clipping each, as a general drawText must) was most of the time a
// PDF took.
struct SetLine {
    QList<QGlyphRun> glyphs;
    QSizeF size;
};

struct SetLineKey {
    QString text;
    QString family;
    double pointSize = 0;
    int style = 0; // bold, italic and underline as bits
    int dpi = 0;

    bool operator==(const SetLineKey&) const = default;
};

size_t qHash(const SetLineKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.text, key.family, key.pointSize, key.style, key.dpi);
}

// The lines set so far on this thread (a PDF may be written on a worker thread while the
// preview paints). Bounded: a long report's serial numbers are each set once and forgotten.
class SetLines {
public:
    const SetLine& of(const QString& text, const ReportFont& font, QPaintDevice* device) {
        SetLineKey key{text, font.family, font.pointSize,
                       (font.bold ? 1 : 0) | (font.italic ? 2 : 0) | (font.underline ? 4 : 0),
                       device->logicalDpiY()};
        if (const auto known = m_lines.constFind(key); known != m_lines.cend())
            return *known;
        if (m_lines.size() >= Capacity)
            m_lines.clear();
        QTextLayout layout(text, qtFont(font), device);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        SetLine set;
        if (line.isValid()) {
            set.glyphs = layout.glyphRuns();
            set.size = QSizeF(line.naturalTextWidth(), line.height());
        }
        return *m_lines.insert(std::move(key), std::move(set));
    }

private:
    static constexpr qsizetype Capacity = 20000;
    QHash<SetLineKey, SetLine> m_lines;
};

void paintFrame(QPainter& painter, const PageItem& item, const QRectF& rect, double dotsPerMm) {
    if (item.penWidth > 0) {
        painter.setPen(penOf(item, dotsPerMm));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect);
    }
}

// Text that wraps goes through the general drawText, clipped to its box.
void paintWrappedText(QPainter& painter, const PageItem& item, const QRectF& rect) {
    painter.save();
    painter.setClipRect(rect.adjusted(0, 0, 1, 1));
    painter.setFont(qtFont(item.font));
    painter.setPen(item.color);
    painter.drawText(rect, alignmentOf(item.align) | Qt::TextWordWrap | Qt::AlignTop, item.text);
    painter.restore();
}

// One line, centred vertically and aligned in its box as drawText would place it; clipped only
// when it does not fit.
void paintLine(QPainter& painter, const PageItem& item, const QRectF& rect) {
    thread_local SetLines lines;
    QString text = item.text;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const SetLine& line = lines.of(text, item.font, painter.device());
    if (line.glyphs.isEmpty())
        return;
    double x = rect.left();
    if (item.align == Align::Right)
        x = rect.right() - line.size.width();
    else if (item.align == Align::Center)
        x = rect.left() + (rect.width() - line.size.width()) / 2;
    const QPointF origin(x, rect.top() + (rect.height() - line.size.height()) / 2);
    const bool fits = line.size.width() <= rect.width() + 1 && line.size.height() <= rect.height() + 1;
    if (!fits) {
        painter.save();
        painter.setClipRect(rect.adjusted(0, 0, 1, 1));
    }
    painter.setPen(item.color);
    for (const QGlyphRun& run : line.glyphs)
        painter.drawGlyphRun(origin, run);
    if (!fits)
        painter.restore();
}

void paintText(QPainter& painter, const PageItem& item, const QRectF& rect, double dotsPerMm) {
    if (item.fill.isValid())
        painter.fillRect(rect, item.fill);
    if (item.wrap)
        paintWrappedText(painter, item, rect);
    else if (!item.text.isEmpty())
        paintLine(painter, item, rect);
    paintFrame(painter, item, rect, dotsPerMm);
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
            paintFrame(painter, item, rect, dotsPerMm);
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
