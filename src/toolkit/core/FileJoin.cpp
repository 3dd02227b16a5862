#include "toolkit/core/FileJoin.h"

#include "toolkit/core/Error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace brl {

namespace {

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

QByteArray digest(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

struct Part {
    QString name;
    qint64 size = 0;
    QByteArray sha256;
};

struct Intent {
    qint64 size = 0;
    QByteArray sha256;
    QList<Part> parts;
};

QString folderOf(const QString& target) { return QFileInfo(target).absolutePath() + QLatin1Char('/'); }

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

void writeWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("Cannot write the file %1: %2").arg(shown(path), file.errorString()));
}

bool holds(const std::optional<QByteArray>& bytes, qint64 size, const QByteArray& sha256) {
    return bytes && bytes->size() == size && digest(*bytes) == sha256;
}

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
        part.name = QString::fromUtf8(lines[k].mid(fields[0].size() + fields[1].size() +
                                                   fields[2].size() + 3));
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
    writeWhole(target, joined);
    for (const Part& p : intent.parts) {
        if (p.name == targetName)
            continue;
        const QString path = folder + p.name;
        if (holds(readIfThere(path), p.size, p.sha256) && !QFile::remove(path))
            throw Error(QStringLiteral("The lines of %1 were joined into %2, but the file could "
                                       "not be removed; it is removed at the next try.")
                            .arg(shown(path), shown(target)));
    }
    if (!QFile::remove(intentPath))
        throw Error(QStringLiteral("The join record %1 cannot be removed.").arg(shown(intentPath)));
}

} // namespace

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
    if (QFileInfo::exists(intentPath))
        throw Error(QStringLiteral("An earlier join into %1 is not finished (%2).")
                        .arg(shown(target), shown(intentPath)));
    Intent intent;
    QList<QByteArray> contents;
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
    writeWhole(intentPath, intentText(intent));
    complete(target, intentPath, intent, joined);
}

bool FinishFileJoin(const QString& target, const QString& intentPath) {
    const std::optional<QByteArray> text = readIfThere(intentPath);
    if (!text)
        return false;
    const Intent intent = parseIntent(intentPath, *text);
    const QString folder = folderOf(target);
    if (holds(readIfThere(target), intent.size, intent.sha256)) {
        // The joined lines are in place: only the parts and the record are left to go.
        complete(target, intentPath, intent, *readIfThere(target));
        return true;
    }
    QList<QByteArray> contents;
    for (const Part& p : intent.parts) {
        std::optional<QByteArray> bytes = readIfThere(folder + p.name);
        if (!holds(bytes, p.size, p.sha256))
            throw Error(QStringLiteral("A join into %1 was cut off, and %2 is no longer as it was "
                                       "then; the files are left as they are (see %3).")
                            .arg(shown(target), shown(folder + p.name), shown(intentPath)));
        contents.append(std::move(*bytes));
    }
    const QByteArray joined = joinedLines(contents);
    if (digest(joined) != intent.sha256)
        throw Error(QStringLiteral("The join record %1 does not match its files; they are left "
                                   "as they are.").arg(shown(intentPath)));
    complete(target, intentPath, intent, joined);
    return true;
}

} // namespace brl
