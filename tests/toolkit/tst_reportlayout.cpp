// Layout of banded reports into pages, checked without painting.
#include "toolkit/ReportLayout.h"
#include "toolkit/ReportStyle.h"
#include "toolkit/core/Error.h"

#include <QtTest>

using namespace brl;

namespace {

// A fixed time for every layout, so footers read "03/15/2005 2:07:09 PM" whatever the clock says;
// 14:07 prints as 2:07 PM.
const QDateTime PrintedAt(QDate(2005, 3, 15), QTime(14, 7, 9));

// Rows (dealer, item) numbered from 1.
std::unique_ptr<RowSource> rows(const std::vector<std::pair<QString, int>>& list) {
    // Each pair becomes one row under the columns Dealer and Item, in the order given.
    std::vector<QVariantList> values;
    for (const auto& [dealer, item] : list)
        values.push_back({dealer, item});
    return std::make_unique<ListRowSource>(QStringList{"Dealer", "Item"}, std::move(values));
}

// Items run from `from` to `from + count - 1`, all under one dealer: numbered("A", 3) gives (A,1),
// (A,2), (A,3).
std::vector<std::pair<QString, int>> numbered(const QString& dealer, int count, int from = 1) {
    std::vector<std::pair<QString, int>> list;
    for (int i = 0; i < count; ++i)
        list.emplace_back(dealer, from + i);
    return list;
}

// A plain report: 10 mm margins, 5 mm lines, 10 mm footer; a page holds
// (279.4 - 20 - 10 - 8 header) / 5 = 48 lines.
Report listReport() {
    Report report;
    report.title = "List";
    // Margins of 10 mm on every side give the 20 in the page-count sum above.
    report.page.setMargins(10);
    report.pageHeader.name = "pageHeader";
    report.pageHeader.shown(8).text({0, 0, 100, 8}, "Heading");
    report.detail.name = "detail";
    report.detail.shown(5).field({0, 0, 50, 5}, "Item");
    report.pageFooter.name = "footer";
    // Footer items are named so tests can find them with Page::item. The page number follows the
    // "Page " prefix, as in "Page 3".
    report.pageFooter.shown(10).pageNumber({150, 2, 45, 6}, "Page ").named("pageNo");
    report.pageFooter.printedDateTime({0, 2, 80, 6}, "Printed ").named("printed");
    return report;
}

// Collects pages in the order the callback receives them. PrintedAt stands in for the current
// time.
std::vector<Page> layOut(const Report& report, RowSource& source) {
    std::vector<Page> pages;
    layoutReport(report, source, [&](Page&& page) { pages.push_back(std::move(page)); }, PrintedAt);
    return pages;
}

} // namespace

class TestReportLayout : public QObject {
    Q_OBJECT
private slots:
    void pageBreaksAndNumbers_data();
    void pageBreaksAndNumbers();
    void footerOnLastPage();
    void groupsStartNewPages();
    void hooksSuppressAndSetTexts();
    void subDetailsNest();
    void emptyReport_data();
    void emptyReport();
    void wrappedTextGrowsBand();
    void pagesComeOneAtATime();
    void referencesSurviveMoreAdds();
    void elementsOnOneFieldHaveTheirOwnNames();
    void wrappedFooterKeepsTheBodyAbove();
    void missingFieldIsAnError_data();
    void missingFieldIsAnError();
    void groupOnMissingFieldIsAnError();
    void fieldsTheRowsHavePass();
    void frameStyle_data();
    void frameStyle();
};

void TestReportLayout::pageBreaksAndNumbers_data() {
    // 48 lines fill a page, so 49 rows put one row on page 2. 100 rows give 48 + 48 + 4: three
    // pages with 4 on the last.
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("onLastPage");
    QTest::newRow("one row") << 1 << 1 << 1;
    QTest::newRow("exactly one page") << 48 << 1 << 48;
    QTest::newRow("one row over") << 49 << 2 << 1;
    QTest::newRow("three pages") << 100 << 3 << 4;
}

void TestReportLayout::pageBreaksAndNumbers() {
    QFETCH(int, rows);
    QFETCH(int, pages);
    QFETCH(int, onLastPage);
    const Report report = listReport();
    // `::rows` reaches the helper, because the fetched int named rows hides it inside this slot.
    auto source = ::rows(numbered("A", rows));
    const std::vector<Page> laidOut = layOut(report, *source);
    QCOMPARE(int(laidOut.size()), pages);
    // 279.4 − 10 bottom margin − 10 footer = 259.4 mm is the lowest a detail row may reach; the
    // 1e-6 allows for rounding.
    for (const Page& page : laidOut) {
        // Every page has its header, and its own number in the footer.
        QCOMPARE(page.bands.front(), QString("pageHeader"));
        QCOMPARE(page.item("pageNo")->text, QString("Page %1").arg(page.number));
        QCOMPARE(page.item("printed")->text, QString("Printed 03/15/2005 2:07:09 PM"));
        // Nothing runs into the footer.
        for (const PageItem& item : page.items)
            if (item.band == "detail")
                QVERIFY(item.rect.bottom() <= 279.4 - 10 - 10 + 1e-6);
    }
    // For 100 rows, the last page holds 4 detail texts, and the last one reads "100".
    QCOMPARE(laidOut.back().texts("detail").size(), onLastPage);
    // The rows follow each other across pages without loss.
    QCOMPARE(laidOut.back().texts("detail").last(), QString::number(rows));
}

void TestReportLayout::footerOnLastPage() {
    Report report = listReport();
    // 60 rows need two pages (48 + 12). The source is rebuilt before the second layout, because
    // the first layout read all its rows.
    auto source = rows(numbered("A", 60));
    QVERIFY(layOut(report, *source).back().item("pageNo"));

    report.footerOnLastPage = false;
    source = rows(numbered("A", 60));
    const std::vector<Page> pages = layOut(report, *source);
    // With footerOnLastPage false, only the last page lacks the footer; the first keeps it.
    QVERIFY(pages.front().item("pageNo"));
    QVERIFY(!pages.back().item("pageNo"));
}

void TestReportLayout::groupsStartNewPages() {
    Report report = listReport();
    report.titleBand.name = "title";
    report.titleBand.shown(10).text({0, 0, 100, 10}, "Title").size(18);
    ReportGroup group;
    group.field = "Dealer";
    group.newPage = true;
    group.header.name = "dealer";
    group.header.shown(6).field({0, 0, 100, 6}, "Dealer");
    group.footer.name = "dealerEnd";
    // The computed footer reads Dealer from the row it is handed. "End of ACME" on page 1 shows
    // that row is still ACME's, not the BETA row that ended the group.
    group.footer.shown(6).computed({0, 0, 100, 6}, [](const Row& row) {
        return "End of " + row.value("Dealer").toString();
    });
    report.groups.push_back(group);

    // Dealers of 3, 2 and 1 rows. With newPage set, each dealer gets a page of its own.
    auto list = numbered("ACME", 3);
    for (const auto& row : numbered("BETA", 2))
        list.push_back(row);
    list.emplace_back("CARS", 1);
    auto source = rows(list);
    const std::vector<Page> pages = layOut(report, *source);
    QCOMPARE(int(pages.size()), 3);
    QCOMPARE(pages[0].texts("dealer"), QStringList{"ACME"});
    QCOMPARE(pages[0].texts("detail"), (QStringList{"1", "2", "3"}));
    // The footer closes each group with the group's own values, before the next page starts.
    QCOMPARE(pages[0].texts("dealerEnd"), QStringList{"End of ACME"});
    QCOMPARE(pages[1].texts("dealer"), QStringList{"BETA"});
    QCOMPARE(pages[2].texts("dealerEnd"), QStringList{"End of CARS"});
    // The title is on the first page only; the page header on all.
    QCOMPARE(pages[0].texts("title"), QStringList{"Title"});
    QVERIFY(pages[1].texts("title").isEmpty());
    QCOMPARE(pages[2].item("pageNo")->text, QString("Page 3"));

    // Without newPage the groups run on.
    report.groups[0].newPage = false;
    source = rows(list);
    // Six detail lines plus headers and footers fit on one page once the groups stop breaking.
    QCOMPARE(int(layOut(report, *source).size()), 1);
}

void TestReportLayout::hooksSuppressAndSetTexts() {
    Report report = listReport();
    // Odd items are suppressed; even ones get a computed label and a child band.
    report.detail.text({60, 0, 50, 5}, "").named("half");
    report.detail.child("note", 5).text({0, 0, 50, 5}, "note");
    // Returning false from beforePrint drops the band for that row. Returning true prints it, with
    // any texts set through the context by element name.
    report.detail.beforePrint = [](BandContext& context) {
        const int item = context.row().value("Item").toInt();
        if (item % 2)
            return false;
        context.setText("half", QString("half %1").arg(item / 2));
        return true;
    };
    Band disabled;
    disabled.name = "off";
    disabled.shown(5).text({0, 0, 10, 5}, "never");
    // A disabled summary prints nothing even though it holds a text; "off" is checked below.
    disabled.enabled = false;
    report.summary = disabled;
    auto source = rows(numbered("A", 6));
    const std::vector<Page> pages = layOut(report, *source);
    QCOMPARE(int(pages.size()), 1);
    // Only rows 2, 4 and 6 print, each giving its Item and then its "half" text: item 4 gives
    // "half 2".
    QCOMPARE(pages[0].texts("detail"), (QStringList{"2", "half 1", "4", "half 2", "6", "half 3"}));
    QCOMPARE(pages[0].texts("note").size(), 3); // children go with their printed parent only
    QVERIFY(pages[0].texts("off").isEmpty());
    // The suppressed rows take no room: the third printed row sits 4 lines below the first.
    const auto detailTops = [&] {
        QList<double> tops;
        for (const PageItem& item : pages[0].items)
            if (item.band == "detail" && item.name == "Item")
                tops.append(item.rect.top());
        return tops;
    }();
    QCOMPARE(detailTops[2] - detailTops[0], 20.0);
}

void TestReportLayout::subDetailsNest() {
    // Dealers -> groups -> items, each level opened from its master's row.
    Report report = listReport();
    // The list detail is renamed and its only element switched from Item to Dealer, so it prints
    // the dealer's name.
    report.detail.name = "dealer";
    report.detail.elements.front().field = "Dealer";
    SubDetail groups;
    groups.open = [](const Row& dealer) {
        // "EMPTY" opens no group rows. Any other dealer gets two, such as "ACME/1" and "ACME/2".
        const int count = dealer.value("Dealer").toString() == "EMPTY" ? 0 : 2;
        std::vector<QVariantList> values;
        for (int g = 1; g <= count; ++g)
            values.push_back({dealer.value("Dealer").toString() + "/" + QString::number(g)});
        return std::make_unique<ListRowSource>(QStringList{"Group"}, std::move(values));
    };
    groups.header.name = "groupHeads";
    groups.header.shown(5).text({0, 0, 50, 5}, "Groups:");
    groups.detail.name = "group";
    groups.detail.shown(5).field({5, 0, 50, 5}, "Group");
    SubDetail items;
    // Each group row opens two item rows, "-a" and "-b" appended to the group's name.
    items.open = [](const Row& group) {
        std::vector<QVariantList> values{{group.value("Group").toString() + "-a"},
                                         {group.value("Group").toString() + "-b"}};
        return std::make_unique<ListRowSource>(QStringList{"Serial"}, std::move(values));
    };
    items.detail.name = "item";
    items.detail.shown(5).field({10, 0, 50, 5}, "Serial");
    // items sits inside groups, which sits inside the detail. Each open function receives the
    // current row of the level above.
    groups.subDetails.push_back(items);
    report.subDetails.push_back(groups);

    auto source = rows({{"ACME", 1}, {"EMPTY", 2}});
    const std::vector<Page> pages = layOut(report, *source);
    QCOMPARE(int(pages.size()), 1);
    QCOMPARE(pages[0].texts("group"), (QStringList{"ACME/1", "ACME/2"}));
    QCOMPARE(pages[0].texts("item"),
             (QStringList{"ACME/1-a", "ACME/1-b", "ACME/2-a", "ACME/2-b"}));
    // Order on the page: dealer, header, group, its items, next group, its items, next dealer;
    // a dealer without groups gets no header.
    QCOMPARE(pages[0].bands,
             (std::vector<QString>{"pageHeader", "dealer", "groupHeads", "group", "item", "item",
                                   "group", "item", "item", "dealer", "footer"}));
}

void TestReportLayout::emptyReport_data() {
    // With printIfEmpty true, an empty source still gives one page; with false, none.
    QTest::addColumn<bool>("printIfEmpty");
    QTest::addColumn<int>("pages");
    QTest::newRow("prints when empty") << true << 1;
    QTest::newRow("nothing when empty") << false << 0;
}

void TestReportLayout::emptyReport() {
    QFETCH(bool, printIfEmpty);
    QFETCH(int, pages);
    Report report = listReport();
    report.printIfEmpty = printIfEmpty;
    report.titleBand.name = "title";
    report.titleBand.shown(10).text({0, 0, 100, 10}, "Nothing here");
    report.columnHeader.name = "headings";
    report.columnHeader.shown(6).text({0, 0, 100, 6}, "Item");
    auto source = rows({});
    const std::vector<Page> laidOut = layOut(report, *source);
    QCOMPARE(int(laidOut.size()), pages);
    if (pages == 1) {
        // The empty page still carries the page header, title, column header and footer, in that
        // order, and is numbered "Page 1".
        QCOMPARE(laidOut[0].bands,
                 (std::vector<QString>{"pageHeader", "title", "headings", "footer"}));
        QCOMPARE(laidOut[0].item("pageNo")->text, QString("Page 1"));
    }
}

void TestReportLayout::wrappedTextGrowsBand() {
    Report report = listReport();
    // The detail's element now reads the field Text, is named Text and wraps within 30 mm. The
    // source has only the Text column.
    report.detail.elements.front().field = "Text";
    report.detail.elements.front().named("Text").wrapped();
    report.detail.elements.front().rect = {0, 0, 30, 5};
    report.detail.child("after", 5).text({0, 0, 30, 5}, "after");
    const QString longText = "several words that cannot fit on one line of thirty millimetres";
    ListRowSource source({"Text"}, {{longText}, {"short"}});
    const std::vector<Page> pages = layOut(report, source);
    // The long row comes first in the source, so this is the item that must have grown; the
    // "short" row would not exceed 10 mm.
    const PageItem* first = pages[0].item("Text");
    QVERIFY(first->rect.height() > 10); // at least three lines of 10 pt
    double afterTop = 0;
    // The first "after" item belongs to the first row. It starts exactly at the bottom of the
    // grown text, so the band followed the wrapped height rather than its declared 5 mm.
    for (const PageItem& item : pages[0].items)
        if (item.band == "after") {
            afterTop = item.rect.top();
            break;
        }
    QCOMPARE(afterTop, first->rect.bottom());
}

void TestReportLayout::pagesComeOneAtATime() {
    // The layout reads only as many rows as the next page needs.
    const Report report = listReport();
    int read = 0;
    // read counts the rows handed out. The source could give a million, so reading ahead would
    // show as a count far above one page.
    FunctionRowSource source([&]() -> std::optional<Row> {
        if (read == 1000000)
            return std::nullopt;
        ++read;
        return Row({"Item"}, {read});
    });
    ReportLayout layout(report, source, PrintedAt);
    const std::optional<Page> first = layout.nextPage();
    QVERIFY(first);
    QCOMPARE(read, 49); // 48 on the page, and the one that did not fit
    layout.nextPage();
    // The second page holds rows 49 to 96, row 49 having been held over, and reads row 97 to find
    // it does not fit: 49 + 48 = 97.
    QCOMPARE(read, 97);
}

void TestReportLayout::referencesSurviveMoreAdds() {
    // A definition keeps what an adder answered while it adds more; nothing may move under it.
    Report report = listReport();
    // References to an element and to a child band are taken first. Then 500 more elements and
    // children are added to both bands, and the references must still reach the same entries.
    Band& band = report.detail;
    ReportElement& first = band.text({0, 0, 10, 5}, "first");
    Band& firstChild = band.child("child1", 5);
    ReportElement& inChild = firstChild.text({0, 0, 10, 5}, "in child");
    for (int i = 0; i < 500; ++i) {
        band.text({0, 0, 10, 5}, QString::number(i));
        // The extra children are disabled, so they print nothing on the page.
        band.child(QString("more%1").arg(i), 0).shown(0).enabled = false;
        firstChild.text({0, 0, 10, 5}, QString::number(i));
    }
    first.named("first").bold();
    inChild.named("inChild");
    firstChild.height = 7;
    // Index 1, because elements[0] is the Item field listReport put there.
    QCOMPARE(band.elements[1].name, QString("first"));
    QVERIFY(band.elements[1].font.bold);
    // front() is child1, the first child added.
    QCOMPARE(band.children.front().height, 7.0);
    QCOMPARE(band.children.front().elements.front().name, QString("inChild"));
    // The report made this way still lays out, child included.
    ListRowSource source({"Item"}, {{1}});
    const std::vector<Page> pages = layOut(report, source);
    QVERIFY(pages[0].item("inChild"));
}

void TestReportLayout::elementsOnOneFieldHaveTheirOwnNames() {
    Report report = listReport(); // the detail already shows "Item" once
    // A field element is named after its field, and repeats get _2 and _3. "x" takes Item_4 by
    // hand, and the last field element gets Item_5.
    report.detail.field({60, 0, 30, 5}, "Item", "No. ");
    report.detail.field({100, 0, 30, 5}, "Item", "# ");
    report.detail.text({140, 0, 30, 5}, "x").named("Item_4");
    report.detail.field({170, 0, 20, 5}, "Item");
    QStringList names;
    for (const ReportElement& element : report.detail.elements)
        names.append(element.name);
    QCOMPARE(names, (QStringList{"Item", "Item_2", "Item_3", "Item_4", "Item_5"}));
    // A hook reaches each of them on its own.
    report.detail.beforePrint = [](BandContext& context) {
        // setText replaces the whole text of Item_2, prefix included, while Item_3 keeps "# "
        // before its value.
        context.setText("Item_2", "second");
        return true;
    };
    ListRowSource source({"Item"}, {{7}});
    const std::vector<Page> pages = layOut(report, source);
    QCOMPARE(pages[0].texts("detail"), (QStringList{"7", "second", "# 7", "x", "7"}));
}

void TestReportLayout::wrappedFooterKeepsTheBodyAbove() {
    // A footer declared 5 mm high whose text wraps to several lines: the body must stop above
    // the footer as printed, on every page.
    Report report = listReport();
    // A fresh band replaces the list footer, so these pages have no page number or printed time,
    // only the note.
    report.pageFooter = Band();
    report.pageFooter.name = "footer";
    report.pageFooter.shown(5)
        .text({0, 0, 40, 5},
              "A footer note long enough to wrap over several lines of forty millimetres")
        .named("note")
        .wrapped();
    // 200 rows make several pages, and each of them is checked.
    auto source = rows(numbered("A", 200));
    const std::vector<Page> pages = layOut(report, *source);
    QVERIFY(pages.size() > 1);
    for (const Page& page : pages) {
        const PageItem* note = page.item("note");
        QVERIFY(note);
        QVERIFY(note->rect.height() > 10); // it really wrapped
        // The note must end within the bottom margin: 279.4 − 10 = 269.4 mm.
        QVERIFY(note->rect.bottom() <= 279.4 - 10 + 1e-6);
        for (const PageItem& item : page.items)
            if (item.band == "detail")
                QVERIFY2(item.rect.bottom() <= note->rect.top() + 1e-6,
                         qPrintable(QString("page %1: row %2 overlaps the footer")
                                        .arg(page.number)
                                        .arg(item.text)));
    }
}

// Ways a report can name a field its rows (Dealer, Item) lack, each with the element the error
// must name.
using Breakage = std::function<void(Report&)>;
// Q_DECLARE_METATYPE lets the std::function and ReportStyle serve as columns of QTest data tables.
Q_DECLARE_METATYPE(Breakage)
Q_DECLARE_METATYPE(brl::ReportStyle)

void TestReportLayout::missingFieldIsAnError_data() {
    // Each row gives a change that adds an element naming an absent field, the wording that must
    // name the element, and the field.
    QTest::addColumn<Breakage>("breakage");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("field");
    // An element named by hand is reported by that name, "count", not by its field.
    QTest::newRow("detail, misspelt")
        << Breakage([](Report& r) { r.detail.field({60, 0, 40, 5}, "Itme").named("count"); })
        << "the element \"count\" of the band \"detail\"" << "Itme";
    // A field element without a set name is reported under its field's name, here "Note".
    QTest::newRow("band under the detail") << Breakage([](Report& r) {
        r.detail.child("note", 5).field({0, 0, 40, 5}, "Note");
    }) << "the element \"Note\" of the band \"note\"" << "Note";
    QTest::newRow("group header") << Breakage([](Report& r) {
        ReportGroup group;
        group.field = "Dealer";
        group.header.name = "dealerHead";
        group.header.field({0, 0, 40, 5}, "DealerName");
        r.groups.push_back(std::move(group));
    }) << "the element \"DealerName\" of the band \"dealerHead\"" << "DealerName";
    // Bands that print before any detail line still fail on the first row.
    QTest::newRow("page header") << Breakage([](Report& r) {
        // The page header prints before any detail, yet the check still fires on the first row.
        r.pageHeader.field({0, 0, 40, 5}, "Agency");
    }) << "the element \"Agency\" of the band \"pageHeader\"" << "Agency";
    QTest::newRow("page footer") << Breakage([](Report& r) {
        r.pageFooter.field({0, 0, 40, 5}, "Clerk", "Clerk: ");
    }) << "the element \"Clerk\" of the band \"footer\"" << "Clerk";
    // The barcode has no name, so the message falls back to "an element of the band".
    QTest::newRow("barcode of a field") << Breakage([](Report& r) {
        ReportElement code;
        code.kind = ReportElement::Kind::Barcode;
        code.source = TextSource::Field;
        code.field = "Serial";
        code.rect = {60, 0, 60, 10};
        r.detail.elements.push_back(code);
    }) << "an element of the band \"detail\"" << "Serial";
    // A sub-detail's bands are checked against its own rows, which lack the master's fields.
    QTest::newRow("sub-detail") << Breakage([](Report& r) {
        // The master's rows have Item, but the sub-detail's rows hold only Serial, so "Item" fails
        // there.
        SubDetail sub;
        sub.open = [](const Row&) {
            return std::make_unique<ListRowSource>(QStringList{"Serial"},
                                                   std::vector<QVariantList>{{"1AA001"}});
        };
        sub.detail.name = "serials";
        sub.detail.shown(5).field({5, 0, 40, 5}, "Serial");
        sub.detail.field({50, 0, 40, 5}, "Item");
        r.subDetails.push_back(std::move(sub));
    }) << "the element \"Item\" of the band \"serials\"" << "Item";
}

void TestReportLayout::missingFieldIsAnError() {
    QFETCH(Breakage, breakage);
    QFETCH(QString, element);
    QFETCH(QString, field);
    Report report = listReport();
    breakage(report);
    auto source = rows(numbered("A", 3));
    // Building the layout does not throw; the check fires in nextPage(), once the first row is at
    // hand.
    ReportLayout layout(report, *source, PrintedAt);
    try {
        layout.nextPage();
        QFAIL("laid out without complaint");
    } catch (const Error& error) {
        // The message names the report's title, the element and the field. arg(element, field)
        // fills %1 and %2 in one pass, so a % inside either text is not taken as a marker.
        QCOMPARE(error.message(), QString("The report \"List\" cannot be laid out: %1 shows the "
                                          "field \"%2\", which its rows do not have.")
                                      .arg(element, field));
    }
}

void TestReportLayout::groupOnMissingFieldIsAnError() {
    Report report = listReport();
    ReportGroup group;
    // A misspelt group field gets its own wording, "it groups on", because a group has no element
    // to name.
    group.field = "Delaer";
    report.groups.push_back(std::move(group));
    auto source = rows(numbered("A", 3));
    ReportLayout layout(report, *source, PrintedAt);
    try {
        layout.nextPage();
        QFAIL("laid out without complaint");
    } catch (const Error& error) {
        QCOMPARE(error.message(), QString("The report \"List\" cannot be laid out: it groups on "
                                          "the field \"Delaer\", which its rows do not have."));
    }
}

void TestReportLayout::fieldsTheRowsHavePass() {
    Report report = listReport();
    // Names match as the rows' values do: without regard to case.
    report.detail.field({60, 0, 40, 5}, "dealer").named("lower");
    // A band switched off never prints, so what it names does not matter.
    Band off;
    off.name = "off";
    off.field({0, 0, 40, 5}, "Nothing");
    off.enabled = false;
    report.summary = off;
    // Computed texts read what they like; an absent value is theirs to handle.
    report.detail.computed({110, 0, 40, 5}, [](const Row& row) {
        // The Extra column is absent, so every row gives "none".
        return row.has("Extra") ? QString("extra") : QString("none");
    }).named("computed");
    auto source = rows(numbered("A", 2));
    const std::vector<Page> pages = layOut(report, *source);
    // Each row gives its Item, then "A" through the lowercase "dealer" field, then "none".
    QCOMPARE(pages[0].texts("detail"), (QStringList{"1", "A", "none", "2", "A", "none"}));

    // Without rows there is nothing to check against: an empty report still prints its page.
    report.printIfEmpty = true;
    // Agency is absent from the rows, which would fail if there were any. With none, one page is
    // laid out.
    report.pageHeader.field({0, 0, 40, 5}, "Agency");
    auto none = rows({});
    QCOMPARE(int(layOut(report, *none).size()), 1);
}

void TestReportLayout::frameStyle_data() {
    // Each row gives a style, the titles expected on pages 1 and 2, and the footer texts of pages
    // 1 and 2.
    QTest::addColumn<ReportStyle>("style");
    QTest::addColumn<QStringList>("firstPageTitles");
    QTest::addColumn<QStringList>("secondPageTitles");
    QTest::addColumn<QStringList>("firstFooter");
    QTest::addColumn<QStringList>("lastFooter");

    // Default style apart from the prefix: title on the first page only, and a footer with the
    // printed time and page number on every page.
    ReportStyle list;
    list.footer.printedPrefix = "Printed ";
    QTest::newRow("title on the first page, full footer")
        << list << QStringList{"Styled"} << QStringList{}
        << QStringList{"Printed 03/15/2005 2:07:09 PM", "Page 1"}
        << QStringList{"Printed 03/15/2005 2:07:09 PM", "Page 2"};

    ReportStyle everyPage;
    everyPage.title.place = TitlePlace::EveryPage;
    everyPage.footer.printed = false;
    QTest::newRow("title on every page, page number only")
        << everyPage << QStringList{"Styled"} << QStringList{"Styled"} << QStringList{"Page 1"}
        << QStringList{"Page 2"};

    // With no page number and onLastPage false, page 1's footer holds only the printed time,
    // without a prefix, and page 2's holds nothing.
    ReportStyle bare;
    bare.title.place = TitlePlace::None;
    bare.footer.pageNumber = false;
    bare.footer.onLastPage = false;
    QTest::newRow("no title, no footer on the last page")
        << bare << QStringList{} << QStringList{} << QStringList{"03/15/2005 2:07:09 PM"}
        << QStringList{};
}

void TestReportLayout::frameStyle() {
    QFETCH(ReportStyle, style);
    QFETCH(QStringList, firstPageTitles);
    QFETCH(QStringList, secondPageTitles);
    QFETCH(QStringList, firstFooter);
    QFETCH(QStringList, lastFooter);
    // 20 mm margins on both sides leave 215.9 − 40 = 175.9 mm of content width.
    style.margin = 20;
    Report report;
    // FrameReport sets the title, the margins and the title and footer bands from the style. The
    // slot then adds only the detail.
    FrameReport(report, "Styled", style);
    QCOMPARE(report.title, QString("Styled"));
    QCOMPARE(report.page.contentWidth(), 215.9 - 40);
    report.detail.name = "detail";
    report.detail.shown(5).field({0, 0, 50, 5}, "Item");
    // 60 rows spread over two pages with these bands.
    auto source = rows(numbered("A", 60)); // two pages
    const std::vector<Page> pages = layOut(report, *source);
    QCOMPARE(int(pages.size()), 2);
    const auto titles = [](const Page& page) {
        QStringList found;
        for (const PageItem& item : page.items)
            if (item.name == "title")
                found << item.text;
        return found;
    };
    QCOMPARE(titles(pages[0]), firstPageTitles);
    QCOMPARE(titles(pages[1]), secondPageTitles);
    QCOMPARE(pages[0].texts("footer"), firstFooter);
    QCOMPARE(pages[1].texts("footer"), lastFooter);
    if (const PageItem* title = pages[0].item("title")) {
        // Centred across the page between the margins, in its size.
        QCOMPARE(title->rect.left(), 20.0);
        QCOMPARE(title->rect.width(), 215.9 - 40);
        QCOMPARE(title->align, Align::Center);
        QCOMPARE(title->font.pointSize, Report::TitlePointSize);
    }
    // The footer's rule runs between the margins.
    const auto rule = std::find_if(pages[0].items.begin(), pages[0].items.end(), [](const PageItem& item) {
        // Finds the footer's rule among page 1's items: the first Line item of the footer band.
        return item.band == "footer" && item.kind == PageItem::Kind::Line;
    });
    QVERIFY(rule != pages[0].items.end());
    // The rule runs from 20 mm to 215.9 − 20 = 195.9 mm.
    QCOMPARE(rule->rect.left(), 20.0);
    QCOMPARE(rule->rect.right(), 215.9 - 20);
}

QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
