#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;

namespace brl {

// Appends a number as PDF wants it: at most `decimals` places, no exponent, no trailing zeros.
void appendPdfNumber(QByteArray& out, double value, int decimals = 3);
// A text for the document's information (title, creator): a literal string with its
// parentheses and backslashes escaped when it is plain ASCII, UTF-16 in hex otherwise.
QByteArray pdfTextString(const QString& text);

// Compresses PDF streams with zlib (FlateDecode) at a fixed level, reusing one state.
class PdfDeflater {
public:
    explicit PdfDeflater(int level);
    ~PdfDeflater();
    PdfDeflater(const PdfDeflater&) = delete;
    PdfDeflater& operator=(const PdfDeflater&) = delete;

    QByteArray compress(const QByteArray& data);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The object layer of a PDF file written front to back: numbered objects whose offsets are
// kept for the cross-reference table, streams, and the trailer. Only the offsets stay in
// memory. Throws Error when the device refuses a write.
class PdfFile {
public:
    // compressLevel 0 writes streams as they are; 1 to 9 deflates them.
    PdfFile(QIODevice& out, int compressLevel);
    ~PdfFile();
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    // A new object number, to refer to before the object is written.
    int reserve();
    // Writes object `number` whole: its body is a dictionary, array, number...
    void writeObject(int number, const QByteArray& body);
    // Writes object `number` as a stream: `dictionary` holds the entries besides /Length and
    // /Filter (without the << >>).
    void writeStream(int number, const QByteArray& dictionary, const QByteArray& data,
                     bool compress = true);
    // The cross-reference table and the trailer. Every reserved object must have been written.
    void finish(int root, int info);

private:
    void write(const QByteArray& bytes);

    QIODevice& m_out;
    qint64 m_offset = 0;
    std::vector<qint64> m_offsets; // by object number - 1; -1 while reserved
    std::unique_ptr<PdfDeflater> m_deflater;
};

} // namespace brl
