/*
 * Low-level PDF writing: numbers and text strings in PDF syntax, a reusable zlib deflater, and
 * PdfFile, which numbers objects, writes them straight to the device while counting bytes, and
 * ends with the cross-reference table and trailer. Numbers come from reserve before an object is
 * written, so objects can refer to ones written later; finish needs every reserved number written.
 * Any failed write throws Error at once.
 */
#include "toolkit/PdfFile.h"

#include "toolkit/core/Error.h"

#include <QIODevice>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace brl {

void appendPdfNumber(QByteArray& out, double value, int decimals) {
    static constexpr long long Scales[] = {1, 10, 100, 1000, 10000, 100000};
    decimals = std::clamp(decimals, 0, 5);
    const long long scale = Scales[decimals];
    long long scaled = std::llround(value * static_cast<double>(scale));
    if (scaled < 0) {
        out.append('-');
        scaled = -scaled;
    }
    long long whole = scaled / scale;
    long long fraction = scaled % scale;
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    while (n > 0)
        out.append(digits[--n]);
    if (fraction == 0)
        return;
    int places = decimals;
    // Trailing zeros leave the fraction: 500 of 1000 becomes 5 with one place.
    while (fraction % 10 == 0) {
        fraction /= 10;
        --places;
    }
    out.append('.');
    char frac[8];
    for (int i = places - 1; i >= 0; --i) {
        frac[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    out.append(frac, places);
}

// Printable ASCII (0x20 to 0x7E) becomes a literal string with parentheses and backslashes
// escaped; anything else becomes UTF-16BE hex after the FEFF byte-order mark, so Ä is <FEFF00C4>.
QByteArray pdfTextString(const QString& text) {
    bool plain = true;
    for (const QChar c : text)
        plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7f;
    QByteArray out;
    if (plain) {
        out.append('(');
        for (const QChar c : text) {
            const char ch = static_cast<char>(c.unicode());
            if (ch == '(' || ch == ')' || ch == '\\')
                out.append('\\');
            out.append(ch);
        }
        out.append(')');
        return out;
    }
    out.append("<FEFF");
    static const char hex[] = "0123456789ABCDEF";
    for (const QChar c : text) {
        const ushort u = c.unicode();
        for (int shift = 12; shift >= 0; shift -= 4)
            out.append(hex[(u >> shift) & 0xf]);
    }
    out.append('>');
    return out;
}

struct PdfDeflater::State {
    z_stream stream{};
};

PdfDeflater::PdfDeflater(int level) : m_state(std::make_unique<State>()) {
    if (deflateInit(&m_state->stream, level) != Z_OK)
        throw Error(QStringLiteral("The PDF compressor could not start."));
}

PdfDeflater::~PdfDeflater() { deflateEnd(&m_state->stream); }

// Reset for each call, so one deflater serves every stream; the deflateBound buffer lets one
// Z_FINISH call finish, and any other result throws.
QByteArray PdfDeflater::compress(const QByteArray& data) {
    z_stream& z = m_state->stream;
    deflateReset(&z);
    QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(data.size()))),
                   Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        throw Error(QStringLiteral("The PDF compressor failed."));
    out.truncate(static_cast<qsizetype>(z.total_out));
    return out;
}

// A level of 0 or below leaves no deflater, so every stream is written uncompressed.
PdfFile::PdfFile(QIODevice& out, int compressLevel) : m_out(out) {
    if (compressLevel > 0)
        m_deflater = std::make_unique<PdfDeflater>(compressLevel);
    // The binary comment tells transfer programs the file is not plain text.
    write(QByteArrayLiteral("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"));
}

PdfFile::~PdfFile() = default;

// Numbers start at 1; -1 marks an object not yet written.
int PdfFile::reserve() {
    m_offsets.push_back(-1);
    return static_cast<int>(m_offsets.size());
}

void PdfFile::write(const QByteArray& bytes) {
    if (m_out.write(bytes) != bytes.size())
        throw Error(QStringLiteral("The PDF file could not be written: %1").arg(m_out.errorString()));
    // m_offset counts every byte written; objects record it as their offset for the
    // cross-reference table.
    m_offset += bytes.size();
}

void PdfFile::writeObject(int number, const QByteArray& body) {
    // The number must come from reserve; the offset recorded is that of its obj line.
    m_offsets[static_cast<std::size_t>(number - 1)] = m_offset;
    QByteArray bytes;
    bytes.reserve(body.size() + 32);
    bytes.append(QByteArray::number(number)).append(" 0 obj\n").append(body).append("\nendobj\n");
    write(bytes);
}

// Deflated only when both the call and the file allow it; Length is the size of the bytes actually
// written.
void PdfFile::writeStream(int number, const QByteArray& dictionary, const QByteArray& data,
                          bool compress) {
    const bool deflate = compress && m_deflater;
    const QByteArray packed = deflate ? m_deflater->compress(data) : QByteArray();
    const QByteArray& body = deflate ? packed : data;
    m_offsets[static_cast<std::size_t>(number - 1)] = m_offset;
    QByteArray head;
    head.reserve(dictionary.size() + 64);
    head.append(QByteArray::number(number)).append(" 0 obj\n<<").append(dictionary);
    head.append("/Length ").append(QByteArray::number(body.size()));
    if (deflate)
        head.append("/Filter/FlateDecode");
    head.append(">>\nstream\n");
    write(head);
    write(body);
    write(QByteArrayLiteral("\nendstream\nendobj\n"));
}

// Each entry is exactly 20 bytes; entry 0 is the free head, so Size is the object count plus one,
// and startxref points at the table's first byte.
void PdfFile::finish(int root, int info) {
    const qint64 xref = m_offset;
    QByteArray table;
    table.reserve(static_cast<qsizetype>(m_offsets.size() * 20 + 128));
    table.append("xref\n0 ").append(QByteArray::number(qsizetype(m_offsets.size() + 1)));
    table.append("\n0000000000 65535 f \n");
    char entry[24];
    for (const qint64 offset : m_offsets) {
        if (offset < 0)
            throw Error(QStringLiteral("The PDF file is incomplete: an object was never written."));
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(offset));
        table.append(entry, 20);
    }
    table.append("trailer\n<</Size ").append(QByteArray::number(qsizetype(m_offsets.size() + 1)));
    table.append("/Root ").append(QByteArray::number(root)).append(" 0 R");
    table.append("/Info ").append(QByteArray::number(info)).append(" 0 R>>\nstartxref\n");
    table.append(QByteArray::number(xref)).append("\n%%EOF\n");
    write(table);
}

} // namespace brl
