#pragma once

#include "store/DM1.h"
#include "store/Ovra.h"
#include "store/PlainRows.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace brl::test {

// One dealer ("CMF1", Alpha Motors) with one group ("P") of two items on hand ("S"), X001 and
// X002, series PL1: what a host exchange's status batch and shipments files act on.
struct ShippedGroup {
    int dealerId = 0, masterId = 0, groupId = 0;
    QList<int> itemIds;
};

inline ShippedGroup postShippedGroup(TDM1& dm, const QString& clerk) {
    ShippedGroup made;
    DealerRow d;
    d.QelCode = QStringLiteral("CMF1");
    d.Name = QStringLiteral("Alpha Motors");
    made.dealerId = postRow(dm.connection(), d);
    TemplateRow t;
    t.IvDescription = QStringLiteral("PLATES");
    t.IvTagCode = QStringLiteral("PL1");
    MasterRow m;
    m.TemplateID = dm.postTemplate(t);
    m.IvSerialBeg = QStringLiteral("X001");
    m.IvSerialEnd = QStringLiteral("X002");
    made.masterId = dm.postBatch(m, clerk);
    GroupRow g;
    g.IvMasterID = made.masterId;
    g.IvDealerID = made.dealerId;
    g.IvStat = QStringLiteral("P");
    g.IvSerialBeg = QStringLiteral("X001");
    g.IvSerialEnd = QStringLiteral("X002");
    g.IvAvailable = 2;
    made.groupId = dm.postGroup(g, clerk);
    for (const QString& serial : {QStringLiteral("X001"), QStringLiteral("X002")}) {
        DetailRow r;
        r.IvMasterID = made.masterId;
        r.IvGroupID = made.groupId;
        r.IvDealerID = made.dealerId;
        r.IvSerial = serial;
        r.IvStat = QStringLiteral("S");
        made.itemIds << dm.postItem(r, clerk);
    }
    return made;
}

// A host record of that dealer (a shipments or status-batch line): the status letter for one
// serial, with its line end.
inline QByteArray dealerRecord(const QString& letter, const QString& serial) {
    QString r(OvraRecordSize, QLatin1Char(' '));
    WriteOvraField(r, 2, QStringLiteral("CMF1"));
    WriteOvraField(r, 4, QStringLiteral("1"));
    WriteOvraField(r, 6, serial);
    WriteOvraField(r, 8, letter);
    WriteOvraField(r, 12, QStringLiteral("20260115"));
    return r.toLatin1() + "\r\n";
}

} // namespace brl::test
