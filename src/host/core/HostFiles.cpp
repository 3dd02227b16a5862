/*
 * File work behind a host exchange. It reads host files under a size cap, splits them into lines,
 * decodes their text and picks the wanted names out of a listing. It files each received
 * discrepancy report under the day's name. It also moves order files: the waiting order file is
 * set aside as ORDxxxx.TMP, fetched ones arrive as ORDxxxx.NEW, and JoinFiles puts them back in
 * age order (set-aside, current, received) with a join record. Recovery uses that record to finish
 * a join that was cut off. Failures throw Error.
 */
#include "host/core/HostFiles.h"

#include "inventory/core/OrderImport.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/FileJoin.h"
#include "toolkit/core/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringDecoder>

#include <cctype>
#include <filesystem>
#include <system_error>

namespace brl {

namespace {

QString nativeName(const QString& path) { return QDir::toNativeSeparators(path); }

// Writes the bytes under a temporary name beside `path` and moves them into place in one step,
// so the file is never seen half-written.
void writeWhole(const QString& path, const QByteArray& bytes) {
    // When any step fails, QSaveFile discards its temporary file and the existing file at path
    // stays unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("Cannot write the file %1: %2")
                        .arg(nativeName(path), file.errorString()));
}

// Moves a file to a name that is free now; QFile::rename never replaces a file.
void moveTo(const QString& from, const QString& to) {
    QFile file(from);
    if (!file.rename(to))
        throw Error(QStringLiteral("Cannot move the file %1 to %2: %3")
                        .arg(nativeName(from), nativeName(to), file.errorString()));
}

} // namespace

QByteArray readHostFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the file %1: %2")
                        .arg(nativeName(path), file.errorString()));
    // Checked before reading so that an oversized file is refused without being loaded.
    if (file.size() > MaxHostFileSize)
        throw Error(QStringLiteral("The file %1 is too large to be a host file (%2 bytes)")
                        .arg(nativeName(path))
                        .arg(file.size()));
    // Reading one byte past the cap lets the next check notice a file that grew after its size was
    // taken.
    QByteArray bytes = file.read(MaxHostFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read the file %1: %2")
                        .arg(nativeName(path), file.errorString()));
    if (bytes.size() > MaxHostFileSize) // grew while it was read
        throw Error(QStringLiteral("The file %1 is too large to be a host file")
                        .arg(nativeName(path)));
    return bytes;
}

// CR, LF and CRLF each end one line: "a\r\nb\rc\n" gives a, b, c. A final break adds no empty
// line, but "a\n\nb" keeps an empty line between.
QList<QByteArray> hostFileLines(const QByteArray& bytes) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    for (qsizetype k = 0; k < size; ++k) {
        const char c = bytes[k];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(bytes.mid(start, k - start));
        if (c == '\r' && k + 1 < size && bytes[k + 1] == '\n')
            ++k;
        start = k + 1;
    }
    if (start < size)
        lines.append(bytes.mid(start));
    return lines;
}

// The bytes must be valid UTF-8 as a whole; one invalid byte makes the whole file read as Latin-1.
QString hostText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

QStringList SelectHostFiles(const QString& listing) {
    static const QStringList wanted{QLatin1String(HostOrderFile), QLatin1String(HostAddressFile),
                                    QLatin1String(HostDiscrepancyFile),
                                    QLatin1String(HostBatchFile)};
    QStringList names;
    // The fields are taken by number from 1 up to the count of newlines in the listing.
    const int lineCount = static_cast<int>(listing.count(QLatin1Char('\n')));
    for (int k = 1; k <= lineCount; ++k) {
        const QString line = ExtractField(listing, k, QLatin1Char('\n'));
        const QString name = ExtractField(line, 1, QLatin1Char('|'));
        if (ExtractField(line, 2, QLatin1Char('|')) != QLatin1String("f"))
            continue;
        // The name is kept in the host's letter case, and the match ignores case.
        if (wanted.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    return names;
}

// Returns the path the report was filed under, or an empty string when no report was received.
QString StoreDiscrepancyReport(const QString& reportsDir, const QDate& today) {
    const QString received = reportsDir + QLatin1String(HostDiscrepancyFile);
    if (!QFileInfo::exists(received))
        return {};
    const QString target = reportsDir + QLatin1String(HostDiscrepancyFile) + QLatin1Char('.') +
                           today.toString(QStringLiteral("yyyyMMdd"));
    if (QFileInfo::exists(target)) {
        // The day's earlier reports stay in front, unchanged.
        writeWhole(target, readHostFile(target) + readHostFile(received));
        if (!QFile::remove(received))
            throw Error(QStringLiteral("The discrepancy report was added to %1, but %2 could not "
                                       "be removed: remove it before the next transfer.")
                            .arg(nativeName(target), nativeName(received)));
    } else {
        moveTo(received, target);
    }
    return target;
}

QString SetAsideOrderFile(const QString& reportsDir) {
    const QString order = reportsDir + QLatin1String(HostOrderFile);
    if (!QFileInfo::exists(order))
        return {};
    // The name is taken by creating its file, so nothing else can take it before the order
    // file moves onto it (the move replaces that empty file in one step).
    QString name;
    QRandomGenerator* random = QRandomGenerator::global();
    for (int attempt = 0; attempt < 1000 && name.isEmpty(); ++attempt) {
        // bounded(0x10000) gives 0 to 65535, padded to four upper-case hex digits: 26 becomes
        // "ORD001A.TMP".
        const QString candidate =
            reportsDir + QStringLiteral("ORD%1.TMP").arg(
                             QString::number(random->bounded(0x10000), 16).toUpper(), 4,
                             QLatin1Char('0'));
        QFile placeholder(candidate);
        // NewOnly fails on an existing file, so a successful open claims the name.
        if (placeholder.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            name = candidate;
        } else if (QFileInfo::exists(candidate)) {
            continue;
        } else {
            break; // the folder takes no new file at all
        }
    }
    if (name.isEmpty())
        throw Error(QStringLiteral("Error Getting Temp Filename"));
    std::error_code failure;
    // std::filesystem::rename replaces the empty placeholder, which QFile::rename would refuse to
    // do.
    std::filesystem::rename(std::filesystem::path(order.toStdU16String()),
                            std::filesystem::path(name.toStdU16String()), failure);
    if (failure) {
        // The order file has not moved, so only the placeholder is removed.
        QFile::remove(name);
        throw Error(QStringLiteral("Cannot set the order file %1 aside: %2")
                        .arg(nativeName(order), QString::fromStdString(failure.message())));
    }
    // Returns a full path, unlike NewOrderFileName, which returns a bare name.
    return name;
}

namespace {

QString orderJoinRecord(const QString& reportsDir) {
    return reportsDir + QLatin1String(OrderJoinRecordName);
}

// "ORD" + four hex digits + the extension: the set-aside (".TMP") and incoming (".NEW") order
// files this program makes in the reports folder.
bool isOrderFileAside(const QString& name, const QString& extension) {
    // "ORD" plus four hex digits is seven characters, so "ORD001A.TMP" has length 11; isxdigit
    // also accepts lower-case digits.
    if (name.size() != 7 + extension.size() || !name.startsWith(QLatin1String("ORD")) ||
        !name.endsWith(extension))
        return false;
    for (qsizetype k = 3; k < 7; ++k)
        if (!isxdigit(name[k].toLatin1()))
            return false;
    return true;
}

// The order files aside in the folder, oldest first.
QStringList orderFilesAside(const QString& reportsDir, const QString& extension,
                            const QString& except) {
    QDir folder(reportsDir);
    const QFileInfoList found =
        folder.entryInfoList({QStringLiteral("ORD*") + extension}, QDir::Files | QDir::Hidden,
                             QDir::Time | QDir::Reversed);
    QStringList names;
    for (const QFileInfo& info : found)
        if (isOrderFileAside(info.fileName(), extension) &&
            info.absoluteFilePath() != QFileInfo(except).absoluteFilePath())
            names << info.fileName();
    return names;
}

} // namespace

QString KeepHostFileAside(const QString& reportsDir, const QString& name) {
    // Picks the first free name of the form name.kept1 to name.kept999, so an earlier kept file is
    // never replaced.
    for (int n = 1; n < 1000; ++n) {
        const QString kept = reportsDir + name + QStringLiteral(".kept%1").arg(n);
        if (QFileInfo::exists(kept))
            continue;
        moveTo(reportsDir + name, kept);
        return kept;
    }
    throw Error(QStringLiteral("Too many files are kept aside beside %1.")
                    .arg(nativeName(reportsDir + name)));
}

QString NewOrderFileName(const QString& reportsDir) {
    QRandomGenerator* random = QRandomGenerator::global();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // Only checks that the name is free and does not claim it; the fetch that follows creates
        // the file.
        const QString name = QStringLiteral("ORD%1.NEW").arg(
            QString::number(random->bounded(0x10000), 16).toUpper(), 4, QLatin1Char('0'));
        if (!QFileInfo::exists(reportsDir + name))
            return name;
    }
    throw Error(QStringLiteral("Error Getting Temp Filename"));
}

void JoinReceivedOrderFile(const QString& reportsDir, const QString& received) {
    const QString order = reportsDir + QLatin1String(HostOrderFile);
    QStringList parts;
    if (QFileInfo::exists(order))
        parts << QLatin1String(HostOrderFile);
    parts << received;
    // Parts are names inside reportsDir: the waiting order file first, the received one after it.
    // The join record lets recovery finish the join if it is cut off.
    JoinFiles(order, parts, orderJoinRecord(reportsDir));
}

void MergeOrderFile(const QString& reportsDir, const QString& setAside) {
    // setAside is a full path (from SetAsideOrderFile), so only its file name becomes a part;
    // nothing happens when no file was set aside or it is already gone.
    if (setAside.isEmpty() || !QFileInfo::exists(setAside))
        return;
    const QString order = reportsDir + QLatin1String(HostOrderFile);
    // The set-aside orders are older, so they go in front of any order file that arrived
    // meanwhile.
    QStringList parts{QFileInfo(setAside).fileName()};
    if (QFileInfo::exists(order))
        parts << QLatin1String(HostOrderFile);
    JoinFiles(order, parts, orderJoinRecord(reportsDir));
}

void RestoreOrderFile(const QString& reportsDir, const QString& setAside) {
    MergeOrderFile(reportsDir, setAside);
}

QStringList RecoverOrderFiles(const QString& reportsDir, const QString& ownSetAside) {
    QStringList done;
    const QString order = reportsDir + QLatin1String(HostOrderFile);
    // Writes cut off before their rename: the file they were for is still whole.
    RemoveUnfinishedWrites(order);
    RemoveUnfinishedWrites(orderJoinRecord(reportsDir));
    if (FinishFileJoin(order, orderJoinRecord(reportsDir)))
        done << QStringLiteral("A join of order files that was cut off was finished in %1.")
                    .arg(nativeName(order));
    const QStringList older = orderFilesAside(reportsDir, QStringLiteral(".TMP"), ownSetAside);
    const QStringList newer = orderFilesAside(reportsDir, QStringLiteral(".NEW"), QString());
    if (older.isEmpty() && newer.isEmpty())
        return done;
    // Orders set aside by a transfer window that never closed are older than the order file;
    // an order file received but not yet joined is newer.
    QStringList parts = older;
    if (QFileInfo::exists(order))
        parts << QLatin1String(HostOrderFile);
    // Gives .TMP files, oldest first, then the current order file, then .NEW files; a later
    // exchange's own set-aside file is excluded so it is not joined twice.
    parts << newer;
    JoinFiles(order, parts, orderJoinRecord(reportsDir));
    done << QStringLiteral("Order lines left aside in %1 were joined into %2.")
                .arg((older + newer).join(QStringLiteral(", ")), nativeName(order));
    return done;
}

QString FormatPhoneNumber(const QString& text) {
    if (text.isEmpty())
        return text;
    static const QString mask = QStringLiteral("(000) 000-0000");
    QString result = text;
    qsizetype position = result.size(); // characters left of the walk
    // Walks the mask from its right end: each '0' steps one character of the text to the left, and
    // each other mask character is inserted at that point. "5551234567" becomes "(555) 123-4567",
    // and "1234567" becomes "(   ) 123-4567" because blanks are added when the text runs out.
    // Extra leading characters stay in front of "(".
    for (qsizetype m = mask.size() - 1; m >= 0; --m) {
        const QChar c = mask[m];
        if (c == QLatin1Char('0')) {
            if (position > 0)
                --position;
            else
                result.prepend(QLatin1Char(' '));
        } else {
            result.insert(position, c);
        }
    }
    return result;
}

} // namespace brl
