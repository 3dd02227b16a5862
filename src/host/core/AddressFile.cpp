/*
 * Applies the host's address file to the dealer table in one all-or-nothing pass. The file is read
 * and split once; then, inside retryingWrites, each non-empty line is screened by fault() before
 * it is decoded into fields, and the matching dealer is updated or a new one created. The file is
 * removed only after retryingWrites has returned, so an Error thrown for any line leaves it in
 * place for the next try.
 */
#include "host/core/AddressFile.h"

#include "store/PlainRows.h"
#include "store/Schema.h"
#include "store/Query.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace brl {

namespace {

// Fields are counted as ExtractField counts them: this file uses 1 for the dealer code and up to
// 11 for the fax.
QString field(const QString& line, int n) { return ExtractField(line, n, QLatin1Char('|')); }

// Why a line is no dealer record; empty when it is one.
QString fault(const QString& line, int qelCodeSize) {
    // The whole line is checked before any field is split, and the first offending character is
    // named as two hex digits: a tab gives "0x09".
    for (const QChar c : line)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("it holds the character 0x%1, which is no text")
                .arg(uint(c.unicode()), 2, 16, QLatin1Char('0'));
    const QString code = field(line, 1);
    if (code.isEmpty())
        return QStringLiteral("it names no dealer code");
    // The length is compared in QChars with the schema's field size. With a size of 6, "ABC123"
    // passes and "ABC1234" is refused.
    if (code.size() > qelCodeSize)
        return QStringLiteral("its dealer code \"%1\" is longer than %2 characters")
            .arg(code)
            .arg(qelCodeSize);
    return {};
}

} // namespace

int UpdateDealersFromAddressFile(Connection& connection, const QString& reportsDir,
                                 const StatusText& status) {
    const QString path = reportsDir + QLatin1String(HostAddressFile);
    // Without a file nothing is told, read or removed, and the answer is 0.
    if (!QFileInfo::exists(path))
        return 0;
    if (status)
        status(QStringLiteral("Updating dealer records"));
    // Read outside the lambda, so a rerun after a lost write reuses these lines without reading
    // the file again.
    const QList<QByteArray> lines = hostFileLines(readHostFile(path));
    const int qelCodeSize =
        tableDef(QStringLiteral("BRDealer")).requireField(QStringLiteral("QelCode")).size;

    // Run again whole when it lost against another workstation's write (on a server).
    const int applied = retryingWrites(connection, [&] {
        int posted = 0;
        Transaction transaction = connection.transaction();
        for (qsizetype k = 0; k < lines.size(); ++k) {
            if (lines[k].isEmpty())
                continue;
            const QString line = hostText(lines[k]);
            // The throw leaves the lambda before commit and never reaches the removal below.
            if (const QString why = fault(line, qelCodeSize); !why.isEmpty())
                throw Error(
                    QStringLiteral("The address file %1 was not applied: line %2 is no dealer "
                                   "record (%3). No dealer was changed.")
                        .arg(QDir::toNativeSeparators(path))
                        .arg(k + 1)
                        .arg(why));
            const QString code = field(line, 1);
            // Ordering by DealerIdCode makes the pick repeatable when more than one dealer has the
            // same code.
            std::optional<DealerRow> found = firstRow<DealerRow>(
                connection, QStringLiteral("QelCode = ?"), {code}, QStringLiteral("DealerIdCode"));
            DealerRow dealer = found.value_or(DealerRow{});
            // The address and Phone are filled only for a dealer created here, so an existing
            // dealer keeps its local address.
            if (!found) {
                dealer.Address1 = field(line, 4);
                dealer.Address2 = field(line, 5);
                dealer.City = field(line, 6);
                dealer.State = field(line, 7);
                dealer.Zip = field(line, 8);
                dealer.Phone = FormatPhoneNumber(field(line, 10));
            }
            dealer.QelCode = code;
            dealer.DMVLicense = field(line, 2);
            dealer.Name = field(line, 3);
            dealer.PhoneFax = FormatPhoneNumber(field(line, 11));
            postRow(connection, dealer);
            ++posted;
        }
        // Committed only after every line has been posted; posted counts the lines of this run
        // alone.
        transaction.commit();
        return posted;
    });
    // The dealers are already committed by now, so this Error reports a file left behind, not a
    // failed update.
    if (!QFile::remove(path))
        throw Error(QStringLiteral("The dealers were updated from %1, but the file could not be "
                                   "removed: remove it before the next transfer.")
                        .arg(QDir::toNativeSeparators(path)));
    return applied;
}

} // namespace brl
