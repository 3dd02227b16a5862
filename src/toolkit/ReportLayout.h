#pragma once

#include "toolkit/Report.h"
#include "toolkit/ReportPage.h"

#include <QDateTime>
#include <QHash>

#include <deque>
#include <functional>
#include <optional>
#include <unordered_set>

namespace brl {

// What a before-print hook sees and may change.
class BandContext {
public:
    BandContext(const Row& row, int pageNumber, bool atEnd)
        : m_row(row), m_pageNumber(pageNumber), m_atEnd(atEnd) {}

    const Row& row() const { return m_row; }
    int pageNumber() const { return m_pageNumber; }
    // True once the rows are used up: the summary, the last group footers and the last page's
    // footer.
    bool atEnd() const { return m_atEnd; }
    // Replaces the text of the named element for this printing.
    void setText(const QString& element, const QString& text) { m_texts.insert(element, text); }
    const QHash<QString, QString>& texts() const { return m_texts; }

private:
    const Row& m_row;
    int m_pageNumber;
    bool m_atEnd;
    QHash<QString, QString> m_texts;
};

// Turns a report and its rows into pages, one page at a time: it reads rows only as far as
// the next page needs, and forgets a page once handed out, so a report over a million rows runs
// in the memory of a few pages. Text is measured with the fonts the page will be printed in.
class ReportLayout {
public:
    ReportLayout(const Report& report, RowSource& rows, QDateTime printedAt = QDateTime::currentDateTime());
    ~ReportLayout();
    ReportLayout(const ReportLayout&) = delete;
    ReportLayout& operator=(const ReportLayout&) = delete;

    // The next page, or nothing after the last one. Throws Error when the first row of the
    // report, or of a sub-detail, lacks a field an element shows (checkReportFields).
    std::optional<Page> nextPage();

private:
    struct Measure;
    void advance();
    void startRow(const Row& row);
    void finishRows();
    void printSubDetails(const std::vector<SubDetail>& subs, const Row& master);
    bool place(const Band& band, const Row& row, bool atEnd = false);
    void placeOn(const Band& band, const Row& row, const QHash<QString, QString>& texts,
                 double height);
    static bool placeBarcode(PageItem& item, const ReportElement& element, const QString& text);
    double heightOf(const Band& band, const Row& row, const QHash<QString, QString>& texts) const;
    QString textOf(const ReportElement& element, const Row& row,
                   const QHash<QString, QString>& texts) const;
    ReportFont fontOf(const ReportElement& element) const;
    void ensurePage(const Row& row);
    void newPage(const Row& row);
    void finishPage(bool last);
    double bodyBottom() const;
    double footerHeight(const Row& row, int pageNumber);

    const Report& m_report;
    RowSource& m_rows;
    QDateTime m_printedAt;
    std::unique_ptr<Measure> m_measure;

    std::deque<Page> m_ready;
    std::optional<Page> m_page;
    double m_y = 0;               // next free position, from the paper's top
    double m_footerReserve = 0;   // room kept for the page footer at the page's foot
    bool m_bodyOnPage = false;    // something besides the page's own headers is on it
    int m_pageCount = 0;
    bool m_done = false;
    bool m_placingHeaders = false;
    std::optional<Row> m_previous;
    bool m_atEnd = false;
    std::unordered_set<const SubDetail*> m_checkedSubDetails;
};

// Lays out the whole report, handing each page to the sink as soon as it is made. Returns the
// number of pages. Throws Error as ReportLayout::nextPage does.
int layoutReport(const Report& report, RowSource& rows, const std::function<void(Page&&)>& sink,
                 QDateTime printedAt = QDateTime::currentDateTime());

} // namespace brl
