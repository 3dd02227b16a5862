/*
 * Turns what a table view shows into text for the clipboard or for a CSV file. titles and texts
 * read the model's display texts for a chosen list of columns, and tabLine or CsvWriter turn each
 * list into one line. shownColumns picks the columns in the view's visual order and skips hidden
 * ones. copyGridRows and exportGridCsv, reached through the actions addGridExportActions adds,
 * combine the two. When every row is wanted, they first have fetchAllRows read the rows a lazy
 * model has not fetched, run under TLongWork so the clerk sees progress and can cancel.
 */
#include "toolkit/GridExport.h"

#include "toolkit/core/Csv.h"
#include "toolkit/core/Error.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/LongWork.h"
#include "toolkit/MessageBoxes.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>

namespace brl {

namespace {

// Header texts are taken in the list's order, so the header line lines up field for field with the
// row lines built by texts.
QStringList titles(const QAbstractItemModel& model, const QList<int>& columns) {
    QStringList result;
    for (int column : columns)
        result.append(model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    return result;
}

QStringList texts(const QAbstractItemModel& model, const QList<int>& columns, int row) {
    QStringList result;
    for (int column : columns)
        result.append(model.data(model.index(row, column), Qt::DisplayRole).toString());
    return result;
}

// The CRLF pair is replaced first so it becomes one blank instead of two: "a\r\nb" gives "a b",
// and "x\ty" gives "x y". The list is taken by value, so the caller's texts stay as they were.
QString tabLine(QStringList fields) {
    for (QString& field : fields) {
        field.replace(QLatin1String("\r\n"), QLatin1String(" "));
        for (const QChar breaking : {QLatin1Char('\t'), QLatin1Char('\r'), QLatin1Char('\n')})
            field.replace(breaking, QLatin1Char(' '));
    }
    return fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
}

} // namespace

void fetchAllRows(QAbstractItemModel& model, const Progress& progress) {
    // Each fetchMore on the root index adds a batch. The progress gets the rows read so far with a
    // total of 0, since the count still to come is unknown.
    while (model.canFetchMore({})) {
        model.fetchMore({});
        if (!progress(model.rowCount(), 0))
            throw Cancelled();
    }
}

QString gridTabText(const QAbstractItemModel& model, const QList<int>& columns,
                    const QList<int>& rows) {
    // The header line comes first even when the model has no rows.
    QString text = tabLine(titles(model, columns));
    // An empty list means every row the model holds right now; nothing more is fetched here, which
    // is why copyGridRows fetches first.
    if (rows.isEmpty()) {
        for (int row = 0; row < model.rowCount(); ++row)
            text += tabLine(texts(model, columns, row));
    } else {
        // Rows are taken in the list's order, duplicates included.
        for (int row : rows)
            text += tabLine(texts(model, columns, row));
    }
    return text;
}

void writeGridCsv(QAbstractItemModel& model, const QList<int>& columns, const QString& path,
                  const Progress& progress) {
    // Fetching first makes rowCount below the full count, so the progress can show a real total.
    fetchAllRows(model, progress);
    CsvWriter csv(path);
    csv.write(titles(model, columns));
    const int rows = model.rowCount();
    for (int row = 0; row < rows; ++row) {
        csv.write(texts(model, columns, row));
        // Reports the rows written so far against the total: 250 of 1000 after the 250th row.
        if (!progress(row + 1, rows))
            throw Cancelled();
    }
    // Reached only after the last row; a Cancelled or Error thrown earlier skips it.
    csv.commit();
}

QList<int> shownColumns(const QTableView& view) {
    QList<int> columns;
    const QHeaderView* header = view.horizontalHeader();
    // Walks visual positions and maps each one to its logical column, so a column dragged to the
    // front comes first. With column 3 moved to position 0, the list starts 3, 0, 1, 2.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!view.isColumnHidden(logical))
            columns.append(logical);
    }
    return columns;
}

void addGridExportActions(QTableView& view) {
    // With this policy the view's own actions make up its pop-up menu.
    view.setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction(QStringLiteral("Copy"), &view);
    copy->setShortcut(QKeySequence::Copy);
    // Ctrl+C fires only while the view itself has focus, so the window's other widgets keep their
    // own Copy.
    copy->setShortcutContext(Qt::WidgetShortcut);
    copy->setStatusTip(QStringLiteral("Copy the selected rows, or all rows, to the clipboard"));
    // With the view as context, the connection goes when the view goes, so the lambda never uses a
    // dead reference. The actions, parented to the view, go with it.
    QObject::connect(copy, &QAction::triggered, &view, [&view] { copyGridRows(view); });
    auto* exportCsv = new QAction(QStringLiteral("Export to CSV..."), &view);
    exportCsv->setStatusTip(QStringLiteral("Save all rows of the list as a CSV file"));
    QObject::connect(exportCsv, &QAction::triggered, &view, [&view] { exportGridCsv(view); });
    view.addAction(copy);
    view.addAction(exportCsv);
}

void copyGridRows(QTableView& view) {
    QAbstractItemModel* model = view.model();
    if (!model)
        return;
    QList<int> rows;
    if (const QItemSelectionModel* selection = view.selectionModel())
        for (const QModelIndex& index : selection->selectedRows())
            rows.append(index.row());
    // Selection order follows how the clerk clicked; sorting puts the rows back in the model's
    // order.
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty()) {
        // Nothing selected means every row, also those not read yet.
        TLongWork work(&view, QStringLiteral("Reading the rows..."));
        // A cancelled read returns without touching the clipboard.
        if (!work.run([model](const Progress& progress) { fetchAllRows(*model, progress); }))
            return;
    }
    QApplication::clipboard()->setText(gridTabText(*model, shownColumns(view), rows));
}

void exportGridCsv(QTableView& view) {
    QAbstractItemModel* model = view.model();
    if (!model)
        return;
    // The window's title as the file's name, without what a file name cannot hold.
    QString suggested = view.window()->windowTitle().trimmed();
    // Each character a file name cannot hold becomes '_': a title "Stock: A/B" suggests "Stock_
    // A_B.csv", and a blank title suggests "Export.csv".
    for (const QChar c : QStringLiteral("/\\:*?\"<>|"))
        suggested.replace(c, QLatin1Char('_'));
    suggested = (suggested.isEmpty() ? QStringLiteral("Export") : suggested) + QStringLiteral(".csv");
    QString path = fileDialogs().saveFileName(&view, QStringLiteral("Export to CSV"), suggested,
                                              QStringLiteral("CSV files (*.csv)"));
    if (path.isEmpty())
        return;
    // A name typed without an extension gets ".csv"; a name with any other extension is kept as
    // typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    const QList<int> columns = shownColumns(view);
    try {
        TLongWork work(&view, QStringLiteral("Exporting to %1...").arg(QFileInfo(path).fileName()));
        // run catches Cancelled itself and returns false, so only a failed write reaches the
        // message below.
        work.run([&](const Progress& progress) { writeGridCsv(*model, columns, path, progress); });
    } catch (const Error& error) {
        messageBoxes().error(error.message());
    }
}

} // namespace brl
