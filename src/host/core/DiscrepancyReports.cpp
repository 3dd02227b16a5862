/*
 * Builds the list of discrepancy reports shown to the clerk from one folder's file names. Names
 * equal to the report stem, or the stem followed by a dot, are kept, with letter case ignored. A
 * ".pdf" copy counts as its report, and the first name with a given tail wins, so a report and its
 * copy give one entry. Entries are sorted by tail, and each one shows a formatted date when the
 * tail reads as one and the tail itself otherwise.
 */
#include "host/core/DiscrepancyReports.h"

#include "host/core/HostFiles.h"
#include "toolkit/core/Dates.h"

#include <QDate>
#include <QDir>

#include <algorithm>

namespace brl {

namespace {

// "20260105" as its date; invalid for anything else.
QDate dateOfTail(const QString& tail) {
    if (tail.size() != 8)
        return {};
    for (const QChar c : tail)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    // QDate rejects impossible parts, so "20261340" (month 13) gives an invalid date and the
    // caller shows the tail unchanged.
    return QDate(tail.left(4).toInt(), tail.mid(4, 2).toInt(), tail.mid(6, 2).toInt());
}

} // namespace

QList<DiscrepancyEntry> DiscrepancyReportEntries(const QString& folder) {
    const QString stem = QLatin1String(HostDiscrepancyFile);
    struct Found {
        QString tail, base;
    };
    QList<Found> found;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        // "BRINVDisc.*" as the desktop matches it: the bare name too, letter case aside.
        if (!name.startsWith(stem, Qt::CaseInsensitive) ||
            (name.size() > stem.size() && name[stem.size()] != QLatin1Char('.')))
            continue;
        QString base = name;
        if (name.endsWith(QLatin1String(".pdf"))) // the printable copy stands for its report
            base = name.left(name.indexOf(QLatin1String(".pdf")));
        const qsizetype dot = base.indexOf(QLatin1Char('.'));
        // The bare stem has no dot, so its tail is the whole name; "BRINVDisc.20260105" gives
        // "20260105".
        const QString tail = dot < 0 ? base : base.mid(dot + 1);
        if (tail.size() >= 10 ||
            std::any_of(found.cbegin(), found.cend(), [&](const Found& f) { return f.tail == tail; }))
            continue;
        found.append({tail, base});
    }
    // Eight-digit yyyyMMdd tails compare as text in date order, so dated reports come out oldest
    // first.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.tail.compare(b.tail, Qt::CaseInsensitive) < 0;
    });

    QList<DiscrepancyEntry> entries;
    for (const Found& f : found) {
        const QDate date = dateOfTail(f.tail);
        entries.append({date.isValid() ? formatDate(date) : f.tail, dir.filePath(f.base)});
    }
    return entries;
}

} // namespace brl
