/*
 * Stores typed machine settings in an INI file under key paths written with backslashes, each
 * turned into a slash-separated group. WriteSetting encodes a value to text by its SettingKind and
 * changes just that key's line through WriteIniValue; ReadSetting gets the raw text through
 * ReadText and IniValue and decodes it, falling back to the caller's default. The file is opened
 * anew on every read. The per-user "LastDial" value lives in QSettings' user file instead, read
 * through QSettings but written through the same line editor.
 */
#include "shell/core/QelRegistry.h"

#include "toolkit/core/WorkingDirs.h"
#include "toolkit/core/Dates.h"
#include "toolkit/core/IniFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <optional>

namespace brl {

namespace {

// "\Software\Qel\brlmb" becomes "Software/Qel/brlmb": backslashes turn to slashes and every
// leading slash is dropped.
QString groupFor(const QString& keyPath) {
    QString group = keyPath;
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (group.startsWith(QLatin1Char('/')))
        group.remove(0, 1);
    return group;
}

// Each kind comes out as text once the caller calls toString(): a Boolean's 1 or 0 becomes "1" or
// "0", and reals keep 15 significant digits, so 0.1 is written "0.1".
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

// Numbers are trimmed before conversion but Text is not, so "  7 " reads as 7 while a text value
// keeps its blanks; a failed conversion gives nullopt, which ReadSetting turns into the default.
std::optional<QVariant> decode(const QString& text, SettingKind kind) {
    bool ok = false;
    switch (kind) {
    case SettingKind::Integer: {
        const qlonglong number = text.trimmed().toLongLong(&ok);
        return ok ? std::optional<QVariant>(number) : std::nullopt;
    }
    case SettingKind::Boolean: {
        // "2" or "-1" read as true and only zero as false; text that is no number fails.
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

QString programBaseName() {
    // "brlmb.exe" gives "brlmb"; the name is cut at its first full stop, so "brlmb.test.bin" gives
    // "brlmb" too.
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QSettings userSettings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Qel"),
                     QLatin1String(ApplicationTitle));
}

} // namespace

// The key path is fixed at construction from the running program's file name, so each program
// reads and writes its own group of a shared file unless a caller names another key path.
TQelRegistry::TQelRegistry(QString settingsFile)
    : m_settingsFile(std::move(settingsFile)),
      m_keyPath(QLatin1String("\\Software\\Qel\\") + programBaseName()) {}

void TQelRegistry::WriteSetting(const QString& name, const QVariant& value,
                                const QString& keyPath, SettingKind kind) const {
    // That one line changes: the file keeps its comments, order and other bytes.
    WriteIniValue(m_settingsFile,
                  groupFor(keyPath.isEmpty() ? m_keyPath : keyPath) + QLatin1Char('/') + name,
                  encode(value, kind).toString());
}

QVariant TQelRegistry::ReadSetting(const QString& name, SettingKind kind, const QString& keyPath,
                                   const QVariant& defaultValue) const {
    // A missing file and a missing key both end here with the default.
    const std::optional<QString> stored = ReadText(name, keyPath);
    if (!stored)
        return defaultValue;
    // A value that does not convert gives the default and stays as it is in the file: reading
    // must not rewrite a file that may hold an administrator's comments.
    return decode(*stored, kind).value_or(defaultValue);
}

std::optional<QString> TQelRegistry::ReadText(const QString& name, const QString& keyPath) const {
    // The whole file is read on each call, so a value changed by hand is seen at the next read.
    QFile file(m_settingsFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return IniValue(file.readAll(),
                    groupFor(keyPath.isEmpty() ? m_keyPath : keyPath) + QLatin1Char('/') + name);
}

std::optional<QString> IniValue(const QByteArray& iniText, const QString& key) {
    return IniFile(iniText).value(key);
}

QString machineSettingsFile() {
    return workingDirs().SharedDataDir + QLatin1String("Qel/Machine.ini");
}

bool ReadBarcodesSetting() {
    const TQelRegistry machine(machineSettingsFile());
    // The empty key path reads from this program's own group of the machine file; a missing or
    // non-numeric value leaves barcodes on.
    return machine.ReadSetting(QStringLiteral("Barcodes"), SettingKind::Boolean, {}, true).toBool();
}

QString ReadLastDial() {
    return userSettings().value(QStringLiteral("LastDial")).toString();
}

void WriteLastDial(const QString& entryName) {
    // Written through the line editor into the file QSettings uses, under no group, where
    // ReadLastDial finds it.
    WriteIniValue(userSettings().fileName(), QStringLiteral("LastDial"), entryName);
}

} // namespace brl
