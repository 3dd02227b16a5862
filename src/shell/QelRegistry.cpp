#include "shell/QelRegistry.h"

#include "shell/WorkingDirs.h"
#include "toolkit/core/Dates.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

#include <optional>

namespace brl {

namespace {

QString groupFor(const QString& keyPath) {
    QString group = keyPath;
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (group.startsWith(QLatin1Char('/')))
        group.remove(0, 1);
    return group;
}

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

std::optional<QVariant> decode(const QVariant& stored, SettingKind kind) {
    const QString text = stored.toString();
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

QString programBaseName() {
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QSettings userSettings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Qel"),
                     QLatin1String(ApplicationTitle));
}

} // namespace

TQelRegistry::TQelRegistry(QString settingsFile)
    : m_settingsFile(std::move(settingsFile)),
      m_keyPath(QLatin1String("\\Software\\Qel\\") + programBaseName()) {}

void TQelRegistry::WriteSetting(const QString& name, const QVariant& value,
                                const QString& keyPath, SettingKind kind) const {
    QSettings store(m_settingsFile, QSettings::IniFormat);
    store.beginGroup(groupFor(keyPath.isEmpty() ? m_keyPath : keyPath));
    store.setValue(name, encode(value, kind));
    store.endGroup();
    store.sync();
}

QVariant TQelRegistry::ReadSetting(const QString& name, SettingKind kind, const QString& keyPath,
                                   const QVariant& defaultValue) const {
    QVariant stored;
    {
        QSettings store(m_settingsFile, QSettings::IniFormat);
        store.beginGroup(groupFor(keyPath.isEmpty() ? m_keyPath : keyPath));
        if (!store.contains(name))
            return defaultValue;
        stored = store.value(name);
    }
    if (const auto value = decode(stored, kind))
        return *value;
    WriteSetting(name, defaultValue, QString(), kind);
    return defaultValue;
}

QString machineSettingsFile() {
    return workingDirs().SharedDataDir + QLatin1String("Qel/Machine.ini");
}

QString ReadLastDial() {
    return userSettings().value(QStringLiteral("LastDial")).toString();
}

void WriteLastDial(const QString& entryName) {
    QSettings settings = userSettings();
    settings.setValue(QStringLiteral("LastDial"), entryName);
}

} // namespace brl
