#pragma once

#include "host/core/ShipmentLedger.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace brl {

// The shipments file "BRINVShip" in the reports folder: one host record per line, sent to the
// host by the next exchange. Items dealers return to the vault are reported here at once.

// "BRINVShip".
QString ShipmentsFileName();

// What the record of one item returned to the vault carries.
struct VaultReturnShipment {
    QDate modDate;      // the item's IvModDate (field 0, yyyymmdd; blank without a date)
    QString qelCode;    // the dealer's QelCode (field 2)
    QString tagCode;    // the series' IvTagCode (field 3)
    QString serial;     // the item's IvSerial (field 6)
    QString dmvLicense; // the dealer's DMVLicense (field 9)
    QString clerk;      // the logged-on clerk (field 10)
};

// The 144-character record: 144 blanks with fields 0, 2, 3, 4 ("1"), 6, 8 ("B"), 9 and 10
// written. Throws Error "Ovra Field Value ... to Large" when a value is wider than its field.
QString VaultReturnShipmentRecord(const VaultReturnShipment& shipment);

// Appends the records to the shipments file in `reportsDir`, one line each, without a time
// stamp (the file is made when missing). All or nothing: when a line cannot be written the
// lines this call already wrote are taken off again and Error is thrown. Keep the returned
// undo to take them off later as well (the caller's own commit failed). While it lives, a send
// does not move the file aside (ShipmentsAppendLock).
class ShipmentAppend {
public:
    ShipmentAppend(QString reportsDir, const QStringList& records);
    ~ShipmentAppend() = default;
    ShipmentAppend(const ShipmentAppend&) = delete;
    ShipmentAppend& operator=(const ShipmentAppend&) = delete;

    // Takes this call's lines off the file again: back to its length before, or gone when the
    // call made it. Nothing else of the file is touched.
    void undo() noexcept;

private:
    ShipmentsAppendLock m_lock; // held until the caller's commit or undo is done
    QString m_fileName;
    bool m_existed = false;
    qint64 m_sizeBefore = 0;
    bool m_wrote = false;
};

} // namespace brl
