#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace brl {

class TDM1;

// Stock that report and shipping tests build their fixtures from, posted through the data
// module as clerk "ANNA".

// A series (IvType "D", tag type "P") with the same mask at both ends; its template id.
int AddSeries(TDM1& dm, const QString& description,
              const QString& mask = QStringLiteral("AAA9999"));
// A received range of the series (agency 1); its id.
int AddBatch(TDM1& dm, int templateId, const QDate& received = QDate(2004, 2, 3));
// Items of a range, each "serial:status", in the vault or at a dealer's group; their ids, in
// order.
QList<int> AddItems(TDM1& dm, int masterId, const QStringList& serials, int dealerId = 0,
                    int groupId = 0, const QDate& received = QDate(2004, 2, 3));

} // namespace brl
