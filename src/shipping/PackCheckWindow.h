#pragma once

#include "shipping/core/PackCheck.h"

#include <QDialog>
#include <QSet>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace brl {

class TDM1;

// "Check Shipment": before the parcels are sealed the shipping clerk scans every item of the
// dealers' groups being packed. The window shows scanned of expected per group, refuses (with
// a beep and the reason) a serial of another dealer, another group or another status, and says
// when the shipment is checked. The packing lists of the dealers checked in full print without
// the "not checked" line.
class TfrmPackCheck : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 502;

    TfrmPackCheck(TDM1& dm, const QStringList& dealers, QWidget* parent = nullptr);

    // Dealers whose every group has been scanned in full.
    QSet<qint64> checkedDealers() const { return m_check.checkedDealers(); }
    bool complete() const { return m_check.complete(); }

    QLineEdit* scanEdit() const { return m_scan; }
    QTableWidget* groupTable() const { return m_groups; }
    QLabel* resultLabel() const { return m_result; }
    QLabel* totalLabel() const { return m_total; }

public slots:
    // Takes the serial in the scan field, as Enter does.
    void scan();

private:
    void showGroup(int row);
    void showTotals();

    TPackCheck m_check;
    QLineEdit* m_scan;
    QTableWidget* m_groups;
    QLabel* m_result;
    QLabel* m_total;
};

} // namespace brl
