/*
 * Sets the busy override cursor on construction and restores it on destruction.
 */
#include "toolkit/BusyCursor.h"

#include <QApplication>
#include <QCursor>

namespace brl {

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::BusyCursor)); }

BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

} // namespace brl
