#pragma once

#include "toolkit/Report.h"
#include "toolkit/core/Barcode.h"

#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

namespace brl {

// One thing placed on a laid-out page; rectangles in millimetres from the paper's top left.
struct PageItem {
    enum class Kind { Fill, Text, Line, Box, Barcode };

    Kind kind = Kind::Text;
    QRectF rect;
    QString text;
    ReportFont font;
    QColor color = Qt::black;
    Align align = Align::Left;
    bool wrap = false;
    double penWidth = 0;
    QColor fill;
    // Barcode: rect is the whole symbol, quiet zones included, and text what it carries.
    std::shared_ptr<const BarcodeSymbol> barcode;
    double moduleMm = 0;
    QString band; // name of the band it came from
    QString name; // name of its element
};

// A laid-out page: what to paint, nothing more. Tests inspect these.
struct Page {
    int number = 0;
    QSizeF paper;
    std::vector<PageItem> items;
    std::vector<QString> bands; // names of the bands placed, in order

    // Texts of the items of one band, or of every text item when band is empty.
    QStringList texts(const QString& band = {}) const;
    // The first text item of that element name, or nullptr.
    const PageItem* item(const QString& name) const;
};

} // namespace brl
