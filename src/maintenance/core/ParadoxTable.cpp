/*
 * Reads a Paradox table file for import, record by record. The constructor opens the file
 * read-only and has checkHeader check the raw header and walk the chain of data blocks against the
 * file's size. Only then does it hand the same FILE to pxlib, and it checks the field list pxlib
 * reports against the record size. record() copies one record into a buffer that is reused on
 * every call. CodePage builds a byte-to-UTF-16 table once through iconv, so decoding a field needs
 * no converter. The paradox functions turn a field's raw bytes into numbers, dates and moments.
 * pxlib's complaints reach m_lastError through paradoxError, and messages quote them.
 */
#include "maintenance/core/ParadoxTable.h"

#include "toolkit/core/Error.h"

#include <QDir>
#include <QFile>

// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iconv.h>

namespace brl {

// Any other type shows its number and byte length, so a message can still name a field of a type
// this file does not list.
QString paradoxTypeName(int type, int length) {
    switch (type) {
    case pxtype::Alpha:
        return QStringLiteral("A(%1)").arg(length);
    case pxtype::Date:
        return QStringLiteral("Date");
    case pxtype::Short:
        return QStringLiteral("Short");
    case pxtype::Long:
        return QStringLiteral("Long");
    case pxtype::Logical:
        return QStringLiteral("Logical");
    case pxtype::Timestamp:
        return QStringLiteral("Timestamp");
    case pxtype::AutoInc:
        return QStringLiteral("AutoInc");
    default:
        return QStringLiteral("type %1 (%2 bytes)").arg(type).arg(length);
    }
}

// PX_new3 receives the table as its data pointer, so each table collects its own complaints. The
// level argument is ignored, and a null message leaves the previous complaint in place.
void paradoxError(px_doc*, int, const char* message, void* data) {
    // pxlib reports here instead of printing; the message goes into the error we throw.
    if (data && message)
        static_cast<ParadoxTable*>(data)->m_lastError = QString::fromLocal8Bit(message).trimmed();
}

namespace {

// Little-endian, as the header stores its numbers: bytes 34 12 give 0x1234. The caller keeps at+1
// inside b.
quint16 u16At(const QByteArray& b, int at) {
    return static_cast<quint16>(static_cast<quint8>(b[at]) | static_cast<quint8>(b[at + 1]) << 8);
}

// The low half comes first: bytes 78 56 34 12 give 0x12345678.
quint32 u32At(const QByteArray& b, int at) {
    return static_cast<quint32>(u16At(b, at)) | static_cast<quint32>(u16At(b, at + 2)) << 16;
}

// The size a field of each type has in every Paradox table; 0 for types of any size.
int fixedLength(int type) {
    // Alpha returns 0, so its length is bounded only by the 1 to 255 check in the constructor.
    switch (type) {
    case pxtype::Date:
    case pxtype::Long:
    case pxtype::AutoInc:
        return 4;
    case pxtype::Short:
        return 2;
    case pxtype::Logical:
        return 1;
    case pxtype::Timestamp:
        return 8;
    default:
        return 0;
    }
}

// Fixed part of the header every Paradox table file begins with.
constexpr int HeaderFixedBytes = 0x58;
// With the field that newer tables add after it (the second password checksum at 0x5C).
constexpr int HeaderReadBytes = 0x60;
// The head of each data block holds the next block's number at offset 0 and the offset of its last
// record at offset 4, as checkHeader reads them.
constexpr int BlockHeadBytes = 6;

} // namespace

// The header is checked from raw bytes before pxlib parses anything. The native path is kept for
// every message.
ParadoxTable::ParadoxTable(const QString& path) : m_path(QDir::toNativeSeparators(path)) {
    const auto fail = [this](const QString& why) {
        return Error(QStringLiteral("Cannot read the Paradox table %1: %2").arg(m_path, why));
    };
    // Read-only: the agency's files are never written, whatever pxlib might try.
    m_file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!m_file)
        throw fail(QString::fromLocal8Bit(std::strerror(errno)));
    // A constructor that throws runs no destructor, so this block releases the document and the
    // file itself.
    try {
        QByteArray head(HeaderReadBytes, 0);
        const size_t got = std::fread(head.data(), 1, HeaderReadBytes, m_file);
        // A short file leaves head shorter than 0x60 bytes. checkHeader refuses anything under
        // 0x58 and copes with the newer field being absent.
        head.truncate(static_cast<qsizetype>(got));
        if (std::fseek(m_file, 0, SEEK_END) != 0)
            throw fail(QString::fromLocal8Bit(std::strerror(errno)));
        // The position is at the end, so ftell gives the file's size.
        const qint64 size = std::ftell(m_file);
        std::rewind(m_file);
        checkHeader(head, size);

        // Passing `this` lets paradoxError reach m_lastError.
        m_doc = PX_new3(paradoxError, nullptr, nullptr, nullptr, this);
        if (!m_doc)
            throw fail(QStringLiteral("out of memory"));
        PX_set_parameter(m_doc, "warning", "false");
        // pxlib reads through the same FILE, so the checks just made cover what it parses.
        if (PX_open_fp(m_doc, m_file) < 0)
            throw fail(m_lastError.isEmpty() ? QStringLiteral("not a Paradox table") : m_lastError);
        const pxhead_t* h = m_doc->px_head;
        if (!h || h->px_numfields <= 0 || !h->px_fields)
            throw fail(QStringLiteral("the header lists no fields"));
        // Fields lie back to back, so each field starts where the previous one ends.
        int offset = 0;
        for (int i = 0; i < h->px_numfields; ++i) {
            const pxfield_t& f = h->px_fields[i];
            // The cast through unsigned char keeps a type byte above 0x7F from turning negative.
            const int type = static_cast<unsigned char>(f.px_ftype);
            const int fixed = fixedLength(type);
            // A Long claiming 2 bytes is refused because its fixed size is 4. An Alpha of 35 bytes
            // passes.
            if (f.px_flen <= 0 || f.px_flen > 255 || (fixed && f.px_flen != fixed))
                throw fail(QStringLiteral("field %1 has a length of %2 bytes, which its type "
                                          "cannot have").arg(i + 1).arg(f.px_flen));
            QString name = f.px_fname ? QString::fromLatin1(f.px_fname) : QString();
            m_fields.push_back({name.trimmed(), type, f.px_flen, offset});
            offset += f.px_flen;
        }
        // The sum must equal the header's record size exactly. For example, A(35) followed by Long
        // needs a record size of 39.
        if (offset != m_recordSize)
            throw fail(QStringLiteral("its fields take %1 bytes of a record of %2")
                           .arg(offset)
                           .arg(m_recordSize));
        m_codePage = h->px_doscodepage;
        m_autoInc = h->px_autoinc;
        // The buffer is sized once here, and record() reads into it every time.
        m_buffer.resize(static_cast<size_t>(m_recordSize));
    } catch (...) {
        if (m_doc)
            PX_delete(m_doc);
        std::fclose(m_file);
        throw;
    }
}

ParadoxTable::~ParadoxTable() {
    // PX_delete closes the document without writing: nothing was changed through it.
    if (m_doc)
        PX_delete(m_doc);
    if (m_file)
        std::fclose(m_file);
}

// Sets only m_recordSize and m_records, and m_records stays 0 if this throws. It moves m_file's
// position to read block heads and rewinds it before returning.
void ParadoxTable::checkHeader(const QByteArray& head, qint64 fileSize) {
    const auto fail = [this](const QString& why) {
        return Error(QStringLiteral("Cannot read the Paradox table %1: %2").arg(m_path, why));
    };
    if (head.size() < HeaderFixedBytes)
        throw fail(QStringLiteral("the file is too short to be one (%1 bytes)").arg(fileSize));
    m_recordSize = u16At(head, 0x00);
    const int headerSize = u16At(head, 0x02);
    const int fileType = static_cast<quint8>(head[0x04]);
    const int kilobytes = static_cast<quint8>(head[0x05]);
    const qint64 records = u32At(head, 0x06);
    const qint64 blocks = u16At(head, 0x0C);
    const int fields = u16At(head, 0x21);
    // 0: a keyed table, 2: a table without key; index files (.px, .Xnn) are no tables.
    if (fileType != 0 && fileType != 2)
        throw fail(QStringLiteral("it is not a table file (file type %1)").arg(fileType));
    // Only these block sizes are accepted; any other value in byte 0x05 marks the header as
    // damaged.
    static constexpr int BlockKilobytes[] = {1, 2, 3, 4, 8, 16, 32};
    if (std::find(std::begin(BlockKilobytes), std::end(BlockKilobytes), kilobytes) ==
        std::end(BlockKilobytes))
        throw fail(QStringLiteral("its header is damaged (block size %1 KB)").arg(kilobytes));
    if (m_recordSize <= 0 || fields <= 0 || fields > 255 || headerSize < HeaderFixedBytes)
        throw fail(QStringLiteral("its header is damaged"));
    const qint64 blockSize = kilobytes * 1024;
    // With 2 KB blocks and 39-byte records, (2048 - 6) / 39 gives 52 records per block.
    const qint64 perBlock = (blockSize - BlockHeadBytes) / m_recordSize;
    if (perBlock <= 0)
        throw fail(QStringLiteral("its header is damaged (record size %1)").arg(m_recordSize));
    // With a 2048-byte header and 10 blocks of 2048 bytes, the file needs at least 22528 bytes.
    // Trailing bytes beyond that are allowed.
    const qint64 expected = headerSize + blocks * blockSize;
    if (fileSize < expected)
        throw fail(QStringLiteral("the file is cut short (%1 bytes of %2)")
                       .arg(fileSize)
                       .arg(expected));
    // Continuing the example, 10 blocks of 52 records allow at most 520 records.
    if (records > blocks * perBlock)
        throw fail(QStringLiteral("its header counts %1 records, more than its blocks hold")
                       .arg(records));
    // A table protected by a password keeps its blocks scrambled: the checksum of the
    // password is in the header (in its newer place when the older one holds FF00FF00).
    quint32 password = u32At(head, 0x25);
    if (password == 0xFF00FF00u)
        password = head.size() >= HeaderReadBytes ? u32At(head, 0x5C) : 1;
    if (password != 0)
        throw fail(QStringLiteral("it is protected by a password: remove the password with "
                                  "Paradox, then import again"));
    // The data blocks form a chain from the first; pxlib follows it without looking, so a
    // chain that loops or leaves the file is refused here.
    qint64 counted = 0;
    // Block numbers start at 1, so the vector has room for index `blocks` and index 0 goes unused.
    std::vector<bool> seen(static_cast<size_t>(blocks) + 1, false);
    // The first data block's number is at 0x0E. A next-block number of 0 ends the chain, and a
    // first number of 0 means no blocks are in use.
    for (qint64 block = u16At(head, 0x0E); block != 0;) {
        // A number past the block count, or one already visited (a loop), stops the walk before
        // any seek.
        if (block > blocks || seen[static_cast<size_t>(block)])
            throw fail(QStringLiteral("its chain of data blocks is broken (block %1)").arg(block));
        seen[static_cast<size_t>(block)] = true;
        QByteArray blockHead(BlockHeadBytes, 0);
        // Block n starts at headerSize + (n - 1) * blockSize. Block 3, with a 2048-byte header and
        // 2 KB blocks, starts at 6144.
        if (std::fseek(m_file, static_cast<long>(headerSize + (block - 1) * blockSize), SEEK_SET) != 0 ||
            std::fread(blockHead.data(), 1, BlockHeadBytes, m_file) != BlockHeadBytes)
            throw fail(QStringLiteral("data block %1 cannot be read").arg(block));
        // The offset is read as signed. A negative value adds no records for that block, but the
        // walk still follows its next-block number.
        const qint16 lastOffset = static_cast<qint16>(u16At(blockHead, 4));
        if (lastOffset >= 0) {
            // The offset must fall on a record boundary, and the last record must end inside the
            // block. An offset of 78 with 39-byte records passes and counts 3 records.
            if (lastOffset % m_recordSize != 0 || lastOffset + m_recordSize > blockSize - BlockHeadBytes)
                throw fail(QStringLiteral("data block %1 is damaged").arg(block));
            counted += lastOffset / m_recordSize + 1;
        }
        block = u16At(blockHead, 0);
    }
    // pxlib expects to start reading from the beginning of the file.
    std::rewind(m_file);
    if (counted != records)
        throw fail(QStringLiteral("its data blocks hold %1 records, its header counts %2")
                       .arg(counted)
                       .arg(records));
    m_records = records;
}

// Clearing m_lastError makes a failure message quote only this read's complaint. The range check
// happens before pxlib is called, and the returned pointer is the shared buffer.
const char* ParadoxTable::record(qint64 n) {
    m_lastError.clear();
    if (n < 0 || n >= m_records ||
        !PX_get_record(m_doc, static_cast<int>(n), m_buffer.data()))
        throw Error(QStringLiteral("Cannot read record %1 of the Paradox table %2%3")
                        .arg(n + 1)
                        .arg(m_path, m_lastError.isEmpty() ? QString()
                                                           : QStringLiteral(": ") + m_lastError));
    return m_buffer.data();
}

// The name passed to iconv is "CP" followed by the number, for example "CP850". Bytes below 0x20,
// 0x7F, and bytes that fail the test below keep 0 in the table, meaning no text.
CodePage::CodePage(int number) : m_number(number) {
    const QByteArray name = "CP" + QByteArray::number(number);
    iconv_t cd = iconv_open("UTF-16LE", name.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw Error(QStringLiteral("Code page %1 is not known to this system").arg(number));
    for (int b = 0x20; b < 0x100; ++b) {
        if (b == 0x7F)
            continue;
        char in = static_cast<char>(b);
        char16_t out[4] = {};
        char* inp = &in;
        size_t inLeft = 1;
        char* outp = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof out;
        // Resets the converter's state so each byte converts on its own.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // One byte giving one 16-bit character; anything else is no text of a single-byte page.
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) &&
            inLeft == 0 && outLeft == sizeof out - 2 && out[0] >= 0x20 &&
            !(out[0] >= 0x7F && out[0] < 0xA0))
            m_table[static_cast<size_t>(b)] = out[0];
    }
    iconv_close(cd);
}

// Stops at the first zero byte or at length, whichever comes first: "AB\0C" with length 4 gives
// "AB". A leading zero byte gives empty text and true.
bool CodePage::decode(const char* bytes, int length, QString& text) const {
    int n = 0;
    while (n < length && bytes[n] != 0)
        ++n;
    text.resize(n);
    QChar* out = text.data();
    for (int i = 0; i < n; ++i) {
        const char16_t c = m_table[static_cast<quint8>(bytes[i])];
        // text has already been resized, so on false it holds whatever was written before the
        // failing byte.
        if (c == 0)
            return false;
        out[i] = QChar(c);
    }
    return true;
}

namespace paradox {

namespace {
bool allZero(const char* bytes, int n) {
    for (int i = 0; i < n; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}
} // namespace

// Four zero bytes mean an empty field. Otherwise the bytes are big-endian with the top bit
// flipped: 80 00 00 05 gives 5, and 7F FF FF FF gives -1.
std::optional<qint32> longValue(const char* bytes) {
    if (allZero(bytes, 4))
        return std::nullopt;
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v = v << 8 | static_cast<quint8>(bytes[i]);
    return static_cast<qint32>(v ^ 0x80000000u);
}

// Bytes 80 01 give 1, 7F FF gives -1, and 00 00 is empty.
std::optional<qint16> shortValue(const char* bytes) {
    if (allZero(bytes, 2))
        return std::nullopt;
    const quint16 v = static_cast<quint16>(static_cast<quint8>(bytes[0]) << 8 |
                                           static_cast<quint8>(bytes[1]));
    return static_cast<qint16>(v ^ 0x8000u);
}

// Byte 0x80 gives 0 and byte 0x81 gives 1.
std::optional<int> logicalValue(const char* bytes) {
    const quint8 b = static_cast<quint8>(bytes[0]);
    if (b == 0)
        return std::nullopt;
    if (b == 0x80 || b == 0x81)
        return b - 0x80;
    return -1;
}

std::optional<double> timestampValue(const char* bytes) {
    if (allZero(bytes, 8))
        return std::nullopt;
    quint64 v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | static_cast<quint8>(bytes[i]);
    // Positive values carry the sign bit set; negative ones are stored with every bit flipped.
    v = (v & 0x8000000000000000ull) ? v ^ 0x8000000000000000ull : ~v;
    double d = 0;
    // Reinterprets the restored 64 bits as an IEEE double without any numeric conversion.
    std::memcpy(&d, &v, sizeof d);
    return d;
}

namespace {
// Julian day number of 1 January 0001 less one: day 1 of Paradox.
constexpr qint64 JulianOfDayZero = 1721425;
// The day number of 31 December 9999, the upper bound that dateOfDay and momentOf both use.
const qint64 LastDay = QDate(9999, 12, 31).toJulianDay() - JulianOfDayZero;
} // namespace

// Day 1 becomes Julian day 1721426. Day 0, negative days and days past LastDay give an invalid
// date.
QDate dateOfDay(qint32 day) {
    if (day < 1 || day > LastDay)
        return {};
    return QDate::fromJulianDay(day + JulianOfDayZero);
}

QDateTime momentOf(double milliseconds) {
    if (!std::isfinite(milliseconds) || milliseconds < 0)
        return {};
    // The whole days come first. A value of 3600000 ms past the start of day 738000 gives that day
    // at 01:00.
    const double days = std::floor(milliseconds / 86400000.0);
    if (days > LastDay)
        return {};
    const QDate date = dateOfDay(static_cast<qint32>(days));
    if (!date.isValid())
        return {};
    // The remainder is below 86400000, so it fits the int that QTime takes.
    const qint64 ms = static_cast<qint64>(milliseconds - days * 86400000.0);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

} // namespace paradox

} // namespace brl
