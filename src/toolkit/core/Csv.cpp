/*
 * Writes CSV text: csvField quotes one value, csvRecord joins a row, and CsvWriter streams rows
 * through a QSaveFile until commit. Any failed open, write or commit goes through fail, which
 * drops the temporary file and throws.
 */
#include "toolkit/core/Csv.h"

#include "toolkit/core/Error.h"

#include <QDir>

namespace brl {

QString csvField(const QString& text) {
    // For example, say "hi" becomes "say ""hi""", and a bare comma becomes ",", quotes included.
    const bool quoted = text.contains(QLatin1Char('"')) || text.contains(QLatin1Char(','))
                        || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    if (!quoted)
        return text;
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QString csvRecord(const QStringList& fields) {
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString& field : fields)
        quoted.append(csvField(field));
    return quoted.join(QLatin1Char(','));
}

CsvWriter::CsvWriter(const QString& path) : m_path(path), m_file(path) {
    if (!m_file.open(QIODevice::WriteOnly))
        fail(m_file.errorString());
}

void CsvWriter::write(const QStringList& fields) {
    const QByteArray line = (csvRecord(fields) + QLatin1String("\r\n")).toUtf8();
    if (m_file.write(line) != line.size())
        fail(m_file.errorString());
}

void CsvWriter::commit() {
    if (!m_file.commit())
        fail(m_file.errorString());
}

void CsvWriter::fail(const QString& reason) {
    // Cancelling first means the QSaveFile discards its temporary file when destroyed, so a later
    // commit cannot publish a partial file.
    m_file.cancelWriting();
    throw Error(QStringLiteral("Cannot write the file %1: %2")
                    .arg(QDir::toNativeSeparators(m_path), reason));
}

} // namespace brl
