#pragma once

#include <QDate>
#include <QDialog>

#include <functional>
#include <memory>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace brl {

class DataGrid;
class SqlGridModel;
class TDM1;
class TVaultReport;
class TrptStock;
class TrptShipping;
class TrptVaultDtl;
class TrptVaultSum;
class TrptInVault;
class TrptVaultQtrl;
class TrptVaultRtn;
class TrptVaultReturns;

// Where the window keeps the days of the in-transit report ("Shipdays", a text, "10" when
// missing): read when the window opens, written when it closes.
struct ShipdaysSetting {
    std::function<QString()> read;
    std::function<void(const QString&)> write;
};

// "Qel Vault Reporting": the clerk picks one of the eight vault reports, all series or only
// the selected ones, and previews (View) or prints (Print) it. "Shipping" takes its cut-off
// from the days box; "Quarterly" and "Returns" ask for a date range first and run nothing
// unless both dates are given.
class TfrmRptVault : public QDialog {
    Q_OBJECT
public:
    enum Choice { Levels, Shipping, Detail, Summary, InVault, Quarterly, Returns, VaultReturns };
    static constexpr int HelpContext = 1233;

    TfrmRptVault(TDM1& dm, ShipdaysSetting shipdays, QWidget* parent = nullptr);
    ~TfrmRptVault() override;

    int reportChoice() const;
    void setReportChoice(int choice);
    QLineEdit* shipdaysEdit() const { return m_days; }
    DataGrid* seriesGrid() const { return m_grid; }
    QRadioButton* allSeries() const { return m_all; }
    QRadioButton* selectedSeries() const { return m_selected; }
    QPushButton* button(const QString& objectName) const;

    // The report of a choice as it was last set up (the returns report of the last request;
    // nullptr before the first).
    const TVaultReport* report(int choice) const;
    // The series the chosen report covers, as View and Print would set it.
    QStringList seriesFilter() const;

public slots:
    void view();
    void print();
    void exit();

protected:
    void done(int result) override;

private:
    TVaultReport* reportAt(int choice) const;
    // Sets the chosen report up for one run; nullptr when it is not to run.
    TVaultReport* prepare();

    TDM1& m_dm;
    ShipdaysSetting m_shipdays;
    std::unique_ptr<TrptStock> m_stock;
    std::unique_ptr<TrptShipping> m_shipping;
    std::unique_ptr<TrptVaultDtl> m_detail;
    std::unique_ptr<TrptVaultSum> m_summary;
    std::unique_ptr<TrptInVault> m_inVault;
    std::unique_ptr<TrptVaultQtrl> m_quarterly;
    std::unique_ptr<TrptVaultRtn> m_returns;
    std::unique_ptr<TrptVaultReturns> m_vaultReturns;
    // The date range of the last Quarterly or Returns request; cleared when not both given.
    QDate m_from, m_to;

    QButtonGroup* m_reports;
    QLineEdit* m_days;
    QRadioButton* m_all;
    QRadioButton* m_selected;
    DataGrid* m_grid;
    SqlGridModel* m_series;
    QStatusBar* m_status;
};

} // namespace brl
