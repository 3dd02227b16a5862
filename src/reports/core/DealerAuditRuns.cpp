#include "reports/core/DealerAuditRuns.h"

#include "inventory/core/Serials.h"
#include "reports/core/DealerReportQueries.h"
#include "store/ConvertMask.h"
#include "store/DM1.h"
#include "store/Query.h"

#include <QHash>

namespace brl {

AuditRunGatherer::AuditRunGatherer(NextItem next, BeginTemplate beginTemplate)
    : m_next(std::move(next)), m_beginTemplate(std::move(beginTemplate)) {}

QString AuditRunGatherer::expectedNext(const QString& serial, int templateId) {
    if (m_maskOf != templateId) {
        m_mask = m_beginTemplate(templateId);
        m_maskOf = templateId;
        m_converted.clear();
        m_fixedMask = m_mask && !m_mask->contains(QLatin1Char('x')) &&
                      !m_mask->contains(QLatin1Char('e'));
    }
    if (!m_mask)
        return NotFound;
    // Counted as receiving counted it: the template made concrete for this serial, so "x" and
    // "e" positions count too; a run never wraps round to the series' first serial. A template
    // without them reads the same for every serial of a length: made concrete once.
    if (!m_fixedMask || m_converted.size() != std::min(serial.size(), m_mask->size()))
        m_converted = ConvertMask(serial, *m_mask);
    const QString next = AddToSerialWithin(serial, m_converted, 1).value_or(NotFound);
    // A mask with nothing to count leaves the serial as it was: a serial never continues itself.
    return next == serial ? NotFound : next;
}

void AuditRunGatherer::start(const AuditItem& item) {
    m_run = AuditLine{};
    m_run.description = item.description;
    m_run.rcvdDate = item.rcvdDate;
    m_runStatus = item.status;
    m_runTemplate = item.templateId;
    m_first = m_last = item.serial;
    m_expected = expectedNext(item.serial, item.templateId);
    count(item.status);
}

void AuditRunGatherer::count(const QString& status) {
    if (status == QLatin1String("A"))
        ++m_run.available;
    else if (status == QLatin1String("D"))
        ++m_run.damaged;
    else if (status == QLatin1String("K"))
        ++m_run.skipped;
    else if (status == QLatin1String("M"))
        ++m_run.missing;
}

std::optional<AuditLine> AuditRunGatherer::next() {
    if (m_atEnd)
        return std::nullopt;
    if (!m_started) {
        m_started = true;
        if (!m_next(m_item)) {
            m_atEnd = true;
            return std::nullopt;
        }
        start(m_item);
    }
    for (;;) {
        const bool more = m_next(m_item);
        if (more && m_item.templateId == m_runTemplate && m_item.status == m_runStatus &&
            m_item.serial == m_expected && m_expected != NotFound) {
            m_last = m_item.serial;
            m_expected = expectedNext(m_item.serial, m_item.templateId);
            count(m_item.status);
            continue;
        }
        AuditLine line = std::move(m_run);
        line.range = m_first == m_last ? m_first : QStringLiteral("%1 - %2").arg(m_first, m_last);
        if (more) {
            line.seriesChanges = m_item.templateId != m_runTemplate;
            start(m_item);
        } else {
            m_atEnd = true;
        }
        return line;
    }
}

const QStringList AuditRunSource::Names{
    QStringLiteral("SeriesDesc"), QStringLiteral("RcvdDate"),  QStringLiteral("Series"),
    QStringLiteral("Available"),  QStringLiteral("Missing"),   QStringLiteral("Damaged"),
    QStringLiteral("Skipped"),    QStringLiteral("SeriesChange")};

std::optional<Row> AuditRunSource::next() {
    std::optional<AuditLine> line = m_gatherer.next();
    if (!line)
        return std::nullopt;
    return Row(Names, {line->description, line->rcvdDate, line->range, line->available,
                       line->missing, line->damaged, line->skipped, line->seriesChanges});
}

namespace {

// "yyyy-mm-dd" as stored, shown "mm/dd/yyyy"; anything else as it is.
QString shownDate(const QString& stored) {
    if (stored.size() >= 10 && stored[4] == QLatin1Char('-') && stored[7] == QLatin1Char('-'))
        return stored.mid(5, 2) + QLatin1Char('/') + stored.mid(8, 2) + QLatin1Char('/') +
               stored.left(4);
    return stored;
}

// The audit's items, stepped through one statement: the run gathering reads each row once, in
// order, so a cursor costs what reading the rows costs and holds one row at a time.
class AuditItems {
public:
    explicit AuditItems(TDM1& dm)
        : m_dm(dm), m_query(std::make_unique<Query>(dm.connection(), dealerAuditSql())) {}

    bool next(AuditItem& item) {
        if (!m_query)
            return false;
        if (!m_query->next()) {
            m_query.reset(); // hands the statement back at once
            return false;
        }
        item.serial = m_query->text(0);
        item.status = m_query->text(1);
        // A run's first item needs these. The description is the series' own, so it is read
        // once per series, not once per item.
        const int templateId = m_query->integer(4);
        if (!m_templateId || *m_templateId != templateId) {
            m_templateId = templateId;
            m_description = m_query->text(2);
        }
        item.templateId = templateId;
        item.description = m_description;
        const QString stored = m_query->text(3);
        if (stored != m_lastStored) {
            m_lastStored = stored;
            m_lastShown = shownDate(stored);
        }
        item.rcvdDate = m_lastShown;
        return true;
    }

    std::optional<QString> beginTemplate(int templateId) {
        const auto known = m_masks.constFind(templateId);
        if (known != m_masks.constEnd())
            return *known;
        const std::optional<QString> mask = BeginTemplateOf(m_dm.connection(), templateId);
        m_masks.insert(templateId, mask);
        return mask;
    }

private:
    TDM1& m_dm;
    std::unique_ptr<Query> m_query;
    QString m_lastStored, m_lastShown;
    std::optional<int> m_templateId; // the series whose description is m_description
    QString m_description;
    QHash<int, std::optional<QString>> m_masks;
};

} // namespace

RowOpener dealerAuditRows(TDM1& dm) {
    return [&dm]() -> std::unique_ptr<RowSource> {
        auto items = std::make_shared<AuditItems>(dm);
        return std::make_unique<AuditRunSource>(AuditRunGatherer(
            [items](AuditItem& item) { return items->next(item); },
            [items](int templateId) { return items->beginTemplate(templateId); }));
    };
}

} // namespace brl
