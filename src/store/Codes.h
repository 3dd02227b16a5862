#pragma once

#include <QString>

namespace brl {

// Display name of an item or group status letter (IvStat, IvOldStat, IvNewStat). Empty for an
// empty code; "IvStat ? " + the code for a letter without a name.
QString StatusName(const QString& code);

// Display name of a history action letter; empty for an empty or unknown code.
QString ActionName(const QString& code);

// The action letter a history row gets for a change from oldStatus to newStatus (first
// letters count); empty when the change has no action.
QString ActionFor(const QString& oldStatus, const QString& newStatus);

} // namespace brl
