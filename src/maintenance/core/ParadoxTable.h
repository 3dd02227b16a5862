#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

struct px_doc;

namespace brl {

// Field types of a Paradox table as its header stores them.
namespace pxtype {
inline constexpr int Alpha = 0x01;
inline constexpr int Date = 0x02;
inline constexpr int Short = 0x03;
inline constexpr int Long = 0x04;
inline constexpr int Logical = 0x09;
inline constexpr int Timestamp = 0x15;
inline constexpr int AutoInc = 0x16;
} // namespace pxtype

// "A(35)", "Long", "Date"... for messages.
QString paradoxTypeName(int type, int length);

struct ParadoxField {
    QString name;
    int type = 0;
    int length = 0; // bytes in the record
    int offset = 0; // from the start of the record
};

// One Paradox table file (".db") read record by record through pxlib. The file is opened
// read-only and never written. Before pxlib sees it, its header is checked against the file's
// size (block size, number of blocks, record size, record count), so a cut-off or garbled file
// is refused with a message naming it instead of being half read.
class ParadoxTable {
public:
    // Throws Error naming the file when it cannot be opened or is no sound Paradox table.
    explicit ParadoxTable(const QString& path);
    ~ParadoxTable();
    ParadoxTable(const ParadoxTable&) = delete;
    ParadoxTable& operator=(const ParadoxTable&) = delete;

    const QString& path() const { return m_path; }
    const std::vector<ParadoxField>& fields() const { return m_fields; }
    qint64 recordCount() const { return m_records; }
    int recordSize() const { return m_recordSize; }
    // The code page the header names for its text (0 when it names none).
    int codePage() const { return m_codePage; }
    // The header's counter of the auto-increment field (the last number handed out, or the
    // next one: numbering above it is safe either way).
    qint64 nextAutoIncrement() const { return m_autoInc; }

    // The bytes of record n (0-based, in file order; read them in ascending order). Valid
    // until the next call. Throws Error naming the file when the record cannot be read.
    const char* record(qint64 n);

private:
    void checkHeader(const QByteArray& head, qint64 fileSize);

    QString m_path;
    std::FILE* m_file = nullptr;
    px_doc* m_doc = nullptr;
    std::vector<ParadoxField> m_fields;
    std::vector<char> m_buffer;
    qint64 m_records = 0;
    int m_recordSize = 0;
    int m_codePage = 0;
    qint64 m_autoInc = 0;
    QString m_lastError; // pxlib's last complaint, for the message
    friend void paradoxError(px_doc*, int, const char*, void*);
};

// Text of a single-byte code page (437, 850, 1252, ...) as Unicode, through the system's
// converter once per byte value. Bytes below 0x20, DEL, and bytes the code page leaves
// undefined are no text.
class CodePage {
public:
    // Throws Error when the system knows no such single-byte code page.
    explicit CodePage(int number);
    int number() const { return m_number; }
    // The text of an alpha field: its bytes up to the first zero byte. False (and `text`
    // undefined) when a byte is no text in this code page.
    bool decode(const char* bytes, int length, QString& text) const;

private:
    int m_number;
    std::array<char16_t, 256> m_table{}; // 0: no text
};

// The values of a record's fields, from their bytes. Paradox stores numbers big-endian with
// the sign bit flipped; a field of zero bytes is empty (nullopt).
namespace paradox {
std::optional<qint32> longValue(const char* bytes);  // Long, AutoInc and Date (day number)
std::optional<qint16> shortValue(const char* bytes);
// Logical: 0 or 1; any other byte gives -1 (no logical value).
std::optional<int> logicalValue(const char* bytes);
// Timestamp: milliseconds since the start of 1 January 0001 less one day, as Paradox counts.
std::optional<double> timestampValue(const char* bytes);
// The calendar date of a Date field's day number (day 1 is 1 January 0001); invalid when it
// is none (0 or less, or past 31 December 9999).
QDate dateOfDay(qint32 day);
// The moment of a Timestamp value; invalid when it is none.
QDateTime momentOf(double milliseconds);
} // namespace paradox

} // namespace brl
