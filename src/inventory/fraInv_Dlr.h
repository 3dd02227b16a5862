#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;

namespace brl {

class DataGrid;
class DealerCombo;
class SqlGridModel;
class TDM1;

// "Dealer List" page of the dealer inventory window: a dealer's groups and a group's items,
// the read-only detail view of an item and the dealer status update of the selected items.
class TInvDlrFra : public QWidget {
    Q_OBJECT
public:
    TInvDlrFra(TDM1& dm, QString clerk, QString reportsDir, QWidget* parent = nullptr);

    // Shows the dealer's groups, the first one current (nothing for 0).
    void showDealer(int dealerId);
    int dealerId() const { return m_shownDealer; }
    // The group and item under the lists' cursors; 0 when the list is empty.
    int currentGroupId() const;
    int currentDetailId() const;
    // Moves to a group of the dealer; false when the list has no such row.
    bool selectGroup(int groupId);
    // Reads the groups and items again, keeping the group and the cursor.
    void reread();

    DealerCombo* dealerCombo() const { return m_dealer; }
    DataGrid* groupGrid() const { return m_groups; }
    DataGrid* itemGrid() const { return m_items; }
    SqlGridModel* groupRows() const { return m_groupRows; }
    SqlGridModel* itemRows() const { return m_itemRows; }
    QPushButton* showDetailButton() const { return m_showDetail; }
    QPushButton* updateDetailButton() const { return m_updateDetail; }

public slots:
    void showDetail();
    void updateDetail();

signals:
    // The clerk chose another dealer.
    void dealerChosen(int dealerId);
    // Items changed status (the return list shows it).
    void itemsChanged();

private:
    void groupChanged();
    void updateButtons();
    // The items of the current group again, the cursor on `detailId` and these rows selected.
    void rereadItems(int detailId, QList<int> selectedRows);

    TDM1& m_dm;
    QString m_clerk;
    QString m_reportsDir;
    DealerCombo* m_dealer;
    QPushButton* m_showDetail;
    QPushButton* m_updateDetail;
    DataGrid* m_groups;
    DataGrid* m_items;
    SqlGridModel* m_groupRows;
    SqlGridModel* m_itemRows;
    int m_shownDealer = -1;
    int m_shownGroup = -1;
};

} // namespace brl
