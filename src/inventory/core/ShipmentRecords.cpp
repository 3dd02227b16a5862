/*
 * Builds fixed-size shipment records for vault returns and appends them to the BRINVShip file in
 * the reports folder. ShipmentAppend notes whether the file existed and its size before writing.
 * If an append throws or undo is called, that lets it truncate the file back or remove a file the
 * append created.
 */
#include "inventory/core/ShipmentRecords.h"

#include "store/Ovra.h"
#include "toolkit/core/AutoLog.h"

#include <QFile>
#include <QFileInfo>

namespace brl {

QString ShipmentsFileName() { return QStringLiteral("BRINVShip"); }

QString VaultReturnShipmentRecord(const VaultReturnShipment& shipment) {
    // The record starts as all blanks, so fields 1, 5 and 7, which are never written, stay blank.
    // An invalid modDate leaves field 0 empty.
    QString record(OvraRecordSize, QLatin1Char(' '));
    WriteOvraField(record, 0,
                   shipment.modDate.isValid() ? shipment.modDate.toString(QStringLiteral("yyyyMMdd"))
                                              : QString());
    WriteOvraField(record, 2, shipment.qelCode);
    WriteOvraField(record, 3, shipment.tagCode);
    WriteOvraField(record, 4, QStringLiteral("1"));
    WriteOvraField(record, 6, shipment.serial);
    WriteOvraField(record, 8, QStringLiteral("B"));
    WriteOvraField(record, 9, shipment.dmvLicense);
    WriteOvraField(record, 10, shipment.clerk);
    return record;
}

ShipmentAppend::ShipmentAppend(QString reportsDir, const QStringList& records)
    : m_lock(reportsDir) {
    const TAutoLog shipFile(ShipmentsFileName(), std::move(reportsDir), false);
    m_fileName = shipFile.fullName();
    const QFileInfo before(m_fileName);
    m_existed = before.exists();
    // A path that exists but is not a file counts as size 0.
    m_sizeBefore = before.isFile() ? before.size() : 0;
    try {
        for (const QString& record : records) {
            // A line that fails half-way is taken off too.
            m_wrote = true;
            shipFile.AppendLogLine(record);
        }
    } catch (...) {
        undo();
        throw;
    }
}

void ShipmentAppend::undo() noexcept {
    // Nothing is done when nothing was appended or the file is gone. Clearing m_wrote makes a
    // second undo do nothing.
    if (!m_wrote || !QFileInfo(m_fileName).isFile())
        return;
    m_wrote = false;
    if (m_existed)
        QFile::resize(m_fileName, m_sizeBefore);
    else
        QFile::remove(m_fileName);
}

} // namespace brl
