#pragma once

#include "toolkit/ReportDefinition.h"

#include <QStringList>

namespace brl {

// The item history report: every status change of one serial-numbered item, one line per
// history row in the order the rows come, under the title the history window gives it.
// Each row carries the fields
//   IvModDate      when the change was made (a date-time, or its stored ISO text)
//   DealerNameStr  where the item was: the dealer's name, or "Vault"
//   StatStr        the name of the status it got
//   IvClerk        who made the change
// A history with no rows still prints one page with the title and the headings.
class TVltDtlHistoryRpt : public ReportDefinition {
public:
    static const QStringList Fields;

    explicit TVltDtlHistoryRpt(const QString& title);
};

// The date and time of a history row as the report shows it: mm/dd/yyyy and the time.
QString historyMoment(const QVariant& value);

} // namespace brl
