#include "host/core/StatusBatch.h"

#include "host/core/StatusBatchQueries.h"
#include "inventory/core/StatusChanges.h"

#include "store/AppliedFiles.h"
#include "store/DM1.h"
#include "store/Ovra.h"
#include "store/Query.h"
#include "toolkit/core/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <optional>
#include <vector>

namespace brl {

namespace {

// Status-batch record fields (see the field table of store/Ovra.h).
constexpr int FieldQuantity = 4, FieldFirstSerial = 6, FieldLastSerial = 7, FieldLetter = 8,
              FieldIssueDate = 12;

// How many records are read from the tables at once (one lookup of their serials, one of the
// items they change): on a server many, to save round trips; on the table files one, each
// read right before its changes while the pages it touched are at hand.
qsizetype recordsPerRead(const Connection& connection) {
    return connection.onServer() ? 500 : 1;
}

// A record of the slice being applied, as read for it.
struct SliceRecord {
    QString record;
    QString letter;
    int serial = -1;   // its serial among the slice's lookups; -1: not looked up
    int quantity = 0;
    int items = -1;    // its request for the items it changes; -1: none
};

bool isControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
}

// A line that is no record to apply: bytes that are no text, or more than a record's
// characters (two records run together). A record cut short shows as a blank letter.
bool garbled(const QByteArray& line) {
    for (const char c : line)
        if (isControl(c))
            return true;
    for (qsizetype k = OvraRecordSize; k < line.size(); ++k)
        if (line[k] != ' ')
            return true;
    return false;
}

QString translated(const QString& letter) {
    if (letter == QLatin1String("D"))
        return QStringLiteral("C");
    if (letter == QLatin1String("I"))
        return QStringLiteral("T");
    if (letter == QLatin1String("O"))
        return QStringLiteral("S");
    if (letter == QLatin1String("R"))
        return QStringLiteral("Q");
    return letter;
}

// The host's quantity: a whole number, 1 when blank or not a number.
int quantityOf(const QString& field) {
    bool ok = false;
    const int n = field.toInt(&ok);
    return ok ? n : 1;
}

// "yyyymmdd" as a date; invalid (the stored date stays) for anything else.
QDate issueDateOf(const QString& field) {
    if (field.size() != 8)
        return {};
    for (const QChar c : field)
        if (!c.isDigit() || c.unicode() > '9')
            return {};
    return QDate(field.left(4).toInt(), field.mid(4, 2).toInt(), field.mid(6, 2).toInt());
}

} // namespace

StatusBatchOutcome ApplyStatusBatch(TDM1& dm, const QString& clerk, const QString& reportsDir,
                                    const QString& logsDir, const StatusText& status,
                                    const Progress& progress) {
    StatusBatchOutcome outcome;
    // A batch cut off after its commit is finished, never applied again.
    outcome.finishedEarlier = FinishAppliedFiles(dm.connection(), reportsDir, logsDir,
                                                 QLatin1String(AppliedStatusBatch));
    QString path = reportsDir + QLatin1String(HostStatusUpdateFile);
    if (!QFileInfo::exists(path))
        path = reportsDir + QLatin1String(HostBatchFile);
    if (!QFileInfo::exists(path))
        return outcome;
    outcome.file = path;
    const auto tell = [&status](const char* text) {
        if (status)
            status(QString::fromLatin1(text));
    };

    const QByteArray bytes = readHostFile(path);
    QList<QByteArray> lines = hostFileLines(bytes);
    // A blank line carries no record and is dropped.
    lines.removeIf([](const QByteArray& line) { return line.trimmed().isEmpty(); });
    outcome.records = static_cast<int>(lines.size());

    Connection& connection = dm.connection();
    // Run again whole when it lost against another workstation's write (on a server), each
    // time from the outcome as it stood before the batch.
    const StatusBatchOutcome before = outcome;
    AppliedFile applied;
    outcome = retryingWrites(connection, [&] {
        StatusBatchOutcome run = before;
        Transaction transaction = dm.connection().transaction();
        QList<QByteArray> exceptions; // the records as received, byte for byte
        if (!lines.isEmpty()) {
            // The batch is one post: one moment for all its changes, and each group's count and
            // status written once at the end.
            StatusChanges changes(dm, clerk, CountRule::HostLetters);
            tell("Updating Inventory Status");
            const qint64 total = lines.size();
            // The status each item got from an earlier record of this batch: the reads of a
            // slice of records are made before its changes are written.
            QHash<int, QString> changedTo;
            const auto statusNow = [&changedTo](int detailId, const QString& read) {
                const auto it = changedTo.constFind(detailId);
                return it == changedTo.cend() ? read : *it;
            };
            // A group's serials, read once however many records name it.
            QHash<int, std::optional<GroupRow>> groups;
            const qsizetype perRead = recordsPerRead(connection);
            for (qsizetype first = 0; first < lines.size(); first += perRead) {
                const qsizetype last = std::min(lines.size(), first + perRead);
                std::vector<SliceRecord> slice;
                slice.reserve(static_cast<size_t>(last - first));
                QStringList serials;
                for (qsizetype i = first; i < last; ++i) {
                    SliceRecord r;
                    r.record = QString::fromLatin1(lines[i]);
                    r.letter = ReadOvraField(r.record, FieldLetter);
                    if (!garbled(lines[i]) && !r.letter.isEmpty()) {
                        r.serial = static_cast<int>(serials.size());
                        serials << ReadOvraField(r.record, FieldFirstSerial);
                    }
                    slice.push_back(r);
                }
                // The items the records name, then the items each one changes, each read for
                // the whole slice at once.
                const std::vector<std::optional<BatchItem>> located =
                    LocateBatchItems(connection, serials);
                QList<GroupItemsRequest> requests;
                for (SliceRecord& r : slice) {
                    if (r.serial < 0 || !located[static_cast<size_t>(r.serial)])
                        continue;
                    const BatchItem& found = *located[static_cast<size_t>(r.serial)];
                    r.quantity = quantityOf(ReadOvraField(r.record, FieldQuantity));
                    if (r.quantity > 0) {
                        r.items = static_cast<int>(requests.size());
                        requests.append({found.groupId, found.detailId, r.quantity});
                    }
                }
                const std::vector<QList<BatchItem>> groupItems =
                    GroupItemsFromEach(connection, requests);

                for (qsizetype k = 0; k < last - first; ++k) {
                    const SliceRecord& r = slice[static_cast<size_t>(k)];
                    const QByteArray& line = lines[first + k];
                    std::optional<BatchItem> found;
                    if (r.serial >= 0)
                        found = located[static_cast<size_t>(r.serial)];
                    if (!found) {
                        exceptions.append(line);
                    } else if (const QString newStatus = translated(r.letter);
                               newStatus == statusNow(found->detailId, found->status)) {
                        ++run.unchanged;
                    } else {
                        const QDate issued = issueDateOf(ReadOvraField(r.record, FieldIssueDate));
                        int changed = 0;
                        if (r.items >= 0) {
                            for (const BatchItem& item :
                                 groupItems[static_cast<size_t>(r.items)]) {
                                StatusChange change;
                                change.detailId = item.detailId;
                                change.dealerId = item.dealerId;
                                change.from = statusNow(item.detailId, item.status);
                                change.to = newStatus;
                                change.issueDate = issued;
                                changes.change(change, item.masterId, item.groupId);
                                changedTo.insert(item.detailId, newStatus.left(1));
                                ++changed;
                            }
                        }
                        run.itemsChanged += changed;

                        // The count moves by the items that changed. The group's range is read
                        // only when it can make the group "S".
                        changes.countGroup(found->groupId);
                        if (newStatus == QLatin1String("S")) {
                            auto group = groups.constFind(found->groupId);
                            if (group == groups.cend())
                                group = groups.insert(found->groupId, dm.group(found->groupId));
                            if (!*group) // found through that very group a moment ago
                                throw Error(QStringLiteral(
                                                "Record not found: GroupIdCode %1 in IvGroups.db")
                                                .arg(found->groupId));
                            if (ReadOvraField(r.record, FieldFirstSerial) ==
                                    (*group)->IvSerialBeg &&
                                ReadOvraField(r.record, FieldLastSerial) == (*group)->IvSerialEnd)
                                changes.setGroupStatus(found->groupId, QStringLiteral("S"));
                        }
                        ++run.applied;
                    }
                    if (!progress(first + k + 1, total))
                        throw Cancelled();
                }
            }
            changes.finish();
        }
        run.exceptions = static_cast<int>(exceptions.size());

        // A file the host put there meanwhile is another batch: apply none of this one.
        if (readHostFile(path) != bytes)
            throw Error(
                QStringLiteral("The status batch %1 changed while it was applied; nothing was "
                               "changed. Apply it again.")
                    .arg(QDir::toNativeSeparators(path)));
        // The record of the batch commits with its changes and carries the exceptions: they are
        // logged once, after the commit, and a process cut off before the file goes leaves the
        // record, so the next exchange or log-on finishes the batch instead of applying it again.
        applied = AppliedFile{};
        applied.kind = QLatin1String(AppliedStatusBatch);
        applied.fileName = QFileInfo(path).fileName();
        applied.size = bytes.size();
        applied.sha256 = contentDigest(bytes);
        applied.records = run.records;
        applied.offset = bytes.size();
        applied.place = AppliedFilePlace(reportsDir);
        applied.logName = QLatin1String(UpdateExceptionsLog);
        // The records go to the log byte for byte as they came: kept as Latin-1 text, one
        // character a byte.
        applied.logText = QString::fromLatin1(exceptions.join("\r\n"));
        RecordAppliedFile(connection, applied);
        transaction.commit();
        return run;
    });
    try {
        FinishAppliedFile(connection, applied, reportsDir, logsDir);
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("The status batch %1 was applied. %2 It is finished at the "
                                   "next transfer or log-on; it is not applied again.")
                        .arg(QDir::toNativeSeparators(path), errorText(e)));
    }
    tell("Update Complete");
    return outcome;
}

} // namespace brl
