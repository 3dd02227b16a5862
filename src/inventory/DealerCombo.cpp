/*
 * Lists dealers by name in a read-only combo box backed by a key-carrying grid model that reads a
 * page at a time. Code-driven row changes (showDealer, reread) run with m_showing set, so only the
 * clerk's choices reach dealerChosen through activated; a typed letter asks the database for the
 * first matching dealer and emits dealerChosen itself.
 */
#include "inventory/DealerCombo.h"

#include "inventory/core/DealerQueries.h"
#include "store/DM1.h"
#include "toolkit/SqlGridModel.h"

#include <QKeyEvent>

namespace brl {

DealerCombo::DealerCombo(TDM1& dm, QWidget* parent)
    : QComboBox(parent), m_dm(dm), m_rows(makeGridModel(dm, GridView::DealerTbl, this)) {
    setEditable(false);
    // Sized by the name's width, not by reading every dealer to measure them.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(35);
    setMaxVisibleItems(20);
    setModel(m_rows);
    setModelColumn(0); // Name
    if (m_rows->canFetchMore())
        m_rows->fetchMore();
    setCurrentIndex(-1);
    // Clerk choices only: the flag is up while showDealer or reread moves the row.
    connect(this, &QComboBox::activated, this, [this](int) {
        if (!m_showing)
            emit dealerChosen(dealerId());
    });
}

int DealerCombo::dealerId() const {
    const int row = currentIndex();
    // Row -1 (nothing shown) gives 0, else the key of the row shown.
    return row < 0 ? 0 : m_rows->keyAt(row);
}

void DealerCombo::showDealer(int dealerId) {
    m_showing = true;
    setCurrentIndex(dealerId > 0 ? m_rows->rowOfKey(dealerId) : -1);
    m_showing = false;
}

void DealerCombo::reread() {
    // Kept by key rather than row, since after the refresh the same row may hold another dealer.
    const int shown = dealerId();
    m_showing = true;
    m_rows->refresh();
    if (m_rows->canFetchMore())
        m_rows->fetchMore();
    m_showing = false;
    showDealer(shown);
}

void DealerCombo::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    // Only one printable, non-space character without Ctrl or Alt counts; arrows, Enter and
    // shortcuts keep the combo box's own handling.
    const bool letter = typed.size() == 1 && typed.at(0).isPrint() && !typed.at(0).isSpace() &&
                        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!letter) {
        QComboBox::keyPressEvent(event);
        return;
    }
    // Typing is taken in capitals; names are found in either case.
    const int found = FirstDealerStartingWith(m_dm.connection(), typed.at(0).toUpper());
    // No match (0) or the dealer already shown: no move and no signal.
    if (found == 0 || found == dealerId())
        return;
    showDealer(found);
    emit dealerChosen(found);
}

} // namespace brl
