#pragma once

#include <QByteArray>
#include <QHash>
#include <QRawFont>
#include <QString>

#include <vector>

namespace brl {

class PdfFile;

// The TrueType font file of `font` with only the glyphs in `used` (indexed by glyph, and the
// parts of composite glyphs among them) kept; the other glyphs are emptied, so every glyph
// keeps its index. Empty when the font has no TrueType outlines (glyf) to embed.
QByteArray subsetTrueType(const QRawFont& font, std::vector<bool> used);

// One font of a PDF document: a TrueType font embedded once as a Type 0 font over a
// CIDFontType2 with Identity-H encoding, so the codes shown are the font's glyph indexes. It
// keeps which glyphs the pages used and the text each stands for (its ToUnicode map, so text
// can be searched and copied), and writes the font's objects when the document ends.
class PdfFont {
public:
    // Whether the font has what embedding needs (TrueType outlines and metrics).
    static bool embeddable(const QRawFont& font);

    PdfFont(const QRawFont& font, QByteArray resourceName, int object);

    const QByteArray& resourceName() const { return m_resourceName; }
    int object() const { return m_object; }
    // Advance of a glyph in thousandths of the font size, as the widths array gives it.
    double advance(quint32 glyph) const;
    // Marks a glyph used.
    void use(quint32 glyph);
    // Whether the text a glyph shows is still to be found out.
    bool needsText(quint32 glyph) const;
    // What a glyph shows; empty when it cannot be told (the glyph is then not asked again).
    void setText(quint32 glyph, const QString& text);

    // Writes the font dictionary at object(), and its descendant, descriptor, file and
    // ToUnicode map.
    void write(PdfFile& file) const;

private:
    QByteArray postScriptName() const;
    QByteArray widths() const;
    QByteArray toUnicode() const;

    QRawFont m_font;
    QByteArray m_resourceName;
    int m_object = 0;
    int m_unitsPerEm = 1000;
    std::vector<quint16> m_advances; // by glyph, in font units
    std::vector<bool> m_used;
    QHash<quint32, QString> m_texts;
};

} // namespace brl
