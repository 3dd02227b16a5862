#pragma once

#include "toolkit/core/RowSource.h"

#include <QString>

#include <functional>

namespace brl {

// One column of a grid: the value it shows (by name, from the grid's rows), its heading and its
// width in characters. A column may be hidden (it keeps its heading for whoever asks) or
// calculate its text from the row as it is shown (texts that follow a window's state).
struct GridColumn {
    QString field;      // the value shown, or the value a calculated column stands for
    QString title;
    int widthChars = 0; // 0: the field's own width
    bool visible = true;
    std::function<QString(const Row& row)> calc;
};

} // namespace brl
