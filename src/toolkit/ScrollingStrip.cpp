/*
 * Scrolls one line of text leftwards on a timer. Each timeout moves the offset by the step size
 * and repaints. Painting draws the text at that offset only while the timer runs, and at the left
 * edge otherwise. Setting the text and starting both place the text just beyond the right edge.
 */
#include "toolkit/ScrollingStrip.h"

#include <QPainter>

namespace brl {

ScrollingStrip::ScrollingStrip(QWidget* parent) : QWidget(parent) {
    m_timer.setInterval(40);
    connect(&m_timer, &QTimer::timeout, this, &ScrollingStrip::step);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ScrollingStrip::setText(const QString& text) {
    m_text = text;
    m_offset = width();
    update();
}

void ScrollingStrip::setSpeed(int pixelsPerStep, int intervalMs) {
    m_pixelsPerStep = std::max(1, pixelsPerStep);
    m_timer.setInterval(std::max(1, intervalMs));
}

void ScrollingStrip::start() {
    if (!m_timer.isActive()) {
        m_offset = width();
        m_timer.start();
    }
}

void ScrollingStrip::stop() {
    m_timer.stop();
    m_offset = 0;
    update();
}

QSize ScrollingStrip::sizeHint() const {
    return {200, fontMetrics().height() + 6};
}

int ScrollingStrip::textWidth() const { return fontMetrics().horizontalAdvance(m_text); }

void ScrollingStrip::step() {
    m_offset -= m_pixelsPerStep;
    // Once the text has left on the left it comes back in on the right.
    if (m_offset + textWidth() < 0)
        m_offset = width();
    update();
}

void ScrollingStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const int x = m_timer.isActive() ? m_offset : 0;
    painter.drawText(QRect(x, 0, textWidth() + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     m_text);
}

void ScrollingStrip::resizeEvent(QResizeEvent*) {
    // When the strip shrinks, this keeps the text from waiting off the right edge for longer than
    // the new width.
    if (m_offset > width())
        m_offset = width();
}

} // namespace brl
