#pragma once

#include "shipping/ShpList.h"
#include "shipping/rptShipDmvLabel.h"

#include <QDateTime>
#include <QDialog>

class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QStatusBar;

namespace brl {

class DataGrid;
class TDM1;

// What the clerk is told when no DMV office is on file to address a list or a label to, and
// where to enter one.
QString NoDmvAddressText();

// "Return List Selection": gathers every item pending return to the DMV into one new batch
// (numbered when the window opens), moves the items to their final statuses and prints the
// shipping list in two copies (Build and Print, once per opening); views, reprints or deletes
// earlier batches; previews the DMV address labels.
class TfrmShpListSel : public QDialog {
    Q_OBJECT
public:
    // The DMV packing list's own topic (the menu item's number), not the dealer lists'.
    static constexpr int HelpContext = 501;

    // The batch number is taken from `openedAt` (now, unless a test fixes it).
    TfrmShpListSel(TDM1& dm, QWidget* parent = nullptr,
                   const QDateTime& openedAt = QDateTime::currentDateTime());
    ~TfrmShpListSel() override;

    QString batchNumber() const { return m_batchNumber; }
    DataGrid* batchGrid() const { return m_grid; }
    QStandardItemModel* batchRows() const { return m_batches; }
    // The batch of the first selected row; empty with none selected.
    QString selectedBatch() const;

public slots:
    void build();
    void view();
    void reprint();
    void deleteBatch();
    void labels();

private:
    void openBatchList();
    void setButtons();
    // Takes the first selected batch and clears the selection.
    QString takeSelectedBatch();

    TDM1& m_dm;
    const QDateTime m_openedAt;
    const QString m_batchNumber;
    TrptShpList m_shippingList;
    TrptShipDmvLabel m_labelReport;
    bool m_built = false;
    DataGrid* m_grid;
    QStandardItemModel* m_batches;
    QLineEdit* m_buildNo;
    QPushButton* m_delete;
    QPushButton* m_view;
    QPushButton* m_reprint;
    QPushButton* m_build;
    QPushButton* m_labels;
    QStatusBar* m_status;
};

} // namespace brl
