// Layout of banded reports into pages, checked without painting.
#include "toolkit/ReportLayout.h"

#include <QtTest>

using namespace brl;

namespace {

const QDateTime PrintedAt(QDate(2005, 3, 15), QTime(14, 7, 9));

// Rows (dealer, item) numbered from 1.
std::unique_ptr<RowSource> rows(const std::vector<std::pair<QString, int>>& list) {
    std::vector<QVariantList> values;
    for (const auto& [dealer, item] : list)
        values.push_back({dealer, item});
    return std::make_unique<ListRowSource>(QStringList{"Dealer", "Item"}, std::move(values));
}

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
    report.page.setMargins(10);
    report.pageHeader.name = "pageHeader";
    report.pageHeader.shown(8).text({0, 0, 100, 8}, "Heading");
    report.detail.name = "detail";
    report.detail.shown(5).field({0, 0, 50, 5}, "Item");
    report.pageFooter.name = "footer";
    report.pageFooter.shown(10).pageNumber({150, 2, 45, 6}, "Page ").named("pageNo");
    report.pageFooter.printedDateTime({0, 2, 80, 6}, "Printed ").named("printed");
    return report;
}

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
};

void TestReportLayout::pageBreaksAndNumbers_data() {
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
    auto source = ::rows(numbered("A", rows));
    const std::vector<Page> laidOut = layOut(report, *source);
    QCOMPARE(int(laidOut.size()), pages);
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
    QCOMPARE(laidOut.back().texts("detail").size(), onLastPage);
    // The rows follow each other across pages without loss.
    QCOMPARE(laidOut.back().texts("detail").last(), QString::number(rows));
}

void TestReportLayout::footerOnLastPage() {
    Report report = listReport();
    auto source = rows(numbered("A", 60));
    QVERIFY(layOut(report, *source).back().item("pageNo"));

    report.footerOnLastPage = false;
    source = rows(numbered("A", 60));
    const std::vector<Page> pages = layOut(report, *source);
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
    group.footer.shown(6).computed({0, 0, 100, 6}, [](const Row& row) {
        return "End of " + row.value("Dealer").toString();
    });
    report.groups.push_back(group);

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
    QCOMPARE(int(layOut(report, *source).size()), 1);
}

void TestReportLayout::hooksSuppressAndSetTexts() {
    Report report = listReport();
    // Odd items are suppressed; even ones get a computed label and a child band.
    report.detail.text({60, 0, 50, 5}, "").named("half");
    report.detail.child("note", 5).text({0, 0, 50, 5}, "note");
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
    disabled.enabled = false;
    report.summary = disabled;
    auto source = rows(numbered("A", 6));
    const std::vector<Page> pages = layOut(report, *source);
    QCOMPARE(int(pages.size()), 1);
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
    report.detail.name = "dealer";
    report.detail.elements.front().field = "Dealer";
    SubDetail groups;
    groups.open = [](const Row& dealer) {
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
    items.open = [](const Row& group) {
        std::vector<QVariantList> values{{group.value("Group").toString() + "-a"},
                                         {group.value("Group").toString() + "-b"}};
        return std::make_unique<ListRowSource>(QStringList{"Serial"}, std::move(values));
    };
    items.detail.name = "item";
    items.detail.shown(5).field({10, 0, 50, 5}, "Serial");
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
        QCOMPARE(laidOut[0].bands,
                 (std::vector<QString>{"pageHeader", "title", "headings", "footer"}));
        QCOMPARE(laidOut[0].item("pageNo")->text, QString("Page 1"));
    }
}

void TestReportLayout::wrappedTextGrowsBand() {
    Report report = listReport();
    report.detail.elements.front().field = "Text";
    report.detail.elements.front().named("Text").wrapped();
    report.detail.elements.front().rect = {0, 0, 30, 5};
    report.detail.child("after", 5).text({0, 0, 30, 5}, "after");
    const QString longText = "several words that cannot fit on one line of thirty millimetres";
    ListRowSource source({"Text"}, {{longText}, {"short"}});
    const std::vector<Page> pages = layOut(report, source);
    const PageItem* first = pages[0].item("Text");
    QVERIFY(first->rect.height() > 10); // at least three lines of 10 pt
    double afterTop = 0;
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
    QCOMPARE(read, 97);
}

void TestReportLayout::referencesSurviveMoreAdds() {
    // A definition keeps what an adder answered while it adds more; nothing may move under it.
    Report report = listReport();
    Band& band = report.detail;
    ReportElement& first = band.text({0, 0, 10, 5}, "first");
    Band& firstChild = band.child("child1", 5);
    ReportElement& inChild = firstChild.text({0, 0, 10, 5}, "in child");
    for (int i = 0; i < 500; ++i) {
        band.text({0, 0, 10, 5}, QString::number(i));
        band.child(QString("more%1").arg(i), 0).shown(0).enabled = false;
        firstChild.text({0, 0, 10, 5}, QString::number(i));
    }
    first.named("first").bold();
    inChild.named("inChild");
    firstChild.height = 7;
    QCOMPARE(band.elements[1].name, QString("first"));
    QVERIFY(band.elements[1].font.bold);
    QCOMPARE(band.children.front().height, 7.0);
    QCOMPARE(band.children.front().elements.front().name, QString("inChild"));
    // The report made this way still lays out, child included.
    ListRowSource source({"Item"}, {{1}});
    const std::vector<Page> pages = layOut(report, source);
    QVERIFY(pages[0].item("inChild"));
}

void TestReportLayout::elementsOnOneFieldHaveTheirOwnNames() {
    Report report = listReport(); // the detail already shows "Item" once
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
    report.pageFooter = Band();
    report.pageFooter.name = "footer";
    report.pageFooter.shown(5)
        .text({0, 0, 40, 5},
              "A footer note long enough to wrap over several lines of forty millimetres")
        .named("note")
        .wrapped();
    auto source = rows(numbered("A", 200));
    const std::vector<Page> pages = layOut(report, *source);
    QVERIFY(pages.size() > 1);
    for (const Page& page : pages) {
        const PageItem* note = page.item("note");
        QVERIFY(note);
        QVERIFY(note->rect.height() > 10); // it really wrapped
        QVERIFY(note->rect.bottom() <= 279.4 - 10 + 1e-6);
        for (const PageItem& item : page.items)
            if (item.band == "detail")
                QVERIFY2(item.rect.bottom() <= note->rect.top() + 1e-6,
                         qPrintable(QString("page %1: row %2 overlaps the footer")
                                        .arg(page.number)
                                        .arg(item.text)));
    }
}

QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
