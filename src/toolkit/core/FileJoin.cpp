/*
 * Carries out and recovers line-by-line joins of text files into one target. JoinFiles reads every
 * part, computes the joined bytes with joinedLines, and writes an intent record holding each
 * part's size and SHA-256 and the result's size and SHA-256. complete then writes the target
 * through WriteFileInPlace, removes the parts that still match the record, and removes the record
 * last. FinishFileJoin reads the same record back through parseIntent and either finishes from a
 * target that already matches or rebuilds the result from unchanged parts. The record's presence
 * is the only marker of an unfinished join.
 */
#include "toolkit/core/FileJoin.h"

#include "toolkit/core/Error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QRandomGenerator>

#include <algorithm>
#include <optional>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace brl {

namespace {

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

QByteArray digest(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// One part as recorded: its name in the target's folder, its byte count and its hex SHA-256.
struct Part {
    QString name;
    qint64 size = 0;
    QByteArray sha256;
};

// The join's result size and hex digest, with its parts in join order.
struct Intent {
    qint64 size = 0;
    QByteArray sha256;
    QList<Part> parts;
};

QString folderOf(const QString& target) { return QFileInfo(target).absolutePath() + QLatin1Char('/'); }

// Answers nullopt only when the file is absent; a file that exists but cannot be read throws, so a
// read failure is never taken as a missing part.
std::optional<QByteArray> readIfThere(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the file %1: %2").arg(shown(path), file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read the file %1: %2").arg(shown(path), file.errorString()));
    return bytes;
}

// An absent file never holds; the size is compared before the digest, which is hex on both sides.
bool holds(const std::optional<QByteArray>& bytes, qint64 size, const QByteArray& sha256) {
    return bytes && bytes->size() == size && digest(*bytes) == sha256;
}

// For example "join 1\nresult 42 <hex>\npart 20 <hex> A.TXT\n"; the name comes last on its line so
// that a name holding blanks stays whole.
QByteArray intentText(const Intent& intent) {
    QByteArray text = "join 1\nresult " + QByteArray::number(intent.size) + ' ' + intent.sha256 + '\n';
    for (const Part& p : intent.parts)
        text += "part " + QByteArray::number(p.size) + ' ' + p.sha256 + ' ' + p.name.toUtf8() + '\n';
    return text;
}

Intent parseIntent(const QString& path, const QByteArray& text) {
    const auto garbled = [&path] {
        return Error(QStringLiteral("The join record %1 cannot be read; the files it names are "
                                    "left as they are.").arg(shown(path)));
    };
    const QList<QByteArray> lines = text.split('\n');
    // With the trailing line end, split gives at least the header, the result line and one more;
    // blank lines are skipped below, and a record with no part line is refused.
    if (lines.size() < 3 || lines[0] != "join 1")
        throw garbled();
    Intent intent;
    const QList<QByteArray> result = lines[1].split(' ');
    bool ok = false;
    if (result.size() != 3 || result[0] != "result")
        throw garbled();
    intent.size = result[1].toLongLong(&ok);
    intent.sha256 = result[2];
    if (!ok)
        throw garbled();
    for (qsizetype k = 2; k < lines.size(); ++k) {
        if (lines[k].isEmpty())
            continue;
        const QList<QByteArray> fields = lines[k].split(' ');
        if (fields.size() < 4 || fields[0] != "part")
            throw garbled();
        Part part;
        part.size = fields[1].toLongLong(&ok);
        part.sha256 = fields[2];
        // The name starts after "part", the size, the digest and their three blanks, so "part 20
        // <hex> MY FILE.TXT" keeps "MY FILE.TXT" although it split into five fields.
        part.name = QString::fromUtf8(lines[k].mid(fields[0].size() + fields[1].size() +
                                                   fields[2].size() + 3));
        // A name with a path separator is refused, so a record can only name files in the target's
        // own folder.
        if (!ok || part.name.isEmpty() || part.name.contains(QLatin1Char('/')) ||
            part.name.contains(QLatin1Char('\\')))
            throw garbled();
        intent.parts.append(part);
    }
    if (intent.parts.isEmpty())
        throw garbled();
    return intent;
}

// The steps after the intent is on disk, each safe to repeat.
void complete(const QString& target, const QString& intentPath, const Intent& intent,
              const QByteArray& joined) {
    const QString folder = folderOf(target);
    const QString targetName = QFileInfo(target).fileName();
    // The target is written before any part is removed, so its lines and the parts' lines are
    // never gone at the same time.
    WriteFileInPlace(target, joined);
    for (const Part& p : intent.parts) {
        // The target's own name now holds the joined result and must stay.
        if (p.name == targetName)
            continue;
        const QString path = folder + p.name;
        // A part that is already gone or no longer matches its record is left alone; a failed
        // removal throws and leaves the record, so the next FinishFileJoin tries again.
        if (holds(readIfThere(path), p.size, p.sha256) && !QFile::remove(path))
            throw Error(QStringLiteral("The lines of %1 were joined into %2, but the file could "
                                       "not be removed; it is removed at the next try.")
                            .arg(shown(path), shown(target)));
    }
    // The record goes last, so while it exists a later run still sees the join as unfinished.
    if (!QFile::remove(intentPath))
        throw Error(QStringLiteral("The join record %1 cannot be removed.").arg(shown(intentPath)));
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

constexpr auto UnfinishedMark = ".new-";

} // namespace

void WriteFileInPlace(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    QString temporary;
    int fd = -1;
    // O_EXCL makes an existing name fail with EEXIST, which draws a new name, up to 100 times; any
    // other error stops at once. The number is below 36^6, so the suffix is one to six base-36
    // characters, within what RemoveUnfinishedWrites accepts.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = path + QLatin1String(UnfinishedMark) +
                    QString::number(QRandomGenerator::global()->generate64() % 2176782336ULL, 36);
        fd = ::open(QFile::encodeName(temporary).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC,
                    0644);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw Error(QStringLiteral("Cannot write the file %1: %2").arg(shown(path), systemError(errno)));
    // Closes and unlinks the temporary file, then returns the Error for the caller to throw, with
    // the errno passed in before these calls can change it.
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(QFile::encodeName(temporary).constData());
        return Error(QStringLiteral("Cannot write the file %1: %2").arg(shown(path), systemError(error)));
    };
    qsizetype written = 0;
    // Loops over partial writes, and retries a write cut short by a signal (EINTR).
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw fail(errno);
        }
        written += n;
    }
    // The data reaches the disk before the rename, so the name never points at bytes still in the
    // cache.
    if (::fsync(fd) != 0)
        throw fail(errno);
    ::close(fd);
    // rename replaces an existing file at the path in one step, so readers see either the old file
    // or the new one.
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(QFile::encodeName(temporary).constData());
        throw Error(QStringLiteral("Cannot write the file %1: %2").arg(shown(path), systemError(error)));
    }
    // The new name itself lasts only once the folder is on disk too.
    const int dir = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    // When the folder cannot be opened the sync is skipped; the file is already in place by then.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void RemoveUnfinishedWrites(const QString& path) {
    const QFileInfo info(path);
    const QString prefix = info.fileName() + QLatin1String(UnfinishedMark);
    const QDir folder(info.absolutePath());
    // QDir::Hidden is passed as well, so names that begin with a dot are also found.
    for (const QString& name : folder.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        // Only names this program gives: the mark and letters or digits after it.
        const QString tail = name.mid(prefix.size());
        // Only a suffix of one to 13 ASCII letters or digits counts as ours; any other name that
        // happens to share the prefix is kept.
        if (tail.isEmpty() || tail.size() > 13 ||
            std::any_of(tail.begin(), tail.end(), [](QChar c) { return !c.isLetterOrNumber() || c.unicode() > 127; }))
            continue;
        QFile::remove(folder.filePath(name));
    }
}

// For example the parts "a\r\nb" and "c\n" give "a\r\nb\r\nc\r\n"; an empty part adds nothing, and
// a last line without an end gets CR LF.
QByteArray joinedLines(const QList<QByteArray>& parts) {
    QByteArray joined;
    qsizetype total = 0;
    for (const QByteArray& part : parts)
        total += part.size() + 2;
    joined.reserve(total);
    for (const QByteArray& bytes : parts) {
        qsizetype start = 0;
        const qsizetype size = bytes.size();
        for (qsizetype k = 0; k < size; ++k) {
            const char c = bytes[k];
            if (c != '\r' && c != '\n')
                continue;
            joined += bytes.mid(start, k - start) + "\r\n";
            // A CR directly followed by LF ends one line; a lone CR or LF ends one line each, so
            // "a\r\r" gives "a\r\n\r\n".
            if (c == '\r' && k + 1 < size && bytes[k + 1] == '\n')
                ++k;
            start = k + 1;
        }
        if (start < size)
            joined += bytes.mid(start) + "\r\n";
    }
    return joined;
}

void JoinFiles(const QString& target, const QStringList& parts, const QString& intentPath) {
    const QString folder = folderOf(target);
    const QString targetName = QFileInfo(target).fileName();
    if (parts.isEmpty())
        return;
    // The target's lines are never dropped: when it is there, it is one of the parts.
    if (!parts.contains(targetName) && QFileInfo::exists(target))
        throw Error(QStringLiteral("Cannot join files into %1: it is there already.").arg(shown(target)));
    // A single part needs no record, because one rename leaves either the old state or the new.
    if (parts.size() == 1) {
        if (parts.front() == targetName)
            return;
        // One rename: the part is either still aside or in place.
        QFile part(folder + parts.front());
        if (!part.rename(target))
            throw Error(QStringLiteral("Cannot move the file %1 to %2: %3")
                            .arg(shown(part.fileName()), shown(target), part.errorString()));
        return;
    }
    // An existing record is left untouched, so a new join cannot overwrite it; FinishFileJoin must
    // deal with it first.
    if (QFileInfo::exists(intentPath))
        throw Error(QStringLiteral("An earlier join into %1 is not finished (%2).")
                        .arg(shown(target), shown(intentPath)));
    Intent intent;
    QList<QByteArray> contents;
    // Every part is read and checked before anything is written, so a missing part throws with no
    // file changed.
    for (const QString& name : parts) {
        std::optional<QByteArray> bytes = readIfThere(folder + name);
        if (!bytes)
            throw Error(QStringLiteral("Cannot read the file %1: it is not there.")
                            .arg(shown(folder + name)));
        intent.parts.append({name, bytes->size(), digest(*bytes)});
        contents.append(std::move(*bytes));
    }
    const QByteArray joined = joinedLines(contents);
    intent.size = joined.size();
    intent.sha256 = digest(joined);
    // The record must be on disk before the target is touched, since recovery depends on it.
    WriteFileInPlace(intentPath, intentText(intent));
    complete(target, intentPath, intent, joined);
}

bool FinishFileJoin(const QString& target, const QString& intentPath) {
    const std::optional<QByteArray> text = readIfThere(intentPath);
    if (!text)
        return false;
    const Intent intent = parseIntent(intentPath, *text);
    const QString folder = folderOf(target);
    // A target that already matches means the run stopped after the target was written; it is read
    // again here because holds does not keep the bytes.
    if (holds(readIfThere(target), intent.size, intent.sha256)) {
        // The joined lines are in place: only the parts and the record are left to go.
        complete(target, intentPath, intent, *readIfThere(target));
        return true;
    }
    QList<QByteArray> contents;
    for (const Part& p : intent.parts) {
        std::optional<QByteArray> bytes = readIfThere(folder + p.name);
        // Otherwise the target may still be the old one, so the result is rebuilt only when every
        // part matches its recorded size and digest.
        if (!holds(bytes, p.size, p.sha256))
            throw Error(QStringLiteral("A join into %1 was cut off, and %2 is no longer as it was "
                                       "then; the files are left as they are (see %3).")
                            .arg(shown(target), shown(folder + p.name), shown(intentPath)));
        contents.append(std::move(*bytes));
    }
    const QByteArray joined = joinedLines(contents);
    // The rebuilt bytes must also match the recorded result digest, which guards against a record
    // whose part list does not fit its result.
    if (digest(joined) != intent.sha256)
        throw Error(QStringLiteral("The join record %1 does not match its files; they are left "
                                   "as they are.").arg(shown(intentPath)));
    complete(target, intentPath, intent, joined);
    return true;
}

} // namespace brl
