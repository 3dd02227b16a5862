#pragma once

#include "toolkit/ReportLayout.h"

#include <QDateTime>
#include <QStringList>

#include <vector>

namespace brl::test {

// Reports laid out whole into pages, for tests that look at what a report prints.

// The moment most report tests print at: their footers show it.
inline const QDateTime ReportPrintedAt(QDate(2005, 3, 15), QTime(9, 30, 0));

inline std::vector<Page> layOut(const Report& report, RowSource& rows,
                                const QDateTime& printedAt = ReportPrintedAt) {
    std::vector<Page> pages;
    layoutReport(report, rows, [&](Page&& page) { pages.push_back(std::move(page)); }, printedAt);
    return pages;
}

inline std::vector<Page> layOut(const Report& report, const RowOpener& rows,
                                const QDateTime& printedAt = ReportPrintedAt) {
    const std::unique_ptr<RowSource> source = rows();
    return layOut(report, *source, printedAt);
}

// The texts of one band over all pages, in order.
inline QStringList texts(const std::vector<Page>& pages, const QString& band) {
    QStringList all;
    for (const Page& page : pages)
        all << page.texts(band);
    return all;
}

} // namespace brl::test
