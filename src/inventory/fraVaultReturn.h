#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QStandardItemModel;

namespace brl {

class DataGrid;
class SqlGridModel;
class TDM1;

// "Return List" page of the dealer inventory window: every item dealers returned to the vault
// ("B"), with the dealer who returned the current one, and how many of each series are back.
class TVaultReturnFra : public QWidget {
    Q_OBJECT
public:
    explicit TVaultReturnFra(TDM1& dm, QWidget* parent = nullptr);

    DataGrid* itemGrid() const { return m_items; }
    SqlGridModel* itemRows() const { return m_itemRows; }
    DataGrid* countGrid() const { return m_counts; }
    QStandardItemModel* countRows() const { return m_countRows; }
    QLabel* dealerLabel() const { return m_dealer; }

public slots:
    // Reads both lists again.
    void refresh();

private:
    void itemChanged();

    TDM1& m_dm;
    DataGrid* m_items;
    SqlGridModel* m_itemRows;
    DataGrid* m_counts;
    QStandardItemModel* m_countRows;
    QLabel* m_dealer;
};

} // namespace brl
