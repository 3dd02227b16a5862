#pragma once

#include "toolkit/core/RowSource.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace brl {

class Connection;
class TDM1;

// What the clerk chose in the dealer inventory reporting window.
struct DealerReportSelection {
    QList<int> dealerIds; // the dealers chosen; empty: every dealer
    QStringList series;   // the series descriptions chosen; empty: every series
    QString statuses;     // the status letters the detail report prints (one character each)
};

// The dealer inventory summary: one row per group of a chosen dealer in a chosen series, by
// dealer name (then dealer), then group. Dealers without such a group have no rows. Each row
// carries the group's fields and
//   DealerIdCode, Name   the dealer
//   Used                 IvCount less IvAvailable
RowOpener dealerSummaryRows(TDM1& dm, const DealerReportSelection& selection);

// The dealer inventory detail: every chosen dealer by name; under it each of its groups in a
// chosen series (by group); under each group its items whose status is one of the chosen
// letters (by item). One row per item; a group without such items gives one row without an item
// (DetailIdCode null), a dealer without such groups one row without a group (GroupIdCode null).
// Rows carry
//   DealerIdCode, Name
//   GroupIdCode, IvDescription, IvRcvdDate, IvSerialBeg, IvSerialEnd, IvCount,
//   GroupHasItems        the group holds at least one item, whatever its status
//   DetailIdCode, IvSerial, IvStat, StatStr (the status name)
// The rows are read dealer by dealer and group by group, a page at a time.
RowOpener dealerDetailRows(TDM1& dm, const DealerReportSelection& selection);

// The dealer listing: every dealer by name with its first contact (the contact of the lowest
// number; blank without one). Rows carry the dealer's fields and ContactName, ContactTitle,
// ContactPhone, ContactExt.
RowOpener dealerListRows(TDM1& dm);

// The vault audit's statement: the items with no dealer whose status is A, K, M or D, by
// series description (descending), range, status and item, with their serial, status, series
// description, received date and template (what dealerAuditRows reads; benchmarks compare
// against it).
QString dealerAuditSql();

// A series' begin template; none when the series is not on file.
std::optional<QString> BeginTemplateOf(Connection& connection, int templateId);

} // namespace brl
