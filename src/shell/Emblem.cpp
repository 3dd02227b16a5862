/*
 * Draws a registration-plate picture into a transparent pixmap whose height is half the given
 * width, and scales every size, corner and font from that height so one routine serves any size.
 * The rounded plate with its top-to-bottom gradient face and outline is painted first, then the
 * two holes, then the large number, then the smaller word below it; each step paints over the
 * earlier ones, so the order matters.
 */
#include "shell/Emblem.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace brl {

QPixmap plateEmblem(int width) {
    // Integer division rounds an odd width down: width 33 gives a height of 16.
    const int height = width / 2;
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF plate(1, 1, width - 2, height - 2);
    const qreal corner = height * 0.12;
    QLinearGradient face(plate.topLeft(), plate.bottomLeft());
    face.setColorAt(0, QColor(0xfd, 0xfd, 0xf6));
    face.setColorAt(1, QColor(0xdc, 0xe3, 0xee));
    painter.setPen(QPen(QColor(0x1c, 0x3f, 0x73), std::max(1.0, height * 0.05)));
    painter.setBrush(face);
    painter.drawRoundedRect(plate, corner, corner);

    // The two bolt holes of a plate.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x8a, 0x96, 0xa8));
    const qreal hole = height * 0.07;
    painter.drawEllipse(QPointF(width * 0.2, height * 0.16), hole, hole);
    painter.drawEllipse(QPointF(width * 0.8, height * 0.16), hole, hole);

    QFont big(QStringLiteral("Liberation Sans"));
    big.setBold(true);
    // The std::max keeps the text at least 6 pixels high; width 64 gives height 32 and 32 * 0.38 =
    // 12 pixels.
    big.setPixelSize(std::max(6, int(height * 0.38)));
    painter.setFont(big);
    painter.setPen(QColor(0x1c, 0x3f, 0x73));
    painter.drawText(QRectF(0, height * 0.2, width, height * 0.55), Qt::AlignCenter,
                     QStringLiteral("BR 0001"));
    QFont small = big;
    small.setBold(false);
    small.setPixelSize(std::max(4, int(height * 0.14)));
    painter.setFont(small);
    painter.setPen(QColor(0xa0, 0x20, 0x20));
    painter.drawText(QRectF(0, height * 0.74, width, height * 0.2), Qt::AlignCenter,
                     QStringLiteral("BRASTIA"));
    return pixmap;
}

} // namespace brl
