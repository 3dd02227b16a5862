#pragma once

#include <QString>
#include <QVariantList>

#include <functional>

namespace brl {

// One column of a grid: the field it shows, its heading and its width in characters. Grids
// over a table may also hide a column (it keeps its heading for whoever asks) or calculate its
// text from the row's values (in the table's field order).
struct GridColumn {
    QString field;      // empty for a calculated column
    QString title;
    int widthChars = 0; // 0: the field's own width
    bool visible = true;
    std::function<QString(const QVariantList& values)> calc;
};

} // namespace brl
