#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace brl::test {

// A small, strict RFC 4180 reader for checking written files: records end in CR LF, quoted
// fields may hold commas, quotes (doubled) and line breaks. Sets ok to false on anything
// else: a bare LF or CR outside quotes, a quote inside an unquoted field, text after a closing
// quote, a missing final CR LF.
inline QList<QStringList> readCsv(const QByteArray& bytes, bool* ok) {
    *ok = true;
    const QString text = QString::fromUtf8(bytes);
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false, wasQuoted = false, atFieldStart = true;
    const auto fail = [&] { *ok = false; return QList<QStringList>{}; };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"') {
            if (!atFieldStart)
                return fail();
            quoted = wasQuoted = true;
            atFieldStart = false;
        } else if (c == ',') {
            record.append(field);
            field.clear();
            wasQuoted = false;
            atFieldStart = true;
        } else if (c == '\r') {
            if (i + 1 >= text.size() || text[i + 1] != '\n')
                return fail();
            ++i;
            record.append(field);
            records.append(record);
            record.clear();
            field.clear();
            wasQuoted = false;
            atFieldStart = true;
        } else if (c == '\n' || wasQuoted) {
            return fail();
        } else {
            field += c;
            atFieldStart = false;
        }
    }
    if (quoted || !field.isEmpty() || !record.isEmpty())
        return fail();
    return records;
}

} // namespace brl::test
