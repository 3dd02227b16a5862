#pragma once

#include <QTimer>
#include <QWidget>

namespace brl {

// A one-line strip whose text scrolls from right to left, round and round (news lines,
// notices). The text stands still when it fits, or while scrolling is stopped.
class ScrollingStrip : public QWidget {
    Q_OBJECT
public:
    explicit ScrollingStrip(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // Pixels moved per step and milliseconds between steps.
    void setSpeed(int pixelsPerStep, int intervalMs);
    void start();
    void stop();
    bool isScrolling() const { return m_timer.isActive(); }
    // Where the text starts, relative to the strip's left edge.
    int offset() const { return m_offset; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void step();
    int textWidth() const;

    QString m_text;
    QTimer m_timer;
    int m_offset = 0;
    int m_pixelsPerStep = 2;
};

} // namespace brl
