#include "inventory/core/OrderImport.h"

#include "inventory/core/OrderImportQueries.h"

#include "store/AppliedFiles.h"
#include "store/Ovra.h"
#include "store/PlainRows.h"
#include "store/Query.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/FileJoin.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <optional>
#include <variant>

namespace brl {

namespace {

// Order record fields (see the field table of store/Ovra.h).
constexpr int FieldCmf = 2, FieldTagCode = 3, FieldQty = 4, FieldMvsDealer = 9, FieldClerk = 10,
              FieldPoNum = 11, FieldOrderDate = 12;

// Far above any order file the host sends; a bigger file is not read into memory.
constexpr qint64 MaxOrderFileSize = 64 * 1024 * 1024;

const QString AddFailure = QStringLiteral("Add to IvOrders failure");

// One line of the file: where it starts (for writing the file back from it) and its text
// without the line break.
struct FileLine {
    qsizetype offset = 0;
    QByteArray text;
    int number = 0; // from 1
};

QList<FileLine> splitLines(const QByteArray& bytes) {
    QList<FileLine> lines;
    qsizetype start = 0;
    int number = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        QByteArray text = bytes.mid(start, end - start);
        if (text.endsWith('\r'))
            text.chop(1);
        lines.append({start, std::move(text), ++number});
        start = next;
    }
    return lines;
}

// Why a line is no order record at all; empty when it has the record's shape.
QString shapeFault(const QByteArray& line) {
    for (qsizetype k = 0; k < line.size(); ++k) {
        const auto c = static_cast<unsigned char>(line[k]);
        if (c < 0x20 || c > 0x7e)
            return QStringLiteral("character %1 is the byte 0x%2, not plain text")
                .arg(k + 1)
                .arg(uint(c), 2, 16, QLatin1Char('0'));
    }
    // A host or an ASCII transfer may trim the trailing blanks: a short record is padded.
    if (line.size() > OvraRecordSize)
        return QStringLiteral("the record is %1 characters long, not %2")
            .arg(line.size())
            .arg(OvraRecordSize);
    return {};
}

bool allDigits(const QString& text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

struct DealerHit {
    int dealerId = 0;
};

struct SeriesHit {
    int templateId = 0;
    QString description;
    int firstBatch = 0;
};

// The dealers and series the records name, each looked up once per import.
class Lookups {
public:
    explicit Lookups(Connection& connection) : m_connection(connection) {}

    std::optional<DealerHit> dealer(const QString& qelCode) {
        const auto found = m_dealers.constFind(qelCode);
        if (found != m_dealers.constEnd())
            return *found;
        std::optional<DealerHit> hit;
        if (!qelCode.isEmpty())
            if (const std::optional<int> dealerId = DealerOfQelCode(m_connection, qelCode))
                hit = DealerHit{*dealerId};
        m_dealers.insert(qelCode, hit);
        return hit;
    }

    std::optional<SeriesHit> series(const QString& tagCode) {
        const auto found = m_series.constFind(tagCode);
        if (found != m_series.constEnd())
            return *found;
        std::optional<SeriesHit> hit;
        if (!tagCode.isEmpty())
            if (const std::optional<SeriesOfTag> series = SeriesOfTagCode(m_connection, tagCode))
                hit = SeriesHit{series->templateId, series->description, series->firstBatch};
        m_series.insert(tagCode, hit);
        return hit;
    }

private:
    Connection& m_connection;
    QHash<QString, std::optional<DealerHit>> m_dealers;
    QHash<QString, std::optional<SeriesHit>> m_series;
};

struct RecordStop {
    QString error, detail;
};

// The order line of one record, or why the record stops the import.
std::variant<OrderRow, RecordStop> orderLineOf(const QString& record, Lookups& lookups,
                                               const QDate& today) {
    const QString cmf = ReadOvraField(record, FieldCmf);
    const std::optional<DealerHit> dealer = lookups.dealer(cmf);
    if (!dealer)
        return RecordStop{QStringLiteral("Invalid CMF:") + cmf, {}};
    const QString tagCode = ReadOvraField(record, FieldTagCode);
    const std::optional<SeriesHit> series = lookups.series(tagCode);
    if (!series)
        return RecordStop{QStringLiteral("Invalid Tag Code:") + tagCode, {}};

    const QString qty = ReadOvraField(record, FieldQty);
    if (!allDigits(qty))
        return RecordStop{AddFailure, QStringLiteral("the quantity \"%1\" is not a number").arg(qty)};
    const QString dateText = ReadOvraField(record, FieldOrderDate);
    QDate orderDate = today;
    if (!dateText.isEmpty()) {
        orderDate = allDigits(dateText) && dateText.size() == 8
                        ? QDate(dateText.left(4).toInt(), dateText.mid(4, 2).toInt(),
                                dateText.mid(6, 2).toInt())
                        : QDate();
        if (!orderDate.isValid())
            return RecordStop{AddFailure,
                              QStringLiteral("the order date \"%1\" is not a date (yyyymmdd)")
                                  .arg(dateText)};
    }

    OrderRow row;
    row.IvMasterID = series->firstBatch;
    row.DealerID = dealer->dealerId;
    row.IvTemplateID = series->templateId;
    row.IvDescription = series->description;
    row.POnum = ReadOvraField(record, FieldPoNum);
    row.OrderDate = orderDate;
    row.OrderQty = qty.toInt(); // at most five digits
    row.IvTagCode = tagCode;
    row.CMF = cmf;
    row.ClerkID = ReadOvraField(record, FieldClerk);
    row.MVSDealerID = ReadOvraField(record, FieldMvsDealer);
    return row;
}

QByteArray readOrderFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the order file %1: %2").arg(path, file.errorString()));
    if (file.size() > MaxOrderFileSize)
        throw Error(QStringLiteral("The order file %1 is too large to be an order file (%2 bytes)")
                        .arg(path)
                        .arg(file.size()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read the order file %1: %2").arg(path, file.errorString()));
    return bytes;
}

// True while the file on disk still holds exactly what was read.
bool unchanged(const QString& path, const QByteArray& read) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != read.size())
        return false;
    return file.readAll() == read;
}

// Stores one order line in one statement: a line that fails is not stored at all and the
// import stops there. On a server a failed statement spoils its whole transaction, so there
// the line gets a savepoint of its own.
void storeOrderLine(Connection& connection, OrderRow& row) {
    if (!connection.onServer()) {
        postRow(connection, row);
        return;
    }
    Transaction line = connection.transaction();
    postRow(connection, row);
    line.commit();
}

} // namespace

QString OrderFilePath(const QString& reportsDir) {
    return reportsDir + QLatin1String(OrderFileName);
}

OrderImportOutcome ImportOrderFile(Connection& connection, const QString& reportsDir,
                                   const Progress& progress, const QDate& today) {
    const QString path = OrderFilePath(reportsDir);
    OrderImportOutcome outcome;
    // An import cut off after its commit: its file is finished, never imported again.
    outcome.finishedEarlier =
        FinishAppliedFiles(connection, reportsDir, QString(), QLatin1String(AppliedOrderFile));
    // A join of order files cut off after the joined file took its place: its parts go before
    // the file is read, or they would be joined again after its lines are imported.
    if (FinishFileJoin(path, reportsDir + QLatin1String(OrderJoinRecordName)))
        outcome.finishedEarlier << QStringLiteral("A join of order files that was cut off was "
                                                  "finished.");
    if (!outcome.finishedEarlier.isEmpty() && !QFileInfo::exists(path)) {
        outcome.fileDeleted = true;
        return outcome;
    }
    const QByteArray bytes = readOrderFile(path);
    const QList<FileLine> lines = splitLines(bytes);

    const OrderImportOutcome before = outcome;
    std::optional<qsizetype> stopOffset; // where the unstored rest of the file begins
    // Run again whole when it lost against another workstation's write (on a server), each
    // time from the outcome as it stood before the file was read.
    const std::optional<AppliedFile> applied = retryingWrites(connection, [&] {
        outcome = before;
        stopOffset.reset();
        Lookups lookups(connection);
        Transaction transaction = connection.transaction();
        const qint64 total = lines.size();
        for (qsizetype k = 0; k < lines.size(); ++k) {
            const FileLine& line = lines[k];
            if (!line.text.isEmpty()) { // a blank line carries no order
                const QString fault = shapeFault(line.text);
                std::variant<OrderRow, RecordStop> result =
                    fault.isEmpty()
                        ? orderLineOf(QString::fromLatin1(line.text).leftJustified(
                                          OvraRecordSize, QLatin1Char(' ')),
                                      lookups, today)
                        : std::variant<OrderRow, RecordStop>(RecordStop{AddFailure, fault});
                if (auto* row = std::get_if<OrderRow>(&result)) {
                    // One statement: a row that fails is not stored at all.
                    try {
                        storeOrderLine(connection, *row);
                    } catch (const WriteConflict&) {
                        throw; // the whole import runs again
                    } catch (const std::exception& e) {
                        result = RecordStop{AddFailure, errorText(e)};
                    }
                }
                if (const auto* stop = std::get_if<RecordStop>(&result)) {
                    outcome.error = stop->error;
                    outcome.detail = stop->detail;
                    outcome.recordNumber = line.number;
                    stopOffset = line.offset;
                    break;
                }
                ++outcome.stored;
            }
            if (!progress(k + 1, total))
                throw Cancelled();
        }

        // A file that changed while it was read is another file: store nothing from it.
        if (!unchanged(path, bytes))
            throw Error(QStringLiteral("The order file %1 changed while it was imported; nothing "
                                       "was stored from it. Import it again.")
                            .arg(path));

        if (stopOffset == 0)
            return std::optional<AppliedFile>(); // stopped at its first record: the file stays

        // The record of what was imported commits with the order lines: a process cut off before
        // the file below is removed or cut down leaves the record, and the next import, exchange or
        // log-on finishes the file instead of importing its lines again.
        AppliedFile applied;
        applied.kind = QLatin1String(AppliedOrderFile);
        applied.fileName = QLatin1String(OrderFileName);
        applied.size = bytes.size();
        applied.sha256 = contentDigest(bytes);
        applied.records = outcome.stored;
        applied.offset = stopOffset ? *stopOffset : bytes.size();
        applied.place = AppliedFilePlace(reportsDir);
        RecordAppliedFile(connection, applied);
        transaction.commit();
        return std::optional<AppliedFile>(applied);
    });
    if (!applied)
        return outcome;
    try {
        FinishAppliedFile(connection, *applied, reportsDir, QString());
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("%1 order lines were stored. %2 It is finished at the next "
                                   "import, transfer or log-on; its stored lines are not "
                                   "imported again.")
                        .arg(outcome.stored)
                        .arg(errorText(e)));
    }
    outcome.fileDeleted = !stopOffset && !QFileInfo::exists(path);
    return outcome;
}

QString OrderImportStopText(const OrderImportOutcome& outcome, const QString& path) {
    QString text = outcome.error;
    if (!outcome.detail.isEmpty())
        text += QStringLiteral(": ") + outcome.detail;
    return text + QStringLiteral(" (record %1 of %2; %3 order lines stored before it, the file "
                                 "now starts with it)")
                      .arg(outcome.recordNumber)
                      .arg(path)
                      .arg(outcome.stored);
}

} // namespace brl
