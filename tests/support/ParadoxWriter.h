#pragma once

#include "store/Schema.h"

#include <QMap>
#include <QString>
#include <QVariantList>

#include <functional>
#include <vector>

namespace brl::test {

// One field of a Paradox table written for a test.
struct ParadoxColumn {
    QString name;
    int type = 0;   // pxlib's field type (pxtype:: of maintenance/core/ParadoxTable.h)
    int length = 0; // bytes
};

// The fields of a program table as an agency's Paradox file has them (AutoInc, A(n), Long,
// Date, Timestamp, Logical), names in upper case as old tables often carry them; `wider` gives
// some alpha fields a larger size than the program's.
std::vector<ParadoxColumn> paradoxColumnsOf(const TableDef& table,
                                            const QMap<QString, int>& wider = {});

// Writes a Paradox table with pxlib's writer: the header names `codePage`; each row holds one
// value per column: QString (written in the code page), QByteArray (raw bytes), a number (for
// a Date column: its raw day number), QDate, QDateTime, bool, or an invalid QVariant (empty).
// Throws std::runtime_error when pxlib fails.
void writeParadoxTable(const QString& path, const std::vector<ParadoxColumn>& columns,
                       const std::vector<QVariantList>& rows, int codePage = 1252);

// The same with rows made one at a time (row(i) for i in 0..count-1), for large tables.
void writeParadoxTable(const QString& path, const std::vector<ParadoxColumn>& columns,
                       qint64 count, const std::function<QVariantList(qint64)>& row,
                       int codePage = 1252);

// Text of a code page, for fixtures that compare what the import made of it.
QByteArray encodeInCodePage(const QString& text, int codePage);

} // namespace brl::test
