#pragma once

#include "reports/core/DealerReportQueries.h"
#include "reports/RptDlrDtl.h"
#include "reports/RptDlrSum.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace brl {

class DataGrid;
class SqlGridModel;
class TDM1;

// "Dealer Inventory Reporting": the clerk picks the summary or the detail report, all or
// chosen dealers, all or chosen series and (for the detail) the statuses to list, then shows
// the report on screen (Display) or prints it on the default printer. "Selected" with no row
// selected means all.
class TfrmDealerInvRpt : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 525;

    TfrmDealerInvRpt(TDM1& dm, QWidget* parent = nullptr);
    ~TfrmDealerInvRpt() override;

    // The status check boxes with their letters, in the order the window shows them.
    struct StatusBox {
        QCheckBox* box;
        QChar letter;
    };

    DataGrid* gridDealer() const { return m_dealers; }
    DataGrid* gridSeries() const { return m_series; }
    QRadioButton* summaryButton() const { return m_summary; }
    QRadioButton* detailButton() const { return m_detail; }
    QRadioButton* selectedDealersButton() const { return m_selectedDealers; }
    QRadioButton* selectedSeriesButton() const { return m_selectedSeries; }
    QGroupBox* statusBox() const { return m_statusBox; }
    const std::vector<StatusBox>& statusBoxes() const { return m_statusBoxes; }
    QPushButton* displayButton() const { return m_display; }
    QPushButton* printButton() const { return m_print; }

    bool detailChosen() const;
    // What the controls say now: the chosen dealers and series (none when "All", or "Selected"
    // with nothing selected) and the checked statuses.
    DealerReportSelection selection() const;
    // The chosen report over the chosen rows.
    ReportJob chosenJob() const;

public slots:
    void display();
    void print();
    void checkAllStatuses(bool on);

private:
    TDM1& m_dm;
    TrptDlrDetail m_detailReport;
    TrptDlrSummary m_summaryReport;
    DataGrid* m_dealers;
    DataGrid* m_series;
    SqlGridModel* m_dealerRows;
    SqlGridModel* m_seriesRows;
    QRadioButton* m_summary;
    QRadioButton* m_detail;
    QRadioButton* m_selectedDealers;
    QRadioButton* m_selectedSeries;
    QGroupBox* m_statusBox;
    std::vector<StatusBox> m_statusBoxes;
    QPushButton* m_display;
    QPushButton* m_print;
    QStatusBar* m_status;
};

} // namespace brl
