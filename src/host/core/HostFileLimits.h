#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

namespace brl {

// The most the program takes of the order file: its import reads it whole into memory.
inline constexpr qint64 MaxOrderFetchSize = 64LL * 1024 * 1024;

// The most a fetch takes of the host file kept under `localName`: what the routine that reads
// it accepts (the order file's import, or the other host-file routines).
qint64 hostFileLimit(const QString& localName);

// The sizes a host listing gave (lines "name|f|size"), by name as listed.
QHash<QString, qint64> listedFileSizes(const QString& listing);

// A host file of `reportsDir` bigger than what is read of it would stop every later exchange:
// each one is renamed to its name + ".rejected-" + yyyymmdd (a number added when that name is
// taken), never deleted. Answers one sentence per file set aside, for the clerk.
QStringList SetAsideOversizedHostFiles(const QString& reportsDir,
                                       const QDate& today = QDate::currentDate());

} // namespace brl
