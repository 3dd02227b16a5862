#pragma once

#include "shipping/core/PackListQueries.h"
#include "toolkit/ReportOutput.h"

#include <QDialog>

class QPushButton;
class QStandardItemModel;
class QStatusBar;

namespace brl {

class DataGrid;
class TDM1;

// "Packing List Archive": every dealer packing list printed so far, by print date and dealer;
// View (or a double click) previews one again and Print prints it, on the packing-list report
// the window is given (its own instance, one copy). It changes no data.
class TfrmPackListArchive : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 510;

    TfrmPackListArchive(TDM1& dm, std::shared_ptr<const Report> packingList,
                        QWidget* parent = nullptr);
    ~TfrmPackListArchive() override;

    DataGrid* archiveGrid() const { return m_grid; }
    QStandardItemModel* archiveRows() const { return m_rows; }
    // The reprint of the current archive row; nothing when the archive is empty.
    std::optional<ReportJob> reprintJob() const;

public slots:
    void view();
    void print();

private:
    // Runs a reprint with the buttons off, and on again however it ends.
    void reprint(bool preview);

    TDM1& m_dm;
    std::shared_ptr<const Report> m_packingList;
    QList<PackListArchiveEntry> m_entries;
    DataGrid* m_grid;
    QStandardItemModel* m_rows;
    QList<QPushButton*> m_buttons;
    QStatusBar* m_status;
};

} // namespace brl
