// Draws the program's emblem as the desktop's icons: for each size given, a square PNG
// <folder>/<size>x<size>/apps/brlmb.png with the plate centred on a clear ground.
#include "shell/Emblem.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: brl_makeicons FOLDER SIZE...\n");
        return 2;
    }
    for (const QString& sizeText : arguments.mid(2)) {
        const int size = sizeText.toInt();
        QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
        const QPixmap plate = brl::plateEmblem(size);
        QPainter painter(&icon);
        painter.drawPixmap((size - plate.width()) / 2, (size - plate.height()) / 2, plate);
        painter.end();
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(arguments[1]).arg(size);
        if (!QDir().mkpath(folder) || !icon.save(folder + QStringLiteral("/brlmb.png"))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
