/*
 * Read-only lookups over the vault tables: batches in IvMaster, their items in IvDetail and series
 * in IvTplate. Each one runs a single bound Query and finishes with it before returning. Rows come
 * back as plain structs. detailFrom and BatchRow copy columns by position, so each select list
 * must keep the order those reads expect. Dates go through dateOf rather than a general parser.
 * The uniqueness checks leave out the series' own id, so a record never conflicts with itself.
 */
#include "inventory/VaultQueries.h"

#include "inventory/Serials.h"
#include "store/Query.h"

namespace brl {

namespace {

// Dates are kept as ISO text; a timestamp's date part reads as the date. The digits are read
// straight: a batch's items carry tens of thousands of dates, and the general parser showed.
QDate dateOf(const Query& q, int column) {
    // Only the first ten characters are read, so any time part after them is ignored. Shorter
    // text, including an empty or null column, gives a null date.
    const QString text = q.text(column);
    if (text.size() < 10)
        return {};
    // Returns the number held in count digits starting at from, or -1 as soon as a non-digit
    // appears, so a sign or a space never passes as part of a number.
    const auto digits = [&text](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    // Positions 0-3, 5-6 and 8-9 hold the year, month and day, and positions 4 and 7 must be
    // dashes.
    const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    if (year < 0 || month < 0 || day < 0 || text.at(4) != u'-' || text.at(7) != u'-')
        return {};
    return QDate(year, month, day); // invalid (null) for a day that does not exist
}

// A NULL column becomes an empty OptInt rather than 0, which keeps an unknown value apart from a
// real zero.
OptInt optInt(const Query& q, int column) {
    return q.isNull(column) ? OptInt() : OptInt(q.integer(column));
}

// detailFrom reads these by index, from 0 (DetailIdCode) to 13 (IvClerk). Adding or moving a name
// here means changing detailFrom the same way.
const QString detailColumns = QStringLiteral(
    "DetailIdCode, IvMasterID, IvGroupID, IvDealerID, IvSerial, IvStat, IvControlID, "
    "IvPoliceID, IvReasonCode, IvRcvdDate, IvAssignDate, IvIssueDate, IvModDate, IvClerk");

DetailRow detailFrom(const Query& q) {
    DetailRow row;
    row.DetailIdCode = q.integer(0);
    row.IvMasterID = q.integer(1);
    row.IvGroupID = q.integer(2);
    row.IvDealerID = q.integer(3);
    row.IvSerial = q.text(4);
    row.IvStat = q.text(5);
    row.IvControlID = q.text(6);
    row.IvPoliceID = q.text(7);
    row.IvReasonCode = q.text(8);
    row.IvRcvdDate = dateOf(q, 9);
    row.IvAssignDate = dateOf(q, 10);
    row.IvIssueDate = dateOf(q, 11);
    row.IvModDate = dateOf(q, 12);
    row.IvClerk = q.text(13);
    return row;
}

} // namespace

// Reports whether beginning..ending touches any batch of the series, with every serial cut to
// SerialLength first. Three cases count as overlap: the new beginning lies inside a batch, the new
// ending does, or the new range strictly surrounds a batch. Equal bounds count as inside, so a
// range that starts on a batch's last serial overlaps that batch.
bool RangeOverlapsStock(Connection& connection, const TemplateRow& series,
                        const QString& beginning, const QString& ending) {
    // A series of type Q is never checked and always reports no overlap.
    if (series.IvType == QLatin1String("Q"))
        return false;
    // The serial order is not SQL's text order, so the series' ranges are compared here; only
    // the two serials of each batch are read.
    Query q(connection, QStringLiteral("SELECT IvSerialBeg, IvSerialEnd FROM IvMaster "
                                       "WHERE TemplateID = ? ORDER BY MasterIdCode"));
    q.bind(1, series.TemplateIdCode);
    const QString n1 = beginning.left(SerialLength);
    const QString n2 = ending.left(SerialLength);
    while (q.next()) {
        const QString m1 = q.text(0).left(SerialLength);
        const QString m2 = q.text(1).left(SerialLength);
        const bool beginsInside = CompareSerials(m1, n1) <= 0 && CompareSerials(n1, m2) <= 0;
        const bool endsInside = CompareSerials(m1, n2) <= 0 && CompareSerials(n2, m2) <= 0;
        const bool encloses = CompareSerials(n1, m1) < 0 && CompareSerials(n2, m2) > 0;
        if (beginsInside || endsInside || encloses)
            return true;
    }
    return false;
}

// True as soon as one batch refers to the template; LIMIT 1 stops the read there.
bool TemplateInUse(Connection& connection, int templateId) {
    Query q(connection, QStringLiteral("SELECT MasterIdCode FROM IvMaster WHERE TemplateID = ? "
                                       "LIMIT 1"));
    q.bind(1, templateId);
    return q.next();
}

// templateId is left out of the search, so a series that keeps its own description does not clash
// with itself.
bool DescriptionTaken(Connection& connection, const QString& description, int templateId) {
    Query q(connection, QStringLiteral("SELECT TemplateIdCode FROM IvTplate "
                                       "WHERE IvDescription = ? AND TemplateIdCode <> ? LIMIT 1"));
    q.bind(1, description).bind(2, templateId);
    return q.next();
}

// Same exclusion as DescriptionTaken, applied to the tag code.
bool TagCodeTaken(Connection& connection, const QString& tagCode, int templateId) {
    Query q(connection, QStringLiteral("SELECT TemplateIdCode FROM IvTplate "
                                       "WHERE IvTagCode = ? AND TemplateIdCode <> ? LIMIT 1"));
    q.bind(1, tagCode).bind(2, templateId);
    return q.next();
}

// When a serial appears more than once, the item with the lowest DetailIdCode is returned. The
// LEFT JOIN still finds an item whose batch row is gone; its TemplateID column is then NULL.
std::optional<SerialHit> FindSerial(Connection& connection, const QString& serial) {
    Query q(connection,
            QStringLiteral("SELECT d.DetailIdCode, d.IvMasterID, m.TemplateID, d.IvSerial "
                           "FROM IvDetail d LEFT JOIN IvMaster m ON m.MasterIdCode = d.IvMasterID "
                           "WHERE d.IvSerial = ? ORDER BY d.DetailIdCode LIMIT 1"));
    q.bind(1, serial);
    if (!q.next())
        return std::nullopt;
    return SerialHit{q.integer(0), q.integer(1), q.integer(2), q.text(3)};
}

// Sums IvAvailable over every batch of the series, not only the first batch with stock. A series
// with no batch gives a default-made SeriesAvailable.
SeriesAvailable AvailableOfSeries(Connection& connection, int templateId) {
    Query q(connection,
            QStringLiteral("SELECT SUM(m.IvAvailable), t.IvDescription FROM IvMaster m "
                           "JOIN IvTplate t ON t.TemplateIdCode = m.TemplateID "
                           "WHERE m.TemplateID = ? GROUP BY t.IvDescription"));
    q.bind(1, templateId);
    if (!q.next())
        return {};
    return {q.integer(0), q.text(1)};
}

// Maps each status letter to its item count in the batch. A status with no items has no key, so
// callers should look it up with a default of 0.
QMap<QString, int> ItemCountsByStatus(Connection& connection, int masterId) {
    Query q(connection, QStringLiteral("SELECT IvStat, COUNT(*) FROM IvDetail "
                                       "WHERE IvMasterID = ? GROUP BY IvStat"));
    q.bind(1, masterId);
    QMap<QString, int> counts;
    while (q.next())
        counts[q.text(0)] += q.integer(1);
    return counts;
}

int AvailableItemsOfBatch(Connection& connection, int masterId) {
    Query q(connection, QStringLiteral("SELECT COUNT(*) FROM IvDetail "
                                       "WHERE IvMasterID = ? AND IvStat = ?"));
    q.bind(1, masterId).bind(2, QStringLiteral("A"));
    return q.next() ? q.integer(0) : 0;
}

// The nullable counts and county go through optInt so that NULL stays distinct from 0. An id with
// no row gives nullopt.
std::optional<MasterRow> BatchRow(Connection& connection, int masterId) {
    Query q(connection,
            QStringLiteral("SELECT MasterIdCode, TemplateID, AgencyID, IvSerialBeg, IvSerialEnd, "
                           "IvCount, IvAvailable, IvRcvdDate, IvModDate, IvClerk, IvCounty, "
                           "Ver101 FROM IvMaster WHERE MasterIdCode = ?"));
    q.bind(1, masterId);
    if (!q.next())
        return std::nullopt;
    MasterRow row;
    row.MasterIdCode = q.integer(0);
    row.TemplateID = q.integer(1);
    row.AgencyID = q.integer(2);
    row.IvSerialBeg = q.text(3);
    row.IvSerialEnd = q.text(4);
    row.IvCount = optInt(q, 5);
    row.IvAvailable = optInt(q, 6);
    row.IvRcvdDate = dateOf(q, 7);
    row.IvModDate = dateOf(q, 8);
    row.IvClerk = q.text(9);
    row.IvCounty = optInt(q, 10);
    row.Ver101 = q.text(11);
    return row;
}

// An empty status reads every item of the batch; otherwise only items with exactly that status are
// read. Both cases return items in item-id order.
QList<DetailRow> ItemsOfBatch(Connection& connection, int masterId, const QString& status) {
    QList<DetailRow> rows;
    if (status.isEmpty()) {
        Query q(connection, QStringLiteral("SELECT %1 FROM IvDetail WHERE IvMasterID = ? "
                                           "ORDER BY DetailIdCode").arg(detailColumns));
        q.bind(1, masterId);
        while (q.next())
            rows.append(detailFrom(q));
    } else {
        Query q(connection, QStringLiteral("SELECT %1 FROM IvDetail WHERE IvMasterID = ? "
                                           "AND IvStat = ? ORDER BY DetailIdCode")
                                .arg(detailColumns));
        q.bind(1, masterId).bind(2, status);
        while (q.next())
            rows.append(detailFrom(q));
    }
    return rows;
}

} // namespace brl
