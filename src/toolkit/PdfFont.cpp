/*
 * Embeds TrueType fonts in a PDF. A PdfFont reads its advances once, then collects the glyph
 * indexes the pages draw (use) and the text each stands for (setText). write, called at the end,
 * reserves four more objects and emits the Type 0 dictionary at the caller's object, its
 * CIDFontType2 descendant, the descriptor, the subset font program and the ToUnicode CMap. The
 * subset, the widths array and the name's six-letter tag all come from the used set at that
 * moment, so glyphs marked after write are not in the file. The helpers read and patch big-endian
 * font tables and reassemble a font file from them.
 */
#include "toolkit/PdfFont.h"

#include "toolkit/PdfFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

namespace brl {

namespace {

// Big-endian reads and writes of the font tables; reads past the end answer 0, so a damaged
// table gives a wrong number, never a read out of bounds.
quint32 u16(const QByteArray& data, qsizetype at) {
    if (at < 0 || at + 2 > data.size())
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(data.constData() + at);
    return quint32(p[0]) << 8 | p[1];
}

// Two 16-bit reads, high half first; when only the second half lies past the end, that half reads
// as 0.
quint32 u32(const QByteArray& data, qsizetype at) { return u16(data, at) << 16 | u16(data, at + 2); }

// Reinterprets the unsigned value as two's complement, so 0xFFFF becomes -1; addComponents relies
// on this to tell a composite glyph by its negative contour count.
qint16 s16(const QByteArray& data, qsizetype at) { return static_cast<qint16>(u16(data, at)); }

void put16(QByteArray& data, qsizetype at, quint32 value) {
    data[at] = static_cast<char>(value >> 8);
    data[at + 1] = static_cast<char>(value);
}

void put32(QByteArray& data, qsizetype at, quint32 value) {
    put16(data, at, value >> 16);
    put16(data, at + 2, value & 0xffff);
}

void append32(QByteArray& data, quint32 value) {
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    data.append(bytes, 4);
}

// Sums the table as big-endian 32-bit words with wrap-around, padding a short last word with
// zeros: a 5-byte table adds its first four bytes as one word, then its fifth byte shifted to the
// top of a second word.
quint32 checksum(const QByteArray& table) {
    quint32 sum = 0;
    for (qsizetype at = 0; at < table.size(); at += 4) {
        quint32 word = 0;
        for (int i = 0; i < 4; ++i)
            word = word << 8 | (at + i < table.size() ? uchar(table[at + i]) : 0u);
        sum += word;
    }
    return sum;
}

QByteArray table(const QRawFont& font, const char* tag) {
    return font.fontTable(tag);
}

// Start and end of each glyph's outline in glyf, from loca.
std::vector<quint32> glyphOffsets(const QByteArray& head, const QByteArray& loca, int glyphs) {
    // The head field at offset 50 chooses the loca format: 1 means 32-bit byte offsets, otherwise
    // 16-bit entries holding half the offset, so a stored 120 means byte 240.
    const bool longOffsets = u16(head, 50) == 1;
    // glyphs + 1 entries: glyph g spans offsets[g] to offsets[g + 1], so the last entry closes the
    // last glyph.
    std::vector<quint32> offsets(static_cast<std::size_t>(glyphs) + 1);
    for (int i = 0; i <= glyphs; ++i)
        offsets[std::size_t(i)] = longOffsets ? u32(loca, qsizetype(i) * 4) : u16(loca, qsizetype(i) * 2) * 2;
    return offsets;
}

// Adds the parts of the composite glyphs in `used`, and of their parts in turn.
void addComponents(std::vector<bool>& used, const QByteArray& glyf,
                   const std::vector<quint32>& offsets) {
    // Starts from every glyph already marked and works through a stack; a part is pushed only when
    // newly marked, so each glyph is expanded at most once and cycles among composites end.
    std::vector<quint32> pending;
    for (std::size_t g = 0; g < used.size(); ++g)
        if (used[g])
            pending.push_back(quint32(g));
    while (!pending.empty()) {
        const quint32 g = pending.back();
        pending.pop_back();
        const qsizetype start = offsets[g];
        // Equal offsets mean a glyph with no outline; a non-negative contour count means a simple
        // glyph with no parts.
        if (offsets[g + 1] <= offsets[g] || s16(glyf, start) >= 0)
            continue; // empty or simple
        // Components follow the 10-byte glyph header: each is flags, a part index, then arguments
        // whose size the flags give.
        qsizetype at = start + 10;
        // guard caps the components read per glyph, so damaged flags that keep announcing another
        // component cannot loop forever.
        for (int guard = 0; guard < 1000; ++guard) {
            const quint32 flags = u16(glyf, at);
            const quint32 part = u16(glyf, at + 2);
            // Flag 0x0001 makes the two arguments 4 bytes instead of 2; then at most one transform
            // is skipped: 2 bytes for 0x0008, 4 for 0x0040, 8 for 0x0080.
            at += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008)
                at += 2;
            else if (flags & 0x0040)
                at += 4;
            else if (flags & 0x0080)
                at += 8;
            // Part indexes beyond the font's glyph count are ignored.
            if (part < used.size() && !used[part]) {
                used[part] = true;
                pending.push_back(part);
            }
            // Flag 0x0020 says another component follows; running off the end of glyf also stops.
            if (!(flags & 0x0020) || at >= glyf.size())
                break;
        }
    }
}

// Lays out a font file from tag-to-data tables: a 12-byte header, a 16-byte directory entry per
// table, then the tables each padded to four bytes.
QByteArray sfnt(const std::map<QByteArray, QByteArray>& tables) {
    const int count = static_cast<int>(tables.size());
    int power = 1, log2 = 0;
    // power is the largest power of two not above count: 10 tables give power 8 and log2 3, so the
    // header fields are 128, 3 and 32.
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    QByteArray file;
    append32(file, 0x00010000);
    const char header[8] = {char(count >> 8), char(count), char((power * 16) >> 8), char(power * 16),
                            char(log2 >> 8), char(log2), char((count * 16 - power * 16) >> 8),
                            char(count * 16 - power * 16)};
    file.append(header, 8);
    // The first table starts after the header and directory, at byte 172 for 10 tables.
    quint32 offset = 12 + 16 * quint32(count);
    for (const auto& [tag, data] : tables) { // std::map keeps the tags sorted, as the format wants
        file.append(tag.left(4));
        append32(file, checksum(data));
        append32(file, offset);
        append32(file, quint32(data.size()));
        // Offsets advance by the padded size, matching the zero padding appended below: a 53-byte
        // table moves the next offset by 56, while its entry records 53.
        offset += (quint32(data.size()) + 3) & ~3u;
    }
    for (const auto& [tag, data] : tables) {
        file.append(data);
        file.append(QByteArray((4 - data.size() % 4) % 4, '\0'));
    }
    return file;
}

} // namespace

// `used` is taken by value because .notdef and composite parts are added to this copy. Returns
// empty when head is under 54 bytes, glyf or loca is empty, or maxp gives no glyphs.
QByteArray subsetTrueType(const QRawFont& font, std::vector<bool> used) {
    QByteArray head = table(font, "head");
    const QByteArray maxp = table(font, "maxp");
    const QByteArray loca = table(font, "loca");
    const QByteArray glyf = table(font, "glyf");
    const int glyphs = static_cast<int>(u16(maxp, 4));
    if (head.size() < 54 || glyf.isEmpty() || loca.isEmpty() || glyphs == 0)
        return {};
    const std::vector<quint32> offsets = glyphOffsets(head, loca, glyphs);
    // Sizing to the font's glyph count drops marks past the end and treats missing ones as unused.
    used.resize(std::size_t(glyphs), false);
    used[0] = true; // .notdef
    addComponents(used, glyf, offsets);

    QByteArray newGlyf;
    QByteArray newLoca;
    // Every glyph keeps a loca entry; an unused glyph starts where the next one does, so it has no
    // outline yet keeps its index. Copied outlines are kept 4-byte aligned.
    for (int g = 0; g < glyphs; ++g) {
        append32(newLoca, quint32(newGlyf.size()));
        const quint32 start = offsets[std::size_t(g)];
        // The end is clipped to glyf's size so a damaged loca cannot copy past it.
        const quint32 end = std::min<quint32>(offsets[std::size_t(g) + 1], quint32(glyf.size()));
        if (used[std::size_t(g)] && end > start) {
            newGlyf.append(glyf.constData() + start, end - start);
            newGlyf.append(QByteArray((4 - newGlyf.size() % 4) % 4, '\0'));
        }
    }
    append32(newLoca, quint32(newGlyf.size()));
    // Zeroing the adjustment before anything is summed lets both the head directory checksum and
    // the whole-file sum see it as 0, which the final subtraction needs.
    put32(head, 8, 0);  // checkSumAdjustment, set below
    // newLoca was written with 32-bit entries, so head must say so.
    put16(head, 50, 1); // long loca offsets

    std::map<QByteArray, QByteArray> tables{
        {"head", head}, {"maxp", maxp}, {"loca", newLoca}, {"glyf", newGlyf}};
    // Optional tables are copied unchanged when present; hmtx still covers every glyph, which
    // holds because no glyph is renumbered.
    for (const char* tag : {"hhea", "hmtx", "cvt ", "fpgm", "prep", "OS/2"}) {
        QByteArray data = table(font, tag);
        if (!data.isEmpty())
            tables.emplace(QByteArray(tag), std::move(data));
    }
    QByteArray file = sfnt(tables);
    // The head table's adjustment makes the whole file's checksum come out at the magic number.
    qsizetype headAt = 12 + 16 * qsizetype(tables.size());
    for (const auto& [tag, data] : tables) {
        if (tag == "head")
            break;
        headAt += (data.size() + 3) & ~qsizetype(3);
    }
    put32(file, headAt + 8, 0xB1B0AFBAu - checksum(file));
    return file;
}

// The size limits cover the furthest two-byte fields read elsewhere: head at 50, hhea at 34, maxp
// at 4.
bool PdfFont::embeddable(const QRawFont& font) {
    return font.isValid() && !font.fontTable("glyf").isEmpty() && !font.fontTable("loca").isEmpty() &&
           font.fontTable("head").size() >= 54 && !font.fontTable("hmtx").isEmpty() &&
           font.fontTable("hhea").size() >= 36 && font.fontTable("maxp").size() >= 6;
}

PdfFont::PdfFont(const QRawFont& font, QByteArray resourceName, int object)
    : m_font(font), m_resourceName(std::move(resourceName)), m_object(object) {
    const QByteArray head = table(font, "head");
    const QByteArray hhea = table(font, "hhea");
    const QByteArray hmtx = table(font, "hmtx");
    const int glyphs = static_cast<int>(u16(table(font, "maxp"), 4));
    // Units per em come from head offset 18, kept at least 16 so a zero or tiny value cannot make
    // advance divide by zero or explode.
    m_unitsPerEm = std::max<int>(16, static_cast<int>(u16(head, 18)));
    // hhea offset 34 counts the hmtx entries of 4 bytes (advance, then side bearing); later glyphs
    // repeat the last advance. With 3 entries and 5 glyphs, glyphs 3 and 4 take glyph 2's advance.
    const int metrics = std::max<int>(1, static_cast<int>(u16(hhea, 34)));
    m_advances.resize(std::size_t(glyphs));
    quint16 last = 0;
    for (int g = 0; g < glyphs; ++g) {
        if (g < metrics)
            last = static_cast<quint16>(u16(hmtx, qsizetype(g) * 4));
        m_advances[std::size_t(g)] = last;
    }
    m_used.resize(std::size_t(glyphs), false);
}

// Glyphs outside the font are 0 wide. With 2048 units per em, an advance of 1229 gives 1229 * 1000
// / 2048, about 600.1.
double PdfFont::advance(quint32 glyph) const {
    if (glyph >= m_advances.size())
        return 0;
    return m_advances[glyph] * 1000.0 / m_unitsPerEm;
}

void PdfFont::use(quint32 glyph) {
    if (glyph < m_used.size())
        m_used[glyph] = true;
}

// Glyph 0 never asks for text, so .notdef gets no ToUnicode entry; a glyph already given any text,
// even empty, is not asked again.
bool PdfFont::needsText(quint32 glyph) const { return glyph != 0 && !m_texts.contains(glyph); }

void PdfFont::setText(quint32 glyph, const QString& text) {
    // The first text given wins; later ones for the same glyph are dropped.
    if (!m_texts.contains(glyph))
        m_texts.insert(glyph, text);
}

QByteArray PdfFont::postScriptName() const {
    // The name table's PostScript name (ID 6), else the family and style run together.
    const QByteArray names = table(m_font, "name");
    QByteArray name;
    // The name table gives the record count at 2 and the start of its strings at 4; 12-byte
    // records follow from 6, with platform at +0, name ID at +6, length at +8 and string offset at
    // +10. The loop stops at the first record yielding a name.
    const quint32 count = u16(names, 2);
    const quint32 strings = u16(names, 4);
    for (quint32 i = 0; i < count && name.isEmpty(); ++i) {
        const qsizetype record = 6 + qsizetype(i) * 12;
        if (u16(names, record + 6) != 6)
            continue;
        const quint32 platform = u16(names, record);
        const qsizetype at = strings + u16(names, record + 10);
        const quint32 length = u16(names, record + 8);
        if (at + length > names.size())
            continue;
        // Platform 1 names are taken as bytes; platforms 0 and 3 hold big-endian UTF-16, of which
        // each unit's low seven bits are kept, dropping an odd trailing byte.
        if (platform == 1)
            name = names.mid(at, length);
        else if (platform == 3 || platform == 0)
            for (quint32 k = 0; k + 1 < length; k += 2)
                name.append(static_cast<char>(u16(names, at + k) & 0x7f));
    }
    if (name.isEmpty())
        name = (m_font.familyName() + QLatin1Char('-') + m_font.styleName()).toLatin1();
    QByteArray clean;
    // Keeps printable ASCII except space, the PDF delimiters and #, so the result can stand as a
    // PDF name: "Open Sans(x)" becomes "OpenSansx".
    for (const char c : name)
        if (c > 32 && c < 127 && !std::strchr("()<>[]{}/%#", c))
            clean.append(c);
    if (clean.isEmpty())
        clean = "Font";
    // A subset's name carries a tag of six capitals of its own.
    quint32 hash = 2166136261u;
    for (std::size_t g = 0; g < m_used.size(); ++g)
        if (m_used[g])
            hash = (hash ^ quint32(g)) * 16777619u;
    QByteArray tag(6, 'A');
    // The tag is the hash's six lowest base-26 digits, least significant first, as letters A to Z.
    for (int i = 0; i < 6; ++i) {
        tag[i] = static_cast<char>('A' + hash % 26);
        hash /= 26;
    }
    return tag + '+' + clean;
}

// Groups consecutive used glyphs into runs, each written on its own line as its first index and
// its widths: glyphs 3, 4 and 7 give 3[w3 w4] then 7[w7]. Unused glyphs get no entry and take the
// DW of 1000 set in write.
QByteArray PdfFont::widths() const {
    QByteArray out("[");
    std::size_t g = 0;
    while (g < m_used.size()) {
        if (!m_used[g]) {
            ++g;
            continue;
        }
        out.append(QByteArray::number(qulonglong(g))).append('[');
        bool first = true;
        for (; g < m_used.size() && m_used[g]; ++g) {
            if (!first)
                out.append(' ');
            first = false;
            appendPdfNumber(out, advance(quint32(g)));
        }
        out.append("]\n");
    }
    out.append(']');
    return out;
}

QByteArray PdfFont::toUnicode() const {
    // Only glyphs with a non-empty text are listed, sorted by glyph index so the map has a fixed
    // order.
    std::vector<std::pair<quint32, QString>> entries;
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
        if (!it.value().isEmpty())
            entries.emplace_back(it.key(), it.value());
    std::sort(entries.begin(), entries.end());
    QByteArray out("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                   "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                   "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
                   "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n");
    // Four uppercase hex digits of the low 16 bits: glyph 36 gives 0024.
    const auto hex4 = [](QByteArray& to, quint32 value) {
        static const char digits[] = "0123456789ABCDEF";
        for (int shift = 12; shift >= 0; shift -= 4)
            to.append(digits[(value >> shift) & 0xf]);
    };
    // Entries go out in sections of at most 100: 250 entries make 100, 100 and 50. Each maps a
    // two-byte code to the text's UTF-16 units, so "A" for glyph 36 is <0024><0041>.
    for (std::size_t i = 0; i < entries.size(); i += 100) {
        const std::size_t n = std::min<std::size_t>(100, entries.size() - i);
        out.append(QByteArray::number(qulonglong(n))).append(" beginbfchar\n");
        for (std::size_t k = i; k < i + n; ++k) {
            out.append('<');
            hex4(out, entries[k].first);
            out.append("><");
            for (const QChar c : entries[k].second)
                hex4(out, c.unicode());
            out.append(">\n");
        }
        out.append("endbfchar\n");
    }
    out.append("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
    return out;
}

void PdfFont::write(PdfFile& file) const {
    // All four numbers are reserved before anything is written, so each dictionary can refer to
    // objects written after it; m_object was reserved by the caller.
    const int cidFont = file.reserve();
    const int descriptor = file.reserve();
    const int fontFile = file.reserve();
    const int unicode = file.reserve();
    const QByteArray name = postScriptName();

    const QByteArray head = table(m_font, "head");
    const QByteArray hhea = table(m_font, "hhea");
    const QByteArray os2 = table(m_font, "OS/2");
    const QByteArray post = table(m_font, "post");
    const auto scaled = [this](double units) {
        QByteArray out;
        appendPdfNumber(out, units * 1000.0 / m_unitsPerEm, 0);
        return out;
    };
    // Ascent and descent come from hhea at 4 and 6; cap height comes from OS/2 offset 88 only for
    // version 2 or later with at least 90 bytes, else it is the ascent.
    const int ascent = s16(hhea, 4);
    const int descent = s16(hhea, 6);
    const int capHeight = u16(os2, 0) >= 2 && os2.size() >= 90 ? s16(os2, 88) : ascent;
    // post offset 4 holds the angle as signed 16.16 fixed point: 0xFFF40000 gives -12.0.
    const double italicAngle = static_cast<qint32>(u32(post, 4)) / 65536.0;
    // Beside the symbolic 4, flags add 1 when the family name contains Mono, 2 for Serif (either
    // case) and 64 for a non-zero italic angle.
    const bool serif = m_font.familyName().contains(QLatin1String("Serif"), Qt::CaseInsensitive);
    int flags = 4; // symbolic: the glyphs are reached by index, not through a standard encoding
    if (m_font.familyName().contains(QLatin1String("Mono"), Qt::CaseInsensitive))
        flags |= 1;
    if (serif)
        flags |= 2;
    if (italicAngle != 0)
        flags |= 64;

    QByteArray type0("<</Type/Font/Subtype/Type0/BaseFont/");
    // Identity-H with /CIDToGIDMap/Identity makes the two-byte codes on the pages the glyph
    // indexes themselves.
    type0.append(name).append("/Encoding/Identity-H/DescendantFonts[");
    type0.append(QByteArray::number(cidFont)).append(" 0 R]/ToUnicode ");
    type0.append(QByteArray::number(unicode)).append(" 0 R>>");
    file.writeObject(m_object, type0);

    QByteArray cid("<</Type/Font/Subtype/CIDFontType2/BaseFont/");
    cid.append(name).append("/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>");
    cid.append("/FontDescriptor ").append(QByteArray::number(descriptor)).append(" 0 R");
    cid.append("/CIDToGIDMap/Identity/DW 1000/W ").append(widths()).append(">>");
    file.writeObject(cidFont, cid);

    QByteArray desc("<</Type/FontDescriptor/FontName/");
    desc.append(name).append("/Flags ").append(QByteArray::number(flags));
    // The bounding box is the four signed values at head 36 to 42, scaled to thousandths and
    // rounded to whole numbers.
    desc.append("/FontBBox[").append(scaled(s16(head, 36))).append(' ').append(scaled(s16(head, 38)));
    desc.append(' ').append(scaled(s16(head, 40))).append(' ').append(scaled(s16(head, 42)));
    desc.append("]/ItalicAngle ");
    appendPdfNumber(desc, italicAngle, 2);
    desc.append("/Ascent ").append(scaled(ascent)).append("/Descent ").append(scaled(descent));
    desc.append("/CapHeight ").append(scaled(capHeight)).append("/StemV 80/FontFile2 ");
    desc.append(QByteArray::number(fontFile)).append(" 0 R>>");
    file.writeObject(descriptor, desc);

    // Subsetting uses m_used as it stands now; /Length1 records the program's own size, which
    // differs from /Length once writeStream deflates it.
    const QByteArray program = subsetTrueType(m_font, m_used);
    file.writeStream(fontFile, "/Length1 " + QByteArray::number(program.size()), program);
    file.writeStream(unicode, {}, toUnicode());
}

} // namespace brl
