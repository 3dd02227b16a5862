/*
 * Turns an ImportResult into flat report lines and lays out the report that prints them.
 * importReportLines builds each line as six values in the order importReportFields names them, and
 * the constructor binds the detail fields and CSV columns by those same names, so the two must
 * stay in step. Section is the report's one group field, so a heading prints where the section
 * changes. job builds the lines once into a shared, read-only vector that each row source is made
 * from, and preview shows that job.
 */
#include "maintenance/rptTableImport.h"

#include "reports/DealerReportFrame.h"
#include "toolkit/ReportPreview.h"

namespace brl {

namespace {

using dealerreport::HeadingH;
using dealerreport::LineH;

// Columns across the 195.9 mm between the margins.
// The count columns are as wide as their bold headings, so "REFUSED" never runs into "WRITTEN".
constexpr double SubjectX = 1, SubjectW = 56;
constexpr double ReadX = 58, ReadW = 20;
constexpr double WrittenX = 79, WrittenW = 21;
constexpr double RefusedX = 101, RefusedW = 21;
// Detail ends at 126 + 69.9 = 195.9 mm, the full width; each other column leaves a 1 mm gap after
// it, except the 4 mm before Detail.
constexpr double DetailX = 126, DetailW = 69.9;

// Counts are stored as qlonglong so a 64-bit count keeps its value in the variant; cells that hold
// no count get an empty QVariant instead.
QVariant count(qint64 n) { return QVariant(static_cast<qlonglong>(n)); }

} // namespace

const QString TrptTableImport::Title = QStringLiteral("Import of Paradox Tables");

QStringList importReportFields() {
    return {QStringLiteral("Section"), QStringLiteral("Subject"), QStringLiteral("Read"),
            QStringLiteral("Written"), QStringLiteral("Refused"), QStringLiteral("Detail")};
}

// Lines come out section by section: Import, Tables, Refused records, Checks, each Mismatches
// section, then Remarks. The lines of one section are therefore adjacent, so the Section grouping
// prints each heading once.
std::vector<QVariantList> importReportLines(const ImportResult& r) {
    std::vector<QVariantList> lines;
    const auto line = [&](const QString& section, const QString& subject, const QVariant& read,
                          const QVariant& written, const QVariant& refused, const QString& detail) {
        lines.push_back({section, subject, read, written, refused, detail});
    };
    const QString import = QStringLiteral("Import");
    line(import, QStringLiteral("Source folder"), {}, {}, {}, r.source);
    line(import, QStringLiteral("Outcome"), {}, {}, {},
         r.committed ? QStringLiteral("The rows are in the tables")
                     : QStringLiteral("Not kept: the tables are as they were"));
    if (!r.backupArchive.isEmpty())
        line(import, QStringLiteral("Backup before replacing"), {}, {}, {}, r.backupArchive);

    const QString tables = QStringLiteral("Tables");
    // Running sums over the tables feed the All tables line and the count of refused records left
    // off the list.
    qint64 read = 0, written = 0, refused = 0;
    for (const ImportTableCount& t : r.tables) {
        line(tables, t.file, count(t.read), count(t.written), count(t.refused), {});
        read += t.read;
        written += t.written;
        refused += t.refused;
    }
    line(tables, QStringLiteral("All tables"), count(read), count(written), count(refused), {});

    if (!r.refused.isEmpty()) {
        const QString section = QStringLiteral("Refused records");
        for (const ImportRefusal& x : r.refused)
            line(section, x.file, {}, {}, {},
                 QStringLiteral("Record %1%2: %3")
                     .arg(x.record)
                     .arg(x.key.isEmpty() ? QString() : QStringLiteral(" (id %1)").arg(x.key),
                          x.reason));
        // The refusal list may be shorter than the refused count. For example, 12 refused with 10
        // listed adds "2 more refused records"; nothing is added when the list is as long.
        if (refused > r.refused.size())
            line(section, QStringLiteral("Not listed"), {}, {}, {},
                 QStringLiteral("%1 more refused records").arg(refused - r.refused.size()));
    }

    const QString checks = QStringLiteral("Checks");
    // A one-line verdict for each check comes first; the listed mismatches follow, in a section of
    // their own for each check that has any.
    for (const ImportCheck& c : r.checks)
        line(checks, c.name, {}, {}, {},
             c.mismatches == 0 ? QStringLiteral("Agrees")
                               : QStringLiteral("%1 mismatches").arg(c.mismatches));
    for (const ImportCheck& c : r.checks) {
        if (c.mismatches == 0)
            continue;
        const QString section = QStringLiteral("Mismatches: ") + c.name;
        for (const QString& l : c.listed)
            line(section, c.name, {}, {}, {}, l);
        // The same shortfall applies to a check: 7 mismatches with 5 listed adds "2 more not
        // listed".
        if (c.mismatches > c.listed.size())
            line(section, c.name, {}, {}, {},
                 QStringLiteral("%1 more not listed").arg(c.mismatches - c.listed.size()));
    }

    for (const QString& note : r.notes)
        line(QStringLiteral("Remarks"), {}, {}, {}, {}, note);
    return lines;
}

TrptTableImport::TrptTableImport() {
    FrameDealerReport(*m_report, Title);

    Band& headings = m_report->columnHeader;
    headings.name = QStringLiteral("headings");
    headings.shown(HeadingH);
    headings.background = SilverBand;
    headings.text({SubjectX, 0.5, SubjectW, LineH}, QStringLiteral("TABLE OR CHECK")).bold();
    headings.text({ReadX, 0.5, ReadW, LineH}, QStringLiteral("READ")).bold().aligned(Align::Right);
    headings.text({WrittenX, 0.5, WrittenW, LineH}, QStringLiteral("WRITTEN")).bold().aligned(Align::Right);
    headings.text({RefusedX, 0.5, RefusedW, LineH}, QStringLiteral("REFUSED")).bold().aligned(Align::Right);
    headings.text({DetailX, 0.5, DetailW, LineH}, QStringLiteral("DETAIL")).bold();

    ReportGroup section;
    section.field = QStringLiteral("Section");
    section.header.name = QStringLiteral("section");
    // The section heading band is 7 mm high and spans 190 mm from the Subject column, across all
    // the count columns.
    section.header.shown(7);
    section.header.field({SubjectX, 1.5, 190, LineH}, QStringLiteral("Section")).bold();
    m_report->groups.push_back(std::move(section));

    Band& line = m_report->detail;
    line.name = QStringLiteral("line");
    line.shown(LineH);
    line.field({SubjectX, 0, SubjectW, LineH}, QStringLiteral("Subject")).wrapped();
    line.field({ReadX, 0, ReadW, LineH}, QStringLiteral("Read")).aligned(Align::Right);
    line.field({WrittenX, 0, WrittenW, LineH}, QStringLiteral("Written")).aligned(Align::Right);
    line.field({RefusedX, 0, RefusedW, LineH}, QStringLiteral("Refused")).aligned(Align::Right);
    line.field({DetailX, 0, DetailW, LineH}, QStringLiteral("Detail")).wrapped();

    // The CSV file carries the section of each line too, which prints only in its heading.
    const auto column = [](const QString& name) {
        // Each CSV column reads its field by name from the row, so the CSV gets all six values,
        // Section included, in importReportFields order.
        return ReportCsvField{name, [name](const Row& row) { return displayText(row.value(name)); }};
    };
    for (const QString& name : importReportFields())
        m_report->csvColumns.push_back(column(name));
}

ReportJob TrptTableImport::job(const ImportResult& result) const {
    // The lines are computed here, once, and held by the lambda, so the job does not need result
    // to stay alive.
    auto lines = std::make_shared<const std::vector<QVariantList>>(importReportLines(result));
    return ReportDefinition::job(
        [lines] { return std::make_unique<ListRowSource>(importReportFields(), *lines); });
}

void TrptTableImport::preview(const ImportResult& result, QWidget* parent) const {
    ReportPreview::preview(job(result), parent);
}

} // namespace brl
