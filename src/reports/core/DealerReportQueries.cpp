/*
 * Builds the row sources of the dealer inventory reports and the vault audit's statement.
 * Selections reach the SQL only as bound values, through inList placeholders filled by variants or
 * letters. The summary and listing are single joined views. The detail walks three keyed views
 * through DealerDetailSource: dealers, then each dealer's groups, then each group's items. It
 * flattens them into rows named by DetailNames and gives a placeholder row for any dealer or group
 * with nothing under it.
 */
#include "reports/core/DealerReportQueries.h"

#include "store/Codes.h"
#include "store/DM1.h"
#include "store/GridViews.h"
#include "store/Query.h"
#include "store/SqlView.h"

namespace brl {

namespace {

// "column IN (?, ?, ?)" for the values, which are bound, never pasted: a dealer named
// O"Brien or a series named JOHN'S is only a value.
QString inList(const QString& column, qsizetype count) {
    // One placeholder per value, e.g. count 3 gives "column IN (?, ?, ?)"; each caller here checks
    // its list for emptiness first, since count 0 would give an empty IN list.
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return column + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QVariantList variants(const QList<int>& ids) {
    QVariantList values;
    for (const int id : ids)
        values << id;
    return values;
}

QVariantList variants(const QStringList& texts) {
    QVariantList values;
    for (const QString& text : texts)
        values << text;
    return values;
}

// Each character of the status string becomes its own bound value, e.g. "AD" binds "A" and "D".
QVariantList letters(const QString& statuses) {
    QVariantList values;
    for (const QChar letter : statuses)
        values << QString(letter);
    return values;
}

// The order here must match the order flat appends values: dealer fields, group fields, item
// fields, then StatStr.
const QStringList DetailNames{
    QStringLiteral("DealerIdCode"), QStringLiteral("Name"),         QStringLiteral("GroupIdCode"),
    QStringLiteral("IvDescription"), QStringLiteral("IvRcvdDate"),  QStringLiteral("IvSerialBeg"),
    QStringLiteral("IvSerialEnd"),  QStringLiteral("IvCount"),      QStringLiteral("GroupHasItems"),
    QStringLiteral("DetailIdCode"), QStringLiteral("IvSerial"),     QStringLiteral("IvStat"),
    QStringLiteral("StatStr")};

// Walks dealers, their groups and the groups' items as three keyed views, each read a page at
// a time through its own index, and hands out one flat row per item (or per group or dealer
// with nothing under it). A join of the three would have to be sorted whole for every page.
class DealerDetailSource final : public RowSource {
public:
    // Opens the dealer rows at once; groups and items are opened later, per dealer and per group,
    // after their master key is set.
    DealerDetailSource(RowOpener dealers, SqlView groups, SqlView items)
        : m_dealers(dealers()), m_groups(std::move(groups)), m_items(std::move(items)) {}

    std::optional<Row> next() override {
        for (;;) {
            // Item rows still open: return the next item. When they run out, a group that returned
            // no item gives one row with only dealer and group fields.
            if (m_itemRows) {
                if (std::optional<Row> item = m_itemRows->next()) {
                    m_groupShown = true;
                    return flat(&*item);
                }
                m_itemRows.reset();
                if (!m_groupShown) {
                    m_groupShown = true;
                    return flat(nullptr);
                }
            }
            // Group rows still open: each new group becomes current and opens its items. When the
            // groups run out, a dealer with no group gives one row with only dealer fields.
            if (m_groupRows) {
                if (std::optional<Row> group = m_groupRows->next()) {
                    m_group = std::move(group);
                    // A group row of any kind counts as showing its dealer, so the dealer-only row
                    // is given only when the dealer has no groups.
                    m_dealerShown = true;
                    m_groupShown = false;
                    m_items.setMasterKey(m_group->value(QStringLiteral("GroupIdCode")));
                    m_itemRows = m_items.opener()();
                    continue;
                }
                m_groupRows.reset();
                // Cleared before the dealer-only row so flat gives it null group fields.
                m_group.reset();
                if (!m_dealerShown) {
                    m_dealerShown = true;
                    return flat(nullptr);
                }
            }
            // Only after the items and groups are spent is the next dealer read; no dealer left
            // ends the rows.
            std::optional<Row> dealer = m_dealers->next();
            if (!dealer)
                return std::nullopt;
            m_dealer = std::move(*dealer);
            m_dealerShown = false;
            m_groups.setMasterKey(m_dealer.value(QStringLiteral("DealerIdCode")));
            m_groupRows = m_groups.opener()();
        }
    }

private:
    // A missing group or item leaves its fields as null QVariants, e.g. flat(nullptr) with no
    // group gives DealerIdCode and Name and eleven nulls.
    Row flat(const Row* item) const {
        QVariantList values{m_dealer.value(QStringLiteral("DealerIdCode")),
                            m_dealer.value(QStringLiteral("Name"))};
        for (const char* field : {"GroupIdCode", "IvDescription", "IvRcvdDate", "IvSerialBeg",
                                  "IvSerialEnd", "IvCount", "GroupHasItems"})
            values << (m_group ? m_group->value(QLatin1String(field)) : QVariant());
        for (const char* field : {"DetailIdCode", "IvSerial", "IvStat"})
            values << (item ? item->value(QLatin1String(field)) : QVariant());
        values << (item ? QVariant(StatusName(item->value(QStringLiteral("IvStat")).toString()))
                        : QVariant());
        return Row(DetailNames, std::move(values));
    }

    std::unique_ptr<RowSource> m_dealers;
    SqlView m_groups;
    SqlView m_items;
    std::unique_ptr<RowSource> m_groupRows;
    std::unique_ptr<RowSource> m_itemRows;
    Row m_dealer;
    std::optional<Row> m_group;
    bool m_dealerShown = false;
    bool m_groupShown = false;
};

} // namespace

// Inner JOIN: groups whose dealer is not on file, and dealers without groups, give no rows.
RowOpener dealerSummaryRows(TDM1& dm, const DealerReportSelection& selection) {
    SqlView view = tableView(dm, QStringLiteral("IvGroups"));
    view.join(QStringLiteral("JOIN BRDealer d ON d.DealerIdCode = IvGroups.IvDealerID"))
        .addColumn({QStringLiteral("d.DealerIdCode"), QStringLiteral("DealerIdCode"),
                    FieldType::Integer})
        .addColumn({QStringLiteral("d.Name"), QStringLiteral("Name"), FieldType::Char})
        .addCalculated(QStringLiteral("Used"),
                       [](const Row& row) {
                           return QVariant(row.value(QStringLiteral("IvCount")).toInt() -
                                           row.value(QStringLiteral("IvAvailable")).toInt());
                       })
        .orderBy({{QStringLiteral("COALESCE(d.Name, '')")}, {QStringLiteral("d.DealerIdCode")}});
    // Empty lists add no filter, so they select every dealer and every series.
    if (!selection.dealerIds.isEmpty())
        view.where(inList(QStringLiteral("d.DealerIdCode"), selection.dealerIds.size()),
                   variants(selection.dealerIds));
    if (!selection.series.isEmpty())
        view.where(inList(QStringLiteral("IvGroups.IvDescription"), selection.series.size()),
                   variants(selection.series));
    return view.opener();
}

RowOpener dealerDetailRows(TDM1& dm, const DealerReportSelection& selection) {
    SqlView dealers = tableView(dm, QStringLiteral("BRDealer"), {}, QStringLiteral("Name"));
    if (!selection.dealerIds.isEmpty())
        dealers.where(inList(QStringLiteral("BRDealer.DealerIdCode"), selection.dealerIds.size()),
                      variants(selection.dealerIds));
    SqlView groups = tableView(dm, QStringLiteral("IvGroups"), QStringLiteral("IvDealerID"));
    // GroupHasItems looks at IvDetail with no status filter, so it is true for a group whose items
    // are all filtered out of the items view.
    groups.addColumn({QStringLiteral("EXISTS (SELECT 1 FROM IvDetail x WHERE x.IvGroupID = "
                                     "IvGroups.GroupIdCode)"),
                      QStringLiteral("GroupHasItems"), FieldType::Boolean});
    if (!selection.series.isEmpty())
        groups.where(inList(QStringLiteral("IvGroups.IvDescription"), selection.series.size()),
                     variants(selection.series));
    SqlView items = tableView(dm, QStringLiteral("IvDetail"), QStringLiteral("IvGroupID"));
    // No letter chosen: no item prints. An empty status is stored as NULL and matches none.
    if (selection.statuses.isEmpty())
        items.where(QStringLiteral("1 = 0"));
    else
        items.where(inList(QStringLiteral("IvDetail.IvStat"), selection.statuses.size()),
                    letters(selection.statuses));
    // Each call of the opener builds a new DealerDetailSource from copies of the views, so every
    // run has its own cursors and master keys.
    return [dealerRows = dealers.opener(), groups, items]() -> std::unique_ptr<RowSource> {
        return std::make_unique<DealerDetailSource>(dealerRows, groups, items);
    };
}

RowOpener dealerListRows(TDM1& dm) {
    SqlView view = tableView(dm, QStringLiteral("BRDealer"), {}, QStringLiteral("Name"));
    // The subquery picks the lowest contact number per dealer, so each dealer gets at most one
    // row; LEFT JOIN keeps dealers without contacts, with null contact fields.
    view.join(QStringLiteral("LEFT JOIN BRContct c ON c.ContactIdCode = (SELECT MIN(f.ContactIdCode) "
                             "FROM BRContct f WHERE f.DealerID = BRDealer.DealerIdCode)"))
        .addColumn({QStringLiteral("c.Name"), QStringLiteral("ContactName"), FieldType::Char})
        .addColumn({QStringLiteral("c.Title"), QStringLiteral("ContactTitle"), FieldType::Char})
        .addColumn({QStringLiteral("c.Phone"), QStringLiteral("ContactPhone"), FieldType::Char})
        .addColumn({QStringLiteral("c.Ext"), QStringLiteral("ContactExt"), FieldType::Char});
    return view.opener();
}

QString dealerAuditSql() {
    // Written as series, then ranges, then items (CROSS JOIN keeps that order), so the rows
    // come through the description, template and range indexes already in series order and
    // only each series' own items are sorted by status: the first lines come before the last
    // series is read, and nothing is sorted whole.
    return QStringLiteral(
        "SELECT d.IvSerial, d.IvStat, t.IvDescription, d.IvRcvdDate, m.TemplateID "
        "FROM IvTplate t CROSS JOIN IvMaster m CROSS JOIN IvDetail d "
        "WHERE m.TemplateID = t.TemplateIdCode AND d.IvMasterID = m.MasterIdCode "
        "AND d.IvDealerID IS NULL AND d.IvStat IN ('A', 'K', 'M', 'D') "
        "ORDER BY t.IvDescription DESC, m.MasterIdCode, d.IvStat, d.DetailIdCode");
}

// Binds the id to the first placeholder and reads only the first matching row; no row gives
// nothing.
std::optional<QString> BeginTemplateOf(Connection& connection, int templateId) {
    Query q(connection,
            QStringLiteral("SELECT IvBeginTemplate FROM IvTplate WHERE TemplateIdCode = ?"));
    q.bind(1, templateId);
    if (!q.next())
        return std::nullopt;
    return q.text(0);
}

} // namespace brl
