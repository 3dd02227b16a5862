#pragma once

#include <QSaveFile>
#include <QString>
#include <QStringList>

namespace brl {

// One field as RFC 4180 writes it: quoted (inner quotes doubled) when it holds a quote, a
// comma or a line break; as it is otherwise.
QString csvField(const QString& text);
// One record: the fields joined by commas, without the line end.
QString csvRecord(const QStringList& fields);

// A CSV file written the safe way: UTF-8, CRLF line ends, into a temporary file beside the
// target that replaces the target only when commit() succeeds. Until then, and whenever
// writing fails or the writer is dropped, the target stays as it was and the temporary file
// is removed. Errors are thrown as Error, naming the file.
class CsvWriter {
public:
    explicit CsvWriter(const QString& path);
    CsvWriter(const CsvWriter&) = delete;
    CsvWriter& operator=(const CsvWriter&) = delete;

    void write(const QStringList& fields);
    void commit();

private:
    [[noreturn]] void fail(const QString& reason);

    QString m_path;
    QSaveFile m_file;
};

} // namespace brl
