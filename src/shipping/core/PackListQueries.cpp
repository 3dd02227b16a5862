#include "shipping/core/PackListQueries.h"

#include "host/core/ShipmentLedger.h"
#include "store/DM1.h"
#include "store/Ovra.h"
#include "store/PlainRows.h"
#include "store/Query.h"
#include "store/SqlView.h"
#include "toolkit/core/AutoLog.h"
#include "toolkit/core/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <memory>

namespace brl {

namespace {

// "?, ?, ?" for the names of an IN list.
QString marks(qsizetype count) {
    QStringList list;
    list.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        list << QStringLiteral("?");
    return list.join(QStringLiteral(", "));
}

QVariantList values(const QStringList& names) {
    QVariantList list;
    list.reserve(names.size());
    // A dealer without a name is listed as the empty text and matched through COALESCE; an
    // empty QString would bind as NULL and match nothing.
    for (const QString& name : names)
        list << QVariant(name.isNull() ? QStringLiteral("") : name);
    return list;
}

QString cityLine(const QString& city, const QString& state, const QString& zip) {
    return city + QLatin1Char(' ') + state + QLatin1Char(' ') + zip;
}

QString text(const Row& row, const char* field) {
    return row.value(QLatin1String(field)).toString();
}

const QStringList AgencyFields{QStringLiteral("CityLine"),        QStringLiteral("DealerFirst"),
                               QStringLiteral("AgencyName"),      QStringLiteral("AgencyAddress1"),
                               QStringLiteral("AgencyAddress2"),  QStringLiteral("AgencyCityLine"),
                               QStringLiteral("AgencyPhone"),     QStringLiteral("AgencyContact")};

// The view's rows with the values that need the row before them or the agency: a source of its
// own per run, so two runs of one report (a preview and a print) never share the state.
class PackListRowSource final : public RowSource {
public:
    PackListRowSource(std::unique_ptr<RowSource> rows, const AgencyRow& agency)
        : m_rows(std::move(rows)), m_agency(agency) {}

    std::optional<Row> next() override {
        std::optional<Row> row = m_rows->next();
        if (!row)
            return std::nullopt;
        if (m_names.isEmpty())
            m_names = row->names() + AgencyFields;
        const QVariant dealer = row->value(QStringLiteral("Name"));
        const bool first = !m_previousDealer || *m_previousDealer != dealer;
        m_previousDealer = dealer;
        QVariantList values = row->values();
        values << cityLine(text(*row, "City"), text(*row, "State"), text(*row, "Zip")) << first
               << m_agency.Name << m_agency.Address1 << m_agency.Address2
               << cityLine(m_agency.City, m_agency.State, m_agency.Zip) << m_agency.Phone
               << m_agency.Contact;
        return Row(m_names, std::move(values));
    }

private:
    std::unique_ptr<RowSource> m_rows;
    AgencyRow m_agency;
    QStringList m_names; // shared by every row of the run
    std::optional<QVariant> m_previousDealer;
};

QString quantity(const OptInt& value) { return value ? QString::number(*value) : QString(); }

// Appends the shipment records of one save to the shipments file so that they can be taken
// back: until keep() the file is cut back to the length it had (or removed again when this
// append made it). A send does not move the file aside meanwhile (the append lock).
class ShipmentsAppend {
public:
    explicit ShipmentsAppend(const TAutoLog& file)
        : m_lock(QFileInfo(file.fullName()).absolutePath() + QLatin1Char('/')), m_file(file) {
        const QFileInfo info(m_file.fullName());
        m_existed = info.exists();
        m_size = m_existed ? info.size() : 0;
    }
    ~ShipmentsAppend() {
        if (!m_appended || m_kept)
            return;
        if (m_existed)
            QFile::resize(m_file.fullName(), m_size);
        else
            QFile::remove(m_file.fullName());
    }
    ShipmentsAppend(const ShipmentsAppend&) = delete;
    ShipmentsAppend& operator=(const ShipmentsAppend&) = delete;

    // One write for all records: the file holds them all or, after a failure, none.
    void append(const QStringList& records) {
        if (records.isEmpty())
            return;
        m_appended = true;
        m_file.AppendLogLine(records.join(QStringLiteral("\r\n")));
    }
    void keep() { m_kept = true; }

private:
    ShipmentsAppendLock m_lock;
    const TAutoLog& m_file;
    bool m_existed = false;
    qint64 m_size = 0;
    bool m_appended = false;
    bool m_kept = false;
};

} // namespace

QStringList packingListDealers(TDM1& dm) {
    Query query(dm.connection(),
                QStringLiteral("SELECT DISTINCT COALESCE(d.Name, '') FROM BRDealer d "
                               "JOIN IvGroups g ON g.IvDealerID = d.DealerIdCode "
                               "WHERE g.IvPrint = 0 ORDER BY 1"));
    QStringList names;
    while (query.next())
        names << query.text(0);
    return names;
}

RowOpener packingListRows(TDM1& dm, const QStringList& dealers) {
    if (dealers.isEmpty())
        return [] { return std::make_unique<ListRowSource>(QStringList{}, std::vector<QVariantList>{}); };
    auto view = std::make_shared<SqlView>(dm, tableDef(QStringLiteral("IvGroups")));
    view->join(QStringLiteral("JOIN BRDealer d ON d.DealerIdCode = IvGroups.IvDealerID"));
    for (const char* field : {"Name", "Address1", "Address2", "City", "State", "Zip", "AgencyID",
                              "SchedCode", "Route", "County", "Phone"})
        view->addColumn({QStringLiteral("d.") + QLatin1String(field), QLatin1String(field),
                         FieldType::Char});
    view->addColumn({QStringLiteral("d.DealerIdCode"), QStringLiteral("DealerIdCode"),
                     FieldType::Integer});
    view->where(QStringLiteral("IvGroups.IvPrint = 0 AND COALESCE(d.Name, '') IN (%1)")
                    .arg(marks(dealers.size())),
                values(dealers));
    view->orderBy({{QStringLiteral("COALESCE(d.Name, '')")},
                   {QStringLiteral("COALESCE(IvGroups.IvDescription, '')")},
                   {QStringLiteral("COALESCE(IvGroups.IvSerialBeg, '')")},
                   {QStringLiteral("COALESCE(IvGroups.IvSerialEnd, '')")}});
    return withPackingListFields(dm, view->opener());
}

RowOpener withPackingListFields(TDM1& dm, RowOpener rows) {
    const AgencyRow agency = firstRow<AgencyRow>(dm.connection()).value_or(AgencyRow{});
    return [rows = std::move(rows), agency]() -> std::unique_ptr<RowSource> {
        return std::make_unique<PackListRowSource>(rows(), agency);
    };
}

RowOpener shippingLabelRows(TDM1& dm, const QStringList& dealers) {
    static const QStringList Fields{
        QStringLiteral("Name"),    QStringLiteral("Address1"),  QStringLiteral("Address2"),
        QStringLiteral("City"),    QStringLiteral("State"),     QStringLiteral("Zip"),
        QStringLiteral("AgencyID"), QStringLiteral("SchedCode"), QStringLiteral("Route"),
        QStringLiteral("County"),  QStringLiteral("Phone")};
    TDM1* store = &dm;
    return [store, dealers]() -> std::unique_ptr<RowSource> {
        std::vector<QVariantList> rows;
        if (!dealers.isEmpty()) {
            // A label per distinct address: the dealers of one run are few, read at once.
            Query query(store->connection(),
                        QStringLiteral("SELECT DISTINCT COALESCE(d.Name, '') AS Name, d.Address1, "
                                       "d.Address2, d.City, "
                                       "d.State, d.Zip, d.AgencyID, d.SchedCode, d.Route, "
                                       "d.County, d.Phone FROM BRDealer d "
                                       "WHERE COALESCE(d.Name, '') IN (%1) "
                                       "ORDER BY 1, 2, 4")
                            .arg(marks(dealers.size())));
            query.bindAll(values(dealers));
            while (query.next()) {
                QVariantList row;
                for (int column = 0; column < Fields.size(); ++column)
                    row << query.text(column);
                rows.push_back(std::move(row));
            }
        }
        return std::make_unique<ListRowSource>(Fields, std::move(rows));
    };
}

QString routeLine(const QString& route) {
    QStringList parts;
    for (const QChar c : route)
        parts << QStringLiteral("RT ") + c;
    return parts.join(QStringLiteral(" / "));
}

QString OrderShipmentRecord(const OrderRow& line) {
    if (line.CMF.isEmpty())
        return {};
    QString record(OvraRecordSize, QLatin1Char(' '));
    WriteOvraField(record, 2, line.CMF);
    WriteOvraField(record, 9, line.MVSDealerID);
    WriteOvraField(record, 10, line.ClerkID);
    WriteOvraField(record, 11, line.POnum);
    WriteOvraField(record, 3, line.IvTagCode);
    WriteOvraField(record, 4, quantity(line.OrderQty));
    WriteOvraField(record, 5, quantity(line.ShipQty));
    WriteOvraField(record, 6, line.IvSerialBeg);
    WriteOvraField(record, 7, line.IvSerialEnd);
    WriteOvraField(record, 0, line.ShipDate.isValid()
                                  ? line.ShipDate.toString(QStringLiteral("yyyyMMdd"))
                                  : QString());
    WriteOvraField(record, 8, line.OrderChangeFlag);
    return record;
}

static PackListSaveResult savePrintedPackingListsOnce(TDM1& dm, const QStringList& dealers,
                                                      const TAutoLog& shipFile,
                                                      const QDateTime& now) {
    Connection& connection = dm.connection();
    PackListSaveResult result;
    QStringList records;
    auto report = [&](const OrderRow& line) {
        const QString record = OrderShipmentRecord(line);
        if (!record.isEmpty())
            records << record;
    };

    Transaction transaction = dm.connection().transaction();
    QList<int> groupIds;
    if (!dealers.isEmpty()) {
        Query query(connection,
                    QStringLiteral("SELECT g.GroupIdCode FROM IvGroups g "
                                   "JOIN BRDealer d ON d.DealerIdCode = g.IvDealerID "
                                   "WHERE g.IvPrint = 0 AND COALESCE(d.Name, '') IN (%1) "
                                   "ORDER BY COALESCE(d.Name, ''), COALESCE(g.IvDescription, ''), "
                                   "COALESCE(g.IvSerialBeg, ''), COALESCE(g.IvSerialEnd, ''), "
                                   "g.GroupIdCode")
                        .arg(marks(dealers.size())));
        query.bindAll(values(dealers));
        while (query.next())
            groupIds << query.integer(0);
    }

    // The first line (by key) that each group filled; the order table has no index on the
    // group, so it is read once rather than searched per group.
    QHash<int, OrderRow> lineOfGroup;
    if (!groupIds.isEmpty())
        for (OrderRow& line : selectRows<OrderRow>(connection, QStringLiteral("IvGroupID IS NOT NULL")))
            if (!lineOfGroup.contains(line.IvGroupID))
                lineOfGroup.insert(line.IvGroupID, std::move(line));

    for (const int groupId : groupIds) {
        if (std::optional<GroupRow> group = dm.group(groupId)) {
            group->IvPrint = true;
            group->IvPrintDate = now.date();
            dm.postGroupWithoutRules(*group);
            ++result.groupsMarked;
        } else {
            result.missingGroups << groupId;
        }
        const auto found = lineOfGroup.find(groupId);
        if (found == lineOfGroup.end())
            continue;
        OrderRow line = *found;
        lineOfGroup.erase(found);
        // The record carries the ship date the line had before this save.
        report(line);
        if (line.OrderQty == line.ShipQty) {
            deleteRow<OrderRow>(connection, line.IdCode);
            ++result.linesDeleted;
        } else {
            line.ShipDate = now.date();
            postRow(connection, line);
            ++result.linesDated;
        }
    }

    // Lines with nothing ordered, shipped or owed are settled whoever they belong to; a blank
    // quantity counts as none.
    const QList<OrderRow> empty = selectRows<OrderRow>(
        connection, QStringLiteral("COALESCE(OrderQty, 0) <= 0 AND COALESCE(ShipQty, 0) <= 0 "
                                   "AND COALESCE(BackOrderQty, 0) <= 0"));
    for (const OrderRow& line : empty) {
        report(line);
        deleteRow<OrderRow>(connection, line.IdCode);
        ++result.linesDeleted;
    }

    // The shipments file cannot join the transaction, so it is written last and taken back on
    // failure: the records go in while the table changes are still pending, and are cut off
    // again if either the write or the commit fails. A failure thus leaves neither records of
    // shipments the tables do not show (the host would be told twice at the next print), nor
    // shipments the tables show without their records (the host would never hear of them).
    ShipmentsAppend append(shipFile);
    append.append(records);
    transaction.commit();
    append.keep();
    result.recordsWritten = static_cast<int>(records.size());
    return result;
}

PackListSaveResult SavePrintedPackingLists(TDM1& dm, const QStringList& dealers,
                                           const TAutoLog& shipFile, const QDateTime& now) {
    // Run again whole when it lost against another workstation's write (on a server): the run
    // that lost took its records back out of the shipments file, and the next run finds the
    // groups the other workstation marked printed meanwhile no longer waiting.
    return retryingWrites(dm.connection(),
                          [&] { return savePrintedPackingListsOnce(dm, dealers, shipFile, now); });
}

QList<PackListArchiveEntry> PackListArchive(TDM1& dm) {
    Query q(dm.connection(),
            QStringLiteral("SELECT DISTINCT d.Name, g.IvPrintDate "
                           "FROM BRDealer d CROSS JOIN IvGroups g "
                           "WHERE g.IvDealerID = d.DealerIdCode AND g.IvPrintDate IS NOT NULL "
                           "AND g.IvPrint = 1 "
                           "ORDER BY g.IvPrintDate, d.Name"));
    QList<PackListArchiveEntry> entries;
    while (q.next())
        entries.append({q.text(0), QDate::fromString(q.text(1).left(10), Qt::ISODate)});
    return entries;
}

RowOpener PackListReprintRows(TDM1& dm, const QString& dealerName, const QDate& printDate) {
    static const QString Sql = QStringLiteral(
        "SELECT DISTINCT d.Name, d.Address1, d.Address2, d.City, d.State, d.Zip, "
        "d.AgencyId AS AgencyID, d.SchedCode, d.Route, d.County, d.Phone, "
        "g.IvDescription, g.IvSerialBeg, g.IvSerialEnd, g.IvCount, "
        "g.GroupIdCode, g.IvPrintDate, g.IvPoNum, d.DealerIdCode "
        "FROM BRDealer d CROSS JOIN IvGroups g "
        "WHERE d.Name = ? AND g.IvDealerID = d.DealerIdCode AND g.IvPrintDate = ? "
        "ORDER BY g.IvDescription, g.IvSerialBeg, g.IvSerialEnd");
    return withPackingListFields(dm, [&dm, dealerName, printDate]() -> std::unique_ptr<RowSource> {
        // Read whole at once: a packing list is a dealer's groups of one day, a page or two.
        Query q(dm.connection(), Sql);
        q.bind(1, dealerName).bind(2, printDate);
        QStringList names;
        for (int c = 0; c < q.columnCount(); ++c)
            names << q.columnName(c);
        std::vector<QVariantList> rows;
        while (q.next()) {
            QVariantList values;
            for (int c = 0; c < names.size(); ++c)
                values << q.value(c);
            // The print date as a date, as the packing list shows it.
            values[16] = QDate::fromString(q.text(16).left(10), Qt::ISODate);
            rows.push_back(std::move(values));
        }
        return std::make_unique<ListRowSource>(names, std::move(rows));
    });
}

} // namespace brl
