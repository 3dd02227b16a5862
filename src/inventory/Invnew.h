#pragma once

#include "store/Rows.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace brl {

class DigitEdit;
class LookupCombo;
class TDM1;
enum class ReceiptField;

// "New Vault Inventory": receives batches of one series into the vault, one after another,
// until the clerk closes it.
class TInvNewForm : public QDialog {
    Q_OBJECT
public:
    // templateId: the series to start on (0: none chosen yet).
    TInvNewForm(TDM1& dm, const QString& clerk, int templateId, QWidget* parent = nullptr);

    // The last batch received here; 0 when none was.
    int lastMasterId() const { return m_lastMasterId; }
    // What the last receipt took in: series, first - last serial and count (empty before one).
    QLabel* receivedLabel() const { return m_received; }

    LookupCombo* series() const { return m_series; }
    QLineEdit* beginning() const { return m_beginning; }
    QLineEdit* ending() const { return m_ending; }
    QLineEdit* quantity() const;
    QPushButton* saveButton() const { return m_save; }
    QLabel* beginMask() const { return m_beginMask; }
    QLabel* endMask() const { return m_endMask; }

public slots:
    // Receives the batch typed; false when it was refused (the clerk has been told why).
    bool save();
    void exit() { close(); }

signals:
    // A batch was received (its MasterIdCode): the vault list shows it while the window stays.
    void received(int masterId);

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Checks and receives the batch typed, whatever the Save button's state.
    bool receive();
    void chooseSeries();
    void updateSave();
    void checkSerialLeft(QLineEdit* field);
    // A serial read by a scanner (typed and Enter): true when refused.
    bool scanned(QLineEdit* field);
    QWidget* control(ReceiptField field) const;
    int agencyId();

    TDM1& m_dm;
    QString m_clerk;
    std::optional<TemplateRow> m_template; // the series chosen
    LookupCombo* m_series;
    QLineEdit* m_beginning;
    QLineEdit* m_ending;
    DigitEdit* m_quantity;
    QLabel* m_beginMask;
    QLabel* m_endMask;
    QLabel* m_units;
    QLabel* m_received;
    QPushButton* m_save;
    QPushButton* m_exit;
    QStatusBar* m_status;
    bool m_typed = false;
    bool m_saving = false;
    int m_lastMasterId = 0;
};

} // namespace brl
