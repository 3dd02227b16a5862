#pragma once

#include "toolkit/core/RowSource.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <deque>
#include <functional>
#include <list>
#include <vector>

namespace brl {

class BandContext;

// Everything on a report is measured in millimetres from the top left corner of its band
// (inside the page margins); fonts in points.

struct ReportFont {
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

enum class Align { Left, Center, Right };

// What a text element shows after its fixed text.
enum class TextSource {
    Fixed,           // only the fixed text
    Field,           // the value of a field of the current row
    Computed,        // a function of the current row
    PageNumber,      // the number of the page being printed
    PrintedDate,     // the date the report started, mm/dd/yyyy
    PrintedDateTime, // the date and time the report started
};

struct ReportElement {
    enum class Kind { Text, Line, Box, Barcode };

    Kind kind = Kind::Text;
    QString name;      // for hooks and tests; may be empty
    QRectF rect;       // band-relative, mm; a Line runs from the top left to the bottom right
    // Text
    QString text;      // the fixed text, or what goes before a field, number or date
    TextSource source = TextSource::Fixed;
    QString field;
    std::function<QString(const Row&)> compute;
    ReportFont font;   // empty family: the report's body font
    bool useBodyFont = true;
    QColor color = Qt::black;
    Align align = Align::Left;
    bool wrap = false; // false cuts the text at the element's edge; true grows the band
    // Barcode: a Code 128 of the text as a Text element would print it (the source, field or
    // computation above), at its scanning size inside rect, placed by align. When the symbol
    // with its quiet zones does not fit rect, or there is no text, the page leaves it out.
    // Line and Box, and a frame drawn round a text
    double penWidth = 0;  // mm; 0 draws no frame round a text
    QColor fill;          // invalid: no fill

    // Chainable adjustments for readable report definitions.
    ReportElement& bold(bool on = true) { useBodyFont = false; font.bold = on; return *this; }
    ReportElement& italic(bool on = true) { useBodyFont = false; font.italic = on; return *this; }
    ReportElement& underline(bool on = true) { useBodyFont = false; font.underline = on; return *this; }
    ReportElement& size(double points) { useBodyFont = false; font.pointSize = points; return *this; }
    ReportElement& family(const QString& name) { useBodyFont = false; font.family = name; return *this; }
    ReportElement& aligned(Align a) { align = a; return *this; }
    ReportElement& colored(const QColor& c) { color = c; return *this; }
    ReportElement& wrapped(bool on = true) { wrap = on; return *this; }
    ReportElement& framed(double widthMm) { penWidth = widthMm; return *this; }
    ReportElement& named(const QString& n) { name = n; return *this; }
};

// A hook run just before a band prints. It may change the text of the band's elements for this
// printing (BandContext::setText); answering false suppresses the band (and its children).
// The page footer's hook also runs when a page begins, to measure the room the footer needs.
using BeforePrint = std::function<bool(BandContext&)>;

struct Band {
    QString name;
    double height = 0;         // mm; wrapped texts may make a printed band taller
    bool enabled = false;      // switched on by adding anything or by hand
    QColor background;         // invalid: none (black bands with white text, silver bands)
    // Containers that never move what they hold: the adders hand out references that report
    // definitions keep while they add more.
    std::deque<ReportElement> elements;
    BeforePrint beforePrint;
    std::list<Band> children; // print right after this band, when it printed

    // Each adder answers the new element, which stays where it is for the band's lifetime. A
    // field element is named after its field; a second element on the same field of the band
    // gets "field_2", a third "field_3", so a hook reaches each one on its own.

    ReportElement& text(const QRectF& rect, const QString& text);
    ReportElement& field(const QRectF& rect, const QString& field, const QString& prefix = {});
    ReportElement& computed(const QRectF& rect, std::function<QString(const Row&)> compute);
    ReportElement& pageNumber(const QRectF& rect, const QString& prefix = {});
    ReportElement& printedDate(const QRectF& rect, const QString& prefix = {});
    ReportElement& printedDateTime(const QRectF& rect, const QString& prefix = {});
    // A rule from (x1, y1) to (x2, y2).
    ReportElement& rule(double x1, double y1, double x2, double y2, double widthMm = 0.25);
    // A barcode of the computed text (see ReportElement::Kind::Barcode).
    ReportElement& barcode(const QRectF& rect, std::function<QString(const Row&)> compute);
    // An empty box (a frame); filled when fill is set.
    ReportElement& box(const QRectF& rect, double widthMm = 0.25);
    Band& child(const QString& name, double height);
    Band& shown(double bandHeight);
};

// A group on one field: its header prints before the first row of each run of equal values,
// its footer after the last.
struct ReportGroup {
    QString field;
    bool newPage = false; // every group after the first starts on a new page
    Band header;
    Band footer;
};

// Rows of a linked data set printed under each row of its master.
struct SubDetail {
    QString name;
    // Opens the rows belonging to the master row.
    std::function<std::unique_ptr<RowSource>(const Row& master)> open;
    Band header; // before the first row, only when there are rows
    Band detail;
    Band footer; // after the last row, only when there were rows
    std::vector<SubDetail> subDetails; // nested under each of this one's rows
};

// A column of a report's CSV file given by the report itself, where the detail band alone does
// not say it (values printed in a group header, headings printed on another band).
struct ReportCsvField {
    QString title;
    std::function<QString(const Row&)> value;
};

struct PageSetup {
    QSizeF paper{215.9, 279.4}; // US Letter, portrait
    double marginLeft = 12.7;
    double marginTop = 12.7;
    double marginRight = 12.7;
    double marginBottom = 12.7;
    ReportFont bodyFont;        // Arial 10 pt

    void setMargins(double mm) { marginLeft = marginTop = marginRight = marginBottom = mm; }
    double contentWidth() const { return paper.width() - marginLeft - marginRight; }
};

// A banded report: what prints where. Rows come separately (a RowSource), so one definition
// prints any number of times.
struct Report {
    QString title;               // the document's name for the printer and the PDF
    PageSetup page;
    Band titleBand;              // first page only, under the page header
    Band pageHeader;             // top of every page
    Band columnHeader;           // every page, under the page header (and the title)
    std::vector<ReportGroup> groups; // outermost first
    Band detail;                 // once per row
    std::vector<SubDetail> subDetails;
    Band summary;                // after the last row
    Band pageFooter;             // bottom of every page
    bool footerOnLastPage = true;
    bool printIfEmpty = false;   // with no rows: one page with the fixed bands, or no page
    std::vector<ReportCsvField> csvColumns; // the CSV file's columns; empty: the detail band's

    static constexpr double TitlePointSize = 18;
};

// Throws Error, naming the report, the element and the field, when a text or barcode element
// of a band that prints the report's own rows shows a field that `first`, the first of those
// rows, does not have: such an element would print blank on every row.
void checkReportFields(const Report& report, const Row& first);
// The same for the bands of one sub-detail, against the first of its rows.
void checkSubDetailFields(const Report& report, const SubDetail& sub, const Row& first);

// Light grey of heading bands.
inline const QColor SilverBand{192, 192, 192};

} // namespace brl
