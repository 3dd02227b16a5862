#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;
class QStatusBar;

namespace brl {

class DataGrid;
class SqlGridModel;
class TDM1;

// What the vault list asks of the windows above it. A button whose action is missing stays
// disabled.
struct InvListActions {
    // The support password for Update Detail; true when accepted.
    std::function<bool(QWidget* parent)> askSupportPassword;
    // The receiving window, modal, on a series; `received` hears each batch as it is received
    // (its MasterIdCode), while the window is still open. The last batch received, or 0.
    std::function<int(QWidget* parent, int templateId, const std::function<void(int)>& received)>
        receive;
    // The template window, modal.
    std::function<void(QWidget* parent)> editTemplates;
};

// "Vault Inventory List": the series, the batches of the current series and the items of the
// current batch, each list following the one before. From here the clerk receives batches,
// deletes an untouched batch, returns a batch's available items to the DMV, changes the status
// of selected items, finds an item by serial, counts a series' available stock and opens an
// item's history. Every change is one transaction of the vault routines, stamped with `clerk`.
class TfrmInvList : public QWidget {
    Q_OBJECT
public:
    TfrmInvList(TDM1& dm, QString clerk, InvListActions actions, QWidget* parent = nullptr);

    DataGrid* templateGrid() const { return m_templates; }
    DataGrid* batchGrid() const { return m_batches; }
    DataGrid* itemGrid() const { return m_items; }
    SqlGridModel* templateRows() const { return m_templateRows; }
    SqlGridModel* batchRows() const { return m_batchRows; }
    SqlGridModel* itemRows() const { return m_itemRows; }
    QLineEdit* searchEdit() const { return m_search; }
    QPushButton* button(const QString& objectName) const;
    // Room for the three lists side by side (the frame sizes a new child from it).
    QSize sizeHint() const override { return {880, 520}; }

    // The row under each list's cursor; 0 when the list is empty.
    int currentTemplateId() const;
    int currentMasterId() const;
    int currentDetailId() const;
    // Moves the lists to a series, a batch of the current series, an item of the current batch;
    // false when the list has no such row.
    bool selectTemplate(int templateId);
    bool selectBatch(int masterId);
    bool selectItem(int detailId);

public slots:
    void receive();
    void editTemplates();
    void deleteBatch();
    void returnBatch();
    void search();
    void availableCount();
    void showHistory();
    void updateDetail();
    // Reads the items of the current batch again, keeping the cursor and the selection.
    void rereadItems();
    // On coming back to the list: the batches (their counts) and the items of the current
    // batch read again, the cursor and the selection kept.
    void rereadOnActivation();
    void exit();

private:
    void templateChanged();
    void batchChanged();
    void updateButtons();
    // Reads every list again and moves to the batch (its series first); the first batch of the
    // series shown before when the batch is gone.
    void rereadAll(int masterId);
    // Re-reads the batch list of the current series, keeping the batch.
    void rereadBatches(int masterId);
    QString currentDescription() const;

    TDM1& m_dm;
    QString m_clerk;
    InvListActions m_actions;
    DataGrid* m_templates;
    DataGrid* m_batches;
    DataGrid* m_items;
    SqlGridModel* m_templateRows;
    SqlGridModel* m_batchRows;
    SqlGridModel* m_itemRows;
    QLineEdit* m_search;
    QPushButton* m_searchButton;
    QPushButton* m_updateDetail;
    QPushButton* m_receive;
    QPushButton* m_typeOfInventory;
    QStatusBar* m_status;
    int m_shownTemplate = -1;
    int m_shownBatch = -1;
};

} // namespace brl
