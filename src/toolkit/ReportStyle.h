#pragma once

#include "toolkit/Report.h"

#include <QSizeF>
#include <QString>

namespace brl {

// Where a report's title prints.
enum class TitlePlace {
    None,      // the report places its own title, or has none
    FirstPage, // in the title band, under the page header of the first page
    EveryPage, // at the top of the page header, on every page
};

// The title: one line centred across the page, in an element named "title".
struct ReportTitleStyle {
    TitlePlace place = TitlePlace::FirstPage;
    QString bandName;        // empty: "title" in the title band, "header" in the page header
    double bandHeight = 12;  // mm; the report may add more to the band and change it
    double top = 1;          // mm from the band's top
    double height = 9;       // mm
    double points = Report::TitlePointSize;
    bool bold = false;
};

// The page footer ("footer" band): a rule along its top, the printing moment at the left
// ("printed") and "Page n" at the right ("page").
struct ReportFooterStyle {
    double height = 8;       // mm
    double ruleAt = 0.5;     // mm from the band's top
    double lineHeight = 5;   // mm, of its texts (1.5 mm under the band's top)
    bool printed = true;     // the date and time the report started
    QString printedPrefix;
    double printedWidth = 100;
    bool pageNumber = true;
    bool onLastPage = true;
};

// The look of a report's pages: paper, margins, title and footer.
struct ReportStyle {
    QSizeF paper{215.9, 279.4}; // US Letter, portrait
    double margin = 12.7;       // on all four sides, mm
    ReportTitleStyle title;
    ReportFooterStyle footer;
};

// Gives the report its title, paper, margins, title element and page footer as the style says.
// The report fills its own headings, rows and any more it wants in the title's band.
void FrameReport(Report& report, const QString& title, const ReportStyle& style);

// The title alone, in the band its style names; answers that band. The page's width must be
// set first.
Band& FrameTitle(Report& report, const ReportTitleStyle& style);

// The page footer alone. The page's width must be set first.
void FrameFooter(Report& report, const ReportFooterStyle& style);

} // namespace brl
