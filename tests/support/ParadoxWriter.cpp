/*
 * Writes Paradox table files for tests through pxlib. paradoxColumnsOf maps a program table's
 * fields to Paradox field types and sizes, createTable makes the file with its header, and
 * encodeRow turns one row of QVariants into a record's bytes with pxlib's encoders. The first
 * writeParadoxTable puts records one at a time through pxlib. The second lets pxlib write only the
 * empty table's header, then writes the data blocks itself in one pass and patches the header's
 * counts. Text goes into the table's code page through iconv.
 */
#include "ParadoxWriter.h"

#include "maintenance/core/ParadoxTable.h"

#include <QDate>
#include <QDateTime>
#include <QFile>

// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <stdexcept>

namespace brl::test {

std::vector<ParadoxColumn> paradoxColumnsOf(const TableDef& table, const QMap<QString, int>& wider) {
    std::vector<ParadoxColumn> columns;
    for (const FieldDef& f : table.fields) {
        // Names are upper-cased, and type and length are set below by field type. An alpha field
        // takes its size from `wider` when its name is there, and the program's size otherwise.
        ParadoxColumn c{f.name.toUpper(), 0, 0};
        switch (f.type) {
        case FieldType::AutoInc:
            c.type = pxtype::AutoInc, c.length = 4;
            break;
        case FieldType::Char:
            c.type = pxtype::Alpha, c.length = wider.value(f.name, f.size);
            break;
        case FieldType::Integer:
            c.type = pxtype::Long, c.length = 4;
            break;
        case FieldType::Date:
            c.type = pxtype::Date, c.length = 4;
            break;
        case FieldType::Timestamp:
            c.type = pxtype::Timestamp, c.length = 8;
            break;
        case FieldType::Boolean:
            c.type = pxtype::Logical, c.length = 1;
            break;
        }
        columns.push_back(c);
    }
    return columns;
}

QByteArray encodeInCodePage(const QString& text, int codePage) {
    const QByteArray name = "CP" + QByteArray::number(codePage);
    // The iconv target is "CP" followed by the number, e.g. CP1252 for the default; a name iconv
    // does not know throws.
    iconv_t cd = iconv_open(name.constData(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("unknown code page");
    QByteArray in = text.toUtf8();
    // Room for twice the UTF-8 size plus four bytes. Any failure iconv reports throws, and the
    // room iconv leaves unused is cut off the end.
    QByteArray out(in.size() * 2 + 4, 0);
    char* inp = in.data();
    size_t inLeft = static_cast<size_t>(in.size());
    char* outp = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    const size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1))
        throw std::runtime_error("text not in the code page");
    out.truncate(out.size() - static_cast<qsizetype>(outLeft));
    return out;
}

namespace {

constexpr long JulianOfDayZero = 1721425;

// The day number a Paradox Date column holds is Qt's Julian day less JulianOfDayZero, so each
// later date is one higher.
long dayOf(const QDate& d) { return static_cast<long>(d.toJulianDay() - JulianOfDayZero); }

} // namespace

namespace {

// A new table with its fields and code page, its document open for writing; throws when
// pxlib cannot make it.
pxdoc_t* createTable(const QString& path, const std::vector<ParadoxColumn>& columns, int codePage) {
    pxdoc_t* doc = PX_new();
    if (!doc)
        throw std::runtime_error("PX_new failed");
    // pxlib owns the field list (and its names) and frees them with the document.
    auto* fields = static_cast<pxfield_t*>(std::malloc(sizeof(pxfield_t) * columns.size()));
    for (size_t i = 0; i < columns.size(); ++i) {
        fields[i].px_fname = strdup(columns[i].name.toLatin1().constData());
        fields[i].px_ftype = static_cast<char>(columns[i].type);
        fields[i].px_flen = columns[i].length;
        fields[i].px_fdc = 0;
    }
    QFile::remove(path);
    if (PX_create_file(doc, fields, static_cast<int>(columns.size()),
                       QFile::encodeName(path).constData(), pxfFileTypIndexDB) < 0) {
        PX_delete(doc);
        throw std::runtime_error("PX_create_file failed");
    }
    PX_set_value(doc, "codepage", static_cast<float>(codePage));
    PX_set_value(doc, "numprimkeys", 1);
    return doc;
}

// One row into the bytes of a record, through pxlib's encoders.
void encodeRow(pxdoc_t* doc, const std::vector<ParadoxColumn>& columns, const QVariantList& row,
               std::vector<char>& record, int codePage) {
    // The record is cleared first, so a missing or null value, and the tail of a short text, stay
    // zero bytes. Fields lie one after another, each at the sum of the lengths before it.
    std::fill(record.begin(), record.end(), 0);
    int offset = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const ParadoxColumn& c = columns[i];
        char* at = record.data() + offset;
        offset += c.length;
        const QVariant v = i < static_cast<size_t>(row.size()) ? row[static_cast<qsizetype>(i)] : QVariant();
        if (!v.isValid() || v.isNull())
            continue; // zero bytes: empty
        switch (c.type) {
        case pxtype::Alpha: {
            // A QByteArray goes in as given and any other value is encoded as text; either is cut
            // to the field's length.
            QByteArray bytes = v.typeId() == QMetaType::QByteArray
                                   ? v.toByteArray()
                                   : encodeInCodePage(v.toString(), codePage);
            bytes.truncate(c.length);
            std::memcpy(at, bytes.constData(), static_cast<size_t>(bytes.size()));
            break;
        }
        case pxtype::Date:
            PX_put_data_long(doc, at, 4,
                             static_cast<int>(v.typeId() == QMetaType::QDate ? dayOf(v.toDate())
                                                                             : v.toLongLong()));
            break;
        case pxtype::Timestamp: {
            const QDateTime t = v.toDateTime();
            // The value is in milliseconds: the day number times 86,400,000 plus the milliseconds
            // since midnight. For example, 09:30 on day d gives d × 86,400,000 + 34,200,000.
            PX_put_data_double(doc, at, 8,
                               static_cast<double>(dayOf(t.date())) * 86400000.0 +
                                   t.time().msecsSinceStartOfDay());
            break;
        }
        case pxtype::Logical:
            PX_put_data_byte(doc, at, 1, v.toBool() ? 1 : 0);
            break;
        case pxtype::Short:
            PX_put_data_short(doc, at, 2, static_cast<short>(v.toInt()));
            break;
        default: // Long, AutoInc
            PX_put_data_long(doc, at, 4, v.toInt());
            break;
        }
    }
}

void putLe(QByteArray& b, int at, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

} // namespace

void writeParadoxTable(const QString& path, const std::vector<ParadoxColumn>& columns,
                       const std::vector<QVariantList>& rows, int codePage) {
    pxdoc_t* doc = createTable(path, columns, codePage);
    std::vector<char> record(static_cast<size_t>(PX_get_recordsize(doc)));
    int n = 0;
    for (const QVariantList& row : rows) {
        encodeRow(doc, columns, row, record, codePage);
        if (PX_put_recordn(doc, record.data(), n++) < 0) {
            PX_delete(doc);
            throw std::runtime_error("PX_put_recordn failed");
        }
    }
    PX_close(doc);
    PX_delete(doc);
}

void writeParadoxTable(const QString& path, const std::vector<ParadoxColumn>& columns,
                       qint64 count, const std::function<QVariantList(qint64)>& makeRow,
                       int codePage) {
    // pxlib looks for each record's block from the first, which takes hours for a million
    // records: pxlib makes the header, the data blocks are written here, one after another,
    // as Paradox lays them out (next block, previous block, offset of the last record).
    pxdoc_t* doc = createTable(path, columns, codePage);
    const int recordSize = PX_get_recordsize(doc);
    std::vector<char> record(static_cast<size_t>(recordSize));
    QFile file(path);
    // Closing writes the empty table's header. The document is kept open only for its encoders in
    // encodeRow, and is deleted after the blocks are written.
    PX_close(doc); // writes the header of the empty table
    if (!file.open(QIODevice::ReadWrite)) {
        PX_delete(doc);
        throw std::runtime_error("cannot open the new table");
    }
    QByteArray head = file.read(0x20);
    // The header size is a little-endian 16-bit value at bytes 2 and 3, and the block size is byte
    // 5 in kilobytes. The data blocks start right after the header.
    const int headerSize = static_cast<quint8>(head[2]) | static_cast<quint8>(head[3]) << 8;
    const int blockSize = static_cast<quint8>(head[5]) * 1024;
    // Each block begins with six bytes of links before its records. For example, 2048-byte blocks
    // and 50-byte records give (2048 − 6) / 50 = 40 records per block, so 100 rows need 3 blocks,
    // the last holding 20.
    const qint64 perBlock = (blockSize - 6) / recordSize;
    const qint64 blocks = (count + perBlock - 1) / perBlock;
    // Block numbers are written in 16 bits, so a table needing more than 65,535 blocks throws
    // instead.
    if (blocks > 0xFFFF) {
        PX_delete(doc);
        throw std::runtime_error("too many records for the block size");
    }
    file.seek(headerSize);
    QByteArray block(blockSize, 0);
    qint64 i = 0;
    for (qint64 b = 1; b <= blocks; ++b) {
        block.fill(0);
        const qint64 inBlock = std::min(perBlock, count - i);
        // Block b links forward to b + 1 (0 for the last block) and back to b − 1 (0 for the
        // first). It then gives the offset of its last record: with 20 records of 50 bytes, (20 −
        // 1) × 50 = 950.
        putLe(block, 0, b < blocks ? static_cast<quint32>(b + 1) : 0, 2);
        putLe(block, 2, static_cast<quint32>(b - 1), 2);
        putLe(block, 4, static_cast<quint32>((inBlock - 1) * recordSize), 2);
        for (qint64 r = 0; r < inBlock; ++r, ++i) {
            encodeRow(doc, columns, makeRow(i), record, codePage);
            std::memcpy(block.data() + 6 + r * recordSize, record.data(), record.size());
        }
        file.write(block);
    }
    PX_delete(doc);
    // Once the blocks are written, the header read earlier gets the record count and the block
    // numbers of this layout, then goes back over the file's first 0x20 bytes.
    putLe(head, 0x06, static_cast<quint32>(count), 4);
    putLe(head, 0x0A, static_cast<quint32>(blocks + 1), 2); // the next free block
    putLe(head, 0x0C, static_cast<quint32>(blocks), 2);
    putLe(head, 0x0E, blocks > 0 ? 1 : 0, 2);
    putLe(head, 0x10, static_cast<quint32>(blocks), 2);
    file.seek(0);
    file.write(head);
}

} // namespace brl::test
