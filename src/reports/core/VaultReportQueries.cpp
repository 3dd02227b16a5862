/*
 * Builds the row streams behind the vault reports. Each public function returns a RowOpener that,
 * when called, opens a fresh RowSource over the store. Most reports are SqlView queries: joins, a
 * where clause, an optional series test from restrictToSeries and an ordering. Their calculated
 * columns run one small query per row through countOf or serialAt. Stock levels and detail use
 * their own RowSource classes, and the detail one pages through each series by item key.
 * packSerials wraps any source to fold its serials into fixed-width lines through packedLine, and
 * counts the rows it consumed in a shared counter.
 */
#include "reports/core/VaultReportQueries.h"

#include "store/DM1.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "store/SqlView.h"
#include "store/StoredRows.h"

#include <algorithm>

namespace brl {

namespace {

// Column name under which the reports expose the series description. It is also the bare column
// name in VaultDetailSource's series filter and the last name of its item shape.
const QString Description = QStringLiteral("IvDescription");

// "expr IN (?, ?, ...)" for the chosen series; nothing when every series is wanted.
void restrictToSeries(SqlView& view, const QString& expression, const QStringList& series) {
    // An empty list adds no condition, so the view keeps every series, including rows whose
    // description is null.
    if (series.isEmpty())
        return;
    QStringList marks;
    QVariantList values;
    // Each description gets one placeholder and one bound value, in the same order, so three
    // series give "IN (?, ?, ?)" with the three texts bound to them.
    for (const QString& description : series) {
        marks << QStringLiteral("?");
        values << description;
    }
    // COALESCE turns a null description into empty text, so an empty entry in the list matches
    // series that have no description.
    view.where(QStringLiteral("COALESCE(%1, '') IN (%2)").arg(expression, marks.join(QStringLiteral(", "))),
               values);
}

// Builds the same IN test as restrictToSeries, but only as text with count placeholders. The
// caller must bind the series itself, from index 1 in list order, before any other parameter.
QString seriesCondition(const QString& expression, int count) {
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("COALESCE(%1, '') IN (%2)").arg(expression, marks.join(QStringLiteral(", ")));
}

// The per-series sums of "Levels": one row per series, so the whole result is a short list.
class StockLevelSource final : public RowSource {
public:
    // Runs the grouped query once, here in the constructor, and keeps all its rows. Series values
    // are bound to positions 1 to n, matching the WHERE that is added only for a non-empty list.
    StockLevelSource(TDM1& dm, const QStringList& series) {
        QString sql = QStringLiteral(
            "SELECT t.IvDescription, SUM(m.IvCount), SUM(m.IvAvailable) "
            "FROM IvTplate t JOIN IvMaster m ON m.TemplateID = t.TemplateIdCode");
        if (!series.isEmpty())
            sql += QStringLiteral(" WHERE ") + seriesCondition(QStringLiteral("t.IvDescription"),
                                                               static_cast<int>(series.size()));
        sql += QStringLiteral(" GROUP BY t.IvDescription ORDER BY t.IvDescription");
        Query q(dm.connection(), sql);
        for (int i = 0; i < series.size(); ++i)
            q.bind(i + 1, series[i]);
        const QStringList names{Description, QStringLiteral("SUM OF IvCount"),
                                QStringLiteral("SUM OF IvAvailable")};
        while (q.next()) {
            // A range without counts adds nothing, as in the original's sums.
            m_rows.emplace_back(names, QVariantList{q.value(0),
                                                    QVariant(q.isNull(1) ? 0.0 : q.value(1).toDouble()),
                                                    QVariant(q.isNull(2) ? 0.0 : q.value(2).toDouble())});
        }
    }
    // Hands out each stored row once by moving it; after the last one every call returns nullopt.
    std::optional<Row> next() override {
        if (m_next == m_rows.size())
            return std::nullopt;
        return std::move(m_rows[m_next++]);
    }

private:
    std::vector<Row> m_rows;
    std::size_t m_next = 0;
};

// "Detail": series by series (few), and inside one series its items forward from the last item
// read, a page at a time. Items of one series are found by walking the item table in key order
// between the series' first and last item, so no page sorts the series' items again.
class VaultDetailSource final : public RowSource {
public:
    // Only the list of series names is loaded up front; items are read lazily by next. A pageSize
    // below 1 is raised to 1, because a LIMIT of 0 returns empty pages that never fall short of
    // the page size, and readPage would then loop without end.
    VaultDetailSource(TDM1& dm, const QStringList& series, int pageSize)
        : m_dm(dm), m_pageSize(std::max(1, pageSize)) {
        // DISTINCT over COALESCE merges null and empty descriptions into one empty series, which
        // later reads use with the same COALESCE.
        QString sql = QStringLiteral("SELECT DISTINCT COALESCE(IvDescription, '') FROM IvTplate");
        if (!series.isEmpty())
            sql += QStringLiteral(" WHERE ") + seriesCondition(Description,
                                                               static_cast<int>(series.size()));
        // Series are read in text order, which gives the detail report its order by description.
        sql += QStringLiteral(" ORDER BY 1");
        Query q(dm.connection(), sql);
        for (int i = 0; i < series.size(); ++i)
            q.bind(i + 1, series[i]);
        while (q.next())
            m_series << q.text(0);
    }

    // readPage returns true only with a non-empty page, so this loop refills at most once and then
    // hands out the page's rows by move.
    std::optional<Row> next() override {
        while (m_next == m_page.size()) {
            if (!readPage())
                return std::nullopt;
        }
        return std::move(m_page[m_next++]);
    }

private:
    // The next page of the current series, or the first of the next series with items.
    bool readPage() {
        // The page is refilled in place, and m_next restarts at its first row.
        m_page.clear();
        m_next = 0;
        // Loops past series that yield nothing: a series with no items at all, or a page that
        // comes back empty because the previous page was exactly full.
        while (m_page.empty()) {
            if (!m_inSeries) {
                if (m_current >= m_series.size())
                    return false;
                // A series whose ranges have no items gets no bounds and is skipped without
                // reading a page.
                if (!seriesBounds(m_series[m_current])) {
                    ++m_current;
                    continue;
                }
                m_inSeries = true;
            }
            readItems();
            // A short page means the walk reached m_last, so the next read starts the next series.
            // Example with pageSize 500 and 1,000 items: pages of 500 and 500 keep the series
            // open, the third read returns 0 rows and closes it, and the surrounding loop then
            // reads the next series.
            if (static_cast<int>(m_page.size()) < m_pageSize) {
                m_inSeries = false;
                ++m_current;
            }
        }
        return true;
    }

    // The first and last item of a series (the lowest key minus one, to read from).
    bool seriesBounds(const QString& description) {
        // MIN and MAX over the per-range subqueries give the lowest and highest item key of the
        // series. A series with no items yields a null MIN, and the method returns false.
        Query q(m_dm.connection(),
                // Range by range through the item index, never walking the series' items.
                QStringLiteral("SELECT MIN((SELECT MIN(d.DetailIdCode) FROM IvDetail d "
                               "WHERE d.IvMasterID = m.MasterIdCode)), "
                               "MAX((SELECT MAX(d.DetailIdCode) FROM IvDetail d "
                               "WHERE d.IvMasterID = m.MasterIdCode)) "
                               "FROM IvTplate t JOIN IvMaster m ON m.TemplateID = t.TemplateIdCode "
                               "WHERE COALESCE(t.IvDescription, '') = ?"));
        q.bindText(1, description);
        if (!q.next() || q.isNull(0))
            return false;
        // Starting one below the lowest key lets the strict greater-than test in readItems include
        // that first item: a lowest key of 1001 gives m_after 1000.
        m_after = q.integer64(0) - 1;
        m_last = q.integer64(1);
        return true;
    }

    // Reads up to m_pageSize items with keys above m_after and at most m_last, and adds them to
    // m_page as rows of m_shape. Items of other series that fall inside the key window are dropped
    // by the description test.
    void readItems() {
        // The item table leads (CROSS JOIN keeps that order): the page is the next items by
        // key, each checked against its range and series.
        Query q(m_dm.connection(),
                QStringLiteral(
                    "SELECT d.IvDealerID, d.IvSerial, d.DetailIdCode, d.IvStat, d.IvControlID, "
                    "d.IvModDate, d.IvClerk "
                    "FROM IvDetail d CROSS JOIN IvMaster m CROSS JOIN IvTplate t "
                    "WHERE d.DetailIdCode > ? AND d.DetailIdCode <= ? "
                    "AND m.MasterIdCode = d.IvMasterID AND t.TemplateIdCode = m.TemplateID "
                    "AND COALESCE(t.IvDescription, '') = ? "
                    "ORDER BY d.DetailIdCode LIMIT ?"));
        const QString& description = m_series[m_current];
        // Parameters follow the placeholders in order: lower key bound, upper key bound, series
        // text, page size.
        q.bind(1, m_after);
        q.bind(2, m_last);
        q.bindText(3, description);
        q.bind(4, m_pageSize);
        // Every item of the page is of this series: its description is kept once for them all
        // (empty text is stored as NULL, so an empty one reads as null).
        const auto items = std::make_shared<StoredRows>(
            m_shape, QVariantList{description.isEmpty() ? QVariant() : QVariant(description)});
        items->reserve(static_cast<std::size_t>(m_pageSize));
        while (q.next()) {
            // m_after advances to each key read, so the next page resumes right after the last
            // item of this one.
            m_after = q.integer64(2);
            items->append(q);
        }
        // One Row per stored item is placed in the page that next hands out.
        m_page.reserve(items->size());
        for (std::size_t r = 0; r < items->size(); ++r)
            m_page.push_back(items->row(r));
    }

    // Lists a page's columns: the seven names read by readItems, in SELECT order, then the
    // description the page supplies once for all its rows.
    static std::shared_ptr<const RowShape> itemShape() {
        auto shape = std::make_shared<RowShape>();
        shape->names = {QStringLiteral("IvDealerID"), QStringLiteral("IvSerial"),
                        QStringLiteral("DetailIdCode"), QStringLiteral("IvStat"),
                        QStringLiteral("IvControlID"), QStringLiteral("IvModDate"),
                        QStringLiteral("IvClerk"), Description};
        shape->types = {FieldType::Integer, FieldType::Char, FieldType::Integer, FieldType::Char,
                        FieldType::Char,    FieldType::Date, FieldType::Char};
        shape->shared = 1;
        return shape;
    }

    // Built once per source and shared by every page it reads.
    const std::shared_ptr<const RowShape> m_shape = itemShape();
    TDM1& m_dm;
    int m_pageSize;
    QStringList m_series;
    // Index into m_series of the series being read; m_inSeries tells whether that series' bounds
    // are loaded.
    qsizetype m_current = 0;
    bool m_inSeries = false;
    // Key window of the current series: the next page reads keys above m_after and at most m_last.
    qint64 m_after = 0, m_last = 0;
    std::vector<Row> m_page;
    std::size_t m_next = 0;
};

// Packs serials eight to a line.
class PackedSerialSource final : public RowSource {
public:
    // Resets the shared counter to 0 so it counts only the rows read through this source.
    PackedSerialSource(std::unique_ptr<RowSource> rows, std::shared_ptr<int> seen)
        : m_rows(std::move(rows)), m_seen(std::move(seen)) {
        *m_seen = 0;
    }

    // Pulls rows until eight serials are gathered or the input ends. Example: 19 input rows give
    // lines holding 8, 8 and 3 serials, then nullopt, and the counter ends at 19.
    std::optional<Row> next() override {
        QStringList serials;
        while (serials.size() < PackedSerials::Slots) {
            std::optional<Row> row = m_rows->next();
            if (!row)
                break;
            // Each row is counted as it is taken, so the caller sees the total once the last line
            // has been returned.
            ++*m_seen;
            serials << row->value(QStringLiteral("IvSerial")).toString();
        }
        if (serials.isEmpty())
            return std::nullopt;
        // Serials records how many slots of Line are filled; only the last line can have fewer
        // than eight.
        return Row({QStringLiteral("Line"), QStringLiteral("Serials")},
                   {packedLine(serials), static_cast<int>(serials.size())});
    }

private:
    std::unique_ptr<RowSource> m_rows;
    std::shared_ptr<int> m_seen;
};

// Counts a range's items whose status is in the given quoted list. The list text is spliced into
// the SQL while the range id is bound. The result is 0 if the query returns no row.
QVariant countOf(TDM1& dm, int masterId, const QString& statuses) {
    // Statuses are this file's own constants, never the clerk's input.
    Query q(dm.connection(), QStringLiteral("SELECT COUNT(*) FROM IvDetail WHERE IvMasterID = ? "
                                            "AND IvStat IN (%1)")
                                 .arg(statuses));
    q.bind(1, masterId);
    return q.next() ? q.integer(0) : 0;
}

// Returns the serial of the range's first item in status A by item key, or its last one when last
// is set. It returns a null QVariant when the range has no such item.
QVariant serialAt(TDM1& dm, int masterId, bool last) {
    Query q(dm.connection(),
            QStringLiteral("SELECT IvSerial FROM IvDetail WHERE IvMasterID = ? AND IvStat = 'A' "
                           "ORDER BY DetailIdCode%1 LIMIT 1")
                .arg(last ? QStringLiteral(" DESC") : QString()));
    q.bind(1, masterId);
    return q.next() ? QVariant(q.text(0)) : QVariant();
}

} // namespace

// Returns the selection only in selected mode; an empty selection gives an empty list, which means
// every series.
QStringList BuildSeriesFilter(bool selectedOnly, const QStringList& selectedDescriptions) {
    return selectedOnly ? selectedDescriptions : QStringList();
}

// Surrounding spaces are ignored, so " 12 " gives 12. An empty box or text such as "1a" fails
// toInt and gives 0.
int shippingDays(const QString& text) {
    bool ok = false;
    const int days = text.trimmed().toInt(&ok);
    return ok ? days : 0;
}

// Typing 10 gives the date ten days before today; an empty box gives today itself.
QDate shippingCutoff(const QString& daysText, const QDate& today) {
    return today.addDays(-shippingDays(daysText));
}

// The series list is copied into the opener while dm is held by reference, so dm must outlive
// every opener. Each call builds a new source and so reruns the query.
RowOpener stockLevelRows(TDM1& dm, const QStringList& series) {
    return [&dm, series]() -> std::unique_ptr<RowSource> {
        return std::make_unique<StockLevelSource>(dm, series);
    };
}

// Joins G-status groups to their master range and dealer. The inner dealer join drops groups whose
// dealer is not on file.
RowOpener inTransitRows(TDM1& dm, const QStringList& series, const QDate& cutoff) {
    SqlView view(dm, tableDef(QStringLiteral("IvGroups")));
    view.join(QStringLiteral("JOIN IvMaster m ON m.MasterIdCode = IvGroups.IvMasterID"))
        .join(QStringLiteral("JOIN BRDealer dl ON dl.DealerIdCode = IvGroups.IvDealerID"))
        .addColumn({QStringLiteral("dl.Name"), QStringLiteral("Name"), FieldType::Char})
        // Dates are kept as ISO text, so "earlier" is a plain comparison of the texts.
        .where(QStringLiteral("IvGroups.IvStat = 'G' AND IvGroups.IvPrintDate < ?"),
               {sqlDate(cutoff)});
    restrictToSeries(view, QStringLiteral("IvGroups.IvDescription"), series);
    // Ordering by COALESCE makes rows with a null description, serial, count or name sort as empty
    // text or zero.
    view.orderBy({{QStringLiteral("COALESCE(IvGroups.IvDescription, '')")},
                  {QStringLiteral("COALESCE(IvGroups.IvSerialBeg, '')")},
                  {QStringLiteral("COALESCE(IvGroups.IvSerialEnd, '')")},
                  {QStringLiteral("COALESCE(IvGroups.IvCount, 0)")},
                  {QStringLiteral("COALESCE(dl.Name, '')")}});
    return view.opener();
}

// Follows the same capture rule as stockLevelRows: each open reads the series list and its pages
// anew.
RowOpener vaultDetailRows(TDM1& dm, const QStringList& series, int pageSize) {
    return [&dm, series, pageSize]() -> std::unique_ptr<RowSource> {
        return std::make_unique<VaultDetailSource>(dm, series, pageSize);
    };
}

// Returns every master range with its template description; the inner join drops ranges whose
// template is missing.
RowOpener vaultSummaryRows(TDM1& dm, const QStringList& series) {
    SqlView view(dm, tableDef(QStringLiteral("IvMaster")));
    view.join(QStringLiteral("JOIN IvTplate t ON t.TemplateIdCode = IvMaster.TemplateID"))
        .addColumn({QStringLiteral("t.IvDescription"), Description, FieldType::Char});
    restrictToSeries(view, QStringLiteral("t.IvDescription"), series);
    view.orderBy({{QStringLiteral("COALESCE(t.IvDescription, '')")},
                  {QStringLiteral("COALESCE(IvMaster.IvSerialBeg, '')")},
                  {QStringLiteral("COALESCE(IvMaster.IvSerialEnd, '')")}});
    return view.opener();
}

// Only ranges with at least one A item pass the EXISTS test, so serialAt finds an A item for each
// row it is asked about.
RowOpener inVaultRows(TDM1& dm, const QStringList& series) {
    SqlView view(dm, tableDef(QStringLiteral("IvMaster")));
    view.join(QStringLiteral("JOIN IvTplate t ON t.TemplateIdCode = IvMaster.TemplateID"))
        .addColumn({QStringLiteral("t.IvDescription"), Description, FieldType::Char})
        .addColumn({QStringLiteral("t.IvType"), QStringLiteral("IvType"), FieldType::Char})
        .addColumn({QStringLiteral("IvMaster.MasterIdCode"), QStringLiteral("IvMasterID"),
                    FieldType::Integer})
        .addCalculated(QStringLiteral("FirstSerial"),
                       [&dm](const Row& row) {
                           // Each of the two calculated columns runs its own query per output row,
                           // so each row costs two extra lookups.
                           return serialAt(dm, row.value(QStringLiteral("MasterIdCode")).toInt(), false);
                       })
        .addCalculated(QStringLiteral("LastSerial"),
                       [&dm](const Row& row) {
                           return serialAt(dm, row.value(QStringLiteral("MasterIdCode")).toInt(), true);
                       })
        .where(QStringLiteral("EXISTS (SELECT 1 FROM IvDetail a WHERE a.IvMasterID = "
                              "IvMaster.MasterIdCode AND a.IvStat = 'A')"));
    restrictToSeries(view, QStringLiteral("t.IvDescription"), series);
    view.orderBy({{QStringLiteral("COALESCE(IvMaster.TemplateID, 0)")}});
    return view.opener();
}

// The received-date bounds are bound as ISO text, and both ends are included.
RowOpener quarterlyRows(TDM1& dm, const QStringList& series, const QDate& from, const QDate& to) {
    SqlView view(dm, tableDef(QStringLiteral("IvMaster")));
    view.join(QStringLiteral("JOIN IvTplate t ON t.TemplateIdCode = IvMaster.TemplateID"))
        .addColumn({QStringLiteral("t.IvDescription"), Description, FieldType::Char})
        .addCalculated(QStringLiteral("Missing"),
                       [&dm](const Row& row) {
                           // Missing, Damaged and Returned each run a count query per row, so each
                           // range costs three extra queries.
                           return countOf(dm, row.value(QStringLiteral("MasterIdCode")).toInt(),
                                          QStringLiteral("'M'"));
                       })
        .addCalculated(QStringLiteral("Damaged"),
                       [&dm](const Row& row) {
                           return countOf(dm, row.value(QStringLiteral("MasterIdCode")).toInt(),
                                          QStringLiteral("'D', 'C'"));
                       })
        .addCalculated(QStringLiteral("Returned"),
                       [&dm](const Row& row) {
                           return countOf(dm, row.value(QStringLiteral("MasterIdCode")).toInt(),
                                          QStringLiteral("'R', 'Q'"));
                       })
        .where(QStringLiteral("IvMaster.IvRcvdDate >= ? AND IvMaster.IvRcvdDate <= ?"),
               {sqlDate(from), sqlDate(to)});
    restrictToSeries(view, QStringLiteral("t.IvDescription"), series);
    view.orderBy({{QStringLiteral("COALESCE(t.IvDescription, '')")},
                  {QStringLiteral("COALESCE(IvMaster.IvSerialBeg, '')")},
                  {QStringLiteral("COALESCE(IvMaster.IvSerialEnd, '')")}});
    // Issued follows from the counts, once they are known.
    return [opener = view.opener()]() -> std::unique_ptr<RowSource> {
        // The wrapped source is held by shared_ptr so the row function, which keeps a copy of the
        // pointer, keeps it alive while rows are read.
        auto rows = std::shared_ptr<RowSource>(opener());
        return std::make_unique<FunctionRowSource>([rows]() -> std::optional<Row> {
            std::optional<Row> row = rows->next();
            if (!row)
                return std::nullopt;
            const auto number = [&](const char* name) {
                return row->value(QString::fromLatin1(name)).toInt();
            };
            QStringList names = row->names();
            QVariantList values = row->values();
            names << QStringLiteral("Issued");
            // Issued is what remains of the count: IvCount 100, IvAvailable 40, Missing 2, Damaged
            // 3 and Returned 5 give 50. Null fields read as 0 through toInt.
            values << number("IvCount") - number("IvAvailable") - number("Missing") -
                          number("Damaged") - number("Returned");
            return Row(names, values);
        });
    };
}

// Selects items in status R or Q, changed between the dates inclusive, of templates with tag type
// A. Range and template fields are added as extra columns.
RowOpener classAReturnRows(TDM1& dm, const QStringList& series, const QDate& from,
                           const QDate& to) {
    SqlView view(dm, tableDef(QStringLiteral("IvDetail")));
    view.join(QStringLiteral("JOIN IvMaster m ON m.MasterIdCode = IvDetail.IvMasterID"))
        .join(QStringLiteral("JOIN IvTplate t ON t.TemplateIdCode = m.TemplateID"))
        .addColumn({QStringLiteral("m.MasterIdCode"), QStringLiteral("MasterIdCode"), FieldType::Integer})
        .addColumn({QStringLiteral("m.TemplateID"), QStringLiteral("TemplateID"), FieldType::Integer})
        .addColumn({QStringLiteral("m.IvCount"), QStringLiteral("IvCount"), FieldType::Integer})
        .addColumn({QStringLiteral("t.IvDescription"), Description, FieldType::Char})
        .addColumn({QStringLiteral("t.TemplateIdCode"), QStringLiteral("TemplateIdCode"), FieldType::Integer})
        .addColumn({QStringLiteral("t.IvTagType"), QStringLiteral("IvTagType"), FieldType::Char})
        .where(QStringLiteral("IvDetail.IvStat IN ('R', 'Q') AND IvDetail.IvModDate >= ? "
                              "AND IvDetail.IvModDate <= ? AND t.IvTagType = 'A'"),
               {sqlDate(from), sqlDate(to)});
    restrictToSeries(view, QStringLiteral("t.IvDescription"), series);
    view.orderBy({{QStringLiteral("COALESCE(t.IvDescription, '')")},
                  {QStringLiteral("COALESCE(IvDetail.IvSerial, '')")}});
    return view.opener();
}

// The dealer join is a LEFT JOIN, so items whose dealer id matches no dealer still appear.
RowOpener dealerReturnRows(TDM1& dm, const QStringList& series) {
    SqlView view(dm, tableDef(QStringLiteral("IvDetail")));
    view.join(QStringLiteral("JOIN IvMaster m ON m.MasterIdCode = IvDetail.IvMasterID"))
        .join(QStringLiteral("JOIN IvTplate t ON t.TemplateIdCode = m.TemplateID"))
        .join(QStringLiteral("LEFT JOIN BRDealer dl ON dl.DealerIdCode = IvDetail.IvDealerID"))
        .addColumn({QStringLiteral("t.IvDescription"), Description, FieldType::Char})
        .addColumn({QStringLiteral("dl.DealerIdCode"), QStringLiteral("DealerFound"), FieldType::Integer})
        .addColumn({QStringLiteral("dl.Name"), QStringLiteral("DealerNameOnFile"), FieldType::Char})
        .addCalculated(QStringLiteral("DealerName"),
                       [](const Row& row) {
                           // Tests DealerFound, the joined key, rather than the name. A dealer on
                           // file with no name therefore keeps its empty name instead of getting
                           // the lookup error.
                           return row.value(QStringLiteral("DealerFound")).isNull()
                                      ? QVariant(DealerLookupError)
                                      : row.value(QStringLiteral("DealerNameOnFile"));
                       })
        .where(QStringLiteral("IvDetail.IvStat = 'B'"));
    restrictToSeries(view, QStringLiteral("t.IvDescription"), series);
    view.orderBy({{QStringLiteral("COALESCE(t.IvDescription, '')")},
                  {QStringLiteral("COALESCE(IvDetail.IvSerial, '')")}});
    return view.opener();
}

// Ownership of rows moves into the packer. seen is shared so the caller can read the count after
// the lines are consumed.
std::unique_ptr<RowSource> packSerials(std::unique_ptr<RowSource> rows, std::shared_ptr<int> seen) {
    return std::make_unique<PackedSerialSource>(std::move(rows), std::move(seen));
}

// Each slot is cut to 11 characters and padded to 11, and missing serials leave blank slots, so
// every line is 88 characters long. Serials beyond the eighth are ignored.
QString packedLine(const QStringList& serials) {
    QString line;
    for (int i = 0; i < PackedSerials::Slots; ++i) {
        const QString serial = i < serials.size() ? serials[i].left(PackedSerials::SlotWidth) : QString();
        line += serial.leftJustified(PackedSerials::SlotWidth, QLatin1Char(' '));
    }
    return line;
}

} // namespace brl
