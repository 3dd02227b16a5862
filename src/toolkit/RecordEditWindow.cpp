/*
 * Steps a window through its stored rows by index into the key list from recordKeys, and runs New,
 * Save, Cancel and Delete around the pure virtual hooks that read, show, store and remove one row.
 * m_index is the shown position, or -1 while a new row is entered; m_returnTo remembers where
 * Cancel after New goes back. The key list is reread after each store and removal, so the position
 * follows the row.
 */
#include "toolkit/RecordEditWindow.h"

#include "toolkit/WindowKeys.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QToolButton>

namespace brl {

QBoxLayout* RecordEditWindow::makeNavigator(const QString& previousHint, const QString& nextHint) {
    m_previous = new QToolButton(this);
    m_next = new QToolButton(this);
    m_previous->setArrowType(Qt::LeftArrow);
    m_next->setArrowType(Qt::RightArrow);
    m_previous->setObjectName(QStringLiteral("PriorButton"));
    m_next->setObjectName(QStringLiteral("NextButton"));
    setHint(m_previous, previousHint);
    setHint(m_next, nextHint);
    connect(m_previous, &QToolButton::clicked, this, &RecordEditWindow::previous);
    connect(m_next, &QToolButton::clicked, this, &RecordEditWindow::next);
    auto* navigator = new QHBoxLayout;
    navigator->addWidget(m_previous);
    navigator->addWidget(m_next);
    navigator->addStretch();
    return navigator;
}

void RecordEditWindow::start(int key) {
    m_keys = recordKeys();
    if (m_keys.isEmpty()) {
        showEmpty();
        return;
    }
    // A key no longer among the rows falls back to the first.
    const qsizetype at = m_keys.indexOf(key);
    showAt(at >= 0 ? int(at) : 0);
}

void RecordEditWindow::showAt(int index) {
    m_index = index;
    m_returnTo = -1;
    showRecord(m_keys.at(index));
    updateActions();
}

void RecordEditWindow::showEmpty() {
    m_index = -1;
    m_returnTo = -1;
    showNewRecord(false);
    updateActions();
}

void RecordEditWindow::newRecord() {
    // Remembers the shown row so Cancel can return to it; fromCurrent is true only when that row
    // was a stored one.
    m_returnTo = m_index;
    m_index = -1;
    showNewRecord(shownKey() != 0);
    setModified(true);
}

bool RecordEditWindow::saveChanges() {
    if (!storeRecord())
        return false;
    // Rereads the keys since a newly stored row may sort anywhere; m_index becomes its position,
    // or -1 when its key is not listed.
    m_keys = recordKeys();
    m_index = int(m_keys.indexOf(shownKey()));
    m_returnTo = -1;
    return true;
}

void RecordEditWindow::cancelChanges() {
    // Only a cancelled New with a remembered row still in range goes back to it; otherwise the
    // shown row is redrawn as read.
    if (m_index < 0 && m_returnTo >= 0 && m_returnTo < m_keys.size())
        showAt(m_returnTo);
    else
        redisplay();
}

void RecordEditWindow::deleteRecord() {
    if (shownKey() == 0 || !confirmDelete())
        return;
    removeRecord();
    // The old position is clamped to the shorter list: deleting the last of 5 rows (index 4) shows
    // the new last, index 3; deleting index 1 shows the row that moved into it.
    const int was = m_index;
    m_keys = recordKeys();
    if (m_keys.isEmpty())
        showEmpty();
    else
        showAt(std::clamp(was, 0, int(m_keys.size()) - 1));
}

void RecordEditWindow::previous() {
    if (m_index > 0)
        showAt(m_index - 1);
}

void RecordEditWindow::next() {
    if (m_index >= 0 && m_index + 1 < m_keys.size())
        showAt(m_index + 1);
}

void RecordEditWindow::updateActions() {
    EditWindow::updateActions();
    // Navigation and Delete are disabled while there are unsaved changes.
    const bool browsing = !isModified();
    if (m_previous)
        m_previous->setEnabled(browsing && m_index > 0);
    if (m_next)
        m_next->setEnabled(browsing && m_index >= 0 && m_index + 1 < m_keys.size());
    // Only a stored row can be deleted.
    if (m_delete)
        m_delete->setEnabled(browsing && shownKey() != 0);
}

} // namespace brl
