/*
 * Turns laid-out report pages into PDF objects: addPage turns each item (fills, lines, boxes,
 * texts, barcodes) into content-stream operators in millimetres and writes the page at once, and
 * finish writes the shared resources, fonts, page tree, catalogue and info. Texts are laid out
 * with QTextLayout against a 1×1 image set to 600 dpi, so positions come out in dots and are
 * converted to millimetres as they are written. Each laid-out text is cached by its content, font
 * and wrap settings. Fonts are made on first use per face and collect the glyphs used until
 * finish. The last fill, stroke and line width are tracked so repeated settings write nothing.
 */
#include "toolkit/PdfDocument.h"

#include "toolkit/PdfFile.h"
#include "toolkit/PdfFont.h"
#include "toolkit/ReportFonts.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPageSize>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <map>

namespace brl {

namespace {

// Texts are set, and barcodes snapped, as on the 600 dpi device the preview's painter paints
// a PDF on, so both show the same page.
constexpr double Dpi = 600;
constexpr double DotsPerMm = Dpi / 25.4;
constexpr double MmPerDot = 25.4 / Dpi;
constexpr double PointsPerMm = 72 / 25.4;

// Each number is followed by a space, so calls chain into one operator's operand list; three
// decimals keep a micrometre.
void appendMm(QByteArray& out, double mm) {
    appendPdfNumber(out, mm, 3);
    out.append(' ');
}

// Dots to millimetres: 600 dots become 25.4 mm.
void appendDots(QByteArray& out, double dots) { appendMm(out, dots * MmPerDot); }

// The x y width height operands of re; under the page's y-down matrix, y is the top edge.
void appendRect(QByteArray& out, const QRectF& mm) {
    appendMm(out, mm.x());
    appendMm(out, mm.y());
    appendMm(out, mm.width());
    appendMm(out, mm.height());
    out.append("re ");
}

// Components from 0 to 1 with three decimals, for the caller's rg or RG; alpha is dropped.
void appendColor(QByteArray& out, const QColor& color) {
    const QColor rgb = color.toRgb();
    appendPdfNumber(out, rgb.redF(), 3);
    out.append(' ');
    appendPdfNumber(out, rgb.greenF(), 3);
    out.append(' ');
    appendPdfNumber(out, rgb.blueF(), 3);
    out.append(' ');
}

// Only the low 16 bits are written, as the four hex digits of a two-byte glyph code; glyph 300
// gives 012C.
void appendHex4(QByteArray& out, quint32 value) {
    static const char digits[] = "0123456789ABCDEF";
    const char bytes[4] = {digits[(value >> 12) & 0xf], digits[(value >> 8) & 0xf],
                           digits[(value >> 4) & 0xf], digits[value & 0xf]};
    out.append(bytes, 4);
}

// A glyph's outline as path operators, in dots relative to the text's origin (for the rare
// glyph of a font that cannot be embedded).
void appendOutline(QByteArray& out, const QPainterPath& path, const QPointF& at) {
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // A CurveTo element is followed by two data elements; the three points (two controls, then
        // the end) form one c operator, and i skips past the data elements.
        if (e.type == QPainterPath::CurveToElement && i + 2 < path.elementCount()) {
            for (int k = 0; k < 3; ++k) {
                const QPainterPath::Element p = path.elementAt(i + k);
                appendDots(out, p.x + at.x());
                appendDots(out, p.y + at.y());
            }
            out.append("c ");
            i += 2;
            continue;
        }
        // MoveTo opens a subpath; every other element is drawn as a straight line.
        appendDots(out, e.x + at.x());
        appendDots(out, e.y + at.y());
        out.append(e.type == QPainterPath::MoveToElement ? "m " : "l ");
    }
}

// A text set once: operators to show it from its origin, and its size in dots.
struct SetText {
    QByteArray show;   // inside BT/ET, the text matrix at the origin (y down)
    QByteArray shapes; // underlines and outlines, with the origin at 0 0
    QSizeF size;
};

// Everything a set text depends on; width and align are zero for unwrapped texts, so one unwrapped
// text is shared by boxes of any width.
struct SetTextKey {
    QString text;
    QString family;
    double pointSize = 0;
    int style = 0; // bold, italic and underline as bits
    bool wrap = false;
    double width = 0; // dots; for wrapped texts only, as are alignment
    int align = 0;

    bool operator==(const SetTextKey&) const = default;
};

// Hashes the same fields operator== compares, as QHash needs for equal keys.
size_t qHash(const SetTextKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.text, key.family, key.pointSize, key.style, key.wrap, key.width,
                      key.align);
}

} // namespace

// Holds the file and the per-page state behind PdfDocument.
class PdfDocument::Writer {
public:
    Writer(QIODevice& out, const QString& title, int compressLevel)
        : m_file(out, compressLevel), m_title(title) {
        // 600 dpi is about 23622 dots per metre; QTextLayout takes the device's resolution from
        // these, so font pixel sizes and glyph positions come out in dots.
        const int dotsPerMeter = qRound(DotsPerMm * 1000);
        m_device.setDotsPerMeterX(dotsPerMeter);
        m_device.setDotsPerMeterY(dotsPerMeter);
        // Reserved before any page, so each page dictionary can name its parent and resources
        // before finish writes them.
        m_pagesObject = m_file.reserve();
        m_resourcesObject = m_file.reserve();
    }

    void addPage(const Page& page);
    void finish();
    int pageCount() const { return static_cast<int>(m_pages.size()); }

private:
    const SetText& textOf(const PageItem& item, double widthDots);
    SetText setText(const PageItem& item, double widthDots);
    void addRuns(SetText& set, const QList<QGlyphRun>& runs, const QString& text, QPointF shift,
                 QPointF& pen);
    PdfFont* fontOf(const QRawFont& raw);
    void paintText(const PageItem& item, const QRectF& dots);
    void paintBarcode(const PageItem& item);
    void fillRect(const QRectF& mm, const QColor& color);
    void strokeRect(const PageItem& item, const QRectF& mm);
    void setFill(const QColor& color);
    void setStroke(const PageItem& item);

    PdfFile m_file;
    QString m_title;
    // Paint device for text layout only; nothing is drawn on it.
    QImage m_device{1, 1, QImage::Format_Mono};
    int m_pagesObject = 0;
    int m_resourcesObject = 0;
    // Object numbers of the written pages, in the order added, for the page tree.
    std::vector<int> m_pages;
    QByteArray m_content;
    // Tracked values are opaque RGB, so 0 (no alpha) and a width of -1 never match and force the
    // next setting to be written.
    QRgb m_fill = 0;
    QRgb m_stroke = 0;
    double m_lineWidth = -1;

    // A null entry marks a face that cannot be embedded, so the check is made once per face.
    std::map<QString, std::unique_ptr<PdfFont>> m_fonts; // by family and style
    QHash<SetTextKey, SetText> m_texts;
    // Bounded: a long report's serial numbers are each set once and forgotten.
    static constexpr qsizetype TextCapacity = 20000;
};

// One PdfFont per family, style name, weight and style; its resource name counts all entries (F1,
// F2, ...), and its object number is reserved now and written in finish.
PdfFont* PdfDocument::Writer::fontOf(const QRawFont& raw) {
    const QString key = raw.familyName() + QLatin1Char('\n') + raw.styleName() + QLatin1Char('\n') +
                        QString::number(raw.weight()) + QLatin1Char('\n') +
                        QString::number(int(raw.style()));
    auto found = m_fonts.find(key);
    if (found == m_fonts.end()) {
        std::unique_ptr<PdfFont> font;
        if (PdfFont::embeddable(raw))
            font = std::make_unique<PdfFont>(raw, "F" + QByteArray::number(qsizetype(m_fonts.size() + 1)),
                                             m_file.reserve());
        found = m_fonts.emplace(key, std::move(font)).first;
    }
    return found->second.get();
}

// Adds the glyph runs of one line to a set text. `shift` moves the runs (a wrapped line's
// alignment); `pen` is where the last Td left the text position, in dots from the origin.
void PdfDocument::Writer::addRuns(SetText& set, const QList<QGlyphRun>& runs, const QString& text,
                                  QPointF shift, QPointF& pen) {
    for (const QGlyphRun& run : runs) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        if (glyphs.isEmpty())
            continue;
        // The raw font's pixel size is in dots: a 6 pt font is 50 dots.
        const double size = raw.pixelSize(); // dots
        // A filled rectangle from the first glyph's left to the last glyph's right edge, x and
        // width on whole dots, at least one dot thick and centred on the font's underline
        // position.
        if (run.underline()) {
            const QPointF first = positions.first() + shift;
            const QPointF last = positions.last() + shift;
            const QList<QPointF> advances = raw.advancesForGlyphIndexes({glyphs.last()});
            const double thickness = std::max(1.0, raw.lineThickness());
            const double y = first.y() + raw.underlinePosition() - thickness / 2;
            const double right = last.x() + (advances.isEmpty() ? 0 : advances.first().x());
            appendDots(set.shapes, std::floor(first.x()));
            appendDots(set.shapes, y);
            appendDots(set.shapes, std::floor(right) - std::floor(first.x()));
            appendDots(set.shapes, thickness);
            set.shapes.append("re f\n");
        }
        PdfFont* font = fontOf(raw);
        // Without an embeddable font each glyph's outline is filled in the shapes, so it prints
        // but cannot be searched or copied.
        if (!font) {
            for (qsizetype i = 0; i < glyphs.size(); ++i)
                appendOutline(set.shapes, raw.pathForGlyph(glyphs[i]), positions[i] + shift);
            set.shapes.append("f\n");
            continue;
        }
        // What each glyph stands for, from the font's own character map, for the ToUnicode map.
        bool unknown = false;
        for (const quint32 glyph : glyphs) {
            font->use(glyph);
            unknown = unknown || font->needsText(glyph);
        }
        // Unnamed glyphs are looked up from the characters of the whole text: a character that
        // maps to exactly one such glyph names it, and glyphs still unnamed get an empty text.
        if (unknown) {
            for (const uint ucs : text.toUcs4()) {
                const QString character = QString::fromUcs4(reinterpret_cast<const char32_t*>(&ucs), 1);
                const QList<quint32> mapped = raw.glyphIndexesForString(character);
                if (mapped.size() == 1 && font->needsText(mapped.first()))
                    font->setText(mapped.first(), character);
            }
            for (const quint32 glyph : glyphs)
                if (font->needsText(glyph))
                    font->setText(glyph, {});
        }

        // Tf size in millimetres, the text space unit under the page matrix: 50 dots give 2.1167.
        set.show.append('/').append(font->resourceName()).append(' ');
        appendPdfNumber(set.show, size * MmPerDot, 4);
        set.show.append(" Tf\n");
        // TJ adjustments count in thousandths of the font size: at 50 dots one unit is 0.05 dot.
        const double unit = size / 1000; // dots per thousandth of the font size
        bool open = false;
        double expected = 0; // where the next glyph goes unless told otherwise, in dots
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const QPointF at = positions[i] + shift;
            // A glyph expected at 100 dots but placed at 101, at size 50, has a gap of 20, written
            // as -20, which moves it 20 thousandths right.
            const double gap = (at.x() - expected) / unit; // thousandths
            // A new Td and array start for the first glyph, on a change of line, or for a gap past
            // 2000 thousandths (two font sizes, 100 dots at size 50).
            if (!open || std::abs(at.y() - pen.y()) > 0.01 || std::abs(gap) > 2000) {
                if (open)
                    set.show.append(">]TJ\n");
                // Td moves in text space, whose y runs up while the page's runs down.
                appendDots(set.show, at.x() - pen.x());
                appendDots(set.show, pen.y() - at.y());
                set.show.append("Td[<");
                // Td moves from the start of the last line, so pen keeps that start across all
                // runs and lines of the text.
                pen = at;
                open = true;
            } else if (std::abs(gap) > 2) {
                set.show.append('>');
                appendPdfNumber(set.show, -gap, 1);
                set.show.append('<');
            } else {
                // Close enough: the widths array carries the glyph there.
                appendHex4(set.show, glyphs[i]);
                // Advancing by the font's width, not to at, keeps expected where a viewer places
                // the next glyph.
                expected += font->advance(glyphs[i]) * unit;
                continue;
            }
            appendHex4(set.show, glyphs[i]);
            // After an explicit move, the next glyph is expected one advance past this one.
            expected = at.x() + font->advance(glyphs[i]) * unit;
        }
        if (open)
            set.show.append(">]TJ\n");
    }
}

// Lays out one text in dots from its own top left; with no valid line the set stays empty and
// sized zero.
SetText PdfDocument::Writer::setText(const PageItem& item, double widthDots) {
    SetText set;
    QPointF pen(0, 0);
    const QFont font = qtFont(item.font);
    if (!item.wrap) {
        QString text = item.text;
        // An unwrapped text is one line, so its line breaks become spaces.
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        QTextLayout layout(text, font, &m_device);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        if (!line.isValid())
            return set;
        // paintText aligns and centres the line in its box by this size.
        set.size = QSizeF(line.naturalTextWidth(), line.height());
        addRuns(set, layout.glyphRuns(), text, {}, pen);
        return set;
    }
    // Word-wrapped from the top, each line aligned on its own, as QPainter::drawText sets it.
    QString text = item.text;
    // Line separators break lines inside the one paragraph, so the whole text is one layout with
    // one wrap option.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font, &m_device);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const double leading = QFontMetricsF(font, &m_device).leading();
    double height = -leading;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(widthDots);
        height += leading;
        height = std::ceil(height);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    double width = 0;
    // The width is the widest line's; each line is shifted by its own alignment within widthDots,
    // from its advance.
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        width = std::max(width, line.naturalTextWidth());
        double x = 0;
        if (item.align == Align::Right)
            x = widthDots - line.horizontalAdvance();
        else if (item.align == Align::Center)
            x = (widthDots - line.horizontalAdvance()) / 2;
        addRuns(set, line.glyphRuns(), text, QPointF(x, 0), pen);
    }
    // With no line made, height stays at minus the leading, so it is clamped to 0.
    set.size = QSizeF(width, std::max(0.0, height));
    return set;
}

// Looks up the set text by text, family, size, style bits (bold 1, italic 2, underline 4) and, for
// wrapped texts, width and alignment, setting it on a miss; the reference lasts only until the
// next call, which may clear or grow the cache.
const SetText& PdfDocument::Writer::textOf(const PageItem& item, double widthDots) {
    SetTextKey key{item.text,
                   item.font.family,
                   item.font.pointSize,
                   (item.font.bold ? 1 : 0) | (item.font.italic ? 2 : 0) | (item.font.underline ? 4 : 0),
                   item.wrap,
                   item.wrap ? widthDots : 0,
                   item.wrap ? static_cast<int>(item.align) : 0};
    if (const auto known = m_texts.constFind(key); known != m_texts.cend())
        return *known;
    // At capacity the whole cache is dropped, so later texts are set afresh.
    if (m_texts.size() >= TextCapacity)
        m_texts.clear();
    SetText set = setText(item, widthDots);
    return *m_texts.insert(std::move(key), std::move(set));
}

void PdfDocument::Writer::setFill(const QColor& color) {
    // Alpha is forced to opaque, so colours that differ only in alpha share one rg and are not
    // written again.
    const QRgb rgb = color.rgb() | 0xff000000u;
    if (rgb == m_fill)
        return;
    m_fill = rgb;
    appendColor(m_content, color);
    m_content.append("rg\n");
}

void PdfDocument::Writer::setStroke(const PageItem& item) {
    const QRgb rgb = item.color.rgb() | 0xff000000u;
    if (rgb != m_stroke) {
        m_stroke = rgb;
        appendColor(m_content, item.color);
        m_content.append("RG\n");
    }
    // Never thinner than one dot of the device, as the painter's pens.
    const double width = std::max(MmPerDot, item.penWidth);
    if (width != m_lineWidth) {
        m_lineWidth = width;
        appendMm(m_content, width);
        m_content.append("w\n");
    }
}

void PdfDocument::Writer::fillRect(const QRectF& mm, const QColor& color) {
    // Invalid or fully transparent fills write nothing, so items without a fill add no operators.
    if (!color.isValid() || color.alpha() == 0)
        return;
    setFill(color);
    appendRect(m_content, mm);
    m_content.append("f\n");
}

void PdfDocument::Writer::strokeRect(const PageItem& item, const QRectF& mm) {
    // A zero or negative pen width means no frame.
    if (item.penWidth <= 0)
        return;
    setStroke(item);
    appendRect(m_content, mm);
    m_content.append("S\n");
}

void PdfDocument::Writer::paintText(const PageItem& item, const QRectF& dots) {
    if (item.text.isEmpty())
        return;
    const SetText& set = textOf(item, dots.width());
    if (set.show.isEmpty() && set.shapes.isEmpty())
        return;
    QPointF origin = dots.topLeft();
    // A wrapped text is always clipped to its box.
    bool clip = true;
    if (!item.wrap) {
        // One line: centred vertically and aligned in its box; clipped only when it does not fit.
        double x = dots.left();
        if (item.align == Align::Right)
            x = dots.right() - set.size.width();
        else if (item.align == Align::Center)
            x = dots.left() + (dots.width() - set.size.width()) / 2;
        origin = QPointF(x, dots.top() + (dots.height() - set.size.height()) / 2);
        clip = set.size.width() > dots.width() + 1 || set.size.height() > dots.height() + 1;
    }
    if (clip) {
        m_content.append("q ");
        // The clip reaches one dot past the box's right and bottom.
        const QRectF box = dots.adjusted(0, 0, 1, 1);
        appendDots(m_content, box.x());
        appendDots(m_content, box.y());
        appendDots(m_content, box.width());
        appendDots(m_content, box.height());
        m_content.append("re W n\n");
    }
    setFill(item.color);
    if (!set.show.isEmpty()) {
        // The text matrix flips y back, so glyphs stand upright on the y-down page with the origin
        // at the line's top left.
        m_content.append("BT 1 0 0 -1 ");
        appendDots(m_content, origin.x());
        appendDots(m_content, origin.y());
        m_content.append("Tm\n").append(set.show).append("ET\n");
    }
    if (!set.shapes.isEmpty()) {
        // Underlines and outlines are drawn with the origin moved by cm, inside q and Q so the
        // move ends with them.
        m_content.append("q 1 0 0 1 ");
        appendDots(m_content, origin.x());
        appendDots(m_content, origin.y());
        m_content.append("cm\n").append(set.shapes).append("Q\n");
    }
    if (clip) {
        m_content.append("Q\n");
        // The graphics state comes back as it was before the clip.
        m_fill = 0;
        m_stroke = 0;
        m_lineWidth = -1;
    }
}

// Bars as filled rectangles, their edges on the device's dots as paintPage snaps them, so the
// PDF shows the same modules as the preview.
void PdfDocument::Writer::paintBarcode(const PageItem& item) {
    if (!item.barcode)
        return;
    // 0.254 mm modules are 6 dots, so a bar at module 3, 2 modules wide, runs from left+18 to
    // left+30.
    const double module = item.moduleMm * DotsPerMm;
    const double left = std::round(item.rect.left() * DotsPerMm);
    const double top = std::round(item.rect.top() * DotsPerMm);
    const double bottom = std::round(item.rect.bottom() * DotsPerMm);
    setFill(item.color);
    for (const BarcodeSymbol::Bar& bar : item.barcode->bars) {
        // Each edge is rounded from the rounded left, so a bar ending at a module and the next
        // starting there meet on the same dot.
        const double x1 = left + std::round(bar.start * module);
        const double x2 = left + std::round((bar.start + bar.width) * module);
        appendDots(m_content, x1);
        appendDots(m_content, top);
        appendDots(m_content, x2 - x1);
        appendDots(m_content, bottom - top);
        // All bars make one path, filled once.
        m_content.append("re\n");
    }
    m_content.append("f\n");
}

namespace {

// The paper in points as the print path sizes it: a standard size's own, any other rounded to
// whole points; turned as the paper lies.
QSizeF paperPoints(const QSizeF& paper) {
    // QPageSize gives a standard size's points or a custom one's; if its orientation differs from
    // the paper's, width and height are swapped.
    QSizeF points = QPageSize(paper, QPageSize::Millimeter).sizePoints();
    if ((paper.width() > paper.height()) != (points.width() > points.height()))
        points.transpose();
    return points;
}

} // namespace

// Items are painted in list order, so later ones cover earlier ones; then the content stream and
// page dictionary are written and only the page's number is kept.
void PdfDocument::Writer::addPage(const Page& page) {
    const QSizeF points = paperPoints(page.paper);
    m_content.resize(0); // keeps its room for the next page
    m_fill = 0xff000000u; // black, the state every page starts in
    m_stroke = 0xff000000u;
    // -1 makes the first stroked item write its width.
    m_lineWidth = -1;
    // Millimetres from the paper's top left, as the page's items are measured; square caps and
    // bevelled joins as the painter's default pen.
    m_content.append("2.834646 0 0 -2.834646 0 ");
    appendPdfNumber(m_content, points.height());
    m_content.append(" cm 2 J 2 j\n");
    for (const PageItem& item : page.items) {
        const QRectF& mm = item.rect;
        switch (item.kind) {
        case PageItem::Kind::Fill:
            fillRect(mm, item.fill);
            break;
        case PageItem::Kind::Line:
            // A line is stroked from its rectangle's top left to its bottom right.
            setStroke(item);
            appendMm(m_content, mm.left());
            appendMm(m_content, mm.top());
            m_content.append("m ");
            appendMm(m_content, mm.right());
            appendMm(m_content, mm.bottom());
            m_content.append("l S\n");
            break;
        case PageItem::Kind::Box:
            fillRect(mm, item.fill);
            strokeRect(item, mm);
            break;
        case PageItem::Kind::Text:
            // Fill behind, text (its box converted to dots), then the frame on top.
            fillRect(mm, item.fill);
            paintText(item, QRectF(mm.x() * DotsPerMm, mm.y() * DotsPerMm, mm.width() * DotsPerMm,
                                   mm.height() * DotsPerMm));
            strokeRect(item, mm);
            break;
        case PageItem::Kind::Barcode:
            paintBarcode(item);
            break;
        }
    }
    // Both point at the pages and resources objects, which finish writes.
    const int content = m_file.reserve();
    const int pageObject = m_file.reserve();
    m_file.writeStream(content, {}, m_content);
    QByteArray dictionary("<</Type/Page/Parent ");
    dictionary.append(QByteArray::number(m_pagesObject)).append(" 0 R/MediaBox[0 0 ");
    appendPdfNumber(dictionary, points.width());
    dictionary.append(' ');
    appendPdfNumber(dictionary, points.height());
    dictionary.append("]/Resources ").append(QByteArray::number(m_resourcesObject));
    dictionary.append(" 0 R/Contents ").append(QByteArray::number(content)).append(" 0 R>>");
    m_file.writeObject(pageObject, dictionary);
    m_pages.push_back(pageObject);
}

// Must follow the last addPage: writes each embeddable font with the glyphs it collected, one
// resources dictionary naming all fonts for every page, the page tree, catalogue and info, then
// the cross-reference table, which throws if a reserved object was not written.
void PdfDocument::Writer::finish() {
    QByteArray resources("<</ProcSet[/PDF/Text]/Font<<");
    for (const auto& [key, font] : m_fonts) {
        if (!font)
            continue;
        font->write(m_file);
        resources.append('/').append(font->resourceName()).append(' ');
        resources.append(QByteArray::number(font->object())).append(" 0 R");
    }
    resources.append(">>>>");
    m_file.writeObject(m_resourcesObject, resources);

    QByteArray kids;
    kids.reserve(static_cast<qsizetype>(m_pages.size() * 10));
    for (const int page : m_pages)
        kids.append(QByteArray::number(page)).append(" 0 R ");
    m_file.writeObject(m_pagesObject, "<</Type/Pages/Count " + QByteArray::number(qsizetype(m_pages.size())) +
                                          "/Kids[" + kids + "]>>");
    const int catalog = m_file.reserve();
    m_file.writeObject(catalog, "<</Type/Catalog/Pages " + QByteArray::number(m_pagesObject) + " 0 R>>");
    const int info = m_file.reserve();
    const QByteArray creator = pdfTextString(QStringLiteral("BR Ri-Zevu Razoza"));
    // CreationDate is local time as D:YYYYMMDDHHmmSS, without a zone.
    m_file.writeObject(info, "<</Title " + pdfTextString(m_title) + "/Creator " + creator +
                                 "/Producer " + creator + "/CreationDate (D:" +
                                 QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
                                 ")>>");
    m_file.finish(catalog, info);
}

// The file's header is written at once, before any page.
PdfDocument::PdfDocument(QIODevice& out, const QString& title, int compressLevel)
    : m_writer(std::make_unique<Writer>(out, title, compressLevel)) {}

PdfDocument::~PdfDocument() = default;

void PdfDocument::addPage(const Page& page) { m_writer->addPage(page); }

void PdfDocument::finish() { m_writer->finish(); }

int PdfDocument::pageCount() const { return m_writer->pageCount(); }

} // namespace brl
