/*
 * Reads, splits, decodes and rearranges the files exchanged with the host in the reports folder.
 * readHostFile caps each read at MaxHostFileSize, and hostFileLines and hostText turn the bytes
 * into lines and text. SelectHostFiles picks the wanted names from a directory listing. The order
 * file can be set aside under a fresh temporary name and later merged back with the set-aside
 * lines first; the discrepancy report is filed under a dated name, or appended to that name when
 * it exists. Paths are built by appending file names to reportsDir, so it must end with a
 * separator, and each failure throws Error naming the native path.
 */
#include "host/HostFiles.h"

#include "toolkit/core/Error.h"
#include "toolkit/core/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringDecoder>

#include <filesystem>
#include <system_error>

namespace brl {

namespace {

QString nativeName(const QString& path) { return QDir::toNativeSeparators(path); }

// Writes the bytes under a temporary name beside `path` and moves them into place in one step,
// so the file is never seen half-written.
void writeWhole(const QString& path, const QByteArray& bytes) {
    // QSaveFile writes to a temporary file and commit renames it over path, so a failure at any
    // step leaves the old file as it was.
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

// The lines of both files, each ended by CR LF: the order file's own record ends.
QByteArray joinedLines(const QByteArray& older, const QByteArray& newer) {
    QByteArray joined;
    joined.reserve(older.size() + newer.size() + 4);
    // The older bytes come first, and every line gets a CR LF ending: older "A\nB" and newer
    // "C\r\n" give "A\r\nB\r\nC\r\n".
    for (const QByteArray* part : {&older, &newer})
        for (const QByteArray& line : hostFileLines(*part))
            joined += line + "\r\n";
    return joined;
}

} // namespace

QByteArray readHostFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the file %1: %2")
                        .arg(nativeName(path), file.errorString()));
    // The size is checked before reading, so a large file is refused without being loaded.
    if (file.size() > MaxHostFileSize)
        throw Error(QStringLiteral("The file %1 is too large to be a host file (%2 bytes)")
                        .arg(nativeName(path))
                        .arg(file.size()));
    // Reading one byte past the limit is how growth after the size check is detected.
    QByteArray bytes = file.read(MaxHostFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read the file %1: %2")
                        .arg(nativeName(path), file.errorString()));
    if (bytes.size() > MaxHostFileSize) // grew while it was read
        throw Error(QStringLiteral("The file %1 is too large to be a host file")
                        .arg(nativeName(path)));
    return bytes;
}

// Splits at CR, LF or CR LF, each counted as one break, and keeps empty lines between breaks as
// well as a final line without a break: "a\r\n\nb\rc" gives "a", "", "b", "c". A trailing break
// adds no empty line, and empty input gives an empty list.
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

QString hostText(const QByteArray& bytes) {
    // Stateless decoding followed by hasError checks the whole input as strict UTF-8; any invalid
    // sequence falls back to Latin-1, which maps every byte to one character, so decoding never
    // fails.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

// A line is kept only when its field 2, split on '|', is exactly "f" and its field 1 matches a
// wanted name case-insensitively; the name is returned as the listing spells it.
QStringList SelectHostFiles(const QString& listing) {
    static const QStringList wanted{QLatin1String(HostOrderFile), QLatin1String(HostAddressFile),
                                    QLatin1String(HostDiscrepancyFile),
                                    QLatin1String(HostBatchFile)};
    QStringList names;
    // Lines are visited up to the number of LF characters in the listing.
    const int lineCount = static_cast<int>(listing.count(QLatin1Char('\n')));
    for (int k = 1; k <= lineCount; ++k) {
        const QString line = ExtractField(listing, k, QLatin1Char('\n'));
        const QString name = ExtractField(line, 1, QLatin1Char('|'));
        if (ExtractField(line, 2, QLatin1Char('|')) != QLatin1String("f"))
            continue;
        if (wanted.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    return names;
}

QString StoreDiscrepancyReport(const QString& reportsDir, const QDate& today) {
    const QString received = reportsDir + QLatin1String(HostDiscrepancyFile);
    if (!QFileInfo::exists(received))
        return {};
    // The target name appends the day, formatted as yyyyMMdd, to the report's name.
    const QString target = reportsDir + QLatin1String(HostDiscrepancyFile) + QLatin1Char('.') +
                           today.toString(QStringLiteral("yyyyMMdd"));
    if (QFileInfo::exists(target)) {
        // The day's earlier reports stay in front, unchanged.
        writeWhole(target, readHostFile(target) + readHostFile(received));
        // The error asks for the received file to be removed, because its lines are already in the
        // target.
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
    // Candidates are ORD plus four upper-case hex digits from 0000 to FFFF (0xA3 gives
    // ORD00A3.TMP), and at most 1000 names are tried.
    QRandomGenerator* random = QRandomGenerator::global();
    for (int attempt = 0; attempt < 1000 && name.isEmpty(); ++attempt) {
        const QString candidate =
            reportsDir + QStringLiteral("ORD%1.TMP").arg(
                             QString::number(random->bounded(0x10000), 16).toUpper(), 4,
                             QLatin1Char('0'));
        QFile placeholder(candidate);
        // NewOnly fails when the name exists, so an existing file is never claimed; the
        // placeholder is closed when it goes out of scope at the end of the iteration.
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
        // On failure the placeholder is deleted and the order file keeps its own name.
        QFile::remove(name);
        throw Error(QStringLiteral("Cannot set the order file %1 aside: %2")
                        .arg(nativeName(order), QString::fromStdString(failure.message())));
    }
    return name;
}

void MergeOrderFile(const QString& reportsDir, const QString& setAside) {
    // An empty name, as SetAsideOrderFile returns when there was no order file, or a file that is
    // already gone, leaves everything as it is.
    if (setAside.isEmpty() || !QFileInfo::exists(setAside))
        return;
    const QString order = reportsDir + QLatin1String(HostOrderFile);
    if (!QFileInfo::exists(order)) {
        // With no new order file, the set-aside file simply moves back into place.
        moveTo(setAside, order);
        return;
    }
    // The set-aside lines come first, then the new order file's lines, all ending in CR LF.
    writeWhole(order, joinedLines(readHostFile(setAside), readHostFile(order)));
    if (!QFile::remove(setAside))
        throw Error(QStringLiteral("The waiting order lines were joined into %1, but the file %2 "
                                   "could not be removed: remove it, its lines are in the order "
                                   "file.")
                        .arg(nativeName(order), nativeName(setAside)));
}

void RestoreOrderFile(const QString& reportsDir, const QString& setAside) {
    // Same as merging: the set-aside lines return to the order file, ahead of any order file made
    // since.
    MergeOrderFile(reportsDir, setAside);
}

// Walks the mask from its end, stepping one text character left for each '0' and inserting each
// literal at that point; once the text runs out, each remaining '0' becomes a leading space.
// "5551234567" gives "(555) 123-4567", "1234567" gives "(   ) 123-4567", and extra leading
// characters stay in front, so "15551234567" gives "1(555) 123-4567". Empty text stays empty.
QString FormatPhoneNumber(const QString& text) {
    if (text.isEmpty())
        return text;
    static const QString mask = QStringLiteral("(000) 000-0000");
    QString result = text;
    qsizetype position = result.size(); // characters left of the walk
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
