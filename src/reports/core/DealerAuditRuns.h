#pragma once

#include "toolkit/core/RowSource.h"

#include <QString>

#include <functional>
#include <optional>

namespace brl {

class TDM1;

// One item the vault audit reads, in the audit's order.
struct AuditItem {
    QString serial;
    QString status;      // A, D, K or M
    QString description; // of the series
    QString rcvdDate;    // as printed, mm/dd/yyyy
    int templateId = 0;
};

// One printed line of the audit: a run of consecutive serials of one series and one status.
struct AuditLine {
    QString description;
    QString rcvdDate;    // of the run's first item
    QString range;       // "first - last", or the first serial alone
    int available = 0, missing = 0, damaged = 0, skipped = 0; // only the run's status counts
    bool seriesChanges = false; // the next line is of another series: a blank line follows
};

// The text that stands for an expected serial that cannot be worked out.
inline const QString NotFound = QStringLiteral("NOT FOUND");

// Gathers runs from items in the audit's order: an item continues the run when it is of the
// run's series and status and its serial is the one counted on from the run's last serial
// (AddToSerial by one under the series' begin template, converted against that serial). Without
// a template for the series the next serial is NOT FOUND, so each item is a line of its own.
// Reads the items one at a time: memory does not grow with them.
class AuditRunGatherer {
public:
    // Fills the next item; false after the last.
    using NextItem = std::function<bool(AuditItem&)>;
    // The begin template of a series, or nothing when no template has that id.
    using BeginTemplate = std::function<std::optional<QString>(int templateId)>;

    AuditRunGatherer(NextItem next, BeginTemplate beginTemplate);

    // The next line, or nothing after the last.
    std::optional<AuditLine> next();

    // The serial that would continue a run ending at `serial`; NOT FOUND when the series has no
    // template or counting on leaves the template.
    QString expectedNext(const QString& serial, int templateId);

private:
    void start(const AuditItem& item);
    void count(const QString& status);

    NextItem m_next;
    BeginTemplate m_beginTemplate;
    std::optional<int> m_maskOf; // the template whose begin template is in m_mask
    std::optional<QString> m_mask;
    bool m_fixedMask = false; // m_mask has no "x" or "e": m_converted serves every serial
    QString m_converted;      // m_mask made concrete for the last serial
    AuditItem m_item;
    bool m_started = false;
    bool m_atEnd = false;
    // The run being gathered.
    AuditLine m_run;
    QString m_runStatus, m_first, m_last, m_expected;
    int m_runTemplate = 0;
};

// The audit's lines as rows, each with SeriesDesc, RcvdDate, Series (the range), Available,
// Missing, Damaged, Skipped and SeriesChange (a blank line follows).
class AuditRunSource final : public RowSource {
public:
    static const QStringList Names;
    explicit AuditRunSource(AuditRunGatherer gatherer) : m_gatherer(std::move(gatherer)) {}
    std::optional<Row> next() override;

private:
    AuditRunGatherer m_gatherer;
};

// The vault's items the audit lists, gathered into runs: items with no dealer whose status is
// A, K, M or D, by series description (descending), range, status and item. The items are read
// through one statement, row by row, and the runs handed out as they close.
RowOpener dealerAuditRows(TDM1& dm);

} // namespace brl
