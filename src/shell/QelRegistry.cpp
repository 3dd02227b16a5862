/*
 * Reads and writes typed settings in one INI file. Writing goes through QSettings into a group
 * derived from a key path. Reading instead parses the raw file text in IniValue, undoing the key
 * and value escaping the writer uses, and then converts the text according to the SettingKind. A
 * value that fails to convert yields the caller's default. Calls that pass an empty key path use
 * the program's own path. A separate per-user QSettings store holds the last dial entry.
 */
#include "shell/QelRegistry.h"

#include "toolkit/core/WorkingDirs.h"
#include "toolkit/core/Dates.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <optional>

namespace brl {

namespace {

// Turns a backslash key path into a slash group, for example "\Software\Qel\X" becomes
// "Software/Qel/X", matching the section names IniValue compares against.
QString groupFor(const QString& keyPath) {
    QString group = keyPath;
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (group.startsWith(QLatin1Char('/')))
        group.remove(0, 1);
    return group;
}

// Each kind is stored as text in a fixed form: booleans as 1 or 0, reals with 15 significant
// digits, and a date-time as date, space, time. The final return is reached only for a kind
// outside the enum.
QVariant encode(const QVariant& value, SettingKind kind) {
    switch (kind) {
    case SettingKind::Integer:
        return QString::number(value.toLongLong());
    case SettingKind::Boolean:
        return value.toBool() ? 1 : 0;
    case SettingKind::Text:
        return value.toString();
    case SettingKind::Real:
    case SettingKind::Real2:
        return QString::number(value.toDouble(), 'g', 15);
    case SettingKind::Date:
        return formatDate(value.toDate());
    case SettingKind::Time:
        return formatTime(value.toTime());
    case SettingKind::DateTime:
        return formatDate(value.toDateTime().date()) + QLatin1Char(' ') +
               formatTime(value.toDateTime().time());
    }
    return value;
}

// Returns nothing when the text does not convert. Numbers are trimmed first, a boolean is any
// integer with nonzero meaning true, and text is returned untouched.
std::optional<QVariant> decode(const QString& text, SettingKind kind) {
    bool ok = false;
    switch (kind) {
    case SettingKind::Integer: {
        const qlonglong number = text.trimmed().toLongLong(&ok);
        return ok ? std::optional<QVariant>(number) : std::nullopt;
    }
    case SettingKind::Boolean: {
        const qlonglong number = text.trimmed().toLongLong(&ok);
        return ok ? std::optional<QVariant>(number != 0) : std::nullopt;
    }
    case SettingKind::Text:
        return QVariant(text);
    case SettingKind::Real:
    case SettingKind::Real2: {
        const double number = text.trimmed().toDouble(&ok);
        return ok ? std::optional<QVariant>(number) : std::nullopt;
    }
    case SettingKind::Date: {
        const QDate date = parseDate(text);
        return date.isValid() ? std::optional<QVariant>(date) : std::nullopt;
    }
    case SettingKind::Time: {
        const QTime time = parseTime(text);
        return time.isValid() ? std::optional<QVariant>(time) : std::nullopt;
    }
    case SettingKind::DateTime: {
        const QDateTime moment = parseDateTime(text);
        return moment.isValid() ? std::optional<QVariant>(moment) : std::nullopt;
    }
    }
    return std::nullopt;
}

// Gives -1 for any character that is not a hex digit, which callers use to stop or reject an
// escape.
int hexValue(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

// "%XX" and "%UXXXX" stand for one character; a backslash separates groups like "/".
QString unescapedKey(const QString& raw) {
    // An escape that is cut short or has a bad digit is copied as it stands. For example, in "%4g"
    // the 'g' fails, so '%' is kept and the loop goes on with '4'.
    QString key;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c == QLatin1Char('\\')) {
            key += QLatin1Char('/');
            continue;
        }
        if (c == QLatin1Char('%')) {
            const bool wide = i + 1 < raw.size() && raw.at(i + 1) == QLatin1Char('U');
            const qsizetype digits = wide ? 4 : 2;
            const qsizetype first = i + (wide ? 2 : 1);
            int code = 0;
            // A '%' too close to the end of the text to hold all its digits is kept literally.
            bool ok = first + digits <= raw.size();
            for (qsizetype k = 0; ok && k < digits; ++k) {
                const int v = hexValue(raw.at(first + k));
                ok = v >= 0;
                code = code * 16 + v;
            }
            if (ok) {
                key += QChar(static_cast<char16_t>(code));
                // Moves i onto the last digit of the escape, so the loop's increment continues
                // just after it.
                i = first + digits - 1;
                continue;
            }
        }
        key += c;
    }
    return key;
}

// Quotes group, backslash escapes are undone, an unquoted ";" starts a comment and unquoted
// blanks at either end do not count.
QString unescapedValue(const QString& raw) {
    QString value;
    bool quoted = false;
    qsizetype keep = 0; // length of value up to its last character that counts at the end
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c == QLatin1Char('"')) {
            // A quote moves keep, so blanks inside quotes survive the final truncation. For
            // example, ` " a " ; x` gives " a ": the leading blank is skipped, the quoted blanks
            // count, the blank after the closing quote does not, and ';' ends the value.
            quoted = !quoted;
            keep = value.size();
            continue;
        }
        if (!quoted && c == QLatin1Char(';'))
            break;
        // Leading blanks are dropped only until the first character has been kept.
        if (!quoted && c.isSpace() && value.isEmpty())
            continue;
        // A backslash as the very last character fails this test and is kept as an ordinary
        // character.
        if (c == QLatin1Char('\\') && i + 1 < raw.size()) {
            const QChar e = raw.at(++i);
            static const QString codes = QStringLiteral("abfnrtv");
            static const QString meant = QStringLiteral("\a\b\f\n\r\t\v");
            if (const qsizetype at = codes.indexOf(e); at >= 0) {
                value += meant.at(at);
            } else if (e == QLatin1Char('x') || (e >= QLatin1Char('0') && e <= QLatin1Char('7'))) {
                const bool hex = e == QLatin1Char('x');
                int code = hex ? 0 : e.unicode() - '0';
                while (i + 1 < raw.size()) {
                    const QChar d = raw.at(i + 1);
                    const int v = hex ? hexValue(d)
                                      : (d >= QLatin1Char('0') && d <= QLatin1Char('7')
                                             ? d.unicode() - '0'
                                             : -1);
                    if (v < 0)
                        break;
                    code = code * (hex ? 16 : 8) + v;
                    ++i;
                }
                value += QChar(static_cast<char16_t>(code & 0xFFFF));
            } else {
                value += e;
            }
            keep = value.size();
            continue;
        }
        value += c;
        if (quoted || !c.isSpace())
            keep = value.size();
    }
    value.truncate(keep);
    // "@@x" becomes "@x", and "@String(abc)" becomes "abc": mid(8, size - 9) drops the
    // eight-character prefix and the closing parenthesis.
    if (value.startsWith(QLatin1String("@@")))
        return value.mid(1);
    if (value.startsWith(QLatin1String("@String(")) && value.endsWith(QLatin1Char(')')))
        return value.mid(8, value.size() - 9);
    return value;
}

// Cuts at the first dot, so "app.exe" and "app.tar.gz" both give "app".
QString programBaseName() {
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// A per-user store, separate from the settings file this class reads and writes.
QSettings userSettings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Qel"),
                     QLatin1String(ApplicationTitle));
}

} // namespace

// The default key path is "\Software\Qel\" followed by the program's base name, used whenever a
// call passes an empty keyPath.
TQelRegistry::TQelRegistry(QString settingsFile)
    : m_settingsFile(std::move(settingsFile)),
      m_keyPath(QLatin1String("\\Software\\Qel\\") + programBaseName()) {}

void TQelRegistry::WriteSetting(const QString& name, const QVariant& value,
                                const QString& keyPath, SettingKind kind) const {
    // Each write opens the file, sets the value and syncs at once; no handle is kept between
    // calls.
    QSettings store(m_settingsFile, QSettings::IniFormat);
    store.beginGroup(groupFor(keyPath.isEmpty() ? m_keyPath : keyPath));
    store.setValue(name, encode(value, kind));
    store.endGroup();
    store.sync();
}

QVariant TQelRegistry::ReadSetting(const QString& name, SettingKind kind, const QString& keyPath,
                                   const QVariant& defaultValue) const {
    // A missing file or key gives the default, the same as a value that does not convert.
    const std::optional<QString> stored = ReadText(name, keyPath);
    if (!stored)
        return defaultValue;
    // A value that does not convert gives the default and stays as it is in the file: reading
    // must not rewrite a file that may hold an administrator's comments.
    return decode(*stored, kind).value_or(defaultValue);
}

std::optional<QString> TQelRegistry::ReadText(const QString& name, const QString& keyPath) const {
    QFile file(m_settingsFile);
    // A file that cannot be opened is treated as having no value.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return IniValue(file.readAll(),
                    groupFor(keyPath.isEmpty() ? m_keyPath : keyPath) + QLatin1Char('/') + name);
}

// Scans every line, skipping blank lines and lines starting with ';' or '#', and strips a leading
// byte-order mark. A later match replaces an earlier one, so duplicate keys resolve to the last.
std::optional<QString> IniValue(const QByteArray& iniText, const QString& key) {
    QString wanted = key;
    wanted.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (wanted.startsWith(QLatin1Char('/')))
        wanted.remove(0, 1);
    std::optional<QString> found;
    QString section;
    const QStringList lines = QString::fromUtf8(iniText).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        QString text = line.trimmed();
        if (text.startsWith(QChar(0xFEFF)))
            text = text.mid(1).trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char(';')) ||
            text.startsWith(QLatin1Char('#')))
            continue;
        if (text.startsWith(QLatin1Char('['))) {
            const qsizetype close = text.lastIndexOf(QLatin1Char(']'));
            // A header with no closing ']' takes the rest of the line as the section name.
            const QString raw = text.mid(1, close < 0 ? -1 : close - 1).trimmed();
            // The writer keeps ungrouped keys under [General] and a group of that name as
            // [%General].
            section = raw == QLatin1String("General")    ? QString()
                      : raw == QLatin1String("%General") ? QStringLiteral("General")
                                                         : unescapedKey(raw);
            continue;
        }
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        // Skips lines with no '=' and lines starting with '=', which would have an empty name.
        if (equals <= 0)
            continue;
        const QString name = unescapedKey(text.left(equals).trimmed());
        const QString full = section.isEmpty() ? name : section + QLatin1Char('/') + name;
        if (full == wanted)
            found = unescapedValue(text.mid(equals + 1)); // the last one counts
    }
    return found;
}

// The machine-wide file lives in the shared data folder, so every user of the machine reads the
// same constants.
QString machineSettingsFile() {
    return workingDirs().SharedDataDir + QLatin1String("Qel/Machine.ini");
}

QString ReadLastDial() {
    return userSettings().value(QStringLiteral("LastDial")).toString();
}

// QSettings writes the value out no later than when settings is destroyed at the end of this
// function.
void WriteLastDial(const QString& entryName) {
    QSettings settings = userSettings();
    settings.setValue(QStringLiteral("LastDial"), entryName);
}

} // namespace brl
