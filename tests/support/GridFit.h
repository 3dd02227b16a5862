#pragma once

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStringList>
#include <QStyle>
#include <QTableView>
#include <QWidget>

#include <algorithm>

namespace brl::test {

// The texts a clerk would see cut in the window's grids: every heading and every cell of the
// rows read so far (up to `rows` of them) that does not fit its column, as
// "grid/heading: text". The room a cell gives its text is the column less the item view's text
// margins on both sides and the grid line, as the style draws it.
inline QStringList cutCells(QWidget* window, int rows = 20) {
    QStringList cut;
    for (QTableView* grid : window->findChildren<QTableView*>()) {
        const QAbstractItemModel* model = grid->model();
        if (!model)
            continue;
        const int margin =
            2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) +
            (grid->showGrid() ? 1 : 0);
        const QFontMetrics metrics = grid->fontMetrics();
        const QHeaderView* header = grid->horizontalHeader();
        for (int c = 0; c < model->columnCount(); ++c) {
            if (grid->isColumnHidden(c))
                continue;
            const int width = grid->columnWidth(c);
            const QString heading = model->headerData(c, Qt::Horizontal).toString();
            const QString where = grid->objectName() + QLatin1Char('/') + heading + ": ";
            if (header->sectionSizeHint(c) > width)
                cut << where + QStringLiteral("(heading)");
            for (int r = 0; r < std::min(rows, model->rowCount()); ++r) {
                const QString text = model->data(model->index(r, c)).toString();
                if (metrics.horizontalAdvance(text) > width - margin)
                    cut << where + text;
            }
        }
    }
    return cut;
}

} // namespace brl::test
