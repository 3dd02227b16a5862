#pragma once

#include "shipping/PackList.h"
#include "shipping/rptShipLabel.h"
#include "toolkit/core/AutoLog.h"

#include <QDialog>
#include <QSet>
#include <QStringList>

class QListWidget;
class QPushButton;
class QStatusBar;

namespace brl {

class TDM1;

// "Packing List Selection": the dealers with groups waiting for a packing list start in the
// print list; the clerk moves those to hold back into the exclude list, views or prints the
// lists (two copies) and the shipping labels. After a print the clerk confirms that all of it
// came out, and the groups are marked printed, the order lines they filled are reported in the
// shipments file and settled, in one save; the window then closes.
class TfrmPackListSel : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 500;
    static constexpr int Copies = 2;

    TfrmPackListSel(TDM1& dm, QWidget* parent = nullptr);
    ~TfrmPackListSel() override;

    QListWidget* excludeList() const { return m_src; }
    QListWidget* printList() const { return m_dst; }
    // The names in the print list, in list order.
    QStringList printNames() const;

public slots:
    void include();    // ">"
    void includeAll(); // ">>"
    void exclude();    // "<"
    void excludeAll(); // "<<"
    void view();
    void labels();
    void print();
    // Opens the check of the print list's shipments by scanning.
    void check();
    void setButtons();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void moveSelected(QListWidget* from, QListWidget* to);
    void moveAll(QListWidget* from, QListWidget* to);
    void activated();

    TDM1& m_dm;
    TrptPackList m_packList;
    TrptShipLabel m_labels;
    TAutoLog m_shipFile;
    bool m_shown = false;
    QListWidget* m_src;
    QListWidget* m_dst;
    QPushButton* m_include;
    QPushButton* m_includeAll;
    QPushButton* m_exclude;
    QPushButton* m_excludeAll;
    QPushButton* m_view;
    QPushButton* m_print;
    QPushButton* m_labelsButton;
    QPushButton* m_check;
    QSet<qint64> m_checkedDealers; // checked by scanning while the window is open
    QStatusBar* m_status;
};

} // namespace brl
