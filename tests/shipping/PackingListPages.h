#pragma once

// Packing-list pages with serials of every shape the series have, for the barcode tests.
#include "LaidOut.h"

#include "shipping/PackList.h"
#include "toolkit/ReportLayout.h"

#include <QStringList>

#include <vector>

namespace brl::test {

// Serials of the shapes the series have: letters and digits mixed, all digits (Code 128's
// double-density digits), all letters, ten characters wide.
inline QString serialOf(int n) {
    switch (n % 5) {
    case 0:
        return QStringLiteral("1A%1%2").arg(QChar('A' + n % 26)).arg(n % 1000, 3, 10, QChar('0'));
    case 1:
        return QStringLiteral("AB%1").arg(n * 7919, 8, 10, QChar('0'));
    case 2:
        return QStringLiteral("%1").arg(4000000000LL + n, 10, 10, QChar('0'));
    case 3:
        return QStringLiteral("ABCDEFGHJ%1").arg(QChar('A' + n % 26));
    default:
        return QStringLiteral("T%1X%2").arg(n % 10).arg(n, 4, 10, QChar('0'));
    }
}

inline std::vector<Page> packingListPages(int groups, bool barcodes, QStringList* serials) {
    // Every field the list shows; the addresses left blank.
    const QStringList addresses{"Address1", "Address2", "CityLine", "Phone", "AgencyName",
                                "AgencyAddress1", "AgencyAddress2", "AgencyCityLine",
                                "AgencyPhone", "AgencyContact"};
    const QStringList names = QStringList{"Name", "DealerFirst", "DealerIdCode", "IvCount",
                                          "IvDescription", "IvSerialBeg", "IvSerialEnd", "IvPoNum"}
                              + addresses;
    std::vector<QVariantList> rows;
    for (int i = 0; i < groups; ++i) {
        const QString first = serialOf(2 * i);
        const QString last = serialOf(2 * i + 1);
        QVariantList row{"NORTHPORT MOTORS", i == 0, 7, 25, "PASSENGER PLATES", first, last,
                         "PO" + QString::number(i)};
        for (qsizetype a = 0; a < addresses.size(); ++a)
            row.append(QString());
        rows.push_back(std::move(row));
        if (serials)
            *serials << first << last;
    }
    ListRowSource source(names, std::move(rows));
    return layOut(*TrptPackList(barcodes).report(), source);
}

} // namespace brl::test
