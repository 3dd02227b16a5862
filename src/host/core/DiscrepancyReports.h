#pragma once

#include <QList>
#include <QString>

namespace brl {

// One entry of the host report list: what the list shows and the report file it stands for.
struct DiscrepancyEntry {
    QString shown; // "mm/dd/yyyy" for a dated report, otherwise the name's tail
    QString path;  // the text report; its printable copy is path + ".pdf" (either may be absent)
};

// The discrepancy reports of a folder ("BRINVDisc" and "BRINVDisc.*", with or without their
// ".pdf" copy), one entry per report, sorted by the name's tail (dated ones in date order);
// tails of 10 characters or more are left out.
QList<DiscrepancyEntry> DiscrepancyReportEntries(const QString& folder);

} // namespace brl
